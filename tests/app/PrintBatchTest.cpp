/*
 * Checks how a display list is placed on paper, and how a batch of drawings becomes one print job
 * with a report. The placement test calls PlaceSheet directly. The others write files into a
 * temporary folder, run a new TPrintBatch over their names, and compare the summary with what the
 * recording target, sinks and progress kept. Those recorders belong to the fixture and gather
 * entries over successive runs, so a test that prints repeatedly replaces the target before it
 * checks a new job from index 0.
 */
#include <fstream>

#include "AppTestSupport.h"
#include "Documents.h"
#include "PrintBatch.h"
#include "PrintTestSupport.h"
#include "render/RenderTestSupport.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;

namespace {

// The scale is the smaller of printable width over sheet width and printable height over sheet
// height, and never above 1. The centre is that of the printable part, in paper coordinates. Only
// the sheet's own paper skips the fitting.
TEST(PrintPlacement, OwnPaperAtItsSizeOtherPaperFittedAndCentred) {
    struct Case {
        const char* what;
        float sheetWidth, sheetHeight;
        TPrintPaper paper;
        TSheetPlacement want;
    };
    // Paper width and height, then the printable part's left, top, width and height, then whether
    // this is the sheet's own paper.
    const TPrintPaper a4{210, 297, 5, 5, 200, 287, false, u"A4"};
    // For 420 x 297 on the portrait A4, 200/420 = 0.476 is below 287/297 = 0.966, so the width
    // decides; the centre is 5 + 200/2 = 105 and 5 + 287/2 = 148.5. For A0 the height decides:
    // 200/841 = 0.2378 against 287/1189 = 0.2414. The small sheet keeps scale 1 and still counts
    // as fitted: the flag tells of foreign paper, not of shrinking.
    const Case cases[] = {
        {"the sheet's own paper, whatever the margins", 297, 210, {297, 210, 5, 5, 287, 200, true, u"A4"}, {1, 148.5, 105, false}},
        {"a landscape sheet on portrait paper, not turned", 420, 297, a4, {200.0 / 420, 105, 148.5, true}},
        {"A0 on landscape A4", 1189, 841, {297, 210, 5, 5, 287, 200, false, u"A4"}, {200.0 / 841, 148.5, 105, true}},
        {"a sheet smaller than the paper is not enlarged", 148, 105, a4, {1, 105, 148.5, true}},
        {"uneven margins: the printable part's centre", 420, 297, {210, 297, 10, 20, 180, 250, false, u"A4"}, {180.0 / 420, 100, 145, true}},
        {"no printable part told: the whole paper", 420, 297, {297, 210, 0, 0, 0, 0, false, u"A4"}, {210.0 / 297, 148.5, 105, true}},
    };
    for (const Case& c : cases) {
        TDisplayList list;
        list.SheetWidth = c.sheetWidth;
        list.SheetHeight = c.sheetHeight;
        const TSheetPlacement p = PlaceSheet(list, c.paper);
        EXPECT_NEAR(p.Scale, c.want.Scale, 1e-9) << c.what;
        EXPECT_NEAR(p.CentreX, c.want.CentreX, 1e-9) << c.what;
        EXPECT_NEAR(p.CentreY, c.want.CentreY, 1e-9) << c.what;
        EXPECT_EQ(p.Fitted, c.want.Fitted) << c.what;
        // Placed so, the sheet stays within the printable part unless it is on its own paper.
        if (c.want.Fitted && c.paper.PrintableWidth > 0) {
            // The side that decides the scale fills the printable part exactly, so rounding alone
            // could push it over; hence the slack.
            EXPECT_LE(c.sheetWidth * p.Scale, c.paper.PrintableWidth + 1e-9) << c.what;
            EXPECT_LE(c.sheetHeight * p.Scale, c.paper.PrintableHeight + 1e-9) << c.what;
        }
    }
}

class PrintBatch : public ::testing::Test {
protected:
    PrintBatch() : work(dir.path() / "TEMP"), docs(work) {
        fs::create_directories(src);
        fs::create_directories(work);
    }
    // A drawing on sheet nZumen (3: A3, 4: A4) with a line of pen 1 and one of pen 5.
    void WriteDrawing(const char* name, std::int32_t nZumen) {
        // ASSERT_TRUE leaves only this helper when the save fails: the failure is recorded, but
        // the calling test carries on.
        TJwwData doc;
        MakePrintingDrawing(doc, 700);
        doc.Enthd.nZumen = nZumen;
        Add(doc, Line(0, 0, 100, 50, Attr(1, 1)));
        Add(doc, Line(0, 50, 100, 0, Attr(1, 5)));
        doc.MakeBlockTree();
        ASSERT_TRUE(doc.FileOut(src / name, 700)) << doc.LastError().Text;
    }
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // batch reads it.
    void WriteText(const char* name, const char* text) { std::ofstream(src / name, std::ios::binary) << text; }
    TBatchSummary Run(const std::vector<std::u16string>& names) { return Run(names, progress); }
    // Takes the recorder as an argument so that a second run in one test can start with fresh
    // counts and a fresh stop flag.
    TBatchSummary Run(const std::vector<std::u16string>& names, ProgressRecorder& seen) {
        TPrintBatch batch(docs.JWW, colors, target, sinks, &seen);
        return batch.Run(PathText(src), names, &seen.stop);
    }
    // One "name: reason" string per report row. Rows cover failures and also printed drawings that
    // carry a note, so a row does not mean that the drawing failed.
    static std::vector<std::u16string> Reasons(const TBatchSummary& s) {
        std::vector<std::u16string> reasons;
        for (const TBatchReportRow& row : BatchReportRows(s)) reasons.push_back(row.FileName + u": " + row.Reason);
        return reasons;
    }

    // Members are initialised in this order: src and work need dir, and docs needs work. Moving
    // dir below them would use it before it is constructed.
    TempDir dir;
    fs::path src = dir.path() / "plans", work;
    TDocuments docs;
    TColorSettings colors;
    RecordingPrintTarget target;
    RecordingSinks sinks;
    ProgressRecorder progress;
};

} // namespace

TEST_F(PrintBatch, OnePageEachInListOrderAndWhatCannotBePrintedListedWithWhy) {
    WriteDrawing("a3.jww", 3);
    WriteDrawing("a4.jww", 4);
    WriteText("bad.jww", "JwwData. but nothing more");
    WriteText("notes.txt", "text");
    const TBatchSummary s = Run({u"a3.jww", u"bad.jww", u"notes.txt", u"gone.jww", u"a4.jww"});

    ASSERT_EQ(target.titles, std::vector<std::u16string>{u"plans"}); // one job, named after the folder
    ASSERT_EQ(target.pages.size(), 2u);
    EXPECT_EQ(target.pages[0].SheetName, u"A3");
    EXPECT_EQ(target.pages[0].SheetWidth, 420);
    EXPECT_EQ(target.pages[1].SheetName, u"A4");
    EXPECT_EQ(target.pages[1].SheetHeight, 210);
    EXPECT_TRUE(target.pages[0].Painted && target.pages[1].Painted);
    // Counts painted items, not distinct colours: one entry for each of the two lines in the
    // drawing.
    EXPECT_EQ(target.pages[0].Colours.size(), 2u);
    EXPECT_EQ(target.ended, 1);

    EXPECT_EQ(s.Kind, TBatchKind::Print);
    EXPECT_EQ(s.Converted, 2);
    // bad.jww and gone.jww count here; notes.txt, turned away for its extension, counts as
    // refused.
    EXPECT_EQ(s.NotConverted, 2);
    EXPECT_EQ(s.Refused, 1);
    const std::vector<std::u16string> reasons = Reasons(s);
    ASSERT_EQ(reasons.size(), 5u);
    EXPECT_TRUE(reasons[0].starts_with(u"bad.jww: ")) << Utf16ToUtf8(reasons[0]);
    EXPECT_EQ(reasons[1], u"notes.txt: この拡張子（.txt）の印刷には対応していません");
    EXPECT_TRUE(reasons[2].starts_with(u"gone.jww: ")) << Utf16ToUtf8(reasons[2]);
    // The A4 paper offered, not the sheet's own: both sheets (landscape) shrunk onto it.
    EXPECT_EQ(reasons[3], u"a3.jww: 用紙（A4）に合わせて縮小しました");
    EXPECT_EQ(reasons[4], u"a4.jww: 用紙（A4）に合わせて縮小しました");
    EXPECT_EQ(sinks.statusTexts.back(), u"2個の図面を印刷しました。3個のファイルは印刷できませんでした。");
    EXPECT_NE(std::find(sinks.statusTexts.begin(), sinks.statusTexts.end(),
                        u"ファイル「" + PathText(src / "a3.jww") + u"」印刷中です。"),
              sinks.statusTexts.end());
    // Files that cannot be printed report their start and end too.
    EXPECT_EQ(progress.started.size(), 5u);
    EXPECT_EQ(progress.done.size(), 5u);
}

// The print-time macros print from the drawing's own file.
TEST_F(PrintBatch, TheTextsMacrosPrintFromTheDrawingsFile) {
    TJwwData doc;
    MakePrintingDrawing(doc, 700);
    Add(doc, Text(u"%f"));
    Add(doc, Text(u"&F1"));
    Add(doc, Text(u"m^u2"));
    doc.MakeBlockTree();
    // The u8 literal gives the path as UTF-8, whatever the narrow character set of the platform.
    ASSERT_TRUE(doc.FileOut(src / u8"平面 図.jww", 700)) << doc.LastError().Text;
    Run({u"平面 図.jww"});
    ASSERT_EQ(target.pages.size(), 1u);
    // Here %f becomes the file name with its extension, &F1 the folder's name, and ^u drops out of
    // the text, leaving m2.
    EXPECT_EQ(target.pages[0].Texts, (std::vector<std::u16string>{u"平面 図.jww", u"plans", u"m2"}));
}

TEST_F(PrintBatch, TheSheetsOwnPaperGivesNoNote) {
    WriteDrawing("a3.jww", 3);
    // The target now offers 420 x 297 paper with a printable part of 410 x 287. The sheet is
    // larger than that, yet stays at scale 1 because the paper is its own.
    target.offerSheetPaper = true;
    const TBatchSummary s = Run({u"a3.jww"});
    ASSERT_EQ(target.pages.size(), 1u);
    EXPECT_FALSE(target.pages[0].Placement.Fitted);
    EXPECT_EQ(target.pages[0].Placement.Scale, 1);
    EXPECT_EQ(target.titles, std::vector<std::u16string>{u"a3"}); // one drawing: its own name
    EXPECT_EQ(s.Converted, 1);
    EXPECT_TRUE(BatchReportRows(s).empty());
}

TEST_F(PrintBatch, ThePrintersRefusalsAreListedWithItsReason) {
    WriteDrawing("a.jww", 3);
    WriteDrawing("b.jww", 4);
    WriteText("notes.txt", "text");
    const std::vector<std::u16string> names{u"a.jww", u"notes.txt", u"b.jww"};
    {
        // A refused page: that drawing is listed, the next prints into the same job.
        target.refusePage = 0;
        const TBatchSummary s = Run(names);
        EXPECT_EQ(s.Converted, 1);
        EXPECT_EQ(Reasons(s)[0], u"a.jww: プリンタが印刷を受け付けませんでした（用紙がありません）");
        // The target records a page before refusing it, so a.jww is entry 0 and b.jww entry 1;
        // notes.txt never asks for a page.
        EXPECT_EQ(target.pages.size(), 2u);
        EXPECT_TRUE(target.pages[1].Painted);
        EXPECT_EQ(target.ended, 1);
    }
    {
        // A refused job: every drawing is listed, the printer's reason for those it would have printed.
        target = RecordingPrintTarget{};
        target.refuseDocument = true;
        const TBatchSummary s = Run(names);
        EXPECT_EQ(s.Converted, 0);
        EXPECT_EQ(s.NotConverted, 2);
        EXPECT_EQ(s.Refused, 1);
        EXPECT_EQ(Reasons(s), (std::vector<std::u16string>{
                                  u"a.jww: プリンタが印刷を受け付けませんでした（プリンタがオフラインです）",
                                  u"notes.txt: この拡張子（.txt）の印刷には対応していません",
                                  u"b.jww: プリンタが印刷を受け付けませんでした（プリンタがオフラインです）"}));
        EXPECT_EQ(target.titles.size(), 1u); // asked once, not again for each drawing
        EXPECT_TRUE(target.pages.empty());
        // A job that never began must not be ended.
        EXPECT_EQ(target.ended, 0);
    }
    {
        // A job refused as it ends: none of its pages counts as printed.
        target = RecordingPrintTarget{};
        target.refuseEnd = true;
        const TBatchSummary s = Run(names);
        // Both pages were painted, but success is settled only once DocumentEnd has answered.
        EXPECT_EQ(s.Converted, 0);
        EXPECT_EQ(Reasons(s)[0], u"a.jww: プリンタが印刷を受け付けませんでした（ジョブが取り消されました）");
        EXPECT_EQ(Reasons(s)[2], u"b.jww: プリンタが印刷を受け付けませんでした（ジョブが取り消されました）");
    }
}

TEST_F(PrintBatch, AStopEndsTheJobWithThePagesSent) {
    for (const char* name : {"a.jww", "b.jww", "c.jww"}) WriteDrawing(name, 3);
    // Lets one drawing through; the stop takes effect before the second.
    progress.stopAt = 1;
    const TBatchSummary s = Run({u"a.jww", u"b.jww", u"c.jww"});
    EXPECT_EQ(target.ended, 1);
    EXPECT_EQ(target.pagesAtEnd, 1u);
    EXPECT_EQ(s.Converted, 1);
    EXPECT_EQ(s.Stopped, 2);
    EXPECT_EQ(BatchReportRows(s)[0].Reason, u"中止したため印刷していません");
    // The two stopped drawings are counted as not printed in the closing message.
    EXPECT_EQ(sinks.statusTexts.back(), u"中止しました。1個の図面を印刷しました。2個のファイルは印刷できませんでした。");

    // Stopped before the first drawing: no job at all.
    target = RecordingPrintTarget{};
    // The fixture's recorder has already been through a stopped run, so this one uses its own.
    ProgressRecorder atOnce;
    atOnce.stopAt = 0;
    Run({u"a.jww"}, atOnce);
    // The job is opened only when a drawing is about to print, so stopping first leaves no empty
    // job.
    EXPECT_TRUE(target.titles.empty());
    EXPECT_EQ(target.ended, 0);
}

TEST_F(PrintBatch, ThePrintedColoursAreTheConversionsOrTheDrawingsOwn) {
    WriteDrawing("a.jww", 3);
    struct Case {
        const char* what;
        std::int32_t mode;
        bool own;
        std::vector<std::uint32_t> want; // pen 1's line, then pen 5's
    };
    // The chosen colours are set in every case, so the first shows that mode 0 ignores them. The
    // last keeps mode 0, which would give {0, 0} if the drawing's own colours did not take
    // precedence.
    const Case cases[] = {
        {"monochrome", 0, false, {0, 0}},
        {"the chosen colours", 1, false, {0x123456, 0x654321}},
        {"the drawing's own, whatever the mode", 0, true,
         {static_cast<std::uint32_t>(PenColour(1)), static_cast<std::uint32_t>(PenColour(5))}},
    };
    for (const Case& c : cases) {
        target = RecordingPrintTarget{};
        colors.PrtColorMode = c.mode;
        // The table is indexed by pen number; 1 and 5 are the pens WriteDrawing uses.
        colors.PrtColors[1] = 0x123456;
        colors.PrtColors[5] = 0x654321;
        colors.PrintOwnColours = c.own;
        Run({u"a.jww"});
        ASSERT_EQ(target.pages.size(), 1u) << c.what;
        EXPECT_EQ(target.pages[0].Colours, c.want) << c.what;
    }
}
