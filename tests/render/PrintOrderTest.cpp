// The drawing's own print settings in the display list: widths in printer dots or 1/100 mm, the
// order of images, solids and texts, and the masks behind texts; and the PDF page that shows them.

#include <fstream>
#include <numbers>

#include "PdfTestSupport.h"
#include "RenderTestSupport.h"

namespace tintora::test {
namespace {

constexpr float kDot300 = 25.4f / 300, kDot600 = 25.4f / 600;

// The drawing written at its version and read back, so that the settings are those a file carries.
void ThroughAFile(TJwwData& doc, std::int32_t version) {
    const std::vector<unsigned char> bytes = WriteToBytes(doc, version);
    ASSERT_TRUE(ReadFromBytes(doc, bytes)) << doc.LastError().Text;
}

TEST(PrintWidths, DotsOf300Or600DpiOrHundredthsOfAMillimetre) {
    const struct {
        const char* name;
        std::int32_t version, nPrtDpi, nMaxDrawWid;
        float penWidth, ownWidth, dash; // pen 3 at 30, an entity's own width 5, a dash of 40 dots
    } cases[] = {
        {"600, dpi code 1: 1/300 inch", 600, 1, 100, 30 * kDot300, 5 * kDot300, 4 * (10 * kDot300)},
        {"600, no dpi code (written as 1)", 600, 0, 100, 30 * kDot300, 5 * kDot300, 4 * (10 * kDot300)},
        {"700, dpi code 2: 1/600 inch", 700, 2, 100, 30 * kDot600, 5 * kDot600, 4 * (10 * kDot600)},
        {"420 carries no dpi code: 1/300 inch", 420, 2, 100, 30 * kDot300, 5 * kDot300, 4 * (10 * kDot300)},
        {"700, 1/100 mm, pitches in dots of code 2", 700, 2, -300, 0.30f, 0.05f, 4 * (10 * kDot600)},
        {"420, 1/100 mm", 420, 1, -300, 0.30f, 0.05f, 4 * (10 * kDot300)},
    };
    for (const auto& c : cases) {
        TJwwData doc;
        MakePrintingDrawing(doc, c.version);
        doc.Enthd.nPrtDpi = c.nPrtDpi;
        doc.Enthd.nMaxDrawWid = c.nMaxDrawWid;
        doc.EntLtp1[0] = {static_cast<std::int32_t>(0xC3C3C3C3u), 8, 1,
                          10}; // 4 units on, 4 off, 10 dots each
        Add(doc, Line(0, 0, 10, 0, Pen(3, 2)));
        TEntJwwLine own = Line(0, 1, 10, 1, Pen(3));
        own.att.nPenWidth = 5;
        Add(doc, own);
        ThroughAFile(doc, c.version);
        EXPECT_EQ(doc.Enthd.bSenHaba100, c.nMaxDrawWid < 0) << c.name;
        const TDisplayList list = MakeDisplayList(doc);
        ASSERT_EQ(list.Items.size(), 2u) << c.name;
        EXPECT_FLOAT_EQ(list.Items[0].Width, c.penWidth) << c.name;
        EXPECT_FLOAT_EQ(list.Items[1].Width, c.ownWidth) << c.name;
        ASSERT_GT(list.Items[0].Dash, 0) << c.name;
        EXPECT_EQ(list.Dashes[list.Items[0].Dash], (TDashPattern{c.dash, c.dash})) << c.name;
    }
}

TEST(PrintWidths, ThreeDotsAreAQuarterMillimetre) {
    TJwwData doc;
    MakePrintingDrawing(doc, 700);
    doc.Enthd.bSenHaba100 = false;
    doc.Enthd.nPrtDpi = 1;
    doc.EntCol[1].anPrtPenWidth = 3;
    Add(doc, Line(0, 0, 10, 0, Pen(1)));
    EXPECT_NEAR(MakeDisplayList(doc).Items.at(0).Width, 0.254, 1e-6);
}

// The list's items as letters: L line and S solid with their pens, I image, T text, M mask.
std::string Order(const TDisplayList& list) {
    std::string order;
    for (const TDisplayItem& item : list.Items) {
        switch (item.Kind) {
        case TItemKind::Line:
            order += "L" + std::to_string(item.Colour & 0xFF);
            break;
        case TItemKind::Polygon:
            order += item.Colour == 0xFFFFFF ? "M" : "S" + std::to_string(item.Colour & 0xFF);
            break;
        case TItemKind::Image:
            order += "I";
            break;
        case TItemKind::Text:
            order += "T";
            break;
        default:
            order += "?";
        }
    }
    return order;
}
// The list handed over in pieces of `size` items, joined again.
std::string OrderInPieces(const TJwwData& doc, std::size_t size) {
    std::string order;
    MakeDisplayListInPieces(doc, size, [&](TDisplayList&& piece, bool) { order += Order(piece); });
    return order;
}

// A line, a solid, an image, a text and a line, in that drawing order; the solid over the first line.
class PrintOrder : public ::testing::Test {
protected:
    void SetUp() override {
        MakePrintingDrawing(doc, 700);
        Add(doc, Line(-20, 0, 20, 0, Pen(1)));
        Add(doc, TEntJwwSolid{Pen(2), -10, -10, 10, -10, 10, 10, -10, 10, 0});
        doc.BindImageFolder = work.path();
        std::ofstream(work.path() / "p.bmp", std::ios::binary) << SolidBmp(0, 0, 255);
        doc.BindImage.push_back({u"p.bmp", 10, false});
        doc.BindImageN = 1;
        TEntJwwMoji image = Text(u"^@BM%temp%p.bmp,10,10", Pen(1));
        image.start_x = 30;
        Add(doc, image);
        Add(doc, Text(u"文字", Pen(4)));
        Add(doc, Line(-20, 5, 20, 5, Pen(5)));
        doc.MakeBlockTree();
    }
    TempDir work;
    TJwwData doc;
};

TEST_F(PrintOrder, ImagesSolidsAndTextsWhereTheDrawingPutsThem) {
    const struct {
        std::int32_t nBitMapFirstDraw, nMojiBG;
        const char* order;
    } cases[] = {
        {0, 0, "L1S2ITL5"},  // the drawing's order
        {1, 1, "IS2L1TL5"},  // images, then solids first
        {2, 1, "S2L1ITL5"},  // solids first
        {0, 11, "L1S2IL5T"}, // texts last
        {1, 10, "IS2L1L5T"}, // all at once
        {31, 0, "IS2L1TL5"}, // the solids' own order does not move them among the rest
    };
    for (const auto& c : cases) {
        doc.Enthd.nBitMapFirstDraw = c.nBitMapFirstDraw;
        doc.Enthd.nMojiBG = c.nMojiBG;
        const std::string whole = Order(MakeDisplayList(doc));
        EXPECT_EQ(whole, c.order) << c.nBitMapFirstDraw << "/" << c.nMojiBG;
        for (std::size_t size : {1u, 2u, 3u})
            EXPECT_EQ(OrderInPieces(doc, size), whole)
                << c.nBitMapFirstDraw << "/" << c.nMojiBG << " in pieces of " << size;
    }
}

TEST_F(PrintOrder, TextsOfDimensionsAndBlocksAreDrawnLastToo) {
    TEntJwwBlockDef& def = Define(doc, 1, u"b");
    Add(def, Text(u"部品", Pen(6)));
    Add(def, Line(0, 0, 1, 0, Pen(6)));
    Add(doc, Insert(1));
    TEntJwwSunpo d;
    d.att = Pen(7);
    d.Sen = Line(0, -10, 100, -10, Pen(7));
    d.Moji = Text(u"100", Pen(7));
    Add(doc, d);
    doc.MakeBlockTree();
    EXPECT_EQ(Order(MakeDisplayList(doc)), "L1S2ITL5TL6L7T");
    doc.Enthd.nMojiBG = 11;
    EXPECT_EQ(Order(MakeDisplayList(doc)), "L1S2IL5L6L7TTT");
}

TEST(PrintOrderOfSolids, AmongThemselvesByLayerAndColour) {
    TJwwData doc;
    MakePrintingDrawing(doc, 700);
    auto solid = [&](std::uint16_t pen, std::uint16_t group, std::uint16_t layer) {
        TEntJwwSolid s{Pen(pen), 0, 0, 1, 0, 1, 1, 0, 1, 0};
        s.att.nGLayer = group;
        s.att.nLayer = layer;
        Add(doc, s);
    };
    solid(3, 0, 5);
    solid(5, 0, 2);
    solid(2, 1, 0);
    solid(1, 0, 2);
    doc.MakeBlockTree();
    const struct {
        std::int32_t nBitMapFirstDraw;
        const char* order;
    } cases[] = {
        {0, "S3S5S2S1"},  // drawn in order: the solids' order applies only when they go first
        {2, "S5S1S3S2"},  // by layer (group × 16 + layer), equal layers in drawing order
        {32, "S2S3S5S1"}, // by layer reversed
        {62, "S3S5S2S1"}, // by the print setting's layer order: not known, the drawing's order
        {12, "S1S5S3S2"}, // by layer, then colour
        {52, "S2S3S5S1"}, // by layer reversed, then colour reversed
        {71, "S1S2S3S5"}, // the print setting's order (the drawing's), then colour
    };
    for (const auto& c : cases) {
        doc.Enthd.nBitMapFirstDraw = c.nBitMapFirstDraw;
        EXPECT_EQ(Order(MakeDisplayList(doc)), c.order) << c.nBitMapFirstDraw;
        EXPECT_EQ(OrderInPieces(doc, 1), c.order) << c.nBitMapFirstDraw;
    }
}

// "図面　ab" at width 4, spacing 1, height 5: cells 図 [0, 4], 面 [5, 9], the blank [10, 14],
// a [15, 17], b [17.5, 19.5]; the line 19.5 long.
class TextMasks : public ::testing::Test {
protected:
    void SetUp() override {
        MakePrintingDrawing(doc, 700);
        Add(doc, Line(-20, 2, 40, 2, Pen(1)));
        TEntJwwMoji text = Text(u"図面\u3000ab", Pen(2));
        text.dSizeX = 4;
        text.dSizeY = 5;
        text.dKankaku = 1;
        text.end_x = 19.5;
        Add(doc, text);
        doc.Enthd.dMojiBG = 0.5;
    }
    // The masks before the text: each its corners.
    std::vector<std::array<TPaperPoint, 4>> Masks() const {
        const TDisplayList list = MakeDisplayList(doc);
        std::vector<std::array<TPaperPoint, 4>> masks;
        EXPECT_EQ(list.Items.front().Kind, TItemKind::Line);
        EXPECT_EQ(list.Items.back().Kind, TItemKind::Text);
        for (std::size_t i = 1; i + 1 < list.Items.size(); ++i) {
            const TDisplayItem& item = list.Items[i];
            EXPECT_EQ(item.Kind, TItemKind::Polygon);
            EXPECT_EQ(item.Colour, 0xFFFFFFu) << "the paper's colour";
            masks.push_back({item.p[0], item.p[1], item.p[2], item.p[3]});
        }
        return masks;
    }
    TJwwData doc;
};

TEST_F(TextMasks, PlainTextsHaveNone) {
    for (std::int32_t plain : {0, 1, 11}) {
        doc.Enthd.nMojiBG = plain;
        EXPECT_TRUE(Masks().empty()) << plain;
    }
}

TEST_F(TextMasks, TheBoxGrownByTheMargin) {
    doc.Enthd.nMojiBG = 3;
    auto masks = Masks();
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_AT(masks[0][0], -0.5, -0.5);
    EXPECT_AT(masks[0][1], 20, -0.5);
    EXPECT_AT(masks[0][2], 20, 5.5);
    EXPECT_AT(masks[0][3], -0.5, 5.5);

    // Printed in black, the mask is still the paper's colour (Masks checks it).
    doc.Enthd.nColorPrint = 0;
    EXPECT_EQ(Masks().size(), 1u);

    // An edited text whose stored end lies further: the box reaches it.
    doc.EntMoji[0].end_x = 39;
    masks = Masks();
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_AT(masks[0][2], 39.5, 5.5);

    // Turned a quarter: the box turns with it about the start point.
    doc.EntMoji[0].end_x = 0;
    doc.EntMoji[0].end_y = 19.5;
    doc.EntMoji[0].degKakudo = 90;
    masks = Masks();
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_AT(masks[0][0], 0.5, -0.5);
    EXPECT_AT(masks[0][2], -5.5, 20);
}

TEST_F(TextMasks, TheOutlineAsBoxesOfItsRunsOfCharacters) {
    doc.Enthd.nMojiBG = 12; // texts last, outline masked
    const auto masks = Masks();
    ASSERT_EQ(masks.size(), 2u);
    // 図面 grown by 0.5 touch and make one box; the blank is left out; a and b make another.
    EXPECT_AT(masks[0][0], -0.5, -0.5);
    EXPECT_AT(masks[0][2], 9.5, 5.5);
    EXPECT_AT(masks[1][0], 14.5, -0.5);
    EXPECT_AT(masks[1][2], 20, 5.5);

    // Without a margin the cells are apart: each its own box.
    doc.Enthd.dMojiBG = 0;
    EXPECT_EQ(Masks().size(), 4u);
}

// The PDF page (made in pieces from the read drawing) shows what the list's order hides: two pixels
// a millimetre, y downwards.
class PdfPrintOrder : public ::testing::Test {
protected:
    void SetUp() override {
        MakePrintingDrawing(doc, 700);
        doc.EntCol[1].aPrtPenColor = 0x0000FF; // red lines
        doc.EntCol[2].aPrtPenColor = 0x00FF00; // a green solid
        TEntJwwLine line = Line(-50, 0, 50, 0, Pen(1));
        line.att.nPenWidth = 150; // 1.5 mm
        Add(doc, line);
        Add(doc, TEntJwwSolid{Pen(2), -10, -10, 10, -10, 10, 10, -10, 10, 0});
        // Blanks over a line: their box hides it, their outline does not.
        line.start_y = line.end_y = 30;
        Add(doc, line);
        TEntJwwMoji blanks = Text(u"\u3000\u3000\u3000", Pen(3));
        blanks.start_x = -10;
        blanks.start_y = 28;
        blanks.dSizeX = blanks.dSizeY = 5;
        blanks.end_x = 5;
        blanks.end_y = 28;
        Add(doc, blanks);
        doc.Enthd.dMojiBG = 0.5;
    }
    // The colour at a paper point: 'r', 'g', 'w' (white) or '?'.
    char At(double x, double y) {
        TPdfNotes notes;
        const auto pdf = work.path() / "order.pdf";
        EXPECT_FALSE(WriteDrawingPdf(pdf, doc, notes));
        const TRaster r = RasterisePdf(pdf, 840, 594);
        const unsigned char* p = r.At(static_cast<int>((x + 210) * 2), static_cast<int>((148.5 - y) * 2));
        if (p[0] > 200 && p[1] < 60 && p[2] < 60) return 'r';
        if (p[0] < 60 && p[1] > 200 && p[2] < 60) return 'g';
        if (p[0] > 240 && p[1] > 240 && p[2] > 240) return 'w';
        return '?';
    }
    TempDir work;
    TJwwData doc;
};

TEST_F(PdfPrintOrder, ALineUnderASolidShowsOnlyWhenSolidsGoFirst) {
    SKIP_WITHOUT_PDF_TOOLS();
    EXPECT_EQ(At(0, 0), 'g');
    EXPECT_EQ(At(-30, 0), 'r');
    doc.Enthd.nBitMapFirstDraw = 2;
    EXPECT_EQ(At(0, 0), 'r');
    doc.Enthd.nBitMapFirstDraw = 1;
    EXPECT_EQ(At(0, 0), 'r');
}

TEST_F(PdfPrintOrder, AMaskedTextHidesTheLineUnderIt) {
    SKIP_WITHOUT_PDF_TOOLS();
    EXPECT_EQ(At(-3, 30), 'r');
    doc.Enthd.nMojiBG = 3;
    EXPECT_EQ(At(-3, 30), 'w');
    EXPECT_EQ(At(-20, 30), 'r');
    doc.Enthd.nMojiBG = 2;
    EXPECT_EQ(At(-3, 30), 'r');
}

} // namespace
} // namespace tintora::test
