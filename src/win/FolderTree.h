#pragma once

// The folder tree: a panel holding a tree of the shell's name space from the desktop down
// (this PC, drives, network places, folders), folders only, each level read when it is first
// opened. SelectFolder is the file-system path of the folder the user selected last.

#include "WinControls.h"

#include <shlobj.h>

#include <string>

namespace tintora {

class TFolderTree {
public:
    // A child panel of parent at the given place; the tree fills it.
    TFolderTree(HWND parent, int id, int x, int y, int w, int h);
    ~TFolderTree();
    TFolderTree(const TFolderTree&) = delete;
    TFolderTree& operator=(const TFolderTree&) = delete;

    HWND Handle() const { return panel_; }
    HWND hwndTree() const { return tree_; }

    // Empty: the desktop. Shows the root opened with its sub-folders.
    void RootFolderSet(const std::u16string& folder);
    const std::u16string& RootFolder() const { return FRootFolder; }

    // The path of the folder the user selected last; empty at start and for a folder without
    // a path (this PC, the network).
    const std::u16string& SelectFolder() const { return FSelectFolder; }
    // Opens the tree down to an existing folder and selects it, without reporting it as the
    // user's selection. An empty path or one the tree does not reach changes nothing.
    void SelectFolderSet(const std::u16string& folder);
    // The selected folder in view, the tree scrolled to its left edge.
    void SelectedShow();
    // Every opened folder read again from the disk: new folders appear, those gone go, the others
    // keep their state.
    void Refresh();

private:
    static LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Notify(NMHDR* header);
    LRESULT CustomDraw(NMTVCUSTOMDRAW* draw);
    void ItemExpanding(NMTREEVIEWW* nm);
    void SelectionChanged(NMTREEVIEWW* nm);
    HTREEITEM ItemInsert(HTREEITEM parent, PIDLIST_ABSOLUTE pidl, IShellFolder* folder, PCUITEMID_CHILD child);
    // The item's sub-folders as the disk has them now, the items already there kept.
    void ChildrenRead(HTREEITEM item);
    void RefreshOpened(HTREEITEM item);
    void ChildrenFlagSet(HTREEITEM item, bool children);
    static PIDLIST_ABSOLUTE ItemPidl(HWND tree, HTREEITEM item);

    HWND panel_ = nullptr;
    HWND tree_ = nullptr;
    std::u16string FRootFolder;
    std::u16string FSelectFolder;
    HTREEITEM root_ = nullptr;
    bool selecting_ = false; // a selection made by SelectFolderSet, not by the user
};

} // namespace tintora
