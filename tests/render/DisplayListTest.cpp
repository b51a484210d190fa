/*
 * Checks how a drawing becomes the list of items to print: which entities appear, in what order,
 * and at which place, colour and width. A drawing is built in memory, its block tree is made once
 * the blocks and insertions are in, and MakeDisplayList turns it into items. Items refer by index
 * to texts, dashes and images held beside them in the same list. One group of tests shares a
 * fixture whose order of Add calls fixes the item numbers the tests use. The others build small
 * drawings of their own to try layers, auxiliary pens, nested blocks and the limits on them.
 */
#include <fstream>
#include <numbers>

#include "DisplayListSvg.h"
#include "PrintRules.h"
#include "RenderTestSupport.h"
#include "BatchConversion.h"

namespace tintora::test {
namespace {

constexpr double kPi = std::numbers::pi;

// One entity of each kind at a known place and pen, in drawing order.
class EveryKind : public ::testing::Test {
protected:
    void SetUp() override {
        MakePrintingDrawing(doc, 700);
        Add(doc, Line(1, 2, 3, 4, Pen(1)));
        Add(doc, TEntJwwEnko{Pen(2), 10, 10, 5, 0, kPi / 2, 0, 1, 0});
        // Radius 4 with a flattening of 0.5 gives the half axes 4 and 2 that the placement test
        // expects.
        Add(doc, TEntJwwEnko{Pen(2), 20, 10, 4, 0.25, kPi, 0.5, 0.5, 0}); // tilted elliptic arc
        Add(doc, TEntJwwTen{Pen(3), 20, 20, 0, 0, 0, 1});
        TEntJwwMoji text = Text(u"図面", Pen(4));
        text.start_x = text.start_y = 30;
        // The end lies 10 from the start at 30 degrees, at about (38.66, 35), in agreement with
        // degKakudo below. The placement test expects the Length of 10 and the Angle of 30 from
        // this.
        text.end_x = 30 + 10 * std::cos(kPi / 6);
        text.end_y = 30 + 10 * std::sin(kPi / 6);
        text.dSizeX = 3.5;
        text.dSizeY = 5;
        text.dKankaku = 0.5;
        text.degKakudo = 30;
        Add(doc, text);
        Add(doc, Dimension());
        // The last value is a colour of the solid's own, which wins over its pen. The next solid
        // has 0 there and prints in the colour of pen 6.
        TEntJwwSolid own{Pen(10), 0, 0, 1, 0, 1, 1, 0, 1, 0x123456};
        Add(doc, own);
        Add(doc, TEntJwwSolid{Pen(6), 5, 5, 6, 5, 6, 6, 5, 6, 0});
        TEntJwwBlockDef& def = Define(doc, 7, u"部品");
        Add(def, Line(0, 0, 1, 0, Pen(7)));
        // Reference point (50, 50), scales 2 and 3, a quarter turn, block 7. The block's line ends
        // at (1, 0), which is scaled to (2, 0), turned to (0, 2) and so lands on (50, 52).
        Add(doc, TEntJwwBlock{Pen(1), 50, 50, 2, 3, kPi / 2, 7});
        Add(doc, Line(0, 0, 1, 1, Pen(105)));
        // Pen 105 takes its width from entry 5 here, in hundredths of a millimetre: 35 prints as
        // 0.35.
        doc.EntColS[5].anPrtPenWidth = 35;
        // Line type 2 reads entry 0. The repeated byte C3 is 11000011 in bits, the same from
        // either end, so the bit order does not matter to the expected dash.
        doc.EntLtp1[0] = {static_cast<std::int32_t>(0xC3C3C3C3u), 8, 1, 10};
        Add(doc, Line(0, 0, 0, 9, Pen(1, 2)));
        // An embedded image: its work file is gzip, as drawings carry them.
        doc.BindImageFolder = work.path();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before any test reads it.
        std::ofstream(work.path() / "photo.png.gz", std::ios::binary) << Gzip(kImage);
        doc.BindImage.push_back({u"photo.png.gz", 10, false});
        doc.BindImageN = 1;
        // An image is a text whose string names the file and its size: 40 and 30 come back as
        // WidthMm and HeightMm, and the start point as Origin. The name here lacks the .gz that
        // the bound entry and the work file carry.
        TEntJwwMoji image = Text(u"^@BM%temp%photo.png,40,30", Pen(1));
        image.start_x = 60;
        image.start_y = -60;
        Add(doc, image);
        // Runs after the last definition and insertion. A test that adds an entity later calls it
        // again, while drawings without blocks do without it.
        doc.MakeBlockTree();
    }
    static TEntJwwSunpo Dimension() {
        TEntJwwSunpo d;
        d.att = Pen(5);
        d.Sen = Line(0, -10, 100, -10, Pen(5));
        d.Moji = Text(u"1,000", Pen(5));
        d.Moji.start_x = 45;
        d.Moji.start_y = -9;
        d.bSxfMode = 1;
        d.Ho1 = Line(0, -5, 0, -10, Pen(5));
        d.Ho2 = Line(100, -5, 100, -10, Pen(5));
        // Te1 and Te2 print as arrows, not as points. Apart from the place their values are equal,
        // yet the strokes are expected to run right from the first and left from the second.
        d.Te1 = TEntJwwTen{Pen(5, 100), 0, -10, 0, 1, 0, 1};
        d.Te2 = TEntJwwTen{Pen(5, 100), 100, -10, 0, 1, 0, 1};
        d.Kt1 = TEntJwwTen{Pen(5), 0, -5, 1, 0, 0, 1};
        d.Kt2 = TEntJwwTen{Pen(5), 100, -5, 1, 0, 0, 1};
        return d;
    }

    // Used as a C string, so it must hold no zero byte, which would end it early. It begins with
    // the PNG signature, but no test needs its pixels decoded.
    static constexpr const char* kImage = "\x89PNG\r\n\x1a\n not really pixels";
    // Built with the fixture, while a test is running, because TempDir takes the current test's
    // name for its folder. Declared before doc, it is destroyed after it.
    TempDir work;
    TJwwData doc;
};

// Pieces of any size, joined, are the whole list: every item with its text, image and dash.
TEST_F(EveryKind, InPiecesTheListJoinsIntoTheWholeOne) {
    Add(doc, Line(0, 0, 5, 5, Pen(3, 2))); // a dashed line after the image: a later piece's dash
    doc.MakeBlockTree();
    const TDisplayList whole = MakeDisplayList(doc);
    // The list has 20 items here, so sizes 1 and 3 really cut it, while its own length and 100000
    // must give one piece.
    ASSERT_GT(whole.Items.size(), 10u);
    for (std::size_t size : {std::size_t{1}, std::size_t{3}, whole.Items.size(), std::size_t{100000}}) {
        std::vector<TDisplayList> pieces;
        int lasts = 0;
        MakeDisplayListInPieces(doc, size, [&](TDisplayList&& piece, bool last) {
            // Checked before this piece's flag is added, so a piece that follows the one marked
            // last fails here.
            EXPECT_EQ(lasts, 0) << "nothing after the last piece";
            lasts += last;
            pieces.push_back(std::move(piece));
        });
        ASSERT_EQ(lasts, 1) << size;
        std::size_t at = 0;
        for (const TDisplayList& piece : pieces) {
            EXPECT_LE(piece.Items.size(), size);
            EXPECT_EQ(piece.SheetName, whole.SheetName);
            EXPECT_EQ(piece.SheetWidth, whole.SheetWidth);
            for (const TDisplayItem& item : piece.Items) {
                ASSERT_LT(at, whole.Items.size());
                // Counts through all the pieces without a reset, so the items must continue where
                // the piece before stopped.
                const TDisplayItem& same = whole.Items[at++];
                SCOPED_TRACE("piece size " + std::to_string(size) + ", item " + std::to_string(at - 1));
                ASSERT_EQ(item.Kind, same.Kind);
                EXPECT_EQ(item.Colour, same.Colour);
                EXPECT_EQ(item.Width, same.Width);
                EXPECT_AT(item.p[1], same.p[1].x, same.p[1].y);
                // Dash and Index count within the piece's own tables and may differ from those of
                // the whole list, so the contents are compared, not the numbers. at() throws on a
                // bad index, so a piece that comes without its dash fails the test instead of
                // reading past the end.
                EXPECT_EQ(piece.Dashes.at(item.Dash), whole.Dashes.at(same.Dash));
                if (item.Kind == TItemKind::Text) {
                    const TDisplayText &t = piece.Texts.at(item.Index), &w = whole.Texts.at(same.Index);
                    EXPECT_EQ(t.Str, w.Str);
                    // Its characters come with it.
                    std::vector<TDisplayChar> a, b;
                    // Each call gets a vector of its own, so the second cannot disturb what the
                    // first span may point into.
                    const std::span<const TDisplayChar> mine = TextChars(piece, t, a), its = TextChars(whole, w, b);
                    ASSERT_EQ(mine.size(), its.size());
                    for (std::size_t k = 0; k < mine.size(); ++k) {
                        EXPECT_EQ(mine[k].Ch, its[k].Ch);
                        EXPECT_EQ(mine[k].x, its[k].x);
                    }
                } else if (item.Kind == TItemKind::Image) {
                    EXPECT_EQ(piece.Images.at(item.Index).Name, whole.Images.at(same.Index).Name);
                }
            }
        }
        EXPECT_EQ(at, whole.Items.size());
        // Rounded up: 20 items in threes give (20 + 3 - 1) / 3 = 7 pieces, the last with two
        // items. Together with the size check above, this shows that the pieces are filled and not
        // cut short.
        EXPECT_EQ(pieces.size(), size >= whole.Items.size() ? 1u : (whole.Items.size() + size - 1) / size);
    }
    TJwwData empty;
    MakePrintingDrawing(empty);
    std::vector<bool> handed;
    MakeDisplayListInPieces(empty, 3, [&](TDisplayList&& piece, bool last) {
        EXPECT_TRUE(piece.Items.empty());
        handed.push_back(last);
    });
    EXPECT_EQ(handed, std::vector<bool>{true}) << "an empty drawing still gives its one, last piece";
}

TEST_F(EveryKind, EachItemAtItsPaperPlaceWithItsPrintedColourAndWidth) {
    const TDisplayList list = MakeDisplayList(doc);
    EXPECT_FLOAT_EQ(list.SheetWidth, 420);
    EXPECT_FLOAT_EQ(list.SheetHeight, 297);
    EXPECT_FALSE(list.BlocksTruncated);
    using K = TItemKind;
    const std::vector<K> kinds{K::Line, K::Arc,  K::Arc,  K::Point,   K::Text,    K::Line, K::Text,  K::Line,
                               K::Line, K::Line, K::Line, K::Line,    K::Line,    K::Polygon, K::Polygon,
                               K::Line, K::Line, K::Line, K::Image};
    ASSERT_EQ(list.Items.size(), kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(list.Items[i].Kind, kinds[i]) << "item " << i;
    auto colourOf = [](int pen) { return static_cast<std::uint32_t>(PenColour(pen)); };
    // PenWidth counts in hundredths of a millimetre, the item's Width in millimetres.
    auto widthOf = [](int pen) { return static_cast<float>(PenWidth(pen)) / 100.0f; };

    const TDisplayItem& line = list.Items[0];
    EXPECT_AT(line.p[0], 1, 2);
    EXPECT_AT(line.p[1], 3, 4);
    EXPECT_EQ(line.Colour, colourOf(1));
    EXPECT_FLOAT_EQ(line.Width, widthOf(1));
    EXPECT_EQ(line.Dash, 0);

    const TDisplayItem& arc = list.Items[1];
    EXPECT_AT(arc.p[0], 10, 10);
    // A quarter circle of radius 5 about (10, 10) from angle 0 runs from (15, 10) to (10, 15).
    EXPECT_AT(ArcPoint(arc, arc.start), 15, 10);
    EXPECT_AT(ArcPoint(arc, arc.start + arc.sweep), 10, 15);
    EXPECT_FALSE(arc.Full);
    EXPECT_EQ(arc.Colour, colourOf(2));
    EXPECT_FLOAT_EQ(arc.Width, widthOf(2));
    // The elliptic arc: radius 4 along its tilt of 0.5 rad, 2 across, from parameter 0.25 for half a turn.
    const TDisplayItem& ellipse = list.Items[2];
    EXPECT_NEAR(ellipse.rx, 4, 1e-4);
    EXPECT_NEAR(ellipse.ry, 2, 1e-4);
    for (double t : {0.25, 0.25 + kPi}) {
        // The point on the untilted ellipse, then turned by 0.5 and moved to the centre (20, 10).
        // For t = 0.25, u is about 3.88 and v about 0.49, which gives (23.16, 12.29); half a turn
        // on, it is the opposite point (16.84, 7.71).
        const double u = 4 * std::cos(t), v = 2 * std::sin(t);
        const TPaperPoint at = ArcPoint(ellipse, t == 0.25 ? ellipse.start : ellipse.start + ellipse.sweep);
        EXPECT_AT(at, 20 + std::cos(0.5) * u - std::sin(0.5) * v, 10 + std::sin(0.5) * u + std::cos(0.5) * v);
    }

    const TDisplayItem& point = list.Items[3];
    EXPECT_AT(point.p[0], 20, 20);
    EXPECT_NEAR(point.rx, 0.3, 1e-6); // pen 3's printer point radius
    EXPECT_EQ(point.Colour, colourOf(3));

    const TDisplayItem& textItem = list.Items[4];
    const TDisplayText& text = list.Texts[textItem.Index];
    EXPECT_EQ(text.Str, u"図面");
    EXPECT_EQ(text.FontName, u"ＭＳ ゴシック");
    EXPECT_AT(text.Origin, 30, 30);
    EXPECT_NEAR(text.Height, 5, 1e-5);
    EXPECT_NEAR(text.Width, 3.5, 1e-5);
    EXPECT_NEAR(text.Spacing, 0.5, 1e-5);
    EXPECT_NEAR(text.Angle, 30, 1e-4);
    EXPECT_NEAR(text.Length, 10, 1e-4);
    EXPECT_EQ(textItem.Colour, colourOf(4));

    // The dimension: its line and text, its extension lines, an arrow of two strokes at each end
    // pointing out of the line; its base points are temporary and do not print.
    EXPECT_AT(list.Items[5].p[0], 0, -10);
    EXPECT_AT(list.Items[5].p[1], 100, -10);
    EXPECT_EQ(list.Texts[list.Items[6].Index].Str, u"1,000");
    EXPECT_AT(list.Items[7].p[0], 0, -5);
    EXPECT_AT(list.Items[8].p[1], 100, -10);
    for (int k : {9, 10}) {
        EXPECT_AT(list.Items[k].p[0], 0, -10);
        // Only the reach is checked, not the exact shape: both strokes must end more than 2 mm
        // inside the line.
        EXPECT_GT(list.Items[k].p[1].x, 2.0f);
    }
    for (int k : {11, 12}) {
        EXPECT_AT(list.Items[k].p[0], 100, -10);
        EXPECT_LT(list.Items[k].p[1].x, 98.0f);
    }
    for (int k = 5; k <= 12; ++k) EXPECT_EQ(list.Items[k].Colour, colourOf(5)) << "item " << k;

    EXPECT_EQ(list.Items[13].Colour, 0x123456u); // the solid's own colour
    EXPECT_AT(list.Items[13].p[2], 1, 1);
    EXPECT_EQ(list.Items[14].Colour, colourOf(6));
    EXPECT_AT(list.Items[14].p[3], 5, 6);

    // The block's line, turned a quarter and scaled 2 along its x axis, at the reference point.
    EXPECT_AT(list.Items[15].p[0], 50, 50);
    EXPECT_AT(list.Items[15].p[1], 50, 52);
    EXPECT_EQ(list.Items[15].Colour, colourOf(7));

    EXPECT_EQ(list.Items[16].Colour, 0x300005u); // SXF colour 5
    EXPECT_FLOAT_EQ(list.Items[16].Width, 0.35f);

    const TDisplayItem& dashed = list.Items[17];
    // Dash 0 stands for a solid line, as on item 0, so a pattern must have a higher index.
    ASSERT_GT(dashed.Dash, 0);
    const float unit = 10 * (25.4f / 300); // the pitch, ten dots of 1/300 inch
    // The bits 11000011 are two on, four off, two on. Repeated, the two at the end join the two at
    // the start, which leaves four on and four off, each about 3.39 mm.
    EXPECT_EQ(list.Dashes[dashed.Dash], (TDashPattern{4 * unit, 4 * unit}));

    const TDisplayItem& imageItem = list.Items[18];
    const TDisplayImage& image = list.Images[imageItem.Index];
    EXPECT_AT(image.Origin, 60, -60);
    EXPECT_FLOAT_EQ(image.WidthMm, 40);
    EXPECT_FLOAT_EQ(image.HeightMm, 30);
    const auto bytes = ImageFileBytes(image);
    ASSERT_TRUE(bytes);
    // The original content, not the gzip bytes in the work file, so the reading must have unpacked
    // it.
    EXPECT_EQ(bytes->Bytes, kImage);
    EXPECT_EQ(bytes->MediaType, "image/png");
}

TEST_F(EveryKind, ColourPrintingOffPrintsEverythingBlack) {
    // This switch blackens even the solid's own colour and the SXF colour, which the monochrome
    // conversion leaves alone.
    doc.Enthd.nColorPrint = 0;
    const TDisplayList list = MakeDisplayList(doc);
    ASSERT_FALSE(list.Items.empty());
    for (const TDisplayItem& item : list.Items) EXPECT_EQ(item.Colour, 0u);
}

TEST_F(EveryKind, MonochromeConversionBlackensPensOneToEightOnly) {
    TColorSettings monochrome;
    monochrome.PrtColorMode = 0;
    // Changes the drawing itself, so it must run before the list is made from it.
    PrtColorApply(doc, monochrome);
    const TDisplayList list = MakeDisplayList(doc);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.Items.size(); ++i) {
        const TDisplayItem& item = list.Items[i];
        if (i == 13 || i == 16) {
            ++kept; // a solid's own colour and an SXF colour keep theirs
            EXPECT_NE(item.Colour, 0u) << "item " << i;
        } else {
            EXPECT_EQ(item.Colour, 0u) << "item " << i;
        }
    }
    // Guards the loop: were the list too short to reach item 16, the check on that item would
    // never run.
    EXPECT_EQ(kept, 2u);
    EXPECT_EQ(list.Items.back().Kind, TItemKind::Image); // an image keeps its pixels
}

TEST_F(EveryKind, ChosenColoursConversionPrintsEachPenInItsColour) {
    TColorSettings chosen;
    chosen.PrtColorMode = 1;
    // Indexed by pen number from 1. The three bytes of each colour are equal, so the test does not
    // depend on the order of red, green and blue.
    for (int pen = 1; pen <= 8; ++pen) chosen.PrtColors[pen] = 0x111111 * pen;
    PrtColorApply(doc, chosen);
    const TDisplayList list = MakeDisplayList(doc);
    EXPECT_EQ(list.Items[0].Colour, 0x111111u);     // pen 1
    EXPECT_EQ(list.Items[4].Colour, 0x444444u);     // the text in pen 4
    EXPECT_EQ(list.Items[15].Colour, 0x777777u);    // the block's line in pen 7
    EXPECT_EQ(list.Items[13].Colour, 0x123456u);    // the solid's own colour
}

TEST(WhatPrints, HiddenAuxiliaryAndTemporaryItemsAreAbsent) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything and work
        // only on the drawing they are given.
        void (*change)(TJwwData&);
        std::size_t items;
    };
    // Each case changes a drawing of one line in pen 2 on group 3, layer 2 (and one point).
    const Case cases[] = {
        {"as drawn", [](TJwwData&) {}, 2},
        {"hidden layer", [](TJwwData& d) { d.EntLay[3 * 16 + 2].aanLay = 0; }, 0},
        {"hidden layer group", [](TJwwData& d) { d.EntLgrp[3].anGLay = 0; }, 0},
        {"display-only layer", [](TJwwData& d) { d.EntLay[3 * 16 + 2].aanLay = 1; }, 2},
        {"display-only layer group", [](TJwwData& d) { d.EntLgrp[3].anGLay = 1; }, 2},
        {"display-only, not to print",
         [](TJwwData& d) {
             // Layers lie in one array, 16 to a group, so layer 2 of group 3 is entry 50. State 1
             // alone still prints, as the display-only cases show; with the switch set below, both
             // items vanish.
             d.EntLay[3 * 16 + 2].aanLay = 1;
             d.Enthd.nPrtDispOnlyNonDraw = 1;
         },
         0},
        {"another layer hidden", [](TJwwData& d) { d.EntLay[3 * 16 + 3].aanLay = 0; }, 2},
        {"auxiliary line type", [](TJwwData& d) { d.EntLine[0].att.nPenStyle = 9; }, 1},
        {"auxiliary pen colour", [](TJwwData& d) { d.EntLine[0].att.nPenColor = 9; }, 1},
        {"temporary point", [](TJwwData& d) { d.EntTen[0].bKariten = 1; }, 1},
        {"point in the auxiliary colour", [](TJwwData& d) { d.EntTen[0].att.nPenColor = 9; }, 1},
    };
    for (const Case& c : cases) {
        TJwwData doc;
        MakePrintingDrawing(doc);
        Add(doc, Line(0, 0, 10, 0, Pen(2)));
        Add(doc, TEntJwwTen{Pen(2), 5, 5, 0, 0, 0, 1});
        // Must follow the Add calls, since some cases change EntLine[0] or EntTen[0]. Each case
        // has a fresh drawing, so the changes do not add up.
        c.change(doc);
        EXPECT_EQ(MakeDisplayList(doc).Items.size(), c.items) << c.name;
    }
}

TEST(WhatPrints, AuxiliaryTextsAndBlockContentsFollowTheirRules) {
    TJwwData doc;
    MakePrintingDrawing(doc);
    Add(doc, Text(u"Printer_PaperSize = 0", Pen(9, 9)));
    TEntJwwBlockDef& def = Define(doc, 1, u"b");
    TEntJwwLine inner = Line(0, 0, 1, 0, Pen(2));
    inner.att.nGLayer = 5; // its own layer is hidden, the insertion's is not
    Add(def, inner);
    // Line type 9 is auxiliary inside a block as well, so only one of the block's two lines
    // prints.
    Add(def, Line(0, 0, 0, 1, Pen(2, 9)));
    Add(doc, Insert(1));
    doc.EntLgrp[5].anGLay = 0;
    doc.MakeBlockTree();
    TDisplayList list = MakeDisplayList(doc);
    ASSERT_EQ(list.Items.size(), 1u) << "the block's line prints on the insertion's layer";
    EXPECT_AT(list.Items[0].p[1], 1, 0);
    EXPECT_EQ(list.Items[0].Group, 3) << "and belongs to it";
    EXPECT_EQ(list.Items[0].Layer, 2);

    doc.EntLay[3 * 16 + 2].aanLay = 0; // the insertion's layer hidden: nothing of the block prints
    EXPECT_TRUE(MakeDisplayList(doc).Items.empty());
}

// Layer numbers beyond 15 print as group 0 / layer 0, and their items belong there.
TEST(WhatPrints, OutOfRangeLayersAreGroupZeroLayerZero) {
    TJwwData doc;
    MakePrintingDrawing(doc);
    TEntJwwLine line = Line(0, 0, 10, 0, Pen(2));
    // Out of range means 0, not the low four bits: those would make group 4 of 20 and layer 1 of
    // 17.
    line.att.nGLayer = 20;
    line.att.nLayer = 17;
    Add(doc, line);
    TDisplayList list = MakeDisplayList(doc);
    ASSERT_EQ(list.Items.size(), 1u);
    EXPECT_EQ(list.Items[0].Group, 0);
    EXPECT_EQ(list.Items[0].Layer, 0);
    doc.EntLay[0].aanLay = 0;
    EXPECT_TRUE(MakeDisplayList(doc).Items.empty()) << "hidden with layer 0-0";
}

TEST(Blocks, NestedInsertionsComposeTheirPlacements) {
    TJwwData doc;
    MakePrintingDrawing(doc);
    TEntJwwBlockDef& outer = Define(doc, 1, u"outer");
    // Block 2 is defined only further down. The insertion holds just its number, and the tree is
    // made after both definitions are there.
    Add(outer, TEntJwwBlock{Pen(1), 10, 0, 2, 2, 0, 2});
    TEntJwwBlockDef& inner = Define(doc, 2, u"inner");
    Add(inner, Line(0, 0, 1, 0, Pen(3)));
    Add(inner, TEntJwwEnko{Pen(3), 0, 0, 1, 0, kPi / 2, 0, 1, 0});
    Add(doc, TEntJwwBlock{Pen(1), 100, 0, 1, 1, kPi / 2, 1});
    // Mirrored: scale -1 along x turns the arc the other way round.
    Add(doc, TEntJwwBlock{Pen(1), 0, 100, -1, 1, 0, 2});
    doc.MakeBlockTree();
    const TDisplayList list = MakeDisplayList(doc);
    ASSERT_EQ(list.Items.size(), 4u);
    // (u, v) of inner → outer: (10 + 2u, 2v) → drawing: turned a quarter about (100, 0).
    EXPECT_AT(list.Items[0].p[0], 100, 10);
    EXPECT_AT(list.Items[0].p[1], 100, 12);
    const TDisplayItem& arc = list.Items[1];
    // The radius of 1 is doubled by the outer block's insertion. The start (1, 0) becomes (12, 0)
    // in outer and (100, 12) in the drawing; the end (0, 1) becomes (10, 2) and then (98, 10).
    EXPECT_NEAR(arc.rx, 2, 1e-5);
    EXPECT_AT(ArcPoint(arc, arc.start), 100, 12);
    EXPECT_AT(ArcPoint(arc, arc.start + arc.sweep), 98, 10);
    EXPECT_AT(list.Items[2].p[1], -1, 100);
    const TDisplayItem& mirrored = list.Items[3];
    // The same quarter circle from (1, 0) to (0, 1), mirrored: between (-1, 100) and (0, 101).
    const TPaperPoint a = ArcPoint(mirrored, mirrored.start), b = ArcPoint(mirrored, mirrored.start + mirrored.sweep);
    // Taking the smaller x and the larger y accepts the arc in either direction. The ends alone
    // cannot tell the quarter from the other three quarters of the circle, so the middle is
    // checked too.
    EXPECT_NEAR(std::min(a.x, b.x), -1, 1e-4);
    EXPECT_NEAR(std::max(a.y, b.y), 101, 1e-4);
    const TPaperPoint mid = ArcPoint(mirrored, mirrored.start + mirrored.sweep / 2);
    // The middle is expected at about (-0.71, 100.71); the long way round would put it at (0.71,
    // 99.29).
    EXPECT_LT(mid.x, -0.5f); // the middle of the arc lies in the mirrored quadrant
    EXPECT_GT(mid.y, 100.5f);
}

TEST(Blocks, CyclicAndExplosiveNestingStayWithinTheBounds) {
    {
        TJwwData doc;
        MakePrintingDrawing(doc);
        TEntJwwBlockDef& a = Define(doc, 1, u"a");
        Add(a, Line(0, 0, 1, 0, Pen(1)));
        Add(a, Insert(2, 1, 0));
        TEntJwwBlockDef& b = Define(doc, 2, u"b");
        Add(b, Line(0, 0, 0, 1, Pen(2)));
        // Closes the circle: a inserts b and b inserts a. The second a on the path is cut, which
        // leaves one line from each block and sets BlocksTruncated.
        Add(b, Insert(1, 0, 1));
        Add(doc, Insert(1));
        doc.MakeBlockTree();
        const TDisplayList list = MakeDisplayList(doc);
        EXPECT_TRUE(list.BlocksTruncated);
        ASSERT_EQ(list.Items.size(), 2u) << "each definition once along the path, then the cycle is cut";
        EXPECT_AT(list.Items[1].p[0], 1, 0);
    }
    {
        // Ten levels of ten insertions each would be ten billion lines.
        TJwwData doc;
        MakePrintingDrawing(doc);
        for (std::uint32_t level = 0; level < 10; ++level) {
            TEntJwwBlockDef& def = Define(doc, level, u"level");
            Add(def, Line(0, 0, 1, 0, Pen(1)));
            // The last level inserts block 10, which has no definition.
            for (int k = 0; k < 10; ++k) Add(def, Insert(level + 1, k, 0));
        }
        Add(doc, Insert(0));
        doc.MakeBlockTree();
        TRenderLimits limits;
        // Each instance brings one line of its own, so this limit is reached long before the 20000
        // items. The lower bound of 1000 below catches a list that stops far too early.
        limits.MaxBlockInstances = 5000;
        limits.MaxBlockItems = 20000;
        TDisplayList list = MakeDisplayList(doc, limits);
        EXPECT_TRUE(list.BlocksTruncated);
        EXPECT_GT(list.Items.size(), 1000u);
        EXPECT_LE(list.Items.size(), 5000u);
        // Now over a million instances are allowed, so the limit on items is the one that stops
        // the list, at exactly 3000.
        limits.MaxBlockInstances = 1u << 20;
        limits.MaxBlockItems = 3000;
        list = MakeDisplayList(doc, limits);
        EXPECT_TRUE(list.BlocksTruncated);
        EXPECT_EQ(list.Items.size(), 3000u);
        // The insertion in the drawing itself is depth 1. The 111 lines stay below the 3000 items
        // still in force, so depth alone decides.
        limits.MaxBlockDepth = 3; // 1 + 10 + 100 instances of depth 1 to 3
        list = MakeDisplayList(doc, limits);
        EXPECT_EQ(list.Items.size(), 111u);
    }
    {
        // Scales that multiply beyond any sheet: the insertion that gets there is left out.
        TJwwData doc;
        MakePrintingDrawing(doc);
        for (std::uint32_t level = 0; level < 3; ++level) {
            TEntJwwBlockDef& def = Define(doc, level, u"huge");
            Add(def, Line(0, 0, 1, 0, Pen(1)));
            // The scales multiply: 1 for level 0, 1e10 for level 1, 1e20 for level 2. The first
            // two are kept, and the third is left out.
            Add(def, TEntJwwBlock{Pen(1), 0, 0, 1e10, 1e10, 0, level + 1});
        }
        Add(doc, Insert(0));
        doc.MakeBlockTree();
        const TDisplayList list = MakeDisplayList(doc);
        EXPECT_TRUE(list.BlocksTruncated);
        ASSERT_EQ(list.Items.size(), 2u);
        EXPECT_AT(list.Items[1].p[1], 1e10, 0);
    }
}

TEST(Sheet, PaperSizesByNumber) {
    const struct {
        std::int32_t nZumen;
        float w, h;
        const char16_t* name;
    } cases[] = {{0, 1189, 841, u"A0"}, {2, 594, 420, u"A2"}, {4, 297, 210, u"A4"},
                 {8, 1682, 1189, u"2A"}, {14, 100000, 70711, u"100m"}, {7, 420, 297, u"A3"}, {-1, 420, 297, u"A3"}};
    for (const auto& c : cases) {
        // Set to 0 for each case, so a call that writes nothing cannot pass on the values of the
        // case before.
        float w = 0, h = 0;
        std::u16string name;
        PaperSize(c.nZumen, w, h, name);
        EXPECT_EQ(w, c.w) << c.nZumen;
        EXPECT_EQ(h, c.h) << c.nZumen;
        EXPECT_EQ(name, c.name) << c.nZumen;
    }
}

} // namespace
} // namespace tintora::test
