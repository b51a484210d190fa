/*
 * Paints a drawing's sheet before and after conversion on two canvases that share one view.
 * ShowDrawing asks the preparer for a preview, which returns through a queued call to Accept and
 * goes to both canvases. Each canvas paints its list into an image and redraws from it, repainting
 * the image only when scale, centre or size has changed. A wheel turn, drag or double click on one
 * canvas is signalled to the other.
 */
#include "PreviewPane.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "DisplayListPainter.h"

namespace tintora {
namespace {

// Leaves 2.5 percent free at each end of the tighter direction.
constexpr double kFitMargin = 0.95;

} // namespace

TPreviewCanvas::TPreviewCanvas(QWidget* parent) : QWidget(parent) {
    setMinimumSize(120, 90);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::OpenHandCursor);
}

const TDisplayList* TPreviewCanvas::List() const {
    // A failed preview counts as no list, so the canvas stays grey.
    if (!preview_ || !preview_->Ok) return nullptr;
    return after_ ? &preview_->After : &preview_->Before;
}

void TPreviewCanvas::SetList(std::shared_ptr<const TPreview> preview, bool after) {
    preview_ = std::move(preview);
    after_ = after;
    // Decoded once for each preview, so zooming and panning needn't decode again.
    images_.clear();
    if (preview_) images_ = DecodeImages(preview_->ImageBytes);
    pictureScale_ = 0;
    Fit();
}

void TPreviewCanvas::Fit() {
    fitted_ = true;
    const TDisplayList* list = List();
    // The tighter direction decides. A 420 by 297 sheet on a 400 by 300 canvas gives min(0.952,
    // 1.010) * 0.95 = 0.905, so the sheet is 380 pixels wide.
    if (list && width() > 0 && height() > 0)
        scale_ = kFitMargin * std::min(width() / static_cast<double>(list->SheetWidth),
                                       height() / static_cast<double>(list->SheetHeight));
    centre_ = {};
    // No real view has scale 0, so this marks the picture as stale even if the view comes out the
    // same, as it can with a new drawing.
    pictureScale_ = 0;
    update();
}

// Takes the other canvas's view. It must not emit ViewChanged: the canvases are connected both
// ways and would call each other in turn.
void TPreviewCanvas::SetView(double scale, QPointF centre) {
    if (scale == scale_ && centre == centre_) return;
    scale_ = scale;
    centre_ = centre;
    fitted_ = false;
    update();
}

void TPreviewCanvas::ViewMoved() {
    fitted_ = false;
    update();
    emit ViewChanged(scale_, centre_);
}

void TPreviewCanvas::resizeEvent(QResizeEvent*) {
    // A fitted sheet is fitted again; after a zoom or pan, scale and centre stay and only the
    // visible area changes.
    if (fitted_) Fit();
    pictureScale_ = 0;
}

void TPreviewCanvas::wheelEvent(QWheelEvent* event) {
    // One wheel notch is 120 units and zooms by 1.25; finer devices send parts of a notch and get
    // the matching fraction of the zoom.
    const double factor = std::pow(1.25, event->angleDelta().y() / 120.0);
    const double next = std::clamp(scale_ * factor, 1e-4, 1e4);
    // The paper point under the cursor stays under it.
    const QPointF at = event->position();
    // Paper y runs upwards and widget y downwards, hence the opposite signs. At scale 2 and centre
    // 0, a cursor 100 pixels right of the middle is on paper x 50; at 2.5 the centre becomes 50 -
    // 40 = 10, and (50 - 10) * 2.5 is 100 pixels again.
    const double px = centre_.x() + (at.x() - width() / 2.0) / scale_, py = centre_.y() - (at.y() - height() / 2.0) / scale_;
    centre_ = {px - (at.x() - width() / 2.0) / next, py + (at.y() - height() / 2.0) / next};
    scale_ = next;
    ViewMoved();
}

void TPreviewCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = true;
    dragFrom_ = event->position();
    dragCentre_ = centre_;
    setCursor(Qt::ClosedHandCursor);
}

void TPreviewCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    const QPointF d = event->position() - dragFrom_;
    // Measured from where the drag began, not from the last move, so rounding doesn't add up.
    centre_ = {dragCentre_.x() - d.x() / scale_, dragCentre_.y() + d.y() / scale_};
    ViewMoved();
}

void TPreviewCanvas::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
    // The drag only shifted the old picture; with dragging_ cleared, this paint makes a new one
    // and fills the edges that were exposed.
    update();
}

void TPreviewCanvas::mouseDoubleClickEvent(QMouseEvent*) {
    Fit();
    emit ViewChanged(scale_, centre_);
}

void TPreviewCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool stale = pictureScale_ != scale_ || pictureCentre_ != centre_ || picture_.size() != size();
    // While dragging, the last picture moves along; it is painted anew when the hand lets go.
    if (stale && !(dragging_ && pictureScale_ == scale_ && picture_.size() == size())) Picture();
    p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    // How far the picture lags behind the view: dragging 20 pixels right at scale 2 moves the
    // centre from 0 to -10, and (0 + 10) * 2 shifts the picture 20 pixels right. It is zero for a
    // picture just painted.
    const QPointF shift((pictureCentre_.x() - centre_.x()) * scale_, (centre_.y() - pictureCentre_.y()) * scale_);
    p.drawImage(shift, picture_);
}

void TPreviewCanvas::Picture() {
    picture_ = QImage(size(), QImage::Format_RGB32);
    pictureScale_ = scale_;
    pictureCentre_ = centre_;
    // Cleared before the early return, so a grey field reports no items.
    painted_ = merged_ = 0;
    picture_.fill(QColor(0x80, 0x80, 0x80));
    const TDisplayList* list = List();
    if (!list) return;
    QPainter p(&picture_);
    const TPaperMapping v{scale_, centre_.x(), centre_.y(), width() / 2.0, height() / 2.0};
    // The paper's origin is the middle of the sheet: 420 by 297 runs from (-210, 148.5) at top
    // left to (210, -148.5).
    const QRectF sheet(v.Px(-list->SheetWidth / 2.0, list->SheetHeight / 2.0),
                       v.Px(list->SheetWidth / 2.0, -list->SheetHeight / 2.0));
    p.fillRect(sheet, Qt::white);
    const TPaintCounts counts =
        PaintDisplayList(p, *list, images_, v, QRectF(picture_.rect()).adjusted(-2, -2, 2, 2));
    painted_ = counts.Painted;
    merged_ = counts.Merged;
}

TPreviewPane::TPreviewPane(QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    LabelBefore = new QLabel(QStringLiteral("現在の印刷"), this);
    LabelBefore->setObjectName(QStringLiteral("LabelBefore"));
    LabelAfter = new QLabel(QStringLiteral("変換後の印刷"), this);
    LabelAfter->setObjectName(QStringLiteral("LabelAfter"));
    LabelState = new QLabel(this);
    LabelState->setObjectName(QStringLiteral("LabelState"));
    CanvasBefore = new TPreviewCanvas(this);
    CanvasBefore->setObjectName(QStringLiteral("CanvasBefore"));
    CanvasAfter = new TPreviewCanvas(this);
    CanvasAfter->setObjectName(QStringLiteral("CanvasAfter"));
    // One above the other: sheets are mostly landscape, and the pane is a column beside the list.
    grid->addWidget(LabelBefore, 0, 0);
    grid->addWidget(CanvasBefore, 1, 0);
    grid->addWidget(LabelAfter, 2, 0);
    grid->addWidget(CanvasAfter, 3, 0);
    grid->addWidget(LabelState, 4, 0);
    grid->setRowStretch(1, 1);
    grid->setRowStretch(3, 1);
    connect(CanvasBefore, &TPreviewCanvas::ViewChanged, CanvasAfter, &TPreviewCanvas::SetView);
    connect(CanvasAfter, &TPreviewCanvas::ViewChanged, CanvasBefore, &TPreviewCanvas::SetView);
    // Preparations arrive on the worker thread; the pane takes them on its own.
    preparer_ = std::make_unique<TPreviewPreparer>([this](std::shared_ptr<const TPreview> preview) {
        // The pane is the call's context object, so Qt drops a delivery still queued when the pane
        // is destroyed.
        QMetaObject::invokeMethod(this, [this, preview] { Accept(preview); }, Qt::QueuedConnection);
    });
}

TPreviewPane::~TPreviewPane() {
    preparer_.reset(); // the worker ends before the widgets it would report to
}

void TPreviewPane::ShowDrawing(const std::filesystem::path& file, const TColorSettings& colours) {
    if (file.empty()) {
        preparer_->Cancel();
        // Clears at once; there is no preparation to wait for.
        Accept(nullptr);
        return;
    }
    // Only the label changes now; the previous drawing stays on the canvases until Accept replaces
    // it.
    LabelState->setText(QStringLiteral("準備中: ") + QString::fromStdU16String(file.filename().u16string()));
    preparer_->Request(file, colours);
}

void TPreviewPane::Accept(std::shared_ptr<const TPreview> preview) {
    // A preparation overtaken while its delivery was on the way is dropped here too.
    if (preview && preview->Generation != preparer_->Latest()) return;
    shown_ = preview;
    // Both canvases share the one preview and differ only in the list they pick from it; SetList
    // also fits the sheet, so a new drawing starts unzoomed.
    CanvasBefore->SetList(preview, false);
    CanvasAfter->SetList(preview, true);
    if (!preview)
        LabelState->clear();
    else if (!preview->Ok)
        LabelState->setText(QString::fromStdU16String(preview->File.filename().u16string()) + QStringLiteral(": ") +
                            QString::fromStdU16String(preview->Error));
    else
        LabelState->setText(QString::fromStdU16String(preview->File.filename().u16string()) + QStringLiteral("  ") +
                            QString::fromStdU16String(preview->Before.SheetName) +
                            (preview->Before.BlocksTruncated ? QStringLiteral("  (ブロックの一部を省略)") : QString()));
    emit PreviewShown();
}

} // namespace tintora
