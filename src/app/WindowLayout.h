#pragma once

// The main window's layout in pixels, and the restored geometry made usable: whatever the
// settings file says, the windows lie inside the screen's available area and show every control.

#include <cstdint>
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
void LayoutClamp(TSettingsData& settings, const std::vector<TScreenRect>& screens,
                 const TFrameExtents& frame = {});

} // namespace tintora
