/*
 * Runs the batch conversion on real files in temporary folders and judges it by what is on disk
 * afterwards. Helpers build small drawings through TJwwData, and where the writer would not
 * produce the wanted bytes they edit the written file. The fixture owns the source, output and
 * work folders and hands one set of documents, colours and recorders to a new TBatchConverter for
 * each run. Tests set the colours first, run, then compare outcomes, status texts, outputs and
 * backups. The last test covers making and removing the work folder and needs no fixture.
 */
#include <algorithm>
#include <cstring>
#include <optional>

#include "AppTestSupport.h"
#include "BatchConversion.h"
#include "Documents.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

// Each file's outcome, in order.
struct RecordingProgress final : TProgressSink {
    // Grows over all runs of one fixture, so a test that runs more than one batch has to clear it
    // before comparing a later one.
    std::vector<TConvertOutcome> outcomes;
    void FileStart(std::size_t, std::size_t, const std::u16string&) override {}
    // Refused, missing and failed files are reported here as well, so a batch that is let through
    // leaves one entry per name given, not one per output written.
    void FileDone(const TConvertResult& r) override { outcomes.push_back(r.Outcome); }
};

// A small drawing whose printer colours are all 0x123456, so that any change shows.
TJwwData& SmallDrawing(TJwwData& doc, std::int32_t version, std::int32_t colorPrint, const JwwString& memo) {
    // Fills the caller's object and hands the same object back. The fields and elements are set on
    // top of the empty drawing, so MakeEmptyDrawing has to come first.
    MakeEmptyDrawing(doc, version);
    doc.Enthd.nColorPrint = colorPrint;
    doc.Enthd.strMemo = memo;
    // The loop covers the whole table, including entry 9, which lies outside the pens 1 to 8 that
    // the colour rule changes. Tests read that entry to see that the rule stops at pen 8.
    for (auto& c : doc.EntCol)
        c = {0x00C0C0, 1, 0x123456, 2, 0.3};
    Add(doc, Line(0, 0, 10, 10));
    doc.MakeBlockTree();
    return doc;
}

// Returns void because ASSERT_TRUE needs that. A failed write therefore ends this helper alone:
// the test records a failure but goes on, and its later checks may fail for want of the file.
void WriteDrawing(const fs::path& file, std::int32_t version, std::int32_t colorPrint,
                  const JwwString& memo = u"", bool wide = false) {
    TJwwData doc;
    SmallDrawing(doc, version, colorPrint, memo);
    doc.SetFileOutOption(wide ? 0x20 : 0);
    ASSERT_TRUE(doc.FileOut(file, version)) << doc.LastError().Text;
}

// One record of an image section: its size is that of the data unless given.
struct StoredImage {
    // Raw bytes, not UTF-16: they go into the record as they are, behind a single length byte, so
    // a name has to stay within 255 bytes.
    std::string name;
    Bytes data;
    // Lets a record claim a size that its data does not have. With empty data and -7, the file
    // holds -7 as the size and no bytes after it.
    std::optional<std::int32_t> size = std::nullopt;
};

// A version 700 drawing whose image section carries the given images, with a text referring
// to each of `refs`.
Bytes DrawingWithImages(const std::vector<StoredImage>& images, const std::vector<JwwString>& refs = {}) {
    // Writes the drawing without images, cuts off the empty image section and appends one built by
    // hand. That way a test can store names and sizes that would not come from ordinary use, such
    // as ".." or a negative size.
    TJwwData doc;
    SmallDrawing(doc, 700, 0, u"");
    for (const JwwString& ref : refs)
        Add(doc, Text(u"^@BM%temp%" + ref + u",0,0,10,10"));
    Bytes bytes = WriteToBytes(doc, 700);
    EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), Bytes(4, 0)) << "the image count ends the file";
    // The last four bytes are the zero image count checked above. They must go before the real
    // count is appended, or a reader would stop at zero images and ignore the records.
    bytes.resize(bytes.size() - 4);
    // Copies the integer in the byte order of the machine running the test.
    auto putI32 = [&](std::int32_t v) {
        unsigned char raw[4];
        std::memcpy(raw, &v, 4);
        bytes.insert(bytes.end(), raw, raw + 4);
    };
    putI32(static_cast<std::int32_t>(images.size()));
    for (const auto& image : images) {
        // A record is the name's length, the name, the size and the data. For p.bmp with the bytes
        // 1, 2, 3 that is 1 + 5 + 4 + 3 = 13 bytes.
        bytes.push_back(static_cast<unsigned char>(image.name.size()));
        bytes.insert(bytes.end(), image.name.begin(), image.name.end());
        putI32(image.size.value_or(static_cast<std::int32_t>(image.data.size())));
        bytes.insert(bytes.end(), image.data.begin(), image.data.end());
    }
    return bytes;
}

// The name and stored size of each image of a drawing file.
std::vector<std::pair<JwwString, std::int32_t>> StoredImages(const fs::path& file, const fs::path& work) {
    // Besides returning the list, reading leaves the images' bytes as files in the given folder,
    // where callers check them afterwards. A second call with the same folder can replace a file
    // of the same name.
    TJwwData doc;
    // The switches and the folder are set before FileIn because the images are taken out while the
    // drawing is read.
    doc.BindImageExp = doc.BindImageExr = true;
    doc.BindImageFolder = work;
    EXPECT_TRUE(doc.FileIn(file)) << file;
    std::vector<std::pair<JwwString, std::int32_t>> images;
    for (const auto& image : doc.BindImage)
        images.emplace_back(image.Fname, image.Fsize);
    return images;
}

// Replaces every occurrence (at least one) of a placeholder in a written drawing by bytes of
// the same length.
void Patch(Bytes& file, const std::string& from, const std::string& to) {
    // Another length would shift all that follows and contradict lengths stored in the file, such
    // as the byte in front of an image name.
    ASSERT_EQ(from.size(), to.size());
    int found = 0;
    // std::copy returns the position just after the bytes it wrote, so the search goes on behind
    // the replacement and does not look at it again.
    for (auto it = file.begin(); (it = std::search(it, file.end(), from.begin(), from.end())) != file.end();
         ++found)
        it = std::copy(to.begin(), to.end(), it);
    // Without this, a placeholder that the writer had stored in another form would go unnoticed,
    // and the test would pass on a file without the special bytes.
    ASSERT_GT(found, 0) << from;
}

// Gives each test its own folders and recorders. Run builds a new converter each time, so what one
// batch remembers, such as output names already used, does not reach the next; the colours,
// documents and recorders do carry over.
class Batch : public ::testing::Test {
protected:
    // docs is built from work, which holds because work is declared before it: members are
    // initialised in the order of declaration. The folders themselves are created afterwards, in
    // the body.
    Batch() : work(dir.path() / "TEMP"), docs(work) {
        fs::create_directories(src);
        fs::create_directories(out);
        fs::create_directories(work);
    }
    // Converts from src into out. Tests that need another output folder, a stop request or a
    // progress sink of their own build the converter themselves.
    TBatchSummary Run(const std::vector<std::u16string>& names) { return Run(PathText(src), names); }
    TBatchSummary Run(const std::u16string& source, const std::vector<std::u16string>& names) {
        TBatchConverter converter(docs.JWW, colors, sinks, sinks, &progress);
        return converter.Run(source, PathText(out), names);
    }
    // The status text expected while a file is converted. Both paths go through PathText so that
    // they are spelled as on the running platform, for example src/a.jww and out/a.jww under the
    // temporary folder.
    std::u16string Converting(const std::u16string& name) const {
        return u"ファイル「" + PathText(src / PathFromText(name)) + u"」→「" +
               PathText(out / PathFromText(name)) + u"」変換中です。";
    }
    // Checked at the end of tests that convert images or hit failures: a batch has to clear its
    // work files away even when a file could not be converted.
    bool WorkFolderEmpty() const { return fs::is_empty(work); }

    // Declared first because the other paths are built from it. Members are destroyed in reverse
    // order, so it also outlives the documents that use the work folder.
    TempDir dir;
    fs::path src = dir.path() / "src", out = dir.path() / "out", work;
    TDocuments docs;
    TColorSettings colors;
    RecordingSinks sinks;
    RecordingProgress progress;
};

} // namespace

TEST_F(Batch, OutputFolderChecksComeFirstAndStopTheBatch) {
    // Two folders where names are case-sensitive, one where they are not. Either way the path
    // ending in data exists, so its case below tests the comparison with the source and not the
    // check for a missing folder.
    fs::create_directories(dir.path() / "DATA");
    fs::create_directories(dir.path() / "data");
    const std::u16string base = PathText(dir.path());
    // The folders are compared as text, ignoring case: DATA against data counts as the source,
    // while DATA with a trailing separator passes. That last spelling is caught later, file by
    // file, as another test shows.
    const struct {
        std::u16string source, output;
        TBatchCheck check;
        const char16_t* message;
    } cases[] = {
        {base + u"/DATA", u"", TBatchCheck::OutputEmpty, u"保存先フォルダを指示して下さい。"},
        {base + u"/DATA", base + u"/none", TBatchCheck::OutputMissing, u"保存先フォルダが存在しません。"},
        {base + u"/DATA", base + u"/DATA", TBatchCheck::OutputIsSource,
         u"保存先フォルダは参照フォルダと同じにしないで下さい。"},
        {base + u"/DATA", base + u"/data", TBatchCheck::OutputIsSource,
         u"保存先フォルダは参照フォルダと同じにしないで下さい。"},
        {base + u"/DATA", base + u"/DATA/", TBatchCheck::Ok, u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BatchCheck(c.source, c.output), c.check) << U8(c.output);
        EXPECT_EQ(BatchCheckMessage(c.check), c.message);
    }

    // A readable drawing is in place, so the folder check is the one thing that can stop this
    // batch. The expected trace is a single message, no status text and no backup beside the
    // source.
    WriteDrawing(src / "a.jww", 600, 0);
    RecordingSinks quiet;
    TBatchConverter converter(docs.JWW, colors, quiet, quiet);
    const TBatchSummary s = converter.Run(PathText(src), PathText(src), {u"a.jww"});
    EXPECT_EQ(s.Check, TBatchCheck::OutputIsSource);
    EXPECT_EQ(quiet.messages,
              std::vector<std::u16string>{u"保存先フォルダは参照フォルダと同じにしないで下さい。"});
    EXPECT_TRUE(quiet.statusTexts.empty());
    EXPECT_FALSE(fs::exists(src / "a.BAK"));
}

// Mixes two drawings, a figure file, a plain text file and outputs from earlier, to show that one
// file's failure leaves the others' results alone. It is skipped where the sample folders are
// absent.
TEST_F(Batch, RealSamplesWithAFigureANonDrawingAndExistingOutputs) {
    const fs::path samples = SamplesDir();
    if (!fs::is_directory(samples / "jww") || !fs::is_directory(samples / "jws"))
        GTEST_SKIP() << "no samples in " << samples;
    fs::copy_file(samples / "jww" / "Test1.jww", src / "Test1.jww");
    fs::copy_file(samples / "jww" / "Test2.jww", src / "PLAN.JWW");
    fs::copy_file(samples / "jww" / "Test3.jww", src / "unselected.jww");
    fs::copy_file(samples / "jws" / "IL40.jws", src / "part.jws");
    WriteText(src / "old.jww", "not a drawing at all");
    WriteText(out / "Test1.jww", "previous output");
    WriteText(out / "old.jww", "old output");
    WriteText(out / "old.BAK", "older backup");
    // An old time, so that a backup stamped with the time of the run could not be mistaken for one
    // that kept its own.
    const auto previousTime = OldTime();
    fs::last_write_time(out / "Test1.jww", previousTime);
    // The names are listed in the same order in the comparison near the end, which walks this
    // vector by index. The two lists have to change together.
    std::vector<Bytes> sourcesBefore;
    for (const char* name : {"Test1.jww", "PLAN.JWW", "part.jws", "old.jww"})
        sourcesBefore.push_back(ReadAll(src / name));

    colors.PrtColorMode = 1;
    const TBatchSummary s = Run({u"Test1.jww", u"part.jws", u"old.jww", u"PLAN.JWW"});

    EXPECT_EQ(s.Converted, 2);
    EXPECT_EQ(s.NotConverted, 1);
    EXPECT_EQ(s.Refused, 1);
    EXPECT_EQ(progress.outcomes,
              (std::vector<TConvertOutcome>{TConvertOutcome::Converted, TConvertOutcome::Refused,
                                            TConvertOutcome::NotDrawing, TConvertOutcome::Converted}));
    // The file of another kind waits for no answer: it is reported with the failures.
    EXPECT_TRUE(sinks.messages.empty());
    // The text gives one figure for everything left undone: NotConverted 1 and Refused 1 make the
    // 2 shown here.
    const std::u16string counts = u"2個のファイルを変換しました。2個のファイルは変換できませんでした。";
    // Each file that is tried sets its text and then clears it. The refused part.jws leaves no
    // trace, so four names give 3 × 2 texts plus the counts, seven in all.
    EXPECT_EQ(sinks.statusTexts,
              (std::vector<std::u16string>{Converting(u"Test1.jww"), u"", Converting(u"old.jww"), u"",
                                           Converting(u"PLAN.JWW"), u"", counts}));
    // The report repeats the counts and adds a line for each file not converted, in the order
    // given: name, tab, reason. The refused file is listed among them.
    EXPECT_EQ(BatchReportText(s), counts + u"\r\npart.jws\tこの拡張子（.jws）の変換には対応していません（JWS図形ファイル）\r\n"
                                           u"old.jww\tJWW図面ファイルではありません\r\n");

    // The replaced output went to its backup with its own times; the non-drawing's output and its
    // older backup stayed as they were.
    const auto bytesOf = [](const std::string& text) { return Bytes(text.begin(), text.end()); };
    EXPECT_EQ(ReadAll(out / "Test1.BAK"), bytesOf("previous output"));
    EXPECT_EQ(fs::last_write_time(out / "Test1.BAK"), previousTime);
    EXPECT_EQ(ReadAll(out / "old.jww"), bytesOf("old output"));
    EXPECT_EQ(ReadAll(out / "old.BAK"), bytesOf("older backup"));
    // No PLAN.JWW was in the output folder before, so there was nothing to back up.
    EXPECT_FALSE(fs::exists(out / "PLAN.BAK"));
    EXPECT_FALSE(fs::exists(out / "unselected.jww"));
    EXPECT_FALSE(fs::exists(out / "part.jws"));

    // Reads each output back beside its source: version, memo and number of elements have to
    // match, and of the printer colours compared here pens 1 to 8 take the settings while entry 9
    // keeps its own.
    for (const char* name : {"Test1.jww", "PLAN.JWW"}) {
        TJwwData in, result;
        ASSERT_TRUE(in.FileIn(src / name));
        ASSERT_TRUE(result.FileIn(out / name)) << name << ": " << result.LastError().Text;
        EXPECT_EQ(result.Enthd.jwVer, in.Enthd.jwVer);
        EXPECT_EQ(result.Enthd.strMemo, in.Enthd.strMemo);
        EXPECT_EQ(result.EntNo.size(), in.EntNo.size());
        for (int pen = 1; pen <= 8; ++pen)
            EXPECT_EQ(result.EntCol[static_cast<std::size_t>(pen)].aPrtPenColor,
                      colors.PrtColors[static_cast<std::size_t>(pen)])
                << name << " pen " << pen;
        EXPECT_EQ(result.EntCol[9].aPrtPenColor, in.EntCol[9].aPrtPenColor);
    }
    std::size_t i = 0;
    for (const char* name : {"Test1.jww", "PLAN.JWW", "part.jws", "old.jww"})
        EXPECT_EQ(ReadAll(src / name), sourcesBefore[i++]) << name << " must stay untouched";
    // The drawing handed to the converter must not end up holding one of the converted files.
    EXPECT_EQ(docs.JWW.EntNo.size(), 0u);
    EXPECT_TRUE(docs.JWW.EntCol.empty());
    EXPECT_TRUE(WorkFolderEmpty());
}

// An empty selection is no error: the batch runs through, shows no message and leaves the zero
// count as its one status text.
TEST_F(Batch, NothingSelectedCountsNothing) {
    const TBatchSummary s = Run({});
    EXPECT_EQ(s.Converted, 0);
    EXPECT_TRUE(sinks.messages.empty());
    EXPECT_EQ(sinks.statusTexts, std::vector<std::u16string>{u"0個のファイルを変換しました。"});
}

TEST_F(Batch, ConvertingTwiceKeepsTheFirstResultInTheBackup) {
    WriteDrawing(src / "plan.jww", 600, 1);
    ASSERT_EQ(Run({u"plan.jww"}).Converted, 1);
    const auto firstTime = OldTime();
    fs::last_write_time(out / "plan.jww", firstTime);
    const Bytes first = ReadAll(out / "plan.jww");
    // The other colour mode makes the second output differ from the first. With equal outputs the
    // test could not tell whether the backup holds the old file or the new one.
    colors.PrtColorMode = 1;
    ASSERT_EQ(Run({u"plan.jww"}).Converted, 1);
    EXPECT_EQ(ReadAll(out / "plan.BAK"), first);
    EXPECT_EQ(fs::last_write_time(out / "plan.BAK"), firstTime);
    EXPECT_NE(ReadAll(out / "plan.jww"), first);
}

// Run after run into one folder: each backup is the output the run replaced, made by a hard link
// where the file system has them and by a copy where it has not.
TEST_F(Batch, EachRunMovesThePreviousOutputsIntoTheirBackups) {
    const char* const names[] = {"a.jww", "b.jww", "c.jww"};
    for (const bool refuseLinks : {false, true}) {
        SCOPED_TRACE(refuseLinks ? "no hard links" : "hard links");
        // The switch is global, so the destructor turns it back even when an ASSERT leaves the
        // test early. Otherwise tests that run later in this process would go without hard links
        // too.
        const struct Refusing {
            explicit Refusing(bool refuse) { RefuseHardLinksForTesting(refuse); }
            ~Refusing() { RefuseHardLinksForTesting(false); }
        } refusing(refuseLinks);
        // The second pass starts from an empty output folder, or its first run would find the
        // outputs and backups of the pass before.
        fs::remove_all(out);
        fs::create_directory(out);
        for (const char* name : names)
            WriteDrawing(src / name, 600, 1);
        // Reads the files at the moment of the call, so it has to be called after one run and
        // before the next.
        const auto outputs = [&] {
            std::vector<Bytes> bytes;
            for (const char* name : names)
                bytes.push_back(ReadAll(out / name));
            return bytes;
        };
        const auto backups = [&] {
            std::vector<Bytes> bytes;
            for (const char* name : names)
                bytes.push_back(ReadAll(BackupPath(out / name)));
            return bytes;
        };
        const std::vector<std::u16string> all{u"a.jww", u"b.jww", u"c.jww"};

        colors.PrtColorMode = 0;
        ASSERT_EQ(Run(all).Converted, 3);
        const std::vector<Bytes> first = outputs();
        // The first run replaced nothing, so it must not leave backups.
        for (const char* name : names)
            EXPECT_FALSE(fs::exists(BackupPath(out / name))) << name;
        const auto firstTime = OldTime();
        fs::last_write_time(out / "b.jww", firstTime);
        // A second name for the first output of a.jww. If the backup is made by a link, a.BAK is
        // later the very same file as this one; if it is a copy, the bytes agree but the file is
        // another.
        fs::create_hard_link(out / "a.jww", dir.path() / "first-a");

        colors.PrtColorMode = 1;
        // Gives each pen a colour of its own, 0x020406 for pen 2 for instance, so that the outputs
        // change from run to run and each backup can be matched to its run.
        for (int pen = 1; pen <= 8; ++pen)
            colors.PrtColors[static_cast<std::size_t>(pen)] = 0x010203 * pen;
        ASSERT_EQ(Run(all).Converted, 3);
        const std::vector<Bytes> second = outputs();
        EXPECT_EQ(backups(), first);
        for (std::size_t i = 0; i < second.size(); ++i)
            EXPECT_NE(second[i], first[i]) << names[i] << ": the colours changed";
        EXPECT_EQ(fs::last_write_time(out / "b.BAK"), firstTime);
        EXPECT_EQ(fs::equivalent(out / "a.BAK", dir.path() / "first-a"), !refuseLinks);

        // The third run finds backups already there. It has to replace them with the second
        // outputs, not keep the first ones.
        for (int pen = 1; pen <= 8; ++pen)
            colors.PrtColors[static_cast<std::size_t>(pen)] = 0x0A0B0C * pen;
        ASSERT_EQ(Run(all).Converted, 3);
        EXPECT_EQ(backups(), second);
        for (std::size_t i = 0; i < second.size(); ++i)
            EXPECT_NE(ReadAll(out / names[i]), second[i]) << names[i];
        // The exact list shows that neither the link nor the copy leaves a temporary file behind.
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(out))
            left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"a.BAK", "a.jww", "b.BAK", "b.jww", "c.BAK", "c.jww"}));
        // The next pass creates this link again, which would fail if the name still existed.
        fs::remove(dir.path() / "first-a");
    }
}

// In mode 2 the drawing itself decides: with flag 1 its pens take the chosen colours, with flag 0
// they become black. Pen 3 ends as 0x030609 in flag1.jww and as 0 in flag0.jww.
TEST_F(Batch, ColourRuleFollowsTheDrawingsFlagInMode2) {
    WriteDrawing(src / "flag0.jww", 420, 0);
    WriteDrawing(src / "flag1.jww", 600, 1);
    colors.PrtColorMode = 2;
    for (int pen = 1; pen <= 8; ++pen)
        colors.PrtColors[static_cast<std::size_t>(pen)] = 0x010203 * pen;
    ASSERT_EQ(Run({u"flag0.jww", u"flag1.jww"}).Converted, 2);

    const std::pair<const char*, bool> cases[] = {{"flag0.jww", false}, {"flag1.jww", true}};
    for (const auto& [name, chosen] : cases) {
        TJwwData result;
        ASSERT_TRUE(result.FileIn(out / name));
        EXPECT_EQ(result.Enthd.jwVer, chosen ? 600 : 420) << "the output keeps the input's version";
        EXPECT_EQ(result.EntCol[9].aPrtPenColor, 0x123456);
        for (int pen = 1; pen <= 8; ++pen) {
            EXPECT_EQ(result.EntCol[static_cast<std::size_t>(pen)].aPrtPenColor, chosen ? 0x010203 * pen : 0)
                << name << " pen " << pen;
            // The rule is about printer colours; the screen colour beside each has to come through
            // unchanged.
            EXPECT_EQ(result.EntCol[static_cast<std::size_t>(pen)].aPenColor, 0x00C0C0);
        }
    }
}

TEST_F(Batch, WideStringsAreWrittenWideExactlyWhenTheyCameIn) {
    const JwwString wideMemo = u"図面😀"; // the emoji has no code page 932 form
    WriteDrawing(src / "wide.jww", 600, 0, wideMemo, true);
    WriteDrawing(src / "plain.jww", 600, 0, u"図面", false);
    ASSERT_EQ(Run({u"wide.jww", u"plain.jww"}).Converted, 2);
    TJwwData wide, plain;
    ASSERT_TRUE(wide.FileIn(out / "wide.jww"));
    ASSERT_TRUE(plain.FileIn(out / "plain.jww"));
    // MojiEncode, read back from the output, tells which form the file was written in. Had the
    // first drawing gone out in code page 932, its memo would have lost the emoji.
    EXPECT_TRUE(wide.MojiEncode);
    EXPECT_EQ(wide.Enthd.strMemo, wideMemo);
    EXPECT_FALSE(plain.MojiEncode);
    EXPECT_EQ(plain.Enthd.strMemo, u"図面");
}

// Each source fails for a different reason, with one good drawing among them to show that the
// batch goes on after a failure.
TEST_F(Batch, FailuresWriteNothingAndCountAsNotConverted) {
    WriteDrawing(src / "nobackup.jww", 600, 0);
    WriteText(out / "nobackup.jww", "keep me");
    fs::create_directory(out / "nobackup.BAK"); // the backup cannot be made
    WriteDrawing(src / "folder.jww", 600, 0);
    fs::create_directory(out / "folder.jww"); // the output cannot be written
    const Bytes bytes = ReadAll(src / "folder.jww");
    // The text refers to the image, so the output would have to hold it, yet a file named ..
    // cannot be made in the work folder. The drawing is given up instead of written without its
    // image.
    WriteAll(src / "badimage.jww", DrawingWithImages({{"..", {1, 2, 3}}}, {u".."}));
    // The second image's bytes replaced the first one's in their common work file.
    WriteAll(src / "twoimages.jww",
             DrawingWithImages({{"a\\p.bmp", {1, 2}}, {"b\\p.bmp", {3, 4}}}, {u"a\\p"}));
    WriteAll(src / "goodimage.jww", DrawingWithImages({{"p.bmp", {1, 2, 3}}}, {u"p.bmp"}));

    const TBatchSummary s = Run(
        {u"nobackup.jww", u"folder.jww", u"badimage.jww", u"twoimages.jww", u"goodimage.jww", u"gone.jww"});
    // One entry for each of the six names, in the order given. gone.jww was never created, which
    // gives the last one.
    EXPECT_EQ(progress.outcomes,
              (std::vector<TConvertOutcome>{TConvertOutcome::BackupFailed, TConvertOutcome::WriteFailed,
                                            TConvertOutcome::ImageLost, TConvertOutcome::ImageLost,
                                            TConvertOutcome::Converted, TConvertOutcome::SourceMissing}));
    EXPECT_EQ(s.Converted, 1);
    EXPECT_EQ(s.NotConverted, 5);
    EXPECT_EQ(sinks.statusTexts.back(),
              u"1個のファイルを変換しました。5個のファイルは変換できませんでした。");
    // Each failure says why, in the words every front-end shows.
    std::vector<std::u16string> reasons;
    // Failed holds the five files not converted, in batch order; goodimage.jww does not appear in
    // it.
    for (const TConvertResult& r : s.Failed)
        reasons.push_back(r.FileName + u"：" + ConvertReason(r));
    EXPECT_EQ(
        reasons,
        (std::vector<std::u16string>{
            u"nobackup.jww：既存の保存先ファイルのバックアップ（nobackup.BAK）を作れないため、変換しません",
            u"folder.jww：保存先に書き込めません（同じ名前のフォルダがあります）",
            u"badimage.jww：埋め込み画像を保持できないため、書き込みません",
            u"twoimages.jww：埋め込み画像を保持できないため、書き込みません",
            u"gone.jww：ファイルが見つかりません"}));
    // The old output has to survive a failed backup, since it is then the only copy.
    EXPECT_EQ(ReadAll(out / "nobackup.jww"), Bytes({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    EXPECT_TRUE(fs::is_directory(out / "folder.jww"));
    EXPECT_FALSE(fs::exists(out / "badimage.jww"));
    EXPECT_FALSE(fs::exists(out / "twoimages.jww"));
    EXPECT_TRUE(fs::exists(out / "goodimage.jww"));
    // Nothing but the outputs and the two folders: no temporary files left behind.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(out))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left,
              (std::vector<std::string>{"folder.jww", "goodimage.jww", "nobackup.BAK", "nobackup.jww"}));
    EXPECT_TRUE(WorkFolderEmpty());
    EXPECT_EQ(ReadAll(src / "folder.jww"), bytes);
}

// An image matters to the result if the output is to hold it, that is, if an element refers to it.
// All three drawings carry a troublesome image and still convert.
TEST_F(Batch, OnlyImagesTheOutputHoldsDecideAndEachKeepsItsRecord) {
    // An unreferenced image whose name cannot be a work file; the writer drops it anyway.
    WriteAll(src / "device.jww", DrawingWithImages({{"CON.png", {1, 2, 3}}, {"p.bmp", {4, 5}}}, {u"p.bmp"}));
    // The later of two images sharing a work file is the one referred to: its bytes are there.
    WriteAll(src / "later.jww", DrawingWithImages({{"a\\p.bmp", {1, 2}}, {"b\\p.bmp", {3, 4}}}, {u"b\\p"}));
    // A negative size: no bytes, but the record stays, with the size 0.
    WriteAll(src / "negative.jww", DrawingWithImages({{"neg.png", {}, -7}, {"x.png", {9}}}, {u"neg.png"}));
    Run({u"device.jww", u"later.jww", u"negative.jww"});
    EXPECT_EQ(progress.outcomes, std::vector<TConvertOutcome>(3, TConvertOutcome::Converted));
    // The outputs are unpacked here and not in the batch's own work folder, so that the last check
    // still speaks of the batch alone.
    TempDir check;
    using Images = std::vector<std::pair<JwwString, std::int32_t>>;
    EXPECT_EQ(StoredImages(out / "device.jww", check.path()), Images({{u"p.bmp", 2}}));
    // Read before the next drawing is unpacked, because that one writes a p.bmp of its own into
    // the same folder.
    EXPECT_EQ(ReadAll(check.path() / "p.bmp"), Bytes({4, 5}));
    // The record keeps the full name b\p.bmp, although the file it is unpacked to is plain p.bmp.
    EXPECT_EQ(StoredImages(out / "later.jww", check.path()), Images({{u"b\\p.bmp", 2}}));
    EXPECT_EQ(ReadAll(check.path() / "p.bmp"), Bytes({3, 4}));
    EXPECT_EQ(StoredImages(out / "negative.jww", check.path()), Images({{u"neg.png", 0}}));
    EXPECT_TRUE(WorkFolderEmpty());
}

// Compares whole files, so a single changed byte fails the test. The replacements below are split
// into pieces because a hex escape takes in all hex digits that follow it: \x40 directly before a
// B would be read as one longer number.
TEST_F(Batch, UndecodableBytesInStringsGoOutAsTheyCameIn) {
    // Placeholders in a drawing written here, replaced by bytes that code page 932 cannot decode:
    // in the memo, a layer name, a block name, a text and an embedded image's name.
    const std::pair<std::string, std::string> kept[] = {
        {"MEMO012345", "A\x85\x40"
                       "B\x80"
                       "C\xA0"
                       "D\xFD"
                       "E"},
        {"LAYERNAME", "L\xEB\x9F"
                      "ay\x81\xFDr\x9F"},
        {"BLOCKNAME1", "\x88 \x85\x85\x40"
                       "blk\xFE\xFF"},
        {"TEXTSTRING01", "T\x85\x40"
                         "e\xFEx\xFFt\x88 a\xA0"},
        {"IMAGE", "I\xA0\x85\x40"
                  "G"},
    };
    // The colour rule gives each pen the printer colour it has: nothing may change at all.
    colors.PrtColorMode = 1;
    colors.PrtColors.fill(0x123456);
    TempDir images;
    // The writer takes the image's bytes from this folder, so the file has to exist before the
    // drawing is written. Its three bytes match the size given in BindImage.
    WriteAll(images.path() / "IMAGE.png", Bytes{1, 2, 3});
    for (const std::int32_t version : {600, 700}) {
        TJwwData doc;
        SmallDrawing(doc, version, 0, u"MEMO012345");
        doc.EntLay[3].aStrLayName = u"LAYERNAME";
        Add(doc, Text(u"TEXTSTRING01"));
        Add(doc, Text(u"^@BM%temp%IMAGE.png,0,0,10,10"));
        Add(Define(doc, 5, u"BLOCKNAME1"), Line(0, 0, 1, 1));
        Add(doc, Insert(5));
        // SmallDrawing built the tree before the block and its insertion were added, so it has to
        // be built again.
        doc.MakeBlockTree();
        doc.BindImageExp = doc.BindImageExr = true;
        doc.BindImageFolder = images.path();
        doc.BindImage = {{u"IMAGE.png", 3, false}};
        doc.BindImageN = 1;
        Bytes source = WriteToBytes(doc, version);
        // Patch changes each occurrence, so the image's name and the text referring to it stay
        // equal. The image placeholder is left alone in version 600.
        for (const auto& [from, to] : kept)
            if (version >= 700 || from != "IMAGE") Patch(source, from, to);
        const std::u16string name = u"kept" + Utf8ToUtf16(std::to_string(version)) + u".jww";
        WriteAll(src / PathFromText(name), source);
        ASSERT_EQ(Run({name}).Converted, 1) << version;
        EXPECT_EQ(ReadAll(out / PathFromText(name)), source) << version;
    }
    EXPECT_TRUE(WorkFolderEmpty());
}

TEST_F(Batch, TheSourceFolderSpelledDifferentlyIsNeverWrittenOver) {
    WriteDrawing(src / "plan.jww", 600, 0);
    const Bytes before = ReadAll(src / "plan.jww");
    // Built by hand because the fixture's Run always writes to the out folder.
    TBatchConverter converter(docs.JWW, colors, sinks, sinks, &progress);
    // The trailing separator passes the folder check, but the output is the source itself.
    const TBatchSummary s = converter.Run(PathText(src), PathText(src) + u"/", {u"plan.jww"});
    EXPECT_EQ(s.Check, TBatchCheck::Ok);
    EXPECT_EQ(progress.outcomes, std::vector<TConvertOutcome>{TConvertOutcome::SameFile});
    ASSERT_EQ(s.Failed.size(), 1u);
    EXPECT_EQ(ConvertReason(s.Failed[0]), u"保存先のファイルが元の図面そのものになるため、変換しません");
    EXPECT_EQ(ReadAll(src / "plan.jww"), before);
    // A backup here would mean that the source had been treated as an output to be replaced.
    EXPECT_FALSE(fs::exists(src / "plan.BAK"));
}

TEST_F(Batch, AStopRequestEndsTheBatchBetweenTwoFiles) {
    for (const char* name : {"a.jww", "b.jww", "c.jww"})
        WriteDrawing(src / name, 600, 0);
    // The stop comes while the first file is converted, as the second is about to start.
    struct StopAfterFirst final : TProgressSink {
        TBatchStop stop;
        // The index counts from 0, so 1 is the second file. The request made as it starts still
        // takes effect for that file: a.jww is converted, b.jww and c.jww are not, which gives
        // Stopped 2.
        void FileStart(std::size_t index, std::size_t, const std::u16string&) override {
            if (index == 1) stop.Request();
        }
        void FileDone(const TConvertResult&) override {}
    } stopper;
    TBatchConverter converter(docs.JWW, colors, sinks, sinks, &stopper);
    const TBatchSummary s =
        converter.Run(PathText(src), PathText(out), {u"a.jww", u"b.jww", u"c.jww"}, &stopper.stop);
    EXPECT_EQ(s.Converted, 1);
    EXPECT_EQ(s.Stopped, 2);
    ASSERT_EQ(s.Failed.size(), 2u);
    EXPECT_EQ(s.Failed[1].FileName, u"c.jww");
    EXPECT_EQ(ConvertReason(s.Failed[1]), u"中止したため変換していません");
    EXPECT_EQ(sinks.statusTexts.back(),
              u"中止しました。1個のファイルを変換しました。2個のファイルは変換できませんでした。");
    TJwwData result;
    EXPECT_TRUE(result.FileIn(out / "a.jww"));
    EXPECT_FALSE(fs::exists(out / "b.jww"));
    EXPECT_TRUE(WorkFolderEmpty());
}

// Looks at the disk while each file is being reported, not after the batch. A report sent ahead of
// the final file or its backup would show up as "missing" or without ", backup".
TEST_F(Batch, AFileIsReportedConvertedOnlyOnceItsOutputAndBackupAreInPlace) {
    for (const char* name : {"a.jww", "b.jww", "c.jww"})
        WriteDrawing(src / name, 600, 0);
    WriteDrawing(out / "b.jww", 420, 0); // an earlier output, kept as the backup
    const Bytes earlier = ReadAll(out / "b.jww");
    colors.PrtColorMode = 1;
    struct Checking final : TProgressSink {
        // A local struct cannot reach the fixture's members, so it gets a pointer, which has to be
        // set before the batch runs.
        const TColorSettings* colors = nullptr;
        std::vector<std::string> seen;
        void FileStart(std::size_t, std::size_t, const std::u16string&) override {}
        void FileDone(const TConvertResult& r) override {
            TJwwData written;
            const bool in = written.FileIn(r.Output);
            // A readable file is not enough, since an earlier output would be readable too. Pen
            // 3's colour is compared with the settings as a sign that the file is the new one.
            seen.push_back(
                U8(r.FileName) +
                (in && written.EntCol[3].aPrtPenColor == colors->PrtColors[3] ? " in place" : " missing") +
                (r.BackupMade && fs::exists(BackupPath(r.Output)) ? ", backup" : ""));
        }
    } checking;
    checking.colors = &colors;
    TBatchConverter converter(docs.JWW, colors, sinks, sinks, &checking);
    const TBatchSummary s = converter.Run(PathText(src), PathText(out), {u"a.jww", u"b.jww", u"c.jww"});
    EXPECT_EQ(s.Converted, 3);
    EXPECT_EQ(checking.seen,
              (std::vector<std::string>{"a.jww in place", "b.jww in place, backup", "c.jww in place"}));
    EXPECT_EQ(ReadAll(out / "b.BAK"), earlier);
    // Nothing but the outputs and the backup: no temporary is left beside them.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.jww", "b.BAK", "b.jww", "c.jww"}));
}

TEST_F(Batch, ALaterFileOfAnEarlierFilesOutputNameIsNotConverted) {
    // Names compare as Windows compares them: where the folder holds one file under both
    // spellings it is named twice, elsewhere they are two drawings.
    WriteDrawing(src / "Test2.jww", 600, 0);
    // Where case does not matter the name already exists and nothing is written. Elsewhere these
    // are drawings of version 420, so the version 600 found in the output below proves that it
    // came from Test2.jww.
    for (const char* name : {"TEST2.JWW", "test2.jww"})
        if (!fs::exists(src / name)) WriteDrawing(src / name, 420, 0);
    WriteDrawing(src / "other.jww", 600, 0);
    WriteText(out / "Test2.jww", "previous output");
    colors.PrtColorMode = 1;

    // The names that clash do not follow each other directly, so comparing a file with just the
    // one before it would not be enough.
    const TBatchSummary s = Run({u"Test2.jww", u"other.jww", u"TEST2.JWW", u"test2.jww"});
    EXPECT_EQ(progress.outcomes,
              (std::vector<TConvertOutcome>{TConvertOutcome::Converted, TConvertOutcome::Converted,
                                            TConvertOutcome::SameName, TConvertOutcome::SameName}));
    EXPECT_EQ(s.Converted, 2);
    EXPECT_EQ(s.NotConverted, 2);
    EXPECT_EQ(BatchReportText(s), u"2個のファイルを変換しました。2個のファイルは変換できませんでした。\r\n"
                                  u"TEST2.JWW\t先のファイルと保存先の名前が同じになるため、変換しません\r\n"
                                  u"test2.jww\t先のファイルと保存先の名前が同じになるため、変換しません\r\n");
    // The first file's output and the backup of what was there before; nothing of the later ones.
    TJwwData result;
    ASSERT_TRUE(result.FileIn(out / "Test2.jww"));
    EXPECT_EQ(result.Enthd.jwVer, 600);
    EXPECT_EQ(ReadAll(out / "Test2.BAK"), Bytes({'p', 'r', 'e', 'v', 'i', 'o', 'u', 's', ' ', 'o', 'u', 't',
                                                 'p', 'u', 't'}));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Test2.BAK", "Test2.jww", "other.jww"}));

    // The next batch is a batch of its own: the name is free again.
    progress.outcomes.clear();
    // Run makes a new converter, and with it the used names are forgotten.
    EXPECT_EQ(Run({u"TEST2.JWW"}).Converted, 1);
}

// Follows the folder from making to removal: first in a usable home, then without one, then where
// the home cannot hold it.
TEST(WorkFolder, InItsHomeElseAPrivateTemporaryFolder) {
    TempDir dir;
    const fs::path beside = WorkFolderMake(dir.path());
    EXPECT_EQ(beside, dir.path() / "TEMP");
    EXPECT_TRUE(fs::is_directory(beside));
    EXPECT_TRUE(fs::is_empty(beside)) << "the write probe is removed";

    // No home (no user's cache folder): straight to the temporary folder.
    const fs::path homeless = WorkFolderMake({});
    ASSERT_FALSE(homeless.empty());
    EXPECT_EQ(homeless.parent_path(), (fs::temp_directory_path() / "x").parent_path());
    WorkFolderRemove(homeless);
    EXPECT_FALSE(fs::exists(homeless));

    // A home where TEMP cannot be made (here: a file is in the way).
    WriteText(dir.path() / "file", "");
    // The home given is a file, so no TEMP can be created below it and the temporary folder is
    // used instead.
    const fs::path fallback = WorkFolderMake(dir.path() / "file");
    ASSERT_FALSE(fallback.empty());
    EXPECT_TRUE(fs::is_directory(fallback));
    // Windows names the temporary folder with a trailing separator.
    EXPECT_EQ(fallback.parent_path(), (fs::temp_directory_path() / "x").parent_path());
    // Asked for while the first one still exists, as with two programs running at once.
    const fs::path second = WorkFolderMake(dir.path() / "file");
    EXPECT_NE(second, fallback) << "each run gets its own";
    WorkFolderRemove(second);

    // Removal takes an empty folder only. With a file left in it the call does nothing, and it
    // works once that file is gone.
    WriteText(fallback / "left.png", "");
    WorkFolderRemove(fallback);
    EXPECT_TRUE(fs::exists(fallback)) << "a folder that still holds files stays";
    fs::remove(fallback / "left.png");
    WorkFolderRemove(fallback);
    EXPECT_FALSE(fs::exists(fallback));
}
