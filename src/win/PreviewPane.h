#pragma once

// The preview beside the list: the selected drawing's sheet as it prints now and, below it, as
// it will print after the conversion with the current settings, painted from the display lists
// that the app layer prepares on a worker thread. The wheel zooms about the cursor, dragging
// pans, a double click fits the sheet; both halves keep the same view.

#include "WinControls.h"

#include <filesystem>
#include <functional>
#include <memory>

#include "PreviewPrepare.h"
#include "WinPainter.h"

namespace tintora {

// The control IDs of the pane and its parts.
enum TPreviewPaneControl : int {
    kPreviewPane = 131,
    kPreviewLabelBefore,
    kPreviewCanvasBefore,
    kPreviewLabelAfter,
    kPreviewCanvasAfter,
    kPreviewState,
};

class TPreviewCanvas {
public:
    TPreviewCanvas(HWND parent, int id);
    ~TPreviewCanvas();
    TPreviewCanvas(const TPreviewCanvas&) = delete;
    TPreviewCanvas& operator=(const TPreviewCanvas&) = delete;

    // The list to paint with the painter that holds its images; nothing shows a grey field.
    void SetList(const TDisplayList* list, TWinPainter* painter);
    // Millimetres' pixels and the paper point at the canvas's centre.
    void SetView(double scale, double centreX, double centreY);
    void Fit();
    double Scale() const { return scale_; }
    double CentreX() const { return centreX_; }
    double CentreY() const { return centreY_; }
    // What the last picture painted one by one and merged into pixels.
    TPaintCounts Counts() const { return counts_; }

    // The user zoomed, panned or fitted: the other half follows.
    std::function<void(double scale, double centreX, double centreY)> ViewChanged;

    HWND Handle = nullptr;

private:
    friend LRESULT CALLBACK WindowProcOf<TPreviewCanvas>(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Message(UINT msg, WPARAM wParam, LPARAM lParam);
    void Paint();
    void Picture(int width, int height); // paints the list into the picture for the current view
    void PictureFree();
    void ViewMoved();

    const TDisplayList* list_ = nullptr;
    TWinPainter* painter_ = nullptr;
    double scale_ = 1, centreX_ = 0, centreY_ = 0;
    bool fitted_ = true;
    HDC pictureDc_ = nullptr;
    HBITMAP picture_ = nullptr;
    HGDIOBJ pictureOld_ = nullptr;
    int pictureWidth_ = 0, pictureHeight_ = 0;
    double pictureScale_ = 0, pictureX_ = 0, pictureY_ = 0;
    bool dragging_ = false;
    POINT dragFrom_{};
    double dragX_ = 0, dragY_ = 0;
    TPaintCounts counts_;
};

class TPreviewPane {
public:
    TPreviewPane(HWND parent, int id = kPreviewPane);
    // Does not wait for a drawing still being read: that preparation ends on its own thread.
    ~TPreviewPane();
    TPreviewPane(const TPreviewPane&) = delete;
    TPreviewPane& operator=(const TPreviewPane&) = delete;

    // Puts the pane into this rectangle of its parent; an empty one hides it.
    void Place(const RECT& place);
    // Prepares the drawing's preview with these colour settings; an empty path clears the pane.
    void ShowDrawing(const std::filesystem::path& file, const TColorSettings& colours);
    // The preview on show, or nothing.
    std::shared_ptr<const TPreview> Shown() const { return shown_; }
    // The preparation, which a test may hold back after a drawing is read.
    TPreviewPreparer& Preparer() { return *preparer_; }

    // Runs when a preview (or an empty pane) has been put on show.
    std::function<void()> PreviewShown;

    HWND Handle = nullptr;
    HWND LabelBefore = nullptr;
    HWND LabelAfter = nullptr;
    HWND LabelState = nullptr;
    HWND StateTip = nullptr; // LabelState's text whole, wrapped
    std::unique_ptr<TPreviewCanvas> CanvasBefore;
    std::unique_ptr<TPreviewCanvas> CanvasAfter;

private:
    struct TDelivery;
    // Posted by the worker when a preview waits in the delivery.
    static constexpr UINT kPreviewReadyMessage = WM_APP + 20;

    friend LRESULT CALLBACK WindowProcOf<TPreviewPane>(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Message(UINT msg, WPARAM wParam, LPARAM lParam);
    void Layout();
    void Accept(std::shared_ptr<const TPreview> preview);
    // The caption under the canvases, in the label and its tooltip.
    void StateSet(const std::u16string& text);

    std::shared_ptr<TDelivery> delivery_;
    std::unique_ptr<TPreviewPreparer> preparer_;
    std::shared_ptr<const TPreview> shown_;
    TWinPainter painter_; // holds the images of the preview on show
};

} // namespace tintora
