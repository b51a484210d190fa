/*
 * Writes a whole drawing as indented JSON text: the header, the settings tables, the entities, the
 * block definitions and the images. DocumentToJson walks the document in a fixed order and hands
 * each part to a small function, and these all write through one JsonOut, which looks after
 * commas, indents and quoting. The main list and the block definitions share the same entity code.
 * Image bytes are not written, only a digest of each image's work file.
 */
#include "JwwJson.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include "Sha256.h"
#include "TextCodec.h"

namespace tintora {
namespace {

// Builds the text piece by piece. Begin and End open and close an object or array, and the calls
// between them add its members. A null key means an element of an array, or the outermost object.
// Int "a" 1 and Int "b" 2 inside an object give "a": 1, a comma and line break, then "b": 2.
// Nothing checks that keys are given where JSON wants them or that brackets match; the callers
// keep to that.
class JsonOut {
public:
    // Moves the text out, so it is the last call on a writer, once every Begin has had its End.
    std::string Take() { return std::move(out_); }

    void Begin(const char* key, char bracket) {
        // Key runs before the push, so the comma and indent belong to the enclosing container and
        // not to the one being opened.
        Key(key);
        out_ += bracket;
        out_ += '\n';
        first_.push_back(true);
    }
    void End(char bracket) {
        // Popped before Indent, so that the closing bracket lines up with the line that opened it.
        // An empty container comes out with a blank line between its brackets, which is still
        // valid JSON.
        first_.pop_back();
        out_ += '\n';
        Indent();
        out_ += bracket;
    }
    // Strings of the document as characters: a byte code page 932 cannot decode shows as U+30FB.
    void Str(const char* key, std::u16string_view v) { Raw(key, Quote(Utf16ToUtf8(HeldTextToUtf16(v)))); }
    // For text that is already UTF-8, such as class names and digests; it skips the conversion
    // that Str makes for the document's own strings.
    void Str8(const char* key, const std::string& v) { Raw(key, Quote(v)); }
    void Int(const char* key, std::int64_t v) { Raw(key, std::to_string(v)); }
    void Bool(const char* key, bool v) { Raw(key, v ? "true" : "false"); }
    void Num(const char* key, double v) {
        // JSON has no number for NaN or the infinities, so they are written as strings. A program
        // that reads these fields has to expect a string in place of a number.
        if (std::isnan(v)) return Raw(key, "\"NaN\"");
        if (std::isinf(v)) return Raw(key, v > 0 ? "\"Infinity\"" : "\"-Infinity\"");
        char buf[40];
        // 17 significant digits are enough to get the same double back when the text is read. The
        // price is that 0.1 shows as 0.10000000000000001. The longest result, such as
        // -1.7976931348623157e+308, has 24 characters and fits the buffer.
        std::snprintf(buf, sizeof buf, "%.17g", v);
        Raw(key, buf);
    }

private:
    void Key(const char* key) {
        // Only the outermost object finds the stack empty; it gets no comma and no indent.
        // Elsewhere the comma is written before an item, not after it, so the last item needs no
        // special case.
        if (!first_.empty()) {
            if (!first_.back()) out_ += ",\n";
            first_.back() = false;
            Indent();
        }
        if (key) {
            out_ += Quote(key);
            out_ += ": ";
        }
    }
    // Adds the value as it stands, so the caller must pass finished JSON: a number, true or false,
    // or the result of Quote.
    void Raw(const char* key, const std::string& v) {
        Key(key);
        out_ += v;
    }
    // Two spaces for each container that is open at this moment.
    void Indent() { out_.append(first_.size() * 2, ' '); }
    static std::string Quote(const std::string& s) {
        std::string q = "\"";
        // The bytes are read as unsigned. As signed chars, the bytes of Japanese text in UTF-8
        // would be negative and would fall under the control-character test; this way they are
        // copied unchanged.
        for (unsigned char c : s) {
            if (c == '"' || c == '\\') {
                q += '\\';
                q += static_cast<char>(c);
            } else if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                q += buf;
            } else {
                q += static_cast<char>(c);
            }
        }
        return q + "\"";
    }
    std::string out_;
    // One entry per open container, true until its first item is written. Its size is therefore
    // also the nesting depth that Indent uses.
    std::vector<bool> first_;
};

// The attributes shared by the entity kinds, the parts of a dimension and the block definitions,
// nested under "att" so that their names stay apart from the record's own fields.
void Attr(JsonOut& j, const TEntJwwAttr& a) {
    j.Begin("att", '{');
    j.Int("lGroup", a.lGroup);
    j.Int("nPenStyle", a.nPenStyle);
    j.Int("nPenColor", a.nPenColor);
    j.Int("nPenWidth", a.nPenWidth);
    j.Int("nLayer", a.nLayer);
    j.Int("nGLayer", a.nGLayer);
    j.Int("sFlg", a.sFlg);
    j.End('}');
}

// Entities of a list carry their class name; the parts of a dimension do not.
void Kind(JsonOut& j, const char* kind) {
    if (kind) j.Str8("kind", kind);
}

// Serves two callers: Entity passes no key but a kind, for a line in a list, while a dimension
// passes a key such as "Sen" and no kind. Ten and Moji work the same way.
void Line(JsonOut& j, const char* key, const TEntJwwLine& l, const char* kind = nullptr) {
    j.Begin(key, '{');
    Kind(j, kind);
    Attr(j, l.att);
    j.Num("start_x", l.start_x);
    j.Num("start_y", l.start_y);
    j.Num("end_x", l.end_x);
    j.Num("end_y", l.end_y);
    j.End('}');
}

void Ten(JsonOut& j, const char* key, const TEntJwwTen& t, const char* kind = nullptr) {
    j.Begin(key, '{');
    Kind(j, kind);
    Attr(j, t.att);
    j.Num("start_x", t.start_x);
    j.Num("start_y", t.start_y);
    j.Int("bKariten", t.bKariten);
    j.Int("nCode", t.nCode);
    j.Num("radKaitenKaku", t.radKaitenKaku);
    j.Num("dBairitsu", t.dBairitsu);
    j.End('}');
}

void Moji(JsonOut& j, const char* key, const TEntJwwMoji& m, const char* kind = nullptr) {
    j.Begin(key, '{');
    Kind(j, kind);
    Attr(j, m.att);
    j.Num("start_x", m.start_x);
    j.Num("start_y", m.start_y);
    j.Num("end_x", m.end_x);
    j.Num("end_y", m.end_y);
    j.Int("nMojiShu", m.nMojiShu);
    j.Num("dSizeX", m.dSizeX);
    j.Num("dSizeY", m.dSizeY);
    j.Num("dKankaku", m.dKankaku);
    j.Num("degKakudo", m.degKakudo);
    j.Str("strFontName", m.strFontName);
    j.Str("str", m.str);
    j.End('}');
}

// Writes the one record that an entry of the order list points to: EntType chooses the array and
// EntNo the place in it. The index is not checked here, so the entry must have passed Listed
// first. A type without a case writes nothing at all, not even a comma, and the array stays valid.
void Entity(JsonOut& j, const TJwwListRef& list, const TEntJwwNo& e) {
    switch (e.EntType) {
    case jkLine: {
        Line(j, nullptr, (*list.Line)[e.EntNo], "CDataSen");
        break;
    }
    // Arcs, solids and block insertions are written in place, since they do not occur inside
    // another record as lines, points and texts do in a dimension.
    case jkEnko: {
        const auto& r = (*list.Enko)[e.EntNo];
        j.Begin(nullptr, '{');
        j.Str8("kind", "CDataEnko");
        Attr(j, r.att);
        j.Num("start_x", r.start_x);
        j.Num("start_y", r.start_y);
        j.Num("dHankei", r.dHankei);
        j.Num("radKaishiKaku", r.radKaishiKaku);
        j.Num("radEnkoKaku", r.radEnkoKaku);
        j.Num("radKatamukiKaku", r.radKatamukiKaku);
        j.Num("dHenpeiRitsu", r.dHenpeiRitsu);
        j.Int("bZenEnFlg", r.bZenEnFlg);
        j.End('}');
        break;
    }
    case jkTen:
        Ten(j, nullptr, (*list.Ten)[e.EntNo], "CDataTen");
        break;
    case jkMoji:
        Moji(j, nullptr, (*list.Moji)[e.EntNo], "CDataMoji");
        break;
    // A dimension holds its parts by value: three lines, a text and four points. Each is a nested
    // object with its own attributes, and none of them is an entry of the entity list.
    case jkSunpo: {
        const auto& r = (*list.Sunpo)[e.EntNo];
        j.Begin(nullptr, '{');
        j.Str8("kind", "CDataSunpou");
        Attr(j, r.att);
        Line(j, "Sen", r.Sen);
        Moji(j, "Moji", r.Moji);
        j.Int("bSxfMode", r.bSxfMode);
        Line(j, "Ho1", r.Ho1);
        Line(j, "Ho2", r.Ho2);
        Ten(j, "Te1", r.Te1);
        Ten(j, "Te2", r.Te2);
        Ten(j, "Kt1", r.Kt1);
        Ten(j, "Kt2", r.Kt2);
        j.End('}');
        break;
    }
    case jkSolid: {
        const auto& r = (*list.Solid)[e.EntNo];
        j.Begin(nullptr, '{');
        j.Str8("kind", "CDataSolid");
        Attr(j, r.att);
        j.Num("start_x", r.start_x);
        j.Num("start_y", r.start_y);
        j.Num("end_x", r.end_x);
        j.Num("end_y", r.end_y);
        j.Num("DPoint2_x", r.DPoint2_x);
        j.Num("DPoint2_y", r.DPoint2_y);
        j.Num("DPoint3_x", r.DPoint3_x);
        j.Num("DPoint3_y", r.DPoint3_y);
        j.Int("Color", r.Color);
        j.End('}');
        break;
    }
    // Only the insertion itself is written. Its nNumber is also a field of the block definitions,
    // where the contents are listed, so nothing is expanded here and blocks inside blocks need no
    // recursion.
    case jkBlock: {
        const auto& r = (*list.Block)[e.EntNo];
        j.Begin(nullptr, '{');
        j.Str8("kind", "CDataBlock");
        Attr(j, r.att);
        j.Num("DPKijunTen_x", r.DPKijunTen_x);
        j.Num("DPKijunTen_y", r.DPKijunTen_y);
        j.Num("dBairitsuX", r.dBairitsuX);
        j.Num("dBairitsuY", r.dBairitsuY);
        j.Num("radKaitenKaku", r.radKaitenKaku);
        j.Int("nNumber", r.nNumber);
        j.End('}');
        break;
    }
    default:
        break;
    }
}

bool Listed(const TJwwListRef& list, const TEntJwwNo& e) {
    // The number of records in the array for a kind. The kinds here must match the cases of
    // Entity: one missing here would be left out of the output, as its size would be 0.
    auto size = [&](int kind) -> std::size_t {
        switch (kind) {
        case jkLine:
            return list.Line->size();
        case jkEnko:
            return list.Enko->size();
        case jkTen:
            return list.Ten->size();
        case jkMoji:
            return list.Moji->size();
        case jkSunpo:
            return list.Sunpo->size();
        case jkSolid:
            return list.Solid->size();
        case jkBlock:
            return list.Block->size();
        default:
            return 0;
        }
    };
    // The sign is tested before the cast, so that only a non-negative index is compared as
    // unsigned. With 5 lines stored, EntNo 0 to 4 pass and 5 does not.
    return e.EntType >= jkLine && e.EntType <= jkBlock && e.EntNo >= 0 &&
           static_cast<std::size_t>(e.EntNo) < size(e.EntType);
}

// Follows the order list, so records of different kinds come out mixed, in the order the list
// gives. Entries that point to no record are skipped without a trace, and the array can be shorter
// than the list.
void Entities(JsonOut& j, const char* key, const TJwwListRef& list) {
    j.Begin(key, '[');
    for (const TEntJwwNo& e : *list.No)
        if (Listed(list, e)) Entity(j, list, e);
    j.End(']');
}

void Header(JsonOut& j, const TEntJwwHeader& h) {
    j.Begin("header", '{');
    j.Str("jwID", h.jwID);
    j.Int("jwVer", h.jwVer);
    j.Str("strMemo", h.strMemo);
    // Each key stands beside its field in a table, and the order of the table is the order in the
    // output. A new whole-number field needs one line here; doubles go into the second table,
    // because Num and Int format them differently.
    const std::pair<const char*, std::int32_t> ints[] = {{"nZumen", h.nZumen},
                                                         {"nWriteGLay", h.nWriteGLay},
                                                         {"lnSunpou1", h.lnSunpou1},
                                                         {"lnSunpou2", h.lnSunpou2},
                                                         {"lnSunpou3", h.lnSunpou3},
                                                         {"lnSunpou4", h.lnSunpou4},
                                                         {"lnSunpou5", h.lnSunpou5},
                                                         {"nMaxDrawWid", h.nMaxDrawWid},
                                                         {"nMaxDrawWidBak", h.nMaxDrawWidBak},
                                                         {"nPrtSet", h.nPrtSet},
                                                         {"nMemoriMode", h.nMemoriMode},
                                                         {"nKage9_15JiFlg", h.nKage9_15JiFlg},
                                                         {"nMMTani3D", h.nMMTani3D},
                                                         {"lnDm1", h.lnDm1},
                                                         {"nMojiBG", h.nMojiBG},
                                                         {"nDrawGamenTen", h.nDrawGamenTen},
                                                         {"nDrawPrtTen", h.nDrawPrtTen},
                                                         {"nBitMapFirstDraw", h.nBitMapFirstDraw},
                                                         {"nGyakuDraw", h.nGyakuDraw},
                                                         {"nGyakuSearch", h.nGyakuSearch},
                                                         {"nColorPrint", h.nColorPrint},
                                                         {"nLayJunPrint", h.nLayJunPrint},
                                                         {"nColJunPrint", h.nColJunPrint},
                                                         {"nPrtRenzoku", h.nPrtRenzoku},
                                                         {"nPrtKyoutsuuGray", h.nPrtKyoutsuuGray},
                                                         {"nPrtDispOnlyNonDraw", h.nPrtDispOnlyNonDraw},
                                                         {"nPrtDpi", h.nPrtDpi},
                                                         {"lnDrawTime", h.lnDrawTime},
                                                         {"nEyeInit", h.nEyeInit},
                                                         {"dEye_H_Ichi_1", h.dEye_H_Ichi_1},
                                                         {"dEye_H_Ichi_2", h.dEye_H_Ichi_2},
                                                         {"dEye_H_Ichi_3", h.dEye_H_Ichi_3},
                                                         {"nSolidNinniColor", h.nSolidNinniColor},
                                                         {"SolidColor", h.SolidColor},
                                                         {"nMojiColor", h.nMojiColor},
                                                         {"nMojiShu", h.nMojiShu},
                                                         {"nMojiKijunZureOn", h.nMojiKijunZureOn},
                                                         {"n1", h.n1},
                                                         {"n2", h.n2}};
    for (const auto& [k, v] : ints)
        j.Int(k, v);
    // Kept out of the integer table, where it would be written as 0 or 1 instead of false or true.
    j.Bool("bSenHaba100", h.bSenHaba100);
    const std::pair<const char*, double> doubles[] = {{"DPPrtGenten_x", h.DPPrtGenten_x},
                                                      {"DPPrtGenten_y", h.DPPrtGenten_y},
                                                      {"dPrtBairitsu", h.dPrtBairitsu},
                                                      {"dMemoriHyoujiMin", h.dMemoriHyoujiMin},
                                                      {"dMemoriX", h.dMemoriX},
                                                      {"dMemoriY", h.dMemoriY},
                                                      {"DpMemoriKjTen_x", h.DpMemoriKjTen_x},
                                                      {"DpMemoriKjTen_y", h.DpMemoriKjTen_y},
                                                      {"dKageLevel", h.dKageLevel},
                                                      {"dKageIdo", h.dKageIdo},
                                                      {"dKabeKageLevel", h.dKabeKageLevel},
                                                      {"dTenkuuZuLevel", h.dTenkuuZuLevel},
                                                      {"dTenkuuZuEnkoR", h.dTenkuuZuEnkoR},
                                                      {"dBairitsu", h.dBairitsu},
                                                      {"DPGenten_x", h.DPGenten_x},
                                                      {"DPGenten_y", h.DPGenten_y},
                                                      {"dHanniBairitsu", h.dHanniBairitsu},
                                                      {"DPHanniGenten_x", h.DPHanniGenten_x},
                                                      {"DPHanniGenten_y", h.DPHanniGenten_y},
                                                      {"dDm11", h.dDm11},
                                                      {"dDm12", h.dDm12},
                                                      {"dDm13", h.dDm13},
                                                      {"dDm21", h.dDm21},
                                                      {"dDm22", h.dDm22},
                                                      {"dMojiBG", h.dMojiBG},
                                                      {"dRyougawaFukusenTomeDe", h.dRyougawaFukusenTomeDe},
                                                      {"dEye_Z_Ichi_1", h.dEye_Z_Ichi_1},
                                                      {"dEye_Y_Ichi_1", h.dEye_Y_Ichi_1},
                                                      {"dEye_Z_Ichi_2", h.dEye_Z_Ichi_2},
                                                      {"dEye_Y_Ichi_2", h.dEye_Y_Ichi_2},
                                                      {"dEye_V_Ichi_3", h.dEye_V_Ichi_3},
                                                      {"dSenNagasaSnpou", h.dSenNagasaSnpou},
                                                      {"dBoxSunpouX", h.dBoxSunpouX},
                                                      {"dBoxSunpouY", h.dBoxSunpouY},
                                                      {"dEnHankeiSnpou", h.dEnHankeiSnpou},
                                                      {"dMojiSizeX", h.dMojiSizeX},
                                                      {"dMojiSizeY", h.dMojiSizeY},
                                                      {"dMojiKankaku", h.dMojiKankaku},
                                                      {"dMojiSeiriGyouKan", h.dMojiSeiriGyouKan},
                                                      {"dMojiSeiriSuu", h.dMojiSeiriSuu},
                                                      {"adMojiKijunZureX0", h.adMojiKijunZureX0},
                                                      {"adMojiKijunZureX1", h.adMojiKijunZureX1},
                                                      {"adMojiKijunZureX2", h.adMojiKijunZureX2},
                                                      {"adMojiKijunZureY0", h.adMojiKijunZureY0},
                                                      {"adMojiKijunZureY1", h.adMojiKijunZureY1},
                                                      {"adMojiKijunZureY2", h.adMojiKijunZureY2}};
    for (const auto& [k, v] : doubles)
        j.Num(k, v);
    j.Begin("zoomJumps", '[');
    // The document keeps the zoom jumps as four parallel arrays. They are turned into one object
    // for each index, so the values that belong together stand together. Each array must have at
    // least 8 entries.
    for (std::size_t i = 0; i < 8; ++i) {
        j.Begin(nullptr, '{');
        j.Num("dZoomJumpBairitsu", h.dZoomJumpBairitsu[i]);
        j.Num("DPZoomJumpGenten_x", h.DPZoomJumpGenten_x[i]);
        j.Num("DPZoomJumpGenten_y", h.DPZoomJumpGenten_y[i]);
        j.Int("nZoomJumpGLay", h.nZoomJumpGLay[i]);
        j.End('}');
    }
    j.End(']');
    j.Begin("adFukusenSuuchi", '[');
    for (double v : h.adFukusenSuuchi)
        j.Num(nullptr, v);
    j.End(']');
    j.End('}');
}

// Writes the settings tables directly into the object that is open, so their names become
// top-level keys beside "header". No row carries its number: its position in the array is its
// number. The fourth element of "EntCol" is index 3, which is pen colour 3. Rows must therefore
// never be skipped.
void Settings(JsonOut& j, const TJwwData& d) {
    j.Begin("EntLgrp", '[');
    for (const auto& g : d.EntLgrp) {
        j.Begin(nullptr, '{');
        j.Int("anGLay", g.anGLay);
        j.Int("anWriteLay", g.anWriteLay);
        j.Num("adScale", g.adScale);
        j.Int("anGLayProtect", g.anGLayProtect);
        j.Str("aStrGLayName", g.aStrGLayName);
        j.End('}');
    }
    j.End(']');
    j.Begin("EntLay", '[');
    for (const auto& l : d.EntLay) {
        j.Begin(nullptr, '{');
        j.Int("aanLay", l.aanLay);
        j.Int("aanLayProtect", l.aanLayProtect);
        j.Str("aStrLayName", l.aStrLayName);
        j.End('}');
    }
    j.End(']');
    j.Begin("EntCol", '[');
    for (const auto& c : d.EntCol) {
        j.Begin(nullptr, '{');
        j.Int("aPenColor", c.aPenColor);
        j.Int("anPenWidth", c.anPenWidth);
        j.Int("aPrtPenColor", c.aPrtPenColor);
        j.Int("anPrtPenWidth", c.anPrtPenWidth);
        j.Num("adPrtTenHankei", c.adPrtTenHankei);
        j.End('}');
    }
    j.End(']');
    // Shared by EntLtp1 and EntLtp3, whose rows have the same type. EntLtp2 has width fields in
    // place of the dot unit and is written by its own loop between them, which keeps the tables in
    // numerical order.
    auto lineTypes = [&](const char* key, const std::vector<TEntJwwLineTypeNo>& table) {
        j.Begin(key, '[');
        for (const auto& t : table) {
            j.Begin(nullptr, '{');
            j.Int("alLType", t.alLType);
            j.Int("anTokushuSenUintDot", t.anTokushuSenUintDot);
            j.Int("anTokushuSenPich", t.anTokushuSenPich);
            j.Int("anPrtTokushuSenPich", t.anPrtTokushuSenPich);
            j.End('}');
        }
        j.End(']');
    };
    lineTypes("EntLtp1", d.EntLtp1);
    j.Begin("EntLtp2", '[');
    for (const auto& t : d.EntLtp2) {
        j.Begin(nullptr, '{');
        j.Int("alLType", t.alLType);
        j.Int("anRandSenWide", t.anRandSenWide);
        j.Int("anTokushuSenPich", t.anTokushuSenPich);
        j.Int("anPrtRandSenWide", t.anPrtRandSenWide);
        j.Int("anPrtTokushuSenPich", t.anPrtTokushuSenPich);
        j.End('}');
    }
    j.End(']');
    lineTypes("EntLtp3", d.EntLtp3);
    j.Begin("EntColS", '[');
    for (const auto& c : d.EntColS) {
        j.Begin(nullptr, '{');
        j.Int("aPenColor", c.aPenColor);
        j.Int("anPenWidth", c.anPenWidth);
        j.Str("astrUDColorName", c.astrUDColorName);
        j.Int("aPrtPenColor", c.aPrtPenColor);
        j.Int("anPrtPenWidth", c.anPrtPenWidth);
        j.Num("adPrtTenHankei", c.adPrtTenHankei);
        j.End('}');
    }
    j.End(']');
    j.Begin("EntLtpS", '[');
    for (const auto& t : d.EntLtpS) {
        j.Begin(nullptr, '{');
        j.Int("alLType", t.alLType);
        j.Int("anTokushuSenUintDot", t.anTokushuSenUintDot);
        j.Int("anTokushuSenPich", t.anTokushuSenPich);
        j.Int("anPrtTokushuSenPich", t.anPrtTokushuSenPich);
        j.Str("astrUDLTypeName", t.astrUDLTypeName);
        j.Int("anUDLTypeSegment", t.anUDLTypeSegment);
        // The whole pitch array is written, whatever anUDLTypeSegment says, so a reader has to use
        // that count to know how many entries matter.
        j.Begin("aadUDLTypePitch", '[');
        for (double p : t.aadUDLTypePitch)
            j.Num(nullptr, p);
        j.End(']');
        j.End('}');
    }
    j.End(']');
    j.Begin("EntMoj", '[');
    for (const auto& m : d.EntMoj) {
        j.Begin(nullptr, '{');
        j.Num("adMojiX", m.adMojiX);
        j.Num("adMojiY", m.adMojiY);
        j.Num("adMojiD", m.adMojiD);
        j.Int("anMojiCol", m.anMojiCol);
        j.End('}');
    }
    j.End(']');
}

// Reads the file in pieces of 64 KB, so a large image is never held in memory as a whole. A file
// that cannot be opened gives an empty text, which cannot be mistaken for a digest.
std::string FileSha256(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    TSha256 sha;
    std::vector<char> buf(64 * 1024);
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        // The last read usually comes up short and sets the stream's fail state, yet its bytes
        // still count, so gcount and not the buffer size is used. A file of 150000 bytes is hashed
        // as 65536, 65536 and 18928 bytes, and then the loop ends.
        sha.Update(buf.data(), static_cast<std::size_t>(in.gcount()));
    }
    return sha.HexDigest();
}

} // namespace

// Opens the outermost object and fills it in a fixed order, so the same drawing gives the same
// text and two outputs can be compared line by line. The work files of the images must still exist
// when this runs, as their digests are taken from them.
std::string DocumentToJson(const TJwwData& constDoc) {
    // The list views hand out mutable pointers; nothing below changes the document.
    auto& doc = const_cast<TJwwData&>(constDoc);
    JsonOut j;
    j.Begin(nullptr, '{');
    Header(j, doc.Enthd);
    j.Bool("MojiEncode", doc.MojiEncode);
    Settings(j, doc);
    Entities(j, "entities", doc.MainList());
    j.Begin("blockDefinitions", '[');
    // The count and the size of the array are separate values, and the smaller one ends the loop.
    // With a count of 3 and 10 entries, the first 3 are written; with a count of 3 and 2 entries,
    // both are.
    for (std::int32_t i = 0; i < doc.EntBlockDefN && i < static_cast<std::int32_t>(doc.EntBlockDef.size());
         ++i) {
        auto& def = doc.EntBlockDef[i];
        j.Begin(nullptr, '{');
        Attr(j, def.att);
        j.Int("nNumber", def.nNumber);
        j.Int("bRefferd", def.bRefferd);
        j.Int("dtime", def.dtime);
        j.Str("strName", def.strName);
        j.Bool("ref_flag", def.ref_flag);
        // DefList gives a definition's records in the same form as MainList does for the drawing,
        // so the same code writes both.
        Entities(j, "entities", TJwwData::DefList(def));
        j.End('}');
    }
    j.End(']');
    j.Begin("images", '[');
    for (const auto& image : doc.BindImage) {
        j.Begin(nullptr, '{');
        j.Str("Fname", image.Fname);
        j.Int("Fsize", image.Fsize);
        // The result may hold no path. The digest is then empty, just as for a work file that
        // cannot be opened, while the name and size are still written.
        const auto work = doc.BindImageWorkFile(image);
        j.Str8("sha256", work ? FileSha256(*work) : "");
        j.End('}');
    }
    j.End(']');
    j.End('}');
    std::string out = j.Take();
    // End leaves the text without a line break after the last bracket, so it is added here.
    out += '\n';
    return out;
}

} // namespace tintora
