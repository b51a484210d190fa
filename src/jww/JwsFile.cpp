// JWS figures: the signature, the version and the fixed header of the first 452 bytes.

#include "JwsFile.h"

#include "JwwBinary.h"
#include "TextCodec.h"

namespace tintora {
namespace {

constexpr std::size_t kSignatureSize = 7;
// 7 + 193 = 200, so the version starts at byte 200.
constexpr std::size_t kSkipToVersion = 193;

// 7 bytes of byte-form text ending at the first zero byte.
JwwString ReadSignature(TByteStream& s) {
    // The extra byte stays zero and ends the text when all 7 are filled.
    char sig[kSignatureSize + 1] = {};
    bin::ReadBytes(s, sig, kSignatureSize);
    return Cp932ToUtf16(sig);
}

void Skip(TByteStream& s, std::size_t n) {
    // The buffer has room for kSkipToVersion bytes, so n must not be larger.
    unsigned char buf[kSkipToVersion];
    bin::ReadBytes(s, buf, n);
}

} // namespace

// Hides the base method of the same name. FileHeaderIn calls DataInit through the derived type, so
// this one runs, and it must call the base to reset Enthd.
void TJwsData::DataInit() {
    TJwProbedDocument::DataInit();
    EntLgrp.clear();
    EntBlockNum = 0;
    FileOutOpt = 0;
    MojiEncode = false;
    FontNames.clear();
}

bool TJwsData::FileCheck(const std::filesystem::path& FName) const {
    try {
        TFileStream f(FName, TFileStream::Mode::Read);
        if (ReadSignature(f) != u"JwsData") return false;
        Skip(f, kSkipToVersion);
        std::int32_t ver = 0;
        if (bin::ReadBytes(f, &ver, 4) < 4) return false;
        // Both limits are included: 230 and 700 pass.
        return ver >= kMinVersion && ver <= kMaxVersion;
    } catch (const std::exception&) {
        return false;
    }
}

// Throws EJwwIOError; FileHeaderIn keeps its text.
bool TJwsData::ReadJwsHeader(TByteStream& s) {
    auto& h = Enthd;
    EntLgrp.assign(16, TEntJwwLayerGroup{});
    h.jwID = ReadSignature(s);
    // Signature and version are tested again because FileHeaderIn opens the file itself and can be
    // called without FileCheck.
    if (h.jwID != u"JwsData") throw EJwwIOError("JWS-Header Error", s.Position());
    Skip(s, kSkipToVersion);
    bin::ReadI32(s, h.jwVer);
    if (h.jwVer < kMinVersion || h.jwVer > kMaxVersion) throw EJwwIOError("JWS-Version Error", s.Position());
    bin::ReadF64(s, h.BasePoint_x);
    bin::ReadF64(s, h.BasePoint_y);
    // The file gives only a scale for each of the 16 groups; the other values are set here.
    for (auto& g : EntLgrp) {
        bin::ReadF64(s, g.adScale);
        g.anGLay = 2;
        g.anWriteLay = 0;
        g.anGLayProtect = 0;
        g.aStrGLayName.clear();
    }
    for (std::int32_t* v : {&h.dmy01, &h.dmy02, &h.dmy03, &h.dmy04, &h.dmy05, &h.dmy06})
        bin::ReadI32(s, *v);
    for (double* v : {&h.dmy11, &h.dmy12, &h.dmy13, &h.dmy14, &h.dmy15, &h.dmy16})
        bin::ReadF64(s, *v);
    bin::ReadF64(s, h.Mx1);
    bin::ReadF64(s, h.My1);
    bin::ReadF64(s, h.Mx2);
    // My2 ends the header: 200 + 4 for the version, 16 for the base point, 128 for the scales, 24
    // + 48 for the dmy fields and 32 for these four make 452 bytes.
    if (!bin::ReadAny(s, h.My2)) throw EJwwIOError("File I/O Error", s.Position());
    return true;
}

} // namespace tintora
