#pragma once

// The preview beside the list: the selected drawing's sheet as it prints now and as it will
// print after the conversion with the current settings, one above the other, painted from the display
// lists. Wheel zooms about the cursor, dragging pans, a double click fits the sheet; both halves
// keep the same view.

#include <QImage>
#include <QPointF>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <vector>

#include "PreviewPrepare.h"

class QLabel;

namespace tintora {

class TPreviewCanvas : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewCanvas(QWidget* parent = nullptr);

    // The list to paint (the preview's Before or After); nothing shows a grey field.
    void SetList(std::shared_ptr<const TPreview> preview, bool after);
    void SetView(double scale, QPointF centre);
    void Fit();
    double Scale() const { return scale_; }
    QPointF Centre() const { return centre_; }
    // Items painted one by one in the last picture, and items merged into pixels as too small.
    std::size_t PaintedItems() const { return painted_; }
    std::size_t MergedItems() const { return merged_; }

signals:
    void ViewChanged(double scale, QPointF centre);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    const TDisplayList* List() const;
    void Picture(); // paints the list into picture_ for the current view
    void ViewMoved();

    std::shared_ptr<const TPreview> preview_;
    bool after_ = false;
    std::vector<QImage> images_;
    double scale_ = 1;
    QPointF centre_;
    bool fitted_ = true;
    QImage picture_;
    double pictureScale_ = 0;
    QPointF pictureCentre_;
    bool dragging_ = false;
    QPointF dragFrom_, dragCentre_;
    std::size_t painted_ = 0, merged_ = 0;
};

class TPreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewPane(QWidget* parent = nullptr);
    ~TPreviewPane() override;

    // Prepares the drawing's preview with these colour settings; an empty path clears the pane.
    void ShowDrawing(const std::filesystem::path& file, const TColorSettings& colours);
    // The preview on show, or nothing.
    std::shared_ptr<const TPreview> Shown() const { return shown_; }

    QLabel* LabelBefore = nullptr;
    QLabel* LabelAfter = nullptr;
    QLabel* LabelState = nullptr;
    TPreviewCanvas* CanvasBefore = nullptr;
    TPreviewCanvas* CanvasAfter = nullptr;

signals:
    void PreviewShown();

private:
    void Accept(std::shared_ptr<const TPreview> preview);

    std::shared_ptr<const TPreview> shown_;
    std::unique_ptr<TPreviewPreparer> preparer_;
};

} // namespace tintora
