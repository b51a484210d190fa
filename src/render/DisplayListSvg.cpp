// SVG of a display list. The sheet's y axis points up, SVG's down: every y is negated, and
// angles turn the other way.

#include "DisplayListSvg.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "TextCodec.h"

namespace tintora {
namespace {

// Turns an arc's tilt from radians into the degrees SVG expects. The angles of texts and images
// are written without it, so they are degrees already.
constexpr double kDegree = 180.0 / std::numbers::pi;

// Collects the document in one string. Each writer returns the object, so markup and values chain
// in a single statement. Nothing tracks open elements or quotes: every caller closes what it
// opened.
class TSvgOut {
public:
    // Moves the string out, so this is the last call on a writer.
    std::string Take() { return std::move(out_); }

    // Appends the characters as they are, without escaping. It is for markup and fixed strings;
    // names and drawing text go through Text().
    TSvgOut& operator<<(std::string_view s) {
        out_ += s;
        return *this;
    }
    // A number with up to three decimals and no trailing zeros.
    TSvgOut& Num(double v) {
        // An infinity or NaN has no form as an SVG number, so it is written as 0.
        if (!std::isfinite(v)) v = 0;
        char buf[32];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::round(v * 1000) / 1000, std::chars_format::fixed, 3);
        // With three fixed decimals a very large value can outgrow the buffer; it then becomes 0
        // as well.
        if (ec != std::errc()) return *this << "0";
        // The three decimals are always present here, so the loop below stops at the point at the
        // latest and never eats zeros of the whole part: 12.5 goes from "12.500" to "12.5", and
        // 100 from "100.000" to "100." and then "100".
        std::string_view s(buf, static_cast<std::size_t>(end - buf));
        while (s.back() == '0') s.remove_suffix(1);
        if (s.back() == '.') s.remove_suffix(1);
        // A small negative value rounds to minus zero: -0.0001 gives "-0.000", trimmed to "-0".
        // Negating a y of 0 ends here too.
        if (s == "-0") s = "0";
        return *this << s;
    }
    TSvgOut& X(float x) { return Num(x); }
    TSvgOut& Y(float y) { return Num(-static_cast<double>(y)); }
    TSvgOut& Colour(std::uint32_t c) {
        static constexpr char kHex[] = "0123456789abcdef";
        // Red is the lowest byte and blue the third, the reverse of the order in which SVG writes
        // them: 0x336699 becomes "#996633". The top byte is ignored.
        const unsigned rgb[3] = {c & 0xFFu, (c >> 8) & 0xFFu, (c >> 16) & 0xFFu};
        out_ += '#';
        for (unsigned v : rgb) {
            out_ += kHex[v >> 4];
            out_ += kHex[v & 15];
        }
        return *this;
    }
    // Text for an attribute or element: XML's special characters escaped, characters XML forbids dropped.
    TSvgOut& Text(std::u16string_view s) {
        // Filtering comes before the conversion, while a forbidden character is still one UTF-16
        // unit. Line breaks are dropped too, as tab is the one control character kept.
        std::u16string clean;
        clean.reserve(s.size());
        for (char16_t c : s)
            if ((c >= 0x20 && c != 0xFFFE && c != 0xFFFF) || c == u'\t') clean += c;
        for (char ch : Utf16ToUtf8(clean)) {
            switch (ch) {
            case '&': out_ += "&amp;"; break;
            case '<': out_ += "&lt;"; break;
            case '>': out_ += "&gt;"; break;
            case '"': out_ += "&quot;"; break;
            case '\'': out_ += "&apos;"; break;
            default: out_ += ch;
            }
        }
        return *this;
    }
    TSvgOut& Base64(const std::string& bytes) {
        static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::size_t i = 0;
        // Every three bytes make four digits of six bits. The test is written as i + 2 < size
        // because size - 2 would wrap around for inputs shorter than two bytes.
        for (; i + 2 < bytes.size(); i += 3) {
            // The casts matter where char is signed: a byte of 0x80 or more would otherwise spread
            // its sign over the higher bits.
            const auto v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
            for (int k = 18; k >= 0; k -= 6) out_ += kDigits[(v >> k) & 63];
        }
        // One or two bytes remain. They are padded with zero bits, and "=" fills the group to
        // four: the single byte "M" (0x4D) gives the digits 19 and 16, so "TQ==".
        if (i < bytes.size()) {
            unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
            if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
            out_ += kDigits[(v >> 18) & 63];
            out_ += kDigits[(v >> 12) & 63];
            out_ += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
            out_ += '=';
        }
        return *this;
    }

private:
    std::string out_;
};

// Adds the line attributes to an element the caller has opened and will close, so it must run
// before the closing "/>".
void Stroke(TSvgOut& o, const TDisplayList& list, const TDisplayItem& item) {
    o << " stroke=\"";
    o.Colour(item.Colour) << "\" stroke-width=\"";
    o.Num(item.Width) << "\"";
    // Dash 0 stands for a solid line, and an index past the table is drawn solid too.
    if (item.Dash > 0 && item.Dash < list.Dashes.size()) {
        o << " stroke-dasharray=\"";
        bool first = true;
        for (float v : list.Dashes[item.Dash]) {
            if (!first) o << " ";
            o.Num(v);
            first = false;
        }
        o << "\"";
    }
}

// The point of the ellipse at parameter t, in sheet axes with y up; callers negate y when writing.
// t is the angle before the circle is squeezed to rx and ry, not the direction seen from the
// centre. With rx 2, ry 1, a tilt of 90 degrees and t = 0, the point lies 2 above the centre.
void EllipsePoint(const TDisplayItem& e, double t, double& x, double& y) {
    const double ct = std::cos(e.tilt), st = std::sin(e.tilt);
    const double u = e.rx * std::cos(t), v = e.ry * std::sin(t);
    x = e.p[0].x + ct * u - st * v;
    y = e.p[0].y + st * u + ct * v;
}

void Arc(TSvgOut& o, const TDisplayList& list, const TDisplayItem& e) {
    // A full ellipse needs its own element: an SVG path arc whose ends coincide draws nothing.
    if (e.Full) {
        o << "<ellipse cx=\"";
        o.X(e.p[0].x) << "\" cy=\"";
        o.Y(e.p[0].y) << "\" rx=\"";
        o.Num(e.rx) << "\" ry=\"";
        o.Num(e.ry) << "\"";
        if (e.tilt != 0) {
            o << " transform=\"rotate(";
            o.Num(-e.tilt * kDegree) << " ";
            o.X(e.p[0].x) << " ";
            o.Y(e.p[0].y) << ")\"";
        }
    } else {
        double x1, y1, x2, y2;
        EllipsePoint(e, e.start, x1, y1);
        EllipsePoint(e, static_cast<double>(e.start) + e.sweep, x2, y2);
        o << "<path d=\"M";
        o.Num(x1) << " ";
        o.Num(-y1) << "A";
        o.Num(e.rx) << " ";
        o.Num(e.ry) << " ";
        // The flags are large-arc and sweep. Large-arc is 1 beyond half a turn, where the shorter
        // of the two possible arcs would be wrong. Sweep stays 0, which is counter-clockwise on
        // the page, the way a positive sweep runs with y up.
        o.Num(-e.tilt * kDegree) << (e.sweep > std::numbers::pi ? " 1 0 " : " 0 0 ");
        o.Num(x2) << " ";
        o.Num(-y2) << "\"";
    }
    Stroke(o, list, e);
    o << "/>\n";
}

// A character XML can carry.
bool XmlChar(char32_t c) {
    return (c >= 0x20 && c != 0xFFFE && c != 0xFFFF) || c == u'\t';
}

// A text in its own axes (its origin, turned by its angle, the glyphs stretched to their width),
// each character placed at its cell's centre in an element of its own: common renderers ignore
// textLength, and librsvg takes only the first of several x positions.
void Text(TSvgOut& o, const TDisplayList& list, const TDisplayItem& item, std::vector<TDisplayChar>& space) {
    // The index is used unchecked; the caller has compared it with the table's size.
    const TDisplayText& t = list.Texts[item.Index];
    const std::span<const TDisplayChar> chars = TextChars(list, t, space);
    if (chars.empty()) return;
    const double ratio = EmAspect(t);
    o << "<text font-size=\"";
    o.Num(t.Height) << "\" font-family=\"";
    if (!t.FontName.empty()) {
        o << "'";
        o.Text(t.FontName) << "', ";
    }
    o << kJapaneseFallbackFonts << "\" fill=\"";
    // SVG applies the transforms from right to left: glyphs are first stretched along the text's
    // own x axis, then turned, then moved to the origin. In another order the stretch would skew a
    // turned text.
    o.Colour(item.Colour) << "\" text-anchor=\"middle\" transform=\"translate(";
    o.X(t.Origin.x) << " ";
    o.Y(t.Origin.y) << ")";
    if (t.Angle != 0) {
        o << " rotate(";
        o.Num(-t.Angle) << ")";
    }
    if (std::fabs(ratio - 1) > 1e-6) {
        o << " scale(";
        o.Num(ratio) << " 1)";
    }
    o << "\" xml:space=\"preserve\">";
    std::u16string ch;
    float y = 0; // the baseline the characters so far left, as a tspan's y holds for those after it
    for (const TDisplayChar& c : chars) {
        // Skipped before its tspan is opened, as Text() would drop the character and leave an
        // empty element. The tracked baseline stays untouched, which is right because nothing was
        // written.
        if (!XmlChar(c.Ch)) continue;
        o << "<tspan x=\"";
        // The scale above also multiplies positions, so x is divided by the ratio beforehand. A
        // cell from 4 to 6 has its centre at 5; with a ratio of 0.5, 10 is written and lands on 5
        // again.
        o.Num((c.x + c.Cell / 2.0) / ratio) << "\"";
        if (c.y != y) {
            o << " y=\"";
            o.Num(-static_cast<double>(c.y)) << "\"";
            y = c.y;
        }
        if (c.Height != t.Height) {
            o << " font-size=\"";
            o.Num(c.Height) << "\"";
        }
        if (c.Style & kCharBold) o << " font-weight=\"bold\"";
        if (c.Style & kCharItalic) o << " font-style=\"italic\"";
        o << ">";
        ch.clear();
        // Characters beyond U+FFFF become a surrogate pair: U+20BB7 leaves 0x10BB7, whose upper
        // part gives 0xD842 and whose low ten bits give 0xDFB7.
        if (c.Ch >= 0x10000) {
            ch += static_cast<char16_t>(0xD800 + ((c.Ch - 0x10000) >> 10));
            ch += static_cast<char16_t>(0xDC00 + ((c.Ch - 0x10000) & 0x3FF));
        } else {
            ch += static_cast<char16_t>(c.Ch);
        }
        o.Text(ch) << "</tspan>";
    }
    o << "</text>\n";
}

void Image(TSvgOut& o, const TDisplayList& list, const TDisplayItem& item) {
    const TDisplayImage& image = list.Images[item.Index];
    const auto bytes = ImageFileBytes(image);
    // Checked before anything is written, so an unreadable image leaves no half-open element.
    if (!bytes) return;
    o << "<image x=\"";
    o.X(image.Origin.x) << "\" y=\"";
    // The origin is the image's lower left corner, while SVG places an image by its upper left. An
    // origin y of 10 and a height of 30 give -40, and the image reaches down to -10. The rotation
    // below still turns about the origin itself.
    o.Num(-static_cast<double>(image.Origin.y) - image.HeightMm) << "\" width=\"";
    o.Num(image.WidthMm) << "\" height=\"";
    o.Num(image.HeightMm) << "\" preserveAspectRatio=\"none\"";
    if (image.Angle != 0) {
        o << " transform=\"rotate(";
        o.Num(-image.Angle) << " ";
        o.X(image.Origin.x) << " ";
        o.Y(image.Origin.y) << ")\"";
    }
    o << " href=\"data:" << bytes->MediaType << ";base64,";
    o.Base64(bytes->Bytes) << "\"/>\n";
}

} // namespace

std::string DisplayListSvg(const TDisplayList& list) {
    TSvgOut o;
    o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    o.Num(list.SheetWidth) << "mm\" height=\"";
    o.Num(list.SheetHeight) << "mm\" viewBox=\"";
    // The sheet's origin is its centre. The view box has the same numbers as the size in
    // millimetres, so one unit is one millimetre: a 420 by 297 sheet gives "-210 -148.5 420 297".
    o.Num(-list.SheetWidth / 2.0) << " ";
    o.Num(-list.SheetHeight / 2.0) << " ";
    o.Num(list.SheetWidth) << " ";
    o.Num(list.SheetHeight) << "\">\n<title>";
    o.Text(list.SheetName) << "</title>\n<rect x=\"";
    o.Num(-list.SheetWidth / 2.0) << "\" y=\"";
    o.Num(-list.SheetHeight / 2.0) << "\" width=\"";
    o.Num(list.SheetWidth) << "\" height=\"";
    o.Num(list.SheetHeight) << "\" fill=\"#ffffff\"/>\n";
    // Defaults for the items: lines and arcs stay unfilled, while points, polygons and texts
    // override the fill with their own colour.
    o << "<g fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
    std::vector<TDisplayChar> chars; // a plain text's characters
    // SVG paints in document order, so later items cover earlier ones.
    for (const TDisplayItem& item : list.Items) {
        switch (item.Kind) {
        case TItemKind::Line:
            o << "<line x1=\"";
            o.X(item.p[0].x) << "\" y1=\"";
            o.Y(item.p[0].y) << "\" x2=\"";
            o.X(item.p[1].x) << "\" y2=\"";
            o.Y(item.p[1].y) << "\"";
            Stroke(o, list, item);
            o << "/>\n";
            break;
        case TItemKind::Arc:
            Arc(o, list, item);
            break;
        case TItemKind::Point:
            o << "<circle cx=\"";
            o.X(item.p[0].x) << "\" cy=\"";
            o.Y(item.p[0].y) << "\" r=\"";
            o.Num(item.rx) << "\" fill=\"";
            o.Colour(item.Colour) << "\"/>\n";
            break;
        case TItemKind::Polygon:
            o << "<polygon points=\"";
            // A polygon item always has four corners.
            for (int k = 0; k < 4; ++k) {
                if (k) o << " ";
                o.X(item.p[k].x) << ",";
                o.Y(item.p[k].y);
            }
            o << "\" fill=\"";
            o.Colour(item.Colour) << "\"/>\n";
            break;
        case TItemKind::Text:
            if (item.Index < list.Texts.size()) Text(o, list, item, chars);
            break;
        case TItemKind::Image:
            if (item.Index < list.Images.size()) Image(o, list, item);
            break;
        }
    }
    o << "</g>\n</svg>\n";
    return o.Take();
}

} // namespace tintora
