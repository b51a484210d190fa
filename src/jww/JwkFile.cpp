// JWK figures: the signature and the 400-byte text header.

#include "JwkFile.h"

namespace tintora {

bool TJwkData::FileCheck(const std::filesystem::path& FName) const {
    return jwc::SignatureCheck(FName, kSignature);
}

// Throws EJwwIOError; FileHeaderIn keeps its text.
bool TJwkData::ReadJwkHeader(TByteStream& s) {
    auto& h = Enthd;
    const auto id = jwc::ReadBlock(s);
    h.jwID = jwc::FieldText(id.data(), 40);
    h.comment1 = jwc::FieldText(id.data() + 40, 32);
    h.comment2 = jwc::FieldText(id.data() + 72, 32);

    const auto block = jwc::ReadBlock(s);
    h.para = jwc::ParaSplit(jwc::FieldText(block.data(), block.size()), 9);
    auto i = [&](std::size_t n) { return jwc::ParaInt(h.para[n - 1]); };
    auto r = [&](std::size_t n) { return jwc::ParaReal(h.para[n - 1]); };
    // Unlike JWC, points come before texts.
    h.lineCount = i(1);
    h.arcCount = i(2);
    h.tenCount = i(3);
    h.mojiCount = i(4);
    h.org_x = r(5);
    h.org_y = r(6);
    h.dispScale = r(7);
    h.strSpace = i(8);
    h.scale = r(9);
    if (h.scale <= 1e-14f) h.scale = 1.0f;
    return true;
}

} // namespace tintora
