/*
 * Builds small drawings in memory and moves them to and from bytes for the tests of the jww
 * format. A test starts with MakeEmptyDrawing, adds records with Add and Define, which keep the
 * header counts in step with the lists, and then uses WriteToBytes and ReadFromBytes. Real sample
 * drawings are optional, and tests that need them skip themselves when there are none.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "JwwDocument.h"
#include "JwwReader.h"
#include "JwwWriter.h"
#include "platform/PlatformTestSupport.h"

namespace tintora::test {

// Packed record fields are copied before a test macro binds them by reference.
template <class T> T Val(T v) {
    return v;
}

// An entity's text as a plain string, to compare with one and to print.
inline JwwString Str(const JwwText& text) {
    return JwwString(text.begin(), text.end());
}

inline std::filesystem::path SamplesDir() {
    return std::filesystem::path(TINTORA_SAMPLES_DIR);
}

// The real drawings, or an empty list when the samples are not on this machine.
inline std::vector<std::filesystem::path> SampleDrawings() {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    // With the error code a missing folder gives an empty loop instead of an exception. The order
    // of a directory listing is not fixed, hence the sort.
    for (const auto& e : std::filesystem::directory_iterator(SamplesDir() / "jww", ec))
        if (e.path().extension() == ".jww") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// It has to be a macro because GTEST_SKIP returns from the function it stands in. The empty first
// branch keeps a following else from binding to the wrong if.
#define SKIP_WITHOUT_SAMPLES(list)                                                                           \
    if (!(list).empty()) {                                                                                   \
    } else                                                                                                   \
        GTEST_SKIP() << "no sample drawings in " << ::tintora::test::SamplesDir()

// A document in the state a successful read leaves, with empty settings and no entities.
inline void MakeEmptyDrawing(TJwwData& doc, std::int32_t version) {
    // DataInit empties the tables, so SettingsTablesInit has to follow it.
    doc.DataInit();
    doc.SettingsTablesInit();
    doc.Enthd.jwVer = version;
}

inline TEntJwwAttr Attr(std::uint8_t style = 1, std::uint16_t colour = 1, std::uint16_t width = 0) {
    TEntJwwAttr a{};
    // The fields get different values, so mixing up group, layer and layer group shows in a
    // comparison.
    a.lGroup = 7;
    a.nPenStyle = style;
    a.nPenColor = colour;
    a.nPenWidth = width;
    a.nLayer = 2;
    a.nGLayer = 3;
    a.sFlg = 0x10;
    return a;
}

template <class T> void Add(TJwwData& doc, const T& record) {
    doc.MainList().Append(record);
    // The count is taken from EntNo, which has one entry for each record of whatever kind: two
    // texts and a line give 3.
    doc.Enthd.n1 = static_cast<std::int32_t>(doc.EntNo.size());
}

template <class T> void Add(TEntJwwBlockDef& def, const T& record) {
    TJwwData::DefList(def).Append(record);
    def.N = static_cast<std::int32_t>(def.mNo.size());
}

inline TEntJwwLine Line(double x1, double y1, double x2, double y2, TEntJwwAttr att = Attr()) {
    return {att, x1, y1, x2, y2};
}

inline TEntJwwMoji Text(const JwwString& str, TEntJwwAttr att = Attr()) {
    TEntJwwMoji m;
    m.att = att;
    m.end_x = 10;
    m.dSizeX = m.dSizeY = 2.5;
    m.strFontName = u"ＭＳ ゴシック";
    m.str = str;
    return m;
}

inline TEntJwwBlock Insert(std::uint32_t number, double x = 0, double y = 0) {
    return {Attr(), x, y, 1.0, 1.0, 0.0, number};
}

inline TEntJwwBlockDef& Define(TJwwData& doc, std::uint32_t number, const JwwString& name) {
    // Use the returned reference before the next Define, since a growing list may move its
    // definitions.
    TEntJwwBlockDef& def = doc.EntBlockDef.emplace_back();
    def.att = Attr();
    def.nNumber = number;
    def.strName = name;
    doc.EntBlockDefN = static_cast<std::int32_t>(doc.EntBlockDef.size());
    doc.Enthd.n2 = doc.EntBlockDefN;
    return def;
}

inline std::vector<unsigned char> WriteToBytes(TJwwData& doc, std::int32_t version) {
    TMemoryStream s;
    // EXPECT is used because ASSERT cannot stand in a function that returns a value; after a
    // failure the test goes on with the bytes written so far.
    EXPECT_TRUE(doc.WriteTo(s, version)) << doc.LastError().Text;
    return s.Bytes();
}

// The document is not reset here, so image switches set by the caller still apply, and the result
// is left to the caller because some tests expect a failure.
inline bool ReadFromBytes(TJwwData& doc, const std::vector<unsigned char>& bytes) {
    TMemoryStream s(bytes);
    return doc.ReadFrom(s);
}

} // namespace tintora::test
