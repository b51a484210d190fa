#include "PreviewPane.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

namespace tintora {
namespace {

// Items smaller than this on screen are merged into single pixels instead of being drawn.
constexpr double kTinyPx = 1.0;
// Texts lower than this are shown as a hairline along their text line.
constexpr double kTinyTextPx = 3.0;
constexpr double kFitMargin = 0.95;

QColor Printed(std::uint32_t c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// Paper millimetres (y up) to the pixels of a picture (y down) for one view.
struct TView {
    double scale, cx, cy, w2, h2;
    QPointF Px(double x, double y) const { return {w2 + (x - cx) * scale, h2 - (y - cy) * scale}; }
    QPointF Px(TPaperPoint p) const { return Px(p.x, p.y); }
};

// One stroke style, as the lines of a picture are drawn together by style.
using TStyleKey = std::tuple<std::uint32_t, int, std::uint16_t>; // colour, width in 1/8 px, dash

QPen StrokePen(const TDisplayList& list, const TStyleKey& key, double scale) {
    const double widthPx = std::get<1>(key) / 8.0;
    QPen pen(Printed(std::get<0>(key)));
    pen.setWidthF(widthPx < 1 ? 0 : widthPx);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    const std::uint16_t dash = std::get<2>(key);
    if (dash > 0 && dash < list.Dashes.size()) {
        QList<qreal> pattern;
        const double unit = std::max(widthPx, 1.0);
        for (float v : list.Dashes[dash]) pattern.push_back(std::max(static_cast<double>(v) * scale / unit, 0.1));
        if (pattern.size() % 2 == 1) pattern.push_back(pattern.back());
        pen.setDashPattern(pattern);
    }
    return pen;
}

} // namespace

TPreviewCanvas::TPreviewCanvas(QWidget* parent) : QWidget(parent) {
    setMinimumSize(120, 90);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::OpenHandCursor);
}

const TDisplayList* TPreviewCanvas::List() const {
    if (!preview_ || !preview_->Ok) return nullptr;
    return after_ ? &preview_->After : &preview_->Before;
}

void TPreviewCanvas::SetList(std::shared_ptr<const TPreview> preview, bool after) {
    preview_ = std::move(preview);
    after_ = after;
    images_.clear();
    if (preview_)
        for (const auto& bytes : preview_->ImageBytes) {
            QImage image;
            if (bytes) image.loadFromData(reinterpret_cast<const uchar*>(bytes->Bytes.data()),
                                          static_cast<int>(bytes->Bytes.size()));
            images_.push_back(std::move(image));
        }
    pictureScale_ = 0;
    Fit();
}

void TPreviewCanvas::Fit() {
    fitted_ = true;
    const TDisplayList* list = List();
    if (list && width() > 0 && height() > 0)
        scale_ = kFitMargin * std::min(width() / static_cast<double>(list->SheetWidth),
                                       height() / static_cast<double>(list->SheetHeight));
    centre_ = {};
    pictureScale_ = 0;
    update();
}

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
    if (fitted_) Fit();
    pictureScale_ = 0;
}

void TPreviewCanvas::wheelEvent(QWheelEvent* event) {
    const double factor = std::pow(1.25, event->angleDelta().y() / 120.0);
    const double next = std::clamp(scale_ * factor, 1e-4, 1e4);
    // The paper point under the cursor stays under it.
    const QPointF at = event->position();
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
    centre_ = {dragCentre_.x() - d.x() / scale_, dragCentre_.y() + d.y() / scale_};
    ViewMoved();
}

void TPreviewCanvas::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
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
    const QPointF shift((pictureCentre_.x() - centre_.x()) * scale_, (centre_.y() - pictureCentre_.y()) * scale_);
    p.drawImage(shift, picture_);
}

void TPreviewCanvas::Picture() {
    picture_ = QImage(size(), QImage::Format_RGB32);
    pictureScale_ = scale_;
    pictureCentre_ = centre_;
    painted_ = merged_ = 0;
    picture_.fill(QColor(0x80, 0x80, 0x80));
    const TDisplayList* list = List();
    if (!list) return;
    QPainter p(&picture_);
    const TView v{scale_, centre_.x(), centre_.y(), width() / 2.0, height() / 2.0};
    const QRectF sheet(v.Px(-list->SheetWidth / 2.0, list->SheetHeight / 2.0),
                       v.Px(list->SheetWidth / 2.0, -list->SheetHeight / 2.0));
    p.fillRect(sheet, Qt::white);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF visible = QRectF(picture_.rect()).adjusted(-2, -2, 2, 2);

    // Fills first, in drawing order; then strokes by style; then texts on top.
    std::map<TStyleKey, std::vector<QLineF>> lines;
    std::map<TStyleKey, std::vector<QPolygonF>> curves;
    std::map<std::uint32_t, std::vector<QPointF>> dots;
    auto keyOf = [&](const TDisplayItem& item) {
        return TStyleKey{item.Colour, static_cast<int>(std::lround(item.Width * scale_ * 8)), item.Dash};
    };
    auto tiny = [&](QPointF a, const TDisplayItem& item) {
        ++merged_;
        dots[item.Colour].push_back(a);
    };
    for (const TDisplayItem& item : list->Items) {
        switch (item.Kind) {
        case TItemKind::Line: {
            const QPointF a = v.Px(item.p[0]), b = v.Px(item.p[1]);
            if (std::max(a.x(), b.x()) < visible.left() || std::min(a.x(), b.x()) > visible.right() ||
                std::max(a.y(), b.y()) < visible.top() || std::min(a.y(), b.y()) > visible.bottom())
                break;
            if (std::fabs(a.x() - b.x()) < kTinyPx && std::fabs(a.y() - b.y()) < kTinyPx)
                tiny(a, item);
            else
                lines[keyOf(item)].emplace_back(a, b);
            break;
        }
        case TItemKind::Arc: {
            const QPointF c = v.Px(item.p[0]);
            const double r = std::max(item.rx, item.ry) * scale_;
            if (!visible.intersects(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r))) break;
            if (r < kTinyPx) {
                tiny(c, item);
                break;
            }
            const double sweep = item.Full ? 2 * std::numbers::pi : item.sweep;
            const int segments = std::clamp(static_cast<int>(r * sweep / 3), 8, 720);
            QPolygonF curve;
            const double ct = std::cos(item.tilt), st = std::sin(item.tilt);
            for (int k = 0; k <= segments; ++k) {
                const double t = item.start + sweep * k / segments;
                const double u = item.rx * std::cos(t), w = item.ry * std::sin(t);
                curve << v.Px(item.p[0].x + ct * u - st * w, item.p[0].y + st * u + ct * w);
            }
            curves[keyOf(item)].push_back(std::move(curve));
            break;
        }
        case TItemKind::Point: {
            const QPointF c = v.Px(item.p[0]);
            if (!visible.contains(c)) break;
            const double r = item.rx * scale_;
            if (r < kTinyPx) {
                tiny(c, item);
                break;
            }
            ++painted_;
            p.setPen(Qt::NoPen);
            p.setBrush(Printed(item.Colour));
            p.drawEllipse(c, r, r);
            break;
        }
        case TItemKind::Polygon: {
            QPolygonF quad;
            for (const TPaperPoint& q : item.p) quad << v.Px(q);
            if (!visible.intersects(quad.boundingRect())) break;
            ++painted_;
            p.setPen(Qt::NoPen);
            p.setBrush(Printed(item.Colour));
            p.drawPolygon(quad);
            break;
        }
        case TItemKind::Image: {
            if (item.Index >= list->Images.size() || item.Index >= images_.size() || images_[item.Index].isNull())
                break;
            const TDisplayImage& image = list->Images[item.Index];
            ++painted_;
            p.save();
            p.translate(v.Px(image.Origin));
            p.rotate(-image.Angle);
            p.drawImage(QRectF(0, -image.HeightMm * scale_, image.WidthMm * scale_, image.HeightMm * scale_),
                        images_[item.Index]);
            p.restore();
            break;
        }
        case TItemKind::Text:
            break;
        }
    }
    p.setBrush(Qt::NoBrush);
    for (auto& [key, batch] : lines) {
        painted_ += batch.size();
        p.setPen(StrokePen(*list, key, scale_));
        p.drawLines(batch.data(), static_cast<int>(batch.size()));
    }
    for (auto& [key, batch] : curves) {
        p.setPen(StrokePen(*list, key, scale_));
        for (const QPolygonF& curve : batch) p.drawPolyline(curve);
        painted_ += batch.size();
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    for (auto& [colour, batch] : dots) {
        p.setPen(Printed(colour));
        p.drawPoints(batch.data(), static_cast<int>(batch.size()));
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const TDisplayItem& item : list->Items) {
        if (item.Kind != TItemKind::Text || item.Index >= list->Texts.size()) continue;
        const TDisplayText& t = list->Texts[item.Index];
        const QPointF at = v.Px(t.Origin);
        const double length = (t.Length > 0 ? t.Length : t.Width * static_cast<double>(t.Str.size())) * scale_;
        if (!visible.adjusted(-length, -length, length, length).contains(at)) continue;
        const double height = t.Height * scale_;
        const double angle = t.Angle * std::numbers::pi / 180;
        if (height < kTinyTextPx) {
            ++merged_;
            p.setPen(QPen(Printed(item.Colour), 0));
            p.drawLine(at, at + QPointF(std::cos(angle) * length, -std::sin(angle) * length));
            continue;
        }
        ++painted_;
        QFont font;
        font.setFamilies({QString::fromStdU16String(t.FontName), QStringLiteral("Noto Sans CJK JP"),
                          QStringLiteral("IPAGothic"), QStringLiteral("Sans Serif")});
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(height))));
        p.setFont(font);
        p.setPen(Printed(item.Colour));
        const QString text = QString::fromStdU16String(t.Str);
        p.save();
        p.translate(at);
        p.rotate(-t.Angle);
        // The stored text line fixes the width the characters take on paper.
        const double advance = QFontMetricsF(font).horizontalAdvance(text);
        if (t.Length > 0 && advance > 0) p.scale(length / advance, 1);
        p.drawText(QPointF(0, 0), text);
        p.restore();
    }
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
        QMetaObject::invokeMethod(this, [this, preview] { Accept(preview); }, Qt::QueuedConnection);
    });
}

TPreviewPane::~TPreviewPane() {
    preparer_.reset(); // the worker ends before the widgets it would report to
}

void TPreviewPane::ShowDrawing(const std::filesystem::path& file, const TColorSettings& colours) {
    if (file.empty()) {
        preparer_->Cancel();
        Accept(nullptr);
        return;
    }
    LabelState->setText(QStringLiteral("準備中: ") + QString::fromStdU16String(file.filename().u16string()));
    preparer_->Request(file, colours);
}

void TPreviewPane::Accept(std::shared_ptr<const TPreview> preview) {
    // A preparation overtaken while its delivery was on the way is dropped here too.
    if (preview && preview->Generation != preparer_->Latest()) return;
    shown_ = preview;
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
