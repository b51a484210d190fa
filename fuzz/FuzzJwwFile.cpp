// Reads any bytes as a drawing; whatever was read must write, and what was written must read.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "JwwDocument.h"

namespace {

bool ReadBack(const std::vector<unsigned char>& bytes) {
    tintora::TJwwData back;
    back.BindImageExr = true;
    tintora::TMemoryStream s(bytes);
    return back.ReadFrom(s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tintora;
    TJwwData doc;
    doc.BindImageExr = true; // the image list without work files
    TMemoryStream in(std::vector<unsigned char>(data, data + size));
    if (!doc.ReadFrom(in)) return 0;
    // The drawing's own version, and one more chosen by the input among the layout thresholds.
    static const std::int32_t kVersions[] = {220, 223, 225, 230, 231, 300, 350, 351, 419, 420, 600, 700};
    const std::int32_t other = kVersions[size % (sizeof kVersions / sizeof kVersions[0])];
    for (std::int32_t version : {doc.Enthd.jwVer, other}) {
        for (int option : {0, 0x20 | 0x08 | 0x01}) {
            doc.SetFileOutOption(option);
            TMemoryStream out;
            if (!doc.WriteTo(out, version)) {
                // Only a string the format cannot hold may refuse a write.
                if (doc.LastError().Text != "JWW-String Error") std::abort();
                continue;
            }
            if (!ReadBack(out.Bytes())) std::abort();
        }
    }
    return 0;
}
