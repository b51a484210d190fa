/*
 * Shows a tree of shell folders inside a panel window, filled one level at a time. Each item
 * carries an absolute ID list in its lParam, which it owns from ItemInsert until the tree's
 * TVN_DELETEITEM notice frees it. The tree's notices reach the panel as WM_NOTIFY and go through
 * Notify to the handlers: opening an item calls ChildrenRead, which merges the shell's current
 * list with the items present, and a selection by the user stores its path in FSelectFolder.
 * RootFolderSet has to put a root in place before SelectFolderSet or Refresh has anything to work
 * on.
 */
#include "FolderTree.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <array>
#include <map>

namespace tintora {

namespace {

constexpr int kTreeId = 1;
constexpr COLORREF kFocusText = RGB(200, 0, 0);
constexpr COLORREF kSelectedBackground = RGB(204, 232, 255);

// The shell folder of an item: the desktop itself for the empty ID list.
IShellFolder* FolderOf(PCIDLIST_ABSOLUTE pidl) {
    IShellFolder* desktop = nullptr;
    if (FAILED(SHGetDesktopFolder(&desktop))) return nullptr;
    // An empty list names the desktop itself, so there is nothing to bind to; the reference passes
    // to the caller, who releases it just as for a bound folder.
    if (ILIsEmpty(pidl)) return desktop;
    IShellFolder* folder = nullptr;
    if (FAILED(desktop->BindToObject(pidl, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder))))
        folder = nullptr;
    desktop->Release();
    return folder;
}

// What tells a folder's items apart: the name the folder parses.
std::u16string ParsingName(IShellFolder* folder, PCUITEMID_CHILD child) {
    STRRET ret{};
    std::array<wchar_t, MAX_PATH> text{};
    // StrRetToBufW also frees a string the shell allocated in ret, so nothing is left to release
    // here.
    if (FAILED(folder->GetDisplayNameOf(child, SHGDN_INFOLDER | SHGDN_FORPARSING, &ret)) ||
        FAILED(StrRetToBufW(&ret, child, text.data(), static_cast<UINT>(text.size()))))
        return {};
    return U(text.data());
}

std::u16string PathOf(PCIDLIST_ABSOLUTE pidl) {
    std::array<wchar_t, MAX_PATH> path{};
    if (!SHGetPathFromIDListW(pidl, path.data())) return {};
    return U(path.data());
}

int IconOf(PCIDLIST_ABSOLUTE pidl, UINT open) {
    SHFILEINFOW info{};
    if (!SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pidl), 0, &info, sizeof info,
                        SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | open))
        return 0;
    return info.iIcon;
}

int CALLBACK ChildCompare(LPARAM a, LPARAM b, LPARAM folder) {
    // The items hold absolute lists, but CompareIDs wants them relative to the folder: their last
    // IDs.
    const HRESULT order = reinterpret_cast<IShellFolder*>(folder)->CompareIDs(
        0, ILFindLastID(reinterpret_cast<PCUIDLIST_RELATIVE>(a)), ILFindLastID(reinterpret_cast<PCUIDLIST_RELATIVE>(b)));
    // The order is a signed number in the low 16 bits: 0xFFFF has to become -1 (a before b), not
    // 65535.
    return static_cast<short>(HRESULT_CODE(order));
}

} // namespace

TFolderTree::TFolderTree(HWND parent, int id, int x, int y, int w, int h) {
    const wchar_t* cls = WindowClassRegister(L"TFolderTree", PanelProc, GetSysColorBrush(COLOR_WINDOW));
    // A control parent, so that Tab in the main window reaches the tree inside.
    panel_ = CreateWindowExW(WS_EX_CONTROLPARENT, cls, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, x, y, w, h, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), this);
    RECT r{};
    GetClientRect(panel_, &r);
    tree_ = ControlCreate(panel_, WC_TREEVIEWW, u"",
                          WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | TVS_HASBUTTONS | TVS_SHOWSELALWAYS | TVS_LINESATROOT,
                          0, 0, r.right, r.bottom, kTreeId, WS_EX_CLIENTEDGE);
    // The call returns the shell's shared small-icon list, into which the indexes from IconOf
    // point; the shell owns it, so it is not destroyed with the tree.
    SHFILEINFOW info{};
    const auto images = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(L"C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    if (images) TreeView_SetImageList(tree_, images, TVSIL_NORMAL);
}

TFolderTree::~TFolderTree() {
    // Destroying the panel deletes the items, which frees their ID lists.
    if (IsWindow(panel_)) DestroyWindow(panel_);
}

PIDLIST_ABSOLUTE TFolderTree::ItemPidl(HWND tree, HTREEITEM item) {
    TVITEMW tvi{};
    tvi.mask = TVIF_PARAM | TVIF_HANDLE;
    tvi.hItem = item;
    // The list returned still belongs to the item: callers read or copy it and must not free it.
    if (!item || !TreeView_GetItem(tree, &tvi)) return nullptr;
    return reinterpret_cast<PIDLIST_ABSOLUTE>(tvi.lParam);
}

// Takes over pidl, which is freed when the new item is deleted. Without a folder the item is the
// desktop as root, which keeps the preset name and is taken to have sub-folders.
HTREEITEM TFolderTree::ItemInsert(HTREEITEM parent, PIDLIST_ABSOLUTE pidl, IShellFolder* folder,
                                            PCUITEMID_CHILD child) {
    std::u16string name = u"デスクトップ";
    SFGAOF attributes = SFGAO_HASSUBFOLDER;
    if (folder) {
        STRRET ret{};
        std::array<wchar_t, MAX_PATH> text{};
        if (SUCCEEDED(folder->GetDisplayNameOf(child, SHGDN_NORMAL, &ret)) &&
            SUCCEEDED(StrRetToBufW(&ret, child, text.data(), static_cast<UINT>(text.size()))))
            name = U(text.data());
        // attributes goes in as the question and comes back as the answer; if the shell gives
        // none, a button is shown and ChildrenRead corrects it on opening.
        if (FAILED(folder->GetAttributesOf(1, &child, &attributes))) attributes = SFGAO_HASSUBFOLDER;
    }
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent ? parent : TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    ins.item.pszText = const_cast<wchar_t*>(W(name));
    ins.item.lParam = reinterpret_cast<LPARAM>(pidl);
    ins.item.cChildren = (attributes & SFGAO_HASSUBFOLDER) ? 1 : 0;
    ins.item.iImage = IconOf(pidl, 0);
    ins.item.iSelectedImage = IconOf(pidl, SHGFI_OPENICON);
    return TreeView_InsertItem(tree_, &ins);
}

// With A and B in the tree and B and C in the folder, B is kept and struck from the map, C is
// inserted, and A, left over in the map, is deleted.
void TFolderTree::ChildrenRead(HTREEITEM item) {
    const PIDLIST_ABSOLUTE pidl = ItemPidl(tree_, item);
    IShellFolder* folder = pidl ? FolderOf(pidl) : nullptr;
    if (!folder) return;
    // The items there already, by the name the folder parses: each one still there keeps its
    // place, its state and its own sub-items.
    std::map<std::u16string, HTREEITEM> before;
    for (HTREEITEM child = TreeView_GetChild(tree_, item); child; child = TreeView_GetNextSibling(tree_, child))
        before.emplace(ParsingName(folder, ILFindLastID(ItemPidl(tree_, child))), child);
    IEnumIDList* children = nullptr;
    if (folder->EnumObjects(panel_, SHCONTF_FOLDERS, &children) == S_OK && children) {
        PITEMID_CHILD child = nullptr;
        while (children->Next(1, &child, nullptr) == S_OK) {
            SFGAOF attributes = SFGAO_FOLDER | SFGAO_STREAM | SFGAO_HASSUBFOLDER;
            PCUITEMID_CHILD one = child;
            // Folders only: a zip archive is a folder to the shell, but a file to the user.
            const bool folderOnly = SUCCEEDED(folder->GetAttributesOf(1, &one, &attributes)) &&
                                    (attributes & SFGAO_FOLDER) && !(attributes & SFGAO_STREAM);
            if (folderOnly) {
                const auto kept = before.find(ParsingName(folder, child));
                if (kept == before.end()) {
                    // ILCombine makes a new absolute list for the item to own; child itself is
                    // freed below.
                    ItemInsert(item, ILCombine(pidl, child), folder, child);
                } else {
                    // A folder not opened shows its button as its sub-folders now have it.
                    if (!(TreeView_GetItemState(tree_, kept->second, TVIS_EXPANDED) & TVIS_EXPANDED))
                        ChildrenFlagSet(kept->second, (attributes & SFGAO_HASSUBFOLDER) != 0);
                    before.erase(kept);
                }
            }
            CoTaskMemFree(child);
        }
        children->Release();
        // Inside the branch for a started enumeration, so a folder that cannot be listed keeps its
        // items.
        for (const auto& gone : before) TreeView_DeleteItem(tree_, gone.second);
    }
    TVSORTCB sort{};
    sort.hParent = item;
    sort.lpfnCompare = ChildCompare;
    sort.lParam = reinterpret_cast<LPARAM>(folder);
    // The sort calls ChildCompare with folder before it returns, so folder is released after it.
    TreeView_SortChildrenCB(tree_, &sort, FALSE);
    folder->Release();
    // The button now follows the items found: a folder whose sub-folders were all filtered out
    // loses it.
    ChildrenFlagSet(item, TreeView_GetChild(tree_, item) != nullptr);
}

void TFolderTree::ChildrenFlagSet(HTREEITEM item, bool children) {
    TVITEMW tvi{};
    tvi.mask = TVIF_CHILDREN | TVIF_HANDLE;
    tvi.hItem = item;
    tvi.cChildren = children ? 1 : 0;
    TreeView_SetItem(tree_, &tvi);
}

void TFolderTree::Refresh() {
    if (root_) RefreshOpened(root_);
}

void TFolderTree::RefreshOpened(HTREEITEM item) {
    // A closed item is skipped, as opening it reads it again; new items start closed, so the
    // recursion ends there.
    if (!(TreeView_GetItemState(tree_, item, TVIS_EXPANDED) & TVIS_EXPANDED)) return;
    ChildrenRead(item);
    for (HTREEITEM child = TreeView_GetChild(tree_, item); child; child = TreeView_GetNextSibling(tree_, child))
        RefreshOpened(child);
}

void TFolderTree::SelectedShow() {
    if (HTREEITEM selected = TreeView_GetSelection(tree_)) TreeView_EnsureVisible(tree_, selected);
    // EnsureVisible may scroll sideways to a long or deep name; this returns to the left edge.
    SendMessageW(tree_, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
}

void TFolderTree::RootFolderSet(const std::u16string& folder) {
    // The new list is made before the tree is emptied, so a folder that cannot be parsed leaves
    // the tree as it was.
    PIDLIST_ABSOLUTE pidl = nullptr;
    if (folder.empty()) {
        if (FAILED(SHGetSpecialFolderLocation(panel_, CSIDL_DESKTOP, &pidl))) return;
    } else {
        pidl = ILCreateFromPathW(W(folder));
        if (!pidl) return;
    }
    TreeView_DeleteAllItems(tree_);
    FRootFolder = folder;
    if (folder.empty()) {
        root_ = ItemInsert(nullptr, pidl, nullptr, nullptr);
    } else {
        IShellFolder* parent = nullptr;
        PCUITEMID_CHILD last = nullptr;
        if (SUCCEEDED(SHBindToParent(pidl, IID_IShellFolder, reinterpret_cast<void**>(&parent), &last))) {
            root_ = ItemInsert(nullptr, pidl, parent, last);
            parent->Release();
        }
    }
    // Sends TVN_ITEMEXPANDING, through which ItemExpanding reads the first level.
    if (root_) TreeView_Expand(tree_, root_, TVE_EXPAND);
}

void TFolderTree::SelectFolderSet(const std::u16string& folder) {
    // Only a folder that is there: the shell's parsing of a path that is not (a stored
    // "/nowhere") crashed under Wine.
    const DWORD attributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(W(folder));
    if (!root_ || attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    PIDLIST_ABSOLUTE target = ILCreateFromPathW(W(folder));
    if (!target) return;
    HTREEITEM item = root_;
    PIDLIST_ABSOLUTE pidl = ItemPidl(tree_, item);
    // A target outside the root is ignored. FALSE lets ILIsParent accept an ancestor at any depth,
    // not just the direct parent.
    if (pidl && (ILIsEqual(pidl, target) || ILIsParent(pidl, target, FALSE))) {
        while (item && !ILIsEqual(ItemPidl(tree_, item), target)) {
            TreeView_Expand(tree_, item, TVE_EXPAND);
            HTREEITEM child = TreeView_GetChild(tree_, item);
            while (child) {
                const PIDLIST_ABSOLUTE c = ItemPidl(tree_, child);
                if (ILIsEqual(c, target) || ILIsParent(c, target, FALSE)) break;
                child = TreeView_GetNextSibling(tree_, child);
            }
            item = child;
        }
        if (item) {
            // TreeView_SelectItem sends its notice before it returns; the flag makes
            // SelectionChanged skip it.
            selecting_ = true;
            TreeView_SelectItem(tree_, item);
            selecting_ = false;
            SelectedShow();
        }
    }
    ILFree(target);
}

// The notice comes before the item opens, so its sub-items are in place when it is drawn open.
void TFolderTree::ItemExpanding(NMTREEVIEWW* nm) {
    // Opening a folder reads it again: what was made since the last time shows.
    if (nm->action & TVE_EXPAND) ChildrenRead(nm->itemNew.hItem);
}

void TFolderTree::SelectionChanged(NMTREEVIEWW* nm) {
    if (selecting_) return;
    // The list is null when no item is selected any more; that, like a virtual folder without a
    // file system path, leaves FSelectFolder empty.
    const PIDLIST_ABSOLUTE pidl = reinterpret_cast<PIDLIST_ABSOLUTE>(nm->itemNew.lParam);
    FSelectFolder = pidl ? PathOf(pidl) : std::u16string();
}

LRESULT TFolderTree::CustomDraw(NMTVCUSTOMDRAW* draw) {
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        // Asks for the per-item stage below, which the tree otherwise does not report.
        return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
        // The chosen folder in dark red on a light highlight, as Explorer's theme draws it:
        // dark red on the classic dark blue highlight cannot be read.
        if (draw->nmcd.uItemState & (CDIS_FOCUS | CDIS_SELECTED)) {
            draw->clrText = kFocusText;
            draw->clrTextBk = kSelectedBackground;
            return CDRF_NEWFONT;
        }
        return CDRF_DODEFAULT;
    default:
        return CDRF_DODEFAULT;
    }
}

LRESULT TFolderTree::Notify(NMHDR* header) {
    if (header->hwndFrom != tree_) return 0;
    switch (header->code) {
    case TVN_ITEMEXPANDINGW:
        ItemExpanding(reinterpret_cast<NMTREEVIEWW*>(header));
        return 0;
    case TVN_ITEMEXPANDEDW: {
        // A folder closed is read again when it opens, by the user or by the program: the tree
        // otherwise skips the notice for an item opened once before.
        const auto* nm = reinterpret_cast<NMTREEVIEWW*>(header);
        if (nm->action & TVE_COLLAPSE) TreeView_SetItemState(tree_, nm->itemNew.hItem, 0, TVIS_EXPANDEDONCE);
        return 0;
    }
    case TVN_SELCHANGEDW:
        SelectionChanged(reinterpret_cast<NMTREEVIEWW*>(header));
        return 0;
    case TVN_DELETEITEMW:
        // The one place where the items' lists are freed, be it for a single item, an emptied tree
        // or the end of the window.
        ILFree(reinterpret_cast<PIDLIST_ABSOLUTE>(reinterpret_cast<NMTREEVIEWW*>(header)->itemOld.lParam));
        return 0;
    case NM_CUSTOMDRAW:
        return CustomDraw(reinterpret_cast<NMTVCUSTOMDRAW*>(header));
    case TVN_KEYDOWN:
        // F5 lists the shown folder again wherever the focus is: the window owning the tree does it.
        if (reinterpret_cast<NMTVKEYDOWN*>(header)->wVKey == VK_F5)
            SendMessageW(GetParent(panel_), WM_KEYDOWN, VK_F5, 0);
        return 0;
    default:
        return 0;
    }
}

LRESULT CALLBACK TFolderTree::PanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        // Stores the TFolderTree passed at creation; a message before this one finds self null.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<TFolderTree*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_SIZE:
        // The panel can get its first WM_SIZE before the constructor has made the tree.
        if (self && self->tree_) MoveWindow(self->tree_, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_ERASEBKGND:
        return 1; // the tree covers the whole panel
    case WM_NOTIFY:
        if (self) return self->Notify(reinterpret_cast<NMHDR*>(lParam));
        return 0;
    case WM_NCDESTROY:
        // The tree, a child window, is gone by now, so its delete notices still found self.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

} // namespace tintora
