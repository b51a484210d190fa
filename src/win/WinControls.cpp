#include "WinControls.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <vector>

namespace tintora {

namespace {

int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool FaceInstalled(HDC dc, std::u16string_view face) {
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    face.copy(reinterpret_cast<char16_t*>(lf.lfFaceName), LF_FACESIZE - 1);
    bool found = false;
    EnumFontFamiliesExW(dc, &lf, FaceFound, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

} // namespace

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

HFONT UiFont() {
    static const HFONT font = [] {
        LOGFONTW lf{};
        lf.lfHeight = -13;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfQuality = CLEARTYPE_QUALITY;
        UiFontFace().copy(reinterpret_cast<char16_t*>(lf.lfFaceName), LF_FACESIZE - 1);
        return CreateFontIndirectW(&lf);
    }();
    return font;
}

HWND ControlCreate(HWND parent, const wchar_t* className, std::u16string_view text, DWORD style, int x,
                   int y, int w, int h, int id, DWORD exStyle) {
    const std::u16string caption(text);
    HWND control = CreateWindowExW(exStyle, className, W(caption), WS_CHILD | WS_VISIBLE | style, x, y, w, h,
                                   parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleW(nullptr), nullptr);
    if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont()), FALSE);
    return control;
}

HWND LabelCreate(HWND parent, std::u16string_view text, int x, int y, int id, DWORD style) {
    const SIZE size = TextExtent(parent, text);
    return ControlCreate(parent, L"STATIC", text, SS_LEFT | SS_NOPREFIX | style, x, y, size.cx + 1, size.cy, id);
}

HWND RadioCreate(HWND parent, std::u16string_view text, int x, int y, int id, DWORD style) {
    // The round box and the gap before the caption take about 20 pixels.
    const SIZE size = TextExtent(parent, text);
    return ControlCreate(parent, WC_BUTTONW, text, BS_AUTORADIOBUTTON | style, x, y, size.cx + 20,
                         std::max<int>(size.cy, 17), id);
}

std::u16string TextGet(HWND control) {
    const int length = GetWindowTextLengthW(control);
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
    GetWindowTextW(control, buffer.data(), length + 1);
    return U(buffer.data());
}

void TextSet(HWND control, std::u16string_view text) {
    SetWindowTextW(control, W(std::u16string(text)));
}

SIZE TextExtent(HWND window, std::u16string_view text) {
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, UiFont());
    SIZE size{};
    GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return size;
}

const wchar_t* WindowClassRegister(const wchar_t* className, WNDPROC proc, HBRUSH background, HICON icon) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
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
    if (!repeat) down = true;
    return down;
}

void ModalLoop(HWND owner, HWND window, const bool& done) {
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
        if (!keys.Pass(msg)) continue;
        if (IsWindow(window) && IsDialogMessageW(window, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The owner comes back before the window goes, so the activation returns to it.
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
}

HICON AppIcon(int size) {
    return static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

} // namespace tintora
