#pragma once

#include <filesystem>
#include <string_view>

#include "JwcUnit.h"

namespace tintora {

// A JWK figure of the DOS-era Jw_cad, probed for the listing: signature and text header.
class TJwkData {
public:
    static constexpr std::u16string_view kSignature = u"jw_cad(c)sym........";

    TJwkData() { DataInit(); }

    TEntJwkHeader Enthd;

    void DataInit();
    // Neither throws; on false, LastError() says why the header was refused.
    bool FileCheck(const std::filesystem::path& FName) const;
    bool FileHeaderIn(const std::filesystem::path& FName);
    const TJwwError& LastError() const { return lastError_; }

private:
    bool ReadJwkHeader(TByteStream& s);
    void ParaSplit(const JwcString& text, std::size_t count);
    TJwwError lastError_;
};

} // namespace tintora
