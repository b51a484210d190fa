// JWC drawings: the signature and the 800-byte text header, and the block reading JWK shares.

#include "JwcFile.h"

#include <algorithm>
#include <charconv>

#include "TextCodec.h"

namespace tintora {
namespace jwc {

// Only a read of zero bytes is refused. A file that ends inside a block still gives 200 bytes,
// whose zeros end the text early, and ParaSplit then fills the missing fields with "0".
std::vector<unsigned char> ReadBlock(TByteStream& s) {
    std::vector<unsigned char> block(kBlockSize, 0);
    if (s.Read(block.data(), block.size()) == 0) throw EJwwIOError("File I/O Error", s.Position());
    return block;
}

JwcString FieldText(const unsigned char* bytes, std::size_t size) {
    const auto* end = std::find(bytes, bytes + size, 0);
    return Cp932ToUtf16(
        std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(end - bytes)));
}

// The result has exactly count entries, so callers index it without a check. With count 3, "10,20"
// gives "10", "20", "0", and "5,,7" gives "5", "", "7"; the empty text reads as 0 later. Text past
// the last wanted field is dropped.
std::vector<JwcString> ParaSplit(const JwcString& text, std::size_t count) {
    std::vector<JwcString> para(count, u"0");
    JwcString rest = text;
    for (std::size_t i = 0; i < count && !rest.empty(); ++i) {
        const std::size_t comma = rest.find(u',');
        if (comma == JwcString::npos) {
            para[i] = rest;
            break;
        }
        para[i] = rest.substr(0, comma);
        rest.erase(0, comma + 1);
    }
    return para;
}

namespace {

// The field as ASCII without surrounding blanks; the last field of a block may carry the
// padding of a block that has no terminating zero.
bool AsciiField(const JwcString& field, std::string& out) {
    std::size_t b = 0, e = field.size();
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (b < e && blank(field[b]))
        ++b;
    while (e > b && blank(field[e - 1]))
        --e;
    out.clear();
    for (std::size_t i = b; i < e; ++i) {
        // A cast to char would turn a wider unit, such as a full-width digit, into some other
        // character, so the whole field is refused.
        if (field[i] > 0x7F) return false;
        out += static_cast<char>(field[i]);
    }
    return !out.empty();
}

// There is no overflow check: ParaSegAddr passes at most four digits, so value stays within
// 0xFFFF. A blank or a sign fails the group.
bool HexGroup(const JwcString& group, std::int32_t& value) {
    if (group.empty()) return false;
    value = 0;
    for (const char16_t c : group) {
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else if (c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else
            return false;
        value = value * 16 + d;
    }
    return true;
}

} // namespace

// std::from_chars takes no leading plus, so one is stepped over: "+12" gives 12. The whole field
// must be used up, so "12.5" and "12abc" give 0, as does a number too large for 32 bits.
std::int32_t ParaInt(const JwcString& field) {
    std::string s;
    if (!AsciiField(field, s)) return 0;
    const char* b = s.data();
    if (*b == '+') ++b;
    std::int32_t v = 0;
    const auto r = std::from_chars(b, s.data() + s.size(), v);
    return (r.ec == std::errc() && r.ptr == s.data() + s.size()) ? v : 0;
}

float ParaReal(const JwcString& field) {
    std::string s;
    if (!AsciiField(field, s)) return 0;
    const char* b = s.data();
    if (*b == '+') ++b;
    float v = 0;
    // from_chars ignores the locale, so the decimal sign is a full stop on every system; "1.5E2"
    // gives 150.
    const auto r =
        std::from_chars(b, s.data() + s.size(), v, std::chars_format::fixed | std::chars_format::scientific);
    return (r.ec == std::errc() && r.ptr == s.data() + s.size()) ? v : 0;
}

// The character between the two groups is skipped unchecked. "1234:0010" gives 0x12340 + 0x10 =
// 0x12350; a group that does not parse counts as 0 and leaves the other in force.
std::int32_t ParaSegAddr(const JwcString& field) {
    std::int32_t segment = 0, offset = 0;
    if (!HexGroup(field.substr(0, 4), segment)) segment = 0;
    // The length is tested first because substr throws when its start lies past the end.
    if (field.size() <= 5 || !HexGroup(field.substr(5, 4), offset)) offset = 0;
    return segment * 16 + offset;
}

bool SignatureCheck(const std::filesystem::path& FName, std::u16string_view signature) {
    try {
        TFileStream f(FName, TFileStream::Mode::Read);
        unsigned char sig[21] = {};
        if (f.Read(sig, 20) < 20) return false;
        // A zero byte among the 20 shortens the decoded text, which then cannot equal a
        // 20-character signature.
        return FieldText(sig, 20) == signature;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace jwc

bool TJwcData::FileCheck(const std::filesystem::path& FName) const {
    return jwc::SignatureCheck(FName, kSignature);
}

namespace {

// The long side of each sheet size, in millimetres.
float SheetLongSide(std::int32_t psize) {
    // Codes 0 to 4 are ISO A0 to A4. A code without a row, such as 5, gives 0, which ReadJwcHeader
    // takes as no known size.
    switch (psize) {
    case 0:
        return 1189;
    case 1:
        return 841;
    case 2:
        return 594;
    case 3:
        return 420;
    case 4:
        return 297;
    case 8:
        return 1682;
    case 9:
        return 2378;
    case 10:
        return 3364;
    case 11:
        return 4756;
    case 12:
        return 10000;
    case 13:
        return 50000;
    case 14:
        return 100000;
    default:
        return 0;
    }
}

} // namespace

// Throws EJwwIOError; FileHeaderIn keeps its text.
bool TJwcData::ReadJwcHeader(TByteStream& s) {
    // The signature is not tested here; ProbeDos calls FileCheck first. A file that ends before
    // the fourth block begins is refused by ReadBlock.
    auto& h = Enthd;
    const auto id = jwc::ReadBlock(s);
    h.jwID = jwc::FieldText(id.data(), 40);
    h.comment1 = jwc::FieldText(id.data() + 40, 32);
    h.comment2 = jwc::FieldText(id.data() + 72, 32);
    h.scaleF = h.jwID.size() >= 23 && h.jwID[22] == u'f';

    auto block = jwc::ReadBlock(s);
    h.para = jwc::ParaSplit(jwc::FieldText(block.data(), block.size()), 32);
    // n counts fields from 1. Both lambdas look at h.para when called, so after each later
    // ParaSplit they read the new block; n must not exceed the count given to that split.
    auto i = [&](std::size_t n) { return jwc::ParaInt(h.para[n - 1]); };
    auto r = [&](std::size_t n) { return jwc::ParaReal(h.para[n - 1]); };
    h.lineCount = i(1);
    h.arcCount = i(2);
    h.mojiCount = i(3);
    h.tenCount = i(4);
    h.vtenCount = i(5);
    h.curFno = i(6);
    h.curMfno = i(7);
    h.curMlcol = i(8);
    h.curMpcol = i(9);
    h.wLayScale = r(10);
    h.wLayNo = i(11);
    h.psize = i(12);
    h.lcol = i(13);
    h.ltyp = i(14);
    h.plotOrgX = r(15);
    h.plotOrgY = r(16);
    h.lpitch1 = r(17);
    h.lpitch2 = r(18);
    h.drawtime = i(19);
    for (std::size_t k = 0; k < 6; ++k)
        h.penWidth[k] = i(20 + k);
    h.gridX = r(26);
    h.gridY = r(27);
    h.gridOrgX = r(28);
    h.gridOrgY = r(29);
    h.gridScale = r(30);
    h.drawWidth = i(31);
    // A missing or unreadable width also reads as 0; the default keeps the division for dataUnit
    // from being by zero.
    if (h.drawWidth == 0) h.drawWidth = 518;
    h.flgPthin = i(32);

    block = jwc::ReadBlock(s);
    h.para = jwc::ParaSplit(jwc::FieldText(block.data(), block.size()), 28);
    h.mvDist = r(1);
    h.mtDist = r(2);
    h.arLen = r(3);
    h.arAng = r(4);
    h.locMR = i(5);
    h.flgMconma = i(6);
    h.flgMzeros = i(7);
    h.typLside = i(8);
    h.mvUnit = i(9);
    h.mvKeta = i(10);
    h.sOfsetXL = r(11);
    h.sOfsetXM = r(12);
    h.sOfsetXR = r(13);
    h.sOfsetYD = r(14);
    h.sOfsetYM = r(15);
    h.sOfsetYT = r(16);
    h.s1len = i(17);
    h.sOrgXm = i(18);
    h.sOrgYm = i(19);
    h.dlinDistB = r(20);
    for (std::size_t k = 0; k < 5; ++k)
        h.dlinDist[k] = r(21 + k);
    h.svScrnOX = r(26);
    h.svScrnOY = r(27);
    h.svScrnScl = r(28);

    block = jwc::ReadBlock(s);
    h.para = jwc::ParaSplit(jwc::FieldText(block.data(), block.size()), 22);
    h.sBufAdr1 = jwc::ParaSegAddr(h.para[0]);
    h.sBufAdr2 = jwc::ParaSegAddr(h.para[1]);
    float* const zoom[15] = {&h.subZm0X, &h.subZm0Y, &h.subZm0S, &h.subZm1X, &h.subZm1Y,
                             &h.subZm1S, &h.subZm2X, &h.subZm2Y, &h.subZm2S, &h.subZm3X,
                             &h.subZm3Y, &h.subZm3S, &h.subZm4X, &h.subZm4Y, &h.subZm4S};
    // Fields 3 to 17: k = 0 fills subZm0X from field 3, k = 14 fills subZm4S from field 17.
    for (std::size_t k = 0; k < 15; ++k)
        *zoom[k] = r(3 + k);
    h.hiIdo = r(18);
    h.hiHi = r(19);
    h.hiTaka = r(20);
    h.flgHok = i(21);
    h.flg25Dm = i(22);

    const float side = SheetLongSide(h.psize);
    // Sheet code 3 with a width of 518 gives 420 / 518, about 0.81 mm per unit of width.
    h.dataUnit = side > 0 ? side / static_cast<float>(h.drawWidth) : 1.0f;
    return true;
}

} // namespace tintora
