#pragma once

#include <string>
#include <string_view>

namespace tintora {

// Code page 932 (Windows Shift-JIS) <-> UTF-16, with Windows' own mapping.
// A character that code page 932 cannot represent is encoded as "?"; a byte
// sequence that is not valid code page 932 decodes to U+30FB, as Windows does.
std::u16string Cp932ToUtf16(std::string_view bytes);
std::string Utf16ToCp932(std::u16string_view text);
// The same into a string the caller keeps, so that a hot loop reuses its memory.
void Cp932ToUtf16(std::string_view bytes, std::u16string& out);
void Utf16ToCp932(std::u16string_view text, std::string& out);

// Text as a drawing's document holds it: UTF-16 in which the bytes of a code page 932 string
// that the code page cannot decode are kept, so that the string is written back byte for
// byte. Each such byte is a code point of the reserved private-use block U+F600..U+F7FF, to
// which no code page 932 character decodes:
//   U+F700 + b   the byte b (0x80 to 0xFF) alone, or leading an undecodable pair: one U+30FB
//   U+F600 + b   the byte b (0x40 to 0xFF) trailing such a pair, shown with its lead
// A code unit of that block in a UTF-16 string is held behind the quote U+F600, so that it
// stays the character it was and can never pass for a kept byte.
inline constexpr char16_t kHeldBlockFirst = 0xF600;
inline constexpr char16_t kHeldBlockLast = 0xF7FF;
inline constexpr char16_t kHeldQuote = 0xF600;

// Decodes like Cp932ToUtf16, keeping each undecodable byte as its reserved code point.
void Cp932ToHeldText(std::string_view bytes, std::u16string& out);
// Quotes, in place, the code units of the reserved block in a UTF-16 string just read.
void HoldUtf16Text(std::u16string& text);
// Encodes like Utf16ToCp932, giving kept bytes back as they were; a quoted unit becomes "?".
void HeldTextToCp932(std::u16string_view text, std::string& out);
// The text as characters, for UTF-16 output and for people: each undecodable byte or pair as
// one U+30FB (what Cp932ToUtf16 gives for it), each quoted unit as itself.
std::u16string HeldTextToUtf16(std::u16string_view text);
// False when the text holds nothing of the reserved block, so that it is its own characters.
bool HoldsReservedUnits(std::u16string_view text);

// UTF-8 <-> UTF-16 for the command line and file names; malformed input becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view bytes);
std::string Utf16ToUtf8(std::u16string_view text);

} // namespace tintora
