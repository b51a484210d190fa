// The JSON dump of a document. The header section's fields come from the codec's own field
// list; strings and numbers are written by nlohmann::json, value by value, into a stream.

#include "JwwJson.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <span>
#include <sstream>
#include <vector>

#include "JwwHeaderWalk.h"
#include "Sha256.h"
#include "TextCodec.h"

namespace tintora {
namespace {

// Pretty-printed JSON written as it goes, two spaces a level, one value per line. Only the
// values pass through the library: a document's dump as one library value would take several
// times the size of the dump itself.
class JsonOut {
public:
    explicit JsonOut(std::ostream& out) : out_(out) {}
    ~JsonOut() { Flush(); }

    void Begin(const char* key, char bracket) {
        Key(key);
        buf_ += bracket;
        first_.push_back(true);
    }
    void End(char bracket) {
        const bool empty = first_.back();
        first_.pop_back();
        if (!empty) {
            buf_ += '\n';
            Indent();
        }
        buf_ += bracket;
        if (buf_.size() >= kFlushBytes) Flush();
    }
    // Strings of the document as characters: a byte code page 932 cannot decode shows as U+30FB.
    void Str(const char* key, std::u16string_view v) { Str8(key, Utf16ToUtf8(HeldTextToUtf16(v))); }
    void Str8(const char* key, const std::string& v) { Value(key, nlohmann::json(v)); }
    void Int(const char* key, std::int64_t v) {
        Key(key);
        buf_ += std::to_string(v);
    }
    void Bool(const char* key, bool v) {
        Key(key);
        buf_ += v ? "true" : "false";
    }
    // JSON has no NaN or infinity: they are written as the strings "NaN", "Infinity", "-Infinity".
    void Num(const char* key, double v) {
        if (std::isnan(v)) return Str8(key, "NaN");
        if (std::isinf(v)) return Str8(key, v > 0 ? "Infinity" : "-Infinity");
        Value(key, nlohmann::json(v));
    }
    // Ends the document's line and hands everything to the stream.
    void Finish() {
        buf_ += '\n';
        Flush();
    }
    void Flush() {
        out_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
        buf_.clear();
    }

private:
    static constexpr std::size_t kFlushBytes = 64 * 1024;

    void Key(const char* key) {
        if (!first_.empty()) {
            if (!first_.back()) buf_ += ',';
            buf_ += '\n';
            first_.back() = false;
            Indent();
        }
        if (key) {
            buf_ += '"';
            buf_ += key;
            buf_ += "\": ";
        }
    }
    void Value(const char* key, const nlohmann::json& v) {
        Key(key);
        buf_ += v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    void Indent() { buf_.append(first_.size() * 2, ' '); }

    std::ostream& out_;
    std::string buf_;
    std::vector<bool> first_;
};

// The header section's field list, walked into JSON under its names.
class JsonSettings {
public:
    JsonSettings(JsonOut& j, const TEntJwwHeader& h) : j_(j), h_(h) {}
    void I32(const char* name, std::int32_t& v) { j_.Int(name, v); }
    void F64(const char* name, double& v) { j_.Num(name, v); }
    void Str(const char* name, JwwString& v) { j_.Str(name, v); }
    void Filler(std::size_t, unsigned char) {}
    template <class Row> void Rows(const char* name, std::size_t n, Row&& row) {
        j_.Begin(name, '[');
        for (std::size_t i = 0; i < n; ++i) {
            j_.Begin(nullptr, '{');
            row(i);
            j_.End('}');
        }
        j_.End(']');
    }
    void F64s(const char* name, std::span<double> values) {
        j_.Begin(name, '[');
        for (double v : values)
            j_.Num(nullptr, v);
        j_.End(']');
    }
    // The document keeps the two values the file stores as one.
    void PrintValue(std::int32_t&) {
        j_.Int("nPrtDispOnlyNonDraw", h_.nPrtDispOnlyNonDraw);
        j_.Int("nPrtDpi", h_.nPrtDpi);
    }

private:
    JsonOut& j_;
    const TEntJwwHeader& h_;
};

void Header(JsonOut& j, const TJwwData& doc) {
    // The walk reads through the references it is given; tables of other lengths than a read
    // leaves (a document never read) are walked as copies of the lengths the walk expects.
    TJwwData shape;
    shape.SettingsTablesInit();
    auto fit = [](const auto& table, const auto& expected) {
        auto copy = table;
        copy.resize(expected.size());
        return copy;
    };
    auto lgrp = fit(doc.EntLgrp, shape.EntLgrp);
    auto lay = fit(doc.EntLay, shape.EntLay);
    auto col = fit(doc.EntCol, shape.EntCol);
    auto ltp1 = fit(doc.EntLtp1, shape.EntLtp1);
    auto ltp2 = fit(doc.EntLtp2, shape.EntLtp2);
    auto ltp3 = fit(doc.EntLtp3, shape.EntLtp3);
    auto colS = fit(doc.EntColS, shape.EntColS);
    auto ltpS = fit(doc.EntLtpS, shape.EntLtpS);
    auto moj = fit(doc.EntMoj, shape.EntMoj);
    TEntJwwHeader h = doc.Enthd;
    std::int32_t printValue = 0;

    j.Begin("header", '{');
    j.Str("jwID", h.jwID);
    j.Int("jwVer", h.jwVer);
    j.Str("strMemo", h.strMemo);
    JsonSettings settings(j, h);
    WalkSettings(settings, {h, lgrp, lay, col, ltp1, ltp2, ltp3, colS, ltpS, moj, printValue},
                 TJwwData::kMaxVersion);
    // What the reader derives from the fields above, and the list lengths.
    j.Int("nMaxDrawWidBak", h.nMaxDrawWidBak);
    j.Bool("bSenHaba100", h.bSenHaba100);
    j.Int("n1", h.n1);
    j.Int("n2", h.n2);
    j.End('}');
}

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

// One record as an object. Entities of a list carry their class name; the parts of a
// dimension (key given, no class) do not.
void Open(JsonOut& j, const char* key, const char* kind, const TEntJwwAttr& att) {
    j.Begin(key, '{');
    if (kind) j.Str8("kind", kind);
    Attr(j, att);
}

void Record(JsonOut& j, const char* key, const char* kind, const TEntJwwLine& l) {
    Open(j, key, kind, l.att);
    j.Num("start_x", l.start_x);
    j.Num("start_y", l.start_y);
    j.Num("end_x", l.end_x);
    j.Num("end_y", l.end_y);
    j.End('}');
}

void Record(JsonOut& j, const char* key, const char* kind, const TEntJwwEnko& r) {
    Open(j, key, kind, r.att);
    j.Num("start_x", r.start_x);
    j.Num("start_y", r.start_y);
    j.Num("dHankei", r.dHankei);
    j.Num("radKaishiKaku", r.radKaishiKaku);
    j.Num("radEnkoKaku", r.radEnkoKaku);
    j.Num("radKatamukiKaku", r.radKatamukiKaku);
    j.Num("dHenpeiRitsu", r.dHenpeiRitsu);
    j.Int("bZenEnFlg", r.bZenEnFlg);
    j.End('}');
}

void Record(JsonOut& j, const char* key, const char* kind, const TEntJwwTen& t) {
    Open(j, key, kind, t.att);
    j.Num("start_x", t.start_x);
    j.Num("start_y", t.start_y);
    j.Int("bKariten", t.bKariten);
    j.Int("nCode", t.nCode);
    j.Num("radKaitenKaku", t.radKaitenKaku);
    j.Num("dBairitsu", t.dBairitsu);
    j.End('}');
}

void Record(JsonOut& j, const char* key, const char* kind, const TEntJwwMoji& m) {
    Open(j, key, kind, m.att);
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

void Record(JsonOut& j, const char* key, const char* kind, const TEntJwwSunpo& r) {
    Open(j, key, kind, r.att);
    Record(j, "Sen", nullptr, r.Sen);
    Record(j, "Moji", nullptr, r.Moji);
    j.Int("bSxfMode", r.bSxfMode);
    Record(j, "Ho1", nullptr, r.Ho1);
    Record(j, "Ho2", nullptr, r.Ho2);
    Record(j, "Te1", nullptr, r.Te1);
    Record(j, "Te2", nullptr, r.Te2);
    Record(j, "Kt1", nullptr, r.Kt1);
    Record(j, "Kt2", nullptr, r.Kt2);
    j.End('}');
}

void Record(JsonOut& j, const char* key, const char* kind, const TEntJwwSolid& r) {
    Open(j, key, kind, r.att);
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
}

void Record(JsonOut& j, const char* key, const char* kind, const TEntJwwBlock& r) {
    Open(j, key, kind, r.att);
    j.Num("DPKijunTen_x", r.DPKijunTen_x);
    j.Num("DPKijunTen_y", r.DPKijunTen_y);
    j.Num("dBairitsuX", r.dBairitsuX);
    j.Num("dBairitsuY", r.dBairitsuY);
    j.Num("radKaitenKaku", r.radKaitenKaku);
    j.Int("nNumber", r.nNumber);
    j.End('}');
}

void Entities(JsonOut& j, const char* key, const TJwwListRef& list) {
    j.Begin(key, '[');
    for (const TEntJwwNo& e : *list.No) {
        if (!list.Names(e)) continue;
        list.Visit(e.EntType, [&](const auto& table, std::int32_t) {
            Record(j, nullptr, kJwwClassNames[e.EntType], table[static_cast<std::size_t>(e.EntNo)]);
        });
    }
    j.End(']');
}

std::string FileSha256(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    TSha256 sha;
    std::vector<char> buf(64 * 1024);
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        sha.Update(buf.data(), static_cast<std::size_t>(in.gcount()));
    }
    return sha.HexDigest();
}

} // namespace

void DocumentToJson(const TJwwData& constDoc, std::ostream& out) {
    // The list views hand out mutable pointers; nothing below changes the document.
    auto& doc = const_cast<TJwwData&>(constDoc);
    JsonOut j(out);
    j.Begin(nullptr, '{');
    Header(j, doc);
    j.Bool("MojiEncode", doc.MojiEncode);
    Entities(j, "entities", doc.MainList());
    j.Begin("blockDefinitions", '[');
    for (std::int32_t i = 0; i < doc.EntBlockDefN && i < static_cast<std::int32_t>(doc.EntBlockDef.size());
         ++i) {
        auto& def = doc.EntBlockDef[static_cast<std::size_t>(i)];
        j.Begin(nullptr, '{');
        Attr(j, def.att);
        j.Int("nNumber", def.nNumber);
        j.Int("bRefferd", def.bRefferd);
        j.Int("dtime", def.dtime);
        j.Str("strName", def.strName);
        j.Bool("ref_flag", def.ref_flag);
        Entities(j, "entities", TJwwData::DefList(def));
        j.End('}');
    }
    j.End(']');
    j.Begin("images", '[');
    for (const auto& image : doc.BindImage) {
        j.Begin(nullptr, '{');
        j.Str("Fname", image.Fname);
        j.Int("Fsize", image.Fsize);
        const auto work = doc.BindImageWorkFile(image);
        j.Str8("sha256", work ? FileSha256(*work) : "");
        j.End('}');
    }
    j.End(']');
    j.End('}');
    j.Finish();
}

std::string DocumentToJson(const TJwwData& doc) {
    std::ostringstream out;
    DocumentToJson(doc, out);
    return out.str();
}

} // namespace tintora
