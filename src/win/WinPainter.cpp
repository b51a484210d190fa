#include "WinPainter.h"

#include <objidl.h>
#include <shlwapi.h>

#include <gdiplus.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>
#include <tuple>

namespace tintora {
namespace {

namespace gp = Gdiplus;

// Items smaller than this on the device become single pixels instead of being drawn.
constexpr double kTinyPx = 1.0;
// Texts lower than this are a hairline along their text line.
constexpr double kTinyTextPx = 3.0;
// A bold or italic character from a regular face: stroked this thick (in its height), slanted this much.
constexpr double kBoldStroke = 0.03;
constexpr gp::REAL kItalicSlant = 0.2126f;
// An image with more pixels than this is left out: its copy would not fit in the memory.
constexpr std::uint64_t kMaxImagePixels = 64u << 20;

// Tried from left to right when a text's own face is not installed; the first one found is used.
constexpr std::array<std::u16string_view, 5> kGothicFaces = {u"Noto Sans CJK JP", u"IPAexGothic", u"IPAGothic",
                                                             u"MS Gothic", u"ＭＳ ゴシック"};
// The same for names that MinchoName recognises, so a serif text does not turn into a sans-serif
// one.
constexpr std::array<std::u16string_view, 5> kMinchoFaces = {u"Noto Serif CJK JP", u"IPAexMincho", u"IPAMincho",
                                                             u"MS Mincho", u"ＭＳ 明朝"};

// GDI+ is started once and left running: bitmaps and font families live as long as their painters,
// which may be static or outlive any one window.
bool GdiplusReady() {
    // A failed start is remembered too and not tried again: Paint then returns zero counts and
    // ImagesSet stores empty entries.
    static const bool ready = [] {
        gp::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        return gp::GdiplusStartup(&token, &input, nullptr) == gp::Ok;
    }();
    return ready;
}

// The view need not end in a terminator, so callers pass a length along or a view of a whole
// string.
const WCHAR* Wide(std::u16string_view text) {
    return reinterpret_cast<const WCHAR*>(text.data());
}

// The colour is 0x00BBGGRR with red in the low byte, so 0x000000FF gives pure red; the top byte is
// ignored and the result is opaque.
gp::Color Printed(std::uint32_t c) {
    return gp::Color(255, static_cast<BYTE>(c & 0xFF), static_cast<BYTE>((c >> 8) & 0xFF),
                     static_cast<BYTE>((c >> 16) & 0xFF));
}

std::unique_ptr<gp::FontFamily> InstalledFamily(std::u16string_view name) {
    if (name.empty()) return nullptr;
    // FontFamily reads up to a terminator, which a view does not promise, hence the copy.
    const std::u16string face(name);
    auto family = std::make_unique<gp::FontFamily>(Wide(face));
    if (family->GetLastStatus() != gp::Ok || !family->IsAvailable()) return nullptr;
    return family;
}

// Compares case as written: "Mincho" and "mincho" match, but a name in capitals falls to the
// Gothic faces.
bool MinchoName(std::u16string_view name) {
    return name.find(u"明朝") != std::u16string_view::npos || name.find(u"Mincho") != std::u16string_view::npos ||
           name.find(u"mincho") != std::u16string_view::npos;
}

// A copy held in memory: a bitmap decoded from a stream reads that stream as long as it lives.
std::unique_ptr<gp::Bitmap> Decode(const std::string& bytes) {
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    if (!stream) return nullptr;
    std::unique_ptr<gp::Bitmap> copy;
    {
        // The inner scope destroys the decoded bitmap before its stream is released below.
        std::unique_ptr<gp::Bitmap> decoded(gp::Bitmap::FromStream(stream));
        if (decoded && decoded->GetLastStatus() == gp::Ok) {
            const UINT w = decoded->GetWidth(), h = decoded->GetHeight();
            // The product is taken in 64 bits so that large sides cannot wrap around past the
            // limit. 8192 by 8192 is exactly the limit and still passes; at four bytes a pixel
            // that copy takes 256 MiB.
            if (w > 0 && h > 0 && static_cast<std::uint64_t>(w) * h <= kMaxImagePixels) {
                copy = std::make_unique<gp::Bitmap>(static_cast<INT>(w), static_cast<INT>(h), PixelFormat32bppPARGB);
                gp::Graphics g(copy.get());
                // The explicit width and height make the copy pixel for pixel; without them GDI+
                // would size the image by the resolution stored in it.
                g.DrawImage(decoded.get(), 0, 0, static_cast<INT>(w), static_cast<INT>(h));
            }
        }
    }
    stream->Release();
    if (copy && copy->GetLastStatus() != gp::Ok) copy.reset();
    return copy;
}

// One stroke style: colour, width in eighths of a device pixel, dash.
using TStyleKey = std::tuple<std::uint32_t, long, std::uint16_t>;

// Turns a style key back into a pen. A width of 20 eighths gives 2.5 pixels, and anything under 8
// is raised to one pixel so that thin lines stay visible.
std::unique_ptr<gp::Pen> StrokePen(const TDisplayList& list, const TStyleKey& key, double scale) {
    const float widthPx = std::max(static_cast<float>(std::get<1>(key)) / 8.0f, 1.0f);
    auto pen = std::make_unique<gp::Pen>(Printed(std::get<0>(key)), widthPx);
    pen->SetLineCap(gp::LineCapRound, gp::LineCapRound, gp::DashCapRound);
    pen->SetLineJoin(gp::LineJoinRound);
    const std::uint16_t dash = std::get<2>(key);
    // Dash 0, a number beyond the list and an empty pattern all leave the pen solid.
    if (dash > 0 && dash < list.Dashes.size() && !list.Dashes[dash].empty()) {
        // GDI+ measures dashes in pen widths; an odd list repeats to make on-off pairs, as SVG's does.
        std::vector<gp::REAL> pattern;
        // An odd pattern such as 3, 1, 2 goes in twice as 3, 1, 2, 3, 1, 2. With a scale of 4 and
        // a pen 2 pixels wide, a dash of 3 becomes 6 pen widths; the floor of 0.1 keeps the
        // entries positive, as GDI+ requires.
        for (int round = 0; round < (list.Dashes[dash].size() % 2 == 1 ? 2 : 1); ++round)
            for (float v : list.Dashes[dash])
                pattern.push_back(std::max(static_cast<gp::REAL>(v * scale / widthPx), 0.1f));
        pen->SetDashPattern(pattern.data(), static_cast<INT>(pattern.size()));
    }
    return pen;
}

} // namespace

TWinPainter::TWinPainter() {
    GdiplusReady();
}

TWinPainter::~TWinPainter() = default;

void TWinPainter::ImagesSet(const std::vector<std::optional<TImageBytes>>& images) {
    images_.clear();
    // An image that is absent or cannot be decoded still takes its place as a null entry, so that
    // the indexes in the display list keep pointing at the right image.
    for (const auto& bytes : images) images_.push_back(bytes && GdiplusReady() ? Decode(bytes->Bytes) : nullptr);
}

void TWinPainter::TextsAsOutlines(bool outlines) {
    textsAsOutlines_ = outlines;
}

// Looks for the named face, then the Mincho or Gothic list, then the generic sans-serif, so there
// is a family to return for an unknown name too. The outcome is kept by the requested name, even
// when nothing was found, so the search runs once for each name. The painter owns the family
// returned.
const gp::FontFamily& TWinPainter::Family(const std::u16string& name) {
    auto found = families_.find(name);
    if (found == families_.end()) {
        std::unique_ptr<gp::FontFamily> family = InstalledFamily(name);
        if (!family)
            for (std::u16string_view face : MinchoName(name) ? kMinchoFaces : kGothicFaces)
                if ((family = InstalledFamily(face))) break;
        found = families_.emplace(name, std::move(family)).first;
    }
    if (found->second) return *found->second;
    // GenericSansSerif hands out an object shared by GDI+, so a clone is kept instead of the
    // object itself.
    if (!fallback_) fallback_.reset(gp::FontFamily::GenericSansSerif()->Clone());
    return *fallback_;
}

TPaintCounts TWinPainter::Paint(HDC dc, const TDisplayList& list, const TPaperView& v) {
    TPaintCounts counts;
    RECT clip{};
    if (!GdiplusReady() || GetClipBox(dc, &clip) == ERROR || IsRectEmpty(&clip)) return counts;
    gp::Graphics g(dc);
    g.SetPageUnit(gp::UnitPixel);
    g.SetSmoothingMode(gp::SmoothingModeAntiAlias);
    // Pixel (i, j) covers [i, i + 1] × [j, j + 1], as in SVG.
    g.SetPixelOffsetMode(gp::PixelOffsetModeHalf);
    g.SetTextRenderingHint(gp::TextRenderingHintAntiAlias);
    g.SetInterpolationMode(gp::InterpolationModeHighQualityBilinear);
    const double left = clip.left - 2, top = clip.top - 2, right = clip.right + 2, bottom = clip.bottom + 2;
    auto outside = [&](double x0, double y0, double x1, double y1) {
        return x1 < left || x0 > right || y1 < top || y0 > bottom;
    };

    std::map<TStyleKey, std::unique_ptr<gp::Pen>> pens;
    std::map<std::uint32_t, std::unique_ptr<gp::SolidBrush>> brushes;
    auto penOf = [&](const TDisplayItem& item) -> gp::Pen& {
        const TStyleKey key{item.Colour, std::lround(item.Width * v.Scale * 8), item.Dash};
        auto& pen = pens[key];
        if (!pen) pen = StrokePen(list, key, v.Scale);
        return *pen;
    };
    auto brushOf = [&](std::uint32_t colour) -> gp::SolidBrush& {
        auto& brush = brushes[colour];
        if (!brush) brush = std::make_unique<gp::SolidBrush>(Printed(colour));
        return *brush;
    };
    auto tiny = [&](double x, double y, std::uint32_t colour) {
        ++counts.Merged;
        g.FillRectangle(&brushOf(colour), static_cast<INT>(std::floor(x)), static_cast<INT>(std::floor(y)), 1, 1);
    };
    const gp::StringFormat& typographic = *gp::StringFormat::GenericTypographic();
    std::vector<TDisplayChar> space; // a plain text's characters

    for (const TDisplayItem& item : list.Items) {
        switch (item.Kind) {
        case TItemKind::Line: {
            const double ax = v.X(item.p[0].x), ay = v.Y(item.p[0].y), bx = v.X(item.p[1].x), by = v.Y(item.p[1].y);
            const double w = item.Width * v.Scale;
            if (outside(std::min(ax, bx) - w, std::min(ay, by) - w, std::max(ax, bx) + w, std::max(ay, by) + w)) break;
            if (std::fabs(ax - bx) < kTinyPx && std::fabs(ay - by) < kTinyPx && w < kTinyPx) {
                tiny(ax, ay, item.Colour);
                break;
            }
            ++counts.Painted;
            g.DrawLine(&penOf(item), gp::PointF(static_cast<gp::REAL>(ax), static_cast<gp::REAL>(ay)),
                       gp::PointF(static_cast<gp::REAL>(bx), static_cast<gp::REAL>(by)));
            break;
        }
        case TItemKind::Arc: {
            const double cx = v.X(item.p[0].x), cy = v.Y(item.p[0].y);
            const double r = std::max(std::fabs(item.rx), std::fabs(item.ry)) * v.Scale + item.Width * v.Scale;
            if (outside(cx - r, cy - r, cx + r, cy + r)) break;
            if (r < kTinyPx) {
                tiny(cx, cy, item.Colour);
                break;
            }
            ++counts.Painted;
            const double sweep = item.Full ? 2 * std::numbers::pi : item.sweep;
            const int segments = std::clamp(static_cast<int>(r * std::fabs(sweep) / 3), 8, 720);
            std::vector<gp::PointF> curve;
            curve.reserve(static_cast<std::size_t>(segments) + 1);
            const double ct = std::cos(item.tilt), st = std::sin(item.tilt);
            for (int k = 0; k <= segments; ++k) {
                const double t = item.start + sweep * k / segments;
                const double u = item.rx * std::cos(t), w = item.ry * std::sin(t);
                curve.emplace_back(static_cast<gp::REAL>(v.X(item.p[0].x + ct * u - st * w)),
                                   static_cast<gp::REAL>(v.Y(item.p[0].y + st * u + ct * w)));
            }
            if (item.Full)
                g.DrawPolygon(&penOf(item), curve.data(), segments);
            else
                g.DrawLines(&penOf(item), curve.data(), static_cast<INT>(curve.size()));
            break;
        }
        case TItemKind::Point: {
            const double cx = v.X(item.p[0].x), cy = v.Y(item.p[0].y), r = item.rx * v.Scale;
            if (outside(cx - r, cy - r, cx + r, cy + r)) break;
            if (r < kTinyPx) {
                tiny(cx, cy, item.Colour);
                break;
            }
            ++counts.Painted;
            g.FillEllipse(&brushOf(item.Colour), static_cast<gp::REAL>(cx - r), static_cast<gp::REAL>(cy - r),
                          static_cast<gp::REAL>(2 * r), static_cast<gp::REAL>(2 * r));
            break;
        }
        case TItemKind::Polygon: {
            std::array<gp::PointF, 4> quad;
            double x0 = right, y0 = bottom, x1 = left, y1 = top;
            for (std::size_t k = 0; k < 4; ++k) {
                const double x = v.X(item.p[k].x), y = v.Y(item.p[k].y);
                quad[k] = gp::PointF(static_cast<gp::REAL>(x), static_cast<gp::REAL>(y));
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
            if (outside(x0, y0, x1, y1)) break;
            ++counts.Painted;
            g.FillPolygon(&brushOf(item.Colour), quad.data(), 4);
            break;
        }
        case TItemKind::Text: {
            if (item.Index >= list.Texts.size()) break;
            const TDisplayText& t = list.Texts[item.Index];
            const std::span<const TDisplayChar> chars = TextChars(list, t, space);
            if (chars.empty()) break;
            const double x = v.X(t.Origin.x), y = v.Y(t.Origin.y);
            const TDisplayChar& last = chars.back();
            const double length = std::max<double>(t.Length, last.x + last.Cell) * v.Scale;
            const double height = t.Height * v.Scale, reach = std::max(length, height);
            if (outside(x - reach, y - reach, x + reach, y + reach)) break;
            const double angle = t.Angle * std::numbers::pi / 180;
            if (height < kTinyTextPx) {
                ++counts.Merged;
                gp::Pen hairline(Printed(item.Colour), 1.0f);
                g.DrawLine(&hairline, static_cast<gp::REAL>(x), static_cast<gp::REAL>(y),
                           static_cast<gp::REAL>(x + std::cos(angle) * length),
                           static_cast<gp::REAL>(y - std::sin(angle) * length));
                break;
            }
            const gp::FontFamily& family = Family(t.FontName);
            gp::StringFormat format(&typographic);
            format.SetFormatFlags(format.GetFormatFlags() | gp::StringFormatFlagsNoWrap |
                                  gp::StringFormatFlagsMeasureTrailingSpaces);
            ++counts.Painted;
            const gp::GraphicsState state = g.Save();
            g.TranslateTransform(static_cast<gp::REAL>(x), static_cast<gp::REAL>(y));
            g.RotateTransform(-t.Angle);
            gp::Matrix axes;
            g.GetTransform(&axes);
            // Each character at its cell's centre, in the family's bold or italic face where it has
            // one, else the regular face stroked or slanted.
            std::unique_ptr<gp::Font> font;
            double fontPx = -1;
            INT fontStyle = -1;
            bool strokeBold = false, slant = false;
            for (const TDisplayChar& c : chars) {
                const double px = c.Height * v.Scale;
                if (px <= 0) continue;
                INT wanted = gp::FontStyleRegular;
                if (c.Style & kCharBold) wanted |= gp::FontStyleBold;
                if (c.Style & kCharItalic) wanted |= gp::FontStyleItalic;
                INT style = wanted;
                if (!family.IsStyleAvailable(style)) style &= ~gp::FontStyleItalic;
                if (!family.IsStyleAvailable(style)) style &= ~gp::FontStyleBold;
                if (!font || px != fontPx || style != fontStyle) {
                    font = std::make_unique<gp::Font>(&family, static_cast<gp::REAL>(px), style, gp::UnitPixel);
                    fontPx = px;
                    fontStyle = style;
                }
                if (font->GetLastStatus() != gp::Ok) continue;
                strokeBold = (wanted & gp::FontStyleBold) && !(style & gp::FontStyleBold);
                slant = (wanted & gp::FontStyleItalic) && !(style & gp::FontStyleItalic);
                std::u16string ch;
                if (c.Ch >= 0x10000) {
                    ch += static_cast<char16_t>(0xD800 + ((c.Ch - 0x10000) >> 10));
                    ch += static_cast<char16_t>(0xDC00 + ((c.Ch - 0x10000) & 0x3FF));
                } else {
                    ch += static_cast<char16_t>(c.Ch);
                }
                const INT n = static_cast<INT>(ch.size());
                gp::RectF bounds;
                g.SetTransform(&axes);
                g.MeasureString(Wide(ch), n, font.get(), gp::PointF(0, 0), &format, &bounds);
                const double sx = EmAspect(t);
                // The origin is on the baseline; GDI+ places a string by the top of its cell.
                const double ascent =
                    px * family.GetCellAscent(style) / std::max<double>(family.GetEmHeight(style), 1);
                gp::Matrix placed;
                g.GetTransform(&placed);
                placed.Translate(static_cast<gp::REAL>((c.x + c.Cell / 2.0) * v.Scale - bounds.Width * sx / 2),
                                 static_cast<gp::REAL>(-c.y * v.Scale));
                placed.Scale(static_cast<gp::REAL>(sx), 1);
                if (slant) placed.Shear(-kItalicSlant, 0);
                g.SetTransform(&placed);
                const gp::PointF cellTop(0, static_cast<gp::REAL>(-ascent));
                if (textsAsOutlines_ || strokeBold) {
                    gp::GraphicsPath outline;
                    outline.AddString(Wide(ch), n, &family, style, static_cast<gp::REAL>(px), cellTop, &format);
                    g.FillPath(&brushOf(item.Colour), &outline);
                    if (strokeBold) {
                        gp::Pen stroke(Printed(item.Colour), static_cast<gp::REAL>(px * kBoldStroke));
                        g.DrawPath(&stroke, &outline);
                    }
                } else {
                    g.DrawString(Wide(ch), n, font.get(), cellTop, &format, &brushOf(item.Colour));
                }
            }
            g.Restore(state);
            break;
        }
        case TItemKind::Image: {
            if (item.Index >= list.Images.size() || item.Index >= images_.size() || !images_[item.Index]) break;
            const TDisplayImage& image = list.Images[item.Index];
            ++counts.Painted;
            const gp::GraphicsState state = g.Save();
            g.TranslateTransform(static_cast<gp::REAL>(v.X(image.Origin.x)), static_cast<gp::REAL>(v.Y(image.Origin.y)));
            g.RotateTransform(-image.Angle);
            g.DrawImage(images_[item.Index].get(),
                        gp::RectF(0, static_cast<gp::REAL>(-image.HeightMm * v.Scale),
                                  static_cast<gp::REAL>(image.WidthMm * v.Scale),
                                  static_cast<gp::REAL>(image.HeightMm * v.Scale)));
            g.Restore(state);
            break;
        }
        }
    }
    return counts;
}

} // namespace tintora
