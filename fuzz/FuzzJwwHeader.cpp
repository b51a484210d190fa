// The header probe on any bytes.

#include <cstdint>
#include <vector>

#include "JwwReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tintora::TJwwData doc;
    tintora::TMemoryStream in(std::vector<unsigned char>(data, data + size));
    // Nothing is checked afterwards, so a run fails only through a crash or a sanitizer report.
    tintora::TJwwReader(doc).ReadHeaderSection(in);
    return 0;
}
