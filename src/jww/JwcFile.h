#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "JwwStream.h"
#include "JwwDocument.h"
#include "JwProbedDocument.h"
#include "JwcRecords.h"

namespace tintora {

// The text-block reading that JWC and JWK headers share.
namespace jwc {

constexpr std::size_t kBlockSize = 200;

// Reads one 200-byte block (zero-filled past the end of the file); throws "File I/O Error"
// when not a single byte of it was there.
std::vector<unsigned char> ReadBlock(TByteStream& s);
// Byte-form (code page 932) text of a field, ending at its first zero byte or its end.
JwcString FieldText(const unsigned char* bytes, std::size_t size);
// count field texts split at commas; fields the text does not reach are "0".
std::vector<JwcString> ParaSplit(const JwcString& text, std::size_t count);
// A field as a whole number, a decimal number with a full stop, or a segment:offset
// address (segment * 16 + offset); anything else reads as 0.
std::int32_t ParaInt(const JwcString& field);
float ParaReal(const JwcString& field);
std::int32_t ParaSegAddr(const JwcString& field);
// True when the file opens and its first 20 bytes are the signature.
bool SignatureCheck(const std::filesystem::path& FName, std::u16string_view signature);

} // namespace jwc

// A JWC drawing of the DOS-era Jw_cad, probed for the listing: signature and text header.
class TJwcData : public TJwProbedDocument<TJwcData, TEntJwcHeader> {
public:
    static constexpr std::u16string_view kSignature = u"jw_cad(c)data.......";

    TJwcData() { DataInit(); }

    // Does not throw.
    bool FileCheck(const std::filesystem::path& FName) const;

private:
    friend TJwProbedDocument;
    bool ReadHeader(TByteStream& s) { return ReadJwcHeader(s); }
    bool ReadJwcHeader(TByteStream& s);
};

} // namespace tintora
