// tintora-gen-drawing: writes a valid drawing of a given size with a realistic mix of
// entities, for benchmarks and scale tests. The same arguments give the same bytes.

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "JwwDocument.h"
#include "TempFolder.h"

namespace {

using namespace tintora;

// A small deterministic generator (xorshift), so that outputs do not depend on the library.
class TRandom {
public:
    // Xorshift can't leave a state of zero, so a zero seed is replaced by 1.
    explicit TRandom(std::uint64_t seed) : state_(seed ? seed : 1) {}
    std::uint64_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    // The upper bound is never reached: the draw has a million steps, so Real(0, 100000) gives
    // multiples of about 0.1.
    double Real(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(Next() % 1000000) / 1e6; }
    // Gives 0 to n - 1. n must not be zero, since it is the divisor.
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }

private:
    std::uint64_t state_;
};

// The defaults hold for options left out. Generate relies on the ranges that main checks: a
// negative textPercent, for one, would turn into a huge unsigned number in AddEntity and make
// every entity a text.
struct Options {
    std::int64_t entities = 0;
    int textPercent = 10;
    int blocks = 0;
    int imageMb = 0;
    int version = 700;
    std::string out;
};

// Takes three draws from the generator, so one draw more or less here shifts everything generated
// afterwards. Colours run from 1 to 9, layers and groups from 0 to 15.
TEntJwwAttr RandomAttr(TRandom& r, std::uint8_t style) {
    TEntJwwAttr a{};
    a.nPenStyle = style;
    a.nPenColor = static_cast<std::uint16_t>(1 + r.Below(9));
    a.nLayer = static_cast<std::uint16_t>(r.Below(16));
    a.nGLayer = static_cast<std::uint16_t>(r.Below(16));
    return a;
}

const char16_t* const kWords[] = {u"平面図", u"立面図", u"断面図", u"寸法", u"通り芯", u"柱",   u"梁",  u"壁",
                                  u"窓",     u"扉",     u"階段",   u"便所", u"台所",   u"居間", u"寝室"};

// The end point where Jw_cad puts it: a half-width character half the width (no spacing here).
void EndByTheRule(TEntJwwMoji& m) {
    // "平面図 柱 No.5" at size 2.5 has four full-width characters (10) and six half-width ones (7.5),
    // so it ends 17.5 to the right of its start. The range from 0xFF61 to 0xFF9F is the half-width
    // katakana.
    double length = 0;
    for (char16_t c : m.str) length += c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F) ? m.dSizeX / 2 : m.dSizeX;
    m.end_x = m.start_x + length;
    m.end_y = m.start_y;
}

TEntJwwMoji RandomText(TRandom& r, double x, double y) {
    TEntJwwMoji m;
    m.att = RandomAttr(r, 1);
    m.start_x = x;
    m.start_y = y;
    m.nMojiShu = 1 + r.Below(10);
    m.dSizeX = m.dSizeY = 2.5;
    m.dKankaku = 0;
    m.strFontName = u"ＭＳ ゴシック";
    // 15 is the number of entries in kWords; change both together.
    m.str = JwwString(kWords[r.Below(15)]) + u" " + kWords[r.Below(15)] + u" No." +
            JwwString(1, static_cast<char16_t>(u'0' + r.Below(10)));
    // Must follow the size and the string, as the end is worked out from both.
    EndByTheRule(m);
    return m;
}

// One entity of the mix into a list; `blockNumbers` are the definitions that may be inserted.
void AddEntity(TRandom& r, const TJwwListRef& list, int textPercent, std::uint32_t blockNumbers) {
    const double x = r.Real(0, 100000), y = r.Real(0, 100000);
    const std::uint32_t pick = r.Below(100);
    if (pick < static_cast<std::uint32_t>(textPercent)) {
        list.Append(RandomText(r, x, y));
        return;
    }
    // A second draw, so the proportions among the other kinds stay the same whatever textPercent
    // is. With 10 percent texts, lines are 60 of the remaining 90 in a hundred, that is 54 percent
    // of all.
    const std::uint32_t rest = r.Below(100);
    if (rest < 60) {
        list.Append(TEntJwwLine{RandomAttr(r, static_cast<std::uint8_t>(1 + r.Below(9))), x, y,
                                x + r.Real(-500, 500), y + r.Real(-500, 500)});
    } else if (rest < 85) {
        list.Append(
            TEntJwwEnko{RandomAttr(r, 1), x, y, r.Real(1, 300), 0, r.Real(0.1, 6.28), 0, 1, rest % 2u});
    } else if (rest < 89) {
        list.Append(TEntJwwTen{RandomAttr(r, 1), x, y, 0, 0, 0, 1});
    } else if (rest < 93) {
        TEntJwwSunpo d;
        d.att = RandomAttr(r, 1);
        d.Sen = TEntJwwLine{d.att, x, y, x + 1000, y};
        d.Moji = RandomText(r, x + 500, y + 2);
        // The fixed text matches the 1000 long dimension line. The end set by RandomText belonged
        // to the replaced words, so it is computed again: five half-width characters give 6.25.
        d.Moji.str = u"1,000";
        EndByTheRule(d.Moji);
        d.Ho1 = TEntJwwLine{d.att, x, y, x, y - 5};
        d.Ho2 = TEntJwwLine{d.att, x + 1000, y, x + 1000, y - 5};
        d.Te1 = TEntJwwTen{d.att, x, y, 0, 0, 0, 0};
        d.Te2 = TEntJwwTen{d.att, x + 1000, y, 0, 0, 0, 0};
        list.Append(d);
    } else if (rest < 97 || blockNumbers == 0) {
        // The corners go round a 10 by 10 square. Without definitions this branch also takes 97 to
        // 99, which keeps Below(0) from being called in the last branch.
        TEntJwwSolid s{RandomAttr(r, 1), x, y, x + 10, y, x + 10, y + 10, x, y + 10, 0};
        // Of the values that get here, 93, 96 and 99 take their own 24-bit colour. Pen colour 10
        // marks them, a value RandomAttr never gives.
        if (rest % 3 == 0) {
            s.att.nPenColor = 10;
            s.Color = r.Below(0x1000000);
        }
        list.Append(s);
    } else {
        // The number drawn is below blockNumbers and so matches the nNumber of a definition that
        // Generate made.
        list.Append(TEntJwwBlock{RandomAttr(r, 1), x, y, 1, 1, r.Real(0, 3.14), r.Below(blockNumbers)});
    }
}

int Generate(const Options& o) {
    // Only the entity count and the text share enter the seed; the other options change the output
    // through the code paths they switch on.
    TRandom r(0x5EED0000u + static_cast<std::uint64_t>(o.entities) * 31 +
              static_cast<std::uint64_t>(o.textPercent));
    TTempFolder images("tintora-gen");
    TJwwData doc;
    doc.DataInit();
    doc.SettingsTablesInit();
    doc.Enthd.jwVer = o.version;
    doc.Enthd.strMemo = u"生成された図面\r\nbenchmark drawing";
    // The colours cycle through four greys: 0, 0x404040, 0x808080 and 0xC0C0C0.
    for (int i = 0; i < 10; ++i)
        doc.EntCol[i] = {0x404040 * (i % 4), 1, 0, 1 + i, 0.3};
    for (auto& m : doc.EntMoj)
        m = {2.5, 2.5, 0, 1};
    // A drawing that prints: every layer group and layer editable, on the 100 m sheet its
    // coordinates need.
    doc.Enthd.nZumen = 14;
    for (auto& g : doc.EntLgrp) {
        g.anGLay = 2;
        g.adScale = 1;
    }
    for (auto& l : doc.EntLay)
        l.aanLay = 2;

    // Definitions nest three deep: each holds a few entities, and two of three insert the next.
    for (int b = 0; b < o.blocks; ++b) {
        TEntJwwBlockDef& def = doc.EntBlockDef.emplace_back();
        def.att = RandomAttr(r, 1);
        def.nNumber = static_cast<std::uint32_t>(b);
        // The letter starts again after 26 definitions, so 0 and 26 share a name; insertions go by
        // number instead.
        def.strName = u"部品" + JwwString(1, static_cast<char16_t>(u'A' + b % 26));
        const TJwwListRef list = TJwwData::DefList(def);
        for (int k = 0; k < 8; ++k)
            AddEntity(r, list, o.textPercent, 0);
        // With five definitions, 0 inserts 1, 1 inserts 2, and 3 inserts 4. The loop above passes
        // 0 block numbers, so this is the only insertion in a definition; it always points
        // forward, and no cycle can arise.
        if (b + 1 < o.blocks && b % 3 != 2)
            list.Append(TEntJwwBlock{def.att, 5, 5, 0.5, 0.5, 0, static_cast<std::uint32_t>(b + 1)});
        def.N = static_cast<std::int32_t>(def.mNo.size());
    }
    doc.EntBlockDefN = doc.Enthd.n2 = static_cast<std::int32_t>(doc.EntBlockDef.size());

    const TJwwListRef main = doc.MainList();
    doc.EntNo.reserve(static_cast<std::size_t>(o.entities));
    for (std::int64_t i = 0; i < o.entities; ++i)
        AddEntity(r, main, o.textPercent, static_cast<std::uint32_t>(o.blocks));

    if (o.imageMb > 0 && o.version >= 700) {
        if (images.path().empty()) {
            std::cerr << "tintora-gen-drawing: no temporary folder for the images\n";
            return 1;
        }
        doc.BindImageExp = doc.BindImageExr = true;
        doc.BindImageFolder = images.path();
        const std::int64_t total = static_cast<std::int64_t>(o.imageMb) * 1024 * 1024;
        const std::int64_t each = 10 * 1024 * 1024;
        std::vector<char> chunk(1 << 16);
        // The total is cut into pieces of 10 MB with the remainder last: 25 MB gives files of 10,
        // 10 and 5.
        for (std::int64_t done = 0, k = 0; done < total; done += each, ++k) {
            const std::string name = "photo" + std::to_string(k) + ".jpg.gz";
            std::ofstream out(images.path() / name, std::ios::binary);
            for (std::int64_t left = std::min(each, total - done); left > 0;) {
                // The buffer is refilled for each write, so the content doesn't repeat from chunk
                // to chunk.
                for (auto& c : chunk)
                    c = static_cast<char>(r.Next());
                const auto n = static_cast<std::streamsize>(
                    std::min<std::int64_t>(left, static_cast<std::int64_t>(chunk.size())));
                out.write(chunk.data(), n);
                left -= n;
            }
            const JwwString wide(name.begin(), name.end());
            doc.BindImage.push_back({wide, static_cast<std::int32_t>(std::min(each, total - done)), false});
            TEntJwwMoji ref = RandomText(r, 0, 0);
            // The reference names the image without its ".gz", three characters: photo0.jpg.gz
            // becomes photo0.jpg.
            ref.str = u"^@BM%temp%" + wide.substr(0, wide.size() - 3) + u",0,0,100,100,0";
            main.Append(ref);
        }
        doc.BindImageN = static_cast<std::int32_t>(doc.BindImage.size());
    }
    // Counted only here because each image has added a text to the main list. The limits in main,
    // 100000000 entities and 400 images at most, keep the count within 32 bits.
    doc.Enthd.n1 = static_cast<std::int32_t>(doc.EntNo.size());
    doc.MakeBlockTree();
    doc.SetFileOutOption(0);
    if (!doc.FileOut(o.out, o.version)) {
        std::cerr << "tintora-gen-drawing: " << o.out << ": " << doc.LastError().Text << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Writes a drawing of a given size for benchmarks and scale tests"};
    // A path such as /tmp/x.jww is a file, never an option, on Windows too.
    app.allow_windows_style_options(false);
    Options o;
    app.add_option("--entities", o.entities, "Number of entities in the drawing")
        ->required()
        ->check(CLI::Range(0, 100000000));
    app.add_option("--text-percent", o.textPercent, "Share of texts among the entities")
        ->check(CLI::Range(0, 100));
    app.add_option("--blocks", o.blocks, "Number of nested block definitions")->check(CLI::Range(0, 10000));
    app.add_option("--image-mb", o.imageMb, "Megabytes of embedded images (version 700)")
        ->check(CLI::Range(0, 4000));
    app.add_option("--version", o.version, "File-format version")->check(CLI::Range(220, 700));
    app.add_option("OUT", o.out, "The drawing to write")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Asking for help also arrives as a ParseError, with exit code 0. Real argument errors
        // become 2, apart from the 1 that Generate returns when it fails.
        return app.exit(e) == 0 ? 0 : 2;
    }
    return Generate(o);
}
