/*
 * Drives the window model without a window: a fixture lists a small folder through
 * TMainWindowModel, and the tests then sort, select, filter, relist and open it and read colours
 * from a drawing, checking rows and status texts. The layout tests need no fixture and check plain
 * arithmetic on rectangles, panes and columns. The batch tests start work on a second thread,
 * which reports into a recorder guarded by a mutex; the test reads the recorder after BatchWait. A
 * batch follows a fixed order: list, select, set the output folder for a conversion, start, wait,
 * read the summary.
 */
#include <algorithm>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "AppTestSupport.h"
#include "WindowLayout.h"
#include "MainWindowModel.h"
#include "PrintTestSupport.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;

namespace {

// A window model over a folder of five files that differ in every column but kind, memo and
// version, where some are equal.
class Model : public ::testing::Test {
protected:
    // A skip or a failed assertion here keeps the test body from running, so the tests may take
    // the five rows for granted.
    void SetUp() override {
        if (!fs::is_directory(SamplesDir() / "jww") || !fs::is_directory(SamplesDir() / "jws"))
            GTEST_SKIP() << "no samples in " << SamplesDir();
        fs::create_directories(src);
        fs::copy_file(SamplesDir() / "jww" / "Test2.jww", src / "Test2.jww");       // 19539, 600, a memo
        fs::copy_file(SamplesDir() / "jww" / "out1_in2.jww", src / "out1_in2.bak"); // 17809, 700
        fs::copy_file(SamplesDir() / "jws" / "IL40.jws", src / "IL40.jws");         // 546, 351
        // The samples are read-only, and Windows will not remove a read-only copy.
        for (const char* name : {"Test2.jww", "out1_in2.bak", "IL40.jws"})
            fs::permissions(src / name, fs::perms::owner_write, fs::perm_options::add);
        // The sizes 1200 and 900 are picked for the sort tests: as text "1200" comes before "900",
        // as numbers after it.
        WriteText(src / "a.txt", std::string(1200, 'x'));
        WriteText(src / "B.TXT", std::string(900, 'x'));
        // Modified one day apart, oldest first in this order.
        const auto now = fs::file_time_type::clock::now();
        // Counts down once per file: IL40.jws becomes 10 days old, Test2.jww 9, a.txt 8,
        // out1_in2.bak 7 and B.TXT 6. This has to come after the files are written, since writing
        // would renew their times.
        int day = 10;
        for (const char* name : {"IL40.jws", "Test2.jww", "a.txt", "out1_in2.bak", "B.TXT"})
            fs::last_write_time(src / name, now - std::chrono::hours(24 * day--));
        // Tests expect WorkFolder() to be empty while src lies inside dir, so the model's work
        // folder cannot be dir itself.
        model.WorkFolderSet(dir.path());
        model.DocumentsCreate();
        ASSERT_TRUE(model.FileListMake(PathText(src), sinks));
    }
    // The texts of one column in row order. Column 0 is the Caption and the SubItems follow,
    // shifted by one: the size is Column(4) but SubItems[3].
    std::vector<std::u16string> Column(int column) const {
        std::vector<std::u16string> texts;
        for (const TFileRow& row : model.Rows())
            texts.push_back(row.Column(column));
        return texts;
    }
    // Selects by name, because row numbers change with each sort or listing. The row numbers go in
    // ascending whatever the order of the names, a name that is not listed is passed over, and the
    // former selection is replaced.
    void Select(const std::vector<std::u16string>& names) {
        std::vector<std::size_t> rows;
        for (std::size_t i = 0; i < model.Rows().size(); ++i)
            if (std::find(names.begin(), names.end(), model.Rows()[i].Caption) != names.end())
                rows.push_back(i);
        model.SelectRows(rows);
    }
    // Orders by code unit with no case folding, so capitals come first: "IL40.jws" before "a.txt".
    // Expected lists compared with it must be written in that order.
    static std::vector<std::u16string> Sorted(std::vector<std::u16string> names) {
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared before src, which is built from its path. Members are destroyed in reverse order,
    // so the model is gone before the folder object is.
    TempDir dir;
    fs::path src = dir.path() / "src";
    TMainWindowModel model;
    RecordingSinks sinks;
};

} // namespace

TEST_F(Model, ListsWithProbeResults) {
    EXPECT_EQ(model.preFolder(), PathText(src));
    EXPECT_EQ(sinks.statusTexts.back(), u"ファイル検索しました（ファイル数：5）");
    // Looked up by name so that the check does not depend on the row order.
    const auto test2 = std::find_if(model.Rows().begin(), model.Rows().end(),
                                    [](const TFileRow& r) { return r.Caption == u"Test2.jww"; });
    ASSERT_NE(test2, model.Rows().end());
    EXPECT_EQ(test2->SubItems[0], u".jww");
    EXPECT_EQ(test2->SubItems[1], u"日影図ＴＥＳＴ用データ（切妻屋根）");
    EXPECT_EQ(test2->SubItems[3], u"19539");
    EXPECT_EQ(test2->SubItems[4], u"600");
}

TEST_F(Model, SortsRowsByEveryColumnBothWays) {
    // Ascending order of each column's texts; equal texts may come in any order.
    const std::vector<std::vector<std::u16string>> ascending = {
        {u"a.txt", u"B.TXT", u"IL40.jws", u"out1_in2.bak", u"Test2.jww"}, // only a to z folded
        {u".bak", u".jws", u".jww", u".txt", u".txt"},
        {u"", u"", u"", u"", u"日影図ＴＥＳＴ用データ（切妻屋根）"},
        {},                                            // the times: checked by the files' ages below
        {u"546", u"900", u"1200", u"17809", u"19539"}, // sizes as numbers
        {u"", u"", u"351", u"600", u"700"},            // versions as text
    };
    const std::vector<std::u16string> byAge = {u"IL40.jws", u"Test2.jww", u"a.txt", u"out1_in2.bak",
                                               u"B.TXT"};
    // Selected once before any click; the selection must then survive all twelve sorts below.
    Select({u"a.txt", u"IL40.jws"});
    for (int column = 0; column < 6; ++column) {
        // The direction turns with every click, whichever column is clicked, so two clicks show
        // each column once down and once up.
        for (int click = 0; click < 2; ++click) {
            model.ColumnClick(column);
            EXPECT_EQ(model.Sort().Sort1, column);
            const bool descending = model.Sort().Sort2 == 1;
            // Times depend on when the test runs, so for column 3 the file names are compared with
            // the order of age instead of the texts.
            std::vector<std::u16string> expected =
                column == 3 ? byAge : ascending[static_cast<std::size_t>(column)];
            if (descending) std::reverse(expected.begin(), expected.end());
            // Comparing the column's own texts leaves ties harmless: the two ".txt" rows may swap
            // without changing the result.
            EXPECT_EQ(Column(column == 3 ? 0 : column), expected)
                << "column " << column << (descending ? " down" : " up");
            // Whole rows move, with their selection.
            for (const TFileRow& row : model.Rows())
                if (row.Caption == u"a.txt") {
                    // The size must still belong to its name; a sort that moved one column's texts
                    // alone would fail here.
                    EXPECT_EQ(row.SubItems[3], u"1200");
                }
            EXPECT_EQ(Sorted(model.SelectedNames()), (std::vector<std::u16string>{u"IL40.jws", u"a.txt"}));
        }
    }
    // The first click after start sorts descending; each click turns the direction.
    TMainWindowModel fresh;
    // This model has listed nothing, so a click must also work without rows.
    fresh.ColumnClick(2);
    EXPECT_EQ(fresh.Sort().Sort2, 1);
    fresh.ColumnClick(4);
    EXPECT_EQ(fresh.Sort().Sort2, 0);
}

// Rows come by name until the user sorts by a column; a chosen sort holds for every later
// listing, of this folder or another, until it is reset.
TEST_F(Model, NameOrderUntilAColumnIsChosenThenThatSortAcrossListings) {
    const std::vector<std::u16string> byName = {u"a.txt", u"B.TXT", u"IL40.jws", u"out1_in2.bak", u"Test2.jww"};
    // Case is folded for the name order: by plain code units B.TXT would come before a.txt.
    EXPECT_EQ(Column(0), byName);
    model.ColumnClick(4); // sizes, descending
    const std::vector<std::u16string> bySizeDown = {u"Test2.jww", u"out1_in2.bak", u"a.txt", u"B.TXT", u"IL40.jws"};
    EXPECT_EQ(Column(0), bySizeDown);
    // The listing itself yields rows by name, so the order by size seen next shows that the chosen
    // sort was applied again.
    ASSERT_TRUE(model.FileListMake(PathText(src), sinks));
    EXPECT_EQ(Column(0), bySizeDown);
    const fs::path other = dir.path() / "other";
    fs::create_directories(other);
    WriteText(other / "big.txt", std::string(3000, 'x'));
    WriteText(other / "Small.txt", std::string(5000, 'x'));
    WriteText(other / "mid.txt", std::string(100, 'x'));
    ASSERT_TRUE(model.FileListMake(PathText(other), sinks));
    EXPECT_EQ(Column(0), (std::vector<std::u16string>{u"Small.txt", u"big.txt", u"mid.txt"}));
    EXPECT_EQ(model.Sort().Sort1, 4);
    EXPECT_EQ(model.Sort().Sort2, 1) << "listing turns no direction";
    // The folder is listed again before the order is checked, so what is tested is the effect of
    // the reset on the next listing.
    model.SortReset();
    ASSERT_TRUE(model.FileListMake(PathText(other), sinks));
    // Sizes would give another order here (5000, 3000, 100 downwards), so this result can only
    // come from the names.
    EXPECT_EQ(Column(0), (std::vector<std::u16string>{u"big.txt", u"mid.txt", u"Small.txt"}));
    ASSERT_TRUE(model.FileListMake(PathText(src), sinks));
    EXPECT_EQ(Column(0), byName);
}

TEST_F(Model, FilterAndSelectionAcrossRelisting) {
    Select({u"a.txt", u"Test2.jww", u"B.TXT"});
    model.ColumnClick(4);
    // The same folder again, with a new file and one selected file gone: the names stay selected.
    WriteText(src / "new.txt", "n");
    fs::remove(src / "B.TXT");
    ASSERT_TRUE(model.FileListMake(PathText(src), sinks));
    // Five again: one file was added and one removed.
    EXPECT_EQ(model.Rows().size(), 5u);
    EXPECT_EQ(Sorted(model.SelectedNames()), (std::vector<std::u16string>{u"Test2.jww", u"a.txt"}));

    // The pattern takes .jws and .jww but not .bak, so the drawing named out1_in2.bak drops out.
    // a.txt was selected and is no longer listed, so its name leaves the selection too.
    model.FileKindIndex = 1; // *.jw?
    ASSERT_TRUE(model.FileListMake(PathText(src), sinks));
    std::vector<std::u16string> names;
    for (const TFileRow& row : model.Rows())
        names.push_back(row.Caption);
    EXPECT_EQ(Sorted(names), (std::vector<std::u16string>{u"IL40.jws", u"Test2.jww"}));
    EXPECT_EQ(model.SelectedNames(), std::vector<std::u16string>{u"Test2.jww"});
    model.FileKindIndex = 2; // *.jww
    ASSERT_TRUE(model.FileListMake(PathText(src), sinks));
    EXPECT_EQ(model.Rows().size(), 1u);
    EXPECT_EQ(sinks.statusTexts.back(), u"ファイル検索しました（ファイル数：1）");

    // Another folder starts with nothing selected; a missing one lists nothing and says so.
    fs::create_directories(dir.path() / "other");
    // The copy bears the name of a file selected in src, so the empty selection below shows that
    // names are not carried from one folder to another.
    fs::copy_file(src / "Test2.jww", dir.path() / "other" / "Test2.jww");
    ASSERT_TRUE(model.FileListMake(PathText(dir.path() / "other"), sinks));
    EXPECT_EQ(model.Rows().size(), 1u);
    EXPECT_TRUE(model.SelectedNames().empty());
    EXPECT_FALSE(model.FileListMake(PathText(dir.path() / "gone"), sinks));
    // The rows of the folder listed before must go too, or the window would show files that do not
    // belong to the folder asked for.
    EXPECT_TRUE(model.Rows().empty());
    EXPECT_EQ(sinks.statusTexts.back(), u"参照フォルダが存在しません。");
}

TEST_F(Model, TheChosenSortHoldsForTheNextListing) {
    model.ColumnClick(4); // sizes, descending
    const std::vector<std::u16string> bySize = {u"19539", u"17809", u"1200", u"900", u"546"};
    EXPECT_EQ(Column(4), bySize);
    // The same folder again, with a file that sorts in the middle.
    WriteText(src / "mid.txt", std::string(1000, 'x'));
    // The new file's 1000 bytes belong between 1200 and 900, a place it would not get if sizes
    // were compared as text.
    ASSERT_TRUE(model.FileListMake(PathText(src), sinks));
    EXPECT_EQ(Column(4), (std::vector<std::u16string>{u"19539", u"17809", u"1200", u"1000", u"900", u"546"}));
    // Another folder, listed in the same order.
    const fs::path other = dir.path() / "other";
    fs::create_directories(other);
    for (const auto& [name, size] : {std::pair{"s.txt", 10}, {"l.txt", 3000}, {"m.txt", 200}})
        WriteText(other / name, std::string(static_cast<std::size_t>(size), 'x'));
    ASSERT_TRUE(model.FileListMake(PathText(other), sinks));
    EXPECT_EQ(Column(4), (std::vector<std::u16string>{u"3000", u"200", u"10"}));
    EXPECT_EQ(model.Sort().Sort1, 4);
    EXPECT_EQ(model.Sort().Sort2, 1);
}

TEST_F(Model, NoFolderChosenSaysWhatToDo) {
    for (const std::u16string folder : {u"", u"  "}) {
        EXPECT_FALSE(model.FileListMake(folder, sinks));
        // SetUp left five rows, so the first pass also shows that an empty folder name clears an
        // earlier listing.
        EXPECT_TRUE(model.Rows().empty());
        EXPECT_EQ(sinks.statusTexts.back(), kNoFolderChosenStatus);
    }
    EXPECT_EQ(kNoFolderChosenStatus, u"左のツリーでフォルダを選んでください");
}

TEST_F(Model, OpenChecksInTheirOrder) {
    // The folder exists here, so the missing selection is what is reported.
    const TOpenRequest none = model.OpenCheck();
    EXPECT_EQ(none.Check, TOpenCheck::NoSelection);
    EXPECT_EQ(none.Message, u"ファイルを指示して下さい。");
    EXPECT_EQ(none.Status, none.Message);
    EXPECT_FALSE(none.Beep);

    Select({u"a.txt", u"Test2.jww"});
    const TOpenRequest open = model.OpenCheck();
    EXPECT_EQ(open.Check, TOpenCheck::Ok);
    EXPECT_TRUE(open.Message.empty());
    // With two files selected one path is opened, that of the first selected name. The name is
    // asked of the model, so the test does not rest on the row order.
    const std::u16string first = model.SelectedNames().front();
    EXPECT_EQ(open.Path, PathText(src / PathFromText(first)));
    EXPECT_EQ(open.Status, u"ファイル「" + open.Path + u"」");
    EXPECT_EQ(open.NoProgramStatus, u"ファイル「" + open.Path + u"」を開くプログラムが見つかりません");

    // The model does not list again after this, so its rows and selection are still there; the
    // folder itself has to be looked at when opening.
    fs::remove_all(src);
    const TOpenRequest missing = model.OpenCheck();
    EXPECT_EQ(missing.Check, TOpenCheck::FolderMissing);
    EXPECT_EQ(missing.Message, u"参照フォルダが存在しません。");
    EXPECT_FALSE(missing.Beep);

    TMainWindowModel empty;
    // An ideographic space and a plain one count as no folder. Nothing is selected in this model
    // either, yet NoFolder is expected: the folder is checked before the selection.
    empty.preFolderSet(u"\u3000 ");
    const TOpenRequest noFolder = empty.OpenCheck();
    EXPECT_EQ(noFolder.Check, TOpenCheck::NoFolder);
    EXPECT_EQ(noFolder.Message, u"参照フォルダを指定して下さい。");
    EXPECT_TRUE(noFolder.Beep);
}

TEST_F(Model, ColoursFromADrawing) {
    TJwwData source;
    ASSERT_TRUE(source.FileIn(src / "Test2.jww"));
    // One pen is changed and its neighbour left alone, so a shift in the index between EntCol and
    // PrtColors would show in the two checks below.
    source.EntCol[2].aPrtPenColor = 0x0000FF;
    ASSERT_TRUE(source.FileOut(src / "red2.jww", source.Enthd.jwVer));
    const TDrawingColors good = model.ColorsFromDrawing(src / "red2.jww");
    ASSERT_TRUE(good.Ok()) << U8(good.Reason);
    EXPECT_EQ(good.PrtColors[2], 0x0000FF);
    EXPECT_EQ(good.PrtColors[1], source.EntCol[1].aPrtPenColor);

    const std::vector<unsigned char> whole = ReadAll(src / "Test2.jww");
    // Test2.jww has 19539 bytes, so the cut leaves a file that starts as a proper drawing and ends
    // early. It must get a reason of its own, with the place of the failure, unlike a.txt, which
    // is no drawing at all.
    WriteAll(src / "cut.jww", std::vector<unsigned char>(whole.begin(), whole.begin() + 4000));
    const struct {
        const char* file;
        std::u16string reason;
    } failures[] = {
        {"gone.jww", u"ファイルが見つかりません"},
        {"a.txt", u"JWW図面ファイルではありません"},
        {"cut.jww", u"図面を読み込めません（先頭から4000バイト目で失敗）"},
    };
    for (const auto& f : failures) {
        const TDrawingColors r = model.ColorsFromDrawing(src / f.file);
        EXPECT_FALSE(r.Ok()) << f.file;
        EXPECT_EQ(r.Reason, f.reason) << f.file;
    }
    // Checked after one success and three failures: none of them may leave a file behind in the
    // work folder.
    EXPECT_TRUE(fs::is_empty(model.WorkFolder()));
}

TEST(Layout, DamagedGeometryIsMadeUsableAndSaneGeometryKept) {
    const std::vector<TScreenRect> screen = {{0, 0, 1400, 900}};
    // The frame adds 4 + 4 = 8 to the width and 30 + 4 = 34 to the height. Form sizes are without
    // it: a full-width window gets 1400 - 8 = 1392, and one of 820 takes up 828 and so starts at
    // 1400 - 828 = 572 at most.
    const TFrameExtents frame = {4, 30, 4, 4};
    struct Case {
        const char* what;
        std::int32_t left, top, width, height, panel, column;
        std::int32_t wantLeft, wantTop, wantWidth, wantHeight, wantPanel, wantColumn;
    };
    // Each row gives the stored values, then the wanted ones. A panel of 5000 shrinks to what the
    // splitter and the control strip leave of the client width; one of -3 grows to its minimum.
    const Case cases[] = {
        {"sane", 100, 50, 900, 600, 250, 120, 100, 50, 900, 600, 250, 120},
        {"off the top, full width, flat", 0, -32767, 32767, 185, 200, -5, 0, 0, 1392, kMainWindowMinHeight, 200,
         kColumnMinWidth},
        {"left beyond the screen", 2000, 64, 820, 520, 5000, 0, 1400 - 828, 64, 820, 520,
         820 - kSplitterWidth - kControlStripWidth, kColumnMinWidth},
        {"tiny", -50, -50, 10, 10, -3, 100000, 0, 0, kMainWindowMinWidth, kMainWindowMinHeight, kPanelMinWidth,
         kColumnMaxWidth},
    };
    for (const Case& c : cases) {
        TSettingsData s;
        s.FormLeft = c.left;
        s.FormTop = c.top;
        s.FormWidth = c.width;
        s.FormHeight = c.height;
        s.PanelWidth = c.panel;
        // All columns get the same width, so the one checked below stands for the others.
        s.ColumnWidths.fill(c.column);
        s.SettingsDialogLeft = c.left;
        s.SettingsDialogTop = c.top;
        LayoutClamp(s, screen, frame);
        EXPECT_EQ(s.FormLeft, c.wantLeft) << c.what;
        EXPECT_EQ(s.FormTop, c.wantTop) << c.what;
        EXPECT_EQ(s.FormWidth, c.wantWidth) << c.what;
        EXPECT_EQ(s.FormHeight, c.wantHeight) << c.what;
        EXPECT_EQ(s.PanelWidth, c.wantPanel) << c.what;
        EXPECT_EQ(s.ColumnWidths[3], c.wantColumn) << c.what;
        // The dialog's own size is fixed, so its position alone is adjusted; with the frame's 8
        // and 34 added it must end within 1400 by 900.
        EXPECT_GE(s.SettingsDialogLeft, 0) << c.what;
        EXPECT_LE(s.SettingsDialogLeft + kSettingsDialogWidth + 8, 1400) << c.what;
        EXPECT_GE(s.SettingsDialogTop, 0) << c.what;
        EXPECT_LE(s.SettingsDialogTop + kSettingsDialogHeight + 34, 900) << c.what;
    }
}

TEST(Layout, AWindowStaysOnTheScreenItMostlyLiesOn) {
    const std::vector<TScreenRect> screens = {{0, 0, 1400, 900}, {1400, 0, 1920, 1080}};
    TSettingsData s;
    // The window spans 3000 to 3900 and the second screen 1400 to 3320, so 320 of it lie there and
    // none on the first.
    s.FormLeft = 3000;
    s.FormTop = 500;
    s.FormWidth = 900;
    s.FormHeight = 700;
    LayoutClamp(s, screens);
    // No frame is passed here, so the right edge is the plain 3320 - 900 = 2420, and the top
    // becomes 1080 - 700 = 380 because 500 + 700 runs past the screen.
    EXPECT_EQ(s.FormLeft, 1400 + 1920 - 900); // kept on the second screen, moved in from its right edge
    EXPECT_EQ(s.FormTop, 1080 - 700);
    s.FormLeft = 99999; // on no screen: the first one
    LayoutClamp(s, screens);
    EXPECT_EQ(s.FormLeft, 1400 - 900);
    // At the least window width the panel's minimum, the splitter and the control strip fit
    // exactly. A change to one of these constants must keep the sum, or the panel could no longer
    // have its minimum.
    EXPECT_EQ(kMainWindowMinWidth, kPanelMinWidth + kSplitterWidth + kControlStripWidth);
}

TEST(Layout, PanesShareTheWidthAndStayUsable) {
    struct Case {
        const char* what;
        std::int32_t client, tree, listMin, permille;
        TPaneWidths want;
    };
    // Three panes have two splitters between them; the minimum window width counts one, so the
    // smallest case adds the second.
    const std::int32_t handles = 2 * kSplitterWidth;
    const std::int32_t smallest = kMainWindowMinWidth + kSplitterWidth;
    // The list's minimum goes before the preview's share. At 1000, 792 remain beside the tree;
    // four tenths would leave the list under 612, so it gets 612 and the preview 180. At 900 just
    // 80 would remain, less than the preview's minimum, so the preview folds to 0 and the list
    // takes all 692. A share of 0 stays folded and is not raised to that minimum.
    const Case cases[] = {
        // 1400 - 200 - 8 = 1192 beside the tree: four tenths to the preview.
        {"a wide first start", 1400, 200, 612, kPreviewPermille, {200, 1192 - 476, 476}},
        {"the list's minimum first", 1000, 200, 612, kPreviewPermille, {200, 612, 1000 - handles - 200 - 612}},
        {"room for less than the preview's minimum", 900, 200, 612, kPreviewPermille, {200, 900 - handles - 200, 0}},
        {"a stored tree of 0", 1400, 0, 612, kPreviewPermille, {kPanelMinWidth, 1400 - handles - kPanelMinWidth - 508, 508}},
        {"a stored tree hiding the list", 1000, 900, 612, kPreviewPermille, {1000 - handles - 612, 612, 0}},
        {"the smallest window", smallest, 400, 612, kPreviewPermille, {kPanelMinWidth, 612, 0}},
        {"a preview dragged wide", 1400, 200, 612, 900, {200, 612, 1192 - 612}},
        {"a preview dragged narrow", 1400, 200, 612, 10, {200, 1192 - kPreviewMinWidth, kPreviewMinWidth}},
        {"a preview folded by the user", 1400, 200, 612, 0, {200, 1192, 0}},
    };
    for (const Case& c : cases) {
        const TPaneWidths w = PaneWidths(c.client, c.tree, c.listMin, c.permille);
        EXPECT_EQ(w.Tree, c.want.Tree) << c.what;
        EXPECT_EQ(w.List, c.want.List) << c.what;
        EXPECT_EQ(w.Preview, c.want.Preview) << c.what;
        // Widths are rounded down to whole pixels, 1192 * 0.4 = 476.8 to 476, so the sum is
        // checked to make sure that no pixel is lost or counted twice.
        EXPECT_EQ(w.Tree + w.List + w.Preview + handles, c.client) << c.what;
    }
    // The first start's width gives the list its minimum and the preview its share.
    EXPECT_EQ(PanesFullWidth(200, 612), 200 + handles + 1020);
    // The width is found backwards from the list: 612 is six tenths of 1020, and the other four
    // tenths are 408, so the list's minimum and the preview's share hold at once.
    const TPaneWidths first = PaneWidths(PanesFullWidth(200, 612), 200, 612);
    EXPECT_EQ(first.List, 612);
    EXPECT_EQ(first.Preview, 408);
}

TEST(Layout, ColumnsFitTheirContentAndTheMemoTakesTheRest) {
    const std::array<std::int32_t, 6> content = {150, 40, 160, 140, 60, 44};
    // 434 for the others: the memo gets the rest of a wide list, its own width in a narrow one.
    EXPECT_EQ(ColumnWidthsFit(content, 1000), (std::array<std::int32_t, 6>{150, 40, 566, 140, 60, 44}));
    // 500 - 434 leaves 66, less than the memo's 160, so it keeps its own width and the columns
    // together are wider than the list.
    EXPECT_EQ(ColumnWidthsFit(content, 500), (std::array<std::int32_t, 6>{150, 40, 160, 140, 60, 44}));
    // A list width of 0 leaves nothing to hand out, so the limits for a single column show by
    // themselves.
    EXPECT_EQ(ColumnWidthsFit({5, 5, 5, 5, 5, 99999}, 0)[5], kColumnMaxWidth);
    EXPECT_EQ(ColumnWidthsFit({5, 5, 5, 5, 5, 5}, 0)[0], kColumnMinWidth);
}

TEST(Layout, TheResultListsNameColumnGivesWayToTheReason) {
    // The least widths are 80 for the name and 200 for the reason. In a list of 600 the name can
    // have up to 600 - 200 = 400; in one of 250 only 50 would be left, so it stays at 80 and the
    // two together exceed the list.
    const struct {
        std::int32_t list, nameWanted;
        TResultColumns expected;
    } cases[] = {
        {600, 150, {150, 450}}, // room for both: the name whole, the reason the rest
        {600, 500, {400, 200}}, // a long name gives way down to the reason's least
        {600, 900, {400, 200}},
        {250, 500, {80, 200}},  // a narrow list: the name at its least, the reason still whole
        {100, 500, {80, 200}},  // narrower still: both at their least, the list scrolls
        {600, 10, {80, 520}},
    };
    for (const auto& c : cases) {
        const TResultColumns w = ResultColumnWidths(c.list, c.nameWanted, 80, 200);
        EXPECT_EQ(w.Name, c.expected.Name) << c.list << " " << c.nameWanted;
        EXPECT_EQ(w.Reason, c.expected.Reason) << c.list << " " << c.nameWanted;
    }
}

namespace {

// What a batch reports, from its own thread.
struct RecordingEvents final : TBatchEvents {
    // Guards the records below, which the batch's thread writes. The tests read them without it,
    // after BatchWait has returned.
    std::mutex mutex;
    std::vector<std::u16string> statusTexts;
    std::size_t started = 0, done = 0;
    // Empty until BatchDone comes, so a test can tell a batch that never reported its end from one
    // with zero counts.
    std::optional<TBatchSummary> summary;
    std::thread::id thread;
    TMainWindowModel* stopOnSecond = nullptr;
    // Told as the second file starts, which is then held until the test lets it go: the batch
    // surely runs, its first file done.
    std::promise<void>* atSecond = nullptr;
    // A shared future can be waited on without being used up. Left empty, nothing is held.
    std::optional<std::shared_future<void>> holdSecond;

    void StatusText(const std::u16string& text) override {
        const std::lock_guard lock(mutex);
        statusTexts.push_back(text);
    }
    void FileStart(std::size_t index, std::size_t, const std::u16string&) override {
        // Index counts from 0, so 1 is the second file. A promise takes a value once, so each
        // batch needs a new one.
        if (index == 1 && atSecond) atSecond->set_value();
        // The wait comes before the lock is taken, so a held batch does not keep the mutex.
        if (index == 1 && holdSecond) holdSecond->wait();
        const std::lock_guard lock(mutex);
        // Called on the batch's own thread, so BatchStop must return without waiting for the batch
        // to end; otherwise the batch would wait for itself.
        if (++started == 2 && stopOnSecond) stopOnSecond->BatchStop();
        thread = std::this_thread::get_id();
    }
    void FileDone(const TConvertResult&) override {
        const std::lock_guard lock(mutex);
        ++done;
    }
    void BatchDone(const TBatchSummary& s) override {
        const std::lock_guard lock(mutex);
        summary = s;
    }
};

} // namespace

TEST_F(Model, TheBatchRunsOnItsOwnThreadAndStopsOnRequest) {
    RecordingEvents events;
    // One drawing and one plain text file, to give one conversion and one refusal.
    Select({u"Test2.jww", u"a.txt"});
    // The folder checks come first, on the caller's thread; nothing starts when one fails.
    EXPECT_EQ(model.BatchStart(events), TBatchCheck::OutputEmpty);
    EXPECT_FALSE(model.BatchRunning());

    fs::create_directories(dir.path() / "out");
    model.OutputFolder = PathText(dir.path() / "out");
    // With this mode set, the drawing written must carry the model's PrtColors, as checked on pen
    // 3 below.
    model.Colors.PrtColorMode = 1;
    ASSERT_EQ(model.BatchStart(events), TBatchCheck::Ok);
    EXPECT_TRUE(model.BatchRunning());
    model.BatchWait();
    EXPECT_FALSE(model.BatchRunning());
    ASSERT_TRUE(events.summary.has_value());
    // The recorder noted the thread on which FileStart ran; work done on the caller's thread would
    // give the same id.
    EXPECT_NE(events.thread, std::this_thread::get_id());
    EXPECT_EQ(events.summary->Converted, 1);
    EXPECT_EQ(events.summary->Refused, 1);
    EXPECT_EQ(events.statusTexts.back(),
              u"1個のファイルを変換しました。1個のファイルは変換できませんでした。");
    TJwwData out;
    ASSERT_TRUE(out.FileIn(dir.path() / "out" / "Test2.jww"));
    EXPECT_EQ(out.EntCol[3].aPrtPenColor, model.Colors.PrtColors[3]);
    EXPECT_TRUE(fs::is_empty(model.WorkFolder()));

    // Stopped as the second of three drawings starts: the first is finished, the other two left out.
    for (const char* name : {"c1.jww", "c2.jww"})
        fs::copy_file(src / "Test2.jww", src / name);
    // Select finds names among the listed rows, so the copies must be listed before they can be
    // selected.
    ASSERT_TRUE(model.FileListMake(PathText(src), sinks));
    Select({u"Test2.jww", u"c1.jww", u"c2.jww"});
    RecordingEvents stopping;
    stopping.stopOnSecond = &model;
    ASSERT_EQ(model.BatchStart(stopping), TBatchCheck::Ok);
    model.BatchWait();
    ASSERT_TRUE(stopping.summary.has_value());
    EXPECT_EQ(stopping.summary->Converted, 1);
    // The second file counts as stopped although FileStart was already reported for it: a file is
    // converted or left out, not half done.
    EXPECT_EQ(stopping.summary->Stopped, 2);
    EXPECT_TRUE(stopping.statusTexts.back().starts_with(u"中止しました。"));
}

TEST_F(Model, LeavingDuringABatchAsksAndYesStopsItAfterTheFileBeingWritten) {
    std::vector<std::u16string> asked;
    bool answer = false;
    // Takes the place of the message box: it keeps each question and gives the answer set for the
    // current pass.
    const auto ask = [&](std::u16string_view question) {
        asked.emplace_back(question);
        return answer;
    };
    EXPECT_TRUE(model.LeaveAllowed(ask)) << "no batch: the window closes at once";
    EXPECT_TRUE(asked.empty());

    for (const char* name : {"c1.jww", "c2.jww"})
        fs::copy_file(src / "Test2.jww", src / name);
    ASSERT_TRUE(model.FileListMake(PathText(src), sinks));
    Select({u"Test2.jww", u"c1.jww", u"c2.jww"});
    fs::create_directories(dir.path() / "out");
    model.OutputFolder = PathText(dir.path() / "out");
    for (const bool yes : {false, true}) {
        // Made anew for each pass and declared before events, which points to one of them, so they
        // outlive the recorder.
        std::promise<void> go, second;
        RecordingEvents events;
        events.atSecond = &second;
        events.holdSecond = go.get_future().share();
        ASSERT_EQ(model.BatchStart(events), TBatchCheck::Ok);
        // Without this wait the batch might not have reached the second file when the question is
        // asked, and the counts below would depend on timing.
        second.get_future().wait();
        answer = yes;
        // The second file is still held here, so LeaveAllowed must request the stop and return
        // without waiting for the batch, or go would never be set.
        EXPECT_EQ(model.LeaveAllowed(ask), yes);
        go.set_value();
        model.BatchWait();
        ASSERT_TRUE(events.summary.has_value());
        if (yes) {
            // Stopped as the second file starts: the first is finished whole, the rest left out.
            EXPECT_EQ(events.summary->Converted, 1);
            // This pass writes into the folder that the first pass filled; the drawings already
            // there do not make a file refused.
            EXPECT_EQ(events.summary->Stopped, 2);
        } else {
            EXPECT_EQ(events.summary->Converted, 3) << "no: the batch goes on to its end";
            EXPECT_EQ(events.summary->Stopped, 0);
        }
    }
    // One question for each pass; the call made before a batch was running adds none.
    EXPECT_EQ(asked, (std::vector<std::u16string>(2, u"処理中です。中止して終了しますか？")));
}

TEST_F(Model, ThePrintBatchNeedsNoOutputFolder) {
    RecordingEvents events;
    Select({u"Test2.jww", u"a.txt"});
    // The test keeps its own share of the target, so the pages can be read after the batch is
    // over.
    auto target = std::make_shared<RecordingPrintTarget>();
    // OutputFolder is left unset, which made BatchStart answer OutputEmpty in the conversion test;
    // printing must not ask for it.
    ASSERT_EQ(model.PrintBatchStart(events, target), TBatchCheck::Ok);
    model.BatchWait();
    ASSERT_TRUE(events.summary.has_value());
    EXPECT_NE(events.thread, std::this_thread::get_id());
    EXPECT_EQ(events.summary->Kind, TBatchKind::Print);
    EXPECT_EQ(events.summary->Converted, 1);
    EXPECT_EQ(events.summary->Refused, 1);
    // The refused text file adds no page, and the print job is ended once for the whole batch.
    EXPECT_EQ(target->pages.size(), 1u);
    EXPECT_EQ(target->ended, 1);
    EXPECT_EQ(events.statusTexts.back(), u"1個の図面を印刷しました。1個のファイルは印刷できませんでした。");
    EXPECT_TRUE(fs::is_empty(model.WorkFolder()));
}
