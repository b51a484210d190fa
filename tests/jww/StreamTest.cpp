#include <gtest/gtest.h>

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
        const Bytes expected(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(c.before + c.length));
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
