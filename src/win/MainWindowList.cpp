/*
 * Keeps the file list control and the model in step. The model holds the rows, sort and selection;
 * the control is given only a row count and asks for each cell's text through LVN_GETDISPINFOW.
 * FileListMake and column clicks change the model and then call ListShow, while the user's
 * selection goes from the control into the model and on to the preview. Since both directions
 * touch the selection, listShowing_ separates the program's own changes from the user's.
 */
#include "MainWindow.h"

#include <algorithm>
#include <vector>

#include "FolderTree.h"
#include "WinPrompts.h"

namespace tintora {

void TMainWindow::FileListMake(const std::u16string& folder) {
    TimerStop();
    // Read from the combo box at each listing, so a change of filter needs no more than listing
    // the same folder again.
    Model.FileKindIndex = static_cast<int>(SendMessageW(FileKindFilter, CB_GETCURSEL, 0, 0));
    Model.FileListMake(folder, *this);
    // A refresh or a new filter lists the same folder, and the running watches are then left
    // alone.
    if (watch_.Folder() != folder) {
        watch_.Start(folder, Handle, kFolderChangedMessage);
        const std::filesystem::path shown(std::u16string_view{folder}), parent = shown.parent_path();
        // "C:\Plans\A" has its parent "C:\Plans" watched for directory names only. A root such as
        // "C:\" has no relative part, so an empty name is passed.
        parentWatch_.Start(parent != shown && shown.has_relative_path() ? parent.u16string() : std::u16string(),
                           Handle, kFolderChangedMessage, FILE_NOTIFY_CHANGE_DIR_NAME);
    }
    ListShow();
    PreviewShow();
    TimerStart();
}

void TMainWindow::ListShow() {
    // The list view reports the selection being put back; that is not the user's.
    listShowing_ = true;
    ListView_SetItemCountEx(FileList, static_cast<int>(Model.Rows().size()), LVSICF_NOSCROLL);
    // Index -1 means all rows: old marks go first, because after a new listing or sort a row
    // number may stand for another file.
    ListView_SetItemState(FileList, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    for (std::size_t row = 0; row < Model.Rows().size(); ++row)
        if (Model.Selected(row)) ListView_SetItemState(FileList, static_cast<int>(row), LVIS_SELECTED, LVIS_SELECTED);
    InvalidateRect(FileList, nullptr, TRUE);
    listShowing_ = false;
    SortArrowShow();
    // Rows enough for a scroll bar take its room from the memo column.
    if (shown_) MemoColumnFill();
}

void TMainWindow::SortArrowShow() {
    HWND header = ListView_GetHeader(FileList);
    for (int i = 0; i < Header_GetItemCount(header); ++i) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(header, i, &item);
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        // With Sort1 at 2 and Sort2 at 0, the third column gets the up arrow; any other Sort2
        // gives the down arrow.
        if (i == Model.Sort().Sort1) item.fmt |= Model.Sort().Sort2 == 0 ? HDF_SORTUP : HDF_SORTDOWN;
        Header_SetItem(header, i, &item);
    }
}

void TMainWindow::OnRefresh() {
    FolderTree->Refresh();
    if (!Model.preFolder().empty()) FileListMake(Model.preFolder());
}

void TMainWindow::OnSelectAll() {
    ListView_SetItemState(FileList, -1, LVIS_SELECTED, LVIS_SELECTED);
    ListSelectionChanged();
}

// Reads the whole selection afresh instead of applying single changes, so it suits any
// notification that reports one.
void TMainWindow::ListSelectionChanged() {
    if (listShowing_) return;
    std::vector<std::size_t> rows;
    for (int i = ListView_GetNextItem(FileList, -1, LVNI_SELECTED); i >= 0;
         i = ListView_GetNextItem(FileList, i, LVNI_SELECTED))
        rows.push_back(static_cast<std::size_t>(i));
    Model.SelectRows(rows);
    PreviewShow();
}

void TMainWindow::ListItemText(NMLVDISPINFOW* info) {
    LVITEMW& item = info->item;
    if (!(item.mask & LVIF_TEXT) || item.cchTextMax <= 0) return;
    const auto row = static_cast<std::size_t>(item.iItem);
    const std::u16string* text = nullptr;
    if (row < Model.Rows().size() && item.iSubItem >= 0 && item.iSubItem < 6)
        text = &Model.Rows()[row].Column(item.iSubItem);
    // One place is kept for the terminator, which copy does not write: 15 characters into a buffer
    // of 10 give 9 and the zero. An unknown row or column gives an empty text.
    const std::size_t n = text ? std::min(text->size(), static_cast<std::size_t>(item.cchTextMax - 1)) : 0;
    if (text) text->copy(reinterpret_cast<char16_t*>(item.pszText), n);
    item.pszText[n] = L'\0';
}

void TMainWindow::OnFileKindSelected() {
    FileListMake(Model.preFolder());
}

void TMainWindow::OnColumnClicked(int column) {
    Model.ColumnClick(column);
    ListShow();
}

void TMainWindow::OnOpenSelectedDrawing() {
    const TOpenRequest open = Model.OpenCheck();
    if (open.Beep) prompts_.Beep();
    if (!open.Message.empty()) prompts_.MessageShow(Handle, open.Message, open.Beep ? MB_ICONERROR : 0);
    // FileOpen runs only when the check is Ok. A refused check counts as opened here, so that its
    // own status is shown and not the one for a missing program.
    const bool opened = open.Check != TOpenCheck::Ok || prompts_.FileOpen(open.Path);
    SetStatus(opened ? open.Status : open.NoProgramStatus);
}

LRESULT TMainWindow::Notify(NMHDR* header) {
    if (header->hwndFrom != FileList) return 0;
    switch (header->code) {
    case LVN_GETDISPINFOW:
        ListItemText(reinterpret_cast<NMLVDISPINFOW*>(header));
        return 0;
    case LVN_ITEMCHANGED: {
        const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
        // Only a flip of the selected bit counts; a row that merely gains or loses the focus
        // leaves the model alone.
        if ((change->uChanged & LVIF_STATE) && ((change->uNewState ^ change->uOldState) & LVIS_SELECTED))
            ListSelectionChanged();
        return 0;
    }
    // A list without stored items reports a range of rows changed together, as by a Shift+click,
    // with this code.
    case LVN_ODSTATECHANGED:
        ListSelectionChanged();
        return 0;
    case LVN_COLUMNCLICK:
        OnColumnClicked(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
        return 0;
    case LVN_KEYDOWN: {
        const WORD key = reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey;
        if (key == VK_F5) OnRefresh();
        if (key == 'A' && GetKeyState(VK_CONTROL) < 0) OnSelectAll();
        return 0;
    }
    case NM_DBLCLK:
        // A double-click anywhere in the list, on an item or not, asks to open the selected file.
        OnOpenSelectedDrawing();
        return 0;
    default:
        return 0;
    }
}

} // namespace tintora
