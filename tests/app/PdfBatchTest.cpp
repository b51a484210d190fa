/*
 * Runs the PDF batch over drawings in a temporary folder and checks the results from outside,
 * through the summary it returns, the recorded status texts and progress, and command-line PDF
 * tools. A fixture test fills the source folder, sets the shared colour settings and calls Run,
 * which builds a new TPdfBatch over them. PdfMerged switches between one PDF for each drawing and
 * a single one named after the source folder. Settings and recorders last for the whole test, so a
 * second run in the same test starts from what the first one left in them.
 */
#include <unistd.h>

#include <fstream>

#include "AppTestSupport.h"
#include "BatchConversion.h"
#include "Documents.h"
#include "PdfBatch.h"
#include "render/PdfTestSupport.h"
#include "render/RenderTestSupport.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;

namespace {

// A small printing drawing with one line and, when asked, a text in a font this system does not have.
void WriteDrawing(const fs::path& file, bool withText) {
    TJwwData doc;
    MakePrintingDrawing(doc, 700);
    Add(doc, Line(0, 0, 100, 50));
    if (withText) Add(doc, Text(u"図面"));
    doc.MakeBlockTree();
    // ASSERT_TRUE leaves only this function, which has to return void for it, so after a failed
    // write the calling test still goes on.
    ASSERT_TRUE(doc.FileOut(file, 700)) << doc.LastError().Text;
}

// Takes the count from the text pdfinfo prints. "Pages:" is six characters long, so at + 6 is just
// behind the colon, and stoi skips the padding: "Pages:   2" gives 2. Without that line the result
// is -1, which matches no expected count.
int PdfPages(const fs::path& pdf) {
    const TRun run = RunTool("pdfinfo " + Quoted(pdf));
    EXPECT_EQ(run.Status, 0) << run.Out;
    const auto at = run.Out.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(run.Out.substr(at + 6));
}

// qpdf ends with a status other than 0 for warnings as well as errors, so a PDF it could read only
// after repairs fails here too.
void ExpectValidPdf(const fs::path& pdf) {
    const TRun run = RunTool("qpdf --check " + Quoted(pdf));
    EXPECT_EQ(run.Status, 0) << pdf << "\n" << run.Out;
}

class PdfBatch : public ::testing::Test {
protected:
    PdfBatch() : work(dir.path() / "TEMP"), docs(work) {
        fs::create_directories(src);
        fs::create_directories(out);
        fs::create_directories(work);
    }
    // Two of the sample drawings, copied into the source folder.
    void CopySamples() {
        for (const char* name : {"Test2.jww", "Test3.jww"}) {
            fs::copy_file(SamplesDir() / "jww" / name, src / name);
            // copy_file carries the permissions over, so a read-only sample would give a read-only
            // copy; the owner's write bit is added to the copy.
            fs::permissions(src / name, fs::perms::owner_write, fs::perm_options::add);
        }
    }
    TBatchSummary Run(const std::vector<std::u16string>& names) { return Run(names, progress); }
    // The recorder is handed over twice, as the receiver of progress and as the owner of the stop
    // flag. That lets it end the batch from inside a progress call.
    TBatchSummary Run(const std::vector<std::u16string>& names, ProgressRecorder& seen) {
        TPdfBatch batch(docs.JWW, colors, sinks, sinks, &seen);
        return batch.Run(PathText(src), PathText(out), names, &seen.stop);
    }

    // Members are built in the order they are declared: the three paths need dir, and docs needs
    // work. Destruction goes the other way, so the temporary folder outlives everything that uses
    // it.
    TempDir dir;
    // The name "plans" is what the tests look for later: it names the merged PDF, plans.pdf, and
    // is the text the folder macro prints.
    fs::path src = dir.path() / "plans", out = dir.path() / "out", work;
    TDocuments docs;
    TColorSettings colors;
    RecordingSinks sinks;
    ProgressRecorder progress;
};

} // namespace

TEST(PdfBatchNames, OneEachAfterTheDrawingMergedAfterTheSourceFolder) {
    EXPECT_EQ(PdfOutputPath(u"/o", u"plan.JWW"), fs::path("/o/plan.pdf"));
    EXPECT_EQ(MergedPdfPath(u"/d/平面図", u"/o"), PathFromText(u"/o/平面図.pdf"));
    EXPECT_EQ(MergedPdfPath(u"/d/plans/", u"/o"), fs::path("/o/plans.pdf"));
    // The root folder has no name to take, so the merged PDF gets the fixed name 図面.
    EXPECT_EQ(MergedPdfPath(u"/", u"/o"), PathFromText(u"/o/図面.pdf"));
}

TEST_F(PdfBatch, TwoSamplesGiveTwoPdfsOrOneMergedOfTwoPages) {
    if (!fs::exists(SamplesDir() / "jww" / "Test2.jww")) GTEST_SKIP() << "no samples in " << SamplesDir();
    SKIP_WITHOUT_PDF_TOOLS();
    CopySamples();
    colors.PrtColorMode = 1;

    TBatchSummary s = Run({u"Test2.jww", u"Test3.jww"});
    EXPECT_EQ(s.Kind, TBatchKind::Pdf);
    EXPECT_EQ(s.Converted, 2);
    EXPECT_TRUE(s.Failed.empty());
    EXPECT_EQ(sinks.statusTexts.back(), u"2個の図面をPDFに書き出しました。");
    for (const char* name : {"Test2.pdf", "Test3.pdf"}) {
        ExpectValidPdf(out / name);
        EXPECT_EQ(PdfPages(out / name), 1) << name;
    }
    EXPECT_TRUE(fs::is_empty(work)) << "the drawings' image work files are removed";

    colors.PdfMerged = true;
    // The first run left its two entries here. Without the clearing, done[1] would still be the
    // entry for Test3.pdf, and the count would not be 2.
    progress.done.clear();
    s = Run({u"Test2.jww", u"Test3.jww"});
    EXPECT_EQ(s.Converted, 2);
    ASSERT_EQ(progress.done.size(), 2u);
    EXPECT_EQ(progress.done[1].Output, out / "plans.pdf");
    ExpectValidPdf(out / "plans.pdf");
    EXPECT_EQ(PdfPages(out / "plans.pdf"), 2);
    // Asking for the outlines alone makes a match come from a bookmark and not from another part
    // of the PDF. The bookmarks carry the drawings' names without the extension.
    const TRun outline = RunTool("qpdf --json --json-key=outlines " + Quoted(out / "plans.pdf"));
    EXPECT_NE(outline.Out.find("Test2"), std::string::npos) << outline.Out;
    EXPECT_NE(outline.Out.find("Test3"), std::string::npos) << outline.Out;
}

// "中止" stops after the drawing being written: it is whole, the rest are listed as stopped; a
// merged PDF is finished with the pages done.
TEST_F(PdfBatch, AStopEndsTheBatchAfterTheDrawingBeingWritten) {
    SKIP_WITHOUT_PDF_TOOLS();
    for (const char* name : {"a.jww", "b.jww", "c.jww"})
        WriteDrawing(src / name, false);
    for (const bool merged : {false, true}) {
        SCOPED_TRACE(merged ? "merged" : "one each");
        colors.PdfMerged = merged;
        // Each pass needs its own recorder, because the stop flag and the finished entries of the
        // first pass would otherwise carry over into the merged one.
        ProgressRecorder stopping;
        stopping.stopAt = 1;
        const TBatchSummary s = Run({u"a.jww", u"b.jww", u"c.jww"}, stopping);
        EXPECT_EQ(s.Converted, 1);
        EXPECT_EQ(s.Stopped, 2);
        ASSERT_EQ(s.Failed.size(), 2u);
        EXPECT_EQ(s.Failed[0].FileName, u"b.jww");
        EXPECT_EQ(ConvertReason(s.Failed[1]), u"中止したためPDFを書き出していません");
        EXPECT_EQ(sinks.statusTexts.back(),
                  u"中止しました。1個の図面をPDFに書き出しました。2個のファイルは書き出せませんでした。");
        // Drawings that were stopped are reported as well: one converted and two stopped make
        // three entries.
        ASSERT_EQ(stopping.done.size(), 3u);
        const fs::path written = merged ? out / "plans.pdf" : out / "a.pdf";
        ExpectValidPdf(written);
        EXPECT_EQ(PdfPages(written), 1);
        EXPECT_FALSE(fs::exists(out / "b.pdf"));
    }
}

// An output folder that takes no file: every drawing is listed with the reason, nothing is left
// behind, and other failures keep their own reasons.
TEST_F(PdfBatch, AnUnwritableOutputFolderListsEachDrawingWithItsReason) {
    WriteDrawing(src / "a.jww", false);
    WriteDrawing(src / "b.jww", false);
    std::ofstream(src / "broken.jww") << "not a drawing";
    std::ofstream(src / "notes.txt") << "text";
    fs::permissions(out, fs::perms::owner_all, fs::perm_options::remove);
    // Permissions do not hold back the superuser: then the PDFs' names are taken by folders.
    const bool blocked = access(out.c_str(), W_OK) != 0;
    // A folder with the PDF's name makes creating the file fail even for the superuser. plans.pdf
    // is there for the merged pass.
    if (!blocked)
        for (const char* name : {"a.pdf", "b.pdf", "plans.pdf"})
            fs::create_directories(out / name);
    for (const bool merged : {false, true}) {
        SCOPED_TRACE(merged ? "merged" : "one each");
        colors.PdfMerged = merged;
        const TBatchSummary s = Run({u"a.jww", u"broken.jww", u"b.jww", u"notes.txt", u"gone.jww"});
        EXPECT_EQ(s.Converted, 0);
        // a.jww, broken.jww, b.jww and gone.jww count as not converted, while notes.txt is refused
        // for its extension. Together they are the five names given.
        EXPECT_EQ(s.NotConverted, 4);
        EXPECT_EQ(s.Refused, 1);
        // The system's reason: no permission, or the names taken by folders. A merged PDF that
        // cannot be begun still tells a broken drawing by its first bytes.
        const std::u16string unwritable = blocked ? u"保存先に書き込めません（書き込む権限がありません）"
                                                  : u"保存先に書き込めません（同じ名前のフォルダがあります）";
        // The rows must come in the order the names were given, with the different kinds of
        // failure mixed and not grouped.
        const std::vector<std::pair<std::u16string, std::u16string>> expected{
            {u"a.jww", unwritable},
            {u"broken.jww", u"JWW図面ファイルではありません"},
            {u"b.jww", unwritable},
            {u"notes.txt", u"この拡張子（.txt）のPDF出力には対応していません"},
            {u"gone.jww", u"ファイルが見つかりません"},
        };
        std::vector<std::pair<std::u16string, std::u16string>> rows;
        for (const TBatchReportRow& row : BatchReportRows(s))
            rows.emplace_back(row.FileName, row.Reason);
        EXPECT_EQ(rows, expected);
    }
    fs::permissions(out, fs::perms::owner_all, fs::perm_options::add);
    // When the folder was blocked there should be nothing to visit; otherwise only the folders
    // made above may be found.
    for (const auto& entry : fs::directory_iterator(out))
        EXPECT_TRUE(entry.is_directory()) << entry.path() << " left behind";
}

// A substituted font reaches the result list as the drawing's note, in both forms.
// The print-time macros print from the drawing's own file, one PDF each or merged.
TEST_F(PdfBatch, TheTextsMacrosPrintFromTheDrawingsFile) {
    TJwwData doc;
    MakePrintingDrawing(doc, 700);
    double y = 0;
    for (const char16_t* str : {u"%f", u"&F1", u"m^u2", u"^!太字^#^/斜体"}) {
        TEntJwwMoji text = Text(str);
        // The assignment works from right to left: y drops first and both ends take the new value,
        // so the texts lie at -20, -40, -60 and -80 and do not print over each other.
        text.start_y = text.end_y = y -= 20;
        Add(doc, text);
    }
    doc.MakeBlockTree();
    ASSERT_TRUE(doc.FileOut(src / u8"平面 図.jww", 700)) << doc.LastError().Text;
    for (const bool merged : {false, true}) {
        SCOPED_TRACE(merged ? "merged" : "one each");
        colors.PdfMerged = merged;
        EXPECT_EQ(Run({u"平面 図.jww"}).Converted, 1);
        const std::string text = PdfText(merged ? out / "plans.pdf" : out / u8"平面 図.pdf");
        // In order, these are the drawing's file name from %f, the source folder from &F1, and the
        // last two texts with their ^ codes gone. The merged pass expects the same, although the
        // PDF itself is then called plans.pdf.
        for (const char* expected : {"平面図.jww", "plans", "m2", "太字斜体"}) EXPECT_NE(text.find(expected), std::string::npos) << expected << ": " << text;
        EXPECT_EQ(text.find('%'), std::string::npos) << text;
    }
}

TEST_F(PdfBatch, ThePagesNotesReachTheResultList) {
    WriteDrawing(src / "text.jww", true);
    WriteDrawing(src / "plain.jww", false);
    for (const bool merged : {false, true}) {
        SCOPED_TRACE(merged ? "merged" : "one each");
        colors.PdfMerged = merged;
        // The drawing without a text goes first, so a note tied to the wrong drawing would show up
        // under plain.jww.
        const TBatchSummary s = Run({u"plain.jww", u"text.jww"});
        EXPECT_EQ(s.Converted, 2);
        ASSERT_EQ(s.Noted.size(), 1u);
        EXPECT_EQ(s.Noted[0].FileName, u"text.jww");
        const std::vector<TBatchReportRow> rows = BatchReportRows(s);
        // Two drawings are converted but only one row appears: a drawing converted without a note
        // gets none.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_NE(rows[0].Reason.find(u"ＭＳ ゴシック"), std::u16string::npos) << U8(rows[0].Reason);
        EXPECT_EQ(rows[0].Reason, ConvertNote(s.Noted[0]));
    }
}
