/*
 * Checks how entities are turned into bytes and back, from the attribute block and the class tag
 * up to drawings that mix the kinds. The narrow tests call TJwwWriter and TJwwReader on one memory
 * stream, which must be rewound between the two; the wider ones pass a TJwwData through
 * WriteToBytes and ReadFromBytes. The version decides the layout: from 351 on an attribute block
 * holds a pen width, and from 420 on a dimension holds its SXF parts. Attribute values that do not
 * fit the kind or version are replaced, and the write does not fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "JwwTestSupport.h"

using namespace tintora;
using namespace tintora::test;
using Bytes = std::vector<unsigned char>;

namespace {

// ReadEntAttr is not told the kind, so a difference between kinds in the result can come from the
// writer alone.
TEntJwwAttr WrittenAttr(int kind, std::int32_t version, TEntJwwAttr in) {
    TJwwData doc;
    TMemoryStream s;
    TJwwWriter(doc).WriteEntAttr(s, version, in, kind);
    EXPECT_EQ(s.Bytes().size(), version >= 351 ? 15u : 13u);
    // The writer takes the version as an argument, but the reader takes it from the document and
    // needs it to know whether 13 or 15 bytes follow.
    doc.Enthd.jwVer = version;
    s.Rewind();
    TEntJwwAttr out;
    TJwwReader(doc).ReadEntAttr(s, out);
    return out;
}

TEST(EntityAttributes, NormalisedPerKindAndVersion) {
    struct Case {
        int kind, version, style, colour, expectStyle, expectColour;
    };
    // Below 420 the colours 101 and 116 are written as 2 and 200 as 1; line type 44 becomes 17,
    // while 31 and 50 become 1. Blocks and block definitions keep even 200 and 500.
    const Case cases[] = {
        {jkLine, 419, 44, 1, 17, 1}, // SXF line types map to ordinary ones below 420
        {jkLine, 419, 31, 1, 1, 1},         {jkEnko, 419, 50, 1, 1, 1},
        {jkLine, 420, 44, 1, 44, 1},        {jkLine, 419, 1, 200, 1, 1}, // SXF colours too
        {jkLine, 419, 1, 101, 1, 2},        {jkSolid, 419, 1, 116, 1, 2},
        {jkLine, 420, 1, 200, 1, 200},      {jkLine, 700, 10, 1, 1, 1}, // 10 is no line type
        {jkLine, 700, 0, 0, 1, 1},          {jkTen, 700, 7, 3, 1, 3},   // points: 1 or 100
        {jkTen, 700, 100, 3, 100, 3},       {jkMoji, 700, 0, 10, 1, 1}, // texts: 1..9
        {jkSolid, 700, 1, 10, 1, 10},                                   // the solid's own colour
        {jkSunpo, 700, 77, 5, 77, 5},                                   // dimensions keep any line type
        {jkBlock, 700, 200, 500, 200, 500}, {jkBlockDef, 419, 200, 500, 200, 500},
        {jkMoji, 419, 5, 116, 5, 2},
    };
    for (const Case& c : cases) {
        TEntJwwAttr in = Attr(static_cast<std::uint8_t>(c.style), static_cast<std::uint16_t>(c.colour));
        const TEntJwwAttr out = WrittenAttr(c.kind, c.version, in);
        EXPECT_EQ(Val(out.nPenStyle), c.expectStyle)
            << "kind " << c.kind << " v" << c.version << " style " << c.style;
        EXPECT_EQ(Val(out.nPenColor), c.expectColour)
            << "kind " << c.kind << " v" << c.version << " colour " << c.colour;
        EXPECT_EQ(Val(out.lGroup), Val(in.lGroup));
        EXPECT_EQ(Val(out.sFlg), Val(in.sFlg));
    }
}

TEST(EntityAttributes, LayersWidthAndOldLayout) {
    // An out-of-range value is replaced by 0, not cut down to the nearest limit: width 30001 gives
    // 0, while 30000 below is kept. The layers 16 and 99 go the same way.
    TEntJwwAttr in = Attr(1, 1, 30001);
    in.nLayer = 16;
    in.nGLayer = 99;
    TEntJwwAttr out = WrittenAttr(jkLine, 700, in);
    EXPECT_EQ(Val(out.nLayer), 0);
    EXPECT_EQ(Val(out.nGLayer), 0);
    EXPECT_EQ(Val(out.nPenWidth), 0);
    in = Attr(1, 1, 30000);
    EXPECT_EQ(Val(WrittenAttr(jkLine, 700, in).nPenWidth), 30000);
    // Version 350 has no pen width: the rest of the block moves up by two bytes.
    out = WrittenAttr(jkLine, 350, in);
    EXPECT_EQ(Val(out.nPenWidth), 0);
    // Attr sets nLayer to 2 and nGLayer to 3; they come back intact only if writer and reader
    // agree on the shorter block.
    EXPECT_EQ(Val(out.nLayer), 2);
    EXPECT_EQ(Val(out.nGLayer), 3);
    EXPECT_EQ(Val(out.sFlg), 0x10);
}

TEST(ClassTags, WrittenAndReadAtTheBigIndexBoundary) {
    // A small index is stored in one word with the top bit set: 32766 is 0x7FFE and becomes
    // 0xFFFE. The next one would give 0xFFFF, which marks a new class, so from 32767 on the word
    // 0x7FFF comes first and a 32-bit value with its top bit set follows: 70000 is 0x11170 and
    // becomes 0x80011170.
    const std::pair<std::int32_t, Bytes> cases[] = {
        {1, {0x01, 0x80}},
        {32766, {0xFE, 0xFF}},
        {32767, {0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x80}},
        {70000, {0xFF, 0x7F, 0x70, 0x11, 0x01, 0x80}},
    };
    for (const auto& [index, bytes] : cases) {
        TMemoryStream s;
        TJwwWriter::WriteClassTag(s, index);
        EXPECT_EQ(s.Bytes(), bytes) << index;
        TJwwData doc;
        TJwwTagState tags;
        tags.ClassIndex[jkEnko] = index;
        s.Rewind();
        EXPECT_EQ(TJwwReader(doc).ReadClassTag(s, tags), jkEnko) << index;
    }
    // The top bit of a big reference is optional on reading.
    TJwwData doc;
    TJwwTagState tags;
    tags.ClassIndex[jkTen] = 32767;
    TMemoryStream plain(Bytes{0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x00});
    EXPECT_EQ(TJwwReader(doc).ReadClassTag(plain, tags), jkTen);
}

// The records are read in order from one stream: a new class, a word naming none, the same class
// again and an unknown name. tags carries the numbering from one call to the next.
TEST(ClassTags, NewClassesUnknownNamesAndReferencesToNothing) {
    TJwwData doc;
    TJwwTagState tags;
    TMemoryStream s;
    TJwwWriter::WriteNewClass(s, 600, "CDataSen");
    TJwwWriter::WriteClassTag(s, 0); // 0x8000 names no class
    TJwwWriter::WriteNewClass(s, 600, "CDataSen");
    TJwwWriter::WriteNewClass(s, 600, "CDataXyz");
    EXPECT_EQ(s.Bytes()[2], 0x58); // the schema word is the version's low 16 bits
    EXPECT_EQ(s.Bytes()[3], 0x02);
    s.Rewind();
    EXPECT_EQ(TJwwReader(doc).ReadClassTag(s, tags), jkLine);
    // The class takes the current index, 1, and the counter moves on to 2.
    EXPECT_EQ(tags.ClassIndex[jkLine], 1);
    EXPECT_EQ(tags.ArchiveIndex, 2);
    EXPECT_EQ(TJwwReader(doc).ReadClassTag(s, tags), jkNone);
    tags.ArchiveIndex = 9;
    EXPECT_EQ(TJwwReader(doc).ReadClassTag(s, tags), jkLine); // introduced again: the new index counts
    EXPECT_EQ(tags.ClassIndex[jkLine], 9);
    EXPECT_THROW(TJwwReader(doc).ReadClassTag(s, tags), EJwwIOError);
    TMemoryStream empty;
    EXPECT_THROW(TJwwReader(doc).ReadClassTag(empty, tags), EJwwIOError);
    // The length word announces 8 letters but the stream ends after two.
    TMemoryStream cutName(Bytes{0xFF, 0xFF, 0x58, 0x02, 0x08, 0x00, 'C', 'D'});
    EXPECT_THROW(TJwwReader(doc).ReadClassTag(cutName, tags), EJwwIOError);
}

// A drawing with one entity of every kind, written at a version and read back.
struct OneOfEach {
    TJwwData doc;
    // The tests rely on this order: line, arc, two points, text, dimension, two solids. The two
    // points and the two solids differ in what decides whether their extra data is stored: style
    // 100 for a point, colour 10 for a solid.
    explicit OneOfEach(std::int32_t version) {
        MakeEmptyDrawing(doc, version);
        Add(doc, Line(1, 2, 3, 4, Attr(1, 2, 5)));
        Add(doc, TEntJwwEnko{Attr(2, 3), 5, 6, 7, 0.1, 0.2, 0.3, 0.9, 1});
        Add(doc, TEntJwwTen{Attr(1, 4), 8, 9, 0, 77, 1.5, 2.5});
        Add(doc, TEntJwwTen{Attr(100, 4), 10, 11, 1, 77, 1.5, 2.5});
        Add(doc, Text(u"寸法^m文字"));
        TEntJwwSunpo dim;
        dim.att = Attr(5, 6);
        dim.Sen = Line(0, 0, 100, 0, Attr(1, 6));
        dim.Moji = Text(u"100");
        // In SXF mode the dimension carries two lines and four points besides its own line and
        // text. Te2 alone has style 100, so its code 5 can be followed through the versions.
        dim.bSxfMode = 1;
        dim.Ho1 = Line(0, 0, 0, -5, Attr(1, 6));
        dim.Ho2 = Line(100, 0, 100, -5, Attr(1, 6));
        dim.Te1 = TEntJwwTen{Attr(1, 6), 0, 0, 0, 0, 0, 0};
        dim.Te2 = TEntJwwTen{Attr(100, 6), 100, 0, 0, 5, 0.5, 2};
        dim.Kt1 = TEntJwwTen{Attr(1, 6), 0, -5, 0, 0, 0, 0};
        dim.Kt2 = TEntJwwTen{Attr(1, 6), 100, -5, 0, 0, 0, 0};
        Add(doc, dim);
        Add(doc, TEntJwwSolid{Attr(1, 10), 0, 0, 1, 0, 1, 1, 0, 1, 0x00FF00});
        Add(doc, TEntJwwSolid{Attr(1, 3), 0, 0, 1, 0, 1, 1, 0, 1, 0x00FF00});
    }
};

TEST(EntityBodies, BodySizesFollowTheLayout) {
    // Section sizes: header aside, the objects differ by exactly the pen widths (2 bytes each).
    OneOfEach v351(351), v350(350);
    TJwwData back;
    const Bytes b351 = WriteToBytes(v351.doc, 351);
    const Bytes b350 = WriteToBytes(v350.doc, 350);
    TJwwData h351, h350;
    std::uint64_t end351, end350;
    {
        TMemoryStream s(b351);
        ASSERT_TRUE(TJwwReader(h351).ReadHeaderSection(s));
        end351 = s.Position();
    }
    {
        TMemoryStream s(b350);
        ASSERT_TRUE(TJwwReader(h350).ReadHeaderSection(s));
        end350 = s.Position();
    }
    // Header lengths may differ between versions, so each header was read on its own to find its
    // end and only the rest is compared. Seven entities have one attribute block each and the
    // dimension has three: 10 blocks, 20 bytes.
    const std::uint64_t objects351 = b351.size() - end351, objects350 = b350.size() - end350;
    // Attribute blocks: 8 entities, the dimension holds 1 + line + text = 3 (no SXF part below 420).
    EXPECT_EQ(objects351 - objects350, 2u * (7 + 3));
    ASSERT_TRUE(ReadFromBytes(back, b350));
    EXPECT_EQ(Val(back.EntLine[0].att.nPenWidth), 0);
    EXPECT_EQ(Val(back.EntLine[0].end_y), 4.0);
    EXPECT_EQ(Val(back.EntEnko[0].dHenpeiRitsu), 0.9);
    EXPECT_EQ(Val(back.EntSolid[0].Color), 0x00FF00u);
}

TEST(EntityBodies, EveryKindSurvivesAWriteAndRead) {
    // 351 is the first version with a pen width and 420 the first with the SXF parts of a
    // dimension, so both layouts of a dimension are covered.
    for (int version : {351, 420, 600, 700}) {
        SCOPED_TRACE(version);
        OneOfEach in(version);
        TJwwData back;
        ASSERT_TRUE(ReadFromBytes(back, WriteToBytes(in.doc, version))) << back.LastError().Text;
        // Still 8 at 351, although the dimension is in SXF mode: this drawing is itself of version
        // 351, and its dimension stays one object without the parts. A drawing of version 700
        // written at 419 is split instead.
        ASSERT_EQ(back.EntNo.size(), 8u);
        EXPECT_EQ(Val(back.EntLine[0].att.nPenWidth), 5);
        EXPECT_EQ(Val(back.EntEnko[0].bZenEnFlg), 1u);
        // A plain point has no code, rotation or scale: they read as 0, 0 and 1.
        EXPECT_EQ(Val(back.EntTen[0].nCode), 0u);
        EXPECT_EQ(Val(back.EntTen[0].dBairitsu), 1.0);
        EXPECT_EQ(Val(back.EntTen[1].nCode), 77u);
        EXPECT_EQ(Val(back.EntTen[1].dBairitsu), 2.5);
        EXPECT_EQ(Val(back.EntTen[1].bKariten), 1u);
        EXPECT_EQ(back.EntMoji[0].str, u"寸法文字");
        EXPECT_EQ(back.EntMoji[0].strFontName, u"ＭＳ ゴシック");
        EXPECT_EQ(Val(back.EntSolid[0].Color), 0x00FF00u);
        EXPECT_EQ(Val(back.EntSolid[1].Color), 0u); // stored only with colour 10
        const TEntJwwSunpo& d = back.EntSunpo[0];
        EXPECT_EQ(Val(d.Sen.end_x), 100.0);
        EXPECT_EQ(d.Moji.str, u"100");
        EXPECT_EQ(d.bSxfMode, version >= 420 ? 1 : 0);
        EXPECT_EQ(Val(d.Ho2.start_x), version >= 420 ? 100.0 : 0.0);
        EXPECT_EQ(Val(d.Te2.nCode), version >= 420 ? 5u : 0u);
        EXPECT_EQ(Val(d.Kt2.start_y), version >= 420 ? -5.0 : 0.0);
    }
}

TEST(EntityBodies, DimensionFromBefore420GetsAnEmptySxfPart) {
    OneOfEach in(419);
    // The first trip drops the parts that OneOfEach set, so v419 holds what the reader puts in
    // their place, and the writer has to make valid 420 parts from that.
    TJwwData v419;
    ASSERT_TRUE(ReadFromBytes(v419, WriteToBytes(in.doc, 419)));
    TJwwData back;
    ASSERT_TRUE(ReadFromBytes(back, WriteToBytes(v419, 420)));
    const TEntJwwSunpo& d = back.EntSunpo[0];
    EXPECT_EQ(d.bSxfMode, 0);
    EXPECT_EQ(Val(d.Ho1.att.nPenColor), 6); // the dimension's own attribute
    EXPECT_EQ(Val(d.Ho1.att.nPenStyle), 5);
    EXPECT_EQ(Val(d.Ho1.end_y), 0.0);
    for (const TEntJwwTen* t : {&d.Te1, &d.Te2, &d.Kt1, &d.Kt2}) {
        EXPECT_EQ(Val(t->att.nPenStyle), 1); // stored as 0, written as a plain point
        EXPECT_EQ(Val(t->att.nPenColor), 6);
        EXPECT_EQ(Val(t->nCode), 0u);
    }
}

// A dimension has no room for its SXF parts below 420, so they are written as objects of their
// own: two lines and four points. These six join the eight, and the stored count has to be 14.
TEST(EntityBodies, SxfDimensionWrittenBefore420BecomesSevenObjects) {
    OneOfEach in(700);
    TJwwData v700;
    ASSERT_TRUE(ReadFromBytes(v700, WriteToBytes(in.doc, 700)));
    TJwwData back;
    ASSERT_TRUE(ReadFromBytes(back, WriteToBytes(v700, 419))) << back.LastError().Text;
    EXPECT_EQ(back.Enthd.n1, 8 + 6);
    EXPECT_EQ(back.EntSunpoN, 1);
    EXPECT_EQ(back.EntLineN, 1 + 2);
    // Points 0 and 1 are the drawing's own; 2 to 5 are Te1, Te2, Kt1 and Kt2 in that order.
    EXPECT_EQ(back.EntTenN, 2 + 4);
    EXPECT_EQ(Val(back.EntLine[1].end_y), -5.0); // Ho1
    EXPECT_EQ(Val(back.EntLine[2].start_x), 100.0);
    EXPECT_EQ(Val(back.EntTen[3].nCode), 5u);    // Te2 keeps its extension
    EXPECT_EQ(Val(back.EntTen[4].bKariten), 1u); // Kt1 and Kt2 become temporary points
    EXPECT_EQ(Val(back.EntTen[5].bKariten), 1u);
    EXPECT_EQ(Val(back.EntTen[2].bKariten), 0u);
    // Objects after the dimension keep their classes: the tag numbering stayed in step.
    EXPECT_EQ(back.EntSolidN, 2);
    EXPECT_EQ(back.EntNo.back().EntType, jkSolid);
    // Without SXF mode the dimension stays one object and loses its SXF part.
    v700.EntSunpo[0].bSxfMode = 0;
    TJwwData plain;
    ASSERT_TRUE(ReadFromBytes(plain, WriteToBytes(v700, 419)));
    // The drawing and the target version are the same as above, so the mode flag alone prevents
    // the split.
    EXPECT_EQ(plain.Enthd.n1, 8);
}

TEST(EntityBodies, WrittenTextSizesAndStrings) {
    TJwwData doc;
    MakeEmptyDrawing(doc, 600);
    // The sign is dropped and the size is held between 1e-10 and 1e10: -2.5 gives 2.5, 0 gives
    // 1e-10 and 1e12 gives 1e10.
    const double sizes[] = {-2.5, 0.0, 1e12, std::numeric_limits<double>::quiet_NaN()};
    for (double size : sizes) {
        TEntJwwMoji m = Text(u"a");
        m.dSizeX = size;
        Add(doc, m);
    }
    Add(doc, Text(u""));
    Add(doc, Text(u"\t\r\n"));
    TJwwData back;
    ASSERT_TRUE(ReadFromBytes(back, WriteToBytes(doc, 600)));
    EXPECT_EQ(Val(back.EntMoji[0].dSizeX), 2.5);
    EXPECT_EQ(Val(back.EntMoji[1].dSizeX), 1e-10);
    EXPECT_EQ(Val(back.EntMoji[2].dSizeX), 1e10);
    EXPECT_EQ(Val(back.EntMoji[3].dSizeX), 3.0); // NaN is written as is and repaired on reading
    EXPECT_EQ(back.EntMoji[4].str, u"");
    // Three control characters leave a single space, while an empty text stays empty.
    EXPECT_EQ(back.EntMoji[5].str, u" ");
}

TEST(EntityBodies, OutputOptionsRewriteImageReferencesOfTextsOnly) {
    struct Case {
        int option;
        JwwString in, out;
    };
    // Bit 0x08 takes out %temp% and bit 0x01 takes out the folder before the file name. The path
    // runs from ^@BM to the comma, so in the third case the folders go and ",100,50" is kept.
    const Case cases[] = {
        {0x08, u"^@BM%temp%photo.jpg,1,2", u"^@BMphoto.jpg,1,2"},
        {0x00, u"^@BM%temp%photo.jpg,1,2", u"^@BM%temp%photo.jpg,1,2"},
        {0x01, u"^@BMC:\\図面\\写真\\photo.jpg,100,50", u"^@BMphoto.jpg,100,50"},
        {0x01, u"^@BM/home/u/photo.jpg,1", u"^@BMphoto.jpg,1"},
        {0x01, u"^@BMphoto.jpg,1", u"^@BMphoto.jpg,1"},
        {0x01, u"^@BMC:\\a\\photo.jpg", u"^@BMC:\\a\\photo.jpg"}, // no comma: kept
        {0x01, u"^@BMC:\\a|b\\photo.jpg,1", u"^@BM,1"},           // not a path at all
        {0x09, u"^@BM%temp%photo.jpg,1", u"^@BMphoto.jpg,1"},
        {0x01, u"text C:\\a\\b.jpg,1", u"text C:\\a\\b.jpg,1"},
    };
    for (const Case& c : cases) {
        TJwwData doc;
        MakeEmptyDrawing(doc, 700);
        Add(doc, Text(c.in));
        TEntJwwSunpo dim;
        dim.Moji = Text(c.in);
        Add(doc, dim);
        doc.SetFileOutOption(c.option);
        TJwwData back;
        ASSERT_TRUE(ReadFromBytes(back, WriteToBytes(doc, 700)));
        EXPECT_EQ(test::Str(back.EntMoji[0].str), c.out) << c.option;
        EXPECT_EQ(test::Str(back.EntSunpo[0].Moji.str), c.in); // a dimension's text is never rewritten
        // The rewriting happens on the way out; the source drawing keeps its text.
        EXPECT_EQ(test::Str(doc.EntMoji[0].str), c.in);
    }
}

TEST(EntityBodies, SetFileOutOptionAcceptsOnlySixBits) {
    TJwwData doc;
    // An out-of-range value turns the options off and is not masked: -1 cut to six bits would give
    // 63, but the result is 0.
    const std::pair<int, int> cases[] = {{63, 63}, {0x20, 0x20}, {64, 0}, {-1, 0}};
    for (const auto& [in, out] : cases) {
        doc.SetFileOutOption(in);
        EXPECT_EQ(doc.FileOutOpt, out) << in;
    }
}

TEST(EntityBodies, Utf16OptionWritesEveryString) {
    OneOfEach in(700);
    // The memo belongs to the header, so the search below also covers a string stored outside the
    // entities.
    in.doc.Enthd.strMemo = u"メモ";
    in.doc.SetFileOutOption(0x20);
    const Bytes bytes = WriteToBytes(in.doc, 700);
    TJwwData back;
    ASSERT_TRUE(ReadFromBytes(back, bytes));
    // No option is set on back: the reader recognises the encoding from the file.
    EXPECT_TRUE(back.MojiEncode);
    EXPECT_EQ(back.EntMoji[0].str, u"寸法文字");
    // No string is left in the byte form: "メモ" in code page 932 would begin 83 81.
    const Bytes sjis{0x83, 0x81, 0x83, 0x82};
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), sjis.begin(), sjis.end()), bytes.end());
}

} // namespace
