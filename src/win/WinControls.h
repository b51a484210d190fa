#pragma once

// What every window of the program does with its controls: the 13-pixel font with Japanese,
// controls made at pixel positions, texts in and out as UTF-16, and the modal loop of an owned
// window. The main window and the settings dialog share it.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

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
// The windows' font, 13 pixels high whatever the screen's text size; made once, never freed.
HFONT UiFont();

// A child control at x, y (left, top in the parent's client area) of w by h pixels, with the
// windows' font; id is what its notifications and GetDlgItem use.
HWND ControlCreate(HWND parent, const wchar_t* className, std::u16string_view text, DWORD style,
                   int x, int y, int w, int h, int id, DWORD exStyle = 0);
// A static text sized to its caption, as a label that sizes itself.
HWND LabelCreate(HWND parent, std::u16string_view text, int x, int y, int id, DWORD style = 0);

// A radio button sized to its caption.
HWND RadioCreate(HWND parent, std::u16string_view text, int x, int y, int id, DWORD style = 0);

std::u16string TextGet(HWND control);
void TextSet(HWND control, std::u16string_view text);

// The pixel size of a text in the windows' font.
SIZE TextExtent(HWND window, std::u16string_view text);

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
