#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "JwwStream.h"
#include "JwwDocument.h"
#include "JwProbedDocument.h"
#include "JwwRecords.h"

namespace tintora {

struct TEntJwsHeader {
    JwwString jwID;
    std::int32_t jwVer = 0;
    double BasePoint_x = 0, BasePoint_y = 0;
    std::int32_t dmy01 = 0, dmy02 = 0, dmy03 = 0, dmy04 = 0, dmy05 = 0, dmy06 = 0;
    double dmy11 = 0, dmy12 = 0, dmy13 = 0, dmy14 = 0, dmy15 = 0, dmy16 = 0;
    double Mx1 = 0, My1 = 0, Mx2 = 0, My2 = 0;
    std::int32_t n1 = 0, n2 = 0;
};

// A JWS figure, probed for the listing: signature, version and the fixed header.
class TJwsData : public TJwProbedDocument<TJwsData, TEntJwsHeader> {
public:
    static constexpr std::int32_t kMinVersion = 230;
    static constexpr std::int32_t kMaxVersion = 700;

    TJwsData() { DataInit(); }

    std::vector<TEntJwwLayerGroup> EntLgrp;
    std::int32_t EntBlockNum = 0;
    std::int32_t FileOutOpt = 0;
    bool MojiEncode = false;
    std::vector<JwwString> FontNames;
    // Image options as for TJwwData; the probe leaves them alone.
    std::filesystem::path BindImageFolder;
    bool BindImageExp = false;
    bool BindImageExr = false;

    void DataInit();
    // Does not throw.
    bool FileCheck(const std::filesystem::path& FName) const;

private:
    friend TJwProbedDocument;
    bool ReadHeader(TByteStream& s) { return ReadJwsHeader(s); }
    bool ReadJwsHeader(TByteStream& s);
};

} // namespace tintora
