#include "TextCodec.h"

#include <array>
#include <cstdint>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace tintora {
namespace {

constexpr char16_t kUndefinedChar = u'\u30FB';
constexpr char16_t kNoChar = 0xFFFF;    // marks an unmapped table slot
constexpr char16_t kKeptByte = 0xF700;  // + a byte alone or leading an undecodable pair
constexpr char16_t kKeptTrail = 0xF600; // + the byte trailing that pair

bool IsHeldUnit(char16_t c) {
    return c >= kHeldBlockFirst && c <= kHeldBlockLast;
}
bool IsKeptByte(char16_t c) {
    return c >= kKeptByte + 0x80 && c <= kKeptByte + 0xFF;
}
bool IsKeptTrail(char16_t c) {
    return c >= kKeptTrail + 0x40 && c <= kKeptTrail + 0xFF;
}

bool IsLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Both directions as flat tables, filled once from the platform's own converter, so
// that converting a string costs a table lookup per character and no library call.
struct Cp932Tables {
    std::array<char16_t, 256> single{};        // kNoChar: not a character on its own
    std::array<char16_t, 256 * 256> pair{};    // index lead * 256 + trail
    std::array<std::uint16_t, 65536> encode{}; // UTF-16 unit -> byte or lead*256+trail; 0 = none
};

#ifdef _WIN32
char16_t DecodeOne(const unsigned char* bytes, int n) {
    wchar_t out[2];
    int got = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes), n, out, 2);
    return got == 1 ? static_cast<char16_t>(out[0]) : kNoChar;
}
#else
struct IconvHandle {
    iconv_t h;
    IconvHandle(const char* to, const char* from) : h(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (h != reinterpret_cast<iconv_t>(-1)) iconv_close(h);
    }
    bool ok() const { return h != reinterpret_cast<iconv_t>(-1); }
    size_t run(const void* in, size_t inLen, void* out, size_t outLen) {
        iconv(h, nullptr, nullptr, nullptr, nullptr);
        char* ip = const_cast<char*>(static_cast<const char*>(in));
        char* op = static_cast<char*>(out);
        size_t ol = outLen;
        if (iconv(h, &ip, &inLen, &op, &ol) == static_cast<size_t>(-1) || inLen != 0) return 0;
        return outLen - ol;
    }
};
#endif

std::unique_ptr<Cp932Tables> BuildTables() {
    auto t = std::make_unique<Cp932Tables>();
    t->single.fill(kNoChar);
    t->pair.fill(kNoChar);
#ifndef _WIN32
    IconvHandle dec("UTF-16LE", "CP932");
    if (!dec.ok()) {
        // Without a converter only ASCII survives.
        for (int b = 0; b < 0x80; ++b)
            t->single[b] = static_cast<char16_t>(b);
        for (int c = 0; c < 0x80; ++c)
            t->encode[c] = static_cast<std::uint16_t>(c);
        return t;
    }
    auto DecodeOne = [&](const unsigned char* bytes, int n) -> char16_t {
        unsigned char out[8];
        size_t got = dec.run(bytes, static_cast<size_t>(n), out, sizeof out);
        return got == 2 ? static_cast<char16_t>(out[0] | (out[1] << 8)) : kNoChar;
    };
#endif
    // Whatever the platform's table says, no character may decode into the reserved block:
    // there a code point stands for a kept byte.
    auto usable = [](char16_t c) { return IsHeldUnit(c) ? kNoChar : c; };
    for (int b = 0; b < 256; ++b) {
        if (IsLeadByte(static_cast<unsigned char>(b))) continue;
        unsigned char in = static_cast<unsigned char>(b);
        t->single[b] = usable(DecodeOne(&in, 1));
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            unsigned char in[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            t->pair[lead * 256 + trail] = usable(DecodeOne(in, 2));
        }
    }
    // Encoding inverts decoding, so only characters that come back unchanged are encodable: no
    // best-fit substitutes (a wave dash must not silently become a fullwidth tilde). Where a
    // character has several codes the first in code order wins, the NEC-selected IBM rows
    // (lead bytes ED and EE) last: the choice Windows makes.
    auto invert = [&](std::uint16_t code, char16_t c) {
        if (c != kNoChar && c != 0 && t->encode[c] == 0) t->encode[c] = code;
    };
    for (int b = 1; b < 256; ++b)
        if (!IsLeadByte(static_cast<unsigned char>(b)) && t->single[b] != kNoChar)
            invert(static_cast<std::uint16_t>(b), t->single[b]);
    for (bool necSelected : {false, true}) {
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!IsLeadByte(static_cast<unsigned char>(lead)) ||
                (lead == 0xED || lead == 0xEE) != necSelected)
                continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail)
                invert(static_cast<std::uint16_t>(lead << 8 | trail), t->pair[lead * 256 + trail]);
        }
    }
    return t;
}

const Cp932Tables& Tables() {
    // A function-local static: built once, thread-safe, and checked inline on every string.
    static const std::unique_ptr<Cp932Tables> tables = BuildTables();
    return *tables;
}

// An undecodable byte or pair is one U+30FB, or with Keep its bytes as reserved code points.
template <bool Keep> void DecodeCp932(std::string_view bytes, std::u16string& out) {
    // Never more characters than bytes: size once, write through a pointer, cut once.
    out.resize(bytes.size());
    char16_t* o = out.data();
    const Cp932Tables* t = nullptr;
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            *o++ = static_cast<char16_t>(b);
            continue;
        }
        if (!t) t = &Tables();
        char16_t c = kNoChar;
        if (IsLeadByte(b)) {
            if (i + 1 < bytes.size()) {
                auto trail = static_cast<unsigned char>(bytes[i + 1]);
                c = t->pair[b * 256 + trail];
                if (c != kNoChar) {
                    *o++ = c;
                    ++i;
                    continue;
                }
                // An undefined pair with a plausible trail byte is one bad character.
                if (trail >= 0x40 && trail != 0x7F) {
                    if constexpr (Keep) {
                        *o++ = static_cast<char16_t>(kKeptByte + b);
                        *o++ = static_cast<char16_t>(kKeptTrail + trail);
                    } else {
                        *o++ = kUndefinedChar;
                    }
                    ++i;
                    continue;
                }
            }
        } else {
            c = t->single[b];
        }
        if (c != kNoChar)
            *o++ = c;
        else
            *o++ = Keep ? static_cast<char16_t>(kKeptByte + b) : kUndefinedChar;
    }
    out.resize(static_cast<size_t>(o - out.data()));
}

// A character outside the code page is "?", or with Held a kept byte is given back.
template <bool Held> void EncodeCp932(std::u16string_view text, std::string& out) {
    // At most two bytes a character: size once, write through a pointer, cut once.
    out.resize(text.size() * 2);
    char* o = out.data();
    const Cp932Tables* t = nullptr;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c < 0x80) {
            *o++ = static_cast<char>(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            *o++ = '?'; // one character outside the BMP, never in code page 932
            ++i;
            continue;
        }
        if (!t) t = &Tables();
        std::uint16_t code = t->encode[c];
        if (code == 0) {
            if constexpr (Held) {
                if (IsKeptByte(c) || IsKeptTrail(c)) {
                    *o++ = static_cast<char>(c & 0xFF);
                    continue;
                }
                // The quoted unit is of the reserved block, which the code page never holds.
                if (c == kHeldQuote && i + 1 < text.size()) ++i;
            }
            *o++ = '?';
        } else if (code < 0x100) {
            *o++ = static_cast<char>(code);
        } else {
            *o++ = static_cast<char>(code >> 8);
            *o++ = static_cast<char>(code & 0xFF);
        }
    }
    out.resize(static_cast<size_t>(o - out.data()));
}

} // namespace

void Cp932ToUtf16(std::string_view bytes, std::u16string& out) {
    DecodeCp932<false>(bytes, out);
}

void Cp932ToHeldText(std::string_view bytes, std::u16string& out) {
    DecodeCp932<true>(bytes, out);
}

std::u16string Cp932ToUtf16(std::string_view bytes) {
    std::u16string out;
    Cp932ToUtf16(bytes, out);
    return out;
}

void Utf16ToCp932(std::u16string_view text, std::string& out) {
    EncodeCp932<false>(text, out);
}

void HeldTextToCp932(std::u16string_view text, std::string& out) {
    EncodeCp932<true>(text, out);
}

std::string Utf16ToCp932(std::u16string_view text) {
    std::string out;
    Utf16ToCp932(text, out);
    return out;
}

bool HoldsReservedUnits(std::u16string_view text) {
    for (char16_t c : text)
        if (IsHeldUnit(c)) return true;
    return false;
}

void HoldUtf16Text(std::u16string& text) {
    if (!HoldsReservedUnits(text)) return;
    std::u16string held;
    held.reserve(text.size() + 8);
    for (char16_t c : text) {
        if (IsHeldUnit(c)) held.push_back(kHeldQuote);
        held.push_back(c);
    }
    text = std::move(held);
}

std::u16string HeldTextToUtf16(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == kHeldQuote && i + 1 < text.size())
            out.push_back(text[++i]);
        else if (IsKeptByte(c))
            out.push_back(kUndefinedChar);
        else if (!IsKeptTrail(c)) // a trailing byte is shown with its lead
            out.push_back(c);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int extra;
        if (b < 0x80) {
            cp = b;
            extra = 0;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            extra = 3;
        } else {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        if (i + static_cast<size_t>(extra) >= s.size()) {
            out.push_back(u'\uFFFD');
            break;
        }
        bool good = true;
        for (int k = 1; k <= extra; ++k) {
            auto cb = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cb & 0xC0) != 0x80) {
                good = false;
                break;
            }
            cp = (cp << 6) | (cb & 0x3F);
        }
        if (!good || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || (extra == 1 && cp < 0x80) ||
            (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000)) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

} // namespace tintora
