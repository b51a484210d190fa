/*
 * Runs the main window, where a folder tree, a strip of buttons and a file list are laid out
 * around a draggable splitter. Window creation builds the controls, and the first showing loads
 * the settings, which place the window and feed the model before the stored folder is listed. From
 * then on a timer compares the tree's selection with the model's folder and lists again when they
 * differ, while the user's clicks arrive through Message and Command. Closing stops the timer,
 * closes the model and writes the settings while the window still exists to be measured.
 */
#include "Unit1.h"

#include <windowsx.h>

#include <algorithm>
#include <array>
#include <vector>

#include "Unit1BatchRelay.h"
#include "Unit1FileRows.h"
#include "Unit1Layout.h"
#include "Unit1Settings.h"
#include "Unit2.h"
#include "WinPrompts.h"
#include "plExplorerFolderTree.h"

namespace tintora {

namespace fs = std::filesystem;

namespace {

constexpr UINT_PTR kTimer1 = 1;
constexpr UINT kTimerInterval = 200;
constexpr int kLabel1Height = 16;
constexpr int kPanel3Height = 80;
constexpr int kStatusBarHeight = 19;
constexpr int kProgressWidth = 160;
// WS_CLIPCHILDREN keeps the background erase that Layout requests from painting over the child
// controls, which would flicker during a splitter drag.
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// Starting widths in the order of kFileColumnCaptions; SettingsFileIn replaces them at the first
// showing.
constexpr std::array<int, 6> kDesignedColumnWidths = {100, 44, 100, 80, 80, 44};

const std::u16string kLabel1Caption = u"参照フォルダ：";

// Called once per monitor, with the address of the vector in screens. TRUE continues the
// enumeration, so a monitor that cannot be queried is left out without losing the others.
BOOL CALLBACK MonitorFound(HMONITOR monitor, HDC, LPRECT, LPARAM screens) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info)) return TRUE;
    auto& list = *reinterpret_cast<std::vector<TScreenRect>*>(screens);
    // The work area leaves out the taskbar. Its edges become a position and a size: left 1920 and
    // right 3840 give a width of 1920.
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
    // The callback runs before this call returns, so it may write into the local vector.
    EnumDisplayMonitors(nullptr, nullptr, MonitorFound, reinterpret_cast<LPARAM>(&screens));
    return screens;
}

TFrameExtents FrameOf(HWND window) {
    // Growing an empty client rectangle yields the frame alone, with left and top negative: {-8,
    // -31, 8, 8} is returned as 8, 31, 8, 8. The FALSE means no menu bar is counted, so a window
    // with a menu would come out too small.
    RECT r{0, 0, 0, 0};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    return {-r.left, -r.top, r.right, r.bottom};
}

fs::path RunningExecutable() {
    // 32768 characters hold the longest path Windows supports. The returned count leaves out the
    // terminating zero, so exactly n characters form the path.
    std::vector<wchar_t> path(32768);
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    return fs::path(std::wstring(path.data(), n));
}

} // namespace

TForm1::TForm1(TWinPrompts* prompts, fs::path exeFileName)
    : prompts_(prompts ? *prompts : DefaultWinPrompts()), exeFileName_(std::move(exeFileName)) {
    // The dialog is handed the form's own Model and prompts, so both windows work on the same
    // colours. Its window is not made until Button2Click first needs it.
    Form2 = std::make_unique<TForm2>(Model, prompts_);
}

TForm1::~TForm1() {
    // Destroying the window directly sends no WM_CLOSE, so this way out writes no settings.
    // FormDestroy must still run before the members go, because a batch thread may be using them.
    if (IsWindow(Handle)) DestroyWindow(Handle);
    FormDestroy();
}

HWND TForm1::Create() {
    const wchar_t* cls =
        WindowClassRegister(L"TForm1", WindowProcOf<TForm1>, GetSysColorBrush(COLOR_BTNFACE), AppIcon(GetSystemMetrics(SM_CXICON)));
    RECT r{0, 0, 773, 375};
    // 773 by 375 is the client size; the frame is added here because CreateWindowExW takes the
    // outer size.
    AdjustWindowRectEx(&r, kStyle, FALSE, 0);
    // WM_CREATE arrives inside this call, so the controls exist when it returns. The result is not
    // stored here: `this` goes along as the creation parameter, and Handle is already set when
    // FormCreate uses it.
    CreateWindowExW(WS_EX_CONTROLPARENT, cls, L"Tintora Ver.1.10", kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                    r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (Handle) {
        SendMessageW(Handle, WM_SETICON, ICON_SMALL,
                     reinterpret_cast<LPARAM>(AppIcon(GetSystemMetrics(SM_CXSMICON))));
    }
    return Handle;
}

void TForm1::Show(int nCmdShow) {
    // The settings move and size the window, so they are applied before it appears, once.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    ShowWindow(Handle, nCmdShow);
    UpdateWindow(Handle);
}

void TForm1::ControlsCreate() {
    HWND h = Handle;
    // Creation order is also the order in which Tab visits the controls, so moving a line here
    // changes the keyboard order. The positions are provisional; Layout sets the real ones.
    Label1 = ControlCreate(h, L"STATIC", kLabel1Caption, SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, 0, 0, 773,
                           kLabel1Height, kLabel1);
    plExplorerFolderTree1 = std::make_unique<TplExplorerFolderTree>(h, kPanel1, 0, kLabel1Height, panelWidth_, 200);

    // The strip of controls above the list (Panel3); Layout moves it with the tree's width.
    Label2 = LabelCreate(h, u"ファイルの種類：", 0, 0, kLabel2);
    // For a drop-down list the height of 240 includes the opened list, not just the closed box.
    ComboBox1 = ControlCreate(h, WC_COMBOBOXW, u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 0, 198, 240,
                              kComboBox1);
    for (std::u16string_view entry : kFileKindEntries)
        SendMessageW(ComboBox1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(std::u16string(entry))));
    SendMessageW(ComboBox1, CB_SETCURSEL, 0, 0);
    Button1 = ControlCreate(h, WC_BUTTONW, u"保存先フォルダ", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 105, 25, kButton1);
    Edit1 = ControlCreate(h, WC_EDITW, u"", ES_READONLY | ES_AUTOHSCROLL, 0, 0, 303, 24, kEdit1, WS_EX_CLIENTEDGE);
    Button2 = ControlCreate(h, WC_BUTTONW, u"変換設定(&S)", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 106, 36, kButton2);
    Label3 = LabelCreate(h, u"※変換対象は", 0, 0, kLabel3);
    Label4 = LabelCreate(h, u"JWWのみ", 0, 0, kLabel4);
    ButtonT = ControlCreate(h, WC_BUTTONW, u"変換 (&T)", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 106, 46, kButtonT);
    ButtonX = ControlCreate(h, WC_BUTTONW, u"終了 (&X)", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 106, 25, kButtonX);
    ButtonStop = ControlCreate(h, WC_BUTTONW, u"中止", BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, 0, 0, 75, 46,
                               kButtonStop);

    // With LVS_OWNERDATA the control stores no rows: it knows only a count and asks for each text
    // when it draws, so the rows stay in the model.
    ListView1 = ControlCreate(h, WC_LISTVIEWW, u"",
                              LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDATA | WS_TABSTOP, 0, 0, 100, 100,
                              kListView1, WS_EX_CLIENTEDGE);
    ListView_SetExtendedListViewStyle(ListView1, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    for (int i = 0; i < 6; ++i) {
        const std::u16string caption(kFileColumnCaptions[static_cast<std::size_t>(i)]);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        column.fmt = i == 4 ? LVCFMT_RIGHT : LVCFMT_LEFT;
        column.cx = kDesignedColumnWidths[static_cast<std::size_t>(i)];
        column.pszText = const_cast<wchar_t*>(W(caption));
        column.iSubItem = i;
        ListView_InsertColumn(ListView1, i, &column);
    }

    StatusBar1 = ControlCreate(h, STATUSCLASSNAMEW, u"", 0, 0, 0, 0, 0, kStatusBar1);
    SendMessageW(StatusBar1, SB_SETMINHEIGHT, kStatusBarHeight, 0);
    // The bar is a child of the status bar, so its coordinates are relative to that. Hidden, it
    // also tells Layout that no second status part is needed.
    ProgressBar1 = ControlCreate(StatusBar1, PROGRESS_CLASSW, u"", 0, 0, 0, kProgressWidth, 15, kProgressBar1);
    ShowWindow(ProgressBar1, SW_HIDE);
}

void TForm1::Layout() {
    RECT client{};
    GetClientRect(Handle, &client);
    const int width = client.right, height = client.bottom;
    // A narrower window narrows the tree first, so that the strip of buttons still shows; a
    // minimised one has no width to go by.
    if (width > 0)
        panelWidth_ = std::clamp(panelWidth_, kPanelMinWidth,
                                 std::max(kPanelMinWidth, width - kSplitterWidth - kPanel3Width));
    MoveWindow(Label1, 0, 0, width, kLabel1Height, TRUE);

    // A status bar places and sizes itself when it gets WM_SIZE, so it has to come before the
    // height is measured.
    SendMessageW(StatusBar1, WM_SIZE, 0, 0);
    RECT bar{};
    GetWindowRect(StatusBar1, &bar);
    const int barHeight = bar.bottom - bar.top;
    const bool progress = IsWindowVisible(ProgressBar1) != FALSE;
    // Entries are the right edges of the parts, and -1 means up to the window's edge. At a width
    // of 773 with progress showing, the text part ends at 773 - 160 - 4 = 609 and the bar gets the
    // rest. The parts must be set before SB_GETRECT can report the second one.
    const std::array<int, 2> parts = {progress ? std::max(0, width - kProgressWidth - 4) : -1, -1};
    SendMessageW(StatusBar1, SB_SETPARTS, progress ? 2 : 1, reinterpret_cast<LPARAM>(parts.data()));
    if (progress) {
        RECT part{};
        SendMessageW(StatusBar1, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part));
        MoveWindow(ProgressBar1, part.left + 1, part.top + 1, part.right - part.left - 2, part.bottom - part.top - 2,
                   TRUE);
    }

    // With a client height of 375 and a status bar 22 high, middle is 337: the tree takes all of
    // it from y = 16, and the list takes 257 from y = 96, below the strip. The limits at 0 keep a
    // very low window from producing negative sizes.
    const int top = kLabel1Height, middle = std::max(0, height - kLabel1Height - barHeight);
    MoveWindow(plExplorerFolderTree1->Handle(), 0, top, panelWidth_, middle, TRUE);
    const int x = panelWidth_ + kSplitterWidth;
    struct TPlace {
        HWND control;
        int left, top, width, height; // within Panel3; a width of 0 keeps the control's own
    };
    const std::array<TPlace, 10> places = {{{Label2, 5, 5, 0, 0},
                                            {ComboBox1, 107, 2, 198, 240},
                                            {Button1, 2, 27, 105, 25},
                                            {Edit1, 2, 52, 303, 24},
                                            {Button2, 311, 2, 106, 36},
                                            {Label3, 312, 40, 0, 0},
                                            {Label4, 328, 60, 0, 0},
                                            {ButtonT, 423, 2, 106, 46},
                                            {ButtonX, 423, 51, 106, 25},
                                            {ButtonStop, 535, 2, 75, 46}}};
    for (const TPlace& p : places) {
        UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
        if (p.width == 0) flags |= SWP_NOSIZE;
        SetWindowPos(p.control, nullptr, x + p.left, top + p.top, p.width, p.height, flags);
    }
    MoveWindow(ListView1, x, top + kPanel3Height, std::max(0, width - x), std::max(0, middle - kPanel3Height), TRUE);
    // The splitter and the strip are the window's own background: repaint them with the move.
    InvalidateRect(Handle, nullptr, TRUE);
}

void TForm1::SplitterDrag(int x) {
    // While the mouse is captured x can lie left of the window and be negative.
    panelWidth_ = x; // Layout keeps it within bounds
    Layout();
}

void TForm1::FormCreate() {
    // The controls come first because the tree calls and Layout use their handles without checking
    // them.
    ControlsCreate();
    plExplorerFolderTree1->RootFolderSet(u"");
    plExplorerFolderTree1->SelectFolderSet(u"");
    Layout();
}

void TForm1::FormShow() {
    // The executable's folder becomes the work folder and its path gives the settings file's name,
    // so both are worked out before anything is loaded.
    const fs::path exe = exeFileName_.empty() ? RunningExecutable() : exeFileName_;
    AppFolder = exe.parent_path();
    Model.WorkFolderSet(AppFolder);
    SettingsFileName = tintora::SettingsFileName(exe);
    SettingsFileIn(SettingsFileName);
    Model.DocumentsCreate();
    // preFolder is read only after SettingsFileIn has passed the stored values to the model. Tree,
    // label and list are then set to the same folder before the timer starts, so the first tick
    // finds no difference to act on.
    plExplorerFolderTree1->SelectFolderSet(Model.preFolder());
    Model.SortReset();
    TextSet(Label1, kLabel1Caption + Model.preFolder());
    FileListMake(Model.preFolder());
    TimerStart();
}

void TForm1::FormClose() {
    TimerStop();
    // A running batch stops after the file it is writing; the rest of the closing follows.
    Model.Close();
    // This reads the window's placement and column widths, so it has to run before DestroyWindow.
    SettingsFileOut(SettingsFileName);
}

void TForm1::FormDestroy() {
    // The batch's thread reports to this window until it has ended.
    Model.BatchStop();
    // The wait comes before the queue is cleared: once the thread has ended, nothing can add a
    // report behind the clearing. Reports still queued are dropped without being run.
    Model.BatchWait();
    std::lock_guard lock(reportsMutex_);
    reports_.clear();
}

void TForm1::SettingsFileIn(const fs::path& FName) {
    TSettingsData s;
    // The text now shown is the starting value for the output folder when the file is read.
    s.OutputFolder = TextGet(Edit1);
    tintora::SettingsFileIn(FName, s);
    // A damaged or foreign file must not put the window off the screen or hide a control.
    const TFrameExtents frame = FrameOf(Handle);
    LayoutClamp(s, AvailableScreens(), frame);
    panelWidth_ = s.PanelWidth;
    // The stored size is the client area's, so a change of frame thickness does not alter the
    // usable space. A width of 773 with borders of 8 gives an outer width of 789. panelWidth_ is
    // set beforehand because the resize can already trigger Layout.
    SetWindowPos(Handle, nullptr, s.FormLeft, s.FormTop, s.FormWidth + frame.Left + frame.Right,
                 s.FormHeight + frame.Top + frame.Bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    Model.SettingsApply(s);
    TextSet(Edit1, s.OutputFolder);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so ComboBox1Select does not run here; FormShow makes
    // the list afterwards.
    SendMessageW(ComboBox1, CB_SETCURSEL, static_cast<WPARAM>(s.FileKindIndex), 0);
    for (int i = 0; i < 6; ++i)
        ListView_SetColumnWidth(ListView1, i, s.ColumnWidths[static_cast<std::size_t>(i)]);
    Form2->Left = s.Form2Left;
    Form2->Top = s.Form2Top;
    // Needed even after SetWindowPos, which sends no WM_SIZE when the size stays the same, while
    // the tree's width may have changed.
    Layout();
}

void TForm1::SettingsFileOut(const fs::path& FName) {
    TSettingsData s;
    // A minimised or maximised window keeps the place it comes back to.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(Handle, &placement);
    RECT outer = placement.rcNormalPosition;
    // rcNormalPosition is in workspace coordinates, which a taskbar at the top or left shifts, so
    // a window in its normal state is measured in screen coordinates instead.
    if (!IsIconic(Handle) && !IsZoomed(Handle)) GetWindowRect(Handle, &outer);
    const TFrameExtents frame = FrameOf(Handle);
    s.FormLeft = outer.left;
    s.FormTop = outer.top;
    // The reverse of SettingsFileIn: 789 outside less two borders of 8 stores 773.
    s.FormWidth = outer.right - outer.left - frame.Left - frame.Right;
    s.FormHeight = outer.bottom - outer.top - frame.Top - frame.Bottom;
    s.PanelWidth = panelWidth_;
    Model.SettingsCollect(s);
    for (int i = 0; i < 6; ++i)
        s.ColumnWidths[static_cast<std::size_t>(i)] = ListView_GetColumnWidth(ListView1, i);
    s.Form2Left = Form2->Left;
    s.Form2Top = Form2->Top;
    tintora::SettingsFileOut(FName, s);
}

void TForm1::TimerStart() {
    SetTimer(Handle, kTimer1, kTimerInterval, nullptr);
}

void TForm1::TimerStop() {
    KillTimer(Handle, kTimer1);
}

void TForm1::Timer1Timer() {
    // Stopped for the length of the work, so that a slow listing cannot be followed at once by a
    // tick that was due meanwhile. The next 200 ms count from the end of this one.
    TimerStop();
    const std::u16string folder = plExplorerFolderTree1->SelectFolder();
    // An empty selection keeps the current list.
    if (!folder.empty() && folder != Model.preFolder()) {
        TextSet(Label1, kLabel1Caption + folder);
        FileListMake(folder);
    }
    TimerStart();
}

void TForm1::Button1Click() {
    const std::optional<std::u16string> folder =
        prompts_.FolderChoose(Handle, u"変換後のファイルを保存するフォルダを指定して下さい", TextGet(Edit1));
    // Without a chosen folder, the edit and the model keep what they had.
    if (folder) BrowseForFolder1Accept(*folder);
}

void TForm1::BrowseForFolder1Accept(const std::u16string& folder) {
    // The edit is read-only and merely shows the folder; the model's copy has to change together
    // with it.
    TextSet(Edit1, folder);
    Model.OutputFolder = folder;
}

void TForm1::Button2Click() {
    // The dialog's own message loop would go on delivering ticks, and the list could change behind
    // the open dialog.
    TimerStop();
    Form2->ShowModal(Handle, fs::path(std::u16string(Model.preFolder())));
    TimerStart();
}

void TForm1::ButtonXClick() {
    // Goes through WM_CLOSE so that the button and the title bar's close box share one path,
    // including the saving of settings.
    SendMessageW(Handle, WM_CLOSE, 0, 0);
}

std::u16string TForm1::StatusBarText() const {
    // The low word is the length and the high word the drawing style. One more character is
    // reserved for the terminating zero.
    const auto length = LOWORD(SendMessageW(StatusBar1, SB_GETTEXTLENGTHW, 0, 0));
    std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1);
    SendMessageW(StatusBar1, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
    return U(text.data());
}

void TForm1::SetStatus(const std::u16string& text) {
    // Writes part 0 only, so the progress bar's part is untouched.
    SendMessageW(StatusBar1, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(W(text)));
    // The text must be visible before the work that follows it, which holds the message loop.
    UpdateWindow(StatusBar1);
}

void TForm1::StatusText(const std::u16string& text) {
    SetStatus(text);
}

void TForm1::Command(int id, int code) {
    switch (id) {
    case kButton1:
        // Controls send other codes through WM_COMMAND too, so the code is checked along with the
        // ID.
        if (code == BN_CLICKED) Button1Click();
        break;
    case kButton2:
        if (code == BN_CLICKED) Button2Click();
        break;
    case kButtonT:
        if (code == BN_CLICKED) ButtonTClick();
        break;
    case kButtonX:
        if (code == BN_CLICKED) ButtonXClick();
        break;
    case kButtonStop:
        if (code == BN_CLICKED) ButtonStopClick();
        break;
    case kComboBox1:
        if (code == CBN_SELCHANGE) ComboBox1Select();
        break;
    default:
        break;
    }
}

LRESULT TForm1::Message(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        FormCreate();
        return 0;
    case WM_SIZE:
        Layout();
        return 0;
    case WM_GETMINMAXINFO: {
        const TFrameExtents frame = FrameOf(Handle);
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // Windows expects outer sizes here, while the minimum is kept as a client size, so the
        // frame is added.
        info->ptMinTrackSize.x = kForm1MinWidth + frame.Left + frame.Right;
        info->ptMinTrackSize.y = kForm1MinHeight + frame.Top + frame.Bottom;
        return 0;
    }
    case WM_TIMER:
        if (wParam == kTimer1) Timer1Timer();
        return 0;
    case WM_COMMAND:
        Command(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_NOTIFY:
        return Notify(reinterpret_cast<NMHDR*>(lParam));
    case WM_CTLCOLORSTATIC:
        // Only the folder label is white. The text background and the brush must match, or the
        // text would sit in a box of another colour. The read-only edit sends this message too and
        // keeps its default colours.
        if (reinterpret_cast<HWND>(lParam) == Label1) {
            SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
            return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
        }
        break;
    case WM_SETCURSOR:
        // Over a child control wParam is that control, so this takes in just the window's bare
        // background. With panelWidth_ at 200, the splitter starts at x = 200. TRUE stops further
        // processing, which would set the arrow again.
        if (reinterpret_cast<HWND>(wParam) == Handle && LOWORD(lParam) == HTCLIENT) {
            POINT p{};
            GetCursorPos(&p);
            ScreenToClient(Handle, &p);
            if (p.x >= panelWidth_ && p.x < panelWidth_ + kSplitterWidth) {
                SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
                return TRUE;
            }
        }
        break;
    case WM_LBUTTONDOWN:
        if (GET_X_LPARAM(lParam) >= panelWidth_ && GET_X_LPARAM(lParam) < panelWidth_ + kSplitterWidth) {
            splitterDragging_ = true;
            // Capture keeps the moves coming while the pointer is over the tree, the list or
            // outside the window.
            SetCapture(Handle);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (splitterDragging_) SplitterDrag(GET_X_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (splitterDragging_) {
            // The flag is cleared first because ReleaseCapture sends WM_CAPTURECHANGED at once,
            // and that nested call must find the drag already over. Losing the capture to another
            // window ends the drag in the same way.
            splitterDragging_ = false;
            if (msg == WM_LBUTTONUP) ReleaseCapture();
        }
        return 0;
    case kBatchReportMessage:
        BatchReports();
        return 0;
    case WM_CLOSE:
        // A window that was never shown has not loaded its settings, so saving would replace the
        // stored ones with defaults. closed_ is set before FormClose so that a second WM_CLOSE
        // arriving meanwhile does not save again; BatchDone reads it too.
        if (!closed_ && shown_) {
            closed_ = true;
            FormClose();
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
