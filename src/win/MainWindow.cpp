#include "MainWindow.h"

#include <windowsx.h>

#include <algorithm>
#include <array>
#include <vector>

#include "MainWindowBatchRelay.h"
#include "FileRows.h"
#include "WindowLayout.h"
#include "SettingsFile.h"
#include "SettingsDialog.h"
#include "WinPrompts.h"
#include "FolderTree.h"
#include "PreviewPane.h"

namespace tintora {

namespace fs = std::filesystem;

namespace {

constexpr UINT_PTR kFolderChangeTimer = 1;
// A copy of many files changes the folder many times: it is listed once they have settled.
constexpr UINT_PTR kRelistTimer = 2;
constexpr UINT kRelistDelay = 300;
constexpr UINT kTimerInterval = 200;
constexpr int kSourceFolderLabelHeight = 16;
constexpr int kControlStripHeight = 80;
constexpr int kStatusBarHeight = 19;
constexpr int kProgressWidth = 160;
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// Unscaled starting widths; SettingsFileIn replaces them before the window first appears.
constexpr std::array<int, 6> kDesignedColumnWidths = {100, 44, 100, 80, 80, 44};

const std::u16string kSourceFolderCaption = u"参照フォルダ：";

// Runs once for each monitor, with screens carrying the address of the vector in AvailableScreens.
// Returning TRUE even for a monitor that cannot be read keeps the enumeration going.
BOOL CALLBACK MonitorFound(HMONITOR monitor, HDC, LPRECT, LPARAM screens) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info)) return TRUE;
    auto& list = *reinterpret_cast<std::vector<TScreenRect>*>(screens);
    // The work area leaves out the taskbar. It is stored as place and size, so edges 1920 and 3840
    // become left 1920, width 1920.
    const RECT& r = info.rcWork;
    const TScreenRect rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
    // The primary screen first: a window on no screen goes there.
    if (info.dwFlags & MONITORINFOF_PRIMARY)
        list.insert(list.begin(), rect);
    else
        list.push_back(rect);
    return TRUE;
}

std::vector<TScreenRect> AvailableScreens() {
    std::vector<TScreenRect> screens;
    EnumDisplayMonitors(nullptr, nullptr, MonitorFound, reinterpret_cast<LPARAM>(&screens));
    return screens;
}

// The frame a window at its normal size has; nothing for one minimised, maximised or not yet sized.
std::optional<TFrameExtents> FrameMeasured(HWND window) {
    RECT outer{}, client{};
    if (IsIconic(window) || IsZoomed(window) || !GetWindowRect(window, &outer) || !GetClientRect(window, &client) ||
        client.right <= 0 || client.bottom <= 0)
        return std::nullopt;
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    return TFrameExtents{client.left - outer.left, client.top - outer.top, outer.right - client.right,
                         outer.bottom - client.bottom};
}

// The frame the system computes for the window's style and DPI.
TFrameExtents FrameOf(HWND window) {
    const RECT r = FrameAdjust(RECT{0, 0, 0, 0}, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)),
                               static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)), WindowDpi(window));
    return {-r.left, -r.top, r.right, r.bottom};
}

fs::path RunningExecutable() {
    // Room for the longest path Windows handles, so that one beyond MAX_PATH is not cut. n leaves
    // out the terminator.
    std::vector<wchar_t> path(32768);
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    return fs::path(std::wstring(path.data(), n));
}

} // namespace

TFrameExtents TMainWindow::Frame() {
    // The frame measured, where it can be: the system's computation can differ from it (under
    // Wine at 144 DPI, by the title bar's scaling), which would put the status bar off the screen.
    if (const auto measured = FrameMeasured(Handle)) frame_ = *measured;
    return frame_ ? *frame_ : FrameOf(Handle);
}

// Null prompts select the default ones. An empty exeFileName makes OnShow take the running
// executable, from which AppFolder and the settings file's name are derived.
TMainWindow::TMainWindow(TWinPrompts* prompts, fs::path exeFileName)
    : prompts_(prompts ? *prompts : DefaultWinPrompts()), exeFileName_(std::move(exeFileName)) {
    SettingsDialog = std::make_unique<TSettingsDialog>(Model, prompts_);
}

// OnDestroy waits for the batch's thread, so it runs even when the window is already gone: the
// thread must end before the members it uses do.
TMainWindow::~TMainWindow() {
    if (IsWindow(Handle)) DestroyWindow(Handle);
    OnDestroy();
}

HWND TMainWindow::Create() {
    const wchar_t* cls =
        WindowClassRegister(L"TMainWindow", WindowProcOf<TMainWindow>, GetSysColorBrush(COLOR_BTNFACE), AppIcon(GetSystemMetrics(SM_CXICON)));
    const UINT dpi = WindowDpi(nullptr);
    // 773 by 375 is the client area. The adjusted rectangle starts at negative coordinates, so the
    // outer size is taken from the differences of its edges.
    const RECT r = FrameAdjust(RECT{0, 0, Scale(773, dpi), Scale(375, dpi)}, kStyle, 0, dpi);
    // The returned handle is not used: OnCreate needs Handle while this call is still running, so
    // Handle is what gets tested afterwards.
    CreateWindowExW(WS_EX_CONTROLPARENT, cls, L"Tintora Ver.1.10", kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                    r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (Handle) {
        SendMessageW(Handle, WM_SETICON, ICON_SMALL,
                     reinterpret_cast<LPARAM>(AppIcon(GetSystemMetrics(SM_CXSMICON))));
    }
    return Handle;
}

void TMainWindow::Show(int nCmdShow) {
    // The settings move and size the window, so they are applied before it appears, once.
    if (!shown_) {
        shown_ = true;
        OnShow();
    }
    const bool minimized = nCmdShow == SW_MINIMIZE || nCmdShow == SW_SHOWMINIMIZED || nCmdShow == SW_SHOWMINNOACTIVE;
    if (maximized_ && !minimized) {
        // Maximised over the normal place the settings gave, which restoring brings back.
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        GetWindowPlacement(Handle, &placement);
        placement.showCmd = SW_SHOWMAXIMIZED;
        SetWindowPlacement(Handle, &placement);
        normalPlace_ = placement.rcNormalPosition;
    } else {
        ShowWindow(Handle, nCmdShow);
    }
    maximized_ = false;
    // Without stored widths the columns fit the list as it first shows.
    if (columnsToFit_) ColumnWidthsFit();
    columnsToFit_ = false;
    // The tree's width is final only now.
    FolderTree->SelectedShow();
    UpdateWindow(Handle);
}

void TMainWindow::ControlsCreate() {
    HWND h = Handle;
    SourceFolderLabel = ControlCreate(h, L"STATIC", kSourceFolderCaption, SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, 0, 0, 773,
                           kSourceFolderLabelHeight, kSourceFolderLabel);
    FolderTree = std::make_unique<TFolderTree>(h, kTreePanel, 0, kSourceFolderLabelHeight, panelWidth_, 200);

    // The strip of controls above the list (ControlStrip); Layout moves it with the tree's width.
    FileKindLabel = LabelCreate(h, u"ファイルの種類：", 0, 0, kFileKindLabel);
    FileKindFilter = ControlCreate(h, WC_COMBOBOXW, u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 0, 198, 240,
                              kFileKindFilter);
    for (std::u16string_view entry : kFileKindEntries)
        SendMessageW(FileKindFilter, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(std::u16string(entry))));
    StripMeasure();
    SendMessageW(FileKindFilter, CB_SETCURSEL, 0, 0);
    ChooseOutputFolder = ControlCreate(h, WC_BUTTONW, u"保存先フォルダ", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 105, 25, kChooseOutputFolder);
    OutputFolder = ControlCreate(h, WC_EDITW, u"", ES_READONLY | ES_AUTOHSCROLL, 0, 0, 303, 24, kOutputFolder, WS_EX_CLIENTEDGE);
    OpenSettings = ControlCreate(h, WC_BUTTONW, u"変換設定(&S)", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 106, 36, kOpenSettings);
    TargetNoteLabel = LabelCreate(h, u"※変換対象は", 0, 0, kTargetNoteLabel);
    TargetKindLabel = LabelCreate(h, u"JWWのみ", 0, 0, kTargetKindLabel);
    StartBatch = ControlCreate(h, WC_BUTTONW, u"変換 (&T)", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 106, 46, kStartBatch);
    Quit = ControlCreate(h, WC_BUTTONW, u"終了 (&X)", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 106, 25, kQuit);
    StopBatch = ControlCreate(h, WC_BUTTONW, u"中止", BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, 0, 0, 75, 46,
                               kStopBatch);
    StartPdf = ControlCreate(h, WC_BUTTONW, u"PDF出力 (&P)", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 75, 25, kStartPdf);
    StartPrint = ControlCreate(h, WC_BUTTONW, u"印刷 (&I)", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 75, 22, kStartPrint);

    FileList = ControlCreate(h, WC_LISTVIEWW, u"",
                              LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDATA | WS_TABSTOP, 0, 0, 100, 100,
                              kFileList, WS_EX_CLIENTEDGE);
    ListView_SetExtendedListViewStyle(FileList, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    // Tab goes in the order the eye does: the tree, the list, then the strip of controls.
    SetWindowPos(FileList, FolderTree->Handle(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (int i = 0; i < 6; ++i) {
        const std::u16string caption(kFileColumnCaptions[static_cast<std::size_t>(i)]);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        column.fmt = i == 4 ? LVCFMT_RIGHT : LVCFMT_LEFT;
        column.cx = kDesignedColumnWidths[static_cast<std::size_t>(i)];
        column.pszText = const_cast<wchar_t*>(W(caption));
        column.iSubItem = i;
        ListView_InsertColumn(FileList, i, &column);
    }

    Preview = std::make_unique<TPreviewPane>(h);

    StatusBar = ControlCreate(h, STATUSCLASSNAMEW, u"", 0, 0, 0, 0, 0, kStatusBar);
    SendMessageW(StatusBar, SB_SETMINHEIGHT, S(kStatusBarHeight), 0);
    Progress = ControlCreate(StatusBar, PROGRESS_CLASSW, u"", 0, 0, 0, kProgressWidth, 15, kProgress);
    ShowWindow(Progress, SW_HIDE);
}

void TMainWindow::StripMeasure() {
    int widest = 0;
    for (std::u16string_view entry : kFileKindEntries)
        widest = std::max<int>(widest, TextExtent(FileKindFilter, entry).cx);
    // The filter starts after its label's text and holds the longest entry's text, the
    // drop-down arrow and the box's margins ("(*.jww)" whole); the strip widens by what that
    // needs beyond the designed place. Measured at the window's DPI, kept in layout pixels.
    const auto layout = [&](int px) { return Unscale(px, dpi_) + 1; };
    // At 96 DPI a label text of 110 pixels counts as 111, so the shift is 5 + 111 + 3 - 107 = 12
    // and the filter starts at 119. A widest entry of 190 with a 17 pixel arrow counts as 208,
    // which needs 208 + 12 - 198 = 22 more, so the strip grows by 34. Texts that fit the design
    // give 0 for both.
    filterShift_ = std::max(0, 5 + layout(TextExtent(FileKindLabel, u"ファイルの種類：").cx) + 3 - 107);
    stripExtra_ = filterShift_ + std::max(0, layout(widest + SystemMetric(SM_CXVSCROLL, dpi_)) + 12 - 198);
}

void TMainWindow::Layout() {
    RECT client{};
    GetClientRect(Handle, &client);
    const int width = client.right, height = client.bottom;
    // A narrower window narrows the tree first, so that the strip of buttons still shows; a
    // minimised one has no width to go by.
    if (width > 0)
        panelWidth_ = std::clamp(panelWidth_, S(kPanelMinWidth),
                                 std::max(S(kPanelMinWidth), width - S(kSplitterWidth) - ControlStripWidth()));
    // The label as high as its font's whole line, descenders and underscores included.
    const int top = std::max(S(kSourceFolderLabelHeight), LineHeight(SourceFolderLabel));
    MoveWindow(SourceFolderLabel, 0, 0, width, top, TRUE);

    SendMessageW(StatusBar, WM_SIZE, 0, 0);
    RECT bar{};
    GetWindowRect(StatusBar, &bar);
    const int barHeight = bar.bottom - bar.top;
    const bool progress = IsWindowVisible(Progress) != FALSE;
    const std::array<int, 2> parts = {progress ? std::max(0, width - S(kProgressWidth + 4)) : -1, -1};
    SendMessageW(StatusBar, SB_SETPARTS, progress ? 2 : 1, reinterpret_cast<LPARAM>(parts.data()));
    if (progress) {
        RECT part{};
        SendMessageW(StatusBar, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part));
        MoveWindow(Progress, part.left + 1, part.top + 1, part.right - part.left - 2, part.bottom - part.top - 2,
                   TRUE);
    }

    const int middle = std::max(0, height - top - barHeight);
    MoveWindow(FolderTree->Handle(), 0, top, panelWidth_, middle, TRUE);
    const int x = panelWidth_ + S(kSplitterWidth);
    struct TPlace {
        HWND control;
        int left, top, width, height; // layout pixels within ControlStrip; a width of 0: the label's text
    };
    const int e = stripExtra_; // what the filter needs beyond its designed width
    const std::array<TPlace, 12> places = {{{FileKindLabel, 5, 5, 0, 0},
                                            {FileKindFilter, 107 + filterShift_, 2, 198 + e - filterShift_, 240},
                                            {ChooseOutputFolder, 2, 27, 105, 25},
                                            {OutputFolder, 2, 52, 303 + e, 24},
                                            {OpenSettings, 311 + e, 2, 106, 36},
                                            {TargetNoteLabel, 312 + e, 40, 0, 0},
                                            {TargetKindLabel, 328 + e, 60, 0, 0},
                                            {StartBatch, 423 + e, 2, 106, 46},
                                            {Quit, 423 + e, 51, 106, 25},
                                            {StopBatch, 535 + e, 2, 75, 23},
                                            {StartPrint, 535 + e, 26, 75, 22},
                                            {StartPdf, 535 + e, 51, 75, 25}}};
    for (const TPlace& p : places) {
        // Edges scaled, not sizes, so that controls edge on edge at 96 DPI stay so at any DPI.
        SIZE size{S(p.left + p.width) - S(p.left), S(p.top + p.height) - S(p.top)};
        if (p.width == 0) {
            size = TextExtent(p.control, TextGet(p.control));
            ++size.cx;
        }
        SetWindowPos(p.control, nullptr, x + S(p.left), top + S(p.top), size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const int listWidth = PreviewPlace(RECT{x, top, width, top + middle});
    MoveWindow(FileList, x, top + S(kControlStripHeight), listWidth, std::max(0, middle - S(kControlStripHeight)), TRUE);
    if (shown_) MemoColumnFill();
    // What moved and the room it left, the window's own background (splitter, strip) and every
    // control: a control moved by its copied bits alone would stay drawn where it was.
    RedrawWindow(Handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

int TMainWindow::PreviewPlace(const RECT& room) {
    // The list keeps the width of its strip of buttons and three fifths of the room; the preview
    // takes the rest, and folds away in a window too narrow for it.
    const int width = std::max(0, static_cast<int>(room.right - room.left));
    // In a room 1500 wide with a strip of 700 the list gets 900, three fifths, and the preview 600
    // less the splitter. In a room 1000 wide the strip wins, and the list gets 700.
    const int list = std::max(ControlStripWidth(), width * 3 / 5);
    const int preview = width - list - S(kSplitterWidth);
    if (!Preview) return width;
    if (preview < S(kPreviewMinWidth)) {
        Preview->Place(RECT{});
        return width;
    }
    Preview->Place(RECT{room.right - preview, room.top, room.right, room.bottom});
    return list;
}

void TMainWindow::PreviewShow() {
    // The focus can rest on a row that is no longer selected, after a Ctrl+click for instance, so
    // the focused row counts only if it is selected too. Otherwise the first selected row is
    // shown, and with none an empty path is passed.
    const int focused = ListView_GetNextItem(FileList, -1, LVNI_FOCUSED);
    int row = focused >= 0 && Model.Selected(static_cast<std::size_t>(focused)) ? focused : -1;
    if (row < 0) row = ListView_GetNextItem(FileList, -1, LVNI_SELECTED);
    Preview->ShowDrawing(row >= 0 ? Model.RowPath(static_cast<std::size_t>(row)) : fs::path(), Model.Colors);
}

void TMainWindow::SplitterDrag(int x) {
    panelWidth_ = x; // Layout keeps it within bounds
    Layout();
}

void TMainWindow::OnCreate() {
    // Set before any control is created, because S and StripMeasure depend on it.
    dpi_ = WindowDpi(Handle);
    ControlsCreate();
    FolderTree->RootFolderSet(u"");
    FolderTree->SelectFolderSet(u"");
    Layout();
}

void TMainWindow::OnDpiChanged(UINT dpi, const RECT& suggested) {
    const UINT before = dpi_;
    dpi_ = dpi;
    frame_.reset(); // the frame of the other DPI
    // The tree and the columns keep their size as the user sees it; the controls take the new
    // DPI's font, the strip is measured in it again.
    panelWidth_ = MulDiv(panelWidth_, static_cast<int>(dpi), static_cast<int>(before));
    std::array<int, 6> columns{};
    for (int i = 0; i < 6; ++i)
        columns[static_cast<std::size_t>(i)] =
            MulDiv(ListView_GetColumnWidth(FileList, i), static_cast<int>(dpi), static_cast<int>(before));
    ControlsRescale(Handle, before, dpi);
    for (int i = 0; i < 6; ++i) ListView_SetColumnWidth(FileList, i, columns[static_cast<std::size_t>(i)]);
    StripMeasure();
    SendMessageW(StatusBar, SB_SETMINHEIGHT, S(kStatusBarHeight), 0);
    SetWindowPos(Handle, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    Layout();
}

void TMainWindow::OnShow() {
    const fs::path exe = exeFileName_.empty() ? RunningExecutable() : exeFileName_;
    Places = DesktopPlaces(exe, User);
    Model.WorkFolderSet(Places.WorkHome);
    SettingsFileIn(Places.SettingsRead);
    Model.DocumentsCreate();
    FolderTree->SelectFolderSet(Model.preFolder());
    Model.SortReset();
    TextSet(SourceFolderLabel, kSourceFolderCaption + Model.preFolder());
    FileListMake(Model.preFolder());
    TimerStart();
}

void TMainWindow::OnClose() {
    TimerStop();
    watch_.Stop();
    parentWatch_.Stop();
    // A running batch stops after the file it is writing; the rest of the closing follows.
    Model.Close();
    // Closing happens once, so this is said once; settings lost in silence would surprise the next start.
    if (const auto failure = SettingsFileOut(Places))
        prompts_.MessageShow(Handle, SettingsSaveFailureText(*failure), MB_ICONERROR);
}

void TMainWindow::OnDestroy() {
    watch_.Stop();
    parentWatch_.Stop();
    // The batch's thread reports to this window until it has ended.
    Model.BatchStop();
    Model.BatchWait();
    std::lock_guard lock(reportsMutex_);
    reports_.clear();
}

void TMainWindow::NormalPlaceRestore() {
    // A window manager that saw the window only maximised restores it to a place of its own choosing.
    const RECT place = *normalPlace_;
    normalPlace_.reset();
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(Handle, &placement);
    if (EqualRect(&placement.rcNormalPosition, &place)) return;
    placement.rcNormalPosition = place;
    placement.showCmd = SW_SHOWNORMAL;
    SetWindowPlacement(Handle, &placement);
}

void TMainWindow::SettingsFileIn(const fs::path& FName) {
    TSettingsData s;
    s.OutputFolder = TextGet(OutputFolder);
    const bool stored = tintora::SettingsFileIn(FName, s);
    // Sizes are stored in layout pixels, the place in the screen's pixels as the system gives them.
    s.FormWidth = S(s.FormWidth);
    s.FormHeight = S(s.FormHeight);
    s.PanelWidth = S(s.PanelWidth);
    for (std::int32_t& column : s.ColumnWidths) column = S(column);
    // A damaged or foreign file must not put the window off the screen or hide a control; a
    // filter wider than designed widens the smallest window by as much.
    const TFrameExtents frame = Frame();
    LayoutClamp(s, AvailableScreens(), frame, S(kMainWindowMinWidth + stripExtra_), S(kMainWindowMinHeight));
    panelWidth_ = s.PanelWidth;
    for (int i = 0; i < 6; ++i)
        ListView_SetColumnWidth(FileList, i, s.ColumnWidths[static_cast<std::size_t>(i)]);
    // A stored place on a monitor of another DPI scales the tree and the columns as well.
    SetWindowPos(Handle, nullptr, s.FormLeft, s.FormTop, s.FormWidth + frame.Left + frame.Right,
                 s.FormHeight + frame.Top + frame.Bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    Model.SettingsApply(s);
    TextSet(OutputFolder, s.OutputFolder);
    SendMessageW(FileKindFilter, CB_SETCURSEL, static_cast<WPARAM>(s.FileKindIndex), 0);
    SettingsDialog->Left = s.SettingsDialogLeft;
    SettingsDialog->Top = s.SettingsDialogTop;
    maximized_ = s.Maximized;
    Layout();
    columnsToFit_ = !stored;
}

// The 16 layout pixels leave room for the margins a list view keeps around a cell's text, which
// would otherwise be cut short with dots.
int TMainWindow::ColumnTextWidth(std::u16string_view text) const {
    return static_cast<int>(TextExtent(FileList, text).cx) + S(16);
}

void TMainWindow::ColumnWidthsFit() {
    const auto fit = [&](std::u16string_view text) { return ColumnTextWidth(text); };
    // Sample texts stand for the contents, and a caption wider than its sample wins below. The
    // memo's 0 is not used, as that column is skipped.
    const std::array<int, 6> widths = {fit(u"Jw_cad図面ファイル.jww"), fit(u".jww"), 0, fit(u"2026/12/15 12:34:56"),
                                       fit(u"99,999,999"), fit(u"Ver.")};
    for (int i = 0; i < 6; ++i) {
        if (i == kMemoColumn) continue;
        const auto column = static_cast<std::size_t>(i);
        ListView_SetColumnWidth(FileList, i,
                                std::clamp(std::max(widths[column], fit(kFileColumnCaptions[column])),
                                           S(kColumnMinWidth), kColumnMaxWidth));
    }
    // The list's width as Layout gives it, whatever the list has been told yet; the memo takes the rest.
    Layout();
    MemoColumnFill();
}

void TMainWindow::MemoColumnFill() {
    RECT list{};
    GetClientRect(FileList, &list);
    // A list without width, as in a minimised window, leaves the column as it was.
    if (list.right <= 0) return;
    int others = 0;
    for (int i = 0; i < 6; ++i)
        if (i != kMemoColumn) others += ListView_GetColumnWidth(FileList, i);
    // Without a scroll bar yet, its room is kept, so that more rows never push the columns sideways.
    const bool scrollBar = (GetWindowLongPtrW(FileList, GWL_STYLE) & WS_VSCROLL) != 0;
    // With a list 800 wide, others at 500 and a 17 pixel scroll bar not yet shown, the memo gets
    // 283. When the bar appears the client width drops to 783, and 783 - 500 is 283 again.
    const int room = list.right - (scrollBar ? 0 : SystemMetric(SM_CXVSCROLL, dpi_)) - others;
    // If the room is smaller than this, the column keeps its caption readable and the list scrolls
    // sideways instead.
    const int least = std::max(S(kColumnMinWidth), ColumnTextWidth(kFileColumnCaptions[kMemoColumn]));
    const int memo = std::clamp(room, least, kColumnMaxWidth);
    if (ListView_GetColumnWidth(FileList, kMemoColumn) != memo) ListView_SetColumnWidth(FileList, kMemoColumn, memo);
}

std::optional<TSettingsSaveFailure> TMainWindow::SettingsFileOut(const TDesktopPlaces& places) {
    TSettingsData s;
    // A minimised or maximised window keeps the place it comes back to.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(Handle, &placement);
    RECT outer = placement.rcNormalPosition;
    if (!IsIconic(Handle) && !IsZoomed(Handle)) GetWindowRect(Handle, &outer);
    const TFrameExtents frame = Frame();
    s.FormLeft = outer.left;
    s.FormTop = outer.top;
    s.FormWidth = Unscale(outer.right - outer.left - frame.Left - frame.Right, dpi_);
    s.FormHeight = Unscale(outer.bottom - outer.top - frame.Top - frame.Bottom, dpi_);
    s.PanelWidth = Unscale(panelWidth_, dpi_);
    s.Maximized = IsZoomed(Handle) || (IsIconic(Handle) && (placement.flags & WPF_RESTORETOMAXIMIZED));
    Model.SettingsCollect(s);
    for (int i = 0; i < 6; ++i)
        s.ColumnWidths[static_cast<std::size_t>(i)] = Unscale(ListView_GetColumnWidth(FileList, i), dpi_);
    s.SettingsDialogLeft = SettingsDialog->Left;
    s.SettingsDialogTop = SettingsDialog->Top;
    return DesktopSettingsSave(places, s);
}

void TMainWindow::TimerStart() {
    SetTimer(Handle, kFolderChangeTimer, kTimerInterval, nullptr);
}

void TMainWindow::TimerStop() {
    // Stops only the folder timer; a pending kRelistTimer goes on.
    KillTimer(Handle, kFolderChangeTimer);
}

// Runs at each tick of the folder timer. Someone moving through the tree with the arrow keys gets
// only the folder selected at a tick listed, not each one passed. An empty selection, such as this
// PC, keeps the present list. The timer is off while listing, so the next tick comes a full
// interval after it.
void TMainWindow::OnFolderChangeSettled() {
    TimerStop();
    const std::u16string folder = FolderTree->SelectFolder();
    if (!folder.empty() && folder != Model.preFolder()) {
        TextSet(SourceFolderLabel, kSourceFolderCaption + folder);
        FileListMake(folder);
    }
    TimerStart();
}

void TMainWindow::OnChooseOutputFolder() {
    const std::optional<std::u16string> folder =
        prompts_.FolderChoose(Handle, u"変換後のファイルを保存するフォルダを指定して下さい", TextGet(OutputFolder));
    // No value means that no folder was chosen, and both the box and the model stay as they are.
    if (folder) OnOutputFolderChosen(*folder);
}

// Sets the box and the model together. The box is read-only, so typing cannot make the two differ.
void TMainWindow::OnOutputFolderChosen(const std::u16string& folder) {
    TextSet(OutputFolder, folder);
    Model.OutputFolder = folder;
}

void TMainWindow::OnOpenSettings() {
    // A modal loop goes on delivering WM_TIMER to this window, and the list must not change under
    // the dialog.
    TimerStop();
    SettingsDialog->ShowModal(Handle, fs::path(std::u16string(Model.preFolder())));
    // Drawn again because the preview takes Model.Colors, which the dialog can change through the
    // model it was given.
    PreviewShow();
    TimerStart();
}

void TMainWindow::OnQuit() {
    // Goes the same way as the title bar's close button, so the settings are written here too.
    SendMessageW(Handle, WM_CLOSE, 0, 0);
}

std::u16string TMainWindow::StatusBarText() const {
    // The low word is the length without the terminator, for which the buffer has one more place;
    // the high word describes how the text is drawn.
    const auto length = LOWORD(SendMessageW(StatusBar, SB_GETTEXTLENGTHW, 0, 0));
    std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1);
    SendMessageW(StatusBar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
    return U(text.data());
}

void TMainWindow::SetStatus(const std::u16string& text) {
    SendMessageW(StatusBar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(W(text)));
    // The text must be visible before the work that follows it, which holds the message loop.
    UpdateWindow(StatusBar);
}

void TMainWindow::StatusText(const std::u16string& text) {
    SetStatus(text);
}

void TMainWindow::Command(int id, int code) {
    switch (id) {
    case kChooseOutputFolder:
        if (code == BN_CLICKED) OnChooseOutputFolder();
        break;
    case kOpenSettings:
        if (code == BN_CLICKED) OnOpenSettings();
        break;
    case kStartBatch:
        if (code == BN_CLICKED) OnStartBatch();
        break;
    case kStartPdf:
        if (code == BN_CLICKED) OnStartPdf();
        break;
    case kStartPrint:
        if (code == BN_CLICKED) OnStartPrint();
        break;
    case kQuit:
        if (code == BN_CLICKED) OnQuit();
        break;
    case kStopBatch:
        if (code == BN_CLICKED) OnStopBatch();
        break;
    case kFileKindFilter:
        // The box reports opening and closing under the same id, so the code is checked.
        // CB_SETCURSEL sends no such notice, so applying the stored choice does not come here.
        if (code == CBN_SELCHANGE) OnFileKindSelected();
        break;
    default:
        break;
    }
}

LRESULT TMainWindow::Message(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        OnCreate();
        return 0;
    case WM_SIZE:
        if (wParam == SIZE_RESTORED && normalPlace_) PostMessageW(Handle, kNormalPlaceMessage, 0, 0);
        Layout();
        return 0;
    case WM_GETMINMAXINFO: {
        const TFrameExtents frame = Frame();
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = S(kMainWindowMinWidth + stripExtra_) + frame.Left + frame.Right;
        info->ptMinTrackSize.y = S(kMainWindowMinHeight) + frame.Top + frame.Bottom;
        return 0;
    }
    case WM_DPICHANGED:
        OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_TIMER:
        if (wParam == kFolderChangeTimer) OnFolderChangeSettled();
        if (wParam == kRelistTimer) {
            // A batch writing into the shown folder: listed again after it.
            if (!IsWindowEnabled(StartBatch)) return 0;
            KillTimer(Handle, kRelistTimer);
            OnRefresh();
        }
        return 0;
    case kNormalPlaceMessage:
        if (normalPlace_ && !IsZoomed(Handle) && !IsIconic(Handle)) NormalPlaceRestore();
        return 0;
    case kFolderChangedMessage:
        SetTimer(Handle, kRelistTimer, kRelistDelay, nullptr);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_F5) {
            OnRefresh();
            return 0;
        }
        break;
    case WM_COMMAND:
        Command(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_NOTIFY:
        return Notify(reinterpret_cast<NMHDR*>(lParam));
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lParam) == SourceFolderLabel) {
            SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
            return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
        }
        break;
    case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(wParam) == Handle && LOWORD(lParam) == HTCLIENT) {
            POINT p{};
            GetCursorPos(&p);
            ScreenToClient(Handle, &p);
            if (p.x >= panelWidth_ && p.x < panelWidth_ + S(kSplitterWidth)) {
                SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
                return TRUE;
            }
        }
        break;
    case WM_LBUTTONDOWN:
        if (GET_X_LPARAM(lParam) >= panelWidth_ && GET_X_LPARAM(lParam) < panelWidth_ + S(kSplitterWidth)) {
            splitterDragging_ = true;
            SetCapture(Handle);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (splitterDragging_) SplitterDrag(GET_X_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (splitterDragging_) {
            splitterDragging_ = false;
            if (msg == WM_LBUTTONUP) ReleaseCapture();
        }
        return 0;
    case kBatchReportMessage:
        BatchReports();
        return 0;
    case WM_CLOSE:
        if (!closed_ && shown_) {
            if (!Model.LeaveAllowed([this](std::u16string_view question) {
                    return prompts_.Ask(Handle, std::u16string(question));
                }))
                return 0;
            closed_ = true;
            OnClose();
        }
        DestroyWindow(Handle);
        return 0;
    case WM_DESTROY:
        TimerStop();
        if (QuitOnDestroy) PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(Handle, msg, wParam, lParam);
}

} // namespace tintora
