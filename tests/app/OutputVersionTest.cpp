#include "AppTestSupport.h"
#include "BatchConversion.h"
#include "Documents.h"
#include "SettingsFile.h"
#include "OutputVersions.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

TColorSettings Chosen(std::int32_t outputVersion) {
    TColorSettings colors;
    colors.PrtColorMode = 1;
    for (int pen = 1; pen <= 8; ++pen)
        colors.PrtColors[static_cast<std::size_t>(pen)] = 0x030201 * pen;
    colors.OutputVersion = outputVersion;
    return colors;
}

// A drawing of a version with a bit of everything an older version may not hold, as far as
// its own version holds it: an SXF colour and line type, a text with a character outside
// code page 932 (then its strings are written as UTF-16), and an embedded image.
void WriteRich(const fs::path& file, std::int32_t version, bool sxf, bool wide, bool image) {
    TJwwData doc;
    MakeEmptyDrawing(doc, version);
    for (auto& c : doc.EntCol)
        c = {0x00C0C0, 1, 0x123456, 2, 0.3};
    doc.Enthd.strMemo = u"平面図";
    Add(doc, Line(0, 0, 10, 10));
    if (sxf) Add(doc, Line(0, 0, 5, 5, Attr(44, 200)));
    if (wide) Add(doc, Text(u"😀室"));
    if (image) Add(doc, Text(u"^@BM%temp%p.bmp,0,0,10,10"));
    TEntJwwBlockDef& def = Define(doc, 1, u"部品");
    Add(def, Line(1, 1, 2, 2));
    Add(doc, Insert(1));
    doc.MakeBlockTree();
    doc.SetFileOutOption(wide ? 0x20 : 0);
    ASSERT_TRUE(doc.FileOut(file, version)) << doc.LastError().Text;
    if (!image) return;
    // The image section: one image, p.bmp, three bytes.
    Bytes bytes = ReadAll(file);
    ASSERT_EQ(Bytes(bytes.end() - 4, bytes.end()), Bytes(4, 0));
    bytes.resize(bytes.size() - 4);
    const Bytes section{1, 0, 0, 0, 5, 'p', '.', 'b', 'm', 'p', 3, 0, 0, 0, 7, 8, 9};
    bytes.insert(bytes.end(), section.begin(), section.end());
    WriteAll(file, bytes);
}

// What resave --version gives, followed by the colour change of today's batch: two passes
// through the codec in this process.
Bytes ResaveThenRecolour(const fs::path& source, std::int32_t choice, const TColorSettings& colors,
                         const fs::path& scratch) {
    const fs::path work = scratch / "work", resaved = scratch / "resaved.jww", out = scratch / "out.jww";
    fs::create_directories(work);
    std::int32_t version = 0;
    {
        TJwwData doc;
        doc.BindImageExp = doc.BindImageExr = true;
        doc.BindImageFolder = work / "";
        EXPECT_TRUE(doc.FileIn(source)) << source;
        version = OutputVersionFor(choice, doc.Enthd.jwVer);
        doc.SetFileOutOption(OutputUtf16(doc.MojiEncode, choice, version) ? 0x20 : 0);
        EXPECT_TRUE(doc.FileOut(resaved, version));
        JwwDataFree(doc);
    }
    TJwwData doc;
    doc.BindImageExp = doc.BindImageExr = true;
    doc.BindImageFolder = work / "";
    EXPECT_TRUE(doc.FileIn(resaved));
    PrtColorApply(doc, colors);
    doc.SetFileOutOption(doc.MojiEncode ? 0x20 : 0);
    EXPECT_TRUE(doc.FileOut(out, version));
    JwwDataFree(doc);
    return ReadAll(out);
}

class OutputVersion : public ::testing::Test {
protected:
    OutputVersion() : work(dir.path() / "TEMP"), docs(work) {
        fs::create_directories(src);
        fs::create_directories(work);
    }
    TBatchSummary Run(const fs::path& folder, const std::vector<std::u16string>& names,
                      const TColorSettings& colors, const fs::path& output) {
        fs::create_directories(output);
        TBatchConverter converter(docs.JWW, colors, sinks, sinks);
        return converter.Run(PathText(folder), PathText(output), names);
    }

    TempDir dir;
    fs::path src = dir.path() / "src", work;
    TDocuments docs;
    RecordingSinks sinks;
};

} // namespace

TEST(OutputVersionChoice, ListMappingAndTypedVersions) {
    const auto& choices = OutputVersionChoices();
    ASSERT_EQ(choices.front().Caption, u"元のまま");
    EXPECT_EQ(choices.front().Version, kOutputVersionOwn);
    for (std::size_t i = 1; i < choices.size(); ++i) {
        EXPECT_GE(choices[i].Version, TJwwData::kMinVersion);
        EXPECT_LE(choices[i].Version, TJwwData::kMaxVersion);
        EXPECT_EQ(OutputVersionIndex(choices[i].Version), static_cast<int>(i));
        EXPECT_EQ(OutputVersionAt(static_cast<int>(i)), choices[i].Version);
    }
    EXPECT_EQ(OutputVersionAt(-1), kOutputVersionOwn) << "nothing chosen";
    EXPECT_EQ(OutputVersionAt(static_cast<int>(choices.size())), kOutputVersionOwn);
    EXPECT_EQ(ClampOutputVersion(351), 351);
    EXPECT_EQ(ClampOutputVersion(352), kOutputVersionOwn) << "not a listed version";
    EXPECT_EQ(ClampOutputVersion(-1), kOutputVersionOwn);
    EXPECT_EQ(OutputVersionFor(kOutputVersionOwn, 420), 420);
    EXPECT_EQ(OutputVersionFor(600, 700), 600);
    EXPECT_EQ(OutputVersionFor(600, 351), 351) << "never up-converted";

    const std::pair<const char*, std::optional<std::int32_t>> typed[] = {
        // File-format versions.
        {"600", 600}, {"220", 220}, {"700", 700}, {"219", std::nullopt}, {"701", std::nullopt},
        // Program versions as users write them: hundredths, tenths, or the major version alone.
        {"6.00", 600}, {"3.51", 351}, {"7.00", 700}, {"8.31", 700}, {"4.2", 420}, {"4.20", 420},
        {"6.0", 600}, {"7", 700}, {"6", 600}, {"9", 700}, {"2.10", std::nullopt}, {"2", std::nullopt},
        // Neither.
        {"60", std::nullopt}, {"4.200", std::nullopt}, {"4.", std::nullopt}, {".5", std::nullopt},
        {"4.2.0", std::nullopt}, {"10.00", std::nullopt}, {"six", std::nullopt}, {"", std::nullopt},
        {"-600", std::nullopt}, {"-6", std::nullopt}, {"600x", std::nullopt}, {"4,2", std::nullopt}};
    for (const auto& [text, version] : typed)
        EXPECT_EQ(OutputVersionFromText(text), version) << text;
}

// Every choice over generated drawings of several versions and the sample drawings: the
// output reads back at the chosen version (its own when older), with the chosen printer
// colours, and equals resave at that version followed by the colour change.
TEST_F(OutputVersion, EveryChoiceOverGeneratedAndSampleDrawings) {
    struct Source {
        fs::path file;
        std::int32_t version;
    };
    std::vector<Source> sources;
    for (const std::int32_t v : {230, 300, 351, 420, 600, 700}) {
        const fs::path file = src / ("v" + std::to_string(v) + ".jww");
        WriteRich(file, v, v >= 420, v >= 600, v >= 700);
        sources.push_back({file, v});
    }
    for (const fs::path& sample : SampleDrawings()) {
        TJwwData probe;
        ASSERT_TRUE(probe.FileHeaderIn(sample)) << sample;
        sources.push_back({sample, probe.Enthd.jwVer});
    }
    int n = 0;
    for (const TOutputVersionChoice& choice : OutputVersionChoices()) {
        const TColorSettings colors = Chosen(choice.Version);
        for (const Source& source : sources) {
            SCOPED_TRACE(source.file.string() + " at choice " + std::to_string(choice.Version));
            const fs::path output = dir.path() / ("out" + std::to_string(n++));
            const TBatchSummary s =
                Run(source.file.parent_path(), {PathText(source.file.filename())}, colors, output);
            ASSERT_EQ(s.Converted, 1);
            const fs::path written = output / source.file.filename();
            const std::int32_t expected = choice.Version == kOutputVersionOwn
                                              ? source.version
                                              : std::min(choice.Version, source.version);
            TJwwData back;
            back.BindImageExp = back.BindImageExr = true;
            back.BindImageFolder = dir.path() / "";
            ASSERT_TRUE(back.FileIn(written));
            EXPECT_EQ(back.Enthd.jwVer, expected);
            for (int pen = 1; pen <= 8; ++pen)
                EXPECT_EQ(back.EntCol[static_cast<std::size_t>(pen)].aPrtPenColor, 0x030201 * pen);
            JwwDataFree(back);
            TempDir scratch;
            EXPECT_EQ(ReadAll(written),
                      ResaveThenRecolour(source.file, choice.Version, colors, scratch.path()));
        }
    }
    EXPECT_TRUE(fs::is_empty(work));
}

// The result list says what each converted drawing lost to the older version, and nothing for
// a drawing that keeps all it had.
TEST_F(OutputVersion, NotesSayWhatAnOlderVersionCannotHold) {
    WriteRich(src / "rich.jww", 700, true, true, true);
    WriteRich(src / "plain.jww", 700, false, false, false);
    WriteRich(src / "old.jww", 351, false, false, false);
    const std::vector<std::u16string> names{u"rich.jww", u"plain.jww", u"old.jww"};
    const struct {
        std::int32_t choice;
        std::uint32_t richLosses;
    } cases[] = {
        {kOutputVersionOwn, 0},
        {700, 0},
        {600, LossImages | LossCharacters},
        {420, LossImages | LossCharacters},
        {351, LossImages | LossSxf | LossCharacters},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        const TBatchSummary s = Run(src, names, Chosen(c.choice), dir.path() / ("out" + std::to_string(n++)));
        ASSERT_EQ(s.Converted, 3);
        if (c.richLosses == 0) {
            EXPECT_TRUE(s.Noted.empty());
            continue;
        }
        ASSERT_EQ(s.Noted.size(), 1u) << "only the drawing that loses something";
        EXPECT_EQ(s.Noted[0].FileName, u"rich.jww");
        EXPECT_EQ(s.Noted[0].Losses, c.richLosses);
        EXPECT_EQ(s.Noted[0].Version, c.choice);
    }
    // The words every front-end shows.
    TConvertResult r;
    r.FileName = u"rich.jww";
    r.Version = 351;
    r.Losses = LossImages | LossSxf | LossCharacters;
    EXPECT_EQ(ConvertNote(r), u"バージョン351で保存しました（埋め込み画像は保存されません、"
                              u"SXF対応拡張線色・線種は通常の線色・線種に置き換わります、"
                              u"シフトJISで表せない文字は「?」になります）");
    TBatchSummary summary;
    summary.Converted = 1;
    summary.Noted.push_back(r);
    EXPECT_EQ(BatchReportText(summary),
              u"1個のファイルを変換しました。\r\nrich.jww\t" + ConvertNote(r) + u"\r\n");
    r.Outcome = TConvertOutcome::WriteFailed;
    EXPECT_EQ(ConvertNote(r), u"") << "a file not written has a reason, not a note";
}

// The losses come from what the written drawing holds: an SXF colour only in a block
// definition nothing uses is not written, so it is not lost.
TEST(VersionLosses, OnlyWhatTheOutputWouldHold) {
    TJwwData doc;
    MakeEmptyDrawing(doc, 600);
    TEntJwwBlockDef& unused = Define(doc, 1, u"未使用");
    Add(unused, Line(0, 0, 1, 1, Attr(1, 200)));
    TEntJwwBlockDef& used = Define(doc, 2, u"使用");
    Add(used, Line(0, 0, 1, 1));
    Add(doc, Insert(2));
    doc.MakeBlockTree();
    EXPECT_EQ(VersionLosses(doc, 351, false), 0u);
    Add(used, Line(0, 0, 1, 1, Attr(1, 120)));
    EXPECT_EQ(VersionLosses(doc, 351, false), LossSxf);
    EXPECT_EQ(VersionLosses(doc, 420, false), 0u);
    // Characters are lost only from a drawing that held UTF-16 strings, written without them.
    doc.Enthd.strMemo = u"😀";
    EXPECT_EQ(VersionLosses(doc, 600, false), 0u) << "a byte-form drawing cannot hold it in the first place";
    doc.MojiEncode = true;
    EXPECT_EQ(VersionLosses(doc, 600, false), LossCharacters);
    EXPECT_EQ(VersionLosses(doc, 600, true), 0u);
}
