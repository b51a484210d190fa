// What Windows refuses when an output is replaced: a drawing held open by another program, a
// read-only output, a name Windows does not allow and a path longer than 260 characters. Each
// fails that file alone with a reason, leaves no torn or temporary file, and the batch goes on.

#include <windows.h>

#include "SafetySupport.h"
#include "Documents.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;

namespace {

using O = TConvertOutcome;

struct TKeptResults final : TProgressSink {
    std::vector<TConvertResult> results;
    void FileStart(std::size_t, std::size_t, const std::u16string&) override {}
    void FileDone(const TConvertResult& r) override { results.push_back(r); }
};

class WindowsFiles : public ::testing::Test {
protected:
    WindowsFiles() : work(dir.path() / "TEMP"), docs(work) {
        fs::create_directories(src);
        fs::create_directories(out);
        fs::create_directories(work);
        colors.PrtColorMode = 0;
        for (const char* name : {"a.jww", "b.jww", "c.jww"})
            WriteAll(src / name, DrawingBytes(700, 3));
    }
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
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST_F(WindowsFiles, AnOutputHeldOpenWithoutSharingFailsThatFileAloneAndKeepsIt) {
    WriteAll(out / "b.jww", TextBytes("shown in Jw_cad"));
    // As a program that shows the drawing holds it: others may read it, not write or delete it.
    const HANDLE held = CreateFileW((out / "b.jww").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const TBatchSummary s = Run(src, out, {u"a.jww", u"b.jww", u"c.jww"});
    CloseHandle(held);

    EXPECT_EQ(Outcomes(), (std::vector<O>{O::Converted, O::WriteFailed, O::Converted}));
    EXPECT_EQ(s.NotConverted, 1);
    ASSERT_EQ(progress.results.size(), 3u);
    EXPECT_NE(progress.results[1].Error.Text.find("open in another program"), std::string::npos)
        << progress.results[1].Error.Text;
    EXPECT_EQ(ReadAll(out / "b.jww"), TextBytes("shown in Jw_cad"));
    EXPECT_EQ(Names(out), (std::vector<std::string>{"a.jww", "b.BAK", "b.jww", "c.jww"}))
        << "the backup is made, no temporary file is left";
}

TEST_F(WindowsFiles, AReadOnlyOutputIsKeptAndTheBatchGoesOn) {
    WriteAll(out / "a.jww", TextBytes("read-only output"));
    ASSERT_TRUE(SetFileAttributesW((out / "a.jww").c_str(), FILE_ATTRIBUTE_READONLY));
    const TBatchSummary s = Run(src, out, {u"a.jww", u"b.jww"});
    SetFileAttributesW((out / "a.jww").c_str(), FILE_ATTRIBUTE_NORMAL);

    EXPECT_EQ(Outcomes(), (std::vector<O>{O::WriteFailed, O::Converted}));
    EXPECT_EQ(s.Converted, 1);
    ASSERT_EQ(progress.results.size(), 2u);
    EXPECT_NE(progress.results[0].Error.Text.find("access denied"), std::string::npos)
        << progress.results[0].Error.Text;
    EXPECT_EQ(ReadAll(out / "a.jww"), TextBytes("read-only output"));
    EXPECT_EQ(Names(out), (std::vector<std::string>{"a.BAK", "a.jww", "b.jww"}));
}

TEST_F(WindowsFiles, NamesWindowsDoesNotAllowAreRefusedWithTheirReason) {
    TJwwData doc;
    ASSERT_TRUE(doc.FileIn(src / "a.jww"));
    for (const char16_t* name : {u"a<b.jww", u"a|b.jww", u"a\"b.jww", u"a?b.jww", u"a*b.jww"}) {
        SCOPED_TRACE(Utf16ToUtf8(name));
        EXPECT_FALSE(doc.FileOut(out / PathFromText(name), 700));
        EXPECT_NE(doc.LastError().Text.find("File I/O Error"), std::string::npos) << doc.LastError().Text;
    }
    EXPECT_TRUE(fs::is_empty(out)) << "nothing torn, no temporary file";
}

TEST_F(WindowsFiles, APathLongerThan260CharactersConvertsWholeOrFailsCleanly) {
    // Folders of 100 characters, three deep: each file's full name is far past MAX_PATH.
    fs::path deep = out;
    for (int i = 0; i < 3; ++i)
        deep /= std::string(100, static_cast<char>('p' + i));
    std::error_code ec;
    fs::create_directories(deep, ec);
    if (ec || !fs::is_directory(deep, ec)) GTEST_SKIP() << "no folder past MAX_PATH can be made here";
    ASSERT_GT(TextFromPath(deep / "a.jww").size(), 260u);
    const TBatchSummary s = Run(src, deep, {u"a.jww", u"b.jww"});
    ASSERT_EQ(progress.results.size(), 2u) << "the batch goes on";
    for (const TConvertResult& r : progress.results) {
        if (r.Outcome == O::Converted) {
            TJwwData back;
            EXPECT_TRUE(back.FileIn(r.Output)) << "a converted file is whole";
        } else {
            EXPECT_EQ(r.Outcome, O::WriteFailed);
            EXPECT_FALSE(r.Error.Text.empty());
        }
    }
    std::vector<std::string> expected;
    for (const TConvertResult& r : progress.results)
        if (r.Outcome == O::Converted) expected.push_back(Utf16ToUtf8(r.FileName));
    EXPECT_EQ(Names(deep), expected) << "no temporary file is left";
    EXPECT_EQ(s.Converted + s.NotConverted, 2);
}
