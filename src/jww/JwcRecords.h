/*
 * Plain records without methods, held as Enthd by TJwcData and TJwkData. DataInit assigns a fresh
 * record before the header is read, so the initializers are the state after a reset. The header
 * readers then set the numbers by their place in the text, where a missing field reads as 0 and
 * not as its initializer: wLayScale starts at 1 but becomes 0.
 */
#pragma once

// The text headers of the DOS-era kinds: JWC drawings and JWK figures. Their numbers are
// stored as comma-separated text in 200-byte blocks; reals are single precision.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tintora {

using JwcString = std::u16string;

struct TEntJwcHeader {
    JwcString jwID;
    JwcString comment1, comment2;
    bool scaleF = false;
    std::int32_t lineCount = 0, arcCount = 0, mojiCount = 0, tenCount = 0, vtenCount = 0;
    std::int32_t curFno = 0, curMfno = 0, curMlcol = 0, curMpcol = 0;
    float wLayScale = 1.0f;
    std::int32_t wLayNo = 0, psize = 0, lcol = 0, ltyp = 0;
    float plotOrgX = 0, plotOrgY = 0, lpitch1 = 0, lpitch2 = 0;
    std::int32_t drawtime = 0;
    std::array<std::int32_t, 6> penWidth{};
    float gridX = 0, gridY = 0, gridOrgX = 0, gridOrgY = 0, gridScale = 0;
    // Not 0 after a read, since the reader puts 518 in its place; dataUnit is divided by it.
    std::int32_t drawWidth = 518;
    std::int32_t flgPthin = 0;
    float mvDist = 0, mtDist = 0, arLen = 0, arAng = 0;
    std::int32_t locMR = 0, flgMconma = 0, flgMzeros = 0, typLside = 0, mvUnit = 0, mvKeta = 0;
    float sOfsetXL = 0, sOfsetXM = 0, sOfsetXR = 0, sOfsetYD = 0, sOfsetYM = 0, sOfsetYT = 0;
    std::int32_t s1len = 0, sOrgXm = 0, sOrgYm = 0;
    float dlinDistB = 0;
    std::array<float, 5> dlinDist{};
    float svScrnOX = 0, svScrnOY = 0, svScrnScl = 0;
    std::int32_t sBufAdr1 = 0, sBufAdr2 = 0;
    float subZm0X = 0, subZm0Y = 0, subZm0S = 0;
    float subZm1X = 0, subZm1Y = 0, subZm1S = 0;
    float subZm2X = 0, subZm2Y = 0, subZm2S = 0;
    float subZm3X = 0, subZm3Y = 0, subZm3S = 0;
    float subZm4X = 0, subZm4Y = 0, subZm4S = 0;
    float hiIdo = 0, hiHi = 0, hiTaka = 0;
    std::int32_t flgHok = 0, flg25Dm = 0;
    // Each block replaces the last, so after a full read this holds the 22 fields of the fourth.
    std::vector<JwcString> para;
    float dataUnit = 1.0f;
};

struct TEntJwkHeader {
    JwcString jwID;
    JwcString comment1, comment2;
    std::int32_t lineCount = 0, arcCount = 0, tenCount = 0, mojiCount = 0;
    float org_x = 0, org_y = 0, dispScale = 1.0f;
    std::int32_t strSpace = 0;
    // A value of 1e-14 or less, negative ones included, is replaced by 1 on reading.
    float scale = 1.0f;
    std::vector<JwcString> para;
};

} // namespace tintora
