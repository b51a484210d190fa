// The same bytes through the whole-document conversion and the streamed one: the outputs must
// be equal, or both conversions must fail.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "JwwDocument.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The batch's choice once the header is read, with the version picked by the input.
std::int32_t Prepare(tintora::TJwwData& doc, std::int32_t version) {
    for (int pen = 1; pen <= 8; ++pen)
        doc.EntCol[static_cast<std::size_t>(pen)].aPrtPenColor = 0x0F0F0F * pen;
    doc.SetFileOutOption(doc.MojiEncode ? 0x20 : 0);
    return version ? version : doc.Enthd.jwVer;
}

std::optional<Bytes> Whole(const Bytes& in, std::int32_t version) {
    tintora::TJwwData doc;
    doc.BindImageExr = true; // the image list without work files
    tintora::TMemoryStream s(in);
    if (!doc.ReadFrom(s)) return std::nullopt;
    const std::int32_t ver = Prepare(doc, version);
    tintora::TMemoryStream out;
    if (!doc.WriteTo(out, ver)) return std::nullopt;
    return out.Bytes();
}

std::optional<Bytes> Streamed(const Bytes& in, std::int32_t version) {
    tintora::TJwwData doc;
    doc.BindImageExr = true;
    tintora::TJwwConvertHooks hooks;
    hooks.Prepare = [&](tintora::TJwwData& d) { return Prepare(d, version); };
    Bytes out;
    if (doc.ConvertBytes(in, out, hooks) != tintora::TJwwConvertEnd::Written) return std::nullopt;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes in(data, data + size);
    // The drawing's own version, or one of the layout thresholds, chosen by the input.
    static const std::int32_t kVersions[] = {0, 0, 0, 300, 350, 351, 419, 420, 600, 700};
    const std::int32_t version = kVersions[size % (sizeof kVersions / sizeof kVersions[0])];
    const auto whole = Whole(in, version);
    const auto streamed = Streamed(in, version);
    if (whole.has_value() != streamed.has_value()) std::abort();
    if (whole && *whole != *streamed) std::abort();
    return 0;
}
