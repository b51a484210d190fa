/*
 * Works out window geometry by arithmetic on pixel rectangles and widths, keeping no state between
 * calls. LayoutClamp corrects the stored settings in place: it picks a screen by overlap, fits
 * each axis of the outer rectangle, and only then bounds the tree panel, whose limit depends on
 * the fitted form width. The remaining public functions split a given width into panes or columns
 * from their arguments alone. Screen edges and overlap areas are computed in 64 bits, since stored
 * positions can lie anywhere in the 32-bit range.
 */
#include "WindowLayout.h"

#include <algorithm>
#include <climits>

namespace tintora {

namespace {

// The length two intervals share: 0..100 and 80..200 give 100 - 80 = 20. Intervals that only touch
// or lie apart give 0, not a negative length, so two negatives can never multiply into a positive
// area.
std::int64_t Overlap(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
    return std::max<std::int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}

// The screen holding most of the rectangle; the first when it lies on none.
const TScreenRect& ScreenOf(const std::vector<TScreenRect>& screens, std::int64_t left, std::int64_t top,
                            std::int64_t width, std::int64_t height) {
    // Needs at least one screen; FitWindow returns before this call when the list is empty.
    const TScreenRect* best = &screens.front();
    std::int64_t bestArea = 0;
    for (const TScreenRect& s : screens) {
        const std::int64_t area = Overlap(left, left + width, s.Left, std::int64_t{s.Left} + s.Width) *
                                  Overlap(top, top + height, s.Top, std::int64_t{s.Top} + s.Height);
        // Strictly greater, so on a tie the earlier screen stays.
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
    // The inner max keeps clamp's bounds in order when the screen is smaller than the minimum:
    // with minimum 736 on a screen 640 wide the size becomes 736 and overhangs.
    size = std::clamp(size, minimum, std::max(minimum, screenSize));
    // The last start at which the end still fits: on a screen 0..1920 a size of 800 gives 1120, so
    // a stored 1500 moves back to 1120. An oversized window makes this fall before screenStart,
    // which the max below corrects.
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
    // With no screen known, only the minimum size is enforced and the position stays as stored.
    if (screens.empty()) return;
    // Added in 64 bits and capped, because a huge stored width plus the frame would overflow 32
    // bits.
    std::int32_t outerW =
        static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{width} + extraW, INT32_MAX));
    std::int32_t outerH =
        static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{height} + extraH, INT32_MAX));
    const TScreenRect& s = ScreenOf(screens, left, top, outerW, outerH);
    Fit(left, outerW, minWidth + extraW, s.Left, s.Width);
    Fit(top, outerH, minHeight + extraH, s.Top, s.Height);
    // Fit kept the outer size at or above the minimum plus the frame, so the client size is still
    // at least its minimum here.
    width = outerW - extraW;
    height = outerH - extraH;
}

} // namespace

void LayoutClamp(TSettingsData& s, const std::vector<TScreenRect>& screens, const TFrameExtents& frame,
                 std::int32_t minClientWidth, std::int32_t minClientHeight) {
    minClientWidth = std::max(minClientWidth, kMainWindowMinWidth);
    FitWindow(s.FormLeft, s.FormTop, s.FormWidth, s.FormHeight, minClientWidth,
              std::max(minClientHeight, kMainWindowMinHeight), screens, frame);
    // Must follow FitWindow, which raised FormWidth to at least minClientWidth; the upper bound is
    // therefore never below kPanelMinWidth, as clamp requires. A form 1000 wide with the minimum
    // of 736 allows a panel of 1000 - 0 - 4 - 612 = 384.
    s.PanelWidth = std::clamp(s.PanelWidth, kPanelMinWidth,
                              s.FormWidth - (minClientWidth - kMainWindowMinWidth) - kSplitterWidth - kControlStripWidth);
    for (std::int32_t& width : s.ColumnWidths)
        width = std::clamp(width, kColumnMinWidth, kColumnMaxWidth);
    // The dialog's size equals its minimum, so Fit leaves it alone; the locals are dropped and
    // only the position is corrected.
    std::int32_t dialogWidth = kSettingsDialogWidth, dialogHeight = kSettingsDialogHeight;
    FitWindow(s.SettingsDialogLeft, s.SettingsDialogTop, dialogWidth, dialogHeight, kSettingsDialogWidth, kSettingsDialogHeight, screens, frame);
}

TPaneWidths PaneWidths(std::int32_t clientWidth, std::int32_t treeWidth, std::int32_t listMin,
                       std::int32_t previewPermille) {
    TPaneWidths w;
    const std::int32_t beside = clientWidth - 2 * kSplitterWidth;
    w.Tree = std::clamp(treeWidth, kPanelMinWidth, std::max(kPanelMinWidth, beside - listMin));
    const std::int32_t rest = std::max(0, beside - w.Tree);
    const std::int64_t share = std::int64_t{rest} * std::clamp(previewPermille, 0, 1000) / 1000;
    // A client width of 1008, tree 200 and listMin 400 leave 800 beside the tree; 400 thousandths
    // give a preview of 320 and a list of 480.
    w.Preview = static_cast<std::int32_t>(std::min<std::int64_t>(std::max<std::int64_t>(share, kPreviewMinWidth),
                                                                 rest - listMin));
    // A share of 0 was lifted to the minimum above, so it has to be tested separately. With 500
    // left and listMin 400 the preview could get only 100, so it folds and the list takes all 500.
    if (previewPermille <= 0 || w.Preview < kPreviewMinWidth) w.Preview = 0;
    w.List = rest - w.Preview;
    return w;
}

std::int32_t PanesFullWidth(std::int32_t treeWidth, std::int32_t listMin) {
    // Rounds up, so that the list's share does not fall short: listMin 400 gives 400599 / 600 =
    // 667, of which the preview takes 266 and the list 401.
    const std::int64_t rest = (std::int64_t{listMin} * 1000 + (1000 - kPreviewPermille) - 1) / (1000 - kPreviewPermille);
    return static_cast<std::int32_t>(std::max(treeWidth, kPanelMinWidth) + 2 * kSplitterWidth + rest);
}

std::array<std::int32_t, 6> ColumnWidthsFit(const std::array<std::int32_t, 6>& contentWidths,
                                            std::int32_t listWidth) {
    std::array<std::int32_t, 6> widths;
    std::int32_t others = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        widths[i] = std::clamp(contentWidths[i], kColumnMinWidth, kColumnMaxWidth);
        if (i != kMemoColumn) others += widths[i];
    }
    // The memo's own clamped width is the lower bound, so a narrow list makes the columns overrun
    // it rather than squeeze the memo.
    widths[kMemoColumn] = std::clamp(listWidth - others, widths[kMemoColumn], kColumnMaxWidth);
    return widths;
}

TResultColumns ResultColumnWidths(std::int32_t listWidth, std::int32_t nameWanted, std::int32_t nameMin,
                                  std::int32_t reasonMin) {
    TResultColumns w;
    // In a list of 500 with nameWanted 400, nameMin 100 and reasonMin 200, the name gets 300 and
    // the reason 200. When both minimums do not fit, both are kept and the columns exceed the
    // list.
    w.Name = std::clamp(nameWanted, nameMin, std::max(nameMin, listWidth - reasonMin));
    w.Reason = std::max(reasonMin, listWidth - w.Name);
    return w;
}

} // namespace tintora
