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

// UTF-8 <-> UTF-16 for the command line and file names; malformed input becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view bytes);
std::string Utf16ToUtf8(std::u16string_view text);

} // namespace tintora
