// The batch conversion on a disk that fails under it: full, read-only, or losing files and
// folders between the listing and the conversion.

#ifndef _WIN32
#include <grp.h>
#endif

#include <map>

#include "SafetySupport.h"
#include "Documents.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;

namespace {

using O = TConvertOutcome;

class FailingDisk : public ::testing::Test {
protected:
    FailingDisk() : work(dir.path() / "TEMP"), docs(work) {
        fs::create_directories(src);
        fs::create_directories(out);
        fs::create_directories(work);
        colors.PrtColorMode = 1;
    }
    void Source(const std::string& name, const Bytes& bytes) {
        WriteAll(src / name, bytes);
        fs::last_write_time(src / name, fs::file_time_type::clock::now() - std::chrono::hours(48));
    }
    std::map<std::string, TFileStamp> SourceStamps() const {
        std::map<std::string, TFileStamp> stamps;
        for (const auto& e : fs::directory_iterator(src))
            stamps[e.path().filename().string()] = Stamp(e.path());
        return stamps;
    }
    TBatchSummary Run(const std::vector<std::u16string>& names) {
        TBatchConverter converter(docs.JWW, colors, sinks, sinks, &progress);
        return converter.Run(PathText(src), PathText(out), names);
    }
#ifndef _WIN32
    // The batch in a child process after setup; the outcomes, then the two counts.
    std::vector<int> RunForked(const std::vector<std::u16string>& names, const std::function<bool()>& setup) {
        TForkedRun run([&](TForkedRun& child) {
            if (!setup()) {
                child.Report(-1);
                return;
            }
            const TBatchSummary s = Run(names);
            for (const O o : progress.outcomes)
                child.Report(static_cast<int>(o));
            child.Report(s.Converted);
            child.Report(s.NotConverted);
            // Then, of each file, whether its reason names the system's cause in our words.
            for (const std::u16string& reason : progress.reasons)
                child.Report(reason.find(expectedCause) != std::u16string::npos ? 1 : 0);
        });
        EXPECT_TRUE(run.Completed()) << "the child ended normally";
        return run.Values();
    }
#endif
    // What RunForked reports: the outcomes, the two counts, and of each file whether its reason names the cause.
    static std::vector<int> Expected(const std::vector<O>& outcomes, int converted, int notConverted,
                                     const std::vector<int>& causeNamed) {
        std::vector<int> v;
        for (const O o : outcomes)
            v.push_back(static_cast<int>(o));
        v.push_back(converted);
        v.push_back(notConverted);
        v.insert(v.end(), causeNamed.begin(), causeNamed.end());
        return v;
    }
    static std::u16string PathText(const fs::path& p) { return TextFromPath(p); }

    TempDir dir;
    fs::path src = dir.path() / "src", out = dir.path() / "out", work;
    TDocuments docs;
    TColorSettings colors;
    TActingSinks sinks;
    TRecordingProgress progress;
    std::u16string expectedCause;
};

Bytes Small() {
    return DrawingBytes(700, 3);
}

} // namespace

#ifdef _WIN32
// Windows has neither a file-size limit to fake a full disk nor permission bits and another uid to
// make a folder refuse files; its own refusals (a file held open, a read-only file, forbidden
// names, long paths) are tested in WindowsFileTest.
TEST_F(FailingDisk, AFullDiskFailsThatFileAloneAndLeavesNoTornFile) {
    GTEST_SKIP() << "needs a file-size limit (setrlimit), which Windows does not have";
}
TEST_F(FailingDisk, AReadOnlyOutputFolderFailsEachFileAndKeepsTheOldOutput) {
    GTEST_SKIP() << "needs permission bits and another uid (POSIX)";
}
TEST_F(FailingDisk, AnotherUsersOutputInASharedFolderKeepsItsOlderBackup) {
    GTEST_SKIP() << "needs a sticky folder and another uid (POSIX)";
}
#else
TEST_F(FailingDisk, AFullDiskFailsThatFileAloneAndLeavesNoTornFile) {
    constexpr rlim_t kLimit = 256 * 1024;
    Source("big.jww", DrawingBytes(700, 12000));
    ASSERT_GT(fs::file_size(src / "big.jww"), 2 * kLimit) << "the output cannot fit";
    Source("image.jww", DrawingBytes(700, 1, {u"^@BM%temp%photo.png,0,0,100,100,0"},
                                     {{"photo.png", Bytes(400 * 1024, 7)}}));
    Source("backup.jww", Small());
    Source("small.jww", Small());
    const auto before = SourceStamps();

    // A hard link writes no data, so the full disk fails the backup only where it must be copied.
    for (const bool refuseLinks : {false, true}) {
        SCOPED_TRACE(refuseLinks ? "no hard links" : "hard links");
        fs::remove_all(out);
        fs::create_directories(out);
        WriteAll(out / "big.jww", TextBytes("previous output"));
        WriteAll(out / "big.BAK", TextBytes("older backup of big"));
        const auto previousTime = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
        fs::last_write_time(out / "big.jww", previousTime);
        fs::last_write_time(out / "big.BAK", previousTime - std::chrono::hours(24));
        const TFileStamp big = Stamp(out / "big.jww"), bigBackup = Stamp(out / "big.BAK");
        WriteAll(out / "backup.jww", Bytes(400 * 1024, 'o')); // too big for a copy
        WriteAll(out / "backup.BAK", TextBytes("older backup"));
        progress.outcomes.clear();
        progress.reasons.clear();
        expectedCause = u"保存先に書き込めません（ファイルが大きすぎます）";

        // Writes past the limit fail with EFBIG, as on a disk that has just filled up.
        const auto values = RunForked({u"big.jww", u"image.jww", u"backup.jww", u"small.jww"}, [&] {
            RefuseHardLinksForTesting(refuseLinks);
            const struct rlimit limit { kLimit, kLimit };
            return ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        });
        const std::vector<int> named{1, 0, 0, 0}; // the output that could not be written says why
        if (refuseLinks)
            EXPECT_EQ(values, Expected({O::WriteFailed, O::ImageLost, O::BackupFailed, O::Converted}, 1, 3, named));
        else
            EXPECT_EQ(values, Expected({O::WriteFailed, O::ImageLost, O::Converted, O::Converted}, 2, 2, named));

        // The old output and its old backup stay as they were; nothing torn, no temporary file.
        EXPECT_EQ(Tree(out),
                  (std::vector<std::string>{"backup.BAK", "backup.jww", "big.BAK", "big.jww", "small.jww"}));
        EXPECT_EQ(Stamp(out / "big.jww"), big);
        EXPECT_EQ(Stamp(out / "big.BAK"), bigBackup) << "a failed output leaves its old backup";
        if (refuseLinks) {
            EXPECT_EQ(ReadAll(out / "backup.jww"), Bytes(400 * 1024, 'o'));
            EXPECT_EQ(ReadAll(out / "backup.BAK"), TextBytes("older backup"))
                << "a failed backup keeps the older one";
        } else {
            EXPECT_EQ(ReadAll(out / "backup.BAK"), Bytes(400 * 1024, 'o'));
            TJwwData replaced;
            EXPECT_TRUE(replaced.FileIn(out / "backup.jww")) << replaced.LastError().Text;
        }
        EXPECT_TRUE(fs::is_empty(work)) << "a torn image work file is removed";
        EXPECT_EQ(SourceStamps(), before) << "sources keep their bytes and times";
        TJwwData result;
        EXPECT_TRUE(result.FileIn(out / "small.jww")) << result.LastError().Text;
    }
}

TEST_F(FailingDisk, AReadOnlyOutputFolderFailsEachFileAndKeepsTheOldOutput) {
    Source("new.jww", Small());
    Source("old.jww", Small());
    WriteAll(out / "old.jww", TextBytes("old output"));
    const auto before = SourceStamps();
    // Root writes through permission bits; the child then runs as an ordinary user.
    const bool root = ::geteuid() == 0;
    fs::permissions(dir.path(), fs::perms(0755));
    fs::permissions(src, fs::perms(0755));
    fs::permissions(work, fs::perms(0777));
    fs::permissions(out, fs::perms(0555));
    const fs::path probe = out / "probe";

    expectedCause = u"保存先に書き込めません（書き込む権限がありません）";
    const auto values = RunForked({u"new.jww", u"old.jww"}, [&] {
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            return false;
        // Only a folder that really refuses a new file makes the case.
        if (WriteFileReplacing(probe, "x")) return false;
        return true;
    });
    fs::permissions(out, fs::perms(0755));
    if (values == std::vector<int>{-1}) GTEST_SKIP() << "no way to make a read-only folder here";

    // The backup of old.jww waits for its new output, which cannot be written.
    EXPECT_EQ(values, Expected({O::WriteFailed, O::WriteFailed}, 0, 2, {1, 1})) << "both files are tried";
    EXPECT_EQ(Tree(out), std::vector<std::string>{"old.jww"});
    EXPECT_EQ(ReadAll(out / "old.jww"), TextBytes("old output"));
    EXPECT_TRUE(fs::is_empty(work));
    EXPECT_EQ(SourceStamps(), before);
}

// In a shared folder whose sticky bit lets only a file's owner replace it, a colleague's outputs
// cannot be replaced: each fails with the system's reason, its older backup (ours) stays as it was
// and no new one is made, whether backups are hard links or copies. A new output is written.
TEST_F(FailingDisk, AnotherUsersOutputInASharedFolderKeepsItsOlderBackup) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to own files as two users";
    constexpr uid_t kUser = 65534;
    for (const char* name : {"敷地図.jww", "配置図.jww", "new.jww"})
        Source(name, Small());
    fs::permissions(dir.path(), fs::perms(0755));
    fs::permissions(src, fs::perms(0755));
    fs::permissions(work, fs::perms(0777));
    for (const bool refuseLinks : {false, true}) {
        SCOPED_TRACE(refuseLinks ? "no hard links" : "hard links");
        fs::remove_all(out);
        fs::create_directories(out);
        const auto previousTime = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
        for (const char* name : {"敷地図.jww", "配置図.jww"}) {
            WriteAll(out / name, TextBytes("a colleague's output"));
            fs::last_write_time(out / name, previousTime);
            // Readable and writable by all, so that the system lets anyone link it.
            fs::permissions(out / name, fs::perms(0666));
        }
        WriteAll(out / "敷地図.BAK", TextBytes("our older backup"));
        fs::last_write_time(out / "敷地図.BAK", previousTime - std::chrono::hours(24));
        ASSERT_EQ(::chown((out / "敷地図.BAK").c_str(), kUser, kUser), 0);
        fs::permissions(out, fs::perms(01777));
        const TFileStamp site = Stamp(out / "敷地図.jww"), layout = Stamp(out / "配置図.jww");
        const TFileStamp olderBackup = Stamp(out / "敷地図.BAK");
        progress.outcomes.clear();
        progress.errors.clear();

        TForkedRun run([&](TForkedRun& child) {
            RefuseHardLinksForTesting(refuseLinks);
            if (::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0) return;
            Run({u"敷地図.jww", u"配置図.jww", u"new.jww"});
            for (const O o : progress.outcomes)
                child.Report(static_cast<int>(o));
            for (const std::string& error : progress.errors)
                child.Report(error.find("Operation not permitted") != std::string::npos);
        });
        EXPECT_TRUE(run.Completed());
        EXPECT_EQ(run.Values(), (std::vector<int>{static_cast<int>(O::WriteFailed), static_cast<int>(O::WriteFailed),
                                                  static_cast<int>(O::Converted), 1, 1, 0}))
            << "the two outputs fail with the system's reason, the new one is converted";

        std::vector<std::string> expected{"new.jww", "敷地図.BAK", "敷地図.jww", "配置図.jww"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Tree(out), expected) << "no new backup, no temporary or second name left";
        EXPECT_EQ(Stamp(out / "敷地図.jww"), site);
        EXPECT_EQ(Stamp(out / "配置図.jww"), layout);
        EXPECT_EQ(Stamp(out / "敷地図.BAK"), olderBackup);
        EXPECT_TRUE(fs::is_empty(work));
    }
}

#endif

TEST_F(FailingDisk, ASourceThatDisappearsAfterTheListingIsReportedAndTheBatchGoesOn) {
    for (const char* name : {"a.jww", "gone.jww", "racing.jww", "z.jww"})
        Source(name, Small());
    WriteAll(out / "racing.jww", TextBytes("previous output"));
    std::vector<std::u16string> listed;
    for (const TFileField& f : FileSearch(src, u"*.jww"))
        listed.push_back(f.name);
    std::sort(listed.begin(), listed.end());
    ASSERT_EQ(listed, (std::vector<std::u16string>{u"a.jww", u"gone.jww", u"racing.jww", u"z.jww"}));

    // One goes before its turn comes; the other while its status text is shown, after the
    // batch has looked for it and made the backup of its output.
    progress.onStart = [&](const std::u16string& name) {
        if (name == u"gone.jww") fs::remove(src / "gone.jww");
    };
    sinks.onStatus = [&](const std::u16string& text) {
        if (text.find(u"racing.jww") != std::u16string::npos && fs::exists(src / "racing.jww"))
            fs::remove(src / "racing.jww");
    };
    const TBatchSummary s = Run(listed);

    EXPECT_EQ(progress.outcomes,
              (std::vector<O>{O::Converted, O::SourceMissing, O::SourceMissing, O::Converted}));
    EXPECT_EQ(s.Converted, 2);
    EXPECT_EQ(s.NotConverted, 2);
    EXPECT_EQ(sinks.statusTexts.back(),
              u"2個のファイルを変換しました。2個のファイルは変換できませんでした。");
    // No new output, no new backup.
    EXPECT_EQ(Tree(out), (std::vector<std::string>{"a.jww", "racing.jww", "z.jww"}));
    EXPECT_EQ(ReadAll(out / "racing.jww"), TextBytes("previous output"));
    EXPECT_TRUE(fs::is_empty(work));
}

// The batch's outputs reach their names together, so the first drawing, written but not yet
// renamed when the disk goes, fails with the others.
TEST_F(FailingDisk, AnOutputFolderThatDisappearsMidBatchFailsEveryFileNotOnItAndCreatesNothing) {
    for (const char* name : {"a.jww", "b.jww", "c.jww"})
        Source(name, Small());
    const auto before = SourceStamps();
    progress.onStart = [&](const std::u16string& name) {
        if (name == u"b.jww") fs::remove_all(out); // a removable disk pulled out
    };
    const TBatchSummary s = Run({u"a.jww", u"b.jww", u"c.jww"});
    EXPECT_EQ(progress.outcomes, (std::vector<O>{O::WriteFailed, O::WriteFailed, O::WriteFailed}));
    EXPECT_EQ(s.NotConverted, 3);
    EXPECT_FALSE(fs::exists(out)) << "the folder is not made again";
    EXPECT_EQ(Tree(dir.path()),
              (std::vector<std::string>{"TEMP", "src", "src/a.jww", "src/b.jww", "src/c.jww"}));
    EXPECT_EQ(SourceStamps(), before);
}

TEST_F(FailingDisk, AnOutputFolderThatIsAFileStopsTheBatchBeforeAnyFile) {
    Source("a.jww", Small());
    fs::remove(out);
    WriteAll(out, TextBytes("a file where the folder should be"));
    const TBatchSummary s = Run({u"a.jww"});
    EXPECT_EQ(s.Check, TBatchCheck::OutputNotFolder);
    EXPECT_EQ(sinks.messages, std::vector<std::u16string>{u"保存先がフォルダではありません。"});
    EXPECT_EQ(ReadAll(out), TextBytes("a file where the folder should be"));
    EXPECT_TRUE(progress.outcomes.empty());
}
