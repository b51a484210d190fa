/*
 * Checks how TJwsData, TJwcData and TJwkData recognise and read the headers of their file kinds.
 * The builders assemble header bytes in memory; a test writes them, or a cut-off part of them, to
 * a temporary folder, calls FileCheck or FileHeaderIn, and compares the fields of Enthd.
 * FileHeaderIn also needs the blocks after the part FileCheck looks at, so several tests expect
 * the first to fail where the second passes on the same file. Two tests read real figures instead
 * and are skipped where the samples are absent.
 */
#include <cstring>

#include "JwcFile.h"
#include "JwkFile.h"
#include "JwsFile.h"
#include "JwwTestSupport.h"
#include "TextCodec.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

// Appends the value as it lies in memory, so the argument's type sets the width: an int32_t adds
// four bytes, a double eight. Changing a caller's type would shift the fields after it. T must be
// trivially copyable.
template <class T> void Put(Bytes& b, T v) {
    unsigned char raw[sizeof v];
    std::memcpy(raw, &v, sizeof v);
    b.insert(b.end(), raw, raw + sizeof v);
}

// A JWS header: signature, 193 bytes, version, then the fixed fields with recognisable values.
Bytes JwsHeader(const char* signature, std::int32_t version) {
    // Takes exactly seven characters: "JwwData." loses its dot here, and a signature must not be
    // shorter than seven.
    Bytes b(signature, signature + 7);
    b.resize(200, 0x20);
    Put(b, version);
    Put(b, 1.5);  // BasePoint_x
    Put(b, -2.5); // BasePoint_y
    for (int g = 0; g < 16; ++g)
        Put(b, 1.0 + g);
    for (std::int32_t i = 0; i < 6; ++i)
        Put(b, i);
    for (int i = 0; i < 6; ++i)
        Put(b, 0.0);
    for (double v : {10.0, 20.0, 30.0, 40.0})
        Put(b, v);
    // 452 bytes in all: 204 up to the end of the version, 16 for the base point, 128 for the
    // scales, 24 for the integers, 48 of zeros and 32 for the last four doubles. The truncation
    // test relies on My2 being the final eight.
    return b;
}

// A 200-byte block of text, zero-filled.
Bytes Block(const std::string& text) {
    Bytes b(text.begin(), text.end());
    // Also cuts: text beyond 200 bytes would be lost, which keeps the next block at its offset.
    b.resize(200, 0);
    return b;
}

// The signature may fill bytes 0 to 39, the first comment 40 to 71 and the second 72 to 103; the
// rest stays zero. Longer strings are cut at their area's end, so they cannot spill into the next
// one.
Bytes IdBlock(const std::string& signature, const std::string& comment1, const std::string& comment2) {
    Bytes b(200, 0);
    std::memcpy(b.data(), signature.data(), std::min<std::size_t>(signature.size(), 40));
    std::memcpy(b.data() + 40, comment1.data(), std::min<std::size_t>(comment1.size(), 32));
    std::memcpy(b.data() + 72, comment2.data(), std::min<std::size_t>(comment2.size(), 32));
    return b;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Block 2 of a JWC header with 32 fields; the named ones replaced.
std::string JwcBlock2(int psize, const std::string& drawWidth, int fields = 32) {
    std::string text;
    // Fields count from 1 and hold their own position, so an expected value names the field it
    // came from: 25 in penWidth[5] means field 25. Fields 10, 12 and 31 are the exceptions.
    for (int i = 1; i <= fields; ++i) {
        std::string v = std::to_string(i);
        if (i == 10) v = "0.5";
        if (i == 12) v = std::to_string(psize);
        if (i == 31) v = drawWidth;
        text += (i > 1 ? "," : "") + v;
    }
    return text;
}

// Both signatures are exactly 20 characters long, the length that is compared; the tests for short
// and long variants depend on that.
const std::string kJwcSig = "jw_cad(c)data.......";
const std::string kJwkSig = "jw_cad(c)sym........";

} // namespace

TEST(JwsProbe, VersionBoundsAndSignature) {
    TempDir dir;
    TJwsData jws;
    const struct {
        const char* signature;
        std::int32_t version;
        bool ok;
    } cases[] = {
        {"JwsData", 229, false}, {"JwsData", 230, true},  {"JwsData", 700, true},
        {"JwsData", 701, false}, {"JwwData", 600, false}, {"jwsdata", 600, false},
    };
    for (const auto& c : cases) {
        const fs::path file = dir.path() / "f.jws";
        WriteAll(file, JwsHeader(c.signature, c.version));
        // Both calls must agree, since the file holds a full header and differs from a good one in
        // signature or version alone.
        EXPECT_EQ(jws.FileCheck(file), c.ok) << c.signature << " " << c.version;
        EXPECT_EQ(jws.FileHeaderIn(file), c.ok) << c.signature << " " << c.version;
    }
    // A JWW drawing named .jws is refused: its first seven characters are "JwwData".
    WriteAll(dir.path() / "w.jws", JwsHeader("JwwData.", 600));
    EXPECT_FALSE(jws.FileCheck(dir.path() / "w.jws"));
    EXPECT_FALSE(jws.FileCheck(dir.path() / "missing.jws"));
    // A folder given as the file must fail like a missing one.
    EXPECT_FALSE(jws.FileHeaderIn(dir.path()));
}

TEST(JwsProbe, HeaderFieldsAndTruncation) {
    TempDir dir;
    TJwsData jws;
    const Bytes full = JwsHeader("JwsData", 600);
    const fs::path file = dir.path() / "f.jws";
    WriteAll(file, full);
    ASSERT_TRUE(jws.FileHeaderIn(file));
    EXPECT_EQ(jws.Enthd.jwID, u"JwsData");
    EXPECT_EQ(jws.Enthd.jwVer, 600);
    EXPECT_EQ(jws.Enthd.BasePoint_y, -2.5);
    EXPECT_EQ(jws.Enthd.dmy06, 5);
    EXPECT_EQ(jws.Enthd.Mx1, 10.0);
    EXPECT_EQ(jws.Enthd.My2, 40.0);
    // ASSERT stops the test here if the size is wrong, because the next lines index element 15.
    // Its scale is 1.0 + 15.
    ASSERT_EQ(jws.EntLgrp.size(), 16u);
    EXPECT_EQ(jws.EntLgrp[15].adScale, 16.0);
    EXPECT_EQ(jws.EntLgrp[15].anGLay, 2);

    // Ending after the version passes the check but not the header; one byte of My2 is enough.
    WriteAll(file, Bytes(full.begin(), full.begin() + 204));
    EXPECT_TRUE(jws.FileCheck(file));
    EXPECT_FALSE(jws.FileHeaderIn(file));
    // Drops My2 entirely, leaving 444 bytes. The cut seven bytes from the end below leaves 445, so
    // My2 has one byte and the header is accepted.
    WriteAll(file, Bytes(full.begin(), full.end() - 8));
    EXPECT_FALSE(jws.FileHeaderIn(file));
    EXPECT_EQ(jws.LastError().Text, "File I/O Error");
    WriteAll(file, Bytes(full.begin(), full.end() - 7));
    EXPECT_TRUE(jws.FileHeaderIn(file));
}

TEST(JwsProbe, RealFigures) {
    const fs::path folder = SamplesDir() / "jws";
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no sample figures in " << folder;
    TJwsData jws;
    const std::pair<const char*, std::int32_t> cases[] = {
        {"IL40.jws", 351}, {"自動車側面-2.jws", 420}, {"46上り框900.jws", 600}};
    for (const auto& [name, version] : cases) {
        // The char8_t cast makes the path constructor take the name as UTF-8; a plain char pointer
        // would be read in the platform's narrow encoding, which may not suit the Japanese names.
        const fs::path file = folder / fs::path(reinterpret_cast<const char8_t*>(name));
        ASSERT_TRUE(jws.FileCheck(file)) << name;
        ASSERT_TRUE(jws.FileHeaderIn(file)) << name;
        EXPECT_EQ(jws.Enthd.jwVer, version) << name;
    }
}

TEST(JwcProbe, SignatureMustMatchExactly) {
    TempDir dir;
    TJwcData jwc;
    TJwkData jwk;
    const std::pair<std::string, bool> cases[] = {
        {kJwcSig, true},
        {"jw_cad(c)data......", false},  // one dot short
        {"jw_cad(c)data........", true}, // only 20 characters count
        {"JW_CAD(C)DATA.......", false},
        {kJwkSig, false},
    };
    for (const auto& [sig, ok] : cases) {
        WriteAll(dir.path() / "f.jwc", IdBlock(sig, "", ""));
        EXPECT_EQ(jwc.FileCheck(dir.path() / "f.jwc"), ok) << sig;
    }
    WriteAll(dir.path() / "f.jwk", IdBlock(kJwkSig, "", ""));
    EXPECT_TRUE(jwk.FileCheck(dir.path() / "f.jwk"));
    EXPECT_FALSE(jwc.FileCheck(dir.path() / "f.jwk"));
    // A file of 19 bytes, one less than the signature needs.
    WriteAll(dir.path() / "short.jwc", Bytes(kJwcSig.begin(), kJwcSig.end() - 1));
    EXPECT_FALSE(jwc.FileCheck(dir.path() / "short.jwc"));
}

TEST(JwcProbe, HeaderFieldsFromTheTextBlocks) {
    TempDir dir;
    TJwcData jwc;
    const fs::path file = dir.path() / "f.jwc";
    const std::string comment32(32, 'C'); // no terminating zero: all 32 count
    const std::string block3 = "1.5,2.5,3,4,5";
    const std::string block4 = "1A2B:0010,zzzz:0001,0.25";
    // The explicit length 6 keeps the zeros in the first comment, which must end at the first of
    // them. The added "..f" lies past the 20 compared characters but inside the signature area,
    // with the f at byte 22.
    WriteAll(file, Join({IdBlock(kJwcSig + "..f", std::string("ABC\0\0\0", 6), comment32),
                         Block(JwcBlock2(3, "420")), Block(block3), Block(block4)}));
    ASSERT_TRUE(jwc.FileHeaderIn(file)) << jwc.LastError().Text;
    const auto& h = jwc.Enthd;
    EXPECT_EQ(h.comment1, u"ABC");
    EXPECT_EQ(h.comment2, std::u16string(32, u'C'));
    EXPECT_TRUE(h.scaleF);
    EXPECT_EQ(h.lineCount, 1);
    EXPECT_EQ(h.vtenCount, 5);
    EXPECT_EQ(h.wLayScale, 0.5f);
    EXPECT_EQ(h.penWidth[5], 25);
    EXPECT_EQ(h.gridScale, 30.0f);
    EXPECT_EQ(h.drawWidth, 420);
    EXPECT_EQ(h.flgPthin, 32);
    EXPECT_FLOAT_EQ(h.dataUnit, 1.0f);
    EXPECT_EQ(h.mvDist, 1.5f);
    EXPECT_EQ(h.locMR, 5);
    EXPECT_EQ(h.mvUnit, 0); // beyond the text: 0
    // 0x1A2B is 6699, so the address is 6699 * 16 + 16 = 107200.
    EXPECT_EQ(h.sBufAdr1, 0x1A2B * 16 + 0x10);
    EXPECT_EQ(h.sBufAdr2, 1); // a segment that is not hexadecimal counts as 0
    EXPECT_EQ(h.subZm0X, 0.25f);
}

TEST(JwcProbe, DrawWidthAndDataUnitRules) {
    TempDir dir;
    TJwcData jwc;
    const fs::path file = dir.path() / "f.jwc";
    // The expected unit is the sheet's width divided by the draw width, taken after a width of 0
    // has been replaced: sheet 3 gives 420 / 420 = 1, and sheet 2 with an unreadable width gives
    // 594 / 518, about 1.147.
    const struct {
        int psize;
        std::string drawWidth;
        int fields;
        std::int32_t width;
        float unit;
        std::int32_t pthin;
    } cases[] = {
        {3, "420", 32, 420, 1.0f, 32},
        {0, "0", 32, 518, 1189.0f / 518.0f, 32}, // a width of 0 becomes 518
        {6, "100", 32, 100, 1.0f, 32},           // no sheet 6: 1 whatever the width
        {14, "1000", 31, 1000, 100.0f, 0},       // 31 fields leave flgPthin 0
        {2, "x", 32, 518, 594.0f / 518.0f, 32},  // not a number reads as 0
    };
    for (const auto& c : cases) {
        WriteAll(file, Join({IdBlock(kJwcSig, "", ""), Block(JwcBlock2(c.psize, c.drawWidth, c.fields)),
                             Block(""), Block("")}));
        ASSERT_TRUE(jwc.FileHeaderIn(file)) << c.psize;
        EXPECT_EQ(jwc.Enthd.drawWidth, c.width) << c.psize;
        EXPECT_FLOAT_EQ(jwc.Enthd.dataUnit, c.unit) << c.psize;
        EXPECT_EQ(jwc.Enthd.flgPthin, c.pthin) << c.psize;
    }
}

TEST(JwcProbe, AHeaderEndingBeforeABlockIsRefused) {
    TempDir dir;
    TJwcData jwc;
    const fs::path file = dir.path() / "f.jwc";
    const Bytes whole =
        Join({IdBlock(kJwcSig, "", ""), Block(JwcBlock2(1, "1")), Block("1"), Block("1,2,3")});
    // The four blocks make 800 bytes. 600 hold the first three whole and nothing of the fourth;
    // 603 add its first three characters, "1,2".
    WriteAll(file, Bytes(whole.begin(), whole.begin() + 600));
    EXPECT_TRUE(jwc.FileCheck(file));
    EXPECT_FALSE(jwc.FileHeaderIn(file));
    // A block that is only partly there is read as far as it goes.
    WriteAll(file, Bytes(whole.begin(), whole.begin() + 603));
    ASSERT_TRUE(jwc.FileHeaderIn(file));
    EXPECT_EQ(jwc.Enthd.sBufAdr1, 16); // "1": segment 1, no offset
}

TEST(JwkProbe, HeaderScaleRuleAndLength) {
    TempDir dir;
    TJwkData jwk;
    const fs::path file = dir.path() / "f.jwk";
    // The fields are read by position: the third is tenCount, the sixth org_y, the eighth strSpace
    // and the ninth the scale.
    WriteAll(file, Join({IdBlock(kJwkSig, "one", "two"), Block("3,4,5,6,1.5,2.5,0.25,7,0")}));
    ASSERT_TRUE(jwk.FileHeaderIn(file));
    EXPECT_EQ(jwk.Enthd.tenCount, 5); // points before texts
    EXPECT_EQ(jwk.Enthd.mojiCount, 6);
    EXPECT_EQ(jwk.Enthd.org_y, 2.5f);
    EXPECT_EQ(jwk.Enthd.strSpace, 7);
    EXPECT_EQ(jwk.Enthd.scale, 1.0f); // a scale of 0 becomes 1
    EXPECT_EQ(jwk.Enthd.comment2, u"two");

    // The identification block alone is enough for FileCheck, but the header also needs the text
    // block after it.
    WriteAll(file, IdBlock(kJwkSig, "", ""));
    EXPECT_TRUE(jwk.FileCheck(file));
    EXPECT_FALSE(jwk.FileHeaderIn(file));
}

TEST(JwkProbe, RealFigure) {
    const fs::path file = SamplesDir() / "jwk" / "B-KIT.JWK";
    if (!fs::exists(file)) GTEST_SKIP() << "no sample figure " << file;
    TJwkData jwk;
    ASSERT_TRUE(jwk.FileCheck(file));
    ASSERT_TRUE(jwk.FileHeaderIn(file));
    EXPECT_EQ(jwk.Enthd.comment1, u"押入\u3000建具準備");
    EXPECT_EQ(jwk.Enthd.lineCount, 22);
    EXPECT_EQ(jwk.Enthd.arcCount, 6);
    EXPECT_FLOAT_EQ(jwk.Enthd.dispScale, 0.048889f);
    EXPECT_EQ(jwk.Enthd.scale, 100.0f);
}
