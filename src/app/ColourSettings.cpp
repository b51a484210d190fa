/*
 * Turns the texts of the settings dialog and of stored settings into printer colours, and answers
 * which colour a pen prints in. EditNumber is the base of the dialog rules: leaving an edit, the
 * range check and the composing of colours all read numbers through it, so they agree on what a
 * text means.
 */
#include "ColourSettings.h"

#include <climits>
#include <cstdint>

#include "FileHelpers.h"

namespace tintora {

// Replaces the whole object, so OutputVersion, PdfMerged and PrintOwnColours return to their
// defaults too.
void TColorSettings::PrtColorDefaultSet() {
    *this = TColorSettings{};
}

std::int32_t TColorSettings::PrtPenColor(int pen, std::int32_t nColorPrint) const {
    // Entry 0 and pens above 8 have no printer colour of their own and give 0, black, as does
    // monochrome mode.
    if (pen < 1 || pen > 8) return 0;
    if (PrtColorMode == 1 || (PrtColorMode == 2 && nColorPrint != 0))
        return PrtColors[static_cast<std::size_t>(pen)];
    return 0;
}

std::int32_t ClampPrtColorMode(std::int32_t mode) {
    return mode < 0 ? 0 : mode > 2 ? 2 : mode;
}

std::int32_t ClampPrtColor(std::int32_t colour) {
    return colour < 0 ? 0 : colour > kPrtColorMax ? kPrtColorMax : colour;
}

int EditNumber(std::u16string_view text) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text.remove_prefix(1);
    }
    if (text.empty()) return 0;
    std::int64_t value = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9') return 0;
        value = value * 10 + (c - u'0');
        // Stops long digit strings before the 64-bit value can overflow. 2147483648 still passes,
        // because with a minus sign it is INT32_MIN; the last line turns it into 0 when positive.
        if (value > std::int64_t{INT32_MAX} + 1) return 0;
    }
    if (negative) value = -value;
    return value < INT32_MIN || value > INT32_MAX ? 0 : static_cast<int>(value);
}

int EditLeave(std::u16string_view text) {
    const int value = EditNumber(text);
    return value < 0 ? 0 : value > 255 ? 255 : value;
}

// Red 255, green 128, blue 0 gives 255 + 32768 = 33023. Parts outside 0 to 255 would spill into
// their neighbours.
std::int32_t ColorCompose(int r, int g, int b) {
    return r + 256 * g + 65536 * b;
}

std::array<int, 3> ColorDecompose(std::int32_t value) {
    return {value % 256, (value / 256) % 256, (value / 65536) % 256};
}

int EditFirstOutOfRange(const std::array<std::u16string, kDialogEdits>& edits) {
    for (int n = 0; n < kDialogEdits; ++n) {
        const int value = EditNumber(edits[static_cast<std::size_t>(n)]);
        if (value < 0 || value > 255) return n;
    }
    return -1;
}

TColorSettings DialogColors(std::int32_t mode, const std::array<std::u16string, kDialogEdits>& edits) {
    TColorSettings colors;
    colors.PrtColorMode = mode;
    // Row 1 reads edits 0 to 2 and row 8 edits 21 to 23. Nothing is clamped here, so
    // EditFirstOutOfRange has to have returned -1 for these edits.
    for (std::size_t k = 1; k <= 8; ++k)
        colors.PrtColors[k] = ColorCompose(EditNumber(edits[3 * k - 3]), EditNumber(edits[3 * k - 2]),
                                           EditNumber(edits[3 * k - 1]));
    return colors;
}

std::optional<std::int32_t> PrtColorFromText(std::string_view text) {
    if (text.size() == 7 && text[0] == '#') {
        std::int32_t rgb = 0;
        for (std::size_t i = 1; i < 7; ++i) {
            const char c = text[i];
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else
                return std::nullopt;
            rgb = rgb * 16 + d;
        }
        // #RRGGBB reads red first; the stored value keeps red in the low byte.
        return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    }
    // The default -1 lies outside the colour range, so a text without a number is refused by the
    // same test as a negative one.
    const std::int32_t value = StrToIntDef(text, -1);
    if (value < 0 || value > kPrtColorMax) return std::nullopt;
    return value;
}

} // namespace tintora
