/*
 * Shows a drawing twice, as it prints now and as it will after the conversion, in two canvases
 * that zoom and move together. ShowDrawing passes the file to a preparer, whose worker thread
 * leaves the result in a shared TDelivery and posts a message; the pane's own thread then takes it
 * in Accept and gives each canvas its display list. A canvas keeps its last painting in a bitmap
 * and renders again only when its size or view no longer matches. The canvases only borrow the
 * lists and the painter, which the pane owns.
 */
#include "PreviewPane.h"

#include <windowsx.h>
#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>

namespace tintora {
namespace {

// The share of the tighter side that a fitted sheet fills, leaving some grey around it.
constexpr double kFitMargin = 0.95;
// In 96-DPI pixels and only a minimum: Layout scales it and takes the font's line height where
// that is larger.
constexpr int kLabelHeight = 18;
constexpr COLORREF kFieldGrey = RGB(0x80, 0x80, 0x80);

// The canvas's class asks for double clicks, which fit the sheet again.
const wchar_t* CanvasClass() {
    // The static's initialiser runs once, so the class is registered at the first canvas and later
    // calls just return the name.
    static const wchar_t* const name = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = WindowProcOf<TPreviewCanvas>;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_HAND);
        wc.lpszClassName = L"TPreviewCanvas";
        RegisterClassExW(&wc);
        return L"TPreviewCanvas";
    }();
    return name;
}

std::u16string FileName(const std::filesystem::path& file) {
    return file.filename().u16string();
}

} // namespace

TPreviewCanvas::TPreviewCanvas(HWND parent, int id) {
    CreateWindowExW(0, CanvasClass(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), this);
}

TPreviewCanvas::~TPreviewCanvas() {
    // A parent window destroys its children with it, so the handle may already be dead here; the
    // bitmap has to be freed either way.
    if (IsWindow(Handle)) DestroyWindow(Handle);
    PictureFree();
}

// Both pointers are borrowed and must stay valid until the next SetList. A null list leaves the
// plain grey field.
void TPreviewCanvas::SetList(const TDisplayList* list, TWinPainter* painter) {
    list_ = list;
    painter_ = painter;
    Fit();
}

// Scales by the tighter side and centres on the sheet's middle, which is paper point (0, 0). A 420
// x 297 sheet in a 400 x 300 canvas gives 0.95 * min(0.952, 1.010), about 0.905. Without a list,
// or with an empty size, the former scale stays, which also avoids dividing by zero.
void TPreviewCanvas::Fit() {
    fitted_ = true;
    RECT client{};
    GetClientRect(Handle, &client);
    if (list_ && client.right > 0 && client.bottom > 0 && list_->SheetWidth > 0 && list_->SheetHeight > 0)
        scale_ = kFitMargin * std::min(client.right / static_cast<double>(list_->SheetWidth),
                                       client.bottom / static_cast<double>(list_->SheetHeight));
    centreX_ = centreY_ = 0;
    // Marks the kept picture as stale: a new list may come out at the same scale and centre, and
    // Paint would otherwise show the old drawing.
    pictureScale_ = 0;
    InvalidateRect(Handle, nullptr, FALSE);
}

// Takes over the view of the other canvas. It does not call ViewChanged, or the two linked
// canvases would call each other back.
void TPreviewCanvas::SetView(double scale, double centreX, double centreY) {
    if (scale == scale_ && centreX == centreX_ && centreY == centreY_) return;
    scale_ = scale;
    centreX_ = centreX;
    centreY_ = centreY;
    fitted_ = false;
    InvalidateRect(Handle, nullptr, FALSE);
}

// For a view the user changed on this canvas: resizing no longer refits it, and the other canvas
// is told.
void TPreviewCanvas::ViewMoved() {
    fitted_ = false;
    InvalidateRect(Handle, nullptr, FALSE);
    if (ViewChanged) ViewChanged(scale_, centreX_, centreY_);
}

void TPreviewCanvas::PictureFree() {
    if (pictureDc_) {
        // A bitmap cannot be deleted while it is selected into a device context, so the original
        // one goes back first.
        SelectObject(pictureDc_, pictureOld_);
        DeleteDC(pictureDc_);
    }
    if (picture_) DeleteObject(picture_);
    pictureDc_ = nullptr;
    picture_ = nullptr;
    pictureWidth_ = pictureHeight_ = 0;
}

void TPreviewCanvas::Picture(int width, int height) {
    if (width != pictureWidth_ || height != pictureHeight_ || !pictureDc_) {
        PictureFree();
        HDC screen = GetDC(Handle);
        pictureDc_ = CreateCompatibleDC(screen);
        // Made from the window's context, not the memory one: a new memory context holds a
        // monochrome bitmap, and a bitmap compatible with it would have no colours.
        picture_ = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(Handle, screen);
        pictureOld_ = SelectObject(pictureDc_, picture_);
        pictureWidth_ = width;
        pictureHeight_ = height;
    }
    // The view this picture is painted for, which Paint compares with the current one.
    pictureScale_ = scale_;
    pictureX_ = centreX_;
    pictureY_ = centreY_;
    counts_ = {};
    const RECT all{0, 0, width, height};
    HBRUSH grey = CreateSolidBrush(kFieldGrey);
    FillRect(pictureDc_, &all, grey);
    DeleteObject(grey);
    if (!list_ || !painter_) return;
    // Paper y points up and pixel y down, hence the opposite signs. With width 400, scale 2 and
    // centreX_ 10 the x origin is 200 - 20 = 180, and paper x 10 falls at 180 + 20 = 200, the
    // middle.
    const TPaperView view{scale_, width / 2.0 - centreX_ * scale_, height / 2.0 + centreY_ * scale_};
    const double halfW = list_->SheetWidth / 2.0, halfH = list_->SheetHeight / 2.0;
    // Far zoomed in, the sheet's edges lie millions of pixels away. Clamping them to one pixel
    // outside the canvas keeps the numbers small and the edges out of sight.
    const RECT sheet{static_cast<LONG>(std::lround(std::clamp(view.X(-halfW), -1.0, width + 1.0))),
                     static_cast<LONG>(std::lround(std::clamp(view.Y(halfH), -1.0, height + 1.0))),
                     static_cast<LONG>(std::lround(std::clamp(view.X(halfW), -1.0, width + 1.0))),
                     static_cast<LONG>(std::lround(std::clamp(view.Y(-halfH), -1.0, height + 1.0)))};
    FillRect(pictureDc_, &sheet, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    counts_ = painter_->Paint(pictureDc_, *list_, view);
}

void TPreviewCanvas::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(Handle, &ps);
    RECT client{};
    GetClientRect(Handle, &client);
    const int width = static_cast<int>(client.right), height = static_cast<int>(client.bottom);
    if (width > 0 && height > 0) {
        const bool sized = pictureDc_ && pictureWidth_ == width && pictureHeight_ == height;
        // The comparison is exact on purpose: Picture stores these same values, so any difference
        // means that the view has changed since.
        const bool stale = !sized || pictureScale_ != scale_ || pictureX_ != centreX_ || pictureY_ != centreY_;
        // While dragging, the last picture moves along; it is painted anew when the hand lets go.
        if (stale && !(dragging_ && sized && pictureScale_ == scale_)) Picture(width, height);
        // How far the kept picture must shift to match the view: painted at centre 0 and now at 10
        // with scale 2, it moves 20 pixels left. Just after Picture both shifts are 0.
        const int dx = static_cast<int>(std::lround((pictureX_ - centreX_) * scale_));
        const int dy = static_cast<int>(std::lround((centreY_ - pictureY_) * scale_));
        const int saved = SaveDC(dc);
        // Grey goes only where the shifted picture leaves the canvas bare, so no pixel is painted
        // twice and nothing flickers. The saved state must be restored before BitBlt, which draws
        // exactly into the excluded part.
        ExcludeClipRect(dc, dx, dy, dx + width, dy + height);
        HBRUSH grey = CreateSolidBrush(kFieldGrey);
        FillRect(dc, &client, grey);
        DeleteObject(grey);
        RestoreDC(dc, saved);
        BitBlt(dc, dx, dy, width, height, pictureDc_, 0, 0, SRCCOPY);
    }
    EndPaint(Handle, &ps);
}

LRESULT TPreviewCanvas::Message(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ERASEBKGND:
        // Claims the background as erased, since Paint covers the whole client area itself.
        return 1;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_SIZE:
        if (fitted_) Fit();
        // All of it, not just the newly exposed strip, because the view is centred and everything
        // shifts with the size.
        InvalidateRect(Handle, nullptr, FALSE);
        return 0;
    case WM_MOUSEWHEEL: {
        RECT client{};
        GetClientRect(Handle, &client);
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Wheel messages carry screen coordinates, unlike the button and move messages below.
        ScreenToClient(Handle, &at);
        // One notch of 120 zooms by 1.25, a notch back by 0.8, and the smaller steps of fine
        // wheels in proportion.
        const double factor = std::pow(1.25, GET_WHEEL_DELTA_WPARAM(wParam) / 120.0);
        const double next = std::clamp(scale_ * factor, 1e-4, 1e4);
        // The paper point under the cursor stays under it.
        const double ox = at.x - client.right / 2.0, oy = at.y - client.bottom / 2.0;
        // Needs the old scale, so scale_ is set last. At scale 2, centre 0 and a cursor 100 pixels
        // right of the middle, the point is 50; at 2.5 the centre becomes 50 - 40 = 10, and 10 +
        // 100 / 2.5 is 50 again.
        const double px = centreX_ + ox / scale_, py = centreY_ - oy / scale_;
        centreX_ = px - ox / next;
        centreY_ = py + oy / next;
        scale_ = next;
        ViewMoved();
        return 0;
    }
    case WM_LBUTTONDOWN:
        // The wheel goes to the window with the focus where Windows does not send it to the one under the cursor.
        SetFocus(Handle);
        // Keeps the moves and the button's release coming when the cursor leaves the canvas.
        SetCapture(Handle);
        dragging_ = true;
        dragFrom_ = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        dragX_ = centreX_;
        dragY_ = centreY_;
        return 0;
    case WM_MOUSEMOVE:
        if (dragging_) {
            // Measured from where the drag began, so rounding does not add up over many moves. A
            // hand 40 pixels to the right at scale 2 takes the centre 20 units left, and the paper
            // follows the cursor.
            centreX_ = dragX_ - (GET_X_LPARAM(lParam) - dragFrom_.x) / scale_;
            centreY_ = dragY_ + (GET_Y_LPARAM(lParam) - dragFrom_.y) / scale_;
            ViewMoved();
        }
        return 0;
    case WM_LBUTTONUP:
        if (dragging_) ReleaseCapture(); // WM_CAPTURECHANGED ends the drag
        return 0;
    // The one place where a drag ends, whether the button was released or another window took the
    // capture. The repaint replaces the shifted picture with a fresh one.
    case WM_CAPTURECHANGED:
        if (dragging_) {
            dragging_ = false;
            InvalidateRect(Handle, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONDBLCLK:
        Fit();
        // Reported here and not through ViewMoved, which would clear the fitted_ that Fit has just
        // set.
        if (ViewChanged) ViewChanged(scale_, centreX_, centreY_);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(Handle, msg, wParam, lParam);
}

// What the worker thread and the pane share, with the mutex guarding both members. The preparer's
// callback holds a reference too, so it can outlive the pane.
struct TPreviewPane::TDelivery {
    std::mutex mutex;
    HWND window = nullptr; // none once the pane has gone
    std::shared_ptr<const TPreview> ready;
};

TPreviewPane::TPreviewPane(HWND parent, int id) : delivery_(std::make_shared<TDelivery>()) {
    const wchar_t* cls = WindowClassRegister(L"TPreviewPane", WindowProcOf<TPreviewPane>, GetSysColorBrush(COLOR_BTNFACE));
    CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, parent,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), this);
    LabelBefore = LabelCreate(Handle, u"現在の印刷", 0, 0, kPreviewLabelBefore);
    LabelAfter = LabelCreate(Handle, u"変換後の印刷", 0, 0, kPreviewLabelAfter);
    LabelState =
        ControlCreate(Handle, L"STATIC", u"", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS | SS_NOTIFY, 0, 0, 0, 0, kPreviewState);
    // The caption is one line: a reason longer than the pane shows whole, wrapped, under the mouse.
    StateTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Handle, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    // The tool is the caption's own window. TTF_SUBCLASS lets the tooltip see its mouse messages,
    // which a static control gets only with SS_NOTIFY.
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = Handle;
    tool.uId = reinterpret_cast<UINT_PTR>(LabelState);
    tool.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(StateTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // Setting a maximum width is what makes a tooltip wrap its text.
    SendMessageW(StateTip, TTM_SETMAXTIPWIDTH, 0, Scale(400, WindowDpi(Handle)));
    CanvasBefore = std::make_unique<TPreviewCanvas>(Handle, kPreviewCanvasBefore);
    CanvasAfter = std::make_unique<TPreviewCanvas>(Handle, kPreviewCanvasAfter);
    CanvasBefore->ViewChanged = [this](double s, double x, double y) { CanvasAfter->SetView(s, x, y); };
    CanvasAfter->ViewChanged = [this](double s, double x, double y) { CanvasBefore->SetView(s, x, y); };
    // Set before the preparer exists, so that even its first result finds a window.
    delivery_->window = Handle;
    // Preparations arrive on the worker thread; the pane takes them on its own.
    preparer_ = std::make_unique<TPreviewPreparer>([delivery = delivery_](std::shared_ptr<const TPreview> preview) {
        // Held until the message is posted, so the window cannot be cleared between the test and
        // the post. There is one slot: a newer result replaces one not yet taken.
        const std::lock_guard lock(delivery->mutex);
        if (!delivery->window) return;
        delivery->ready = std::move(preview);
        PostMessageW(delivery->window, kPreviewReadyMessage, 0, 0);
    });
}

TPreviewPane::~TPreviewPane() {
    {
        // Cuts off deliveries first. The lock must end with this block, since DestroyWindow below
        // brings WM_DESTROY, which takes the same mutex.
        const std::lock_guard lock(delivery_->mutex);
        delivery_->window = nullptr;
        delivery_->ready.reset();
    }
    preparer_->Cancel();
    // Reading a huge drawing cannot be broken off: the preparer ends on a thread of its own, so
    // that closing the window never waits for it.
    std::thread([preparer = std::move(preparer_)]() mutable { preparer.reset(); }).detach();
    // The canvases go before the pane's window, which would otherwise destroy their windows first.
    CanvasBefore.reset();
    CanvasAfter.reset();
    if (IsWindow(Handle)) DestroyWindow(Handle);
}

// An empty rectangle hides the pane, which keeps its last size. Showing it does not activate it.
void TPreviewPane::Place(const RECT& place) {
    const bool shown = place.right > place.left && place.bottom > place.top;
    if (shown)
        MoveWindow(Handle, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
    ShowWindow(Handle, shown ? SW_SHOWNA : SW_HIDE);
}

void TPreviewPane::Layout() {
    RECT client{};
    GetClientRect(Handle, &client);
    const UINT dpi = WindowDpi(Handle);
    const int width = static_cast<int>(client.right);
    const int gap = Scale(2, dpi);
    // Each caption as high as its font's whole line at least, descenders included.
    const int label = std::max(Scale(kLabelHeight, dpi), LineHeight(LabelState) + gap);
    // Three captions and two equal canvases share the height: 454 pixels with captions of 18 leave
    // (454 - 54) / 2 = 200 for each canvas. A pane too low for its captions gets canvases of
    // height 0.
    const int canvas = std::max(0, static_cast<int>(client.bottom - 3 * label) / 2);
    MoveWindow(LabelBefore, 0, gap, width, label - gap, TRUE);
    MoveWindow(CanvasBefore->Handle, 0, label, width, canvas, TRUE);
    MoveWindow(LabelAfter, 0, label + canvas + gap, width, label - gap, TRUE);
    MoveWindow(CanvasAfter->Handle, 0, 2 * label + canvas, width, canvas, TRUE);
    MoveWindow(LabelState, 0, 2 * label + 2 * canvas + gap, width, label - gap, TRUE);
}

// Until the new preparation arrives the former drawing stays in view and only the caption changes.
// An empty path clears the pane at once.
void TPreviewPane::ShowDrawing(const std::filesystem::path& file, const TColorSettings& colours) {
    if (file.empty()) {
        preparer_->Cancel();
        Accept(nullptr);
        return;
    }
    StateSet(u"準備中: " + FileName(file));
    preparer_->Request(file, colours);
}

// Sets the caption and its tooltip together. The tooltip finds its tool by hwnd and uId, which
// must be the pair it was added with.
void TPreviewPane::StateSet(const std::u16string& text) {
    TextSet(LabelState, text);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = Handle;
    tool.uId = reinterpret_cast<UINT_PTR>(LabelState);
    tool.lpszText = const_cast<wchar_t*>(W(text));
    SendMessageW(StateTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TPreviewPane::Accept(std::shared_ptr<const TPreview> preview) {
    // A preparation overtaken while its delivery was on the way is dropped here too.
    if (preview && preview->Generation != preparer_->Latest()) return;
    // Keeps the preview alive while the canvases point into it. The former one may be freed here,
    // so both canvases must get new pointers before they next paint.
    shown_ = preview;
    const bool ok = preview && preview->Ok;
    // Both canvases draw with this one painter, so the images serve both lists. A failed
    // preparation clears images and lists, and the caption gives the reason.
    painter_.ImagesSet(ok ? preview->ImageBytes : std::vector<std::optional<TImageBytes>>{});
    CanvasBefore->SetList(ok ? &preview->Before : nullptr, &painter_);
    CanvasAfter->SetList(ok ? &preview->After : nullptr, &painter_);
    if (!preview)
        StateSet(u"");
    else if (!preview->Ok)
        StateSet(FileName(preview->File) + u": " + preview->Error);
    else
        StateSet(FileName(preview->File) + u"  " + preview->Before.SheetName +
                 (preview->Before.BlocksTruncated ? u"  (ブロックの一部を省略)" : u""));
    // Called after a cleared or failed preview as well, but not for one dropped as overtaken.
    if (PreviewShown) PreviewShown();
}

LRESULT TPreviewPane::Message(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SIZE:
        Layout();
        return 0;
    case kPreviewReadyMessage: {
        std::shared_ptr<const TPreview> preview;
        {
            // Held only to empty the slot, so the worker is not kept waiting while Accept updates
            // the controls.
            const std::lock_guard lock(delivery_->mutex);
            preview = std::move(delivery_->ready);
        }
        // Two results in quick succession post two messages for one slot: the first message takes
        // the newer result and the second finds nothing.
        if (preview) Accept(std::move(preview));
        return 0;
    }
    case WM_DESTROY: {
        // Nothing is posted to a window that has gone, nor to one that takes its handle later.
        const std::lock_guard lock(delivery_->mutex);
        delivery_->window = nullptr;
        break;
    }
    default:
        break;
    }
    return DefWindowProcW(Handle, msg, wParam, lParam);
}

} // namespace tintora
