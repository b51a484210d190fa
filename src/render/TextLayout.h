#pragma once

// A text as Jw_cad prints it, as pure functions over its characters: each character in its cell
// (a half-width one half the width and half the spacing), the control codes inside a text
// (^u ^d ^c ^o ^w, ^! ^/ ^_ ^- until ^#), and the print-time macros (&F, %f, =f, ...) from the
// facts of the drawing's file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tintora {

// A character's style bits.
inline constexpr std::uint8_t kCharBold = 1, kCharItalic = 2;

// A character of a text as it prints, in the text's own axes from its origin (x along its line, y
// across it, up), in mm: its cell, its size, its style. Its glyph sits at the centre of the cell.
struct TDisplayChar {
    char32_t Ch = 0;
    float x = 0;      // the left of its cell
    float y = 0;      // its baseline (above the text's for a superscript)
    float Cell = 0;   // the cell's width
    float Height = 0; // its height (the em's height; the em's width is the text's aspect times it)
    std::uint8_t Style = 0; // kCharBold, kCharItalic
};

// An underline or a strike-through of a run of characters, in the text's axes: from x0 to x1 at y.
struct TTextDecoration {
    float x0 = 0, x1 = 0, y = 0;
};

// A half-width character: a single byte in code page 932 (ASCII and half-width katakana).
inline bool HalfWidthChar(char32_t ch) {
    return ch < 0x80 || (ch >= 0xFF61 && ch <= 0xFF9F);
}

// The next character of UTF-16 text at i (a surrogate pair as one), i moved past it.
inline char32_t NextTextChar(std::u16string_view text, std::size_t& i) {
    const char16_t c = text[i++];
    if (c >= 0xD800 && c < 0xDC00 && i < text.size() && text[i] >= 0xDC00 && text[i] < 0xE000)
        return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i++] - 0xDC00);
    return c;
}

// Jw_cad's length of a text line as stored: each character w·(width + spacing), less the last
// one's w·spacing, w being 1 for a full-width character and 1/2 for a half-width one.
double TextRuleLength(std::u16string_view text, double width, double spacing);

// The characters of text in their cells by the rule alone (no codes), added to chars.
void LayOutPlainText(std::u16string_view text, double width, double height, double spacing,
                     std::vector<TDisplayChar>& chars);

// The characters of text in their cells, a full-width character width × height with spacing
// between, added to chars (their printed characters to printed, underlines and strike-throughs to
// lines); with codes, the control codes act and are never printed. The length of the line: from
// the origin to the end of the last cell.
double LayOutText(std::u16string_view text, bool codes, double width, double height, double spacing,
                  std::vector<TDisplayChar>& chars, std::u16string& printed, std::vector<TTextDecoration>& lines);

// A date and time on the local clock.
struct TLocalDateTime {
    int Year = 2000, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
    int Weekday = 0; // 0 Sunday to 6 Saturday
};

// What the print-time macros read of the drawing's own file.
struct TDrawingFileFacts {
    std::u16string Path;                 // its full path as the user reads it; empty when not known
    std::optional<TLocalDateTime> Saved; // its last modification
};

// The facts of a drawing's file on disk (its absolute path, its modification time).
TDrawingFileFacts DrawingFileFactsOf(const std::filesystem::path& file);

// The text with its print-time macro replaced: only a text of exactly one macro is, and only when
// the facts hold what the macro prints. Whether it was.
bool ReplaceTextMacro(std::u16string& text, const TDrawingFileFacts& file);

} // namespace tintora
