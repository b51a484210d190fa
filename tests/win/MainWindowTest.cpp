/*
 * Drives the real main window with Windows messages and checks what its controls show, what the
 * settings file keeps and which files the batches write. A test lays out files and settings first,
 * then starts the window, acts on it and closes it, because the settings are read at the start and
 * written at closing. Batches and folder changes finish later, so the tests pump messages until a
 * condition holds. A prompts object answers in the user's place and records what was asked, said
 * and opened. The tests of PDF output build on the same fixture.
 */
#include "WinTestSupport.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>

#include "TempFolder.h"
#include "MainWindow.h"
#include "FileRows.h"
#include "WindowLayout.h"
#include "BatchResultWindow.h"
#include "SettingsFile.h"
#include "FolderTree.h"
#include "MainWindowModel.h"
#include "PreviewPane.h"
#include "SettingsDialog.h"
#include "PdfBatch.h"
#include "FileHelpers.h"
#include "render/PdfTestSupport.h"

namespace tintora::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The main window over a stand-in executable in a folder of its own, with a source and an
// output folder beside it.
class WinMainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(SampleJww() / "Test2.jww")) GTEST_SKIP() << "no sample drawings in " << SampleJww();
        // The three folders are built from this path. If it were empty they would be relative
        // paths, and the lines below would create them in the current directory.
        ASSERT_FALSE(temp.path().empty());
        fs::create_directories(app);
        fs::create_directories(source);
        fs::create_directories(output);
    }
    // Closes a window the test left open, also after a failed ASSERT. form is null after Close, so
    // nothing is closed twice.
    void TearDown() override {
        if (form) Close();
    }

    // The names are UTF-8. Seen as char8_t they are converted as such, where a plain char string
    // would go through the system's code page and a name like 敷地図.jww might not be found. Without
    // a second argument the copy keeps the sample's name.
    void Sample(const char* name, const fs::path& as = {}) {
        fs::copy_file(SampleJww() / fs::path(reinterpret_cast<const char8_t*>(name)),
                      source / (as.empty() ? fs::path(reinterpret_cast<const char8_t*>(name)) : as));
    }
    void Text(const fs::path& name, const std::string& text) { std::ofstream(source / name) << text; }
    // Has to come before Start, since the window reads the file as it starts. A failed ASSERT here
    // marks the test as failed but leaves only this helper.
    void SettingsWrite(const TSettingsData& s) { ASSERT_TRUE(SettingsFileOut(app / "tintora.dat", s)); }
    TSettingsData SettingsRead() {
        TSettingsData s;
        SettingsFileIn(app / "tintora.dat", s);
        return s;
    }
    // The least that makes the window list the source folder at its start. Tests add their own
    // fields to the copy before they write it.
    TSettingsData ListingSource() {
        TSettingsData s;
        s.preFolder = WinPath(source);
        return s;
    }

    // The program's path decides where the window keeps its things: tintora.dat and TEMP lie
    // beside it in app. The reference returned is to the object that form owns, so it ends with
    // Close, and a test that restarts takes a new one. The short pump lets messages posted during
    // the showing be handled.
    TMainWindow& Start() {
        form = std::make_unique<TMainWindow>(&prompts, app / "tintora.exe");
        EXPECT_NE(form->Create(), nullptr);
        form->Show(SW_SHOWNOACTIVATE);
        PumpFor(50ms);
        return *form;
    }
    // The window on a folder of count copies of a sample, every one selected, an output folder set.
    TMainWindow& StartWithDrawingsSelected(int count) {
        for (int i = 0; i < count; ++i) Sample("Test1.jww", "plan" + std::to_string(i) + ".jww");
        TSettingsData s = ListingSource();
        s.OutputFolder = WinPath(output);
        SettingsWrite(s);
        TMainWindow& f = Start();
        // The folder holds nothing but these copies, so rows 0 to count - 1 are all of them in
        // whatever order they are listed.
        std::vector<int> all(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) all[static_cast<std::size_t>(i)] = i;
        ListSelect(f.FileList, all);
        return f;
    }
    void Close() {
        // SendMessage returns only when the closing has been handled, so the settings can be read
        // from the disk right after this function.
        SendMessageW(form->Handle, WM_CLOSE, 0, 0);
        EXPECT_EQ(form->Handle, nullptr);
        form.reset();
    }
    // Gives -1 when no row shows the name. The number holds only until the list is sorted or
    // filled again, so callers look it up afresh.
    int RowOf(const std::u16string& name) {
        for (int i = 0; i < ListCount(form->FileList); ++i)
            if (ListCell(form->FileList, i, 0) == name) return i;
        return -1;
    }
    // Reads the selection from the list control itself. The model keeps one of its own,
    // f.Model.SelectedNames(), and the tests check both.
    std::vector<std::u16string> SelectedNames() {
        std::vector<std::u16string> names;
        for (int row : ListSelectedRows(form->FileList)) names.push_back(ListCell(form->FileList, row, 0));
        return names;
    }
    // Converts what is selected; the summary of the batch once it has ended.
    TBatchSummary Convert(bool stopAtOnce = false) {
        // Counted before the click, so that a batch that brings up no result list returns an empty
        // summary and not the one of the batch before.
        const std::size_t before = prompts.results.size();
        ButtonClick(form->StartBatch);
        EXPECT_FALSE(IsWindowEnabled(form->StartBatch));
        EXPECT_TRUE(IsWindowEnabled(form->StopBatch));
        if (stopAtOnce) {
            ButtonClick(form->StopBatch);
            EXPECT_FALSE(IsWindowEnabled(form->StopBatch));
        }
        // The start button is enabled again when the batch has ended, also after a stop, so it
        // serves as the sign of the end. The stop button goes off as soon as it is pressed and
        // would say nothing about that.
        EXPECT_TRUE(PumpUntil([&] { return IsWindowEnabled(form->StartBatch) != FALSE; }));
        EXPECT_FALSE(IsWindowEnabled(form->StopBatch));
        EXPECT_FALSE(IsWindowVisible(form->Progress));
        return prompts.results.size() > before ? prompts.results.back() : TBatchSummary{};
    }

    // The order of these members matters. The paths are built from temp, so it comes first.
    // Destruction runs backwards: form goes before the prompts it points to, and the temporary
    // folder goes last.
    TTempFolder temp{"tintora-win"};
    fs::path app = temp.path() / "app";
    // Folder names outside ASCII, so that the tests take such paths through the settings, the
    // window and the output as well.
    fs::path source = temp.path() / "図面";
    fs::path output = temp.path() / "出力";
    TRecordingPrompts prompts;
    std::unique_ptr<TMainWindow> form;
};

TEST_F(WinMainWindow, StartListsTheStoredFolderInsideTheScreenAndKeepsTheFilterAcrossARestart) {
    Sample("Test2.jww");
    Sample("敷地図.jww");
    Sample("Test3.jww", "plan.bk3");
    Text("note.txt", "not a drawing");
    TSettingsData stored = ListingSource();
    stored.FormLeft = -30000; // a screen that is gone
    stored.FormTop = 40000;
    SettingsWrite(stored);

    TMainWindow& f = Start();
    EXPECT_EQ(U8(ControlText(f.SourceFolderLabel)), U8(u"参照フォルダ：" + WinPath(source)));
    EXPECT_EQ(U8(f.StatusBarText()), U8(u"ファイル検索しました（ファイル数：4）"));
    ASSERT_EQ(ListCount(f.FileList), 4);
    // Rows are looked up by name, because the order of the list is not the subject here. The
    // ASSERTs below keep a -1 from being used as a row.
    const int backup = RowOf(u"plan.bk3"), note = RowOf(u"note.txt");
    ASSERT_GE(backup, 0);
    ASSERT_GE(note, 0);
    EXPECT_EQ(U8(ListCell(f.FileList, backup, 1)), ".bk3");
    EXPECT_FALSE(ListCell(f.FileList, backup, 5).empty()) << "a backup that is a drawing shows its version";
    EXPECT_TRUE(ListCell(f.FileList, note, 5).empty());
    RECT window{};
    GetWindowRect(f.Handle, &window);
    // The virtual screen spans all monitors, and its left and top can be negative, so the bounds
    // come from the system and do not start at 0.
    const RECT screen{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                      GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                      GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    EXPECT_GE(window.left, screen.left);
    EXPECT_GE(window.top, screen.top);
    EXPECT_LE(window.bottom, screen.bottom);

    // Of the four files two end in .jww, so the backup and the text file drop out.
    ComboChoose(f.FileKindFilter, 2); // "*.jww"
    EXPECT_EQ(ListCount(f.FileList), 2);
    EXPECT_EQ(RowOf(u"plan.bk3"), -1);
    Close();

    const TSettingsData kept = SettingsRead();
    EXPECT_EQ(kept.FileKindIndex, 2);
    EXPECT_EQ(U8(kept.preFolder), U8(WinPath(source)));
    // What is written is the corrected place on the screen, not the -30000 and 40000 that were
    // read.
    EXPECT_EQ(kept.FormLeft, window.left);
    EXPECT_EQ(kept.FormTop, window.top);
    EXPECT_FALSE(fs::exists(app / "TEMP")) << "the empty work folder goes with the window";

    TMainWindow& again = Start();
    EXPECT_EQ(SendMessageW(again.FileKindFilter, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(ListCount(again.FileList), 2);
}

TEST_F(WinMainWindow, ADamagedSettingsFileStartsAUsableWindowOnTheScreen) {
    // Sizes far out of range, folders that are not there or not hexadecimal, a filter index
    // without an entry, and the file cut off in the middle of the colours.
    std::ofstream(app / "tintora.dat", std::ios::binary)
        << "-2147483648\r\n99999\r\n5\r\nabc\r\n2147483647\r\n2F6E6F7768657265C328FF\r\nZZ41\r\n77\r\n"
           "-80\r\n2147483647\r\n\r\nx\r\n0\r\n-1\r\n2147483647\r\n-2147483648\r\n9\r\n"
        << std::string("\x00\x01\xFF\xFE", 4);
    TMainWindow& f = Start();
    RECT window{}, client{};
    GetWindowRect(f.Handle, &window);
    GetClientRect(f.Handle, &client);
    EXPECT_GE(window.left, GetSystemMetrics(SM_XVIRTUALSCREEN));
    EXPECT_LE(window.right, GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_GE(client.right, kMainWindowMinWidth) << "every control shows";
    EXPECT_GE(client.bottom, kMainWindowMinHeight);
    EXPECT_GE(f.PanelWidth(), kPanelMinWidth);
    // Panel, splitter and button strip have to fit side by side in the client area, so a stored
    // panel width that is too large gives way to the buttons.
    EXPECT_LE(f.PanelWidth() + kSplitterWidth + f.ControlStripWidth(), client.right);
    for (int column = 0; column < 6; ++column) {
        // Whatever the file says, each of the six columns stays between the two limits, so none
        // vanishes and none pushes the others out of reach.
        EXPECT_GE(ListView_GetColumnWidth(f.FileList, column), kColumnMinWidth) << column;
        EXPECT_LE(ListView_GetColumnWidth(f.FileList, column), kColumnMaxWidth) << column;
    }
    EXPECT_EQ(ListCount(f.FileList), 0);
    Close();
    const TSettingsData kept = SettingsRead();
    EXPECT_GE(kept.FormWidth, kMainWindowMinWidth) << "what is written back is the usable window";
}

TEST_F(WinMainWindow, TheSplitterResizesTheTreeWithinItsBoundsAndTheWidthIsKept) {
    TMainWindow& f = Start();
    const auto drag = [&](int to) {
        // The splitter begins at the panel's right edge, so this presses its middle. On the move
        // the panel takes the mouse's x as its width: a drag to 150 gives 150, with no allowance
        // for where the splitter was gripped.
        const int from = f.PanelWidth() + kSplitterWidth / 2;
        SendMessageW(f.Handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from, 100));
        SendMessageW(f.Handle, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to, 100));
        SendMessageW(f.Handle, WM_LBUTTONUP, 0, MAKELPARAM(to, 100));
    };
    const auto place = [&](HWND control) {
        RECT r{};
        GetWindowRect(control, &r);
        // A RECT is laid out as two POINTs, so a count of 2 converts both corners from screen to
        // client coordinates.
        MapWindowPoints(nullptr, f.Handle, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    // The distance from the list's left edge to the start button, which must be the same after the
    // drag.
    const int strip = place(f.StartBatch).left - place(f.FileList).left;
    drag(150);
    EXPECT_EQ(f.PanelWidth(), 150);
    EXPECT_EQ(place(f.FolderTree->Handle()).right, 150);
    EXPECT_EQ(place(f.FileList).left, 150 + kSplitterWidth);
    EXPECT_EQ(place(f.StartBatch).left, 150 + kSplitterWidth + strip) << "the strip of buttons moves with it";
    drag(5);
    EXPECT_EQ(f.PanelWidth(), kPanelMinWidth);
    RECT client{};
    GetClientRect(f.Handle, &client);
    // Every control is to be drawn again where it went, none left as a copy of its old place.
    UpdateWindow(f.Handle);
    // UpdateWindow above has painted what was due and so emptied the update regions; what
    // GetUpdateRect finds below comes from this drag alone. Pumping messages in between would
    // paint again and empty them.
    drag(200);
    for (HWND control : {f.ChooseOutputFolder, f.OutputFolder, f.OpenSettings, f.StartBatch, f.FileKindFilter,
                         f.SourceFolderLabel, f.FileList, f.FolderTree->hwndTree()})
        EXPECT_TRUE(GetUpdateRect(control, nullptr, FALSE)) << GetDlgCtrlID(control);
    // Far beyond the window's edge: the panel stops where the splitter and the button strip still
    // fit beside it. That limit is also what gets stored.
    drag(5000);
    EXPECT_EQ(f.PanelWidth(), client.right - kSplitterWidth - f.ControlStripWidth()) << "the buttons stay in the window";
    Close();
    EXPECT_EQ(SettingsRead().PanelWidth, client.right - kSplitterWidth - f.ControlStripWidth());
}

TEST_F(WinMainWindow, HeaderClicksSortTheListAndTheSelectionFollowsItsFiles) {
    Sample("Test1.jww");
    Sample("Test2.jww");
    Sample("敷地図.jww");
    Sample("3blocks.jww");
    Text("note.txt", "x");
    SettingsWrite(ListingSource());
    TMainWindow& f = Start();
    ASSERT_EQ(ListCount(f.FileList), 5);
    ListSelect(f.FileList, {RowOf(u"Test2.jww"), RowOf(u"敷地図.jww")});
    const std::set<std::u16string> chosen = {u"Test2.jww", u"敷地図.jww"};
    {
        // A set, because only which files are selected matters; their order changes with each
        // sort.
        const auto names = f.Model.SelectedNames();
        EXPECT_EQ(std::set<std::u16string>(names.begin(), names.end()), chosen);
    }

    std::vector<std::u16string> firstOrder;
    // The first click sorts by the size column, the second turns the order round.
    for (int click = 0; click < 2; ++click) {
        HeaderClick(f.FileList, 4); // "サイズ"
        EXPECT_EQ(f.Model.Sort().Sort1, 4);
        std::vector<std::u16string> order;
        for (int row = 0; row < 5; ++row) {
            order.push_back(ListCell(f.FileList, row, 0));
            EXPECT_EQ(U8(order.back()), U8(f.Model.Rows()[static_cast<std::size_t>(row)].Caption));
            if (row > 0) {
                // Compared as numbers, since as text "9" would come after "10".
                const long before = std::stol(U8(ListCell(f.FileList, row - 1, 4)));
                const long here = std::stol(U8(ListCell(f.FileList, row, 4)));
                // A Sort2 of 0 stands for ascending. The test does not fix which way the first
                // click goes, only that the rows agree with the direction the model names.
                EXPECT_TRUE(f.Model.Sort().Sort2 == 0 ? before <= here : before >= here) << "row " << row;
            }
        }
        const auto names = SelectedNames();
        EXPECT_EQ(std::set<std::u16string>(names.begin(), names.end()), chosen) << "click " << click;
        // The second order has to be the exact reverse of the first, so files of equal size would
        // have to change places too.
        if (click == 0) firstOrder = order;
        else EXPECT_EQ(std::vector<std::u16string>(firstOrder.rbegin(), firstOrder.rend()), order);
    }
}

TEST_F(WinMainWindow, AFolderTheUserSelectsInTheTreeIsListedAndOneSelectedForThemIsNot) {
    fs::create_directories(source / "sub");
    fs::copy_file(SampleJww() / "Test2.jww", source / "sub" / "a.jww");
    Text("b.txt", "b");
    TMainWindow& f = Start(); // first start: no settings file
    EXPECT_EQ(U8(f.StatusBarText()), U8(std::u16string(kNoFolderChosenStatus)))
        << "says what to do, not that it searches";
    EXPECT_EQ(ListCount(f.FileList), 0);

    HWND tree = f.FolderTree->hwndTree();
    f.FolderTree->SelectFolderSet(WinPath(source));
    HTREEITEM selected = TreeView_GetSelection(tree);
    ASSERT_NE(selected, nullptr) << "the tree reaches " << U8(WinPath(source));
    // That nothing happens cannot be awaited with a condition, so the test allows half a second in
    // which a listing would have come.
    PumpFor(500ms);
    EXPECT_EQ(ListCount(f.FileList), 0) << "a folder selected by the program is not the user's choice";
    EXPECT_TRUE(f.Model.preFolder().empty());

    // Opening a folder is what reads its subfolders, so this comes before the child is asked for.
    TreeView_Expand(tree, selected, TVE_EXPAND);
    HTREEITEM sub = TreeView_GetChild(tree, selected);
    ASSERT_NE(sub, nullptr);
    wchar_t name[MAX_PATH] = {};
    TVITEMW item{};
    item.mask = TVIF_TEXT;
    item.hItem = sub;
    item.pszText = name;
    item.cchTextMax = MAX_PATH;
    TreeView_GetItem(tree, &item);
    EXPECT_EQ(U8(U(name)), "sub");
    EXPECT_EQ(TreeView_GetNextSibling(tree, sub), nullptr) << "folders only: b.txt is not in the tree";

    // Selected without SelectFolderSet, so the change counts as the user's. The listing may follow
    // a little later, hence the wait.
    TreeView_SelectItem(tree, sub);
    const std::u16string subPath = WinPath(source / "sub");
    EXPECT_TRUE(PumpUntil([&] { return f.Model.preFolder() == subPath; }, 3s));
    EXPECT_EQ(U8(ControlText(f.SourceFolderLabel)), U8(u"参照フォルダ：" + subPath));
    ASSERT_EQ(ListCount(f.FileList), 1);
    EXPECT_EQ(U8(ListCell(f.FileList, 0, 0)), "a.jww");
}

TEST_F(WinMainWindow, ConvertsTheSelectionWithTheChosenColoursAfterAskingForTheOutputFolder) {
    Sample("Test2.jww");
    Sample("敷地図.jww");
    Text("note.txt", "not a drawing");
    SettingsWrite(ListingSource());
    TMainWindow& f = Start();
    ListSelect(f.FileList, {0, 1, 2});

    // No output folder is set yet, so the click only brings up a message and starts no batch.
    ButtonClick(f.StartBatch);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(U8(prompts.messages[0]), U8(u"保存先フォルダを指示して下さい。"));
    EXPECT_TRUE(IsWindowEnabled(f.StartBatch)) << "nothing started";

    // Set before the click, because the folder question is asked and answered within it.
    prompts.folderAnswer = WinPath(output);
    ButtonClick(f.ChooseOutputFolder);
    EXPECT_EQ(U8(prompts.folderTitle), U8(u"変換後のファイルを保存するフォルダを指定して下さい"));
    EXPECT_EQ(U8(ControlText(f.OutputFolder)), U8(WinPath(output)));

    // What the settings dialog sets: the chosen colours.
    const std::array<std::int32_t, 9> chosen = {0, 0x0000FF, 0x00FF00, 0xFF0000, 0x123456,
                                                0x654321, 0x00FFFF, 0xFFFFFF, 0x808080};
    // Mode 1 makes the chosen colours the ones that are written. Entry 0 of the array belongs to
    // no pen, so the check below runs from 1 to 8.
    f.Model.Colors.PrtColorMode = 1;
    f.Model.Colors.PrtColors = chosen;
    const TBatchSummary summary = Convert();

    // Three files were selected, and note.txt is no drawing. It must turn up in the result list,
    // not in the output folder.
    EXPECT_EQ(summary.Converted, 2);
    EXPECT_EQ(U8(f.StatusBarText()), U8(BatchStatusText(summary)));
    for (const char* name : {"Test2.jww", "敷地図.jww"}) {
        const fs::path written = output / fs::path(reinterpret_cast<const char8_t*>(name));
        ASSERT_TRUE(fs::exists(written)) << name;
        // Reads the colours back from the written file, so the check is of the output and not of
        // what the model holds.
        const TDrawingColors colours = f.Model.ColorsFromDrawing(written);
        ASSERT_TRUE(colours.Ok()) << U8(colours.Reason);
        for (int pen = 1; pen <= 8; ++pen)
            EXPECT_EQ(colours.PrtColors[static_cast<std::size_t>(pen)], chosen[static_cast<std::size_t>(pen)])
                << name << " pen " << pen;
    }
    EXPECT_FALSE(fs::exists(output / "note.txt"));

    // The result list names the file that was not converted, and copies what it shows.
    ASSERT_EQ(prompts.results.size(), 1u);
    // A result window made here over the same summary. It is created but not run modally, so the
    // test can read its cells and click its buttons.
    TBatchResultWindow result(summary);
    ASSERT_NE(result.Create(f.Handle), nullptr);
    const auto rows = BatchReportRows(summary);
    ASSERT_EQ(ListCount(result.ListResult), static_cast<int>(rows.size()));
    EXPECT_EQ(U8(ListCell(result.ListResult, 0, 0)), "note.txt");
    EXPECT_EQ(U8(ListCell(result.ListResult, 0, 1)), U8(rows[0].Reason));
    EXPECT_EQ(U8(ControlText(result.LabelCount)), U8(BatchStatusText(summary)));
    ButtonClick(result.ButtonCopy);
    ASSERT_TRUE(OpenClipboard(nullptr));
    const HANDLE copied = GetClipboardData(CF_UNICODETEXT);
    // The memory belongs to the clipboard, so the text is copied into a string while it is locked
    // and the handle is neither freed nor used after CloseClipboard.
    const std::u16string text = copied ? U(static_cast<const wchar_t*>(GlobalLock(copied))) : std::u16string();
    if (copied) GlobalUnlock(copied);
    CloseClipboard();
    EXPECT_EQ(U8(text), U8(result.ReportText()));
}

TEST_F(WinMainWindow, StopEndsTheBatchAfterTheFileBeingWritten) {
    // Enough files that some are still waiting when the stop arrives; the check that Stopped is
    // above 0 depends on it.
    constexpr int kFiles = 40;
    TMainWindow& f = StartWithDrawingsSelected(kFiles);

    const TBatchSummary summary = Convert(true);
    EXPECT_GT(summary.Stopped, 0);
    // Each file counts once, as converted or as stopped, so none may be lost between the two.
    EXPECT_EQ(summary.Converted + summary.Stopped, kFiles);
    int written = 0;
    for (const auto& entry : fs::directory_iterator(output)) {
        EXPECT_GT(fs::file_size(entry.path()), 0u) << "a file is written whole or not at all";
        ++written;
    }
    // A leftover unfinished file in the folder would make this count too high.
    EXPECT_EQ(written, summary.Converted);
    EXPECT_EQ(U8(f.StatusBarText()), U8(BatchStatusText(summary)));
}

TEST_F(WinMainWindow, ADoubleClickOpensTheSelectedFileOrSaysWhatIsMissing) {
    Sample("Test2.jww");
    {
        // The inner block ends the reference together with its window, as Close destroys the
        // object.
        TMainWindow& f = Start(); // no source folder yet
        ListDoubleClick(f.FileList);
        EXPECT_EQ(prompts.beeps, 1);
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(U8(prompts.messages[0]), U8(u"参照フォルダを指定して下さい。"));
        EXPECT_EQ(prompts.icons[0], static_cast<UINT>(MB_ICONERROR));
        Close();
    }
    SettingsWrite(ListingSource());
    TMainWindow& f = Start();
    ListDoubleClick(f.FileList);
    // The prompts belong to the fixture and outlive the first window, so their counts run on: this
    // is the second message of the test.
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(U8(prompts.messages[1]), U8(u"ファイルを指示して下さい。"));
    EXPECT_EQ(U8(f.StatusBarText()), U8(u"ファイルを指示して下さい。"));
    EXPECT_TRUE(prompts.opened.empty());

    ListSelect(f.FileList, {0});
    ListDoubleClick(f.FileList);
    const std::u16string path = WinPath(source) + u"\\Test2.jww";
    ASSERT_EQ(prompts.opened.size(), 1u);
    EXPECT_EQ(U8(prompts.opened[0]), U8(path));
    EXPECT_EQ(U8(f.StatusBarText()), U8(u"ファイル「" + path + u"」"));
    EXPECT_EQ(prompts.messages.size(), 2u);

    // A file no program is associated with: the status bar says so.
    prompts.openAnswer = false;
    ListDoubleClick(f.FileList);
    // The attempt is recorded even when it fails. Only the answer differs, and with it the text of
    // the status bar.
    EXPECT_EQ(prompts.opened.size(), 2u);
    EXPECT_EQ(U8(f.StatusBarText()), U8(u"ファイル「" + path + u"」を開くプログラムが見つかりません"));
}


// A key as the program's message loop hands it over: first to the main window's keyboard
// navigation (Tab, Shift+Tab, the mnemonics), with Shift held or not.
bool DialogKey(HWND window, HWND focus, UINT message, WPARAM key, bool shift = false) {
    // WM_KEYDOWN does not say whether Shift is held; the navigation asks the thread's key table
    // for that. So Shift is set there for the length of the call and put back afterwards, while
    // the other keys keep their state.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    const BYTE before = keys[VK_SHIFT];
    // The high bit of a key's byte means that it is down.
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    MSG msg{};
    msg.hwnd = focus;
    msg.message = message;
    msg.wParam = key;
    msg.lParam = message == WM_SYSCHAR ? LPARAM{1} << 29 : 0; // Alt held
    // IsDialogMessage returns nonzero when it has dealt with the message, and the callers expect
    // that for Tab and for the mnemonic.
    const bool taken = IsDialogMessageW(window, &msg) != FALSE;
    keys[VK_SHIFT] = before;
    SetKeyboardState(keys);
    return taken;
}

// The header's arrow on the sorted column, pointing the sort's way; none on the others.
void ExpectSortArrow(HWND list, int column, bool ascending) {
    HWND header = ListView_GetHeader(list);
    for (int i = 0; i < Header_GetItemCount(header); ++i) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(header, i, &item);
        const int expected = i != column ? 0 : ascending ? HDF_SORTUP : HDF_SORTDOWN;
        // Both arrow bits are compared together, so an arrow left behind on the column sorted
        // before fails the check just as a wrong direction does.
        EXPECT_EQ(item.fmt & (HDF_SORTUP | HDF_SORTDOWN), expected) << "column " << i;
    }
}

TEST_F(WinMainWindow, TheShownFolderIsListedAgainOnAChangeAndOnF5KeepingSelectionAndSort) {
    Sample("Test1.jww");
    Sample("Test2.jww");
    fs::create_directories(source / "sub");
    fs::copy_file(SampleJww() / "3blocks.jww", source / "sub" / "b.jww");
    fs::copy_file(SampleJww() / "Test3.jww", source / "sub" / "c.jww");
    SettingsWrite(ListingSource());
    TMainWindow& f = Start();
    // The folder sub gives no row: the list holds files only.
    ASSERT_EQ(ListCount(f.FileList), 2);
    // One click on the name column gives descending order, and the click near the end of the test
    // turns it back to ascending.
    HeaderClick(f.FileList, 0); // by name, descending
    ExpectSortArrow(f.FileList, 0, false);
    ListSelect(f.FileList, {RowOf(u"Test1.jww")});
    const auto names = [&] {
        std::vector<std::u16string> all;
        for (int i = 0; i < ListCount(f.FileList); ++i) all.push_back(ListCell(f.FileList, i, 0));
        return all;
    };

    fs::copy_file(SampleJww() / fs::path(u"敷地図.jww"), source / fs::path(u"敷地図.jww")); // another program copies a file in
    EXPECT_TRUE(PumpUntil([&] { return ListCount(f.FileList) == 3; }, 5s)) << "the change is seen";
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"敷地図.jww", u"Test2.jww", u"Test1.jww"})) << "still sorted";
    EXPECT_EQ(SelectedNames(), std::vector<std::u16string>{u"Test1.jww"});
    ExpectSortArrow(f.FileList, 0, false);

    Text("a.txt", "x");
    SendMessageW(f.FileList, WM_KEYDOWN, VK_F5, 0); // at once, before the watch's message
    // Three drawings and a.txt. No messages were pumped since the file was written, so F5 alone
    // has to bring the fourth row.
    EXPECT_EQ(ListCount(f.FileList), 4);
    EXPECT_EQ(SelectedNames(), std::vector<std::u16string>{u"Test1.jww"});

    // Ctrl+A selects every row.
    BYTE keys[256] = {};
    // The key message does not carry the state of Ctrl, so it is set in the thread's key table and
    // put back after the message.
    GetKeyboardState(keys);
    const BYTE control = keys[VK_CONTROL];
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(f.FileList, WM_KEYDOWN, 'A', 0);
    keys[VK_CONTROL] = control;
    SetKeyboardState(keys);
    EXPECT_EQ(f.Model.SelectedNames().size(), 4u);
    EXPECT_EQ(ListSelectedRows(f.FileList).size(), 4u);

    // F5 with the focus in the folder tree lists the folder again too.
    Text("b.txt", "x");
    SendMessageW(f.FolderTree->hwndTree(), WM_KEYDOWN, VK_F5, 0);
    EXPECT_EQ(ListCount(f.FileList), 5);
    // b.txt is the fifth row and comes in unselected, while the four rows chosen with Ctrl+A stay
    // selected.
    EXPECT_EQ(f.Model.SelectedNames().size(), 4u);

    // Another folder keeps the chosen sort and its arrow.
    f.FileListMake(WinPath(source / "sub"));
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"c.jww", u"b.jww"}));
    ExpectSortArrow(f.FileList, 0, false);
    HeaderClick(f.FileList, 0);
    ExpectSortArrow(f.FileList, 0, true);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"b.jww", u"c.jww"}));
}

TEST_F(WinMainWindow, AtTheFirstStartTheColumnsTheFilterAndTheStripShowTheirTextsWhole) {
    TMainWindow& f = Start(); // no settings file
    const auto width = [&](int column) { return ListView_GetColumnWidth(f.FileList, column); };
    // A sample text as long as a date with its time gets; the column has to hold it in the list's
    // own font.
    EXPECT_GE(width(3), TextExtent(f.FileList, u"2026/12/15 12:34:56").cx + 8) << "a time shows whole";
    EXPECT_GE(width(0), TextExtent(f.FileList, u"Test2.jww").cx * 2) << "room for a long name";
    EXPECT_GE(width(4), TextExtent(f.FileList, u"9999999").cx + 8);
    for (int i = 0; i < 6; ++i)
        EXPECT_GE(width(i), TextExtent(f.FileList, kFileColumnCaptions[static_cast<std::size_t>(i)]).cx + 8) << i;
    RECT list{};
    GetClientRect(f.FileList, &list);
    int total = 0;
    for (int i = 0; i < 6; ++i) total += width(i);
    // list.right is the width of the client area, so six columns within it need no horizontal
    // scroll bar.
    EXPECT_LE(total, list.right) << "no scrolling sideways at the first start";

    COMBOBOXINFO combo{};
    combo.cbSize = sizeof combo;
    ASSERT_TRUE(GetComboBoxInfo(f.FileKindFilter, &combo));
    // rcItem is the part of the combo box that shows the text, without the arrow button, so each
    // entry has to fit into it.
    for (std::u16string_view entry : kFileKindEntries)
        EXPECT_GE(combo.rcItem.right - combo.rcItem.left, TextExtent(f.FileKindFilter, entry).cx) << U8(std::u16string(entry));

    // The strip's controls lie side by side, none over another.
    const HWND strip[] = {f.FileKindLabel, f.FileKindFilter, f.ChooseOutputFolder, f.OutputFolder, f.OpenSettings,
                          f.TargetNoteLabel, f.TargetKindLabel, f.StartBatch, f.Quit, f.StopBatch,
                          f.StartPdf, f.StartPrint};
    for (HWND a : strip)
        for (HWND b : strip) {
            if (a == b) continue;
            RECT ra{}, rb{}, both{};
            GetWindowRect(a, &ra);
            GetWindowRect(b, &rb);
            // Rectangles that only touch have an empty intersection, so the controls may stand
            // edge to edge.
            EXPECT_FALSE(IntersectRect(&both, &ra, &rb)) << GetDlgCtrlID(a) << " over " << GetDlgCtrlID(b) << " at "
                                                         << both.left << "," << both.top << "-" << both.right << "," << both.bottom;
        }
}

TEST_F(WinMainWindow, TheMemoColumnTakesWhatTheOtherColumnsLeaveAsTheWindowIsResized) {
    // Thirty rows, so that a vertical scroll bar can come and go as the height changes.
    for (int i = 0; i < 30; ++i) Sample("Test1.jww", "plan" + std::to_string(i) + ".jww");
    SettingsWrite(ListingSource());
    TMainWindow& f = Start();
    const auto expectFilled = [&](const char* when) {
        RECT list{};
        GetClientRect(f.FileList, &list);
        int total = 0;
        for (int i = 0; i < 6; ++i) total += ListView_GetColumnWidth(f.FileList, i);
        EXPECT_LE(total, list.right) << when;
        // A vertical scroll bar takes its width from the client area, so up to that much may stay
        // unfilled, but no more.
        EXPECT_GE(total, list.right - GetSystemMetrics(SM_CXVSCROLL)) << when << ": the memo column leaves no room empty";
    };
    expectFilled("at the start");
    RECT window{};
    GetWindowRect(f.Handle, &window);
    // Wider (the list takes three fifths of what the tree leaves), narrower again, and back.
    for (const int width : {700, 300, 0}) {
        // Each size is counted from the first one, so the steps do not add up: 700 wider and 350
        // higher, then 300 and 150, then the size at the start.
        SetWindowPos(f.Handle, nullptr, 0, 0, window.right - window.left + width, window.bottom - window.top + width / 2,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        PumpFor(50ms);
        expectFilled(("wider by " + std::to_string(width)).c_str());
    }
}

// The DPI the screen of this test's Wine prefix has: 96, unless the test runs in a prefix of its
// own with a larger text size, which TINTORA_TEST_DPI names.
UINT ScreenDpiExpected() {
    const char* set = std::getenv("TINTORA_TEST_DPI");
    // A variable that is set but empty counts as not set.
    return set && *set ? static_cast<UINT>(std::atoi(set)) : kLayoutDpi;
}

// The result is in the parent's client coordinates, so a negative left or top means that the
// control sticks out.
RECT PlaceIn(HWND parent, HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::u16string ClassOf(HWND control) {
    wchar_t name[64] = {};
    GetClassNameW(control, name, 64);
    return U(name);
}

// Each control lies inside the parent's client area, a label or button is large enough for its
// text, and no two overlap by more than `shared` pixels (buttons drawn edge on edge share one).
void ExpectLaidOut(HWND parent, const std::vector<HWND>& controls, const std::string& when, int shared = 0) {
    RECT client{};
    GetClientRect(parent, &client);
    for (HWND c : controls) {
        const RECT r = PlaceIn(parent, c);
        const std::string name = when + ": control " + std::to_string(GetDlgCtrlID(c)) + " " + U8(TextGet(c));
        EXPECT_GE(r.left, 0) << name;
        EXPECT_GE(r.top, 0) << name;
        EXPECT_LE(r.right, client.right) << name;
        EXPECT_LE(r.bottom, client.bottom) << name;
        const std::u16string cls = ClassOf(c);
        std::u16string text = TextGet(c);
        // The ampersand only marks the mnemonic and is not drawn, so "(&Y)" has to be measured as
        // "(Y)".
        std::erase(text, u'&');
        // A text that ends in "..." where it has no room (a folder's path) is not cut off.
        const bool ellipsis = (GetWindowLongPtrW(c, GWL_STYLE) & SS_ELLIPSISMASK) != 0 && cls == u"Static";
        // Only labels and buttons are measured. The style bits tested above mean something else on
        // other classes, which is why the class is tested beside them.
        if (text.empty() || ellipsis || (cls != u"Static" && cls != u"Button")) continue;
        const SIZE t = TextExtent(c, text);
        // A check box's or radio button's caption follows its box; a caption of several lines wraps.
        const LONG_PTR style = GetWindowLongPtrW(c, GWL_STYLE);
        // The button types are values of one small field and not bits of their own, so they are
        // masked out and compared whole.
        const LONG_PTR type = style & BS_TYPEMASK;
        const bool boxed = cls == u"Button" && (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX ||
                                                type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON);
        // A multi-line button is taken to have two lines. At a width of 100 pixels a text of 190
        // passes and one of 210 fails, and the button has to be two lines high.
        const int lines = cls == u"Button" && (style & BS_MULTILINE) ? 2 : 1;
        const int box = boxed ? Scale(13, WindowDpi(c)) : 0;
        EXPECT_GE(lines * (r.right - r.left - box), t.cx) << name << ": its text is cut off";
        EXPECT_GE(r.bottom - r.top, lines * t.cy) << name << ": its text is cut off";
    }
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            RECT a = PlaceIn(parent, controls[i]), b = PlaceIn(parent, controls[j]), both{};
            // Shrinks the first rectangle on all sides. With a shared of 1, a control from 0 to 25
            // counts as 1 to 24, so a neighbour that begins at 24 does not overlap it.
            InflateRect(&a, -shared, -shared);
            EXPECT_FALSE(IntersectRect(&both, &a, &b))
                << when << ": " << GetDlgCtrlID(controls[i]) << " over " << GetDlgCtrlID(controls[j]);
        }
}

std::vector<HWND> MainWindowControls(const TMainWindow& f) {
    std::vector<HWND> all = {f.SourceFolderLabel, f.FolderTree->Handle(), f.FileKindLabel, f.FileKindFilter,
                             f.ChooseOutputFolder, f.OutputFolder, f.OpenSettings, f.TargetNoteLabel,
                             f.TargetKindLabel, f.StartBatch, f.Quit, f.StopBatch, f.StartPrint, f.StartPdf,
                             f.FileList, f.StatusBar};
    // A hidden preview has no room of its own to keep, so it joins only while it shows.
    // IsWindowVisible is also false while the main window is hidden, so this list is made after
    // the window is shown.
    if (IsWindowVisible(f.Preview->Handle)) all.push_back(f.Preview->Handle);
    return all;
}

// The font's height a control was given, in pixels.
int FontHeight(HWND control) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
    // A font asked for by its character height has a negative lfHeight, so the sign is turned. One
    // given by its cell height would come out negative and not match.
    return -font.lfHeight;
}

// A portable program keeps its settings beside itself; where that folder cannot be written (a file
// where the folder would be stands for a read-only one, which Wine would write all the same),
// closing says so, once, and still closes.
TEST_F(WinMainWindow, SettingsThatCannotBeWrittenBesideTheProgramAreSaidOnceAtClose) {
    const fs::path readOnly = temp.path() / "読み取り専用";
    std::ofstream(readOnly) << "a file, not a folder";
    // Built by hand and not with Start, because the program's path has to lie under the name that
    // is a file.
    form = std::make_unique<TMainWindow>(&prompts, readOnly / "tintora.exe");
    ASSERT_NE(form->Create(), nullptr);
    form->Show(SW_SHOWNOACTIVATE);
    PumpFor(50ms);
    EXPECT_TRUE(prompts.messages.empty());
    Close();
    ASSERT_EQ(prompts.messages.size(), 1u);
    const std::u16string& text = prompts.messages[0];
    const std::u16string head = u"設定を保存できませんでした：" + WinPath(readOnly) + u"（";
    EXPECT_EQ(U8(text.substr(0, head.size())), U8(head));
    // head ends with the opening bracket, and the 1 stands for the closing one, so a longer text
    // has something between them.
    EXPECT_GT(text.size(), head.size() + 1) << "a reason between the brackets";
    EXPECT_EQ(text.back(), u'）');
    EXPECT_EQ(prompts.icons[0], static_cast<UINT>(MB_ICONERROR));
}

TEST_F(WinMainWindow, ControlsAndTextsScaleWithTheScreensDpiAndNoneIsCutOffOrCoveredAtTheSmallestSize) {
    Sample("Test2.jww");
    SettingsWrite(ListingSource());
    TMainWindow& f = Start();
    const UINT dpi = ScreenDpiExpected();
    ASSERT_EQ(WindowDpi(f.Handle), dpi) << "the prefix's text size reaches the window";
    ASSERT_EQ(f.Dpi(), dpi);
    // The ratio between this screen and the 96 DPI the layout is designed for: 1.5 at 144 DPI.
    const double factor = dpi / 96.0;

    // The controls are their designed sizes times the factor, their text as much larger.
    const struct {
        HWND control;
        int width, height;
    } designed[] = {{f.StartBatch, 106, 46}, {f.Quit, 106, 25},         {f.StopBatch, 75, 23},
                    {f.StartPrint, 75, 22},  {f.OpenSettings, 106, 36}, {f.ChooseOutputFolder, 105, 25}};
    for (const auto& d : designed) {
        const RECT r = PlaceIn(f.Handle, d.control);
        // At 144 DPI the start button of 106 by 46 has to be 159 by 69; one pixel either way is
        // left for rounding.
        EXPECT_NEAR(r.right - r.left, d.width * factor, 1) << U8(TextGet(d.control));
        EXPECT_NEAR(r.bottom - r.top, d.height * factor, 1) << U8(TextGet(d.control));
    }
    HDC screen = GetDC(nullptr);
    // The text is measured first in the font for 96 DPI on the screen's device context, as the
    // base for the ratios below. The old font is selected again before the context is released.
    HGDIOBJ old = SelectObject(screen, UiFont(kLayoutDpi));
    SIZE at96{};
    GetTextExtentPoint32W(screen, L"変換設定", 4, &at96);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    for (HWND c : {f.StartBatch, f.FileKindLabel, f.FileList, f.StatusBar}) {
        HDC dc = GetDC(c);
        HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(c, WM_GETFONT, 0, 0)));
        SIZE here{};
        GetTextExtentPoint32W(dc, L"変換設定", 4, &here);
        SelectObject(dc, previous);
        ReleaseDC(c, dc);
        // Glyphs are fitted to whole pixels and do not grow exactly with the DPI, so the ratio may
        // be off by 12 percent: at 1.5, by 0.18 either way.
        EXPECT_NEAR(here.cx / static_cast<double>(at96.cx), factor, 0.12 * factor) << GetDlgCtrlID(c);
        EXPECT_NEAR(here.cy / static_cast<double>(at96.cy), factor, 0.12 * factor) << GetDlgCtrlID(c);
    }

    // The window of the moment: the test starts it again below.
    const auto expectWhole = [&](const std::string& when) {
        const TMainWindow& w = *form;
        PumpFor(50ms);
        ExpectLaidOut(w.Handle, MainWindowControls(w), when);
        // The list shows its header and a row under it.
        RECT list{}, header{}, row{};
        GetClientRect(w.FileList, &list);
        GetWindowRect(ListView_GetHeader(w.FileList), &header);
        // Needs a row 0, which is why the test puts one drawing into the source folder.
        ASSERT_TRUE(ListView_GetItemRect(w.FileList, 0, &row, LVIR_BOUNDS));
        EXPECT_GE(header.bottom - header.top, TextExtent(w.FileList, u"ファイル名").cy) << when;
        EXPECT_GE(row.bottom - row.top, TextExtent(w.FileList, u"Test2.jww").cy) << when;
        EXPECT_GE(list.bottom, (header.bottom - header.top) + (row.bottom - row.top)) << when;
    };
    expectWhole("as started");

    MINMAXINFO least{};
    // Asks for the smallest size the way Windows does before a resize. ptMinTrackSize includes the
    // frame, while the constants below are compared with the client area, so the window has to
    // have added its frame.
    SendMessageW(f.Handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&least));
    SetWindowPos(f.Handle, nullptr, 0, 0, least.ptMinTrackSize.x, least.ptMinTrackSize.y,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    GetClientRect(f.Handle, &client);
    EXPECT_GE(client.right, kMainWindowMinWidth * factor - 1);
    EXPECT_NEAR(client.bottom, kMainWindowMinHeight * factor, 2);
    expectWhole("at the smallest size");

    // The settings dialog as well; its pen buttons and swatches are drawn edge on edge.
    ASSERT_NE(f.SettingsDialog->Create(f.Handle), nullptr);
    TSettingsDialog& d = *f.SettingsDialog;
    d.Show(source);
    std::vector<HWND> controls;
    // Walks the dialog's direct children, hidden ones included, so a control added later is
    // checked without being named here.
    for (HWND c = GetWindow(d.Handle, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (c != d.IntroLabel && c != d.ButtonBar) controls.push_back(c);
    // The pixel that neighbours may share grows with the DPI as the drawing does.
    ExpectLaidOut(d.Handle, controls, "settings dialog", Scale(1, dpi));
    RECT dialog{};
    GetClientRect(d.Handle, &dialog);
    EXPECT_NEAR(dialog.right, kSettingsDialogWidth * factor, 1);
    EXPECT_NEAR(PlaceIn(d.Handle, d.OkButton).bottom - PlaceIn(d.Handle, d.OkButton).top, 32 * factor, 1);
    for (HWND heading : {d.RedHeading, d.GreenHeading, d.BlueHeading})
        EXPECT_LE(PlaceIn(d.Handle, heading).bottom, PlaceIn(d.Handle, d.ColourEdit(1)).top) << "a heading over its edits";
    SendMessageW(d.Handle, WM_CLOSE, 0, 0);
    Close();

    // A stored window too small for this DPI's controls comes up at the smallest size that shows them.
    TSettingsData tiny = ListingSource();
    tiny.FormWidth = kMainWindowMinWidth / 2;
    tiny.FormHeight = kMainWindowMinHeight / 2;
    SettingsWrite(tiny);
    // f and d ended with Close, so the restarted window gets a reference of its own; expectWhole
    // goes through form and needs no change.
    const TMainWindow& again = Start();
    GetClientRect(again.Handle, &client);
    EXPECT_GE(client.right, kMainWindowMinWidth * factor - 1);
    EXPECT_GE(client.bottom, kMainWindowMinHeight * factor - 1);
    expectWhole("stored too small");
}

TEST_F(WinMainWindow, OnAMonitorOfAnotherDpiTheWindowTakesTheSuggestedPlaceAndLaysItselfOutAgain) {
    Sample("Test2.jww");
    TSettingsData stored = ListingSource();
    stored.FormWidth = 850; // room for the tree as stored beside the strip of buttons, at either DPI
    stored.FormHeight = 500;
    SettingsWrite(stored);
    TMainWindow& f = Start();
    // One and a half times the DPI of the start: 96 goes to 144, and 144 to 216.
    const UINT from = f.Dpi(), to = from * 3 / 2;
    RECT window{};
    GetWindowRect(f.Handle, &window);
    const int panel = f.PanelWidth(), name = ListView_GetColumnWidth(f.FileList, 0);
    const auto move = [&](UINT dpi, RECT suggested) {
        // The message carries the new DPI twice, for x and for y, and a pointer to the suggested
        // rectangle. Sending it stands in for a move to another monitor; the rectangle has to live
        // only as long as the call, which SendMessage waits for.
        SendMessageW(f.Handle, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        PumpFor(50ms);
        RECT now{};
        GetWindowRect(f.Handle, &now);
        EXPECT_TRUE(EqualRect(&now, &suggested)) << now.left << "," << now.top << "-" << now.right << "," << now.bottom;
        EXPECT_EQ(f.Dpi(), dpi);
        const RECT start = PlaceIn(f.Handle, f.StartBatch);
        EXPECT_NEAR(start.right - start.left, Scale(106, dpi), 1);
        EXPECT_NEAR(start.bottom - start.top, Scale(46, dpi), 1);
        for (HWND c : {f.StartBatch, f.FileKindLabel, f.FileList, f.OutputFolder})
            EXPECT_EQ(FontHeight(c), Scale(13, dpi)) << GetDlgCtrlID(c);
        ExpectLaidOut(f.Handle, MainWindowControls(f), "at " + std::to_string(dpi) + " DPI");
    };
    // Same corner, size times to over from: a window 900 pixels wide at 96 DPI is suggested 1350
    // at 144.
    const RECT larger{window.left, window.top,
                      window.left + MulDiv(window.right - window.left, static_cast<int>(to), static_cast<int>(from)),
                      window.top + MulDiv(window.bottom - window.top, static_cast<int>(to), static_cast<int>(from))};
    move(to, larger);
    EXPECT_NEAR(f.PanelWidth(), panel * 1.5, 1) << "the tree keeps its share";
    EXPECT_NEAR(ListView_GetColumnWidth(f.FileList, 0), name * 1.5, 1);
    // Back to the first DPI and place: scaling up and down again may cost a pixel at most.
    move(from, window);
    EXPECT_NEAR(f.PanelWidth(), panel, 1);
    Close();
    EXPECT_NEAR(SettingsRead().PanelWidth, Unscale(panel, from), 1) << "stored in 96-DPI pixels";
}

TEST_F(WinMainWindow, TheChosenFolderShowsOnALightHighlight) {
    SettingsWrite(ListingSource());
    TMainWindow& f = Start();
    HWND tree = f.FolderTree->hwndTree();
    // A tree view draws its selection differently without the focus, so the tree gets it before
    // the colour is read.
    SetFocus(tree);
    HTREEITEM selected = TreeView_GetSelection(tree);
    ASSERT_NE(selected, nullptr);
    TreeView_EnsureVisible(tree, selected);
    // RDW_UPDATENOW paints at once, so the pixel read below is of the selection as it is now.
    RedrawWindow(tree, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    PumpFor(100ms);
    RECT item{};
    ASSERT_TRUE(TreeView_GetItemRect(tree, selected, &item, TRUE));
    HDC dc = GetDC(tree);
    // One pixel in from the corner of the item's text rectangle: inside the highlight and off its
    // border.
    const COLORREF background = GetPixel(dc, item.left + 1, item.top + 1);
    ReleaseDC(tree, dc);
    // Light: each of red, green and blue well above the classic highlight's dark blue.
    EXPECT_GT(GetRValue(background), 150) << std::hex << background;
    EXPECT_GT(GetGValue(background), 150) << std::hex << background;
}

TEST_F(WinMainWindow, TabReachesTheTreeInItsVisualPlaceAndShiftTabGoesBack) {
    Sample("Test2.jww");
    SettingsWrite(ListingSource());
    TMainWindow& f = Start();
    SetForegroundWindow(f.Handle);
    SetActiveWindow(f.Handle);
    const HWND tree = f.FolderTree->hwndTree();
    // "中止" is disabled while no batch runs, so Tab passes it.
    const std::vector<HWND> order = {tree, f.FileList, f.FileKindFilter, f.ChooseOutputFolder, f.OpenSettings,
                                     f.StartBatch, f.Quit, f.StartPdf, f.StartPrint};
    // Turns a handle into its place in the order, so that a failure prints a small number and not
    // a pointer.
    const auto nameOf = [&](HWND control) {
        const auto at = std::find(order.begin(), order.end(), control);
        return at == order.end() ? std::string("another window") : std::to_string(at - order.begin());
    };
    SetFocus(f.FileList);
    ASSERT_EQ(GetFocus(), f.FileList);
    // The focus starts on the list, order[1], so press i has to reach order[(i + 1) % 9]: press 8
    // wraps round to the tree and press 9 is back at the list.
    for (std::size_t i = 1; i <= order.size(); ++i) {
        const HWND from = GetFocus();
        EXPECT_TRUE(DialogKey(f.Handle, from, WM_KEYDOWN, VK_TAB));
        EXPECT_EQ(nameOf(GetFocus()), nameOf(order[(i + 1) % order.size()])) << "Tab from " << nameOf(from);
    }
    ASSERT_EQ(GetFocus(), f.FileList) << "round the whole window";
    EXPECT_TRUE(DialogKey(f.Handle, f.FileList, WM_KEYDOWN, VK_TAB, true));
    EXPECT_EQ(nameOf(GetFocus()), nameOf(tree)) << "Shift+Tab from the list";
    EXPECT_TRUE(DialogKey(f.Handle, tree, WM_KEYDOWN, VK_TAB, true));
    EXPECT_EQ(nameOf(GetFocus()), nameOf(f.StartPrint)) << "Shift+Tab from the tree";
    // The arrow keys stay the tree's own: it moves its selection, the focus stays.
    EXPECT_EQ(SendMessageW(tree, WM_GETDLGCODE, VK_DOWN, 0) & DLGC_WANTARROWS, DLGC_WANTARROWS);
}

TEST_F(WinMainWindow, AltXDuringABatchAsksFirstNoGoesOnAndYesStopsItAndCloses) {
    // Enough files that the batch is still running when Alt+X arrives; the ASSERTs on BatchRunning
    // make sure of it.
    constexpr int kFiles = 200;
    TMainWindow& f = StartWithDrawingsSelected(kFiles);

    prompts.askAnswer = false;
    ButtonClick(f.StartBatch);
    ASSERT_TRUE(f.Model.BatchRunning());
    // The navigation looks for the control whose mnemonic is x and presses it, so the key works
    // though the focus is given as the list.
    EXPECT_TRUE(DialogKey(f.Handle, f.FileList, WM_SYSCHAR, 'x'));
    ASSERT_EQ(prompts.questions.size(), 1u) << "Alt+X is 終了's";
    EXPECT_EQ(U8(prompts.questions[0]), U8(u"処理中です。中止して終了しますか？"));
    EXPECT_TRUE(IsWindow(f.Handle)) << "no: the window stays";
    ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(f.StartBatch) != FALSE; }, 60s));
    EXPECT_EQ(U8(f.StatusBarText()), U8(u"200個のファイルを変換しました。")) << "and the batch went on to its end";
    EXPECT_EQ(std::distance(fs::directory_iterator(output), fs::directory_iterator()), kFiles);

    // Yes: stopped as "中止" stops it, the files written so far whole, then the window closes.
    const fs::path second = temp.path() / "出力2";
    fs::create_directories(second);
    f.OnOutputFolderChosen(WinPath(second));
    prompts.askAnswer = true;
    const std::size_t results = prompts.results.size();
    ButtonClick(f.StartBatch);
    ASSERT_TRUE(f.Model.BatchRunning());
    EXPECT_TRUE(DialogKey(f.Handle, f.FileList, WM_SYSCHAR, 'x'));
    EXPECT_EQ(prompts.questions.size(), 2u);
    // The handle is null as soon as the key has been handled, with no pumping by the test, so
    // stopping the batch and closing the window both happen within that call.
    EXPECT_EQ(f.Handle, nullptr) << "yes: the window has closed";
    // The window has closed by itself, so only the object is released; TearDown then finds form
    // null and sends no second WM_CLOSE.
    form.reset();
    int written = 0;
    for (const auto& entry : fs::directory_iterator(second)) {
        const fs::path whole = output / entry.path().filename();
        ASSERT_TRUE(fs::exists(whole)) << "only outputs, no unfinished files: " << entry.path();
        EXPECT_EQ(fs::file_size(entry.path()), fs::file_size(whole)) << "written whole";
        ++written;
    }
    EXPECT_LT(written, kFiles) << "stopped before its end";
    EXPECT_EQ(prompts.results.size(), results) << "no result list for a window that has gone";
    EXPECT_EQ(SettingsRead().OutputFolder, WinPath(second)) << "the settings were written as on any closing";
}

// The names of the tree's items under item, as they show.
std::vector<std::u16string> TreeChildren(HWND tree, HTREEITEM item) {
    std::vector<std::u16string> names;
    // Sees only the items that are in the tree. A folder that has not been opened may give none
    // even if it has subfolders on the disk.
    for (HTREEITEM child = TreeView_GetChild(tree, item); child; child = TreeView_GetNextSibling(tree, child)) {
        wchar_t text[MAX_PATH] = {};
        TVITEMW tvi{};
        tvi.mask = TVIF_TEXT | TVIF_HANDLE;
        tvi.hItem = child;
        tvi.pszText = text;
        tvi.cchTextMax = MAX_PATH;
        TreeView_GetItem(tree, &tvi);
        names.push_back(U(text));
    }
    return names;
}

bool Has(const std::vector<std::u16string>& names, const std::u16string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_F(WinMainWindow, TheTreeFollowsTheDiskOnF5OnOpeningAFolderAndForTheShownFoldersParent) {
    Sample("Test2.jww");
    SettingsWrite(ListingSource());
    TMainWindow& f = Start();
    const HWND tree = f.FolderTree->hwndTree();
    const HTREEITEM shown = TreeView_GetSelection(tree);
    ASSERT_NE(shown, nullptr);
    const HTREEITEM parent = TreeView_GetParent(tree, shown);
    // The fixture's folder under the name the system gave it.
    ASSERT_TRUE(Has(TreeChildren(tree, parent), TextFromPath(source.filename())));
    ASSERT_FALSE(Has(TreeChildren(tree, parent), u"新しい図面"));

    // Made by another program after the start; F5 reads the tree again.
    fs::create_directories(temp.path() / u8"新しい図面");
    fs::create_directories(source / u8"平面図");
    SendMessageW(tree, WM_KEYDOWN, VK_F5, 0);
    EXPECT_TRUE(Has(TreeChildren(tree, parent), u"新しい図面"));
    // Item handles are compared, so F5 has to update the tree in place. If it were built anew,
    // shown and parent would name items that are gone, and the test goes on using both.
    EXPECT_EQ(TreeView_GetSelection(tree), shown) << "the shown folder stays selected";
    TreeView_Expand(tree, shown, TVE_EXPAND);
    EXPECT_EQ(TreeChildren(tree, shown), std::vector<std::u16string>{u"平面図"}) << "opening the folder reads it";

    // Closing and opening again reads it again; a folder gone goes.
    SendMessageW(tree, WM_KEYDOWN, VK_SUBTRACT, 0);
    fs::create_directories(source / u8"立面図");
    fs::remove(source / u8"平面図");
    // No messages are pumped after the change on the disk, so only this opening can bring it into
    // the tree.
    SendMessageW(tree, WM_KEYDOWN, VK_ADD, 0);
    EXPECT_EQ(TreeChildren(tree, shown), std::vector<std::u16string>{u"立面図"});

    // The shown folder's parent is watched: a new sibling appears without F5.
    fs::create_directories(temp.path() / u8"断面図");
    EXPECT_TRUE(PumpUntil([&] { return Has(TreeChildren(tree, parent), u"断面図"); }, 5s));
    // The new sibling belongs to the tree alone; the list still shows the one drawing of the
    // source folder.
    EXPECT_EQ(ListCount(f.FileList), 1);
}

TEST_F(WinMainWindow, AWindowLeftMaximisedComesBackMaximisedWithItsNormalPlaceKept) {
    TMainWindow& f = Start();
    RECT normal{};
    // Taken before the window is maximised, as this is the place that has to come through each
    // restart below.
    GetWindowRect(f.Handle, &normal);
    ShowWindow(f.Handle, SW_MAXIMIZE);
    PumpFor(50ms);
    ASSERT_TRUE(IsZoomed(f.Handle));
    Close();
    const TSettingsData kept = SettingsRead();
    EXPECT_TRUE(kept.Maximized);
    EXPECT_EQ(kept.FormLeft, normal.left) << "the place it comes back to when restored";
    EXPECT_EQ(kept.FormTop, normal.top);

    // Maximised again, over the same normal place, which restoring brings back and the next
    // closing keeps.
    const auto placementOf = [](HWND window) {
        WINDOWPLACEMENT placement{};
        // GetWindowPlacement needs the length set. The rectangle it gives is in workspace
        // coordinates, which agree with those of GetWindowRect as long as no taskbar takes the top
        // or left edge.
        placement.length = sizeof placement;
        GetWindowPlacement(window, &placement);
        return placement.rcNormalPosition;
    };
    TMainWindow& again = Start();
    EXPECT_TRUE(IsZoomed(again.Handle));
    RECT screen{};
    GetWindowRect(again.Handle, &screen);
    EXPECT_GT(screen.right - screen.left, normal.right - normal.left) << "as large as the screen";
    const RECT back = placementOf(again.Handle);
    EXPECT_EQ(back.left, normal.left);
    EXPECT_EQ(back.top, normal.top);
    EXPECT_EQ(back.right - back.left, normal.right - normal.left);
    EXPECT_EQ(back.bottom - back.top, normal.bottom - normal.top);
    Close();
    const TSettingsData twice = SettingsRead();
    EXPECT_TRUE(twice.Maximized);
    // The whole file is compared, so a start and a close with nothing done in between may not
    // shift a single setting.
    EXPECT_EQ(SettingsFileText(twice), SettingsFileText(kept));

    // Restored, it goes to that normal place.
    TMainWindow& restoring = Start();
    ASSERT_TRUE(IsZoomed(restoring.Handle));
    ShowWindow(restoring.Handle, SW_RESTORE);
    PumpFor(50ms);
    RECT restored{};
    GetWindowRect(restoring.Handle, &restored);
    EXPECT_EQ(restored.left, normal.left);
    EXPECT_EQ(restored.top, normal.top);
    EXPECT_EQ(restored.right - restored.left, normal.right - normal.left);
    EXPECT_EQ(restored.bottom - restored.top, normal.bottom - normal.top);
    Close();

    // Left at its normal size: it comes back so.
    TSettingsData normalSize = kept;
    // The same settings with only the flag changed, so the flag alone decides how the window comes
    // up.
    normalSize.Maximized = false;
    SettingsWrite(normalSize);
    TMainWindow& third = Start();
    EXPECT_FALSE(IsZoomed(third.Handle));
    Close();
    EXPECT_FALSE(SettingsRead().Maximized);
}

TEST_F(WinMainWindow, TheTreeComesBackAtItsLeftEdgeWithTheChosenFolderInView) {
    fs::path deep = source;
    // Twelve long names inside one another, ending in a to l, make the chosen item start far to
    // the right of what the narrowest panel shows.
    for (int level = 0; level < 12; ++level) deep /= u8"とても長い名前のフォルダ" + std::u8string(1, char8_t('a' + level));
    fs::create_directories(deep);
    // Forty siblings, folder100 to folder139, make the tree longer than the lowest window shows,
    // so the chosen folder has to be scrolled into view.
    for (int i = 0; i < 40; ++i) fs::create_directories(temp.path() / ("folder" + std::to_string(100 + i)));
    TSettingsData s;
    s.preFolder = WinPath(deep);
    s.PanelWidth = kPanelMinWidth;
    s.FormHeight = kMainWindowMinHeight;
    SettingsWrite(s);
    TMainWindow& f = Start();
    const HWND tree = f.FolderTree->hwndTree();
    const HTREEITEM selected = TreeView_GetSelection(tree);
    ASSERT_NE(selected, nullptr);
    // A tree view that is told to show a deep item may scroll sideways as well, so a position of 0
    // does not come by itself.
    EXPECT_EQ(GetScrollPos(tree, SB_HORZ), 0) << "scrolled to its left edge";
    RECT item{}, client{};
    ASSERT_TRUE(TreeView_GetItemRect(tree, selected, &item, TRUE));
    GetClientRect(tree, &client);
    EXPECT_GE(item.top, 0) << "the chosen folder in view";
    EXPECT_LE(item.bottom, client.bottom);
}

// The restored window, its frame and its status bar included, lies inside the work area of its
// monitor, at every DPI (win.dpi144 runs this at 150 %).
TEST_F(WinMainWindow, TheRestoredWindowLiesInsideTheWorkAreaWithItsFrameAndStatusBar) {
    RECT work{};
    // The work area is the screen without the taskbar, so it is a narrower bound than the virtual
    // screen used in the tests above.
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    const UINT dpi = WindowDpi(nullptr);
    // The first top leaves only 40 pixels below it, so the window has to move up. The second is
    // already the highest place, so there the size itself has to give way.
    for (const int top : {static_cast<int>(work.bottom) - 40, static_cast<int>(work.top)}) {
        TSettingsData s;
        s.FormTop = top;
        s.FormLeft = work.left;
        // As high as the work area in layout pixels, and more: the frame must still fit.
        s.FormHeight = Unscale(work.bottom - work.top, dpi);
        s.FormWidth = Unscale(work.right - work.left, dpi) + 50;
        SettingsWrite(s);
        TMainWindow& f = Start();
        RECT window{}, bar{};
        GetWindowRect(f.Handle, &window);
        GetWindowRect(f.StatusBar, &bar);
        EXPECT_GE(window.top, work.top) << top;
        EXPECT_LE(window.bottom, work.bottom) << top;
        EXPECT_LE(window.right, work.right) << top;
        EXPECT_LE(bar.bottom, work.bottom) << top;
        // A bar without height would pass the check above, so its height is checked too.
        EXPECT_GT(bar.bottom - bar.top, 0);
        Close();
    }
}

TEST_F(WinMainWindow, TheResultListIsTitledByTheBatchsKindAndItsReasonsShowWhateverTheNames) {
    TMainWindow& f = Start();
    // 120 wide characters, far more than the name column can show, so the name would push the
    // reason out of the list if it were given its full width.
    const std::u16string longName = std::u16string(120, u'長') + u".jww";
    for (const auto& [kind, title] : {std::pair{TBatchKind::Conversion, u"変換の結果"}, std::pair{TBatchKind::Pdf, u"PDF出力の結果"},
                                      std::pair{TBatchKind::Print, u"印刷の結果"}}) {
        TBatchSummary summary;
        summary.Kind = kind;
        TConvertResult failed;
        failed.FileName = longName;
        failed.Outcome = TConvertOutcome::SourceMissing;
        failed.Kind = kind;
        summary.Failed.push_back(failed);
        summary.NotConverted = 1;
        TBatchResultWindow result(summary);
        ASSERT_NE(result.Create(f.Handle), nullptr);
        EXPECT_EQ(U8(ControlText(result.Handle)), U8(title));
        // At its first size and narrowed: the reason column starts inside the list and keeps its room.
        for (const int width : {0, 420}) {
            if (width) {
                // Paints what is due before the resize, so that the update regions found below
                // come from the resize alone.
                UpdateWindow(result.Handle);
                SetWindowPos(result.Handle, nullptr, 0, 0, Scale(width, WindowDpi(result.Handle)), 300,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                // The buttons that moved are to be drawn again where they went.
                EXPECT_TRUE(GetUpdateRect(result.ButtonCopy, nullptr, FALSE));
                EXPECT_TRUE(GetUpdateRect(result.ButtonClose, nullptr, FALSE));
                PumpFor(20ms);
            }
            RECT list{};
            GetClientRect(result.ListResult, &list);
            const int name = ListView_GetColumnWidth(result.ListResult, 0);
            const int reason = ListView_GetColumnWidth(result.ListResult, 1);
            EXPECT_LE(name + reason, list.right) << "the long name gives way, width " << width;
            // The reason keeps at least a third of the list; the name gets what is left and is cut
            // off in the view only, as the cell's text is still whole below.
            EXPECT_GE(reason, list.right / 3) << width;
        }
        EXPECT_EQ(U8(ListCell(result.ListResult, 0, 0)), U8(longName));
        ButtonClick(result.ButtonClose);
    }
}

// After the result list closes, the main window is the active one again: its next click is
// the user's, not spent on activating it.
TEST_F(WinMainWindow, TheMainWindowIsActiveAgainWhenTheResultListCloses) {
    TMainWindow& f = Start();
    SetForegroundWindow(f.Handle);
    SetActiveWindow(f.Handle);
    PumpFor(50ms);
    ASSERT_EQ(GetActiveWindow(), f.Handle);
    // The timer's callback is a plain function, so its lambda cannot capture anything. The static
    // pointer is how it reaches the window.
    static TBatchResultWindow* shown;
    TBatchSummary summary;
    TBatchResultWindow result(summary);
    shown = &result;
    // Set before ShowModal, which returns only once the list is closed; its message loop is what
    // runs the timer's callback.
    ASSERT_NE(SetTimer(nullptr, 0, 100,
                       [](HWND, UINT, UINT_PTR id, DWORD) {
                           // The timer repeats until it is killed, so this comes before the click,
                           // or it could fire again after the list has closed.
                           KillTimer(nullptr, id);
                           ButtonClick(shown->ButtonClose);
                       }),
              0u);
    result.ShowModal(f.Handle);
    PumpFor(50ms);
    EXPECT_EQ(GetActiveWindow(), f.Handle);
    EXPECT_TRUE(IsWindowEnabled(f.Handle));
}


// "PDF出力": the selected drawings as PDF through the window, one each or, with the merge
// setting, one for all. The host's PDF tools check the files when PdfHostCheck.cmake runs this.
class WinMainWindowPdf : public WinMainWindow {
protected:
    // Writes PDFs of what is selected; the summary of the batch once it has ended.
    TBatchSummary WritePdfs() {
        const std::size_t before = prompts.results.size();
        ButtonClick(form->StartPdf);
        EXPECT_FALSE(IsWindowEnabled(form->StartPdf));
        EXPECT_TRUE(PumpUntil([&] { return IsWindowEnabled(form->StartPdf) != FALSE; }));
        EXPECT_TRUE(IsWindowEnabled(form->StartBatch));
        return prompts.results.size() > before ? prompts.results.back() : TBatchSummary{};
    }
    // The PDFs in the output folder, each begun as a PDF 1.7 file.
    std::set<std::u16string> WrittenPdfs() {
        std::set<std::u16string> names;
        for (const auto& entry : fs::directory_iterator(output)) {
            names.insert(TextFromPath(entry.path().filename()));
            // Nine bytes without a closing zero, so the string below is built with its length. A
            // shorter file already fails on the count that was read.
            unsigned char head[9] = {};
            EXPECT_EQ(FileReadHead(entry.path(), head, sizeof head), 9);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(head), 9), "%PDF-1.7\n") << U8(TextFromPath(entry.path()));
        }
        return names;
    }
};

TEST_F(WinMainWindowPdf, TwoSelectedDrawingsGiveTwoPdfsAndWithTheMergeSettingOne) {
    Sample("Test2.jww");
    Sample("敷地図.jww");
    // Listed but not selected: no PDF of it may turn up in either run.
    Sample("Test3.jww");
    TSettingsData s = ListingSource();
    s.OutputFolder = WinPath(output);
    SettingsWrite(s);
    TMainWindow& f = Start();
    ListSelect(f.FileList, {RowOf(u"Test2.jww"), RowOf(u"敷地図.jww")});

    const TBatchSummary each = WritePdfs();
    EXPECT_EQ(each.Kind, TBatchKind::Pdf);
    EXPECT_EQ(each.Converted, 2);
    EXPECT_TRUE(each.Failed.empty());
    EXPECT_EQ(U8(f.StatusBarText()), U8(BatchStatusText(each)));
    EXPECT_EQ(WrittenPdfs(), (std::set<std::u16string>{u"Test2.pdf", u"敷地図.pdf"}));

    // What the settings dialog's merge choice sets: one document, named after the source folder.
    f.Model.Colors.PdfMerged = true;
    const TBatchSummary merged = WritePdfs();
    // The count is of drawings and not of files: two are converted although they go into one
    // document.
    EXPECT_EQ(merged.Converted, 2);
    const fs::path all = MergedPdfPath(WinPath(source), WinPath(output));
    const std::u16string mergedName = TextFromPath(source.filename()) + u".pdf";
    EXPECT_EQ(TextFromPath(all.filename()), mergedName);
    // The PDFs of the first run are still there, so the merging run adds its one document and
    // leaves the others alone.
    EXPECT_EQ(WrittenPdfs(), (std::set<std::u16string>{u"Test2.pdf", u"敷地図.pdf", mergedName}));

    // Without a folder set for the host's tools, the test ends with the checks above.
    if (!HostCheckFolder().empty()) {
        LeaveForHostCheck(output / u8"Test2.pdf", "window-each-1", {});
        LeaveForHostCheck(output / u8"敷地図.pdf", "window-each-2", {1, -1, {}, {"[0]", "0-0 敷地"}});
        LeaveForHostCheck(all, "window-merged", {2, -1, {}, {"0-5 切妻屋根", "0-0 敷地"}});
    }
}

} // namespace
} // namespace tintora::test
