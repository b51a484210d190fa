#pragma once

// The main window's layout in pixels, and the restored geometry made usable: whatever the
// settings file says, the windows lie inside the screen's available area and show every control.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "SettingsFile.h"

namespace tintora {

// Fixed parts of the main window: the strip of controls above the list is this wide (the
// button "中止" ends at 610), the splitter handle between tree and list this wide.
inline constexpr int kControlStripWidth = 612;
inline constexpr int kSplitterWidth = 4;
// The narrowest tree panel that still shows a folder name, and the width the tree gets at
// the first start.
inline constexpr int kPanelMinWidth = 120;
// The smallest client area at which every control shows: the tree, the control strip, and
// under it the list's header with a few rows, above the status bar.
inline constexpr int kMainWindowMinWidth = kPanelMinWidth + kSplitterWidth + kControlStripWidth;
inline constexpr int kMainWindowMinHeight = 16 + 80 + 96 + 19;
// A column narrower than this cannot be found to widen again; one wider pushes the others away.
inline constexpr int kColumnMinWidth = 40;
inline constexpr int kColumnMaxWidth = 1200;
// The preview beside the list (the Qt window's): never narrower than this, so that it can be
// found, else folded away; unless the user drags it, it takes this share, in thousandths, of
// what the tree leaves.
inline constexpr int kPreviewMinWidth = 160;
inline constexpr int kPreviewPermille = 400;
// The settings dialog's size.
inline constexpr int kSettingsDialogWidth = 531;
inline constexpr int kSettingsDialogHeight = 415;

struct TScreenRect {
    std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};

// What the window system adds around a window's client area (title bar, borders).
struct TFrameExtents {
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Moves and sizes the stored windows into the available area of the screen they mostly lie
// on (the first screen when they lie on none), no smaller than every control needs; the tree
// panel and the columns within their bounds. A stored left and top are the frame's, a width
// and height the client area's. Values within bounds stay as stored.
// A window whose controls need more (the Qt window's fonts and its preview's handle) gives its
// own smallest client area; less than kMainWindowMin... counts as those.
void LayoutClamp(TSettingsData& settings, const std::vector<TScreenRect>& screens,
                 const TFrameExtents& frame = {}, std::int32_t minClientWidth = kMainWindowMinWidth,
                 std::int32_t minClientHeight = kMainWindowMinHeight);

// The widths of the tree panel, the list and the preview side by side in a client width, with a
// splitter handle after the tree and after the list: the tree as stored but never so wide that
// the list falls below listMin; the preview its share of the rest, at least kPreviewMinWidth,
// or folded away (0) when that much would narrow the list below listMin.
struct TPaneWidths {
    std::int32_t Tree = 0, List = 0, Preview = 0;
};
TPaneWidths PaneWidths(std::int32_t clientWidth, std::int32_t treeWidth, std::int32_t listMin,
                       std::int32_t previewPermille = kPreviewPermille);

// The client width at which the tree, a list of listMin and the preview's share all show: the
// first start's.
std::int32_t PanesFullWidth(std::int32_t treeWidth, std::int32_t listMin);

// The list's usual content, column by column: what the default widths are measured on.
inline constexpr int kMemoColumn = 2;
inline constexpr std::array<std::u16string_view, 6> kColumnUsualTexts = {
    u"out1_in2_sample.jww", u".jww", u"日影図ＴＥＳＴ用データ", u"2026/12/31 23:59:59", u"1234567", u"Ver."};

// The columns' default widths: each its content's width (contentWidths, measured in the
// window's font with the cell's margins), the memo column also whatever is left of listWidth.
std::array<std::int32_t, 6> ColumnWidthsFit(const std::array<std::int32_t, 6>& contentWidths,
                                            std::int32_t listWidth);

// The result list's two columns in a list of listWidth: the file name as wide as its longest
// (nameWanted), but giving way first, down to nameMin, so that the reason keeps reasonMin; the
// reason takes the rest of the list.
struct TResultColumns {
    std::int32_t Name = 0, Reason = 0;
};
TResultColumns ResultColumnWidths(std::int32_t listWidth, std::int32_t nameWanted, std::int32_t nameMin,
                                  std::int32_t reasonMin);

} // namespace tintora
