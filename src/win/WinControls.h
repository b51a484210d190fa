#pragma once

// What every window of the program does with its controls: the 13-pixel font with Japanese,
// controls made at layout positions scaled to the window's DPI, texts in and out as UTF-16, and
// the modal loop of an owned window. The main window and the settings dialog share it.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>

namespace tintora {

// UTF-16 of our strings as the W functions take them: the same code units on Windows.
inline const wchar_t* W(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}
inline std::u16string U(const wchar_t* text) {
    return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

// The face of the windows' font: the first installed face of Japanese UI faces that also
// draw Latin letters (Wine's substitute for "MS UI Gothic" draws Latin as boxes).
const std::u16string& UiFontFace();
// The windows are laid out in pixels of a 96-DPI screen and shown at their monitor's DPI: every
// length of the layout goes through Scale once, with the DPI of the window it is for.
inline constexpr UINT kLayoutDpi = 96;
inline int Scale(int px, UINT dpi) {
    const long long scaled = (static_cast<long long>(px) * dpi + (px < 0 ? -48 : 48)) / kLayoutDpi;
    return static_cast<int>(std::clamp<long long>(scaled, INT_MIN, INT_MAX));
}
// A length at dpi in the layout's 96-DPI pixels, to the nearest.
inline int Unscale(int px, UINT dpi) {
    return dpi == 0 ? px : static_cast<int>((static_cast<long long>(px) * kLayoutDpi + dpi / 2) / dpi);
}
// The DPI of the monitor a window is shown on (the system's where the system knows no other).
UINT WindowDpi(HWND window);
// What the window system adds around a client area of this style at this DPI.
RECT FrameAdjust(RECT client, DWORD style, DWORD exStyle, UINT dpi);
// A system metric (a scroll bar's width) at a DPI.
int SystemMetric(int index, UINT dpi);

// The windows' font, 13 layout pixels high whatever the screen's text size, at a DPI; made once
// for each DPI, never freed.
HFONT UiFont(UINT dpi = kLayoutDpi);

// A child control at x, y (left, top in the parent's client area) of w by h layout pixels, scaled
// to the parent's DPI, with the windows' font at that DPI; id is what its notifications and
// GetDlgItem use.
HWND ControlCreate(HWND parent, const wchar_t* className, std::u16string_view text, DWORD style,
                   int x, int y, int w, int h, int id, DWORD exStyle = 0);
// A static text sized to its caption, as a label that sizes itself; x, y in layout pixels.
HWND LabelCreate(HWND parent, std::u16string_view text, int x, int y, int id, DWORD style = 0);

// A radio button sized to its caption.
HWND RadioCreate(HWND parent, std::u16string_view text, int x, int y, int id, DWORD style = 0);

// After a window has moved to a monitor of another DPI: its controls moved and sized in
// proportion, and every control under it given the font of the new DPI.
void ControlsRescale(HWND parent, UINT from, UINT to);

std::u16string TextGet(HWND control);
void TextSet(HWND control, std::u16string_view text);

// The pixel size of a text in the control's font (a window without one: the windows' font at its DPI).
SIZE TextExtent(HWND window, std::u16string_view text);
// The height of a whole line in the control's font, from the top of its accents to the bottom
// of its descenders: what a single-line label needs.
int LineHeight(HWND window);

// The window procedure of the windows that belong to an object of class T, which is passed as
// CreateWindowExW's last argument: the object gets its Handle and then each message through its
// Message member, until the window is gone. T declares it a friend.
template <class T> LRESULT CALLBACK WindowProcOf(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->Handle = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->Handle = nullptr;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    return self->Message(msg, wParam, lParam);
}

// Registers a window class of this program once; the class name is returned.
const wchar_t* WindowClassRegister(const wchar_t* className, WNDPROC proc, HBRUSH background,
                                   HICON icon = nullptr);

// Which keys went down while this loop ran. A key pressed in another window (the colour picker's
// Esc) and held on repeats into this one once that window has gone: those repeats are not the
// user's word to this window (an Esc that cancels, an Enter that converts) and are dropped.
class TKeysPressedHere {
public:
    // False for a key's repeat whose first press this loop never saw.
    bool Pass(const MSG& msg);

private:
    bool down_[256] = {};
};

// Runs the messages of the thread until *done is set, with the owner disabled meanwhile, as
// a modal window needs; a quit message is put back for the outer loop.
void ModalLoop(HWND owner, HWND window, const bool& done);

// The program's icon from its resources (the executable's or the test program's).
HICON AppIcon(int size);

} // namespace tintora
