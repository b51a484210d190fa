// Counts and strings in the archive encoding of JWW files.

#include <algorithm>

#include "JwwBinary.h"
#include "JwwReader.h"
#include "JwwWriter.h"
#include "TextCodec.h"

namespace tintora {

namespace {
constexpr std::uint16_t kUtf16Marker = 0xFFFE;
}

// Archive string: byte L (< 0xFF) | 0xFF, u16 L (!= 0xFFFE): L code page 932 bytes;
// 0xFF, u16 0xFFFE, then byte N | 0xFF, u16 N: N UTF-16LE code units.
std::u16string_view TJwwReader::ReadArchiveText(TByteStream& s) {
    std::uint32_t len = bin::Read<std::uint8_t>(s);
    bool utf16 = false;
    if (len == 0xFF) {
        len = bin::Read<std::uint16_t>(s);
        if (len == kUtf16Marker) {
            utf16 = true;
            doc_.MojiEncode = true;
            len = bin::Read<std::uint8_t>(s);
            if (len == 0xFF) len = bin::Read<std::uint16_t>(s);
        }
    }
    // The bytes and their decoding pass through buffers the reader keeps: reading a string
    // allocates nothing once they have grown to the longest one.
    if (utf16) {
        textScratch_.resize(len);
        if (len) bin::ReadBytes(s, textScratch_.data(), len * 2u);
        textScratch_.resize(static_cast<std::size_t>(
            std::find(textScratch_.begin(), textScratch_.end(), u'\0') - textScratch_.begin()));
        HoldUtf16Text(textScratch_);
        return textScratch_;
    }
    byteScratch_.resize(len);
    if (len) bin::ReadBytes(s, byteScratch_.data(), len);
    const auto end = std::find(byteScratch_.begin(), byteScratch_.end(), '\0');
    // Bytes the code page cannot decode are kept, so that the string is written back as it was.
    Cp932ToHeldText(
        std::string_view(byteScratch_.data(), static_cast<std::size_t>(end - byteScratch_.begin())),
        textScratch_);
    return textScratch_;
}

std::u16string_view TJwwReader::ReadPrintableText(TByteStream& s) {
    ReadArchiveText(s);
    std::erase_if(textScratch_, [](char16_t c) { return c < 0x20; });
    return textScratch_;
}

JwwString TJwwReader::ReadArchiveString(TByteStream& s) {
    return JwwString(ReadArchiveText(s));
}

JwwString TJwwReader::ReadPrintableString(TByteStream& s) {
    return JwwString(ReadPrintableText(s));
}

void TJwwWriter::WriteArchiveString(TByteStream& s, std::u16string_view text) {
    // A length the format cannot express is refused rather than cut: a cut text would be
    // a silent loss, and 65534 bytes would read back as the UTF-16 marker.
    auto writeLength = [&](std::size_t n, bool byteForm) {
        if (n > 0xFFFF || (byteForm && n == kUtf16Marker))
            throw EJwwIOError("JWW-String Error", s.Position());
        if (n < 0xFF) {
            bin::Write<std::uint8_t>(s, static_cast<std::uint8_t>(n));
        } else {
            bin::Write<std::uint8_t>(s, 0xFF);
            bin::WriteU16(s, static_cast<std::uint16_t>(n));
        }
    };
    if (doc_.FileOutOpt & 0x20) {
        const unsigned char marker[3] = {0xFF, 0xFE, 0xFF};
        s.Write(marker, 3);
        // Kept bytes have no character to carry over: they go out as U+30FB.
        std::u16string plain;
        if (HoldsReservedUnits(text)) text = plain = HeldTextToUtf16(text);
        writeLength(text.size(), false);
        if (!text.empty()) s.Write(text.data(), text.size() * 2);
        return;
    }
    std::string& bytes = encodeScratch_;
    HeldTextToCp932(text, bytes);
    bytes.resize(std::find(bytes.begin(), bytes.end(), '\0') - bytes.begin());
    writeLength(bytes.size(), true);
    s.Write(bytes.data(), bytes.size());
}

bool TJwwData::IsCleanText(std::u16string_view text) {
    if (text.empty()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] < 0x20) return false;
        if (i + 1 < text.size() &&
            ((text[i] == u'^' && text[i + 1] == u'm') || (text[i] == u'\\' && text[i + 1] == u'n')))
            return false;
    }
    return true;
}

void TJwwWriter::WriteCleanString(TByteStream& s, std::u16string_view text) {
    // Most names and texts are clean already: written as they are, without a cleaned copy.
    if (TJwwData::IsCleanText(text))
        WriteArchiveString(s, text);
    else
        WriteArchiveString(s, TJwwData::CleanText(text));
}

// Count: u16 n (< 0xFFFF) | u16 0xFFFF, u32 n.
std::uint32_t TJwwReader::ReadCount(TByteStream& s) {
    std::uint16_t w;
    if (bin::ReadBytes(s, &w, 2) < 2) throw EJwwIOError("File I/O Error", s.Position());
    if (w != 0xFFFF) return w;
    std::uint32_t n;
    if (bin::ReadBytes(s, &n, 4) < 4) throw EJwwIOError("File I/O Error", s.Position());
    return n;
}

void TJwwWriter::WriteCount(TByteStream& s, std::uint32_t n) {
    if (n < 0xFFFF) {
        bin::WriteU16(s, static_cast<std::uint16_t>(n));
    } else {
        bin::WriteU16(s, 0xFFFF);
        bin::WriteU32(s, n);
    }
}

JwwString TJwwData::CleanText(std::u16string_view text) {
    if (text.empty()) return JwwString();
    JwwString out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (i + 1 < text.size() &&
            ((text[i] == u'^' && text[i + 1] == u'm') || (text[i] == u'\\' && text[i + 1] == u'n'))) {
            i += 2;
            continue;
        }
        if (text[i] >= 0x20) out.push_back(text[i]);
        ++i;
    }
    if (out.empty()) out = u" ";
    return out;
}

JwwString TJwwData::StripBlanks(std::u16string_view text) {
    JwwString out;
    out.reserve(text.size());
    for (char16_t c : text)
        if (c > 0x20 && c != u'\u3000') out.push_back(c);
    return out;
}

} // namespace tintora
