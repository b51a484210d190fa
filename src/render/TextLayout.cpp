// Characters in their cells and the control codes of a text.

#include "TextLayout.h"

#include <algorithm>

namespace tintora {
namespace {

// A superscript, subscript or centred character: about half the height (and so half the cell).
constexpr double kSmall = 0.5;
// Where the decorations run, in the text's height above its baseline, and how thick they are.
constexpr double kUnderlineAt = -0.1, kStrikeAt = 0.35;

// Splits a code point from 0x10000 up into the surrogate pair that NextTextChar joins: 0x20BB7
// less 0x10000 is 0x10BB7, which gives 0xD842 and 0xDFB7. A lone surrogate goes through unchanged.
void Append(std::u16string& out, char32_t ch) {
    if (ch >= 0x10000) {
        out += static_cast<char16_t>(0xD800 + ((ch - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((ch - 0x10000) & 0x3FF));
    } else {
        out += static_cast<char16_t>(ch);
    }
}

// A run of underlined or struck-through characters being laid.
struct TDecorationRun {
    bool Open = false;
    double x0 = 0, x1 = 0;
    // Takes both minimum and maximum because an overlay is centred on an earlier character and may
    // reach out on either side of it. The character's x must be set before the call.
    void Cover(const TDisplayChar& c) {
        x0 = Open ? std::min<double>(x0, c.x) : c.x;
        x1 = Open ? std::max<double>(x1, c.x + c.Cell) : c.x + c.Cell;
        Open = true;
    }
    void Close(std::vector<TTextDecoration>& lines, double y) {
        // A run that never opened or has no width leaves no line, so Close may be called without
        // checking first.
        if (Open && x1 > x0) lines.push_back({static_cast<float>(x0), static_cast<float>(x1), static_cast<float>(y)});
        Open = false;
    }
};

} // namespace

// With width 4 and spacing 1, "A漢" gives 0.5·5 + 1·5 = 7.5, less the last character's spacing of
// 1: 6.5. An empty text gives 0.
double TextRuleLength(std::u16string_view text, double width, double spacing) {
    double length = 0, last = 0;
    for (std::size_t i = 0; i < text.size();) {
        const double w = HalfWidthChar(NextTextChar(text, i)) ? 0.5 : 1;
        length += w * (width + spacing);
        last = w * spacing;
    }
    return length - last;
}

void LayOutPlainText(std::u16string_view text, double width, double height, double spacing,
                     std::vector<TDisplayChar>& chars) {
    double pen = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t ch = NextTextChar(text, i);
        const double w = HalfWidthChar(ch) ? 0.5 : 1;
        TDisplayChar& c = chars.emplace_back();
        c.Ch = ch;
        c.x = static_cast<float>(pen);
        c.Cell = static_cast<float>(w * width);
        c.Height = static_cast<float>(height);
        // Half-width characters take half the spacing too, as in TextRuleLength: at width 4 and
        // spacing 1, the cell after an "A" begins at 2.5.
        pen += c.Cell + w * spacing;
    }
}

double LayOutText(std::u16string_view text, bool codes, double width, double height, double spacing,
                  std::vector<TDisplayChar>& chars, std::u16string& printed, std::vector<TTextDecoration>& lines) {
    if (!codes || text.find(u'^') == std::u16string_view::npos) {
        printed += text;
        LayOutPlainText(text, width, height, spacing, chars);
        return TextRuleLength(text, width, spacing);
    }
    // pen is where the next cell begins, end the right edge of the last cell laid; kept apart so
    // that the spacing after the last character does not count in the length.
    double pen = 0, end = 0;
    bool any = false;
    std::uint8_t style = 0;
    bool underline = false, strike = false;
    TDecorationRun under, struck;
    // chars may hold characters of earlier calls, so "none yet" is its size on entry, not 0.
    std::size_t base = chars.size(); // the character that the next overlay sits on; none yet

    // Adds the character without its x, which advance or the centring of an overlay must set. The
    // reference holds only until the next character is added.
    auto place = [&](char32_t ch, double size, double y) -> TDisplayChar& {
        const double w = HalfWidthChar(ch) ? 0.5 : 1;
        TDisplayChar& c = chars.emplace_back();
        c.Ch = ch;
        c.Cell = static_cast<float>(w * width * size);
        c.Height = static_cast<float>(height * size);
        c.y = static_cast<float>(y);
        c.Style = style;
        Append(printed, ch);
        return c;
    };
    // Only the cell shrinks with a small character, not the spacing: a full-width superscript at
    // width 4 and spacing 1 has a cell of 2 and moves pen by 3.
    auto advance = [&](TDisplayChar& c, char32_t ch) {
        const double w = HalfWidthChar(ch) ? 0.5 : 1;
        c.x = static_cast<float>(pen);
        end = pen + c.Cell;
        pen = end + w * spacing;
        any = true;
    };
    auto decorate = [&](const TDisplayChar& c) {
        if (underline) under.Cover(c);
        if (strike) struck.Cover(c);
    };

    for (std::size_t i = 0; i < text.size();) {
        const char32_t ch = NextTextChar(text, i);
        // Only looks at the code; each case steps over it. A ^ at the very end, or before an
        // unknown code, is printed and the next character read afresh, so in "^^u" the first ^
        // prints and ^u acts.
        const char32_t code = codes && ch == u'^' && i < text.size() ? text[i] : 0;
        switch (code) {
        case u'u':
        case u'd':
        case u'c': {
            ++i;
            if (i >= text.size()) break;
            const char32_t next = NextTextChar(text, i);
            // At height 4 the baseline is 2 for ^u, 1 for ^c and 0 for ^d, so the half-height
            // character touches the top, the middle or the bottom.
            const double y = code == u'u' ? height * (1 - kSmall) : code == u'c' ? height * (1 - kSmall) / 2 : 0;
            TDisplayChar& c = place(next, kSmall, y);
            advance(c, next);
            base = chars.size() - 1;
            decorate(c);
            break;
        }
        case u'o':
        case u'w': {
            ++i;
            // The overlaid characters side by side, centred on the character before.
            const std::size_t from = chars.size();
            for (int k = code == u'o' ? 1 : 2; k > 0 && i < text.size(); --k) place(NextTextChar(text, i), 1, 0);
            if (from == chars.size()) break;
            double together = 0;
            for (std::size_t k = from; k < chars.size(); ++k) together += chars[k].Cell;
            // Over a cell of 4 at x 0, one half-width overlay of 2 begins at 0 + 2 - 1 = 1.
            // Neither pen, end nor base changes, so the line grows no longer and a further overlay
            // sits on the same character.
            if (base < from) {
                const TDisplayChar& below = chars[base];
                double x = below.x + below.Cell / 2.0 - together / 2;
                for (std::size_t k = from; k < chars.size(); ++k) {
                    chars[k].x = static_cast<float>(x);
                    x += chars[k].Cell;
                    decorate(chars[k]);
                }
            } else {
                // Nothing to sit on: laid as ordinary characters.
                for (std::size_t k = from; k < chars.size(); ++k) {
                    advance(chars[k], chars[k].Ch);
                    decorate(chars[k]);
                }
                base = chars.size() - 1;
            }
            break;
        }
        case u'!':
        case u'/':
            ++i;
            // Bits add up, so ^! and ^/ together give bold italic, for the characters placed from
            // here on until ^#.
            style |= code == u'!' ? kCharBold : kCharItalic;
            break;
        case u'_':
            ++i;
            underline = true;
            break;
        case u'-':
            ++i;
            strike = true;
            break;
        case u'#':
            ++i;
            style = 0;
            // Close comes before the flags are cleared, since they tell which runs may be open.
            if (underline) under.Close(lines, height * kUnderlineAt);
            if (strike) struck.Close(lines, height * kStrikeAt);
            underline = strike = false;
            break;
        default: {
            // An ordinary character, and a ^ of no known code, printed as they stand.
            TDisplayChar& c = place(ch, 1, 0);
            advance(c, ch);
            base = chars.size() - 1;
            decorate(c);
        }
        }
    }
    // Runs that no ^# ended stop at the end of the text; those already closed add nothing.
    under.Close(lines, height * kUnderlineAt);
    struck.Close(lines, height * kStrikeAt);
    return any ? end : 0;
}

} // namespace tintora
