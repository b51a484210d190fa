// Telling a JWW drawing by its first bytes, and reading its settings without entities.

#include "JwwBinary.h"
#include "JwwUnit.h"
#include "TextCodec.h"

namespace tintora {

bool TJwwData::FileCheck(const std::filesystem::path& FName) const {
    try {
        // A file that cannot be opened or read counts as not a drawing, so any standard exception
        // ends here as false.
        return FileCheckImpl(FName);
    } catch (const std::exception&) {
        return false;
    }
}

bool TJwwData::FileCheckImpl(const std::filesystem::path& FName) const {
    TFileStream f(FName, TFileStream::Mode::Read);
    // One byte more than is read, all zero, so the text stays terminated even after a short read.
    char sig[9] = {};
    bin::ReadBytes(f, sig, 8);
    if (Cp932ToUtf16(sig) != u"JwwData.") return false;
    std::int32_t ver = 0;
    // A file that ends inside the version word is refused.
    if (bin::ReadBytes(f, &ver, 4) < 4) return false;
    return ver >= kMinVersion && ver <= kMaxVersion;
}

bool TJwwData::FileHeaderIn(const std::filesystem::path& FName) {
    DataInit();
    return ReadFileWith(FName, lastError_, [&](TByteStream& f) { return ReadHeaderSection(f); });
}

} // namespace tintora
