#include "PrintRules.h"

#include <algorithm>

#include "JwwDocument.h"

namespace tintora {
namespace {

// Layer and layer group states: 0 hidden, 1 display only, 2 editable, 3 the write layer.
constexpr std::int32_t kHidden = 0;
constexpr std::int32_t kDisplayOnly = 1;
// The print value's dpi code that makes a dot 1/600 inch.
constexpr std::int32_t kPrtDpi600 = 2;

} // namespace

TPrintRules::TPrintRules(const TJwwData& JW, TDisplayList& list)
    : JW_(JW), list_(list), colourPrint_(JW.Enthd.nColorPrint != 0),
      widthsInHundredths_(JW.Enthd.bSenHaba100), dotMm_(DotMm(JW)),
      pointsAtRadius_(JW.Enthd.nDrawPrtTen != 0), displayOnlyPrints_(JW.Enthd.nPrtDispOnlyNonDraw == 0) {}

float TPrintRules::DotMm(const TJwwData& JW) {
    // Below version 600 the print value holds no dpi code (and reads as 0): those are 300 dpi too.
    return JW.Enthd.jwVer >= 600 && JW.Enthd.nPrtDpi == kPrtDpi600 ? kFineDotMm : kDotMm;
}

bool TPrintRules::LayerPrints(std::uint16_t group, std::uint16_t layer) const {
    auto shows = [&](std::int32_t state) {
        return state != kHidden && (state != kDisplayOnly || displayOnlyPrints_);
    };
    // Out-of-range numbers are written as group 0 / layer 0, so they print as those.
    const std::size_t g = group > 15 ? 0 : group, l = layer > 15 ? 0 : layer;
    // A hidden group hides its layers whatever their own state. A group or layer without a table
    // entry counts as printing.
    if (g < JW_.EntLgrp.size() && !shows(JW_.EntLgrp[g].anGLay)) return false;
    // Sixteen layers per group in one flat table: group 2, layer 3 is entry 35.
    const std::size_t index = g * 16 + l;
    return index >= JW_.EntLay.size() || shows(JW_.EntLay[index].aanLay);
}

// The result is 1 to 9 or 101 to 356, and the callers pick their table by that split. Numbers 0,
// 10 and 100 all become 1.
std::uint16_t TPrintRules::PenIndex(std::uint16_t colour) const {
    // Numbers outside the valid set are written as pen 1, and so print as pen 1.
    if (colour >= 1 && colour <= 9) return colour;
    if (colour >= kFirstSxfColour && colour <= kLastSxfColour) return colour;
    return 1;
}

// With colour printing off, everything is black, even a solid with its own colour, so that test
// must stay first.
std::uint32_t TPrintRules::Colour(std::uint16_t colour, std::uint32_t own) const {
    if (!colourPrint_) return 0;
    if (colour == kSolidOwnColour) return own & 0xFFFFFF;
    const std::uint16_t pen = PenIndex(colour);
    std::int32_t value = 0;
    if (pen >= kFirstSxfColour) {
        // Pen 101 reads entry 1 and pen 356 entry 256.
        const std::size_t i = pen - 100u;
        if (i < JW_.EntColS.size())
            // User-defined SXF colours (17 to 256) print in their own (screen) colour.
            value = i <= 16 ? JW_.EntColS[i].aPrtPenColor : JW_.EntColS[i].aPenColor;
    } else if (pen < JW_.EntCol.size()) {
        value = JW_.EntCol[pen].aPrtPenColor;
    }
    // A value outside 24 bits prints black, as does a pen without a table entry, whose value stays
    // 0.
    return value < 0 || value > 0xFFFFFF ? 0u : static_cast<std::uint32_t>(value);
}

float TPrintRules::Width(std::uint16_t colour, std::uint16_t entityWidth) const {
    std::int32_t w = entityWidth;
    if (w == 0) {
        const std::uint16_t pen = PenIndex(colour == kSolidOwnColour ? 1 : colour);
        if (pen >= kFirstSxfColour) {
            const std::size_t i = pen - 100u;
            if (i < JW_.EntColS.size()) w = JW_.EntColS[i].anPrtPenWidth;
        } else if (pen < JW_.EntCol.size()) {
            w = JW_.EntCol[pen].anPrtPenWidth;
        }
    }
    const float mm = widthsInHundredths_ ? static_cast<float>(w) / 100.0f : static_cast<float>(w) * dotMm_;
    return std::max(mm, kHairlineMm);
}

float TPrintRules::PointRadius(std::uint16_t colour, float strokeWidth) const {
    const std::uint16_t pen = PenIndex(colour);
    if (pointsAtRadius_) {
        double r = 0;
        if (pen >= kFirstSxfColour) {
            const std::size_t i = pen - 100u;
            if (i < JW_.EntColS.size()) r = JW_.EntColS[i].adPrtTenHankei;
        } else if (pen < JW_.EntCol.size()) {
            r = JW_.EntCol[pen].adPrtTenHankei;
        }
        // A radius of 0, as for a pen without an entry, or one above 10 mm is ignored, and the
        // point falls back to half the stroke width.
        if (r > 0 && r <= 10) return static_cast<float>(r);
    }
    return std::max(strokeWidth / 2, kHairlineMm);
}

// Index 0 means solid to the painter, so the list's entry 0 must be taken before the first pattern
// is added; otherwise that pattern would get 0 and be drawn solid.
std::uint16_t TPrintRules::Dash(std::uint8_t style) {
    if (style <= 1) return 0;
    if (const auto it = dashes_.find(style); it != dashes_.end()) return it->second;
    TDashPattern pattern = PatternOf(style);
    std::uint16_t index = 0;
    if (!pattern.empty()) {
        const auto same = std::find(list_.Dashes.begin(), list_.Dashes.end(), pattern);
        // When nothing matches, this is the old size, which is the place the new pattern takes. It
        // has to be worked out before push_back, which may invalidate the iterator.
        index = static_cast<std::uint16_t>(same - list_.Dashes.begin());
        if (same == list_.Dashes.end()) list_.Dashes.push_back(std::move(pattern));
    }
    // Index 0 is remembered too, so a style without a pattern is looked up just once.
    dashes_.emplace(style, index);
    return index;
}

// An empty result means a solid line. That covers styles outside the ranges below and those whose
// table is too short.
TDashPattern TPrintRules::PatternOf(std::uint8_t style) const {
    if (style >= 2 && style <= 9 && static_cast<std::size_t>(style - 2) < JW_.EntLtp1.size()) {
        const TEntJwwLineTypeNo& t = JW_.EntLtp1[style - 2u];
        return BitPattern(t.alLType, t.anTokushuSenUintDot, t.anPrtTokushuSenPich);
    }
    // 11 to 15 are random (hand-drawn) lines: printed as plain lines here.
    if (style >= 16 && style <= 19 && static_cast<std::size_t>(style - 16) < JW_.EntLtp3.size()) {
        const TEntJwwLineTypeNo& t = JW_.EntLtp3[style - 16u];
        return BitPattern(t.alLType, t.anTokushuSenUintDot, t.anPrtTokushuSenPich);
    }
    if (style >= 31 && style <= 62 && static_cast<std::size_t>(style - 30) < JW_.EntLtpS.size()) {
        const std::size_t i = style - 30u;
        const TEntJwwLineTypeExNo& t = JW_.EntLtpS[i];
        const std::int32_t segments = t.anUDLTypeSegment;
        // From entry 17 on (styles 47 to 62) a line type may list its dash and gap lengths
        // directly. They go in unscaled, so they count as millimetres. Any other segment count
        // falls through to the bit pattern.
        if (i >= 17 && (segments == 2 || segments == 4 || segments == 6 || segments == 8)) {
            TDashPattern pattern;
            for (std::int32_t k = 0; k < segments; ++k)
                pattern.push_back(static_cast<float>(std::max(t.aadUDLTypePitch[static_cast<std::size_t>(k)], 0.0)));
            // A list with no positive length has nothing to draw by, so it becomes solid.
            const bool drawn = std::any_of(pattern.begin(), pattern.end(), [](float v) { return v > 0; });
            return drawn ? pattern : TDashPattern{};
        }
        return BitPattern(t.alLType, t.anTokushuSenUintDot, t.anPrtTokushuSenPich);
    }
    return {};
}

// The low `unitDots` bits of the pattern, most significant first, each `pitch` printer dots long
// (a pattern's unit is the dot of the widths given in dots, whatever unit the widths are in):
// runs of ones are dashes, runs of zeros gaps.
TDashPattern TPrintRules::BitPattern(std::int32_t bits, std::int32_t unitDots, std::int32_t pitch) const {
    const int n = std::clamp(unitDots, 1, 32);
    const auto pattern = static_cast<std::uint32_t>(bits);
    auto bit = [&](int k) { return ((pattern >> (n - 1 - (k % n))) & 1u) != 0; };
    int first = -1; // a dash that begins after a gap
    for (int k = 0; k < n && first < 0; ++k)
        if (bit(k) && !bit(k + n - 1)) first = k;
    if (first < 0) return {}; // all ones (solid) or all zeros: drawn solid
    const float step = static_cast<float>(std::max(pitch, 1)) * dotMm_;
    TDashPattern runs;
    bool on = true;
    int run = 0;
    for (int k = first; k < first + n; ++k) {
        if (bit(k) == on) {
            ++run;
            continue;
        }
        runs.push_back(static_cast<float>(run) * step);
        on = !on;
        run = 1;
    }
    runs.push_back(static_cast<float>(run) * step);
    return runs;
}

// Sizes are landscape, in millimetres. A number not in the table, such as 5, gives A3, so all
// three outputs are set in every case.
void PaperSize(std::int32_t nZumen, float& width, float& height, std::u16string& name) {
    struct Sheet {
        std::int32_t number;
        float w, h;
        const char16_t* name;
    };
    static constexpr Sheet kSheets[] = {
        {0, 1189, 841, u"A0"},      {1, 841, 594, u"A1"},         {2, 594, 420, u"A2"},
        {3, 420, 297, u"A3"},       {4, 297, 210, u"A4"},         {8, 1682, 1189, u"2A"},
        {9, 2378, 1682, u"3A"},     {10, 3364, 2378, u"4A"},      {11, 4756, 3364, u"5A"},
        {12, 10000, 7071, u"10m"},  {13, 50000, 35355, u"50m"},   {14, 100000, 70711, u"100m"},
    };
    for (const Sheet& s : kSheets)
        if (s.number == nZumen) {
            width = s.w;
            height = s.h;
            name = s.name;
            return;
        }
    width = 420;
    height = 297;
    name = u"A3";
}

} // namespace tintora
