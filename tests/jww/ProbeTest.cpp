/*
 * Checks the quick probes of TJwwData: FileCheck, which accepts or refuses a file by signature and
 * version, and FileHeaderIn, which fills the header and colour tables without reading entities.
 * Small byte strings cover the refusals, sample drawings the real headers, and a drawing written
 * by FileOut the older version 300.
 */
#include <gtest/gtest.h>

#include "JwwTestSupport.h"

using namespace tintora;
using namespace tintora::test;
using Bytes = std::vector<unsigned char>;

namespace {

// Makes the 12 bytes FileCheck needs: eight of signature, then the version in the machine's byte
// order. The signature must have at least eight bytes to copy.
Bytes Head(const char* signature, std::int32_t version) {
    Bytes b(12);
    std::memcpy(b.data(), signature, 8);
    std::memcpy(b.data() + 8, &version, 4);
    return b;
}

TEST(FileCheck, LooksAtSignatureAndVersionOnly) {
    TempDir dir;
    // Versions 220 and 700 are the accepted ends of the range. The short file has the right
    // signature but two of the four version bytes, so it must be refused.
    const std::tuple<const char*, Bytes, bool> cases[] = {
        {"v220.jww", Head("JwwData.", 220), true},
        {"v700.jww", Head("JwwData.", 700), true},
        {"v219.jww", Head("JwwData.", 219), false},
        {"v701.jww", Head("JwwData.", 701), false},
        {"small.jww", Head("jwwdata.", 600), false},
        {"short.jww", Bytes{'J', 'w', 'w', 'D', 'a', 't', 'a', '.', 0x58, 0x02}, false},
        {"empty.jww", Bytes{}, false},
    };
    TJwwData doc;
    for (const auto& [name, bytes, expected] : cases) {
        WriteAll(dir.path() / name, bytes);
        EXPECT_EQ(doc.FileCheck(dir.path() / name), expected) << name;
    }
    EXPECT_FALSE(doc.FileCheck(dir.path() / "missing.jww"));
    EXPECT_FALSE(doc.FileCheck(dir.path()));
}

TEST(FileCheck, LeavesALoadedDrawingAlone) {
    const auto samples = SampleDrawings();
    SKIP_WITHOUT_SAMPLES(samples);
    TJwwData doc;
    ASSERT_TRUE(doc.FileIn(SamplesDir() / "jww" / "Test1.jww"));
    // These are copies, taken before the second file is probed, so the comparisons below would
    // show a change to the loaded document.
    const auto lines = doc.EntLineN;
    const auto memo = doc.Enthd.strMemo;
    EXPECT_TRUE(doc.FileCheck(SamplesDir() / "jww" / "2blocks.jww"));
    EXPECT_EQ(doc.EntLineN, lines);
    EXPECT_EQ(doc.Enthd.strMemo, memo);
    EXPECT_EQ(doc.Enthd.jwVer, 600);
}

TEST(FileHeaderIn, ReadsEveryRealDrawing) {
    const auto samples = SampleDrawings();
    SKIP_WITHOUT_SAMPLES(samples);
    TJwwData doc;
    // One document serves for the whole list, so a header must replace the one before it: colours
    // that were appended would make EntCol larger than 10 at the second drawing.
    for (const auto& path : samples) {
        SCOPED_TRACE(path.filename().string());
        EXPECT_TRUE(doc.FileCheck(path));
        // ASSERT ends the whole test at the first unreadable header, as the checks below would
        // look at stale fields.
        ASSERT_TRUE(doc.FileHeaderIn(path));
        EXPECT_TRUE(doc.Enthd.jwVer == 600 || doc.Enthd.jwVer == 700);
        EXPECT_EQ(doc.Enthd.jwID, u"JwwData.");
        ASSERT_EQ(doc.EntCol.size(), 10u);
        for (const auto& c : doc.EntCol) {
            EXPECT_GE(c.aPenColor, 0);
            EXPECT_LE(c.aPrtPenColor, 0xFFFFFF);
            EXPECT_GE(c.anPrtPenWidth, 1);
        }
        EXPECT_EQ(doc.EntLineN, 0); // the header probe reads no entities
    }
}

TEST(FileHeaderIn, KeepsTheMemoLineBreaks) {
    const auto samples = SampleDrawings();
    SKIP_WITHOUT_SAMPLES(samples);
    TJwwData doc;
    ASSERT_TRUE(doc.FileHeaderIn(SamplesDir() / "jww" / "Test1.jww"));
    EXPECT_EQ(doc.Enthd.strMemo, u"日影図　ＴＥＳＴ用データ\r\n（陸屋根）");
    EXPECT_EQ(doc.Enthd.jwVer, 600);
    EXPECT_FALSE(doc.MojiEncode);
}

TEST(FileHeaderIn, Version300HasNoSxfTables) {
    TempDir dir;
    TJwwData doc;
    MakeEmptyDrawing(doc, 300);
    // Sets a colour that a version 300 file has no place for. Reading it back as 0, in a table
    // that still has 257 entries, shows that the value was not stored and the table keeps its
    // size.
    doc.EntColS[20].aPenColor = 0x123456;
    ASSERT_TRUE(doc.FileOut(dir.path() / "v300.jww", 300));
    TJwwData back;
    ASSERT_TRUE(back.FileHeaderIn(dir.path() / "v300.jww"));
    EXPECT_EQ(back.Enthd.jwVer, 300);
    EXPECT_EQ(back.EntColS.size(), 257u);
    EXPECT_EQ(back.EntColS[20].aPenColor, 0);
    EXPECT_EQ(back.EntColS[20].astrUDColorName, u"");
}

TEST(FileHeaderIn, FailsOnMissingAndForeignFiles) {
    TempDir dir;
    // Five bytes, fewer than the signature alone takes.
    WriteAll(dir.path() / "text.jww", Bytes{'h', 'e', 'l', 'l', 'o'});
    TJwwData doc;
    EXPECT_FALSE(doc.FileHeaderIn(dir.path() / "missing.jww"));
    EXPECT_FALSE(doc.FileHeaderIn(dir.path() / "text.jww"));
    // The error belongs to the latest call, the one on text.jww.
    EXPECT_EQ(doc.LastError().Text, "JWW-Header Error");
}

} // namespace
