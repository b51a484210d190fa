/*
 * Picks a pen's print colour from the colour settings and turns outside numbers and text into
 * modes and colours within range.
 */
#include "Unit2Colors.h"

#include "Func_2.h"

namespace tintora {

void TColorSettings::PrtColorDefaultSet() {
    *this = TColorSettings{};
}

std::int32_t TColorSettings::PrtPenColor(int pen, std::int32_t nColorPrint) const {
    if (pen < 1 || pen > 8) return 0;
    // Mode 1 uses the pen's own colour throughout, mode 2 only when nColorPrint is not 0;
    // otherwise the pen prints 0, black.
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

// "#FF8000" gives rgb 0xFF8000 and comes back as 0x0080FF, 33023 in decimal.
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
    // The default -1 is out of range, so text that is no number fails the test below.
    const std::int32_t value = StrToIntDef(text, -1);
    if (value < 0 || value > kPrtColorMax) return std::nullopt;
    return value;
}

} // namespace tintora
