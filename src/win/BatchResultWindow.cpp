#include "BatchResultWindow.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tintora {

namespace {

enum : int { kLabelCount = 201, kListResult, kButtonCopy, kButtonClose };
constexpr int kMargin = 8;
constexpr int kButtonWidth = 90, kButtonHeight = 25;

} // namespace

TBatchResultWindow::TBatchResultWindow(const TBatchSummary& summary)
    : summary_(summary), text_(BatchReportText(summary)) {}

TBatchResultWindow::~TBatchResultWindow() {
    if (IsWindow(Handle)) DestroyWindow(Handle);
}

HWND TBatchResultWindow::Create(HWND owner) {
    const wchar_t* cls = WindowClassRegister(L"TBatchResult", WindowProcOf<TBatchResultWindow>, GetSysColorBrush(COLOR_BTNFACE));
    RECT r{0, 0, 620, 320};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
    AdjustWindowRectEx(&r, style, FALSE, WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT);
    RECT ownerRect{};
    if (owner) GetWindowRect(owner, &ownerRect);
    CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, cls, L"変換の結果", style, ownerRect.left + 40,
                    ownerRect.top + 40, r.right - r.left, r.bottom - r.top, owner, nullptr, GetModuleHandleW(nullptr),
                    this);
    ShowWindow(Handle, SW_SHOW);
    return Handle;
}

void TBatchResultWindow::ShowModal(HWND owner) {
    Create(owner);
    SetFocus(ButtonClose);
    ModalLoop(owner, Handle, closed_);
    if (IsWindow(Handle)) DestroyWindow(Handle);
}

void TBatchResultWindow::ControlsCreate() {
    LabelCount = ControlCreate(Handle, L"STATIC", BatchStatusText(summary_), SS_LEFT | SS_NOPREFIX, 0, 0, 10, 10,
                               kLabelCount);
    ListResult = ControlCreate(Handle, WC_LISTVIEWW, u"", LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP, 0, 0, 10, 10,
                               kListResult, WS_EX_CLIENTEDGE);
    ListView_SetExtendedListViewStyle(ListResult, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    const std::vector<TBatchReportRow> rows = BatchReportRows(summary_);
    int nameWidth = 120;
    for (const TBatchReportRow& row : rows)
        nameWidth = std::max(nameWidth, static_cast<int>(TextExtent(Handle, row.FileName).cx) + 16);
    const std::u16string captions[2] = {u"ファイル名", u"理由"};
    for (int i = 0; i < 2; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = i == 0 ? std::min(nameWidth, 300) : 440;
        column.pszText = const_cast<wchar_t*>(W(captions[i]));
        ListView_InsertColumn(ListResult, i, &column);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(i);
        item.pszText = const_cast<wchar_t*>(W(rows[i].FileName));
        const int at = ListView_InsertItem(ListResult, &item);
        ListView_SetItemText(ListResult, at, 1, const_cast<wchar_t*>(W(rows[i].Reason)));
    }
    ButtonCopy = ControlCreate(Handle, WC_BUTTONW, u"コピー(&C)", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, kButtonWidth,
                               kButtonHeight, kButtonCopy);
    ButtonClose = ControlCreate(Handle, WC_BUTTONW, u"閉じる", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 0, kButtonWidth,
                                kButtonHeight, kButtonClose);
    Layout();
}

void TBatchResultWindow::Layout() {
    RECT client{};
    GetClientRect(Handle, &client);
    const int w = client.right, h = client.bottom;
    MoveWindow(LabelCount, kMargin, kMargin, w - 2 * kMargin, 18, TRUE);
    MoveWindow(ListResult, kMargin, kMargin + 24, w - 2 * kMargin, std::max(0, h - 3 * kMargin - 24 - kButtonHeight),
               TRUE);
    const int y = h - kMargin - kButtonHeight;
    MoveWindow(ButtonClose, w - kMargin - kButtonWidth, y, kButtonWidth, kButtonHeight, TRUE);
    MoveWindow(ButtonCopy, w - 2 * (kMargin + kButtonWidth), y, kButtonWidth, kButtonHeight, TRUE);
}

void TBatchResultWindow::ButtonCopyClick() {
    if (!OpenClipboard(Handle)) return;
    EmptyClipboard();
    const std::size_t bytes = (text_.size() + 1) * sizeof(char16_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory) {
        std::memcpy(GlobalLock(memory), text_.c_str(), bytes);
        GlobalUnlock(memory);
        // The clipboard owns the memory once it has taken it.
        if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
    }
    CloseClipboard();
}

void TBatchResultWindow::ButtonCloseClick() {
    closed_ = true;
    // The owner is enabled before this window goes, so the activation returns to it; hidden
    // first, the system would activate another program's window and the owner's next click
    // would only activate it again.
    if (HWND owner = GetWindow(Handle, GW_OWNER)) EnableWindow(owner, TRUE);
    ShowWindow(Handle, SW_HIDE);
}

LRESULT TBatchResultWindow::Message(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        ControlsCreate();
        return 0;
    case WM_SIZE:
        Layout();
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            if (LOWORD(wParam) == kButtonCopy) ButtonCopyClick();
            if (LOWORD(wParam) == kButtonClose || LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK)
                ButtonCloseClick();
        }
        return 0;
    case WM_CLOSE:
        ButtonCloseClick();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(Handle, msg, wParam, lParam);
}

} // namespace tintora
