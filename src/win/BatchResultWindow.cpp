/*
 * Shows the outcome of a batch in a resizable modal window: a line of counts, a list of file names
 * with reasons, and buttons to copy the report or close. The summary becomes report text at
 * construction and list rows when WM_CREATE builds the controls. ShowModal creates the window,
 * runs the modal loop until closed_ is set, then destroys the window. Sizes are written in layout
 * pixels and scaled by dpi_, so dpi_ has to be set before controls are made or laid out.
 */
#include "BatchResultWindow.h"

#include "WindowLayout.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tintora {

namespace {

// Control IDs 201 to 204, clear of IDOK (1) and IDCANCEL (2), which Message handles in the same
// WM_COMMAND branch.
enum : int { kLabelCount = 201, kListResult, kButtonCopy, kButtonClose };
constexpr int kMargin = 8;
constexpr int kButtonWidth = 90, kButtonHeight = 25;
// The least widths of the two columns: the name gives way down to its least before the reason does.
constexpr int kNameMinWidth = 120, kReasonMinWidth = 240;

} // namespace

TBatchResultWindow::TBatchResultWindow(const TBatchSummary& summary)
    : summary_(summary), text_(BatchReportText(summary)) {}

TBatchResultWindow::~TBatchResultWindow() {
    // ShowModal has destroyed its window by now; this covers a window opened with Create alone.
    if (IsWindow(Handle)) DestroyWindow(Handle);
}

// Handle is not assigned here: the window procedure gets this object through the creation
// parameter, and Message already uses Handle in WM_CREATE, so the controls exist when
// CreateWindowExW returns.
HWND TBatchResultWindow::Create(HWND owner) {
    const wchar_t* cls = WindowClassRegister(L"TBatchResult", WindowProcOf<TBatchResultWindow>, GetSysColorBrush(COLOR_BTNFACE));
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
    const UINT dpi = WindowDpi(owner);
    const RECT r = FrameAdjust(RECT{0, 0, Scale(620, dpi), Scale(320, dpi)}, style,
                               WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, dpi);
    RECT ownerRect{};
    if (owner) GetWindowRect(owner, &ownerRect);
    const std::u16string title(BatchResultTitle(summary_.Kind));
    CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, cls, W(title), style, ownerRect.left + Scale(40, dpi),
                    ownerRect.top + Scale(40, dpi), r.right - r.left, r.bottom - r.top, owner, nullptr,
                    GetModuleHandleW(nullptr), this);
    ShowWindow(Handle, SW_SHOW);
    return Handle;
}

void TBatchResultWindow::ShowModal(HWND owner) {
    Create(owner);
    SetFocus(ButtonClose);
    ModalLoop(owner, Handle, closed_);
    if (IsWindow(Handle)) DestroyWindow(Handle);
}

// The positions and sizes given here are placeholders; Layout at the end sets the real ones.
void TBatchResultWindow::ControlsCreate() {
    LabelCount = ControlCreate(Handle, L"STATIC", BatchStatusText(summary_), SS_LEFT | SS_NOPREFIX, 0, 0, 10, 10,
                               kLabelCount);
    ListResult = ControlCreate(Handle, WC_LISTVIEWW, u"", LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP, 0, 0, 10, 10,
                               kListResult, WS_EX_CLIENTEDGE);
    ListView_SetExtendedListViewStyle(ListResult, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    const std::vector<TBatchReportRow> rows = BatchReportRows(summary_);
    // The names are measured in device pixels but the widest is kept in layout pixels, with 16 to
    // spare, so that it still holds after a change of DPI.
    nameWanted_ = kNameMinWidth;
    for (const TBatchReportRow& row : rows)
        nameWanted_ = std::max(nameWanted_, Unscale(TextExtent(Handle, row.FileName).cx, dpi_) + 16);
    const std::u16string captions[2] = {u"ファイル名", u"理由"};
    for (int i = 0; i < 2; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = S(i == 0 ? kNameMinWidth : kReasonMinWidth);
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
    const int margin = S(kMargin), buttonWidth = S(kButtonWidth), buttonHeight = S(kButtonHeight);
    // The counts' line as high as its font's whole line, descenders included.
    const int label = std::max(S(18), LineHeight(LabelCount)), listTop = margin + label + S(6);
    MoveWindow(LabelCount, margin, margin, w - 2 * margin, label, TRUE);
    // At a scale of 1, with a client area of 620 by 320 and a label 18 high, the list starts at 32
    // and is 320 - 16 - 32 - 25 = 247 high; it ends at 279, 8 above the buttons at 287. The floor
    // of 0 is for a window dragged smaller than its contents.
    MoveWindow(ListResult, margin, listTop, w - 2 * margin, std::max(0, h - 2 * margin - listTop - buttonHeight), TRUE);
    const int y = h - margin - buttonHeight;
    MoveWindow(ButtonClose, w - margin - buttonWidth, y, buttonWidth, buttonHeight, TRUE);
    MoveWindow(ButtonCopy, w - 2 * (margin + buttonWidth), y, buttonWidth, buttonHeight, TRUE);
    ColumnsFit();
    // The buttons moved by their copied bits alone would stay blank until the mouse passes.
    RedrawWindow(Handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void TBatchResultWindow::ColumnsFit() {
    RECT list{};
    GetClientRect(ListResult, &list);
    if (list.right <= 0) return;
    const TResultColumns widths =
        ResultColumnWidths(Unscale(list.right, dpi_), nameWanted_, kNameMinWidth, kReasonMinWidth);
    ListView_SetColumnWidth(ListResult, 0, S(widths.Name));
    // The reason ends at the list's edge, not a pixel past it that would bring a scroll bar.
    ListView_SetColumnWidth(ListResult, 1, std::max(S(kReasonMinWidth), static_cast<int>(list.right) - S(widths.Name)));
}

void TBatchResultWindow::ButtonCopyClick() {
    if (!OpenClipboard(Handle)) return;
    EmptyClipboard();
    // One more unit for the terminating zero that CF_UNICODETEXT requires: a text of two units
    // takes 6 bytes.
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
    // Ends the loop in ShowModal, which then destroys the window; here it is just hidden, so the
    // handles stay valid until then.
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
        // Set before ControlsCreate, as S and the measuring of the names there use dpi_.
        dpi_ = WindowDpi(Handle);
        ControlsCreate();
        return 0;
    case WM_SIZE:
        Layout();
        return 0;
    case WM_DPICHANGED: {
        const RECT& r = *reinterpret_cast<const RECT*>(lParam);
        // Rescaling takes the old and the new DPI, so dpi_ changes after it, but before
        // SetWindowPos, whose WM_SIZE runs Layout at once with the new value.
        ControlsRescale(Handle, dpi_, HIWORD(wParam));
        dpi_ = HIWORD(wParam);
        SetWindowPos(Handle, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
        Layout();
        return 0;
    }
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            if (LOWORD(wParam) == kButtonCopy) ButtonCopyClick();
            // Esc and Enter come from dialog key handling as IDCANCEL and IDOK with a zero high
            // word, which equals BN_CLICKED.
            if (LOWORD(wParam) == kButtonClose || LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK)
                ButtonCloseClick();
        }
        return 0;
    case WM_CLOSE:
        // Not passed on to DefWindowProcW, which would destroy the window without setting closed_
        // for the modal loop.
        ButtonCloseClick();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(Handle, msg, wParam, lParam);
}

} // namespace tintora
