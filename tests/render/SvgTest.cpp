#include <regex>

#include "DisplayListSvg.h"
#include "RenderTestSupport.h"
#include "XmlCheck.h"

namespace tintora::test {
namespace {

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // The search resumes one character on, so overlapping matches count too: "aa" is found twice
    // in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(XmlCheck, FindsTheFaultsItLooksFor) {
    EXPECT_EQ(XmlFault("<?xml version=\"1.0\"?>\n<a x=\"1\"><b/>t &amp; u</a>\n"), "");
    // In turn: crossed tags, an unquoted attribute, an undefined entity, two roots, a raw < in an
    // attribute, an unclosed root and no element at all.
    for (const char* bad : {"<a><b></a>", "<a x=1/>", "<a>&nope;</a>", "<a/><b/>", "<a x=\"<\"/>", "<a>", "text"})
        EXPECT_NE(XmlFault(bad), "") << bad;
}

TEST(Svg, EverySampleDrawingRendersAsAWellFormedSheet) {
    const auto samples = SampleDrawings();
    SKIP_WITHOUT_SAMPLES(samples);
    for (const auto& file : samples) {
        SCOPED_TRACE(file.filename().string());
        TJwwData doc;
        ASSERT_TRUE(doc.FileIn(file)) << doc.LastError().Text;
        const TDisplayList list = MakeDisplayList(doc);
        EXPECT_FALSE(list.Items.empty());
        EXPECT_FALSE(list.BlocksTruncated);
        // Coordinates are paper millimetres already: every sample's printed items lie on its sheet.
        for (const TDisplayItem& item : list.Items) {
            // The origin is the middle of the sheet, so on one 420 mm wide x may run from -210 to
            // 210. The check covers an item's first point, not its full extent.
            EXPECT_LE(std::fabs(item.p[0].x), list.SheetWidth / 2);
            EXPECT_LE(std::fabs(item.p[0].y), list.SheetHeight / 2);
        }
        const std::string svg = DisplayListSvg(list);
        EXPECT_EQ(XmlFault(svg), "");
        // The blank after each name keeps longer element names that begin alike out of the count.
        // An item left out or drawn as two shapes breaks the equality below.
        const std::size_t drawn = Count(svg, "<line ") + Count(svg, "<path ") + Count(svg, "<ellipse ") +
                                  Count(svg, "<circle ") + Count(svg, "<polygon ") + Count(svg, "<text ");
        EXPECT_EQ(drawn, list.Items.size());
    }
}

TEST(Svg, SampleRulesHold) {
    const auto samples = SampleDrawings();
    SKIP_WITHOUT_SAMPLES(samples);
    {
        // Test3 has 33 points, 11 of them temporary; it prints in black (colour printing off).
        TJwwData doc;
        ASSERT_TRUE(doc.FileIn(SamplesDir() / "jww" / "Test3.jww"));
        const TDisplayList list = MakeDisplayList(doc);
        EXPECT_EQ(std::count_if(list.Items.begin(), list.Items.end(),
                                [](const TDisplayItem& i) { return i.Kind == TItemKind::Point; }),
                  22);
        EXPECT_TRUE(std::all_of(list.Items.begin(), list.Items.end(), [](const TDisplayItem& i) { return i.Colour == 0; }));
        EXPECT_EQ(list.SheetName, u"A2");
    }
    {
        // 2blocks: two insertions of two lines and two circles; its six settings texts are in the
        // auxiliary colour and do not print.
        TJwwData doc;
        ASSERT_TRUE(doc.FileIn(SamplesDir() / "jww" / "2blocks.jww"));
        const TDisplayList list = MakeDisplayList(doc);
        // This must stop the test on failure, because the checks below index into the list.
        ASSERT_EQ(list.Items.size(), 4u);
        EXPECT_TRUE(list.Texts.empty());
        EXPECT_EQ(list.Items[2].Kind, TItemKind::Arc);
        EXPECT_FLOAT_EQ(list.Items[0].Width, 0.10f); // pen 2 at 10/100 mm
    }
}

TEST(Svg, ItemsTextsAndImagesAsMarkup) {
    TempDir work;
    TJwwData doc;
    MakePrintingDrawing(doc, 700);
    doc.EntLtp1[0] = {static_cast<std::int32_t>(0xC3C3C3C3u), 8, 1, 10};
    Add(doc, Line(1, 2, 3, 4, Pen(1, 2)));
    TEntJwwMoji text = Text(u"a<b & \"c\"\x01'd'", Pen(2));
    text.strFontName = u"Font's & <name>";
    text.degKakudo = 90;
    Add(doc, text);
    doc.BindImageFolder = work.path();
    std::ofstream(work.path() / "p.jpg", std::ios::binary) << "JPEGBYTES";
    doc.BindImage.push_back({u"p.jpg", 9, false});
    Add(doc, Text(u"^@BM%temp%p.jpg,10,5", Pen(1)));
    Add(doc, TEntJwwEnko{Pen(3), 0, 0, 5, 0, 1, 0, 1, 1});
    const std::string svg = DisplayListSvg(MakeDisplayList(doc));
    EXPECT_EQ(XmlFault(svg), "");
    EXPECT_NE(svg.find("width=\"420mm\" height=\"297mm\" viewBox=\"-210 -148.5 420 297\""), std::string::npos);
    // y is turned downwards; the dash pattern of line type 2 is four units on, four off, a unit
    // its pitch of ten dots of 1/300 inch.
    EXPECT_NE(svg.find("<line x1=\"1\" y1=\"-2\" x2=\"3\" y2=\"-4\" stroke=\"#010b0a\" stroke-width=\"0.1\" "
                       "stroke-dasharray=\"3.387 3.387\"/>"),
              std::string::npos)
        << svg;
    // Each character in an element of its own, XML's special ones escaped, the one XML forbids left out.
    for (const char* escaped : {">a<", ">&lt;<", ">&amp;<", ">&quot;<", ">&apos;<", ">d</tspan><tspan x=\"9.615\">&apos;</tspan></text>"})
        EXPECT_NE(svg.find(escaped), std::string::npos) << escaped << "\n" << svg;
    EXPECT_EQ(svg.find('\x01'), std::string::npos);
    EXPECT_NE(svg.find("font-family=\"'Font&apos;s &amp; &lt;name&gt;', 'Noto Sans CJK JP'"), std::string::npos);
    EXPECT_NE(svg.find("transform=\"translate(0 0) rotate(-90)\""), std::string::npos);
    EXPECT_NE(svg.find("href=\"data:image/jpeg;base64,SlBFR0JZVEVT\""), std::string::npos);
    EXPECT_NE(svg.find("<ellipse cx=\"0\" cy=\"0\" rx=\"5\" ry=\"5\""), std::string::npos);
}

} // namespace
} // namespace tintora::test
