// One cause, one reason: the conversion, the PDF batch and the print batch list a file that
// they cannot do with the same words, which are those of the command line (tests/cli/CliReasons).

#include <fstream>

#include "AppTestSupport.h"
#include "BatchConversion.h"
#include "Documents.h"
#include "PdfBatch.h"
#include "PrintBatch.h"
#include "PrintTestSupport.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;

namespace {

// One file that cannot be processed and the reason expected from all three batches. A reason may
// also hold "の…に", where the name of the batch's own action is put in.
struct TCause {
    const char16_t* name;
    std::u16string reason; // a reason that ends in "…" is compared up to it
};

// Joins name and reason into one string per row, so that a mismatch shows which file it belongs
// to. It serves all three batches.
std::vector<std::u16string> Reasons(const TBatchSummary& summary) {
    std::vector<std::u16string> reasons;
    for (const TBatchReportRow& row : BatchReportRows(summary)) reasons.push_back(row.FileName + u"：" + row.Reason);
    return reasons;
}

} // namespace

TEST(BatchReasons, EveryBatchGivesOneReasonPerCause) {
    const fs::path samples = SamplesDir();
    if (!fs::is_directory(samples / "jww") || !fs::is_directory(samples / "jws") || !fs::is_directory(samples / "jwk"))
        GTEST_SKIP() << "no samples in " << samples;
    TempDir dir;
    const fs::path src = dir.path() / "src", out = dir.path() / "out", work = dir.path() / "TEMP";
    fs::create_directories(src);
    fs::create_directories(out);
    fs::create_directories(work);
    fs::create_directory(src / "folder.jww");
    // The same figure is stored under two extensions. As .jww it is recognised by its content, as
    // .jws it is turned away for its extension, and the two reasons differ.
    fs::copy_file(samples / "jws" / "IL40.jws", src / "figure.jww");
    fs::copy_file(samples / "jwk" / "B-KIT.JWK", src / "kit.jww");
    fs::copy_file(samples / "jws" / "IL40.jws", src / "figure.jws");
    WriteText(src / "text.jww", "hello\n");
    const std::vector<unsigned char> drawing = ReadAll(samples / "jww" / "Test1.jww");
    // Keeps the first 5000 bytes, so the sample has to be at least that long. The start still
    // looks like a drawing, but reading it fails part of the way.
    WriteAll(src / "cut.jww", std::vector<unsigned char>(drawing.begin(), drawing.begin() + 5000));

    const std::vector<TCause> causes = {
        {u"missing.jww", u"ファイルが見つかりません"},
        {u"folder.jww", u"ファイルではなくフォルダです"},
        {u"figure.jww", u"JWS図形ファイルです（JWW図面ファイルではありません）"},
        {u"kit.jww", u"JWK図形ファイルです（JWW図面ファイルではありません）"},
        {u"text.jww", u"JWW図面ファイルではありません"},
        {u"cut.jww", u"図面を読み込めません（先頭から…"},
        {u"figure.jws", u"この拡張子（.jws）の…には対応していません（JWS図形ファイル）"},
    };
    std::vector<std::u16string> names;
    for (const TCause& c : causes) names.push_back(c.name);

    TDocuments docs(work);
    TColorSettings colors;
    RecordingSinks sinks;
    auto expect = [&](const std::vector<std::u16string>& reasons, const std::u16string& doing) {
        // Guards the indexing below. It leaves just this lambda, so the other batches are still
        // checked.
        ASSERT_EQ(reasons.size(), causes.size());
        for (std::size_t i = 0; i < causes.size(); ++i) {
            std::u16string expected = std::u16string(causes[i].name) + u"：" + causes[i].reason;
            // Has to come before the cut, which would otherwise end the text at this "…". For the
            // conversion, "の…に" becomes "の変換に" and the whole reason is compared.
            const auto kind = expected.find(u"の…に");
            if (kind != std::u16string::npos) expected.replace(kind, 3, u"の" + doing + u"に");
            // Without a "…" the position is npos, and substr then takes both strings whole.
            const auto cut = expected.find(u'…');
            EXPECT_EQ(Utf16ToUtf8(reasons[i].substr(0, cut)), Utf16ToUtf8(expected.substr(0, cut)));
        }
    };
    TBatchConverter converter(docs.JWW, colors, sinks, sinks);
    expect(Reasons(converter.Run(PathText(src), PathText(out), names)), u"変換");
    TPdfBatch pdf(docs.JWW, colors, sinks, sinks);
    expect(Reasons(pdf.Run(PathText(src), PathText(out), names)), u"PDF出力");
    // Records instead of printing, so the test needs no printer.
    RecordingPrintTarget printer;
    TPrintBatch print(docs.JWW, colors, printer, sinks);
    expect(Reasons(print.Run(PathText(src), names)), u"印刷");
    EXPECT_TRUE(fs::is_empty(out)) << "nothing was written";
}

TEST(BatchReasons, TheSystemsReasonForAFailedWriteInOurWords) {
    const struct {
        std::errc error;
        const char16_t* reason;
    } table[] = {
        {std::errc::no_space_on_device, u"保存先に書き込めません（ディスクの空き容量が足りません）"},
        {std::errc::device_or_resource_busy, u"保存先に書き込めません（ほかのプログラムが使用中です）"},
        {std::errc::is_a_directory, u"保存先に書き込めません（同じ名前のフォルダがあります）"},
        {std::errc::no_such_file_or_directory, u"保存先に書き込めません（フォルダが見つかりません）"},
    };
    for (const auto& row : table) {
        TConvertResult written;
        written.Outcome = TConvertOutcome::WriteFailed;
        // The reason is chosen by the error code; the English text beside it does not appear in
        // the result.
        written.Error = {"File I/O Error", 0, std::make_error_code(row.error)};
        EXPECT_EQ(Utf16ToUtf8(ConvertReason(written)), Utf16ToUtf8(row.reason));
    }
    // Here Error keeps its default, without a system code, so the general sentence has to stand
    // alone.
    TConvertResult unknown;
    unknown.Outcome = TConvertOutcome::WriteFailed;
    EXPECT_EQ(Utf16ToUtf8(ConvertReason(unknown)), "保存先に書き込めません") << "no cause, no brackets";
}
