#pragma once

// The colour settings: how the conversion sets the printer colours of pens 1 to 8.
// Colour values are 0x00BBGGRR (red in the low byte), 0 to 0xFFFFFF.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tintora {

constexpr std::int32_t kPrtColorMax = 0xFFFFFF;

struct TColorSettings {
    // 0 monochrome, 1 the chosen colours, 2 by the drawing's colour-print setting.
    std::int32_t PrtColorMode = 0;
    // Indexed by pen colour number 1 to 8, as EntCol is; entry 0 is unused.
    std::array<std::int32_t, 9> PrtColors{0,        0xFFFF00, 0x000000, 0x00FF00, 0x00FFFF,
                                          0xFF00FF, 0xFF0000, 0x808000, 0x0000FF};
    // The file-format version the batch writes (OutputVersions.h); 0 keeps each drawing's own.
    // Kept with the colours because the settings dialog edits both and the batch reads both.
    std::int32_t OutputVersion = 0;
    // "PDF出力" writes one merged PDF of the selected drawings instead of one PDF each.
    bool PdfMerged = false;
    // "印刷" prints each drawing in its own printer colours ("変換前の色で印刷") instead of those
    // of the conversion.
    bool PrintOwnColours = false;

    // Mode 0 and the Jw_cad default printer colours.
    void PrtColorDefaultSet();
    // The printer colour of pen 1 to 8 for a drawing whose colour-print flag is nColorPrint.
    std::int32_t PrtPenColor(int pen, std::int32_t nColorPrint) const;
};

std::int32_t ClampPrtColorMode(std::int32_t mode); // into 0 to 2
std::int32_t ClampPrtColor(std::int32_t colour);   // into 0 to 0xFFFFFF

// The settings dialog's rules, the same in every front-end. Row k (1 to 8) has the edits
// 3k-2, 3k-1 and 3k for red, green and blue; they are indexed 0 to 23 here.
constexpr int kDialogEdits = 24;

// An edit's number: a whole number (an optional sign, digits, spaces around) as a whole; any
// other text, or one beyond the integer range, counts as 0.
int EditNumber(std::u16string_view text);
// What leaving an edit leaves in it: its number within 0 to 255.
int EditLeave(std::u16string_view text);
std::int32_t ColorCompose(int r, int g, int b); // R + 256 G + 65536 B
std::array<int, 3> ColorDecompose(std::int32_t value);
// OK checks the edits in order: the index of the first one outside 0 to 255, or -1.
int EditFirstOutOfRange(const std::array<std::u16string, kDialogEdits>& edits);
// What OK stores: the mode of the checked radio button and the colours of the eight rows.
TColorSettings DialogColors(std::int32_t mode, const std::array<std::u16string, kDialogEdits>& edits);

// "#RRGGBB" or a stored decimal value 0 to 16777215; nothing for any other text.
std::optional<std::int32_t> PrtColorFromText(std::string_view text);

} // namespace tintora
