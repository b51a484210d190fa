#include <gtest/gtest.h>

#include "WinPainter.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace tintora::test {
namespace {

// A white 32-bit bitmap selected into a memory device context, as a printer's page would be.
class TBitmapPage {
public:
    TBitmapPage(int width, int height) : width_(width), height_(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height; // top-down rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        // The DIB section gives direct access to the pixels through bits. That memory belongs to
        // the bitmap, so bits_ is valid only until the bitmap is deleted and is not freed
        // separately.
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        bits_ = static_cast<std::uint32_t*>(bits);
        // The bitmap that was selected before is remembered, because the destructor has to put it
        // back.
        old_ = SelectObject(dc_, bitmap_);
        std::fill(bits_, bits_ + width * height, 0x00FFFFFFu);
    }
    ~TBitmapPage() {
        // The order matters: a bitmap cannot be deleted properly while it is selected into a
        // device context, so the old one goes back in first.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC Dc() const { return dc_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // A pixel in the bitmap is 0x00RRGGBB, the reverse of the item colours, where red is the low
    // byte. Red painted as 0x0000FF is therefore read here as 0x00FF0000.
    int R(int x, int y) const { return static_cast<int>((Pixel(x, y) >> 16) & 0xFF); }
    int G(int x, int y) const { return static_cast<int>((Pixel(x, y) >> 8) & 0xFF); }
    int B(int x, int y) const { return static_cast<int>(Pixel(x, y) & 0xFF); }
    // The colour tests use limits, not equality, so partly covered edge pixels can still count.
    // Pure red over white leaves green at 255 * (1 - coverage), so a pixel counts as red from a
    // little over 60 percent coverage.
    bool Red(int x, int y) const { return R(x, y) > 128 && G(x, y) < 100 && B(x, y) < 100; }
    bool Magenta(int x, int y) const { return R(x, y) > 128 && G(x, y) < 100 && B(x, y) > 128; }
    bool Green(int x, int y) const { return G(x, y) > 128 && R(x, y) < 100 && B(x, y) < 100; }
    bool Blue(int x, int y) const { return B(x, y) > 128 && R(x, y) < 100 && G(x, y) < 100; }
    bool White(int x, int y) const { return R(x, y) > 240 && G(x, y) > 240 && B(x, y) > 240; }
    bool Dark(int x, int y) const { return R(x, y) < 100 && G(x, y) < 100 && B(x, y) < 100; }

private:
    // Rows run from the top down without padding, since each pixel takes four bytes. The caller
    // must keep x and y inside the page.
    std::uint32_t Pixel(int x, int y) const { return bits_[y * width_ + x]; }

    int width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    std::uint32_t* bits_ = nullptr;
};

// Item colours have red in the low byte, then green, then blue.
constexpr std::uint32_t kRed = 0x0000FF, kMagenta = 0xFF00FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// Coordinates and width are in millimetres. A dash of 0 leaves the line solid.
TDisplayItem Line(float x0, float y0, float x1, float y1, std::uint32_t colour, float width, std::uint16_t dash = 0) {
    TDisplayItem item;
    item.Kind = TItemKind::Line;
    item.p[0] = {x0, y0};
    item.p[1] = {x1, y1};
    item.Colour = colour;
    item.Width = width;
    item.Dash = dash;
    return item;
}

void AddText(TDisplayList& list, std::u16string str, TPaperPoint origin, float height, float length, float angle) {
    TDisplayText text;
    text.Str = std::move(str);
    text.FontName = u"ＭＳ ゴシック";
    text.Origin = origin;
    text.Height = height;
    text.Width = height;
    text.Length = length;
    text.Angle = angle;
    TDisplayItem item;
    item.Kind = TItemKind::Text;
    item.Colour = kBlue;
    item.p[0] = origin;
    item.Index = static_cast<std::uint32_t>(list.Texts.size());
    PlaceTextChars(list, text);
    list.Texts.push_back(std::move(text));
    list.Items.push_back(item);
}

// A 2 × 2 24-bit BMP of one colour (blue, green, red bytes).
std::string BmpOf(unsigned char b, unsigned char g, unsigned char r) {
    // 54 bytes of headers and 16 of pixels. A row of two pixels is 6 bytes, but BMP rows are
    // padded to a multiple of four, so each takes 8.
    std::string bmp(70, '\0');
    // Writes a 32-bit number with its low byte first, as the BMP format requires, whatever the
    // byte order of the machine.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) bmp[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    bmp[0] = 'B', bmp[1] = 'M';
    put32(2, 70);
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    put32(22, 2);
    bmp[26] = 1;
    bmp[28] = 24;
    put32(34, 16);
    for (std::size_t row = 0; row < 2; ++row)
        for (std::size_t col = 0; col < 2; ++col) {
            const std::size_t at = 54 + row * 8 + col * 3;
            bmp[at] = static_cast<char>(b), bmp[at + 1] = static_cast<char>(g), bmp[at + 2] = static_cast<char>(r);
        }
    return bmp;
}

// Starts inside out, with left and top larger than any page used here and right and bottom at -1,
// so the first match sets all four sides. The sides are inclusive, and a count of 0 means that
// nothing matched.
struct TBox {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1, count = 0;
};

template <class F> TBox BoxOf(const TBitmapPage& page, F match) {
    TBox box;
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x)
            if (match(x, y)) {
                box.left = std::min(box.left, x), box.top = std::min(box.top, y);
                box.right = std::max(box.right, x), box.bottom = std::max(box.bottom, y);
                ++box.count;
            }
    return box;
}

// 8 pixels a millimetre on a 400 × 320 page: the sheet's centre at (200, 160).
constexpr TPaperView kView{8, 200, 160};

TEST(WinPainter, EachKindOfItemLandsWhereTheListPutsItInItsColour) {
    TDisplayList list;
    // The pattern is 2 mm on and 1 mm off, 16 and 8 pixels with kView; the second line uses it.
    list.Dashes.push_back({2, 1});
    list.Items.push_back(Line(-20, 15, 20, 15, kRed, 0.5f));             // y 40, x 40..360
    list.Items.push_back(Line(-20, 10, 20, 10, kMagenta, 0.25f, 1));     // y 80, dashed 16 on, 8 off
    TDisplayItem solid;
    solid.Kind = TItemKind::Polygon;
    solid.Colour = kGreen;
    solid.p[0] = {-20, -5}, solid.p[1] = {-10, -5}, solid.p[2] = {-10, -15}, solid.p[3] = {-20, -15};
    list.Items.push_back(solid);                                        // x 40..120, y 200..280
    TDisplayItem circle;
    circle.Kind = TItemKind::Arc;
    circle.Full = true;
    circle.p[0] = {-2, 0};
    circle.rx = circle.ry = 3;
    circle.Width = 0.25f;
    list.Items.push_back(circle);                                       // black, centre (184, 160), radius 24
    TDisplayImage image;
    // The origin is the image's lower left corner: (10, 0) is pixel (280, 160), and the image
    // reaches 64 pixels to the right and 32 up.
    image.Origin = {10, 0};
    image.WidthMm = 8, image.HeightMm = 4;
    list.Images.push_back(image);                                       // x 280..344, y 128..160
    TDisplayItem placed;
    placed.Kind = TItemKind::Image;
    list.Items.push_back(placed);
    AddText(list, u"図面AB", {0, -15}, 5, 20, 0);                         // baseline y 280 from x 200, 40 high

    TBitmapPage page(400, 320);
    TWinPainter painter;
    // The picture's bytes are handed over before painting, apart from the list, which holds only
    // the place and the size. Its colour is R 200, G 200, B 0, used by nothing else on the page.
    painter.ImagesSet({TImageBytes{BmpOf(0, 200, 200), "image/bmp"}});
    const TPaintCounts counts = painter.Paint(page.Dc(), list, kView);
    EXPECT_EQ(counts.Painted, list.Items.size());

    // The 0.5 mm line is 4 pixels wide at 8 pixels a millimetre, and red along its length.
    int redRows = 0;
    // Counts the red pixels down one column. 0.5 mm is 4 pixels, and one more or less is allowed
    // for the edges.
    for (int y = 20; y < 60; ++y) redRows += page.Red(200, y) ? 1 : 0;
    EXPECT_GE(redRows, 3);
    EXPECT_LE(redRows, 5);
    EXPECT_TRUE(page.Red(60, 40) && page.Red(340, 40));
    EXPECT_FALSE(page.Red(20, 40) || page.Red(380, 40)) << "the line ends where it ends";

    // The dashed line breaks: 40 mm of 2 mm dashes and 1 mm gaps is about 13 dashes.
    int dashes = 0;
    // Counts the changes from not magenta to magenta, one for each dash. The line is 320 pixels
    // long and a dash with its gap takes 24, which gives about 13.3; the first dash may already be
    // running at x 40 and go uncounted.
    for (int x = 41; x < 360; ++x) dashes += page.Magenta(x, 80) && !page.Magenta(x - 1, 80) ? 1 : 0;
    EXPECT_GE(dashes, 11);
    EXPECT_LE(dashes, 15);

    EXPECT_TRUE(page.Green(80, 240));
    // Two opposite corners, two pixels inside, show that the square is filled to its edges; the
    // white points below lie ten pixels outside it.
    EXPECT_TRUE(page.Green(42, 202) && page.Green(118, 278));
    EXPECT_TRUE(page.White(80, 190) && page.White(130, 240));

    // The top is at y 160 - 3 * 8 = 136. The thin outline may settle one pixel above or below.
    EXPECT_TRUE(page.Dark(184, 136) || page.Dark(184, 135) || page.Dark(184, 137)) << "the circle's top";
    EXPECT_TRUE(page.White(184, 160)) << "an arc is not filled";

    EXPECT_TRUE(page.B(312, 144) < 60 && page.G(312, 144) > 160 && page.R(312, 144) > 160)
        << "the image in its own colour: " << page.R(312, 144) << "," << page.G(312, 144) << "," << page.B(312, 144);

    // The text stands on its baseline from its origin and stretches along its 20 mm text line.
    const TBox text = BoxOf(page, [&](int x, int y) { return page.Blue(x, y); });
    // The baseline is at y 280, the 5 mm height reaches up 40 pixels to y 240, and the 20 mm
    // length ends at x 360. The limits leave room for the blank margins of the glyphs.
    EXPECT_GT(text.count, 200);
    EXPECT_GE(text.left, 198);
    EXPECT_LE(text.left, 215);
    EXPECT_GE(text.right, 340);
    EXPECT_LE(text.right, 362);
    EXPECT_LE(text.bottom, 284);
    EXPECT_GE(text.top, 236);
}

// As text, and filled as its glyphs' outlines (for a printer's driver that stretches no text).
TEST(WinPainter, TextsTurnAnticlockwiseAboutTheirOriginAndTakeTheirStoredLength) {
    struct TCase {
        float angle, length;
        TBox within; // the pixels of the text lie inside
        int along;   // at least this many pixels of its length show
    };
    // 4 mm high (32 pixels), 16 mm long (128 pixels) or stretched to 32 mm, from the sheet's
    // centre (200, 160). Stretched, the cells widen and the glyphs keep their size: the first from
    // 2.6 mm, the last to 30.7 mm.
    const TCase cases[] = {{0, 16, {198, 126, 330, 164}, 100},
                           {90, 16, {166, 30, 204, 162}, 100},
                           {180, 16, {70, 156, 202, 194}, 100},
                           {0, 32, {198, 126, 458, 164}, 215}};
    for (const bool outlines : {false, true})
        for (const TCase& c : cases) {
            TDisplayList list;
            AddText(list, u"寸法ABC", {0, 0}, 4, c.length, c.angle);
            TBitmapPage page(480, 320);
            TWinPainter painter;
            painter.TextsAsOutlines(outlines);
            painter.Paint(page.Dc(), list, kView);
            const TBox box = BoxOf(page, [&](int x, int y) { return page.Blue(x, y); });
            SCOPED_TRACE(testing::Message() << (outlines ? "outlines " : "text ") << c.angle << " " << c.length);
            EXPECT_GT(box.count, 100);
            EXPECT_GE(box.left, c.within.left);
            EXPECT_GE(box.top, c.within.top);
            EXPECT_LE(box.right, c.within.right);
            EXPECT_LE(box.bottom, c.within.bottom);
            // The text line is neither cut short nor left at the font's own width.
            EXPECT_GT(c.angle == 90 ? box.bottom - box.top : box.right - box.left, c.along);
        }
}

// Each character at the centre of the cell the display list gives it: a full-width square, a
// half-width bar (half the width and half the spacing) and another square, 8 mm wide, 8 mm apart.
TEST(WinPainter, EachCharacterAtItsCellsCentre) {
    for (const bool outlines : {false, true}) {
        TDisplayList list;
        AddText(list, u"■|■", {-20, -4}, 8, 0, 0);
        list.Texts[0].Spacing = 8;
        list.Chars.clear();
        PlaceTextChars(list, list.Texts[0]);
        TBitmapPage page(400, 320);
        TWinPainter painter;
        painter.TextsAsOutlines(outlines);
        painter.Paint(page.Dc(), list, kView);
        // The columns with ink, in runs: one run a character.
        std::vector<double> centres;
        int from = -1;
        for (int x = 0; x <= page.Width(); ++x) {
            bool ink = false;
            for (int y = 0; x < page.Width() && y < page.Height() && !ink; ++y) ink = page.Blue(x, y);
            if (ink && from < 0) from = x;
            if (!ink && from >= 0) {
                centres.push_back((from + x - 1) / 2.0);
                from = -1;
            }
        }
        SCOPED_TRACE(outlines ? "outlines" : "text");
        ASSERT_EQ(centres.size(), 3u);
        const double cells[] = {4, 18, 28}; // the centres of ■ [0, 8], | [16, 20], ■ [24, 32]
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(centres[k], kView.X(-20 + cells[k]), 4) << k;
    }
}

// A printer's resolution: widths stay in millimetres, colours exact, black stays grey.
TEST(WinPainter, AtPrinterResolutionWidthsStayMillimetresAndColoursAreExact) {
    // 600 dots an inch is about 23.62 pixels a millimetre, so the page of 945 × 709 pixels covers
    // 40 × 30 mm.
    constexpr double kPxPerMm = 600 / 25.4;
    // 40 × 30 mm of a 600 dpi page, the sheet's centre in its middle.
    TBitmapPage page(945, 709);
    const TPaperView view{kPxPerMm, 472, 354};
    TDisplayList list;
    list.Items.push_back(Line(-15, 10, 15, 10, 0, 0.18f)); // y 118
    list.Items.push_back(Line(-15, 5, 15, 5, 0, 0.5f));    // y 236
    TDisplayItem solid;
    solid.Kind = TItemKind::Polygon;
    solid.Colour = 0x3366CC; // red CC, green 66, blue 33
    solid.p[0] = {-15, -2}, solid.p[1] = {-5, -2}, solid.p[2] = {-5, -12}, solid.p[3] = {-15, -12};
    list.Items.push_back(solid);
    TWinPainter painter;
    painter.Paint(page.Dc(), list, view);

    // The ink across a line, in pixels of full black: its width on the device.
    const auto ink = [&](int x, int y0, int y1) {
        double sum = 0;
        for (int y = y0; y < y1; ++y) sum += (255 - page.G(x, y)) / 255.0;
        return sum;
    };
    // Three places along the lines, so a width that varies would be found. Each range of rows
    // holds just one of the two lines, at y 118 and y 236.
    for (const int x : {200, 472, 700}) {
        EXPECT_NEAR(ink(x, 90, 150), 0.18 * kPxPerMm, 0.5) << "0.18 mm at x " << x;
        EXPECT_NEAR(ink(x, 200, 270), 0.5 * kPxPerMm, 0.5) << "0.5 mm at x " << x;
    }
    // The point lies well inside the square, which covers about x 118 to 354 and y 401 to 638, so
    // no edge is mixed in and the colour can be compared exactly.
    EXPECT_EQ(page.R(200, 520), 0xCC);
    EXPECT_EQ(page.G(200, 520), 0x66);
    EXPECT_EQ(page.B(200, 520), 0x33);
}

TEST(WinPainter, BlackItemsOfEveryKindLeaveNoColouredPixel) {
    TDisplayList list;
    // The items are slanted, curved or turned, because such edges are where smoothing produces
    // in-between shades.
    list.Items.push_back(Line(-20, 15, 20, 13, 0, 0.18f));
    TDisplayItem arc;
    arc.Kind = TItemKind::Arc;
    arc.p[0] = {-5, 0};
    arc.rx = 6, arc.ry = 3, arc.tilt = 0.3f, arc.start = 0, arc.sweep = 4;
    arc.Width = 0.3f;
    list.Items.push_back(arc);
    TDisplayItem dot;
    dot.Kind = TItemKind::Point;
    dot.p[0] = {12, 3};
    dot.rx = 0.4f;
    list.Items.push_back(dot);
    AddText(list, u"図面ABC寸法", {-18, -12}, 4, 30, 7);
    // AddText makes its item blue, so all colours are set to black after the list is complete.
    for (TDisplayItem& item : list.Items) item.Colour = 0;
    TBitmapPage page(400, 320);
    TWinPainter painter;
    painter.Paint(page.Dc(), list, kView);
    const TBox dark = BoxOf(page, [&](int x, int y) { return page.Dark(x, y); });
    // Without this check an empty page would pass the colour test below.
    EXPECT_GT(dark.count, 300) << "the items were painted";
    const TBox coloured = BoxOf(page, [&](int x, int y) {
        const int r = page.R(x, y), g = page.G(x, y), b = page.B(x, y);
        // For a pure grey the three channels are equal. A difference above 8 means a tint, such as
        // the coloured fringes that ClearType smoothing leaves on text.
        return std::max({r, g, b}) - std::min({r, g, b}) > 8;
    });
    EXPECT_EQ(coloured.count, 0) << "first at " << coloured.left << "," << coloured.top;
}

TEST(WinPainter, ItemsTooSmallToSeeBecomePixelsAndItemsOffThePageAreLeftOut) {
    TDisplayList list;
    // The line is 0.01 * 8 = 0.08 pixels long each way, too small to draw as a line, but it must
    // still leave a mark.
    list.Items.push_back(Line(0, 0, 0.01f, 0.01f, kRed, 0.01f)); // under a pixel at 8 pixels a millimetre
    list.Items.push_back(Line(100, 100, 120, 100, kRed, 0.5f));  // beyond the page
    TBitmapPage page(400, 320);
    TWinPainter painter;
    const TPaintCounts counts = painter.Paint(page.Dc(), list, kView);
    // The tiny line is counted as merged, not painted. The other one starts at x 200 + 100 * 8 =
    // 1000, far off the page, and appears in neither count.
    EXPECT_EQ(counts.Painted, 0u);
    EXPECT_EQ(counts.Merged, 1u);
    // The line runs from y 160 to 159.92, right at the border of two rows, so either row may take
    // the pixel.
    EXPECT_TRUE(page.Red(200, 159) || page.Red(200, 160));
}

} // namespace
} // namespace tintora::test
