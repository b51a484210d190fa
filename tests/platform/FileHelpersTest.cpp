/*
 * Runs the file helpers over tables of names and numbers and over real files in temporary folders,
 * then checks the bytes, times and names left on disk. The later tests follow one path: a batch
 * collects new files and backups, ties an output to the backup before it, and a commit puts them
 * in place in the order they were added, with one error code per entry. A batch destroyed without
 * a commit leaves the targets as they were. Tests that change state of the whole process, such as
 * the environment, the refusal of hard links or the rename watcher, put it back before the next
 * case. Results come in two kinds with opposite senses: a bool is true on success, an error code
 * is true on failure.
 */
#include <algorithm>
#include <ctime>
#include <functional>

#ifdef _WIN32
#include <io.h>
#else
#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "FileHelpers.h"
#include "PlatformTestSupport.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;

// The table pins where this matching differs from a plain glob: "*.*" also takes a name without a
// dot, and letter case is folded on both sides. A "?" inside the pattern still needs a character,
// so "ab" fails against "a?b", although the "?" at the end of "*.jw?" may go unused.
TEST(FileHelpers, WildcardsMatchAsWindowsDoes) {
    const struct {
        const char16_t* name;
        const char16_t* pattern;
        bool match;
    } cases[] = {
        {u"plan.jww", u"*", true},
        {u".hidden", u"*", true},
        {u"readme", u"*.*", true},
        {u"PLAN.JWW", u"*.jww", true},
        {u"plan.Jww", u"*.JWW", true},
        {u"plan.jwwx", u"*.jww", false},
        {u"plan.jww.txt", u"*.jww", false},
        {u"a.b.jww", u"*.jww", true},
        {u"plan.jws", u"*.jw?", true},
        {u"plan.jw", u"*.jw?", true}, // a trailing ? may match nothing
        {u"plan.jwww", u"*.jw?", false},
        {u"readme", u"*.jw?", false},
        {u"図面.JWC", u"*.jwc", true},
        {u"ｐｌａｎ.jww", u"ＰＬＡＮ.jww", true}, // fullwidth letters fold too
        {u"ab", u"a?b", false},
        {u"axb", u"a?b", true},
        {u"", u"*", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WildcardMatch(c.name, c.pattern), c.match) << U8(c.name) << " against " << U8(c.pattern);
}

// The extension includes its dot and is empty when the name has none. ChangeFileExt swaps the last
// extension only, so "a.b.jww" becomes "a.b.BAK".
TEST(FileHelpers, ExtensionsComeFromTheLastDotOfTheName) {
    EXPECT_EQ(ExtractFileExt(u"/data/plan.JWW"), u".JWW");
    EXPECT_EQ(ExtractFileExt(u"/data/plan"), u"");
    EXPECT_EQ(ExtractFileExt(u"/da.ta/plan"), u""); // a dot of the folder is not the name's
    EXPECT_EQ(ExtractFileExt(u"a.tar.gz"), u".gz");
    EXPECT_EQ(ChangeFileExt(u"/out/plan.jww", u".BAK"), u"/out/plan.BAK");
    EXPECT_EQ(ChangeFileExt(u"/out/a.b.jww", u".BAK"), u"/out/a.b.BAK");
    // With no extension to swap, the new one is appended. Cutting at the last dot of the whole
    // path would give "/o.BAK" instead.
    EXPECT_EQ(ChangeFileExt(u"/o.ut/plan", u".BAK"), u"/o.ut/plan.BAK");
}

// The whole text has to be a number: a leading space, trailing letters or a lone sign give the
// default. The default -9 is not the value of a valid row, so a fallback cannot pass for a parsed
// number.
TEST(FileHelpers, DecimalsAreSigned32BitOrTheDefault) {
    // The smallest value is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // a 32-bit int. One past the largest value, "2147483648" has to give the default and not wrap
    // round to a negative number.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"0", 0},
        {"-64", -64},
        {"+7", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", -9},
        {"12a", -9},
        {"", -9},
        {"-", -9},
        {" 5", -9},
        {"abc", -9},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(StrToIntDef(text, -9), value) << text;
}

TEST(FileHelpers, FileSearchListsFilesHiddenOnesTooButNoFolders) {
    TempDir dir;
    WriteText(dir.path() / "PLAN.JWW", "12345");
    WriteText(dir.path() / ".hidden.jww", "");
    WriteText(dir.path() / "part.jws", "x");
    WriteText(dir.path() / "note.txt", "x");
    // The folder's name matches "*.jww", so only a check of the entry's kind can keep it out of
    // the results.
    fs::create_directory(dir.path() / "folder.jww");

    // Sorts the names because a directory is listed in no particular order. The sort goes by code
    // unit, which is why ".hidden.jww" comes first and "PLAN.JWW" stands before "note.txt" in the
    // expected lists.
    auto names = [&](const char16_t* pattern) {
        std::vector<std::u16string> out;
        for (const auto& f : FileSearch(dir.path(), pattern)) {
            EXPECT_FALSE(f.dirf);
            out.push_back(f.name);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(names(u"*"),
              (std::vector<std::u16string>{u".hidden.jww", u"PLAN.JWW", u"note.txt", u"part.jws"}));
    EXPECT_EQ(names(u"*.jww"), (std::vector<std::u16string>{u".hidden.jww", u"PLAN.JWW"}));
    EXPECT_EQ(names(u"*.jw?"), (std::vector<std::u16string>{u".hidden.jww", u"PLAN.JWW", u"part.jws"}));
    // A folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(FileSearch(dir.path() / "missing", u"*").empty());
}

TEST(FileHelpers, FileSearchGivesSizeAndLocalWriteTime) {
    TempDir dir;
    const fs::path file = dir.path() / "a.jww";
    WriteText(file, std::string(1234, 'x'));
    const auto when = OldTime();
    fs::last_write_time(file, when);
    // The expected text is worked out from the same time point that was set on the file. The cast
    // is needed because to_time_t takes the system clock's own duration, and the file clock may
    // count in finer steps.
    const std::time_t t = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            std::chrono::file_clock::to_sys(when)));
    std::tm tm{};
#ifdef _WIN32
    // The Windows function takes the result first and the time second, the reverse of localtime_r
    // below.
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    char date[16], time[16];
    std::strftime(date, sizeof date, "%Y/%m/%d", &tm);
    std::strftime(time, sizeof time, "%H:%M:%S", &tm);

    const auto fields = FileSearch(dir.path(), u"*");
    // This has to stop the test on a wrong count, since the next lines index the first entry.
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].size, 1234);
    EXPECT_EQ(U8(fields[0].date), date);
    EXPECT_EQ(U8(fields[0].time), time);
}

TEST(FileHelpers, FileCopyKeepsTheBytesAndTimesAndReplacesAnOldCopy) {
    TempDir dir;
    const fs::path from = dir.path() / "plan.jww", to = dir.path() / "plan.BAK";
    // 8209 bytes: two full blocks of 4096 and 17 more, so a copy that handles only whole blocks of
    // that size loses the tail.
    std::vector<unsigned char> bytes(4096 * 2 + 17);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    WriteAll(from, bytes);
    WriteText(to, std::string(20000, 'o')); // longer than the copy: must be truncated
    const auto when = OldTime();
    fs::last_write_time(from, when);

    ASSERT_TRUE(FileCopy(from, to));
    EXPECT_EQ(ReadAll(to), bytes);
    // The copy carries the source's old write time, not the moment of copying.
    EXPECT_EQ(fs::last_write_time(to), when);
    EXPECT_EQ(ReadAll(from), bytes);
}

// Three causes are tried: no source, no folder for the copy, and a folder under the copy's name.
// The first must fail without creating an empty destination.
TEST(FileHelpers, FileCopyFailuresLeaveNoCopy) {
    TempDir dir;
    WriteText(dir.path() / "plan.jww", "abc");
    EXPECT_FALSE(FileCopy(dir.path() / "missing.jww", dir.path() / "a.BAK"));
    EXPECT_FALSE(fs::exists(dir.path() / "a.BAK"));
    EXPECT_FALSE(FileCopy(dir.path() / "plan.jww", dir.path() / "nofolder" / "plan.BAK"));
    // A folder in the way of the copy is neither written nor removed.
    fs::create_directory(dir.path() / "plan.BAK");
    EXPECT_FALSE(FileCopy(dir.path() / "plan.jww", dir.path() / "plan.BAK"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "plan.BAK"));
}

#ifndef _WIN32
// A write stopped by the file system names the write's own error, not a bare input/output error:
// a file-size limit stands in for a full disk.
TEST(FileHelpers, AFailedWriteNamesTheWritesOwnError) {
    TempDir dir;
    const fs::path target = dir.path() / "a.dat";
    // The limit applies to the whole process and a lowered hard limit cannot normally be raised
    // again, so it is set in a child and the test process keeps its own.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit limit {4, 4};
        // Going over the limit raises SIGXFSZ, which by default kills the process. Ignored, it
        // lets the write fail with an error code that can be checked.
        if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(2);
        // The text has 64 bytes and the limit is 4, so the file cannot be completed, even if a
        // first write gets 4 bytes through.
        const std::error_code error = WriteFileDurably(target, std::string(64, 'x'));
        // Exit code 0 means the expected error, 1 another error or none, 2 that the limit could
        // not be set. _Exit skips destructors, so the child does not run the one of its copy of
        // dir, which the parent still looks into.
        std::_Exit(error == std::errc::file_too_large ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::is_empty(dir.path())) << "no temporary file is left";
}

// The user's folders by the XDG base directories: an absolute value wins, a relative or empty one is
// ignored, and $HOME gives the rest.
TEST(FileHelpers, XdgUserFoldersFromTheEnvironment) {
    // Keeps a variable that was unset apart from one that was set to an empty text, so that both
    // can be restored exactly.
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    };
    Saved saved[] = {{"XDG_CONFIG_HOME", {}, false}, {"HOME", {}, false}};
    // The value is copied into a string because the pointer from getenv may no longer hold once
    // setenv or unsetenv has run.
    for (Saved& v : saved)
        if (const char* value = std::getenv(v.name)) v = {v.name, value, true};
    // HOME matters only when the XDG value is unset, empty or relative, so an absolute XDG value
    // works without it. When HOME is missing or relative too, the result is an empty path.
    const struct {
        const char* xdg; // nullptr: unset
        const char* home;
        const char* folder;
    } cases[] = {
        {"/x/config", "/home/u", "/x/config"},
        {nullptr, "/home/u", "/home/u/.config"},
        {"", "/home/u", "/home/u/.config"},
        {"relative/config", "/home/u", "/home/u/.config"},
        {"/x/config", nullptr, "/x/config"},
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    const auto put = [](const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    };
    // The checks in this loop do not end the test on failure, so the restoring loop after it is
    // still reached.
    for (const auto& c : cases) {
        put("XDG_CONFIG_HOME", c.xdg);
        put("HOME", c.home);
        EXPECT_EQ(XdgUserFolder("XDG_CONFIG_HOME", ".config"), fs::path(c.folder))
            << (c.xdg ? c.xdg : "(unset)") << ", " << (c.home ? c.home : "(unset)");
    }
    for (const Saved& v : saved)
        put(v.name, v.set ? v.value.c_str() : nullptr);
}
#endif

TEST(FileHelpers, WriteFileReplacingLeavesTheOldFileWhenItCannotWrite) {
    TempDir dir;
    const fs::path target = dir.path() / "a.dat";
    ASSERT_TRUE(WriteFileReplacing(target, "one"));
    ASSERT_TRUE(WriteFileReplacing(target, "two"));
    EXPECT_EQ(ReadAll(target), (std::vector<unsigned char>{'t', 'w', 'o'}));
    EXPECT_FALSE(WriteFileReplacing(dir.path() / "missing" / "a.dat", "x"));
    // A folder under the target's name cannot be replaced; nothing is left beside it.
    fs::create_directory(dir.path() / "b.dat");
    EXPECT_FALSE(WriteFileReplacing(dir.path() / "b.dat", "x"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
        ++entries;
    // The two entries are the file a.dat and the folder b.dat. A temporary left by a failed call,
    // or a newly made "missing" folder, would raise the count.
    EXPECT_EQ(entries, 2u);
}

namespace {

// Sorted names of everything directly in the folder, hidden files and folders included, so one
// comparison also catches a temporary left behind.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Makes the callback that fills a new file through its descriptor. It holds its own copy of the
// text, as it may run after the argument is gone, and it reports success only if a single write
// took all the bytes.
std::function<bool(int)> Writes(std::string text) {
    return [text](int fd) {
        return
#ifdef _WIN32
            _write(fd, text.data(), static_cast<unsigned>(text.size())) == static_cast<int>(text.size());
#else
            ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
#endif
    };
}

} // namespace

TEST(FileReplacements, TargetsChangeOnlyAtCommitInOrderAndAFailedFileTakesItsTiedOneAlong) {
    TempDir dir;
    const fs::path gone = dir.path() / "gone";
    fs::create_directory(gone);
    WriteText(dir.path() / "a.jww", "old a");
    {
        TFileReplacements batch;
        ASSERT_FALSE(batch.Add(dir.path() / "a.BAK", Writes("old a")));
        ASSERT_FALSE(batch.Add(dir.path() / "a.jww", Writes("new a")));
        // Ties the entry added last to the one before it: a.jww is replaced only if a.BAK could be
        // put in place. The order of the Add calls therefore matters, backup first.
        batch.TieLastToPrevious();
        ASSERT_FALSE(batch.Add(gone / "b.BAK", Writes("old b")));
        ASSERT_FALSE(batch.Add(dir.path() / "b.jww", Writes("new b")));
        batch.TieLastToPrevious();
        ASSERT_FALSE(batch.Add(dir.path() / "c.jww", Writes("new c")));
        // A write that fails leaves nothing and is no part of the batch.
        EXPECT_TRUE(batch.Add(dir.path() / "d.jww", [](int) { return false; }));
        // Six files were offered, but d.jww failed while being written and is not counted.
        EXPECT_EQ(batch.Count(), 5u);
        // Until the commit, the targets are as they were; the new files wait beside them.
        EXPECT_EQ(ReadAll(dir.path() / "a.jww"), (std::vector<unsigned char>{'o', 'l', 'd', ' ', 'a'}));
        EXPECT_FALSE(fs::exists(dir.path() / "c.jww"));
        EXPECT_EQ(Names(dir.path()).size(), 2u + 4u); // a.jww, gone and four temporaries ...
        EXPECT_EQ(Names(gone).size(), 1u);            // ... and one in gone

        fs::remove_all(gone); // the folder of b's backup vanishes before the commit
        const std::vector<std::error_code> errors = batch.Commit();
        // The codes stand in the order of adding: a.BAK, a.jww, b.BAK, b.jww, c.jww. Entry 2 fails
        // because its folder is gone and entry 3 because it is tied to entry 2, while c.jww is
        // tied to nothing and goes through.
        ASSERT_EQ(errors.size(), 5u);
        EXPECT_FALSE(errors[0]);
        EXPECT_FALSE(errors[1]);
        EXPECT_TRUE(errors[2]);
        EXPECT_TRUE(errors[3]) << "an output is not put in place when its backup could not be";
        EXPECT_FALSE(errors[4]);
        EXPECT_EQ(batch.Count(), 0u);
    }
    // b.jww is missing here along with its temporary, so a file held back by its tie is cleaned up
    // as well.
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.BAK", "a.jww", "c.jww"}));
    EXPECT_EQ(ReadAll(dir.path() / "a.BAK"), (std::vector<unsigned char>{'o', 'l', 'd', ' ', 'a'}));
    EXPECT_EQ(ReadAll(dir.path() / "a.jww"), (std::vector<unsigned char>{'n', 'e', 'w', ' ', 'a'}));
}

TEST(FileReplacements, FilesNeverCommittedLeaveNothing) {
    TempDir dir;
    WriteText(dir.path() / "a.jww", "old a");
    {
        // The inner block ends the batch before the checks, as its destructor is what removes the
        // waiting files.
        TFileReplacements batch;
        ASSERT_FALSE(batch.Add(dir.path() / "a.jww", Writes("new a")));
        ASSERT_FALSE(batch.Add(dir.path() / "b.jww", Writes("new b")));
    }
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.jww"}));
    EXPECT_EQ(ReadAll(dir.path() / "a.jww"), (std::vector<unsigned char>{'o', 'l', 'd', ' ', 'a'}));
}

namespace {

// Backups by hard link, or by copy as on a file system without hard links.
struct TLinkMode {
    const char* name;
    bool refuse;
};
constexpr TLinkMode kLinkModes[] = {{"hard links", false}, {"no hard links", true}};

// Sets the refusal for one pass of the loop and lifts it in the destructor, so a failed ASSERT
// that returns early cannot leave it on for later tests.
struct TRefusedLinks {
    explicit TRefusedLinks(bool refuse) { RefuseHardLinksForTesting(refuse); }
    ~TRefusedLinks() { RefuseHardLinksForTesting(false); }
};

std::vector<unsigned char> Text(const std::string& text) {
    return {text.begin(), text.end()};
}

} // namespace

TEST(FileReplacements, ABackupIsTheFileItsTiedReplacementReplacesAtCommit) {
    for (const TLinkMode& mode : kLinkModes) {
        SCOPED_TRACE(mode.name);
        const TRefusedLinks links(mode.refuse);
        TempDir dir;
        const fs::path a = dir.path() / "a.jww", bak = dir.path() / "a.BAK", first = dir.path() / "first";
        WriteText(a, "old a");
        WriteText(bak, "older backup");
        const auto when = OldTime();
        fs::last_write_time(a, when);
        {
            TFileReplacements batch;
            batch.AddBackup(a, bak);
            ASSERT_FALSE(batch.Add(a, Writes("new a")));
            batch.TieLastToPrevious();
            // Nothing is made before the commit: the backup then takes the file a has at that moment.
            EXPECT_EQ(Names(dir.path()).size(), 3u);
            EXPECT_EQ(ReadAll(bak), Text("older backup"));
            // A second name for the old file, made before the commit as a witness. Afterwards it
            // shows whether the backup is that very file or a copy, and that the replacement did
            // not write into the old file.
            fs::create_hard_link(a, first);
            const std::vector<std::error_code> errors = batch.Commit();
            // A default error code means success, so this expects two entries, backup and output,
            // both without an error.
            EXPECT_EQ(errors, std::vector<std::error_code>(2));
        }
        EXPECT_EQ(ReadAll(a), Text("new a"));
        EXPECT_EQ(ReadAll(bak), Text("old a"));
        EXPECT_EQ(fs::last_write_time(bak), when);
        EXPECT_EQ(fs::equivalent(bak, first), !mode.refuse) << "a link where there are links, else a copy";
        EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.BAK", "a.jww", "first"}));

        // A second replacement in one commit: each backup is the file the next one replaces.
        {
            // The entries run in order: a becomes "middle a", the backup takes that file, then a
            // becomes "last a". A backup taken when it was added would have kept "new a" instead.
            TFileReplacements batch;
            ASSERT_FALSE(batch.Add(a, Writes("middle a")));
            batch.AddBackup(a, bak);
            ASSERT_FALSE(batch.Add(a, Writes("last a")));
            batch.TieLastToPrevious();
            EXPECT_EQ(batch.Commit(), std::vector<std::error_code>(3));
        }
        EXPECT_EQ(ReadAll(a), Text("last a"));
        EXPECT_EQ(ReadAll(bak), Text("middle a"));
        EXPECT_EQ(ReadAll(first), Text("old a"));
        EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.BAK", "a.jww", "first"}));
    }
}

// Each moment of a commit is what a power cut could leave (the journal keeps the renames' order):
// an output is always whole, old or new, and new only once its ".BAK" holds the old one. Enough
// files that the older backups are removed by several threads, and none of them is left over.
TEST(FileReplacements, EveryMomentOfACommitKeepsEachNameWholeAndNothingElseIsLeft) {
    for (const TLinkMode& mode : kLinkModes) {
        SCOPED_TRACE(mode.name);
        const TRefusedLinks links(mode.refuse);
        TempDir dir;
        constexpr int kFiles = 40; // 35 older backups: more than one thread removes them
        const auto out = [&](int i) { return dir.path() / ("d" + std::to_string(i) + ".jww"); };
        const auto bak = [&](int i) { return dir.path() / ("d" + std::to_string(i) + ".BAK"); };
        const auto text = [](const char* what, int i) { return Text(what + std::to_string(i)); };
        // Leaves out i = 1, 10, 19, 28 and 37, so 5 of the 40 files start without a backup.
        const auto hasOlder = [](int i) { return i % 9 != 1; }; // the others get their first backup
        std::vector<std::string> expected;
        for (int i = 0; i < kFiles; ++i) {
            WriteText(out(i), "old " + std::to_string(i));
            if (hasOlder(i)) WriteText(bak(i), "older " + std::to_string(i));
            expected.push_back(bak(i).filename().string());
            expected.push_back(out(i).filename().string());
        }
        std::sort(expected.begin(), expected.end());

        TFileReplacements batch;
        for (int i = 0; i < kFiles; ++i) {
            batch.AddBackup(out(i), bak(i));
            ASSERT_FALSE(batch.Add(out(i), Writes("new " + std::to_string(i))));
            batch.TieLastToPrevious();
        }
        int moments = 0;
        // Called during the commit, it looks at the folder as it stands at that moment. It reads
        // three files: the first, number 1, which has no older backup, and the last.
        WatchRenamesForTesting([&] {
            ++moments;
            for (const int i : {0, 1, kFiles - 1}) {
                SCOPED_TRACE(i);
                const std::vector<unsigned char> now = ReadAll(out(i)), kept = ReadAll(bak(i));
                // A new output requires that the backup already holds the old content. The reverse
                // need not hold: between the two renames, output and backup both read "old".
                if (now == text("new ", i)) {
                    EXPECT_EQ(kept, text("old ", i));
                } else {
                    EXPECT_EQ(now, text("old ", i));
                }
                if (kept != text("old ", i)) {
                    // Until its own rename a backup still holds the older content. For file 1 it
                    // does not exist yet, which is expected to read as no bytes.
                    EXPECT_EQ(kept, hasOlder(i) ? text("older ", i) : Text(""));
                }
            }
        });
        const std::vector<std::error_code> errors = batch.Commit();
        // The watcher refers to local variables of this pass, so it has to be removed before they
        // go out of scope.
        WatchRenamesForTesting(nullptr);
        EXPECT_EQ(errors, std::vector<std::error_code>(2 * kFiles));
        // Two moments per file, one for the backup and one for the output: 80 for the 40 files,
        // with hard links or without.
        EXPECT_EQ(moments, 2 * kFiles);
        EXPECT_EQ(Names(dir.path()), expected);
        for (int i = 0; i < kFiles; ++i) {
            EXPECT_EQ(ReadAll(out(i)), text("new ", i));
            EXPECT_EQ(ReadAll(bak(i)), text("old ", i));
        }
    }
}

TEST(FileReplacements, ABackupThatCannotBeMadeKeepsTheOldFilesAndLeavesNoTemporary) {
    for (const TLinkMode& mode : kLinkModes) {
        SCOPED_TRACE(mode.name);
        const TRefusedLinks links(mode.refuse);
        TempDir dir;
        const fs::path out = dir.path() / "out";
        fs::create_directory(out);
        WriteText(out / "a.jww", "old a");
        fs::create_directory(out / "a.BAK"); // a folder where the backup should go
        WriteText(out / "b.jww", "old b");
        WriteText(out / "c.jww", "old c");
        {
            TFileReplacements batch;
            batch.AddBackup(out / "a.jww", out / "a.BAK");
            ASSERT_FALSE(batch.Add(out / "a.jww", Writes("new a")));
            batch.TieLastToPrevious();
            batch.AddBackup(out / "b.jww", out / "b.BAK");
            ASSERT_FALSE(batch.Add(out / "b.jww", Writes("new b")));
            batch.TieLastToPrevious();
            batch.AddBackup(out / "c.jww", out / "c.BAK");
            ASSERT_FALSE(batch.Add(out / "c.jww", Writes("new c")));
            batch.TieLastToPrevious();
            fs::remove(out / "b.jww"); // the file to keep is gone before the commit
            const std::vector<std::error_code> errors = batch.Commit();
            // Two entries per file, backup then output. The pair of a fails on the folder, the
            // pair of b on the missing source, and c, though added last, still goes through.
            ASSERT_EQ(errors.size(), 6u);
            EXPECT_TRUE(errors[0]);
            EXPECT_TRUE(errors[1]) << "a file whose backup failed is not replaced";
            EXPECT_TRUE(errors[2]);
            EXPECT_TRUE(errors[3]);
            EXPECT_FALSE(errors[4]);
            EXPECT_FALSE(errors[5]);
        }
        // Neither b.jww nor b.BAK appears: once the file to keep is gone, the new b is not put in
        // its place either.
        EXPECT_EQ(Names(out), (std::vector<std::string>{"a.BAK", "a.jww", "c.BAK", "c.jww"}));
        EXPECT_TRUE(fs::is_directory(out / "a.BAK"));
        EXPECT_EQ(ReadAll(out / "a.jww"), Text("old a"));
        EXPECT_EQ(ReadAll(out / "c.BAK"), Text("old c"));
        EXPECT_EQ(ReadAll(out / "c.jww"), Text("new c"));
    }
}

// The rename of an output can still fail after its backup took the name (here its written file is
// taken from under it): the older backup is put back, a backup that had no older one is removed,
// and the other files of the commit are replaced all the same.
TEST(FileReplacements, AnOutputThatCannotTakeItsNameLeavesItsBackupAsItWas) {
    for (const TLinkMode& mode : kLinkModes) {
        for (const bool older : {true, false}) {
            SCOPED_TRACE(std::string(mode.name) + (older ? ", an older backup" : ", no older backup"));
            const TRefusedLinks links(mode.refuse);
            TempDir dir;
            const auto out = [&](char x) { return dir.path() / (std::string(1, x) + ".jww"); };
            const auto bak = [&](char x) { return dir.path() / (std::string(1, x) + ".BAK"); };
            const auto when = OldTime();
            for (const char x : {'a', 'b', 'c'}) {
                WriteText(out(x), std::string("old ") + x);
                fs::last_write_time(out(x), when);
            }
            // a has an older backup in both rounds and c in neither, so the files around b cover
            // both cases while b itself changes with the loop.
            WriteText(bak('a'), "older a");
            if (older) {
                WriteText(bak('b'), "older b");
                // A day older than the outputs, so the check after the commit can tell the older
                // backup put back with its own time from one stamped with the output's time.
                fs::last_write_time(bak('b'), when - std::chrono::hours(24));
            }
            TFileReplacements batch;
            for (const char x : {'a', 'b', 'c'}) {
                batch.AddBackup(out(x), bak(x));
                ASSERT_FALSE(batch.Add(out(x), Writes(std::string("new ") + x)));
                batch.TieLastToPrevious();
            }
            int taken = 0;
            WatchRenamesForTesting([&] {
                // Waits until b.BAK holds "old b", the moment between the two renames of b. Acting
                // earlier would remove the output's file before the backup had changed, and there
                // would be nothing to put back.
                if (ReadAll(bak('b')) != Text("old b")) return;
                for (const std::string& name : Names(dir.path()))
                    if (name.starts_with(".b.jww.") && fs::remove(dir.path() / name)) ++taken;
            });
            const std::vector<std::error_code> errors = batch.Commit();
            WatchRenamesForTesting(nullptr);
            // Shows that the failure was really brought about, since the checks below would mean
            // nothing if no file had been removed.
            ASSERT_EQ(taken, 1) << "the output of b was waiting for its name when its backup took its own";

            ASSERT_EQ(errors.size(), 6u);
            EXPECT_FALSE(errors[0]);
            EXPECT_FALSE(errors[1]);
            EXPECT_TRUE(errors[3]) << "b did not take its name";
            EXPECT_FALSE(errors[4]);
            EXPECT_FALSE(errors[5]);
            EXPECT_EQ(ReadAll(out('b')), Text("old b"));
            EXPECT_EQ(fs::last_write_time(out('b')), when);
            if (older) {
                EXPECT_EQ(ReadAll(bak('b')), Text("older b"));
                EXPECT_EQ(fs::last_write_time(bak('b')), when - std::chrono::hours(24));
            }
            std::vector<std::string> expected{"a.BAK", "a.jww", "b.jww", "c.BAK", "c.jww"};
            // Without an older backup, b.BAK must be gone again although it existed for a moment
            // during the commit.
            if (older) expected.push_back("b.BAK");
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(Names(dir.path()), expected) << "no new backup of b, no temporary or second name left";
            for (const char x : {'a', 'c'}) {
                EXPECT_EQ(ReadAll(out(x)), Text(std::string("new ") + x));
                EXPECT_EQ(ReadAll(bak(x)), Text(std::string("old ") + x));
            }
        }
    }
}

TEST(FileReplacements, ABackupDroppedOrNeverCommittedChangesNothing) {
    TempDir dir;
    const fs::path a = dir.path() / "a.jww", bak = dir.path() / "a.BAK";
    WriteText(a, "old a");
    WriteText(bak, "older backup");
    {
        TFileReplacements batch;
        batch.AddBackup(a, bak);
        EXPECT_TRUE(batch.Add(a, [](int) { return false; }));
        // The failed Add put nothing into the batch, so its last entry is still the backup. The
        // caller has to drop that one, or a commit would make a backup for an output that is not
        // replaced.
        batch.DropLast();
        EXPECT_EQ(batch.Count(), 0u);
        batch.AddBackup(a, bak);
        // This second pair is complete but never committed, so the end of the block has to discard
        // the written file and forget the backup.
        ASSERT_FALSE(batch.Add(a, Writes("new a")));
    }
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.BAK", "a.jww"}));
    EXPECT_EQ(ReadAll(a), Text("old a"));
    EXPECT_EQ(ReadAll(bak), Text("older backup"));
}

TEST(FileReplacements, ReplacingOneFileWithABackupKeepsTheOldOneOnlyWhenThereIsOne) {
    for (const TLinkMode& mode : kLinkModes) {
        SCOPED_TRACE(mode.name);
        const TRefusedLinks links(mode.refuse);
        TempDir dir;
        const fs::path target = dir.path() / "a.dat", bak = dir.path() / "a.BAK";
        // The first write finds no target. That is not an error: the file is created and no backup
        // is made.
        ASSERT_TRUE(WriteFileReplacing(target, "one", bak));
        EXPECT_FALSE(fs::exists(bak)) << "nothing to keep";
        ASSERT_TRUE(WriteFileReplacing(target, "two", bak));
        ASSERT_TRUE(WriteFileReplacing(target, "three", bak));
        EXPECT_EQ(ReadAll(target), Text("three"));
        // Just one earlier state is kept: the third write moved "two" into the backup, and "one"
        // is gone.
        EXPECT_EQ(ReadAll(bak), Text("two"));
        fs::remove(bak);
        fs::create_directory(bak);
        // This function returns an error code, so true means failure here, unlike the calls above.
        // The folder under the backup's name cannot be replaced, and the target has to keep
        // "three".
        EXPECT_TRUE(ReplaceFileDurably(target, Writes("four"), bak)) << "no backup, no replacement";
        EXPECT_EQ(ReadAll(target), Text("three"));
        EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.BAK", "a.dat"}));
    }
}
