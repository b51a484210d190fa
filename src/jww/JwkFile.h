#pragma once

#include <filesystem>
#include <string_view>

#include "JwcFile.h"

namespace tintora {

// A JWK figure of the DOS-era Jw_cad, probed for the listing: signature and text header.
class TJwkData : public TJwProbedDocument<TJwkData, TEntJwkHeader> {
public:
    static constexpr std::u16string_view kSignature = u"jw_cad(c)sym........";

    TJwkData() { DataInit(); }

    // Does not throw.
    bool FileCheck(const std::filesystem::path& FName) const;

private:
    friend TJwProbedDocument;
    bool ReadHeader(TByteStream& s) { return ReadJwkHeader(s); }
    bool ReadJwkHeader(TByteStream& s);
};

} // namespace tintora
