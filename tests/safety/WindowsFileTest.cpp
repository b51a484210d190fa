// What Windows refuses when an output is replaced: a drawing held open by another program, a
// read-only output, a name Windows does not allow. Each fails that file alone with a reason, leaves
// no torn or temporary file, and the batch goes on. Paths past 260 characters work throughout.

#include <windows.h>

#include "SafetySupport.h"
#include "Documents.h"
#include "FolderListing.h"
#include "LongPath.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;

namespace {

using O = TConvertOutcome;

// Keeps the results whole, so that tests can look at the error text and output path of a file by
// its position in the batch. The list grows with each run; a test that runs several batches clears
// it in between.
struct TKeptResults final : TProgressSink {
    std::vector<TConvertResult> results;
    void FileStart(std::size_t, std::size_t, const std::u16string&) override {}
    void FileDone(const TConvertResult& r) override { results.push_back(r); }
};

// Gives each test three small drawings in src, an empty out and a work folder of its own. Run
// converts between two folders, progress collects what happened to each file, and Outcomes reduces
// that to a list to compare.
class WindowsFiles : public ::testing::Test {
protected:
    // docs receives the path of the work folder before the body below creates the folder.
    WindowsFiles() : work(dir.path() / "TEMP"), docs(work) {
        fs::create_directories(src);
        fs::create_directories(out);
        fs::create_directories(work);
        colors.PrtColorMode = 0;
        for (const char* name : {"a.jww", "b.jww", "c.jww"})
            WriteAll(src / name, DrawingBytes(700, 3));
    }
    // Builds a new converter for each call, while sinks and progress are the fixture's and carry
    // over from one run to the next. The names are relative to from.
    TBatchSummary Run(const fs::path& from, const fs::path& to, const std::vector<std::u16string>& names) {
        TBatchConverter converter(docs.JWW, colors, sinks, sinks, &progress);
        return converter.Run(TextFromPath(from), TextFromPath(to), names);
    }
    std::vector<O> Outcomes() const {
        std::vector<O> v;
        for (const auto& r : progress.results)
            v.push_back(r.Outcome);
        return v;
    }
    // Members are initialised in the order they are declared: dir must come before src, out and
    // work, which are built from its path, and work before docs.
    TempDir dir;
    fs::path src = dir.path() / "src", out = dir.path() / "out", work;
    TDocuments docs;
    TColorSettings colors;
    TActingSinks sinks;
    TKeptResults progress;
};

// The files of a folder, sorted.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const TFileField& f : FileSearch(folder, u"*"))
        names.push_back(Utf16ToUtf8(f.name));
    // Sorted by bytes, so capitals come first: "b.BAK" stands before "b.jww". The expected lists
    // follow this order.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

namespace {

// Backups by hard link, or by copy as on a drive without hard links; with an older backup or none.
struct TBackupCase {
    const char* name;
    // The two flags are independent, and the table below runs all four combinations.
    bool refuseLinks, older;
};
constexpr TBackupCase kBackupCases[] = {{"hard links, an older backup", false, true},
                                        {"hard links, no older backup", false, false},
                                        {"no hard links, an older backup", true, true},
                                        {"no hard links, no older backup", true, false}};

// Holds the refusal for one scope. The destructor lifts it even when an ASSERT leaves the test
// early, so later tests get hard links again. It sets false and not the earlier value, so two of
// these must not be nested.
struct TRefusedLinks {
    explicit TRefusedLinks(bool refuse) { RefuseHardLinksForTesting(refuse); }
    ~TRefusedLinks() { RefuseHardLinksForTesting(false); }
};

// The file must exist: on failure Windows returns a value with all bits set, in which any
// attribute would seem present.
DWORD Attributes(const fs::path& p) {
    return GetFileAttributesW(p.c_str());
}

} // namespace

// An output that cannot take its name leaves the folder as it was: its older backup byte for byte
// with its times, and no new backup beside it.
TEST_F(WindowsFiles, AnOutputHeldOpenWithoutSharingFailsThatFileAloneAndKeepsIt) {
    for (const TBackupCase& c : kBackupCases) {
        SCOPED_TRACE(c.name);
        const TRefusedLinks links(c.refuseLinks);
        // The round before left its files here, and the exact list at the end needs an empty
        // folder.
        fs::remove_all(out);
        fs::create_directories(out);
        // The checks below use fixed positions, which hold only if the list starts empty.
        progress.results.clear();
        // Plain text and not a drawing, so an output that was replaced after all cannot match it.
        WriteAll(out / "b.jww", TextBytes("shown in Jw_cad"));
        if (c.older) WriteAll(out / "b.BAK", TextBytes("older backup of b"));
        // Taken before the batch, with the times, so a backup rewritten with the same bytes would
        // be noticed too.
        const TFileStamp olderBackup = c.older ? Stamp(out / "b.BAK") : TFileStamp{};
        // As a program that shows the drawing holds it: others may read it, not write or delete it.
        const HANDLE held = CreateFileW((out / "b.jww").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        // The blocked file stands in the middle: c.jww converts only if the batch goes on after
        // the failure.
        const TBatchSummary s = Run(src, out, {u"a.jww", u"b.jww", u"c.jww"});
        // Closed before the first check that can leave the test, and before the next round empties
        // the folder, since the handle does not share deletion.
        CloseHandle(held);

        EXPECT_EQ(Outcomes(), (std::vector<O>{O::Converted, O::WriteFailed, O::Converted}));
        EXPECT_EQ(s.NotConverted, 1);
        // Must end the test on failure, as the next check indexes the second result.
        ASSERT_EQ(progress.results.size(), 3u);
        EXPECT_NE(progress.results[1].Error.Text.find("open in another program"), std::string::npos)
            << progress.results[1].Error.Text;
        EXPECT_EQ(ReadAll(out / "b.jww"), TextBytes("shown in Jw_cad"));
        std::vector<std::string> expected{"a.jww", "b.jww", "c.jww"};
        if (c.older) {
            expected.insert(expected.begin() + 1, "b.BAK");
            EXPECT_EQ(Stamp(out / "b.BAK"), olderBackup);
        }
        EXPECT_EQ(Names(out), expected) << "no new backup, no temporary file is left";
    }
}

TEST_F(WindowsFiles, AReadOnlyOutputIsKeptWithItsOlderBackupAndTheBatchGoesOn) {
    // PathFromText takes the names as UTF-16, so they do not depend on the system's code page.
    const fs::path site = out / PathFromText(u"敷地図.jww"), siteBackup = out / PathFromText(u"敷地図.BAK");
    ASSERT_TRUE(FileCopy(src / "a.jww", src / PathFromText(u"敷地図.jww")));
    for (const TBackupCase& c : kBackupCases) {
        SCOPED_TRACE(c.name);
        const TRefusedLinks links(c.refuseLinks);
        fs::remove_all(out);
        fs::create_directories(out);
        progress.results.clear();
        WriteAll(site, TextBytes("read-only output"));
        if (c.older) WriteAll(siteBackup, TextBytes("older backup"));
        // Set only after the content is written, as a read-only file cannot be opened for writing.
        ASSERT_TRUE(SetFileAttributesW(site.c_str(), FILE_ATTRIBUTE_READONLY));
        // The stamp follows the attribute change, which itself moves the file's change time; taken
        // earlier, it would differ even if the batch left the output alone.
        const TFileStamp output = Stamp(site), olderBackup = c.older ? Stamp(siteBackup) : TFileStamp{};
        const TBatchSummary s = Run(src, out, {u"敷地図.jww", u"b.jww"});
        // Stamp and attributes are both read before the line that resets them, for the reset
        // changes both. The reset in turn comes before the checks, so that one that leaves the
        // test does not leave a read-only file for the clean-up.
        const TFileStamp outputAfter = Stamp(site);
        const DWORD attributes = Attributes(site);
        SetFileAttributesW(site.c_str(), FILE_ATTRIBUTE_NORMAL);

        EXPECT_EQ(Outcomes(), (std::vector<O>{O::WriteFailed, O::Converted}));
        EXPECT_EQ(s.Converted, 1);
        ASSERT_EQ(progress.results.size(), 2u);
        EXPECT_NE(progress.results[0].Error.Text.find("access denied"), std::string::npos)
            << progress.results[0].Error.Text;
        EXPECT_EQ(outputAfter, output);
        EXPECT_TRUE(attributes & FILE_ATTRIBUTE_READONLY) << "the output keeps its attribute";
        std::vector<std::string> expected{"b.jww", Utf16ToUtf8(u"敷地図.jww")};
        if (c.older) {
            expected.push_back(Utf16ToUtf8(u"敷地図.BAK"));
            EXPECT_EQ(Stamp(siteBackup), olderBackup) << "the older backup is not a link to the output";
            // With hard links, a backup linked to the output would be the same file under a second
            // name.
            EXPECT_FALSE(SameFile(siteBackup, site));
        }
        // The backup was added last but sorts before the output, since 'B' comes before 'j'.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Names(out), expected) << "no new backup, no temporary file is left";
    }
}

TEST_F(WindowsFiles, NamesWindowsDoesNotAllowAreRefusedWithTheirReason) {
    // Calls FileOut directly, without a batch, on a drawing that was read successfully, so the
    // name is what makes the write fail.
    TJwwData doc;
    ASSERT_TRUE(doc.FileIn(src / "a.jww"));
    for (const char16_t* name : {u"a<b.jww", u"a|b.jww", u"a\"b.jww", u"a?b.jww", u"a*b.jww"}) {
        SCOPED_TRACE(Utf16ToUtf8(name));
        EXPECT_FALSE(doc.FileOut(out / PathFromText(name), 700));
        EXPECT_NE(doc.LastError().Text.find("File I/O Error"), std::string::npos) << doc.LastError().Text;
    }
    EXPECT_TRUE(fs::is_empty(out)) << "nothing torn, no temporary file";
}

namespace {

// Folders of 100 characters, three deep below base: each file's full name is far past MAX_PATH.
fs::path DeepFolder(const fs::path& base) {
    // Only builds the path; callers create the folders. Three names of 100 characters, all p, all
    // q and all r, add 303 with their separators, while each name stays below the 255 that NTFS
    // allows.
    fs::path deep = base;
    for (int i = 0; i < 3; ++i)
        deep /= std::string(100, static_cast<char>('p' + i));
    return deep;
}

// Looks for the prefix \\?\, which lifts the MAX_PATH limit in Windows calls.
bool Extended(const fs::path& p) {
    return p.native().starts_with(L"\\\\?\\");
}

} // namespace

TEST_F(WindowsFiles, AFolderPast260CharactersIsListedAndConvertedWithItsBackups) {
    const fs::path deepSrc = DeepFolder(src), deepOut = DeepFolder(out);
    ASSERT_TRUE(ForceDirectories(deepSrc));
    ASSERT_TRUE(ForceDirectories(deepOut));
    // Confirms the premise, for with shorter paths the rest would pass without testing anything.
    ASSERT_GT(TextFromPath(deepOut / "a.jww").size(), 260u);
    // The extended form is what the platform passes on; it reaches the same folder.
    ASSERT_TRUE(Extended(ApiPath(deepOut)));
    ASSERT_TRUE(DirectoryExists(ApiPath(deepOut)));
    for (const char* name : {"a.jww", "b.jww"})
        ASSERT_TRUE(FileCopy(src / name, deepSrc / name));
    // Only a.jww has an earlier output, so the final list must show a.BAK and no b.BAK.
    ASSERT_TRUE(WriteFileReplacing(deepOut / "a.jww", "the output before"));

    TFileLister lister(docs);
    const auto rows = lister.FileListMake(TextFromPath(deepSrc), 2, sinks);
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 2u);
    for (const TFileRow& row : *rows)
        EXPECT_FALSE(row.SubItems[4].empty()) << "the version is read from the file's head: " << U8(row.Caption);

    const TBatchSummary s = Run(deepSrc, deepOut, {u"a.jww", u"b.jww"});
    EXPECT_EQ(Outcomes(), (std::vector<O>{O::Converted, O::Converted}));
    EXPECT_EQ(s.Converted, 2);
    for (const TConvertResult& r : progress.results) {
        // The extended form is for system calls; the path in the result is the ordinary one, and
        // FileIn below must open it as it is.
        EXPECT_FALSE(Extended(r.Output)) << "the user reads the path as given";
        TJwwData back;
        EXPECT_TRUE(back.FileIn(r.Output)) << back.LastError().Text;
        // DrawingBytes gave the source drawings 0x123456, so finding it here would mean the
        // colours were passed through.
        EXPECT_NE(back.EntCol[1].aPrtPenColor, 0x123456) << "the drawing's own printer colour is replaced";
    }
    EXPECT_EQ(ReadAll(deepOut / "a.BAK"), TextBytes("the output before"));
    EXPECT_EQ(Names(deepOut), (std::vector<std::string>{"a.BAK", "a.jww", "b.jww"})) << "no temporary file is left";
    EXPECT_EQ(Names(deepSrc), (std::vector<std::string>{"a.jww", "b.jww"})) << "the sources are only read";
}

TEST_F(WindowsFiles, TheWorkFolderPast260CharactersCarriesEmbeddedImages) {
    const fs::path appFolder = DeepFolder(dir.path() / "app");
    ASSERT_TRUE(ForceDirectories(appFolder));
    const fs::path workFolder = WorkFolderMake(appFolder);
    ASSERT_EQ(workFolder, appFolder / "TEMP") << "made beside the program, not in the system's temporary folder";
    ASSERT_TRUE(DirectoryExists(workFolder));
    ASSERT_GT(TextFromPath(workFolder / "photo.png").size(), 260u);

    const Bytes image = TextBytes("an image's bytes, carried as they are");
    // The text refers to photo.png through %temp%, and the image of that name is embedded in the
    // same drawing.
    WriteAll(src / "i.jww", DrawingBytes(700, 1, {u"^@BM%temp%photo.png,0,0,100,100,0"}, {{"photo.png", image}}));
    {
        // The fixture's docs work in a short folder, so this test needs documents of its own on
        // the deep one. The block ends their life before the folder is examined and removed.
        TDocuments deepDocs(workFolder);
        TBatchConverter converter(deepDocs.JWW, colors, sinks, sinks, &progress);
        converter.Run(TextFromPath(src), TextFromPath(out), {u"i.jww"});
    }
    EXPECT_EQ(Outcomes(), (std::vector<O>{O::Converted}));
    EXPECT_TRUE(Names(workFolder).empty()) << "the work files are removed after the drawing";

    // A separate folder for reading back, so the photo.png compared below can only have come out
    // of the converted drawing.
    TempDir readBack;
    TJwwData result;
    // The flags and the folder must be set before FileIn, which extracts the image while it reads.
    result.BindImageExp = result.BindImageExr = true;
    result.BindImageFolder = readBack.path();
    ASSERT_TRUE(result.FileIn(out / "i.jww")) << result.LastError().Text;
    ASSERT_EQ(result.BindImage.size(), 1u);
    EXPECT_EQ(ReadAll(readBack.path() / "photo.png"), image);
    JwwDataFree(result);

    // Comes after the check that the folder is empty, which would otherwise have nothing to look
    // at.
    WorkFolderRemove(workFolder);
    EXPECT_FALSE(DirectoryExists(workFolder));
}
