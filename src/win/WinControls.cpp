#include "WinControls.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace tintora {

namespace {

// EnumFontFamiliesExW calls this only for a font that matches, so being called is already the
// answer; the zero returned ends the enumeration at the first one.
int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// The LOGFONTW starts zeroed and takes at most LF_FACESIZE - 1 units, so the name stays terminated
// even when a longer one is cut.
bool FaceInstalled(HDC dc, std::u16string_view face) {
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    face.copy(reinterpret_cast<char16_t*>(lf.lfFaceName), LF_FACESIZE - 1);
    bool found = false;
    EnumFontFamiliesExW(dc, &lf, FaceFound, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

} // namespace

// The faces stand in order of preference and are searched on the first call only; Tahoma is the
// answer when none of them is installed.
const std::u16string& UiFontFace() {
    static const std::u16string face = [] {
        static constexpr std::array<std::u16string_view, 5> faces = {
            u"Meiryo UI", u"Yu Gothic UI", u"Noto Sans CJK JP", u"Source Han Sans JP", u"MS UI Gothic"};
        HDC dc = GetDC(nullptr);
        std::u16string chosen = u"Tahoma";
        for (std::u16string_view f : faces) {
            if (FaceInstalled(dc, f)) {
                chosen = std::u16string(f);
                break;
            }
        }
        ReleaseDC(nullptr, dc);
        return chosen;
    }();
    return face;
}

namespace {

// The per-monitor calls came with Windows 10; on an older system the program stays at the system's DPI.
template <class F> F User32Function(const char* name) {
    // Null where user32.dll does not export the function, so callers test the pointer before using
    // it.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

UINT SystemDpi() {
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
    return dpi > 0 ? static_cast<UINT>(dpi) : kLayoutDpi;
}

} // namespace

UINT WindowDpi(HWND window) {
    static const auto forWindow = User32Function<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
    // A null window, a missing GetDpiForWindow and its failure result 0 all lead to the system's
    // DPI.
    const UINT dpi = forWindow && window ? forWindow(window) : 0;
    return dpi ? dpi : SystemDpi();
}

RECT FrameAdjust(RECT client, DWORD style, DWORD exStyle, UINT dpi) {
    static const auto forDpi =
        User32Function<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
    // AdjustWindowRectEx also steps in when the per-DPI call fails. FALSE stands for a window
    // without a menu bar.
    if (!forDpi || !forDpi(&client, style, FALSE, exStyle, dpi)) AdjustWindowRectEx(&client, style, FALSE, exStyle);
    return client;
}

int SystemMetric(int index, UINT dpi) {
    static const auto forDpi = User32Function<int(WINAPI*)(int, UINT)>("GetSystemMetricsForDpi");
    // GetSystemMetrics answers for the system's DPI, so the fallback converts by the ratio: 17
    // pixels at 96 become 26 at 144 (25.5 rounded).
    return forDpi ? forDpi(index, dpi) : MulDiv(GetSystemMetrics(index), static_cast<int>(dpi), static_cast<int>(SystemDpi()));
}

HFONT UiFont(UINT dpi) {
    // Only the windows' thread makes fonts.
    static std::map<UINT, HFONT> fonts;
    // A new DPI gets a null entry here; if the font cannot be made the entry stays null and the
    // next call tries again.
    HFONT& font = fonts[dpi];
    if (!font) {
        LOGFONTW lf{};
        // A negative height asks for the character height rather than the cell height; at 144 DPI
        // it is -20 (19.5 rounded).
        lf.lfHeight = -Scale(13, dpi);
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfQuality = CLEARTYPE_QUALITY;
        UiFontFace().copy(reinterpret_cast<char16_t*>(lf.lfFaceName), LF_FACESIZE - 1);
        font = CreateFontIndirectW(&lf);
    }
    return font;
}

namespace {

// Takes device pixels, unlike ControlCreate, so that callers can pass a measured text size without
// scaling it twice.
HWND ControlCreateAt(HWND parent, const wchar_t* className, std::u16string_view text, DWORD style, int x, int y,
                     int w, int h, int id, DWORD exStyle) {
    const std::u16string caption(text);
    HWND control = CreateWindowExW(exStyle, className, W(caption), WS_CHILD | WS_VISIBLE | style, x, y, w, h,
                                   parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleW(nullptr), nullptr);
    if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont(WindowDpi(parent))), FALSE);
    return control;
}

BOOL CALLBACK FontSet(HWND control, LPARAM font) {
    SendMessageW(control, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
    return TRUE;
}

} // namespace

HWND ControlCreate(HWND parent, const wchar_t* className, std::u16string_view text, DWORD style, int x, int y,
                   int w, int h, int id, DWORD exStyle) {
    const UINT dpi = WindowDpi(parent);
    return ControlCreateAt(parent, className, text, style, Scale(x, dpi), Scale(y, dpi), Scale(w, dpi),
                           Scale(h, dpi), id, exStyle);
}

HWND LabelCreate(HWND parent, std::u16string_view text, int x, int y, int id, DWORD style) {
    const UINT dpi = WindowDpi(parent);
    const SIZE size = TextExtent(parent, text);
    // SS_NOPREFIX draws an ampersand as a plain character, which is also how TextExtent measured
    // it.
    return ControlCreateAt(parent, L"STATIC", text, SS_LEFT | SS_NOPREFIX | style, Scale(x, dpi), Scale(y, dpi),
                           size.cx + 1, size.cy, id, 0);
}

HWND RadioCreate(HWND parent, std::u16string_view text, int x, int y, int id, DWORD style) {
    // The round box and the gap before the caption take about 20 layout pixels.
    const UINT dpi = WindowDpi(parent);
    const SIZE size = TextExtent(parent, text);
    return ControlCreateAt(parent, WC_BUTTONW, text, BS_AUTORADIOBUTTON | style, Scale(x, dpi), Scale(y, dpi),
                           size.cx + Scale(20, dpi), std::max<int>(size.cy, Scale(17, dpi)), id, 0);
}

// Rounds the edges and takes the sizes as their differences, so controls that touch still touch.
// From 96 to 144, edges 10 and 85 become 15 and 128, a width of 113.
void ControlsRescale(HWND parent, UINT from, UINT to) {
    if (from == 0 || from == to) return;
    const auto scaled = [&](LONG v) { return MulDiv(v, static_cast<int>(to), static_cast<int>(from)); };
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        const int left = scaled(r.left), top = scaled(r.top);
        SetWindowPos(child, nullptr, left, top, scaled(r.right) - left, scaled(r.bottom) - top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The loop above moves direct children only; this call reaches nested controls as well.
    EnumChildWindows(parent, FontSet, reinterpret_cast<LPARAM>(UiFont(to)));
}

std::u16string TextGet(HWND control) {
    const int length = GetWindowTextLengthW(control);
    // The extra unit holds the terminator, and the zeroed buffer gives an empty string if the text
    // cannot be read.
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
    GetWindowTextW(control, buffer.data(), length + 1);
    return U(buffer.data());
}

void TextSet(HWND control, std::u16string_view text) {
    SetWindowTextW(control, W(std::u16string(text)));
}

SIZE TextExtent(HWND window, std::u16string_view text) {
    HDC dc = GetDC(window);
    auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font ? font : UiFont(WindowDpi(window)));
    SIZE size{};
    GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()), &size);
    // The old font goes back in before the device context is released, as the context must not
    // keep a font it does not own.
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return size;
}

int LineHeight(HWND window) {
    HDC dc = GetDC(window);
    auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font ? font : UiFont(WindowDpi(window)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return static_cast<int>(metrics.tmHeight);
}

const wchar_t* WindowClassRegister(const wchar_t* className, WNDPROC proc, HBRUSH background, HICON icon) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // A class that is already registered keeps its first procedure, background and icon; the
    // arguments of later calls are ignored.
    if (GetClassInfoExW(GetModuleHandleW(nullptr), className, &wc)) return className;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.hIconSm = icon;
    wc.lpszClassName = className;
    RegisterClassExW(&wc);
    return className;
}

bool TKeysPressedHere::Pass(const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN && msg.message != WM_KEYUP &&
        msg.message != WM_SYSKEYUP)
        return true;
    bool& down = down_[msg.wParam & 0xFF];
    if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) {
        down = false;
        return true;
    }
    // Bit 30: the key was already down before this message.
    const bool repeat = (msg.lParam & (1L << 30)) != 0;
    // A repeat leaves the flag as it was. Esc held since another window has bit 30 set and no
    // flag, so it is dropped until a release and a fresh press set the flag.
    if (!repeat) down = true;
    return down;
}

void ModalLoop(HWND owner, HWND window, const bool& done) {
    // An owner that was already disabled on entry, as under another modal window, is left disabled
    // at the end.
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    TKeysPressedHere keys;
    MSG msg;
    while (!done) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got < 0) break;
        // This comes before IsDialogMessageW, which would turn a held Enter or Esc into a command.
        if (!keys.Pass(msg)) continue;
        if (IsWindow(window) && IsDialogMessageW(window, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The owner comes back before the window goes, so the activation returns to it.
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
}

HICON AppIcon(int size) {
    // Loaded without LR_SHARED, so each call makes a new handle that belongs to the caller.
    return static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

} // namespace tintora
