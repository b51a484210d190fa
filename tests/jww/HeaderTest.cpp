/*
 * Checks that the header and settings section of a drawing comes back intact in format versions
 * 220 to 700, and that a document can be emptied and reused. The round trips fill a document with
 * FillSettings, change single fields, turn it into bytes with WriteHeader and load them into a
 * second document with ReadHeader. The second document then shows the writer's limits, the
 * reader's repairs and the defaults left where a version stores no value. Other tests patch or cut
 * the bytes and expect the reader to refuse them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "JwwTestSupport.h"

using namespace tintora;
using namespace tintora::test;
using Bytes = std::vector<unsigned char>;

namespace {

// Reads just the header and settings section of a file held in memory.
bool ReadHeader(TJwwData& doc, const Bytes& bytes, std::uint64_t* end = nullptr) {
    // Resetting first lets one document serve many reads, as in the test that cuts the header: a
    // value the version does not store shows its default, not a leftover. The end position is
    // handed out even when the read fails.
    doc.DataInit();
    TMemoryStream s(bytes);
    const bool ok = TJwwReader(doc).ReadHeaderSection(s);
    if (end) *end = s.Position();
    return ok;
}

// The version argument decides the layout and the stored version number, not doc.Enthd.jwVer:
// FillSettings leaves 700 there, yet bytes written for 220 read back as 220.
Bytes WriteHeader(TJwwData& doc, std::int32_t version) {
    TMemoryStream s;
    TJwwWriter(doc).WriteHeaderSection(s, version);
    return s.Bytes();
}

// A drawing whose settings all differ from their defaults, within the writer's limits.
void FillSettings(TJwwData& doc) {
    // This has to come first: it resets the document and sizes the tables indexed below. For the
    // same reason a test changes single fields after FillSettings, not before.
    MakeEmptyDrawing(doc, 700);
    TEntJwwHeader& h = doc.Enthd;
    h.strMemo = u"メモ\r\n二行目";
    h.nZumen = 3;
    h.lnSunpou5 = 55;
    h.nMaxDrawWid = 7;
    h.dPrtBairitsu = 2.5;
    h.dTenkuuZuLevel = 12.5;
    h.dTenkuuZuEnkoR = 0.75;
    // The values carry their index, so a shifted or swapped jump is noticed: jump 3 has the scale
    // 13 and the x origin 23.
    for (int i = 0; i < 8; ++i) {
        h.dZoomJumpBairitsu[i] = 10 + i;
        h.DPZoomJumpGenten_x[i] = 20 + i;
        h.nZoomJumpGLay[i] = i;
    }
    h.dDm11 = 1.25;
    h.nMojiBG = 4;
    h.nColorPrint = 1;
    h.nPrtDpi = 60;
    h.nPrtDispOnlyNonDraw = 1;
    h.lnDrawTime = 3600;
    h.dEye_V_Ichi_3 = 9.5;
    h.dEnHankeiSnpou = 4.5;
    h.SolidColor = 0x123456;
    h.dMojiSizeX = 2.5;
    h.dMojiSizeY = 3.5;
    h.adMojiKijunZureY2 = 6.5;
    // Layer 37 gets 37 % 26 = 11, the letter L, and so the name 層L, which the round trip compares.
    for (int i = 0; i < 256; ++i)
        doc.EntLay[i] = {i, i % 2, u"層" + JwwString(1, char16_t(u'A' + i % 26))};
    for (int g = 0; g < 16; ++g)
        doc.EntLgrp[g] = {g, g + 1, 1.0 + g, 0, u"グループ"};
    for (int i = 0; i < 10; ++i)
        doc.EntCol[i] = {0x010203 * i, 1 + i, 0x0F0F0F * i, 10 + i, 0.5};
    // The loop leaves 0 here, but the writer forces white for this row, so only white comes back
    // unchanged.
    doc.EntCol[0].aPrtPenColor = 0xFFFFFF;
    for (int i = 0; i < 257; ++i)
        doc.EntColS[i] = {i, 2, u"色" + JwwString(1, u'a'), i, 3, 0.25};
    for (int i = 0; i < 33; ++i) {
        // Four segments go with four pitches, and the other six stay zero. The names have a fixed
        // length because their encoded bytes count in the size steps between versions.
        auto& t = doc.EntLtpS[i];
        t = {i + 1, 2, 3, 4, u"線種", 4, {}};
        t.aadUDLTypePitch = {1, 2, 3, 4, 0, 0, 0, 0, 0, 0};
    }
    for (int i = 0; i < 10; ++i)
        doc.EntMoj[i] = {1.0 + i, 2.0 + i, 0.5, i};
}

// The size is signed so that the difference of two sizes cannot wrap around if a newer version
// came out smaller.
std::int64_t SectionSize(std::int32_t version) {
    TJwwData doc;
    FillSettings(doc);
    return static_cast<std::int64_t>(WriteHeader(doc, version).size());
}

// Fields are set away from their defaults first, so the checks prove a reset and not just the
// constructor's work. DataInit leaves EntCol empty, so code that indexes it needs
// SettingsTablesInit, as in MakeEmptyDrawing, or a read before that.
TEST(DocumentModel, DataInitDefaults) {
    TJwwData doc;
    doc.MojiEncode = true;
    doc.Enthd.nColorPrint = 2;
    doc.DataInit();
    EXPECT_FALSE(doc.MojiEncode);
    EXPECT_EQ(doc.Enthd.nColorPrint, 0);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(doc.Enthd.dZoomJumpBairitsu[i], 1.0);
        EXPECT_EQ(doc.Enthd.nZoomJumpGLay[i], -1);
        EXPECT_EQ(doc.Enthd.DPZoomJumpGenten_x[i], 0.0);
    }
    for (double scale : {doc.Enthd.dPrtBairitsu, doc.Enthd.dMemoriHyoujiMin, doc.Enthd.dMemoriX,
                         doc.Enthd.dMemoriY, doc.Enthd.dBairitsu, doc.Enthd.dHanniBairitsu})
        EXPECT_EQ(scale, 1.0);
    EXPECT_TRUE(doc.EntCol.empty());
}

// The image switch and folder belong to the caller and outlive the drawing, so they need not be
// set again before the next file is read. The block definitions go together with the lines they
// hold.
TEST(DocumentModel, DataFreeEmptiesDefinitionsAndKeepsImageSettings) {
    TJwwData doc;
    doc.BindImageExp = true;
    doc.BindImageFolder = "/work";
    doc.EntBlockDef.resize(2);
    doc.EntBlockDef[0].mLine.resize(5);
    doc.EntBlockDefN = 2;
    doc.DataFree();
    EXPECT_EQ(doc.EntBlockDefN, 0);
    EXPECT_TRUE(doc.EntBlockDef.empty());
    EXPECT_TRUE(doc.BindImageExp);
    EXPECT_EQ(doc.BindImageFolder, std::filesystem::path("/work"));
}

// An emptied document keeps table and text memory for the next drawing; nothing of the first
// drawing may show through in the second, and the second reads and writes as on its own.
TEST(DocumentModel, ADocumentEmptiedAndReusedHoldsOnlyTheNextDrawing) {
    // Many long texts of changing length come first, so that short ones later land where longer
    // data has been.
    TJwwData first;
    MakeEmptyDrawing(first, 700);
    for (int i = 0; i < 20000; ++i) {
        Add(first, Text(u"最初の図面の長い文字列 " + JwwString(static_cast<std::size_t>(i % 50), u'x')));
        Add(first, Line(i, 0, i, 1));
    }
    TJwwData second;
    MakeEmptyDrawing(second, 700);
    Add(second, Text(u"二番目の図面の文字"));
    Add(second, Text(u"b"));
    Add(second, Line(1, 2, 3, 4));
    const auto secondBytes = WriteToBytes(second, 700);

    TJwwData doc;
    ASSERT_TRUE(ReadFromBytes(doc, WriteToBytes(first, 700)));
    ASSERT_EQ(doc.EntMojiN, 20000);
    doc.DataFree();
    ASSERT_TRUE(ReadFromBytes(doc, secondBytes));
    EXPECT_EQ(doc.EntMojiN, 2);
    // The counter and the container are checked separately, since a reused container could keep
    // old rows behind a correct counter.
    EXPECT_EQ(doc.EntMoji.size(), 2u);
    EXPECT_EQ(doc.EntLine.size(), 1u);
    EXPECT_EQ(doc.EntNo.size(), 3u);
    EXPECT_EQ(Str(doc.EntMoji[0].str), u"二番目の図面の文字");
    EXPECT_EQ(Str(doc.EntMoji[1].str), u"b");
    // Comparing the whole output also catches leftovers in fields that no line above looks at.
    EXPECT_EQ(WriteToBytes(doc, 700), secondBytes);
}

TEST(HeaderSection, RowsAppearAtTheirVersionThresholds) {
    // Size steps between neighbouring versions are exactly the rows that begin there.
    const std::tuple<int, int, std::int64_t> steps[] = {
        {220, 223, 60},                   // eye point settings
        {223, 225, 32},                   // dimension defaults
        {225, 230, 8},                    // solid colour
        {230, 231, 8 * 28 - 4 * 24 + 56}, // eight zoom jumps with layer groups instead of four, dm values
        {231, 300, 16},                   // sky view
        {300, 419, 0},
        // SXF colours and line types; "色a" is 3 bytes and "線種" 4 in code page 932, each behind a length
        // byte.
        {419, 420, 257 * 8 + 257 * (4 + 16) + 33 * 16 + 33 * (5 + 84)},
        {420, 600, 0},
        {600, 700, 0},
    };
    for (const auto& [from, to, delta] : steps)
        EXPECT_EQ(SectionSize(to) - SectionSize(from), delta) << from << " -> " << to;
}

TEST(HeaderSection, WriteThenReadAtEveryThreshold) {
    for (int version : {220, 223, 225, 230, 231, 300, 419, 420, 600, 700}) {
        SCOPED_TRACE(version);
        TJwwData doc;
        FillSettings(doc);
        TJwwData back;
        std::uint64_t end = 0;
        const Bytes bytes = WriteHeader(doc, version);
        ASSERT_TRUE(ReadHeader(back, bytes, &end)) << back.LastError().Text;
        // The reader must stop exactly where the writer did, since whatever follows the header in
        // a full drawing is read from this position.
        EXPECT_EQ(end, bytes.size());
        const TEntJwwHeader& h = back.Enthd;
        EXPECT_EQ(h.jwID, u"JwwData.");
        EXPECT_EQ(h.jwVer, version);
        EXPECT_EQ(h.strMemo, doc.Enthd.strMemo);
        EXPECT_EQ(h.nZumen, 3);
        EXPECT_EQ(h.lnSunpou5, 55);
        EXPECT_EQ(h.dPrtBairitsu, 2.5);
        EXPECT_EQ(h.nColorPrint, 1);
        EXPECT_EQ(h.adMojiKijunZureY2, 6.5);
        EXPECT_EQ(back.EntLay[37].aStrLayName, doc.EntLay[37].aStrLayName);
        EXPECT_EQ(back.EntLgrp[15].adScale, 16.0);
        EXPECT_EQ(back.EntCol[9].aPrtPenColor, 0x0F0F0F * 9);
        EXPECT_EQ(back.EntMoj[9].anMojiCol, 9);
        // From here on a value is expected from the version that first stores it; below that the
        // default must stay, for example -1 for a layer group and 1.0 for a zoom scale.
        EXPECT_EQ(h.dTenkuuZuLevel, version >= 300 ? 12.5 : 0.0);
        EXPECT_EQ(h.lnDrawTime, version >= 223 ? 3600 : 0);
        EXPECT_EQ(h.dEnHankeiSnpou, version >= 225 ? 4.5 : 0.0);
        EXPECT_EQ(h.SolidColor, version >= 230 ? 0x123456 : 0);
        EXPECT_EQ(h.dDm11, version >= 231 ? 1.25 : 0.0);
        EXPECT_EQ(h.nZoomJumpGLay[0], version >= 231 ? 0 : -1);
        // Jumps 0 to 3 exist in the oldest layout, so 13.0 returns at 220 too. Jump 4 is the first
        // of the four added at 231.
        EXPECT_EQ(h.dZoomJumpBairitsu[3], 13.0);
        EXPECT_EQ(h.dZoomJumpBairitsu[4], version >= 231 ? 14.0 : 1.0);
        EXPECT_EQ(h.DPZoomJumpGenten_x[7], version >= 231 ? 27.0 : 0.0);
        EXPECT_EQ(back.EntColS[5].aPenColor, version >= 420 ? 5 : 0);
        EXPECT_EQ(back.EntLtpS[3].aadUDLTypePitch[2], version >= 420 ? 3.0 : 0.0);
        // The print value holds the dpi only from 600.
        EXPECT_EQ(h.nPrtDpi, version >= 600 ? 60 : 0);
        EXPECT_EQ(h.nPrtDispOnlyNonDraw, 1);
    }
}

// Puts values outside the allowed ranges into single rows and reads back what the writer made of
// them. The source document must stay as it was, so that saving does not alter the open drawing.
TEST(HeaderSection, WriterAdjustsOnlyItsCopy) {
    TJwwData doc;
    FillSettings(doc);
    doc.EntCol[0].aPrtPenColor = 0; // background: always printed white
    doc.EntCol[2].anPenWidth = 20;  // screen widths 1..16
    doc.EntCol[3].aPenColor = -1;   // colours outside 24 bits become black
    doc.EntCol[4].aPrtPenColor = 0x1000000;
    doc.EntCol[5].anPrtPenWidth = 900; // printer widths 1..500
    doc.EntCol[6].anPrtPenWidth = 0;
    doc.EntCol[7].adPrtTenHankei = 0.01; // point radius 0.1..10
    doc.EntCol[8].adPrtTenHankei = std::numeric_limits<double>::infinity();
    // A name of blanks counts as missing and is replaced by one built from the row number. Rows 20
    // and 5 differ in the print colour: row 20 takes its screen colour, row 5 keeps its own.
    doc.EntColS[20].astrUDColorName = u"   ";
    doc.EntColS[20].aPenColor = 0x00AA00;
    doc.EntColS[20].aPrtPenColor = 0x0000BB;
    doc.EntColS[5].astrUDColorName = u"";
    doc.EntColS[5].aPrtPenColor = 0x0000BB;
    // The same count of three is put in two rows. Row 20 is replaced by a standard pattern with
    // two segments, while row 16, a predefined entry, keeps its three.
    doc.EntLtpS[20].anUDLTypeSegment = 3;
    doc.EntLtpS[16].anUDLTypeSegment = 3;
    doc.EntLtpS[2].alLType = 0;
    doc.EntLtpS[25].astrUDLTypeName = u"\t";
    // Text sizes lose their sign and are then held between 1e-10 and 1e10, so -5 becomes 5, 0
    // becomes 1e-10 and 1e12 becomes 1e10.
    doc.EntMoj[1].adMojiY = -5.0;
    doc.EntMoj[2].adMojiX = 0.0;
    doc.EntMoj[3].adMojiX = 1e12;
    // The sequence ^m and the tab are removed from the layer name, while the characters around
    // them stay.
    doc.EntLay[0].aStrLayName = u"壁^m線\t";
    doc.Enthd.dMojiSizeX = -2.0;

    const TEntJwwColorNo before = doc.EntCol[2];
    TJwwData back;
    ASSERT_TRUE(ReadHeader(back, WriteHeader(doc, 700)));
    EXPECT_EQ(doc.EntCol[2].anPenWidth, before.anPenWidth);
    EXPECT_EQ(doc.EntColS[20].astrUDColorName, u"   ");

    EXPECT_EQ(back.EntCol[0].aPrtPenColor, 0xFFFFFF);
    EXPECT_EQ(back.EntCol[2].anPenWidth, 16);
    EXPECT_EQ(back.EntCol[3].aPenColor, 0);
    EXPECT_EQ(back.EntCol[4].aPrtPenColor, 0);
    EXPECT_EQ(back.EntCol[5].anPrtPenWidth, 500);
    EXPECT_EQ(back.EntCol[6].anPrtPenWidth, 1);
    EXPECT_EQ(back.EntCol[7].adPrtTenHankei, 0.1);
    EXPECT_EQ(back.EntCol[8].adPrtTenHankei, 10.0);
    EXPECT_EQ(back.EntColS[20].astrUDColorName, u"Color_20");
    EXPECT_EQ(back.EntColS[20].aPrtPenColor, 0x00AA00); // user colours print in their screen colour
    EXPECT_EQ(back.EntColS[5].astrUDColorName, u"Color_5");
    EXPECT_EQ(back.EntColS[5].aPrtPenColor, 0x0000BB);
    const TEntJwwLineTypeExNo& l20 = back.EntLtpS[20];
    EXPECT_EQ(static_cast<std::uint32_t>(l20.alLType), 0xC3C3C3C3u);
    EXPECT_EQ(l20.anTokushuSenUintDot, 8);
    EXPECT_EQ(l20.anTokushuSenPich, 1);
    EXPECT_EQ(l20.anPrtTokushuSenPich, 8);
    EXPECT_EQ(l20.astrUDLTypeName, u"LType_20");
    EXPECT_EQ(l20.anUDLTypeSegment, 2);
    // The expected array is filled up with zeros, so this also proves that the old pitches 3 and 4
    // are gone.
    EXPECT_EQ(l20.aadUDLTypePitch, (std::array<double, 10>{1, 1}));
    EXPECT_EQ(back.EntLtpS[16].anUDLTypeSegment, 3); // predefined entries keep theirs
    EXPECT_EQ(back.EntLtpS[16].astrUDLTypeName, u"線種");
    EXPECT_EQ(back.EntLtpS[2].alLType, -1);
    EXPECT_EQ(back.EntLtpS[25].astrUDLTypeName, u"LType_25");
    EXPECT_EQ(back.EntMoj[1].adMojiY, 5.0);
    EXPECT_EQ(back.EntMoj[2].adMojiX, 1e-10);
    EXPECT_EQ(back.EntMoj[3].adMojiX, 1e10);
    EXPECT_EQ(back.Enthd.dMojiSizeX, 2.0);
    EXPECT_EQ(back.EntLay[0].aStrLayName, u"壁線");
}

// The flag bSenHaba100 is set below -100: -101 sets it and -100 does not. The value -450 survives
// at 600 but comes back as -101 at 420, and nMaxDrawWidBak follows the value read, giving -100
// instead of -50.
TEST(HeaderSection, MaxDrawWidthIsClampedUpTo420AndDerivedOnReading) {
    const std::tuple<int, int, int, bool, int> cases[] = {
        // stored, version, read back, bSenHaba100, nMaxDrawWidBak
        {-450, 600, -450, true, -50},  {-450, 420, -101, true, -100},  {-250, 600, -250, true, 50},
        {-350, 600, -350, true, -100}, {-100, 600, -100, false, -100}, {-101, 700, -101, true, -100},
        {5, 300, 5, false, 5},
    };
    for (const auto& [stored, version, value, haba, bak] : cases) {
        TJwwData doc;
        FillSettings(doc);
        doc.Enthd.nMaxDrawWid = stored;
        TJwwData back;
        ASSERT_TRUE(ReadHeader(back, WriteHeader(doc, version)));
        EXPECT_EQ(back.Enthd.nMaxDrawWid, value) << stored << " at " << version;
        EXPECT_EQ(back.Enthd.bSenHaba100, haba) << stored;
        EXPECT_EQ(back.Enthd.nMaxDrawWidBak, bak) << stored;
    }
}

// Two settings share one stored number from version 600 on. Before that only the second is kept,
// so 300 dpi written at 500 comes back as 0.
TEST(HeaderSection, PrintValueSplitsAndCombines) {
    const std::tuple<int, int, int, int, int> cases[] = {
        // dpi, only-non-draw, version, dpi read back, only-non-draw read back
        {300, 3, 600, 300, 3},
        {0, 1, 600, 1, 1}, // written as 11: a drawing without dpi gets 1 from 600 on
        {0, 1, 500, 0, 1},
        {300, 3, 500, 0, 3},
    };
    for (const auto& [dpi, only, version, dpiBack, onlyBack] : cases) {
        TJwwData doc;
        FillSettings(doc);
        doc.Enthd.nPrtDpi = dpi;
        doc.Enthd.nPrtDispOnlyNonDraw = only;
        TJwwData back;
        ASSERT_TRUE(ReadHeader(back, WriteHeader(doc, version)));
        EXPECT_EQ(back.Enthd.nPrtDpi, dpiBack) << dpi << "/" << only << " at " << version;
        EXPECT_EQ(back.Enthd.nPrtDispOnlyNonDraw, onlyBack);
    }
}

// A comparison with NaN is false, so a limit check alone lets it through and the reader has to
// replace it. Sizes fall back to 3.0, the other two values to 0.0.
TEST(HeaderSection, NonFiniteTextSizesAreRepairedOnReading) {
    TJwwData doc;
    FillSettings(doc);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    doc.EntMoj[0].adMojiX = nan; // NaN passes the writer's clamp unchanged
    doc.EntMoj[0].adMojiD = nan;
    doc.Enthd.dMojiSizeY = nan;
    doc.Enthd.dMojiKankaku = std::numeric_limits<double>::infinity();
    TJwwData back;
    ASSERT_TRUE(ReadHeader(back, WriteHeader(doc, 700)));
    EXPECT_EQ(back.EntMoj[0].adMojiX, 3.0);
    EXPECT_EQ(back.EntMoj[0].adMojiD, 0.0);
    EXPECT_EQ(back.Enthd.dMojiSizeY, 3.0);
    EXPECT_EQ(back.Enthd.dMojiKankaku, 0.0);
}

// The bad values sit right beside the good ones: one signature differs only in case, the other
// only in its eighth character, and 219 and 701 are the first versions outside the range.
TEST(HeaderSection, RefusesWrongSignatureAndVersion) {
    TJwwData doc;
    FillSettings(doc);
    const Bytes good = WriteHeader(doc, 600);
    const std::tuple<const char*, std::int32_t, const char*> cases[] = {
        {"jwwdata.", 600, "JWW-Header Error"},
        {"JwwData,", 600, "JWW-Header Error"},
        {"JwwData.", 219, "JWW-Version Error"},
        {"JwwData.", 701, "JWW-Version Error"},
    };
    for (const auto& [signature, version, error] : cases) {
        Bytes bytes = good;
        // The signature fills bytes 0 to 7 and the version bytes 8 to 11; the rest stays a good
        // header, so only these fields can cause the refusal.
        std::memcpy(bytes.data(), signature, 8);
        std::memcpy(bytes.data() + 8, &version, 4);
        TJwwData back;
        EXPECT_FALSE(ReadHeader(back, bytes));
        EXPECT_EQ(back.LastError().Text, error) << signature << " " << version;
    }
}

TEST(HeaderSection, EveryCutOfARealHeaderFailsButInItsLastEightBytes) {
    const auto samples = SampleDrawings();
    SKIP_WITHOUT_SAMPLES(samples);
    const Bytes file = ReadAll(SamplesDir() / "jww" / "Test1.jww");
    TJwwData doc;
    std::uint64_t end = 0;
    ASSERT_TRUE(ReadHeader(doc, file, &end));
    for (std::size_t cut = 0; cut < end; ++cut) {
        const Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
        // A cut at end - 8 leaves nothing of the last field and fails; cuts from end - 7 to end -
        // 1 leave part of it and are accepted.
        const bool inLastField = cut > end - 8;
        EXPECT_EQ(ReadHeader(doc, prefix), inLastField) << "cut at " << cut;
        // Below 12 bytes the signature or version is itself incomplete, so the error text is not
        // fixed there.
        if (!inLastField && cut >= 12) {
            EXPECT_EQ(doc.LastError().Text, "File I/O Error") << cut;
        }
    }
}

} // namespace
