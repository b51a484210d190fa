#include <gtest/gtest.h>

#include <csignal>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "JwwTestSupport.h"
#include "TempFolder.h"

using namespace tintora;
using Bytes = std::vector<unsigned char>;

namespace {

Bytes Pattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>((i * 131 + i / 251) & 0xFF);
    return b;
}

// Copying a stretch out of the middle of a file, into a file (where the system copies) and into
// memory (the buffered copy): the bytes before, the stretch and the bytes after all stay in place.
TEST(StreamCopy, CopiesAStretchBetweenOtherReadsAndWrites) {
    TTempFolder work("tintora-stream-test");
    const Bytes source = Pattern(300000);
    test::WriteAll(work.path() / "in", source);
    struct Case {
        std::size_t before, length;
    } cases[] = {{0, 300000}, {10, 200000}, {70000, 5}, {65530, 100000}, {299990, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "before " << c.before << " length " << c.length);
        const Bytes expected(source.begin(),
                             source.begin() + static_cast<std::ptrdiff_t>(c.before + c.length));
        {
            TFileStream in(work.path() / "in", TFileStream::Mode::Read);
            TFileStream out(work.path() / "out", TFileStream::Mode::Create);
            Bytes head(c.before);
            ASSERT_EQ(in.Read(head.data(), head.size()), head.size());
            out.Write(head.data(), head.size());
            EXPECT_EQ(in.CopyTo(out, c.length), c.length);
            EXPECT_EQ(in.Position(), c.before + c.length);
            EXPECT_EQ(out.Position(), c.before + c.length);
            EXPECT_FALSE(in.HitEnd());
            out.Close();
        }
        EXPECT_EQ(test::ReadAll(work.path() / "out"), expected);

        TFileStream in(work.path() / "in", TFileStream::Mode::Read);
        TMemoryStream memory;
        Bytes head(c.before);
        ASSERT_EQ(in.Read(head.data(), head.size()), head.size());
        memory.Write(head.data(), head.size());
        EXPECT_EQ(in.CopyTo(memory, c.length), c.length);
        EXPECT_EQ(memory.Bytes(), expected);
    }
}

TEST(StreamCopy, ASourceThatEndsEarlyGivesWhatItHasAndHitsTheEnd) {
    TTempFolder work("tintora-stream-test");
    const Bytes source = Pattern(100000);
    test::WriteAll(work.path() / "in", source);
    {
        TFileStream in(work.path() / "in", TFileStream::Mode::Read);
        TFileStream out(work.path() / "out", TFileStream::Mode::Create);
        unsigned char first;
        ASSERT_EQ(in.Read(&first, 1), 1u);
        EXPECT_EQ(in.CopyTo(out, 200000), 99999u);
        EXPECT_TRUE(in.HitEnd());
        out.Close();
    }
    EXPECT_EQ(test::ReadAll(work.path() / "out"), Bytes(source.begin() + 1, source.end()));

    TMemoryStream from(source), to;
    EXPECT_EQ(from.CopyTo(to, 100001), 100000u);
    EXPECT_TRUE(from.HitEnd());
    EXPECT_EQ(to.Bytes(), source);
}

} // namespace

namespace {

// Writes `total` bytes of Pattern in pieces of many sizes, a stretch copied from `copyFrom` in
// the middle; returns what the file must hold.
Bytes WriteInPieces(TFileStream& out, std::size_t total, const std::filesystem::path& copyFrom) {
    const Bytes source = Pattern(total);
    const Bytes middle = test::ReadAll(copyFrom);
    Bytes expected;
    std::size_t at = 0, step = 1;
    while (at < total) {
        const std::size_t n = std::min(step, total - at);
        out.Write(source.data() + at, n);
        expected.insert(expected.end(), source.begin() + static_cast<std::ptrdiff_t>(at),
                        source.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        step = (step * 7 + 13) % 90001;
        if (expected.size() >= total / 2 && expected.size() - n < total / 2) {
            TFileStream in(copyFrom, TFileStream::Mode::Read);
            EXPECT_EQ(in.CopyTo(out, middle.size()), middle.size());
            expected.insert(expected.end(), middle.begin(), middle.end());
        }
        EXPECT_EQ(out.Position(), expected.size());
    }
    return expected;
}

} // namespace

// A large output goes on through a second thread: every byte still lands in order, around
// writes of every size and a copy made by the system in the middle.
TEST(StreamWrite, ALargeOutputKeepsEveryByteInOrder) {
    TTempFolder work("tintora-stream-test");
    test::WriteAll(work.path() / "middle", Pattern(300000));
    Bytes expected;
    {
        TFileStream out(work.path() / "out", TFileStream::Mode::Create);
        expected = WriteInPieces(out, 9u << 20, work.path() / "middle");
        out.Close();
    }
    EXPECT_EQ(test::ReadAll(work.path() / "out"), expected);
}

// A disk that fills up after the hand-over to the second thread still fails the write.
TEST(StreamWrite, AFailedWriteOfTheSecondThreadIsReported) {
#ifdef _WIN32
    GTEST_SKIP() << "needs a file-size limit (setrlimit), which Windows does not have";
#else
    TTempFolder work("tintora-stream-test");
    test::WriteAll(work.path() / "middle", Pattern(1000));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const struct rlimit limit { 6u << 20, 6u << 20 };
        if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
        try {
            TFileStream out(work.path() / "out", TFileStream::Mode::Create);
            WriteInPieces(out, 9u << 20, work.path() / "middle");
            out.Close();
        } catch (const EJwwIOError&) {
            _exit(0);
        }
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the failure went unreported, 2: no limit could be set";
#endif
}
