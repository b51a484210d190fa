// The header and settings section: the one field list (JwwHeaderWalk.h) walked by a reader
// and by a writer, so that both directions always agree on order, widths and version thresholds.

#include <cmath>
#include <string>

#include "JwwBinary.h"
#include "JwwHeaderWalk.h"
#include "JwwReader.h"
#include "JwwWriter.h"
#include "TextCodec.h"

namespace tintora {
namespace {

// Passed to WalkSettings to fill the document from the stream. Numbers are read straight into
// their fields, and got_ keeps the byte count, so that one check after the walk can tell whether
// the data ran out.
class HeaderReader : public TJwwByteArchive<HeaderReader> {
public:
    HeaderReader(TJwwReader& reader, TByteStream& s) : reader_(reader), s_(s) {}
    void I32(const char*, std::int32_t& v) { got_ = bin::ReadBytes(s_, &v, 4); }
    void F64(const char*, double& v) { got_ = bin::ReadBytes(s_, &v, 8); }
    void Str(const char*, JwwString& v) { v = reader_.ReadPrintableString(s_); }
    // Reads the padding only to move the stream past it. The buffer limits n to 64; the walk asks
    // for 56 and 4. got_ stays untouched, as it does in Str, so it speaks for numbers alone.
    void Filler(std::size_t n, unsigned char) {
        unsigned char buf[64];
        bin::ReadBytes(s_, buf, n);
    }
    // Whether the last number read obtained any byte.
    bool LastObtained() const { return got_ > 0; }

private:
    TJwwReader& reader_;
    TByteStream& s_;
    std::size_t got_ = 0;
};

// The counterpart of HeaderReader. The methods take non-const references only because WalkSettings
// serves both directions; nothing here changes the values.
class HeaderWriter : public TJwwByteArchive<HeaderWriter> {
public:
    HeaderWriter(TJwwWriter& writer, TByteStream& s) : writer_(writer), s_(s) {}
    void I32(const char*, std::int32_t& v) { bin::WriteI32(s_, v); }
    void F64(const char*, double& v) { bin::WriteF64(s_, v); }
    void Str(const char*, JwwString& v) { writer_.WriteArchiveString(s_, v); }
    void Filler(std::size_t n, unsigned char byte) {
        unsigned char buf[64];
        std::memset(buf, byte, n);
        s_.Write(buf, n);
    }

private:
    TJwwWriter& writer_;
    TByteStream& s_;
};

// Replaces NaN as well as both infinities.
double FiniteOr(double v, double fallback) {
    return std::isfinite(v) ? v : fallback;
}

// Ordered comparisons: NaN passes unchanged, infinities reach a limit.
template <class T> T Clamp(T v, T lo, T hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

// Colours must fit in 24 bits: -1 and 0x1000000 both become 0, while 0xFFFFFF passes.
std::int32_t ColourOrBlack(std::int32_t c) {
    return (c < 0 || c > 0xFFFFFF) ? 0 : c;
}

// The sign is dropped and zero is raised to the lower limit: -3 gives 3, 0 gives 1e-10. NaN passes
// through Clamp, which is why the reader replaces non-finite sizes.
double TextSize(double v) {
    return Clamp(std::fabs(v), 1e-10, 1e10);
}

bool IsPlainSegmentCount(std::int32_t n) {
    return n == 2 || n == 4 || n == 6 || n == 8;
}

// Digits are ASCII, so widening each char gives the right UTF-16 unit. Numbered(u"Color_", 17)
// gives "Color_17", without padding.
JwwString Numbered(const char16_t* prefix, int i) {
    JwwString out = prefix;
    for (char c : std::to_string(i))
        out.push_back(static_cast<char16_t>(c));
    return out;
}

} // namespace

// Turns exceptions into lastError_ and a false result. A codec error brings its own offset; other
// exceptions, such as a failed allocation, are given the stream's current position.
bool TJwwReader::ReadHeaderSection(TByteStream& s) {
    try {
        ReadHeaderSectionOrThrow(s);
        return true;
    } catch (const EJwwIOError& e) {
        doc_.lastError_ = {e.what(), e.Offset};
    } catch (const std::exception& e) {
        doc_.lastError_ = {e.what(), s.Position()};
    }
    return false;
}

// These lengths are part of the file layout: WalkSettings loops over most tables by size(), and
// HeaderTablesComplete demands the same numbers before a write. Tables a version does not store,
// such as EntColS below 420, keep the default rows set here.
void TJwwData::SettingsTablesInit() {
    EntLgrp.assign(16, {});
    EntLay.assign(256, {});
    EntCol.assign(10, {});
    EntLtp1.assign(8, {});
    EntLtp2.assign(5, {});
    EntLtp3.assign(4, {});
    EntMoj.assign(10, {});
    EntColS.assign(257, {});
    EntLtpS.assign(33, {});
}

void TJwwReader::ReadHeaderSectionOrThrow(TByteStream& s) {
    TJwwData& d = doc_;
    d.SettingsTablesInit();

    // The ninth byte stays zero and ends the 8 signature bytes as a C string.
    char sig[9] = {};
    bin::ReadBytes(s, sig, 8);
    d.Enthd.jwID = Cp932ToUtf16(sig);
    if (d.Enthd.jwID != u"JwwData.") throw EJwwIOError("JWW-Header Error", 0);
    bin::ReadI32(s, d.Enthd.jwVer);
    // Checked before the walk, because the version decides which fields are present. The error
    // offset 8 is where the version number begins, right after the signature.
    if (d.Enthd.jwVer < TJwwData::kMinVersion || d.Enthd.jwVer > TJwwData::kMaxVersion)
        throw EJwwIOError("JWW-Version Error", 8);
    d.Enthd.strMemo = ReadArchiveString(s);

    std::int32_t printValue = 0;
    HeaderReader reader(*this, s);
    WalkSettings(reader,
                 {d.Enthd, d.EntLgrp, d.EntLay, d.EntCol, d.EntLtp1, d.EntLtp2, d.EntLtp3, d.EntColS,
                  d.EntLtpS, d.EntMoj, printValue},
                 d.Enthd.jwVer);
    // If the stream ends early, the walk's last number obtains no byte, so this single test
    // rejects a section cut off anywhere before it.
    if (!reader.LastObtained()) throw EJwwIOError("File I/O Error", s.Position());

    TEntJwwHeader& h = d.Enthd;
    const std::int32_t v = h.nMaxDrawWid;
    // Only the derived fields are set here; nMaxDrawWid keeps the raw value, which is what the
    // walk writes back.
    h.bSenHaba100 = v <= -101;
    h.nMaxDrawWidBak = v;
    if (v <= -101) {
        // Examples: -450 gives -50, -250 gives 50, and values outside both ranges, such as -101 or
        // -350, give -100.
        if (v >= -500 && v <= -401)
            h.nMaxDrawWidBak = v + 400;
        else if (v >= -300 && v <= -201)
            h.nMaxDrawWidBak = -v - 200;
        else
            h.nMaxDrawWidBak = -100;
    }
    // The tens and above are the dpi, the last digit is the other setting: 6001 gives 600 and 1.
    h.nPrtDpi = printValue / 10;
    h.nPrtDispOnlyNonDraw = printValue % 10;
    for (auto& m : d.EntMoj) {
        m.adMojiX = FiniteOr(m.adMojiX, 3.0);
        m.adMojiY = FiniteOr(m.adMojiY, 3.0);
        m.adMojiD = FiniteOr(m.adMojiD, 0.0);
    }
    h.dMojiSizeX = FiniteOr(h.dMojiSizeX, 3.0);
    h.dMojiSizeY = FiniteOr(h.dMojiSizeY, 3.0);
    h.dMojiKankaku = FiniteOr(h.dMojiKankaku, 0.0);
}

void TJwwWriter::WriteHeaderSection(TByteStream& s, std::int32_t Ver) {
    TJwwData& d = doc_;
    d.Enthd.jwID = u"JwwData.";
    s.Write(TJwwData::kSignature, 8);
    bin::WriteI32(s, Ver);
    WriteArchiveString(s, d.Enthd.strMemo);

    // The writer's adjustments go to a copy; the document keeps what it read.
    TEntJwwHeader h = d.Enthd;
    auto lgrp = d.EntLgrp;
    auto lay = d.EntLay;
    auto col = d.EntCol;
    auto ltp1 = d.EntLtp1;
    auto ltp2 = d.EntLtp2;
    auto ltp3 = d.EntLtp3;
    auto colS = d.EntColS;
    auto ltpS = d.EntLtpS;
    auto moj = d.EntMoj;

    for (auto& g : lgrp)
        g.aStrGLayName = TJwwData::CleanText(g.aStrGLayName);
    for (auto& l : lay)
        l.aStrLayName = TJwwData::CleanText(l.aStrLayName);
    // Up to version 420, anything below -101 is written as -101, so -450 survives only in later
    // versions.
    if (Ver <= 420 && h.nMaxDrawWid < -101) h.nMaxDrawWid = -101;
    for (std::size_t i = 0; i < col.size(); ++i) {
        auto& c = col[i];
        c.aPenColor = ColourOrBlack(c.aPenColor);
        c.anPenWidth = Clamp(c.anPenWidth, 1, 16);
        // Row 0 is written with white as its print colour, whatever the document holds.
        c.aPrtPenColor = i == 0 ? 0xFFFFFF : ColourOrBlack(c.aPrtPenColor);
        c.anPrtPenWidth = Clamp(c.anPrtPenWidth, 1, 500);
        c.adPrtTenHankei = Clamp(c.adPrtTenHankei, 0.1, 10.0);
    }
    // Reverses the split made on reading, which works while nPrtDispOnlyNonDraw is a single digit:
    // 600 and 1 give 6001. From version 600 a dpi of zero or less is written as 1; below 600 the
    // dpi is left out.
    std::int32_t printValue = h.nPrtDispOnlyNonDraw;
    if (Ver >= 600) printValue += h.nPrtDpi > 0 ? 10 * h.nPrtDpi : 10;
    for (int i = 0; i < static_cast<int>(colS.size()); ++i) {
        auto& c = colS[i];
        c.astrUDColorName = TJwwData::CleanText(c.astrUDColorName);
        // Tested after CleanText, so a name that cleaning leaves blank also gets a numbered one.
        if (TJwwData::StripBlanks(c.astrUDColorName).empty()) c.astrUDColorName = Numbered(u"Color_", i);
        // From row 17 on, the print colour follows the screen colour; earlier rows keep their own.
        if (i >= 17) c.aPrtPenColor = c.aPenColor;
    }
    for (int i = 0; i < static_cast<int>(ltpS.size()); ++i) {
        auto& t = ltpS[i];
        if (t.alLType == 0) t.alLType = -1;
        t.astrUDLTypeName = TJwwData::CleanText(t.astrUDLTypeName);
        if (TJwwData::StripBlanks(t.astrUDLTypeName).empty()) t.astrUDLTypeName = Numbered(u"LType_", i);
        // From row 17 on, a segment count other than 2, 4, 6 or 8 resets the whole row, including
        // a name that was valid. The count of 2 matches the two pitches set with it.
        if (i >= 17 && !IsPlainSegmentCount(t.anUDLTypeSegment)) {
            t.alLType = static_cast<std::int32_t>(0xC3C3C3C3u);
            t.anTokushuSenUintDot = 8;
            t.anTokushuSenPich = 1;
            t.anPrtTokushuSenPich = 8;
            t.astrUDLTypeName = Numbered(u"LType_", i);
            t.anUDLTypeSegment = 2;
            t.aadUDLTypePitch = {1.0, 1.0};
        }
    }
    for (auto& m : moj) {
        m.adMojiX = TextSize(m.adMojiX);
        m.adMojiY = TextSize(m.adMojiY);
    }
    h.dMojiSizeX = TextSize(h.dMojiSizeX);
    h.dMojiSizeY = TextSize(h.dMojiSizeY);

    // Must come after all adjustments: the walk gets references to the local copies and writes
    // them as they stand now.
    HeaderWriter writer(*this, s);
    WalkSettings(writer, {h, lgrp, lay, col, ltp1, ltp2, ltp3, colS, ltpS, moj, printValue}, Ver);
}

} // namespace tintora
