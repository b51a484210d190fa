/*
 * Builds small drawings in memory and checks how block definitions are chosen, renumbered, laid
 * out in bytes and read back. MakeBlockTree marks the definitions that the drawing reaches and
 * composes the nested transforms; the writer then leaves out the rest. It therefore has to run
 * after the last definition or insertion is added and before the bytes are written. The bytes are
 * read into a second TJwwData, so that a test can compare the renumbered copy with its source.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "JwwTestSupport.h"

using namespace tintora;
using namespace tintora::test;
using Bytes = std::vector<unsigned char>;

namespace {

// Rebuilds the reference marks before writing, so a caller may change doc right up to this call. A
// failed read is reported but does not stop the test, which is why callers that index into back
// check its definition count with ASSERT first.
TJwwData& RoundTrip(TJwwData& doc, TJwwData& back, std::int32_t version = 700) {
    doc.MakeBlockTree();
    EXPECT_TRUE(ReadFromBytes(back, WriteToBytes(doc, version))) << back.LastError().Text;
    return back;
}

// Insertions name a definition by its number, while the file numbers the written definitions from
// 0 in definition order. Here 5 is dropped, 9 becomes 0 and 12 becomes 1, even though 12 is
// inserted first.
TEST(BlockDefinitions, OnlyUsedDefinitionsAreWrittenAndRenumbered) {
    TJwwData doc;
    MakeEmptyDrawing(doc, 700);
    Add(Define(doc, 5, u"未使用"), Line(0, 0, 1, 1));
    Add(Define(doc, 9, u"窓"), Line(0, 0, 2, 2));
    Add(Define(doc, 12, u"扉"), Line(0, 0, 3, 3));
    Add(doc, Insert(12, 10, 10));
    Add(doc, Insert(9, 20, 20));
    Add(doc, Insert(77, 30, 30)); // matches no definition
    TJwwData back;
    RoundTrip(doc, back);
    ASSERT_EQ(back.EntBlockDefN, 2);
    EXPECT_EQ(back.EntBlockDef[0].strName, u"窓");
    EXPECT_EQ(Val(back.EntBlockDef[0].nNumber), 0u);
    EXPECT_EQ(back.EntBlockDef[1].strName, u"扉");
    EXPECT_EQ(Val(back.EntBlockDef[1].nNumber), 1u);
    EXPECT_EQ(Val(back.EntBlockDef[1].mLine[0].end_x), 3.0);
    EXPECT_EQ(Val(back.EntBlock[0].nNumber), 1u);
    EXPECT_EQ(Val(back.EntBlock[1].nNumber), 0u);
    EXPECT_EQ(Val(back.EntBlock[2].nNumber), 0u);
    EXPECT_EQ(back.EntBlockNum, 2);
    // The document itself keeps its numbers.
    EXPECT_EQ(Val(doc.EntBlock[0].nNumber), 12u);
    EXPECT_EQ(Val(doc.EntBlockDef[2].nNumber), 12u);
}

TEST(BlockDefinitions, DrawingWithoutInsertionsWritesNoDefinition) {
    TJwwData doc;
    MakeEmptyDrawing(doc, 700);
    Add(Define(doc, 1, u"a"), Line(0, 0, 1, 1));
    TJwwData back;
    RoundTrip(doc, back);
    EXPECT_EQ(back.EntBlockDefN, 0);
    EXPECT_EQ(back.Enthd.n2, 0);
}

// The insertions of 1 and 6 are the roots of the search. From 1 it goes through 2 to 3 and meets 1
// again, so marking has to stop at a definition already seen. The second definition numbered 2
// stays unmarked because a number resolves to the first match.
TEST(BlockDefinitions, ReachabilityThroughNestingDuplicatesAndCycles) {
    TJwwData doc;
    MakeEmptyDrawing(doc, 700);
    Add(Define(doc, 1, u"top"), Insert(2));                 // 0: used from the drawing
    Add(Define(doc, 2, u"mid"), Insert(3));                 // 1: through 1
    Add(Define(doc, 3, u"leaf"), Insert(1));                // 2: through 2, and back to 1: a cycle
    Add(Define(doc, 4, u"orphan"), Insert(5));              // 3: nothing uses it
    Add(Define(doc, 5, u"orphan child"), Line(0, 0, 1, 1)); // 4: used only by the orphan
    Add(Define(doc, 2, u"duplicate"), Line(0, 0, 1, 1));    // 5: same number as 1: never referenced
    Add(Define(doc, 6, u"self"), Insert(6));                // 6: contains itself
    Add(doc, Insert(1));
    Add(doc, Insert(6));
    doc.MakeBlockTree();
    const bool used[] = {true, true, true, false, false, false, true};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(doc.EntBlockDef[i].ref_flag, used[i]) << i;
    EXPECT_EQ(doc.EntBlockNum, 4);
    // ref_no counts the used definitions and skips the rest: indexes 0, 1, 2 and 6 get 0, 1, 2 and
    // 3.
    EXPECT_EQ(doc.EntBlockDef[6].ref_no, 3);
    EXPECT_EQ(doc.EntBlockDef[3].ref_no, -1);
    EXPECT_EQ(doc.ChangeBlockNo(6), 3u);
    EXPECT_EQ(doc.ChangeBlockNo(4), 4u);  // an unused definition keeps its number
    EXPECT_EQ(doc.ChangeBlockNo(99), 0u); // no definition at all
    // The tree stops where a definition would enclose itself.
    EXPECT_LT(doc.EntBlockTreeN, 100);
    TJwwData back;
    // MakeBlockTree runs a second time inside RoundTrip; the count must stay 4, not add up.
    RoundTrip(doc, back);
    ASSERT_EQ(back.EntBlockDefN, 4);
    EXPECT_EQ(back.EntBlockDef[2].strName, u"leaf");
    EXPECT_EQ(Val(back.EntBlockDef[2].mBlock[0].nNumber), 0u); // the cycle back to "top"
    EXPECT_EQ(Val(back.EntBlockDef[3].mBlock[0].nNumber), 3u);
}

TEST(BlockDefinitions, TreeComposesNestedTransforms) {
    TJwwData doc;
    MakeEmptyDrawing(doc, 700);
    TEntJwwBlock inner = Insert(2, 10, 0);
    // Unequal scales reveal the order of the steps: scaling before the quarter turn gives other
    // values than turning first.
    inner.dBairitsuX = 2;
    inner.dBairitsuY = 3;
    Add(Define(doc, 1, u"outer"), inner);
    Add(Define(doc, 2, u"inner"), Line(0, 0, 1, 1));
    TEntJwwBlock top = Insert(1, 100, 50);
    top.radKaitenKaku = std::numbers::pi / 2;
    Add(doc, top);
    doc.MakeBlockTree();
    ASSERT_EQ(doc.EntBlockTreeN, 2);
    const TEntJwwBlockTree& child = doc.EntBlockTree[1];
    EXPECT_EQ(child.level, 1);
    EXPECT_EQ(child.parent, 0);
    // The position of "inner" in EntBlockDef, not its number, which is 2.
    EXPECT_EQ(child.defno, 1);
    EXPECT_EQ(child.name, u"inner");
    EXPECT_EQ(Val(child.att.lGroup), Val(doc.EntBlockDef[0].att.lGroup));
    // (10, 0) rotated a quarter turn lands 10 above the top insertion.
    EXPECT_NEAR(child.x, 100, 1e-9);
    EXPECT_NEAR(child.y, 60, 1e-9);
    // The point (1, 0) of "inner": scaled by 2, turned: (0, 2).
    EXPECT_NEAR(child.r1, 0, 1e-9);
    EXPECT_NEAR(child.r3, 2, 1e-9);
    EXPECT_NEAR(child.r2, -3, 1e-9);
    EXPECT_NEAR(child.r4, 0, 1e-9);
}

TEST(BlockDefinitions, ListLayoutClassesAndOldVersion) {
    TJwwData doc;
    MakeEmptyDrawing(doc, 700);
    TEntJwwBlockDef& a = Define(doc, 1, u"a");
    a.att = Attr(1, 1, 9);
    a.bRefferd = 1;
    a.dtime = 12345;
    Add(a, Line(0, 0, 1, 1));
    Add(a, Insert(2));
    Add(a, Insert(2, 5));
    Add(Define(doc, 2, u"b"), Line(0, 0, 2, 2));
    Add(doc, Insert(1));
    doc.MakeBlockTree();
    const Bytes bytes = WriteToBytes(doc, 700);
    const Bytes cls{'C', 'D', 'a', 't', 'a', 'L', 'i', 's', 't'};
    const auto first = std::search(bytes.begin(), bytes.end(), cls.begin(), cls.end());
    ASSERT_NE(first, bytes.end());
    EXPECT_EQ(std::search(first + 1, bytes.end(), cls.begin(), cls.end()), bytes.end()); // introduced once
    for (std::int32_t version : {700, 350}) {
        TJwwData back;
        RoundTrip(doc, back, version);
        ASSERT_EQ(back.EntBlockDefN, 2);
        const TEntJwwBlockDef& d = back.EntBlockDef[0];
        EXPECT_EQ(Val(d.att.nPenWidth), version >= 351 ? 9 : 0);
        EXPECT_EQ(Val(d.bRefferd), 1u);
        EXPECT_EQ(Val(d.dtime), 12345u);
        // mNo keeps the order across kinds, while mLine and mBlock are each indexed on their own:
        // entry 2 here is mBlock[1], the insertion at x = 5.
        ASSERT_EQ(d.mNo.size(), 3u);
        EXPECT_EQ(d.mNo[0].EntType, jkLine);
        EXPECT_EQ(d.mNo[1].EntType, jkBlock);
        EXPECT_EQ(d.mNo[2].EntType, jkBlock);
        EXPECT_EQ(Val(d.mBlock[1].DPKijunTen_x), 5.0);
        EXPECT_EQ(Val(back.EntBlockDef[1].mLine[0].end_x), 2.0);
    }
}

TEST(BlockDefinitions, LongTimeFormIsSkippedAndReplacedByThePosition) {
    TJwwData doc;
    MakeEmptyDrawing(doc, 700);
    Add(Define(doc, 1, u"a"), Line(0, 0, 1, 1));
    doc.EntBlockDef[0].dtime = 0x12345678;
    Add(doc, Insert(1));
    doc.MakeBlockTree();
    Bytes bytes = WriteToBytes(doc, 700);
    const Bytes stamp{0x78, 0x56, 0x34, 0x12};
    auto it = std::search(bytes.begin(), bytes.end(), stamp.begin(), stamp.end());
    ASSERT_NE(it, bytes.end());
    it[3] = 0x92; // top bit set: eight more bytes follow
    // The byte is changed before this call because insert may move the storage and invalidate the
    // iterator. The stored value now reads 0x92345678, followed by eight filler bytes.
    bytes.insert(it + 4, 8, 0xEE);
    TJwwData back;
    ASSERT_TRUE(ReadFromBytes(back, bytes)) << back.LastError().Text;
    // Index 0 gives 1, so the position counts from one. The line further on reads correctly only
    // if exactly eight bytes were skipped.
    EXPECT_EQ(Val(back.EntBlockDef[0].dtime), 1u);
    EXPECT_EQ(back.EntBlockDef[0].strName, u"a");
    EXPECT_EQ(Val(back.EntBlockDef[0].mLine[0].end_x), 1.0);
}

// The main list and the definitions share one class numbering. A separate table for definitions
// would write CDataSen again, or make a reference point at the wrong class.
TEST(BlockDefinitions, ClassesIntroducedInTheMainListAreSharedWithDefinitions) {
    TJwwData doc;
    MakeEmptyDrawing(doc, 600);
    Add(doc, Line(9, 9, 9, 9));
    Add(doc, Insert(3));
    TEntJwwBlockDef& def = Define(doc, 3, u"d");
    Add(def, Line(1, 1, 1, 1)); // refers to the line class of the main list
    Add(def, Text(u"t"));       // introduces the text class inside the definition
    doc.MakeBlockTree();
    const Bytes bytes = WriteToBytes(doc, 600);
    const Bytes sen{'C', 'D', 'a', 't', 'a', 'S', 'e', 'n'};
    const auto first = std::search(bytes.begin(), bytes.end(), sen.begin(), sen.end());
    EXPECT_EQ(std::search(first + 1, bytes.end(), sen.begin(), sen.end()), bytes.end());
    TJwwData back;
    ASSERT_TRUE(ReadFromBytes(back, bytes));
    EXPECT_EQ(Val(back.EntBlockDef[0].mLine[0].start_x), 1.0);
    EXPECT_EQ(back.EntBlockDef[0].mMoji[0].str, u"t");
    // The insertion came back with number 0 and keeps it when written again, so an already
    // renumbered file is reproduced byte for byte.
    EXPECT_EQ(WriteToBytes(back, 600), bytes);
}

} // namespace
