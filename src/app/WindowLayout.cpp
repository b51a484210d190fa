#include "WindowLayout.h"

#include <algorithm>
#include <climits>

namespace tintora {

namespace {

std::int64_t Overlap(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
    return std::max<std::int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}

// The screen holding most of the rectangle; the first when it lies on none.
const TScreenRect& ScreenOf(const std::vector<TScreenRect>& screens, std::int64_t left, std::int64_t top,
                            std::int64_t width, std::int64_t height) {
    const TScreenRect* best = &screens.front();
    std::int64_t bestArea = 0;
    for (const TScreenRect& s : screens) {
        const std::int64_t area = Overlap(left, left + width, s.Left, std::int64_t{s.Left} + s.Width) *
                                  Overlap(top, top + height, s.Top, std::int64_t{s.Top} + s.Height);
        if (area > bestArea) {
            best = &s;
            bestArea = area;
        }
    }
    return *best;
}

// One side of a window: its size within [minimum, the screen's], its start so that it ends
// inside the screen; a window wider than the screen starts at the screen's start.
void Fit(std::int32_t& start, std::int32_t& size, std::int32_t minimum, std::int32_t screenStart,
         std::int32_t screenSize) {
    size = std::clamp(size, minimum, std::max(minimum, screenSize));
    const std::int64_t last = std::int64_t{screenStart} + screenSize - size;
    start = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(start, screenStart, std::max<std::int64_t>(screenStart, last)));
}

// The window's outer size is the client size plus the frame; the fit is made on the outer one.
void FitWindow(std::int32_t& left, std::int32_t& top, std::int32_t& width, std::int32_t& height,
               std::int32_t minWidth, std::int32_t minHeight, const std::vector<TScreenRect>& screens,
               const TFrameExtents& frame) {
    const std::int32_t extraW = frame.Left + frame.Right, extraH = frame.Top + frame.Bottom;
    width = std::max(width, minWidth);
    height = std::max(height, minHeight);
    if (screens.empty()) return;
    std::int32_t outerW =
        static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{width} + extraW, INT32_MAX));
    std::int32_t outerH =
        static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{height} + extraH, INT32_MAX));
    const TScreenRect& s = ScreenOf(screens, left, top, outerW, outerH);
    Fit(left, outerW, minWidth + extraW, s.Left, s.Width);
    Fit(top, outerH, minHeight + extraH, s.Top, s.Height);
    width = outerW - extraW;
    height = outerH - extraH;
}

} // namespace

void LayoutClamp(TSettingsData& s, const std::vector<TScreenRect>& screens, const TFrameExtents& frame) {
    FitWindow(s.FormLeft, s.FormTop, s.FormWidth, s.FormHeight, kMainWindowMinWidth, kMainWindowMinHeight, screens,
              frame);
    s.PanelWidth = std::clamp(s.PanelWidth, kPanelMinWidth, s.FormWidth - kSplitterWidth - kControlStripWidth);
    for (std::int32_t& width : s.ColumnWidths)
        width = std::clamp(width, kColumnMinWidth, kColumnMaxWidth);
    std::int32_t dialogWidth = kSettingsDialogWidth, dialogHeight = kSettingsDialogHeight;
    FitWindow(s.SettingsDialogLeft, s.SettingsDialogTop, dialogWidth, dialogHeight, kSettingsDialogWidth, kSettingsDialogHeight, screens, frame);
}

} // namespace tintora
