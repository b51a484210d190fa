#include <gtest/gtest.h>

#include "JwwTestSupport.h"

using namespace tintora;
using namespace tintora::test;
using Bytes = std::vector<unsigned char>;

namespace {

std::uint64_t HeaderEnd(const Bytes& bytes) {
    TJwwData doc;
    TMemoryStream s(bytes);
    EXPECT_TRUE(TJwwReader(doc).ReadHeaderSection(s));
    return s.Position();
}

TEST(EntityList, EmptyListIsOneZeroWord) {
    TJwwData doc;
    MakeEmptyDrawing(doc, 600);
    const Bytes bytes = WriteToBytes(doc, 600);
    const std::uint64_t end = HeaderEnd(bytes);
    // Entity count 0, then the definition count 0: nothing else.
    EXPECT_EQ(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(end), bytes.end()), Bytes({0, 0, 0, 0}));
    TJwwData back;
    ASSERT_TRUE(ReadFromBytes(back, bytes));
    EXPECT_TRUE(back.EntNo.empty());
}

TEST(EntityList, OrderAcrossKindsAndNewClassRecords) {
    TJwwData doc;
    MakeEmptyDrawing(doc, 600);
    Add(doc, Line(0, 0, 1, 1));
    Add(doc, Text(u"a"));
    Add(doc, Line(2, 2, 3, 3));
    Add(doc, TEntJwwEnko{Attr(), 0, 0, 1, 0, 6.28, 0, 1, 1});
    const Bytes bytes = WriteToBytes(doc, 600);
    const auto at = static_cast<std::ptrdiff_t>(HeaderEnd(bytes));
    // Count, then the new-class record of the first line.
    const Bytes head{0x04, 0x00, 0xFF, 0xFF, 0x58, 0x02, 0x08, 0x00, 'C', 'D', 'a', 't', 'a', 'S', 'e', 'n'};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin() + at));
    TJwwData back;
    ASSERT_TRUE(ReadFromBytes(back, bytes));
    const std::vector<std::pair<int, int>> order{{jkLine, 0}, {jkMoji, 0}, {jkLine, 1}, {jkEnko, 0}};
    ASSERT_EQ(back.EntNo.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(back.EntNo[i].EntType, order[i].first);
        EXPECT_EQ(back.EntNo[i].EntNo, order[i].second);
    }
    EXPECT_EQ(Val(back.EntLine[1].start_x), 2.0);
    // Written again, the bytes are the same.
    EXPECT_EQ(WriteToBytes(back, 600), bytes);
}

TEST(EntityList, ManyEntitiesUseTheCountEscapeAndBigClassReferences) {
    // 70,000 lines need the 32-bit count; arcs introduced after them get a class index beyond 32,766.
    TJwwData doc;
    MakeEmptyDrawing(doc, 700);
    for (int i = 0; i < 70000; ++i)
        Add(doc, Line(i, 0, i, 1));
    for (int i = 0; i < 3; ++i)
        Add(doc, TEntJwwEnko{Attr(), double(i), 0, 1, 0, 1, 0, 1, 0});
    const Bytes bytes = WriteToBytes(doc, 700);
    const auto at = static_cast<std::ptrdiff_t>(HeaderEnd(bytes));
    EXPECT_EQ(Bytes(bytes.begin() + at, bytes.begin() + at + 6), Bytes({0xFF, 0xFF, 0x73, 0x11, 0x01, 0x00}));
    const Bytes bigRef{0xFF, 0x7F, 0x72, 0x11, 0x01, 0x80}; // class 70,002 of the arcs
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), bigRef.begin(), bigRef.end()), bytes.end());
    TJwwData back;
    ASSERT_TRUE(ReadFromBytes(back, bytes)) << back.LastError().Text;
    EXPECT_EQ(back.EntLineN, 70000);
    EXPECT_EQ(back.EntEnkoN, 3);
    EXPECT_EQ(Val(back.EntEnko[2].start_x), 2.0);
    EXPECT_EQ(Val(back.EntLine[69999].start_x), 69999.0);
    EXPECT_EQ(back.EntLine.size(), 70000u);
}

TEST(EntityList, ACutBodyDropsItsObjectAndTheReadFailsAtTheNextTag) {
    TJwwData doc;
    MakeEmptyDrawing(doc, 600);
    for (int i = 0; i < 5; ++i)
        Add(doc, Line(i, i, i, i));
    Bytes bytes = WriteToBytes(doc, 600);
    const std::size_t end = bytes.size() - 2; // before the definition count
    // Cut inside the fixed part of the third line: a new-class tag is 14 bytes, a class reference 2, a line
    // body 47.
    const std::size_t third = HeaderEnd(bytes) + 2 + (14 + 47) + (2 + 47) + 2 + 20;
    ASSERT_LT(third, end);
    bytes.resize(third);
    TJwwData back;
    EXPECT_FALSE(ReadFromBytes(back, bytes));
    EXPECT_EQ(back.LastError().Text, "File I/O Error");
    EXPECT_EQ(back.EntLineN, 2);
    EXPECT_EQ(Val(back.EntLine[1].start_x), 1.0);
}

TEST(EntityList, UnknownClassFailsTheRead) {
    TJwwData doc;
    MakeEmptyDrawing(doc, 600);
    Add(doc, Line(0, 0, 1, 1));
    Bytes bytes = WriteToBytes(doc, 600);
    const Bytes name{'C', 'D', 'a', 't', 'a', 'S', 'e', 'n'};
    auto it = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    ASSERT_NE(it, bytes.end());
    it[7] = 'x';
    TJwwData back;
    EXPECT_FALSE(ReadFromBytes(back, bytes));
    EXPECT_EQ(back.LastError().Text, "File I/O Error");
}

TEST(EntityList, TagsOfNoClassAreSkippedAndBadOrderEntriesNotWritten) {
    TJwwData doc;
    MakeEmptyDrawing(doc, 600);
    Add(doc, Line(0, 0, 1, 1));
    Add(doc, Line(1, 1, 2, 2));
    // Entries naming no record are skipped by the writer and take no tag number.
    doc.EntNo.insert(doc.EntNo.begin() + 1, {{jkLine, 5}, {0, 0}, {9, 0}, {jkEnko, 0}});
    doc.Enthd.n1 = static_cast<std::int32_t>(doc.EntNo.size());
    Bytes bytes = WriteToBytes(doc, 600);
    const auto at = static_cast<std::ptrdiff_t>(HeaderEnd(bytes));
    EXPECT_EQ(bytes[static_cast<std::size_t>(at)], 2);
    // A stray 0x8000 word before the second object: skipped as one word, not counted.
    const std::ptrdiff_t second = at + 2 + 14 + 47;
    ASSERT_EQ(bytes[static_cast<std::size_t>(second + 1)], 0x80);
    bytes.insert(bytes.begin() + second, {0x00, 0x80});
    TJwwData back;
    ASSERT_TRUE(ReadFromBytes(back, bytes)) << back.LastError().Text;
    EXPECT_EQ(back.EntLineN, 2);
    EXPECT_EQ(Val(back.EntLine[1].end_x), 2.0);
}

} // namespace
