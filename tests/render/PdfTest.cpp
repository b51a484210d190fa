#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <future>
#include <numbers>
#include <regex>
#include <set>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "DisplayListSvg.h"
#include "FontLookup.h"
#include "PdfObjects.h"
#include "PdfTestSupport.h"
#include "RenderTestSupport.h"
#include "TextCodec.h"
#include "BatchConversion.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace tintora::test {

// Asks for three channels, so the result has three bytes a pixel whatever the file holds. A file
// that cannot be read is recorded as a failure and gives a raster without pixels; an ASSERT is not
// possible in a function that returns a value.
TRaster ReadPng(const std::filesystem::path& file) {
    TRaster r;
    int channels = 0;
    unsigned char* data = stbi_load(file.string().c_str(), &r.Width, &r.Height, &channels, 3);
    EXPECT_NE(data, nullptr) << file;
    // The cast comes first so that the whole product is computed as size_t and not as int.
    if (data) r.Rgb.assign(data, data + static_cast<std::size_t>(r.Width) * r.Height * 3);
    stbi_image_free(data);
    return r;
}

namespace {

constexpr double kPi = std::numbers::pi;
// Points per millimetre, about 2.835: a sheet 420 mm wide is about 1190.6 points.
constexpr double kPt = 72 / 25.4;

// Share of the dark pixels of `a` that have ink in `b` within `reach` pixels (the rasterisers draw
// hairlines differently: poppler at least a pixel wide and dark, librsvg thinner and lighter).
double DarkCovered(const TRaster& a, const TRaster& b, int reach) {
    std::size_t dark = 0, covered = 0;
    for (int y = 0; y < a.Height; ++y)
        for (int x = 0; x < a.Width; ++x) {
            // The two limits differ on purpose: a pixel of `a` counts from below 160, but in `b`
            // anything below 235 will do, so a thin, pale hairline still covers a dark one.
            if (a.Grey(x, y) >= 160) continue;
            ++dark;
            bool found = false;
            for (int dy = -reach; dy <= reach && !found; ++dy)
                for (int dx = -reach; dx <= reach && !found; ++dx) {
                    const int u = x + dx, v = y + dy;
                    // The bounds are tested before Grey is called, so a search near the edge does
                    // not read outside the raster.
                    found = u >= 0 && v >= 0 && u < b.Width && v < b.Height && b.Grey(u, v) < 235;
                }
            covered += found;
        }
    // With no dark pixel there is nothing to miss and the share is 1. An empty raster therefore
    // passes, and the caller has to rule that out itself.
    return dark ? static_cast<double>(covered) / static_cast<double>(dark) : 1.0;
}

// Uses the same limit of 160 as DarkCovered, so zero here means exactly that its share would be
// the trivial 1.
std::size_t DarkPixels(const TRaster& r) {
    std::size_t n = 0;
    for (int y = 0; y < r.Height; ++y)
        for (int x = 0; x < r.Width; ++x) n += r.Grey(x, y) < 160;
    return n;
}

// The list's PDF page and its SVG rasterised alike: their dark pixels in the same places. Texts are
// left out of both: the SVG rasteriser ignores textLength, so its texts do not keep their cells
// (the cells are checked through the text boxes pdftotext finds).
void ExpectSameDrawing(const std::filesystem::path& folder, const std::string& name, const TDisplayList& full) {
    TDisplayList list = full;
    // Works on a copy and removes only items; the text table stays as it is, and the Index of the
    // remaining items stays valid.
    std::erase_if(list.Items, [](const TDisplayItem& i) { return i.Kind == TItemKind::Text; });
    TPdfNotes notes;
    const std::filesystem::path pdf = folder / (name + "-shapes.pdf");
    // The result is an error code, so false means that the file was written.
    ASSERT_FALSE(WriteDrawingPdf(pdf, list, notes));
    // The height follows the sheet's proportions: 1400 pixels for 420 mm gives 990 for 297 mm.
    const int width = 1400, height = static_cast<int>(std::lround(width * list.SheetHeight / list.SheetWidth));
    const std::filesystem::path svg = folder / (name + ".svg");
    // The temporary stream closes the file at the end of the statement, before rsvg-convert opens
    // it.
    std::ofstream(svg, std::ios::binary) << DisplayListSvg(list);
    const std::filesystem::path png = folder / (name + "-svg.png");
    const TRun run = RunTool("rsvg-convert -w " + std::to_string(width) + " -h " + std::to_string(height) + " -o " +
                             Quoted(png) + " " + Quoted(svg));
    ASSERT_EQ(run.Status, 0) << run.Out;
    const TRaster fromSvg = ReadPng(png), fromPdf = RasterisePdf(pdf, width, height);
    ASSERT_EQ(fromPdf.Width, fromSvg.Width);
    ASSERT_EQ(fromPdf.Height, fromSvg.Height);
    // Guards the two shares below, which two blank pages would satisfy: there must be ink exactly
    // when the list has items.
    EXPECT_EQ(DarkPixels(fromPdf) > 0, !list.Items.empty());
    // A pixel of slack for the two rasterisers' anti-aliasing.
    EXPECT_GT(DarkCovered(fromPdf, fromSvg, 1), 0.97) << name;
    // The comparison runs both ways because each direction sees one kind of error: the first finds
    // ink that only the PDF has, this one finds ink that the PDF lacks.
    EXPECT_GT(DarkCovered(fromSvg, fromPdf, 1), 0.97) << name;
}

// Every font embedded and subset, as pdffonts lists them.
void ExpectFontsEmbeddedAndSubset(const std::filesystem::path& pdf, std::size_t& fonts) {
    // A failed ASSERT leaves only this helper, not the test that called it, which is why callers
    // set their count to 0 beforehand.
    const TRun run = RunTool("pdffonts " + Quoted(pdf));
    ASSERT_EQ(run.Status, 0) << run.Out;
    // Requires the "+" that follows a subset prefix, one of the two CID font types, the Identity-H
    // encoding, and three times "yes": embedded, subset and with a map to Unicode.
    const std::regex row(R"(^\S+\+\S+\s+(CID Type 0C|CID TrueType)\s+Identity-H\s+yes\s+yes\s+yes\s+\d+\s+0\s*$)");
    std::istringstream lines(run.Out);
    std::string line;
    fonts = 0;
    for (int n = 0; std::getline(lines, line); ++n) {
        // The first two lines are the column titles and the rule beneath them.
        if (n < 2 || line.empty()) continue;
        EXPECT_TRUE(std::regex_match(line, row)) << line;
        ++fonts;
    }
}

// The page size pdfinfo gives, in points.
std::pair<double, double> PageSize(const std::filesystem::path& pdf) {
    const TRun run = RunTool("pdfinfo " + Quoted(pdf));
    std::smatch m;
    // The match refers into run.Out, which must therefore outlive the reading of m.
    if (!std::regex_search(run.Out, m, std::regex(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)"))) {
        ADD_FAILURE() << run.Out;
        return {0, 0};
    }
    return {std::stod(m[1]), std::stod(m[2])};
}

// A text without its spaces, as PdfText gives it.
std::string Plain(std::u16string_view text) {
    std::u16string out;
    // Drops the ASCII space and the ideographic one, U+3000, so that the gaps pdftotext inserts or
    // omits do not matter.
    for (char16_t c : text)
        if (c != u' ' && c != u'\u3000') out += c;
    return Utf16ToUtf8(out);
}

// Numbers as page content writes them: no exponent, no trailing zeros, no "-0".
TEST(PdfNumbers, WrittenShortAndExact) {
    struct Case {
        double v;
        int decimals;
        const char* text;
    };
    for (const Case& c : {Case{0.4233, 4, "0.4233"}, Case{2.5, 5, "2.5"}, Case{12, 3, "12"}, Case{-0.00001, 3, "0"},
                          Case{-1.05, 1, "-1"}, Case{0.002834645669, 12, "0.002834645669"}, Case{1e20, 2, "100000000000000000000"},
                          Case{NAN, 3, "0"}, Case{-7.5, 0, "-8"}, Case{123456789.2, 0, "123456789"}})
        EXPECT_EQ(pdf::Num(c.v, c.decimals), c.text) << c.v << " to " << c.decimals;
    struct Whole {
        double v;
        const char* text;
    };
    for (const Whole& c : {Whole{0, "0"}, Whole{-0.4, "0"}, Whole{0.5, "1"}, Whole{-0.5, "-1"}, Whole{99.5, "100"},
                           Whole{7, "7"}, Whole{-123456789.2, "-123456789"}, Whole{999999999, "999999999"},
                           Whole{1e9, "1000000000"}, Whole{4294967295, "4294967295"}, Whole{4294967296, "4294967296"},
                           Whole{-9e14, "-900000000000000"},
                           Whole{1e16, "10000000000000000"}, Whole{INFINITY, "0"}}) {
        char buf[pdf::kMaxNumChars];
        EXPECT_EQ(std::string(buf, pdf::WriteWhole(buf, c.v)), c.text) << c.v;
    }
}

TEST(PdfCurves, ArcsStayWithinAHundredthOfAMillimetre) {
    struct Case {
        float rx, ry, tilt, start, sweep;
        bool full;
    };
    const Case cases[] = {
        {5000, 5000, 0, 0, 0, true},               // a 10 m circle
        {35000, 12000, 0.7f, 0.3f, 4.0f, false},   // a long tilted arc of a 100 m sheet
        {300, 100, -1.2f, 2.0f, 0.01f, false},     // a sliver
        {0.4f, 0.4f, 0, 0, 0, true},               // a printed dot
    };
    for (const Case& c : cases) {
        TDisplayItem arc;
        arc.Kind = TItemKind::Arc;
        arc.p[0] = {12, -7};
        arc.rx = c.rx;
        arc.ry = c.ry;
        arc.tilt = c.tilt;
        arc.start = c.start;
        arc.sweep = c.sweep;
        arc.Full = c.full;
        const std::vector<TCurvePoint> pts = ArcBeziers(arc);
        // Neighbouring cubic curves share an end point, so n curves take 3n + 1 points: 4, 7, 10
        // and so on.
        ASSERT_EQ(pts.size() % 3, 1u);
        // A full ellipse is taken from 0 through a whole turn; its own start and sweep are not
        // used.
        const double sweep = c.full ? 2 * kPi : c.sweep, start = c.full ? 0 : c.start;
        const TPaperPoint first = ArcPoint(arc, start), last = ArcPoint(arc, start + sweep);
        EXPECT_NEAR(pts.front().x, first.x, 1e-2);
        EXPECT_NEAR(pts.front().y, first.y, 1e-2);
        EXPECT_NEAR(pts.back().x, last.x, 1e-2);
        EXPECT_NEAR(pts.back().y, last.y, 1e-2);
        double worst = 0;
        // Steps by three to the next curve and evaluates each one at 65 parameters, both ends
        // included.
        for (std::size_t i = 0; i + 3 < pts.size(); i += 3)
            for (int k = 0; k <= 64; ++k) {
                const double t = k / 64.0, s = 1 - t;
                const double x = s * s * s * pts[i].x + 3 * s * s * t * pts[i + 1].x + 3 * s * t * t * pts[i + 2].x + t * t * t * pts[i + 3].x;
                const double y = s * s * s * pts[i].y + 3 * s * s * t * pts[i + 1].y + 3 * s * t * t * pts[i + 2].y + t * t * t * pts[i + 3].y;
                // Back onto the unit circle: how far off it is, times the largest radius, bounds the distance.
                const double dx = x - arc.p[0].x, dy = y - arc.p[0].y;
                // Undoes the tilt and divides by the radii, so that a point exactly on the ellipse
                // has length 1. On the 35 m radius the allowed 0.01 mm is a deviation of about 3
                // parts in ten million.
                const double u = (std::cos(c.tilt) * dx + std::sin(c.tilt) * dy) / c.rx;
                const double v = (-std::sin(c.tilt) * dx + std::cos(c.tilt) * dy) / c.ry;
                worst = std::max(worst, std::fabs(std::hypot(u, v) - 1) * std::max(c.rx, c.ry));
            }
        EXPECT_LT(worst, 0.01) << c.rx << " " << c.sweep;
    }
}

// A sample drawing's display list, its embedded images in work's folder.
TDisplayList SampleList(const std::filesystem::path& file, const TempDir& work) {
    TJwwData doc;
    doc.BindImageExp = doc.BindImageExr = true;
    doc.BindImageFolder = work.path();
    EXPECT_TRUE(doc.FileIn(file)) << doc.LastError().Text;
    return MakeDisplayList(doc);
}

TEST(PdfSamples, EverySamplePrintsAsItsSheetWithItsFontsAndTexts) {
    SKIP_WITHOUT_PDF_CHECK();
    const auto samples = SampleDrawings();
    SKIP_WITHOUT_SAMPLES(samples);
    TempDir out;
    int number = 0;
    for (const auto& file : samples) {
        SCOPED_TRACE(file.filename().string());
        TempDir work;
        const TDisplayList list = SampleList(file, work);
        TPdfNotes notes;
        const auto pdf = WriteListPdf(out.path() / ("sample" + std::to_string(++number) + ".pdf"), list, notes);
        EXPECT_EQ(notes.MissingCharacters, 0u);
        EXPECT_TRUE(notes.UndecodedImages.empty());
        if (!HostCheckFolder().empty()) {
            // Each character on its own: pdftotext's order is its own (see below).
            THostExpect expect;
            if (list.Texts.empty()) expect.Fonts = 0;
            std::set<std::string> characters;
            for (const TDisplayText& t : list.Texts)
                for (char16_t c : Utf8ToUtf16(Plain(t.Str))) characters.insert(Utf16ToUtf8(std::u16string(1, c)));
            expect.Texts.assign(characters.begin(), characters.end());
            LeaveForHostCheck(pdf, "sample" + std::to_string(number), expect);
        }
        if (!HaveTools()) continue;
        const TRun check = RunTool("qpdf --check " + Quoted(pdf));
        EXPECT_EQ(check.Status, 0) << check.Out;
        const auto [w, h] = PageSize(pdf);
        EXPECT_NEAR(w, list.SheetWidth * kPt, 0.5);
        EXPECT_NEAR(h, list.SheetHeight * kPt, 0.5);
        std::size_t fonts = 0;
        ExpectFontsEmbeddedAndSubset(pdf, fonts);
        EXPECT_EQ(fonts > 0, !list.Texts.empty());
        // Every character of the texts is there as text. Their order is pdftotext's to find (it
        // parts lines at wide gaps, reads upside-down texts its own way and merges glyphs that
        // overlap), so it is checked on generated drawings.
        const std::u16string found = Utf8ToUtf16(PdfText(pdf));
        for (const TDisplayText& t : list.Texts)
            for (char16_t c : Utf8ToUtf16(Plain(t.Str)))
                EXPECT_NE(found.find(c), std::u16string::npos) << Utf16ToUtf8(std::u16string(1, c));
        ExpectSameDrawing(out.path(), file.stem().string(), list);
    }
}

class PdfEveryKind : public ::testing::Test {
protected:
    void SetUp() override {
        MakePrintingDrawing(doc, 700);
        Add(doc, Line(-150, -100, 150, 100, Pen(1)));
        Add(doc, TEntJwwEnko{Pen(2), 10, 10, 50, 0, kPi / 2, 0, 1, 0});
        Add(doc, TEntJwwEnko{Pen(2), -60, 40, 40, 0.25, kPi, 0.5, 0.5, 0});
        Add(doc, TEntJwwEnko{Pen(3), 80, -60, 30, 0, 2 * kPi, 0, 1, 1});
        Add(doc, TEntJwwTen{Pen(3), 20, 20, 0, 0, 0, 1});
        TEntJwwMoji text = Text(u"図面ABC", Pen(4));
        text.start_x = -100;
        text.start_y = 60;
        text.dSizeX = 8;
        text.dSizeY = 10;
        text.dKankaku = 1;
        // Two full-width cells with their spacing, three half-width ones with half of it, none after the last.
        text.end_x = -100 + 2 * (8 + 1) + 3 * (4 + 0.5) - 0.5;
        text.end_y = 60;
        Add(doc, text);
        TEntJwwMoji turned = Text(u"回転文字", Pen(4));
        turned.start_x = 120;
        turned.start_y = -20;
        turned.dSizeX = turned.dSizeY = 6;
        turned.degKakudo = 90;
        turned.end_x = 120;
        turned.end_y = -20 + 24;
        Add(doc, turned);
        TEntJwwMoji tiny = Text(u"小さい", Pen(1));
        tiny.start_x = -50;
        tiny.start_y = -120;
        tiny.dSizeX = tiny.dSizeY = 0.8;
        tiny.end_x = -50 + 2.4;
        tiny.end_y = -120;
        Add(doc, tiny);
        Add(doc, TEntJwwSolid{Pen(6), 50, 50, 90, 50, 90, 80, 50, 80, 0});
        TEntJwwBlockDef& def = Define(doc, 7, u"部品");
        Add(def, Line(0, 0, 20, 0, Pen(7)));
        Add(doc, TEntJwwBlock{Pen(1), -150, 100, 2, 3, kPi / 2, 7});
        doc.EntLtp1[0] = {static_cast<std::int32_t>(0xC3C3C3C3u), 8, 1, 10};
        Add(doc, Line(-200, 0, 200, 0, Pen(1, 2)));
        doc.MakeBlockTree();
    }
    TempDir work;
    TJwwData doc;
};

TEST_F(PdfEveryKind, DrawsAsThePreviewWithRealText) {
    SKIP_WITHOUT_PDF_CHECK();
    const TDisplayList list = MakeDisplayList(doc);
    TPdfNotes notes;
    const auto pdf = WriteListPdf(work.path() / "kinds.pdf", list, notes);
    EXPECT_EQ(notes.MissingCharacters, 0u);
    if (!HostCheckFolder().empty()) LeaveForHostCheck(pdf, "kinds", {1, 1, {"図面ABC", "回転文字", "小さい"}, {}});
    if (!HaveTools()) return;
    // ＭＳ ゴシック is not on this system: its metric twin or another gothic stands in, and says so.
    // (Under Wine the font mapper may give a stand-in under the asked name itself.)
    ASSERT_EQ(notes.FontSubstitutes.size(), 1u);
    EXPECT_EQ(notes.FontSubstitutes[0].rfind(u"ＭＳ ゴシック → ", 0), 0u);
    EXPECT_EQ(RunTool("qpdf --check " + Quoted(pdf)).Status, 0);
    const std::string text = PdfText(pdf);
    for (const char* expected : {"図面ABC", "回転文字", "小さい"}) EXPECT_NE(text.find(expected), std::string::npos) << expected;
    std::size_t fonts = 0;
    ExpectFontsEmbeddedAndSubset(pdf, fonts);
    EXPECT_EQ(fonts, 1u);
    ExpectSameDrawing(work.path(), "kinds", list);

    // The horizontal text's cells: two full-width, three half-width: it ends at its end point.
    const TRun boxes = RunTool("pdftotext -bbox " + Quoted(pdf) + " -");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(boxes.Out, m, std::regex(R"re(xMin="([\d.]+)" yMin="[\d.]+" xMax="[\d.]+" yMax="[\d.]+">図)re")))
        << boxes.Out;
    EXPECT_NEAR(std::stod(m[1]), (210 - 100) * kPt, 0.5);
    ASSERT_TRUE(std::regex_search(boxes.Out, m, std::regex(R"re(xMax="([\d.]+)" yMax="[\d.]+">(図面)?ABC<)re")));
    EXPECT_NEAR(std::stod(m[1]), (210 - 100 + 31) * kPt, 0.5);
}

// A drawing written straight from its records is made and written piece by piece: it gives
// the very file its whole display list gives, images in different pieces included.
TEST_F(PdfEveryKind, MadeInPiecesTheDrawingGivesTheSameFile) {
    SKIP_WITHOUT_PDF_CHECK();
    doc.BindImageFolder = work.path();
    struct Placed {
        const char16_t* file;
        std::string bmp;
        double x, y;
    };
    const Placed images[] = {{u"red.bmp", SolidBmp(255, 0, 0), -180, -120}, {u"green.bmp", SolidBmp(0, 255, 0), 120, 90}};
    auto place = [&](const Placed& image) {
        std::ofstream(work.path() / (std::u16string(image.file) + u".gz"), std::ios::binary) << Gzip(image.bmp);
        doc.BindImage.push_back({std::u16string(image.file) + u".gz", 10, false});
        doc.BindImageN = static_cast<std::int32_t>(doc.BindImage.size());
        TEntJwwMoji text = Text(u"^@BM%temp%" + std::u16string(image.file) + u",40,30", Pen(1));
        text.start_x = image.x;
        text.start_y = image.y;
        Add(doc, text);
    };
    // Enough short lines for several runs, each image in a run of its own.
    place(images[0]);
    for (int i = 0; i < 70000; ++i) {
        const double x = -100 + (i % 2000) * 0.1, y = -20 + (i / 2000) * 1.0;
        Add(doc, Line(x, y, x + 0.05, y + 0.5, Pen(static_cast<std::uint16_t>(1 + i % 8), static_cast<std::uint8_t>(1 + i % 2))));
    }
    place(images[1]);
    doc.MakeBlockTree();

    TPdfNotes inPieces, whole;
    const auto pieces = work.path() / "pieces.pdf", list = work.path() / "list.pdf";
    ASSERT_FALSE(WriteDrawingPdf(pieces, doc, inPieces, u"test"));
    WriteListPdf(list, MakeDisplayList(doc), whole);
    EXPECT_TRUE(WithoutDates(FileBytes(pieces)) == WithoutDates(FileBytes(list))) << "the two ways differ";
    EXPECT_EQ(inPieces.FontSubstitutes, whole.FontSubstitutes);
    EXPECT_TRUE(inPieces.UndecodedImages.empty());
    if (!HostCheckFolder().empty()) LeaveForHostCheck(pieces, "pieces", {1, 1, {"図面ABC", "回転文字", "小さい"}, {}});
    if (!HaveTools()) return;
    EXPECT_EQ(RunTool("qpdf --check " + Quoted(pieces)).Status, 0);
    EXPECT_TRUE(std::regex_search(PlainPdf(pieces), std::regex(R"(/Contents\s*\[\s*\d+ 0 R\s+\d+ 0 R\s+\d+ 0 R)")));
    // Each image shows its own colour at its place (two pixels a millimetre, y downwards).
    const TRaster r = RasterisePdf(pieces, 840, 594);
    for (const Placed& image : images) {
        const unsigned char* p = r.At(static_cast<int>((image.x + 20 + 210) * 2), static_cast<int>((148.5 - image.y - 15) * 2));
        const bool red = image.bmp == images[0].bmp;
        EXPECT_EQ(p[0] > 200, red) << Utf16ToUtf8(image.file);
        EXPECT_EQ(p[1] > 200, !red) << Utf16ToUtf8(image.file);
        EXPECT_LT(p[2], 60) << Utf16ToUtf8(image.file);
    }
}

TEST_F(PdfEveryKind, MonochromeHasNoColouredPixel) {
    SKIP_WITHOUT_PDF_TOOLS();
    TColorSettings mono;
    mono.PrtColorMode = 0;
    PrtColorApply(doc, mono);
    const TDisplayList list = MakeDisplayList(doc);
    TPdfNotes notes;
    const auto pdf = WriteListPdf(work.path() / "mono.pdf", list, notes);
    const TRaster r = RasterisePdf(pdf, 840, 594);
    std::size_t coloured = 0, dark = 0;
    for (int y = 0; y < r.Height; ++y)
        for (int x = 0; x < r.Width; ++x) {
            const unsigned char* p = r.At(x, y);
            // A grey has equal channels, so a spread of more than 8 between the largest and the
            // smallest marks a colour. The slack leaves room for rounding at smoothed edges.
            coloured += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 8;
            dark += r.Grey(x, y) < 128;
        }
    EXPECT_EQ(coloured, 0u);
    // A blank page has no coloured pixel either, so the page must also show a fair amount of ink.
    EXPECT_GT(dark, 500u);
}

// The words pdftotext finds, with their boxes in points (y downwards from the page's top).
struct TWord {
    double x0, y0, x1, y1;
    std::string text;
};
std::vector<TWord> PdfWords(const std::filesystem::path& pdf) {
    const TRun boxes = RunTool("pdftotext -bbox " + Quoted(pdf) + " -");
    EXPECT_EQ(boxes.Status, 0) << boxes.Out;
    std::vector<TWord> words;
    const std::regex word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(boxes.Out.begin(), boxes.Out.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
    return words;
}

// Each glyph at its cell's centre on the page, as the display list lays it; codes are never text.
TEST(PdfTexts, EachGlyphAtItsCellsCentreAndTheCodesLeftOut) {
    SKIP_WITHOUT_PDF_TOOLS();
    TempDir work;
    TJwwData doc;
    MakePrintingDrawing(doc, 700);
    auto text = [&](std::u16string_view str, double x, double y, double w, double h, double k) {
        TEntJwwMoji t = Text(JwwString(str), Pen(1));
        t.start_x = x;
        t.start_y = y;
        t.dSizeX = w;
        t.dSizeY = h;
        t.dKankaku = k;
        t.end_x = x + TextRuleLength(str, w, k);
        t.end_y = y;
        Add(doc, t);
    };
    text(u"A図B面", -100, 100, 6, 6, 6); // spaced wide: a word a character
    std::u16string row = u"東京都千代田区丸の";
    for (int i = 0; i < 52; ++i) row += static_cast<char16_t>(u'0' + i % 10);
    text(row, -200, 50, 3, 3, 0.5);       // a table row of a real drawing: 122.25 mm
    text(u"面積(mm^u2)", -100, 0, 5, 5, 0);
    text(u"^!太字^#と^/斜体", -100, -50, 5, 5, 0);
    doc.MakeBlockTree();
    const TDisplayList list = MakeDisplayList(doc);
    TPdfNotes notes;
    const auto pdf = WriteListPdf(work.path() / "cells.pdf", list, notes);
    const std::vector<TWord> words = PdfWords(pdf);
    auto find = [&](const std::string& w) -> const TWord* {
        for (const TWord& word : words)
            if (word.text == w) return &word;
        ADD_FAILURE() << "no word " << w;
        return nullptr;
    };
    const std::pair<const char*, double> centres[] = {{"A", 1.5}, {"図", 9}, {"B", 19.5}, {"面", 27}};
    for (const auto& [w, centre] : centres)
        if (const TWord* word = find(w)) {
            EXPECT_NEAR((word->x0 + word->x1) / 2, (210 - 100 + centre) * kPt, 0.3) << w;
        }
    double rowEnd = 0;
    for (const TWord& word : words)
        if (std::fabs(word.y1 - (148.5 - 50) * kPt) < 2) rowEnd = std::max(rowEnd, word.x1);
    EXPECT_NEAR(rowEnd, (210 - 200 + 122.25) * kPt, 0.3) << "the row ends at its stored end";
    const std::string plain = PdfText(pdf);
    EXPECT_NE(plain.find("面積(mm2)"), std::string::npos) << plain;
    EXPECT_NE(plain.find("太字と斜体"), std::string::npos) << plain;
    EXPECT_EQ(plain.find('^'), std::string::npos) << plain;
    // Bold strokes its glyphs, italic slants its text matrix.
    const std::string content = PlainPdf(pdf);
    EXPECT_NE(content.find("2 Tr"), std::string::npos);
    EXPECT_TRUE(std::regex_search(content, std::regex(R"(\d+ 0 [1-9]\d* 5000 -?\d+ -?\d+ Tm)"))) << "no slanted matrix";
}

// The real samples: no word of a horizontal text reaches past its text's stored end on the PDF page
// (a word that runs on into the next text of its line ends before that text's end instead).
TEST(PdfSamples, EveryHorizontalTextEndsWithinItsLastCell) {
    SKIP_WITHOUT_PDF_TOOLS();
    const auto samples = SampleDrawings();
    SKIP_WITHOUT_SAMPLES(samples);
    TempDir out;
    std::size_t texts = 0, found = 0;
    for (const auto& file : samples) {
        SCOPED_TRACE(file.filename().string());
        TempDir work;
        const TDisplayList list = SampleList(file, work);
        TPdfNotes notes;
        const auto pdf = WriteListPdf(out.path() / "sample.pdf", list, notes);
        std::set<const void*> seen;
        // Each horizontal text's line on the page, in points from the page's top left.
        struct TLine {
            double x0, x1, baseline;
        };
        std::vector<TLine> lines;
        for (const TDisplayText& t : list.Texts)
            if (t.Angle == 0 && t.Length > 0)
                lines.push_back({(t.Origin.x + list.SheetWidth / 2) * kPt,
                                 (t.Origin.x + t.Length + list.SheetWidth / 2) * kPt,
                                 (list.SheetHeight / 2 - t.Origin.y) * kPt});
        const double slack = 0.3 * kPt;
        for (const TWord& word : PdfWords(pdf)) {
            const auto onLine = [&](const TLine& l) { return std::fabs(word.y1 - l.baseline) < 0.25 * (word.y1 - word.y0) + 1; };
            const TLine* own = nullptr;
            for (const TLine& l : lines)
                if (onLine(l) && word.x0 >= l.x0 - slack && word.x0 <= l.x1 && (!own || l.x0 > own->x0)) own = &l;
            if (!own) continue;
            double end = own->x1;
            for (const TLine& l : lines)
                if (onLine(l) && l.x0 >= own->x1 - slack && l.x0 <= word.x1) end = std::max(end, l.x1);
            EXPECT_LE(word.x1, end + slack) << word.text << " ends " << (word.x1 - own->x1) / kPt << " mm past its text";
            seen.insert(own);
        }
        texts += lines.size();
        found += seen.size();
    }
    // Nearly every text is found on its page (a text of blanks alone gives no word).
    EXPECT_GE(found * 10, texts * 9) << found << " of " << texts << " texts found";
}

// A bold character takes the font's own bold face where the system has one; else the regular
// face is stroked.
TEST(PdfTexts, BoldFromTheFontsBoldFaceWhereTheSystemHasOne) {
    SKIP_WITHOUT_PDF_TOOLS();
    const auto ipa = FindFontFace(u"IPAGothic", TFontKind::Gothic);
    if (ipa && !ipa->Substituted) {
        EXPECT_FALSE(FindStyledFontFace(u"IPAGothic", true, false)) << "IPAGothic has no bold face of its own";
    }
    const auto bold = FindStyledFontFace(u"Noto Serif CJK JP", true, false);
    if (!bold) GTEST_SKIP() << "no bold face of Noto Serif CJK JP";
    TempDir work;
    TDisplayList list;
    TDisplayText t;
    t.Str = u"明朝";
    t.FontName = u"Noto Serif CJK JP";
    t.Origin = {-100, 0};
    t.Height = t.Width = 10;
    PlaceTextChars(list, t);
    for (std::uint32_t k = 0; k < t.CharCount; ++k) list.Chars[t.FirstChar + k].Style = kCharBold;
    list.Texts.push_back(t);
    list.Items.resize(1);
    list.Items[0].Kind = TItemKind::Text;
    TPdfNotes notes;
    const auto pdf = WriteListPdf(work.path() / "bold.pdf", list, notes);
    const TRun fonts = RunTool("pdffonts " + Quoted(pdf));
    EXPECT_NE(fonts.Out.find("Bold"), std::string::npos) << fonts.Out;
    EXPECT_EQ(PlainPdf(pdf).find("2 Tr"), std::string::npos) << "a bold face is not stroked as well";
    EXPECT_NE(PdfText(pdf).find("明朝"), std::string::npos);
}

// The centres of the runs of columns with ink, left to right.
std::vector<double> InkColumns(const TRaster& r) {
    std::vector<double> centres;
    int from = -1;
    for (int x = 0; x <= r.Width; ++x) {
        bool ink = false;
        for (int y = 0; x < r.Width && y < r.Height && !ink; ++y) ink = r.Grey(x, y) < 128;
        if (ink && from < 0) from = x;
        if (!ink && from >= 0) {
            centres.push_back((from + x - 1) / 2.0);
            from = -1;
        }
    }
    return centres;
}

// The SVG and the PDF page draw each character at its cell's centre: a full-width square, a
// half-width bar (half the width and half the spacing) and another square, 8 mm wide, 8 mm apart.
TEST(PdfTexts, TheSvgAndThePdfPutEachCharacterAtItsCellsCentre) {
    SKIP_WITHOUT_PDF_TOOLS();
    TempDir work;
    const TDisplayList list = ThreeCellsList();
    TPdfNotes notes;
    const auto pdf = WriteListPdf(work.path() / "cells.pdf", list, notes);
    const std::filesystem::path svg = work.path() / "cells.svg", png = work.path() / "cells.png";
    std::ofstream(svg, std::ios::binary) << DisplayListSvg(list);
    ASSERT_EQ(RunTool("rsvg-convert -w 600 -h 200 -o " + Quoted(png) + " " + Quoted(svg)).Status, 0);
    const double cells[] = {4, 18, 28}; // the centres of ■ [0, 8], | [16, 20], ■ [24, 32]
    for (const TRaster& r : {RasterisePdf(pdf, 600, 200), ReadPng(png)}) {
        const std::vector<double> centres = InkColumns(r);
        ASSERT_EQ(centres.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(centres[k], (30 - 20 + cells[k]) * 10, 4) << k;
    }
}

TEST(PdfFonts, MissingFontsAndCharactersAreSubstitutedOrCounted) {
    SKIP_WITHOUT_PDF_TOOLS();
    TempDir work;
    TDisplayList list;
    list.Items.resize(3);
    const std::u16string faces[] = {u"ＭＳ 明朝", u"Noto Sans CJK JP", u"IPAGothic"};
    // U+0378 is not a character: no font holds it. IPAGothic shows 〜 and ～ with one glyph.
    const std::u16string strs[] = {u"明朝体\u0378", u"ノト", u"ＩＰＡ〜～"};
    for (int i = 0; i < 3; ++i) {
        TDisplayText t;
        t.Str = strs[i];
        t.FontName = faces[i];
        t.Origin = {-150.0f, 100.0f - 40.0f * static_cast<float>(i)};
        t.Height = t.Width = 10;
        list.Items[i].Kind = TItemKind::Text;
        list.Items[i].Index = static_cast<std::uint32_t>(i);
        PlaceTextChars(list, t);
        list.Texts.push_back(t);
    }
    TPdfNotes notes;
    const auto pdf = WriteListPdf(work.path() / "fonts.pdf", list, notes);
    EXPECT_EQ(RunTool("qpdf --check " + Quoted(pdf)).Status, 0);
    EXPECT_EQ(notes.MissingCharacters, 1u);
    ASSERT_EQ(notes.FontSubstitutes.size(), 1u);
    EXPECT_EQ(notes.FontSubstitutes[0].rfind(u"ＭＳ 明朝 → ", 0), 0u);
    EXPECT_EQ(FontKindOf(notes.FontSubstitutes[0].substr(8)), TFontKind::Mincho);
    // A CFF face from a collection and a TrueType one, each embedded as its kind.
    const TRun fonts = RunTool("pdffonts " + Quoted(pdf));
    EXPECT_NE(fonts.Out.find("NotoSansCJKjp-Regular"), std::string::npos) << fonts.Out;
    EXPECT_NE(fonts.Out.find("CID Type 0C"), std::string::npos) << fonts.Out;
    EXPECT_NE(fonts.Out.find("CID TrueType"), std::string::npos) << fonts.Out;
    std::size_t count = 0;
    ExpectFontsEmbeddedAndSubset(pdf, count);
    EXPECT_EQ(count, 3u);
    // The character no font holds is the missing-glyph box, and copies as itself.
    EXPECT_NE(PdfText(pdf).find("明朝体\u0378"), std::string::npos) << PdfText(pdf);
    EXPECT_TRUE(std::regex_search(PlainPdf(pdf), std::regex("/ActualText\\s*<FEFF0378>", std::regex::icase)));
    EXPECT_NE(PdfText(pdf).find("ノト"), std::string::npos);
    // Both characters of one glyph copy as themselves.
    EXPECT_NE(PdfText(pdf).find("ＩＰＡ〜～"), std::string::npos) << PdfText(pdf);
    // The box is drawn: ink in the fourth cell of the first text (x -120 to -110, y 100 to 110 mm),
    // at two pixels a millimetre with y downwards from the top of the A3 sheet.
    const TRaster r = RasterisePdf(pdf, 840, 594);
    std::size_t ink = 0;
    for (int y = 79; y <= 95; ++y)
        for (int x = 182; x <= 198; ++x) ink += r.Grey(x, y) < 160;
    EXPECT_GT(ink, 8u) << "the missing-glyph box is blank";
}

// A batch subsets the same face once a drawing, and after a few drawings from a face prepared for
// it: every document, written one after the other or on several threads at once, is the first's.
TEST(PdfFonts, AFaceSubsetAgainAndAgainGivesTheSameDocument) {
    TDisplayList list;
    TDisplayText t;
    t.Str = u"日影図ＴＥＳＴ用データ";
    t.FontName = u"IPAGothic";
    t.Origin = {-100.0f, 0.0f};
    t.Height = t.Width = 5;
    PlaceTextChars(list, t);
    list.Texts.push_back(t);
    list.Items.resize(1);
    list.Items[0].Kind = TItemKind::Text;
    const auto write = [&list] {
        std::string bytes;
        TPdfDocument doc([&bytes](const char* data, std::size_t size) {
            bytes.append(data, size);
            return true;
        });
        doc.AddPage(list);
        EXPECT_TRUE(doc.Finish());
        return WithoutDates(std::move(bytes));
    };
    const std::string first = write();
    // The font program's stream, outside the compressed object streams: a TrueType or a CFF one.
    ASSERT_TRUE(first.find("/Length1 ") != std::string::npos || first.find("/CIDFontType0C") != std::string::npos)
        << "no font embedded";
    for (int i = 0; i < 12; ++i) ASSERT_EQ(write(), first) << "document " << i + 2;
    std::vector<std::future<std::vector<std::string>>> threads;
    for (int k = 0; k < 4; ++k)
        threads.push_back(std::async(std::launch::async, [&write] {
            std::vector<std::string> docs;
            for (int i = 0; i < 3; ++i) docs.push_back(write());
            return docs;
        }));
    for (auto& thread : threads)
        for (const std::string& doc : thread.get()) EXPECT_EQ(doc, first);
}

TEST(PdfFonts, LookupFindsNamedFacesAndSameKindSubstitutes) {
    EXPECT_EQ(FontKindOf(u"ＭＳ 明朝"), TFontKind::Mincho);
    EXPECT_EQ(FontKindOf(u"MS PMincho"), TFontKind::Mincho);
    EXPECT_EQ(FontKindOf(u"Noto Serif CJK JP"), TFontKind::Mincho);
    EXPECT_EQ(FontKindOf(u"Microsoft Sans Serif"), TFontKind::Gothic);
    EXPECT_EQ(FontKindOf(u"ＭＳ ゴシック"), TFontKind::Gothic);
    EXPECT_EQ(FontKindOf(u""), TFontKind::Gothic);
    const auto ipa = FindFontFace(u"IPAMincho", TFontKind::Mincho);
    // Reached after the checks of FontKindOf, which need no installed font; the rest of the test
    // depends on the IPA faces.
    if (!ipa) GTEST_SKIP() << "no IPA fonts (scripts/setup.sh installs fonts-ipafont)";
    EXPECT_FALSE(ipa->Substituted);
    EXPECT_EQ(ipa->Family, u"IPAMincho");
    for (const auto& [name, kind] : {std::pair{u"ＭＳ 明朝", TFontKind::Mincho}, std::pair{u"存在しない書体", TFontKind::Gothic},
                                     std::pair{u"Nonexistent Serif", TFontKind::Mincho}}) {
        const auto face = FindFontFace(name, kind);
        ASSERT_TRUE(face);
        EXPECT_TRUE(face->Substituted);
        EXPECT_EQ(FontKindOf(face->Family), kind) << Utf16ToUtf8(face->Family);
        EXPECT_FALSE(face->Bytes.empty());
    }
    const auto noto = FindFontFace(u"Noto Sans CJK JP", TFontKind::Gothic);
    ASSERT_TRUE(noto);
    EXPECT_FALSE(noto->Substituted);
    // The tag "ttcf" opens a font collection, so Bytes holds the whole collection and not one face
    // cut out of it.
    EXPECT_EQ(std::string(noto->Bytes.begin(), noto->Bytes.begin() + 4), "ttcf");
    const auto hangul = FindFontFaceFor(U'한', TFontKind::Gothic);
    ASSERT_TRUE(hangul);
    EXPECT_FALSE(FindFontFaceFor(0x378, TFontKind::Gothic));
}

// A small blue JPEG, 4 × 2 pixels.
std::string BlueJpeg() {
    const char* jpegHex =
        "ffd8ffe000104a46494600010100000100010000ffdb0043000302020302020303030304030304050805050404050a070706"
        "080c0a0c0c0b0a0b0b0d0e12100d0e110e0b0b1016101113141515150c0f171816141812141514ffdb004301030404050405"
        "09050509140d0b0d141414141414141414141414141414141414141414141414141414141414141414141414141414141414"
        "1414141414141414ffc00011080002000403011100021101031101ffc40014000100000000000000000000000000000009ff"
        "c40014100100000000000000000000000000000000ffc4001501010100000000000000000000000000000609ffc400141101"
        "00000000000000000000000000000000ffda000c03010002110311003f003dd54c1dffd9";
    std::string jpeg;
    for (const char* p = jpegHex; *p; p += 2)
        jpeg += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
    return jpeg;
}

TEST(PdfImages, ImagesAtTheirPlacesAndUndecodableOnesAsFrames) {
    SKIP_WITHOUT_PDF_TOOLS();
    TempDir work;
    // A 2 × 2 red BMP and a small blue JPEG.
    std::ofstream(work.path() / "red.bmp.gz", std::ios::binary) << Gzip(SolidBmp(255, 0, 0));
    std::ofstream(work.path() / "blue.jpg", std::ios::binary) << BlueJpeg();
    std::ofstream(work.path() / "broken.bmp", std::ios::binary) << "BM not an image at all";

    TDisplayList list;
    struct Placed {
        const char* file;
        const char16_t* name;
        TPaperPoint at;
    };
    for (const Placed& p : {Placed{"red.bmp.gz", u"red.bmp", {-150, 20}}, Placed{"blue.jpg", u"blue.jpg", {20, 20}},
                            Placed{"broken.bmp", u"broken.bmp", {-60, -100}}}) {
        TDisplayImage image;
        image.File = work.path() / p.file;
        image.Name = p.name;
        const TPaperPoint at = p.at;
        image.Origin = at;
        image.WidthMm = 100;
        image.HeightMm = 50;
        TDisplayItem item;
        item.Kind = TItemKind::Image;
        item.Index = static_cast<std::uint32_t>(list.Images.size());
        list.Images.push_back(image);
        list.Items.push_back(item);
    }
    list.Images[1].Angle = 90; // turned about its lower left: from x 20 - 50 to 20, y 20 to 120
    TPdfNotes notes;
    const auto pdf = WriteListPdf(work.path() / "images.pdf", list, notes);
    EXPECT_EQ(RunTool("qpdf --check " + Quoted(pdf)).Status, 0);
    ASSERT_EQ(notes.UndecodedImages.size(), 1u);
    EXPECT_EQ(notes.UndecodedImages[0], u"broken.bmp");
    const std::string plain = PlainPdf(pdf);
    EXPECT_NE(plain.find("/DCTDecode"), std::string::npos);
    // Two pixels a millimetre, y downwards from the top.
    const TRaster r = RasterisePdf(pdf, 840, 594);
    auto at = [&](double x, double y) { return r.At(static_cast<int>((x + 210) * 2), static_cast<int>((148.5 - y) * 2)); };
    const unsigned char* red = at(-100, 45);
    EXPECT_GT(red[0], 200);
    EXPECT_LT(red[2], 60);
    const unsigned char* blue = at(-5, 70);
    EXPECT_LT(blue[0], 60);
    EXPECT_GT(blue[2], 200);
    const unsigned char* unturned = at(70, 45); // where the JPEG would be without its angle
    EXPECT_GT(unturned[0], 200);
    EXPECT_GT(unturned[2], 200);
    // The undecodable image: its frame, and nothing inside it.
    int frame = 255;
    for (int d = -1; d <= 1; ++d) frame = std::min(frame, r.Grey(static_cast<int>((-60 + 210) * 2) + d, static_cast<int>((148.5 + 75) * 2)));
    EXPECT_LT(frame, 200);
    EXPECT_GT(r.Grey(static_cast<int>((-10 + 210) * 2), static_cast<int>((148.5 + 75) * 2)), 240);
}

// A JPEG under another format's name goes into the page as it is, as one under its own name does:
// it never reaches the image decoder, which decodes the other formats only.
TEST(PdfImages, AJpegNamedOtherwiseGoesInAsItIs) {
    SKIP_WITHOUT_PDF_TOOLS();
    TempDir work;
    std::ofstream(work.path() / "blue.png", std::ios::binary) << BlueJpeg();
    TDisplayList list;
    TDisplayImage& image = list.Images.emplace_back();
    image.File = work.path() / "blue.png";
    image.Name = u"blue.png";
    image.Origin = {-50, -25};
    image.WidthMm = 100;
    image.HeightMm = 50;
    list.Items.emplace_back().Kind = TItemKind::Image;
    TPdfNotes notes;
    const auto pdf = WriteListPdf(work.path() / "named.pdf", list, notes);
    EXPECT_TRUE(notes.UndecodedImages.empty());
    EXPECT_NE(PlainPdf(pdf).find("/DCTDecode"), std::string::npos);
    const TRaster r = RasterisePdf(pdf, 840, 594);
    const unsigned char* blue = r.At(420, 297);
    EXPECT_LT(blue[0], 60);
    EXPECT_GT(blue[2], 200);
}

// A PNG whose data chunk claims a gigabyte, one whose rows could never come out of its data, and a
// BMP without its rows would have the decoder allocate what they claim: they are frames, while the
// same data as one pixel and the same BMP whole are pictures.
TEST(PdfImages, ImagesThatClaimMoreThanTheyHoldAreFrames) {
    TempDir work;
    std::string png("\x89PNG\r\n\x1a\n", 8);
    png += std::string("\0\0\0\x0dIHDR\0\0\0\x0a\0\0\0\x0a\x08\x02\0\0\0", 21) + "CRC!";
    png += std::string("\x3f\xff\xff\xffIDAT", 8) + "a few bytes";
    std::ofstream(work.path() / "claims.png", std::ios::binary) << png;
    // 4000 × 4000 RGB, 48 MB of rows, from a data chunk of eleven bytes.
    std::string big("\x89PNG\r\n\x1a\n", 8);
    big += std::string("\0\0\0\x0dIHDR\0\0\x0f\xa0\0\0\x0f\xa0\x08\x02\0\0\0", 21) + "CRC!";
    big += std::string("\0\0\0\x0bIDAT\x08\xd7\x63\xf8\xcf\xc0\0\0\x03\x01\x01", 19) + "CRC!";
    big += std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    std::ofstream(work.path() / "big.png", std::ios::binary) << big;
    // The same data as a picture of one red pixel.
    std::string one = big;
    one.replace(16, 8, std::string("\0\0\0\x01\0\0\0\x01", 8));
    std::ofstream(work.path() / "one.png", std::ios::binary) << one;
    const std::string bmp = Bmp(1000, 1000, [](int, int) { return std::array<unsigned char, 3>{0, 0, 255}; });
    std::ofstream(work.path() / "whole.bmp", std::ios::binary) << bmp;
    std::ofstream(work.path() / "rowless.bmp", std::ios::binary) << bmp.substr(0, 54 + 3000);
    TDisplayList list;
    for (const char* name : {"claims.png", "big.png", "one.png", "whole.bmp", "rowless.bmp"}) {
        TDisplayImage& image = list.Images.emplace_back();
        image.File = work.path() / name;
        image.Name = std::u16string(name, name + std::strlen(name));
        image.WidthMm = image.HeightMm = 50;
        TDisplayItem& item = list.Items.emplace_back();
        item.Kind = TItemKind::Image;
        item.Index = static_cast<std::uint32_t>(list.Images.size() - 1);
    }
    TPdfNotes notes;
    WriteListPdf(work.path() / "claims.pdf", list, notes);
    EXPECT_EQ(notes.UndecodedImages, (std::vector<std::u16string>{u"claims.png", u"big.png", u"rowless.bmp"}));
}

// An image placed twice is one image object, drawn at both places; a decoded image is stored
// behind PNG predictors, so that a smooth picture takes a fraction of its samples.
TEST(PdfImages, AnImagePlacedTwiceIsOneObjectStoredSmall) {
    SKIP_WITHOUT_PDF_TOOLS();
    TempDir work;
    std::ofstream(work.path() / "smooth.bmp", std::ios::binary) << Bmp(256, 256, [](int x, int y) {
        return std::array<unsigned char, 3>{static_cast<unsigned char>(x * y / 256), static_cast<unsigned char>(x),
                                            static_cast<unsigned char>(y)};
    });
    TDisplayList list;
    for (float left : {-150.0f, 50.0f}) {
        TDisplayImage image;
        image.File = work.path() / "smooth.bmp";
        image.Name = u"smooth.bmp";
        image.Origin = {left, -50};
        image.WidthMm = image.HeightMm = 100;
        TDisplayItem item;
        item.Kind = TItemKind::Image;
        item.Index = static_cast<std::uint32_t>(list.Images.size());
        list.Images.push_back(image);
        list.Items.push_back(item);
    }
    TPdfNotes notes;
    const auto pdf = WriteListPdf(work.path() / "twice.pdf", list, notes);
    EXPECT_EQ(RunTool("qpdf --check " + Quoted(pdf)).Status, 0);
    EXPECT_TRUE(notes.UndecodedImages.empty());
    const std::string bytes = FileBytes(pdf);
    std::size_t objects = 0;
    for (std::size_t at = bytes.find("/Subtype /Image"); at != std::string::npos; at = bytes.find("/Subtype /Image", at + 1))
        ++objects;
    EXPECT_EQ(objects, 1u);
    // 196,608 bytes of samples.
    EXPECT_LT(bytes.size(), 40000u);
    // Each place shows the picture: at its centre (x 128, y 128) red 64, green and blue 128.
    const TRaster r = RasterisePdf(pdf, 840, 594);
    for (double centre : {-100.0, 100.0}) {
        const unsigned char* p = r.At(static_cast<int>((centre + 210) * 2), static_cast<int>(148.5 * 2));
        EXPECT_NEAR(p[0], 64, 16) << centre;
        EXPECT_NEAR(p[1], 128, 16) << centre;
        EXPECT_NEAR(p[2], 128, 16) << centre;
    }
}

TEST(PdfSheets, TheLargeSheetsTakeAUserUnit) {
    SKIP_WITHOUT_PDF_TOOLS();
    TempDir work;
    for (std::int32_t number : {12, 14, 0}) {
        TDisplayList list;
        PaperSize(number, list.SheetWidth, list.SheetHeight, list.SheetName);
        TDisplayItem line;
        line.Width = list.SheetWidth / 40; // five pixels of the raster below
        line.p[0] = {-list.SheetWidth / 2, -list.SheetHeight / 2};
        line.p[1] = {list.SheetWidth / 2, list.SheetHeight / 2};
        list.Items.push_back(line);
        TPdfNotes notes;
        const auto pdf = WriteListPdf(work.path() / (std::to_string(number) + ".pdf"), list, notes);
        EXPECT_EQ(RunTool("qpdf --check " + Quoted(pdf)).Status, 0);
        const std::string plain = PlainPdf(pdf);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(plain, m, std::regex(R"(/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])")));
        const double w = std::stod(m[1]), h = std::stod(m[2]);
        // PDF readers traditionally accept pages of up to 14400 units a side. The 100 m sheet is
        // about 283465 points wide, so its user unit has to be at least 19.7; A0, at about 3370
        // points, needs none.
        EXPECT_LE(std::max(w, h), 14400);
        double unit = 1;
        if (std::regex_search(plain, m, std::regex(R"(/UserUnit ([\d.]+))"))) unit = std::stod(m[1]);
        EXPECT_EQ(unit > 1, number != 0);
        // The tolerance grows with the unit because any rounding of the MediaBox is multiplied by
        // it.
        EXPECT_NEAR(w * unit, list.SheetWidth * kPt, 0.01 * unit);
        EXPECT_NEAR(h * unit, list.SheetHeight * kPt, 0.01 * unit);
        // The diagonal runs corner to corner whatever the unit.
        const TRaster r = RasterisePdf(pdf, 200, static_cast<int>(std::lround(200 * list.SheetHeight / list.SheetWidth)));
        // Rows count from the top, so this is just inside the lower left corner, where the line
        // starts.
        EXPECT_LT(r.Grey(3, r.Height - 4), 128);
        EXPECT_LT(r.Grey(r.Width / 2, r.Height / 2), 128);
        EXPECT_LT(r.Grey(r.Width - 4, 3), 128);
        // The lower right corner has to be white, which shows that the diagonal is not flipped and
        // the page not simply dark.
        EXPECT_GT(r.Grey(r.Width - 4, r.Height - 4), 200);
    }
}

// A large page is written as several content streams. Each must set the colour, width and dash
// it draws with, whatever the stream before it left: here the first stream ends dashed, red and
// thin, and the next begins with a solid black line and a black dot far from the sheet's centre.
TEST(PdfSheets, ALargePageDrawsAsOneStreamWould) {
    SKIP_WITHOUT_PDF_TOOLS();
    TempDir work;
    TDisplayList list; // A3, 1 px per mm below
    list.Dashes.push_back({5, 5});
    TDisplayItem dashed;
    dashed.Colour = 0x0000FF; // red
    dashed.Width = 0.2f;
    dashed.Dash = 1;
    dashed.p[0] = {-200, -140};
    dashed.p[1] = {-190, -140};
    list.Items.assign(40000, dashed);
    TDisplayItem solid;
    solid.Width = 3;
    solid.p[0] = {-180, 100};
    solid.p[1] = {180, 100};
    // The first stream holds 32768 items, numbers 0 to 32767, so this item opens the second. Its
    // colour and dash are left at their defaults, solid black, and must not be inherited from the
    // dashed red lines before it.
    list.Items[32768] = solid;
    TDisplayItem dot;
    dot.Kind = TItemKind::Point;
    dot.rx = 3;
    dot.p[0] = {190, -120};
    list.Items[32769] = dot;
    TPdfNotes notes;
    const auto pdf = WriteListPdf(work.path() / "large.pdf", list, notes);
    EXPECT_EQ(RunTool("qpdf --check " + Quoted(pdf)).Status, 0);
    // Two references in the Contents array show that the page really was split; on a single stream
    // the checks below would prove nothing.
    EXPECT_TRUE(std::regex_search(PlainPdf(pdf), std::regex(R"(/Contents\s*\[\s*\d+ 0 R\s+\d+ 0 R)")));
    const TRaster r = RasterisePdf(pdf, 420, 297);
    // Columns 50 to 370 are x -160 to 160, well inside the line's ends at -180 and 180. A leftover
    // dash would show as white gaps, and a leftover red as a high first channel.
    for (int x = 50; x <= 370; ++x) {
        const unsigned char* p = r.At(x, 148 - 100);
        ASSERT_LT(p[0], 100) << "x " << x; // black all along: neither dashed nor red
    }
    const unsigned char* centre = r.At(210 + 190, 148 + 120);
    EXPECT_LT(centre[0], 100);
    EXPECT_LT(centre[2], 100);
    // Seven pixels below the centre of a dot of radius 3: ink here would mean a wrong size or a
    // trail from the line before.
    EXPECT_GT(r.Grey(210 + 190, 148 + 127), 200); // the dot ends at its radius
}

TEST(PdfDocument, PagesAndBookmarksInOrderAndFailedWritesLeaveNothing) {
    SKIP_WITHOUT_PDF_CHECK();
    TempDir work;
    const auto merged = work.path() / "all.pdf";
    const std::error_code ec = WritePdfFile(merged, [](TPdfDocument& doc) {
        for (std::int32_t number : {4, 3, 13}) {
            TDisplayList list;
            PaperSize(number, list.SheetWidth, list.SheetHeight, list.SheetName);
            doc.AddPage(list, u"図面" + list.SheetName);
        }
        return true;
    });
    ASSERT_FALSE(ec);
    if (!HostCheckFolder().empty()) LeaveForHostCheck(merged, "merged", {3, 0, {}, {}});
    if (HaveTools()) {
        EXPECT_EQ(RunTool("qpdf --check " + Quoted(merged)).Status, 0);
        const TRun json = RunTool("qpdf --json --json-key=outlines " + Quoted(merged));
        const auto a4 = json.Out.find("\"図面A4\""), a3 = json.Out.find("\"図面A3\""), m50 = json.Out.find("\"図面50m\"");
        ASSERT_NE(a4, std::string::npos) << json.Out;
        EXPECT_LT(a4, a3);
        EXPECT_LT(a3, m50);
        EXPECT_NE(RunTool("pdfinfo " + Quoted(merged)).Out.find("Pages:           3"), std::string::npos);
    }

    // A fill that gives up, or a sink that fails, leaves the old file in place and no other.
    std::ofstream(work.path() / "old.pdf") << "old";
    EXPECT_TRUE(WritePdfFile(work.path() / "old.pdf", [](TPdfDocument& doc) {
        doc.AddPage(TDisplayList{});
        return false;
    }));
    std::string kept;
    std::getline(std::ifstream(work.path() / "old.pdf"), kept);
    EXPECT_EQ(kept, "old");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(work.path())) ++files;
    EXPECT_EQ(files, 2u);
    std::size_t written = 0;
    TPdfDocument failing([&](const char*, std::size_t n) {
        written += n;
        return written < 100;
    });
    TDisplayList big;
    big.Items.resize(100000);
    failing.AddPage(big);
    EXPECT_FALSE(failing.Finish());
#ifndef _WIN32
    // A file that cannot grow (a full disk; here a file-size limit) fails with the system's reason.
    struct rlimit was {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
    struct rlimit limit = was;
    limit.rlim_cur = 64 * 1024;
    const auto handler = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    for (std::size_t i = 0; i < big.Items.size(); ++i)
        big.Items[i].p[1] = {static_cast<float>(i % 397) - 200, static_cast<float>(i % 271) - 135};
    const std::error_code full = WritePdfFile(work.path() / "full.pdf", [&](TPdfDocument& doc) {
        doc.AddPage(big);
        return true;
    });
    ::setrlimit(RLIMIT_FSIZE, &was);
    ::signal(SIGXFSZ, handler);
    EXPECT_EQ(full, std::errc::file_too_large) << full.message();
    EXPECT_FALSE(std::filesystem::exists(work.path() / "full.pdf"));
#endif
}

} // namespace
} // namespace tintora::test
