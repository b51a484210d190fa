// The drawing's own print settings in the display list: widths in printer dots or 1/100 mm.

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
        doc.EntLtp1[0] = {static_cast<std::int32_t>(0xC3C3C3C3u), 8, 1, 10}; // 4 units on, 4 off, 10 dots each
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

} // namespace
} // namespace tintora::test
