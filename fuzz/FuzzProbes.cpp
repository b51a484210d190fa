// The file probes of every kind on any bytes, through a real file as the listing reads them.

#include <cstdint>
#include <fstream>

#include "JwcFile.h"
#include "JwkFile.h"
#include "JwsFile.h"
#include "JwwDocument.h"
#include "TempFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tintora;
    static TTempFolder folder("tintora-fuzz");
    const auto path = folder.path() / "probe.bin";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    static TJwwData jww;
    static TJwsData jws;
    static TJwcData jwc;
    static TJwkData jwk;
    if (jww.FileCheck(path)) jww.FileHeaderIn(path);
    if (jws.FileCheck(path)) jws.FileHeaderIn(path);
    if (jwc.FileCheck(path)) jwc.FileHeaderIn(path);
    if (jwk.FileCheck(path)) jwk.FileHeaderIn(path);
    // The probes also meet files that fail their check.
    jws.FileHeaderIn(path);
    jwc.FileHeaderIn(path);
    jwk.FileHeaderIn(path);
    return 0;
}
