// The walk over a drawing that makes its display list: the main list in drawing order, block
// insertions expanded in place, each entity through the printing rules. The drawing's print order
// (images and solids first, texts last) takes a walk for each group that goes before or after the
// rest, so that the list, whole or in pieces, is made front to back without holding the rest.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>
#include <unordered_map>

#include "DisplayList.h"
#include "JwwDocument.h"
#include "PrintRules.h"
#include "TextCodec.h"

namespace tintora {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;
constexpr std::u16string_view kImagePrefix = u"^@BM";
constexpr std::u16string_view kEmbeddedPrefix = u"%temp%";
// Marks at the ends of a dimension in SXF mode, in paper mm at scale 1.
constexpr double kArrowLength = 2.5;
constexpr double kArrowHalfAngle = 15 * kDegree;
// The paper's colour, in which masks behind texts are filled.
constexpr std::uint32_t kPaperColour = 0xFFFFFF;

// What a walk over the drawing makes, so that each group of the print order is a walk of its own.
enum TKinds : unsigned {
    kOthers = 1, // lines, arcs, points, dimension lines and marks
    kImages = 2,
    kSolids = 4,
    kTexts = 8, // texts, those of dimensions and blocks too, with their masks
    kEverything = 15,
};

// nBitMapFirstDraw's ones digit: what goes before everything else.
constexpr int kImagesAndSolidsFirst = 1;
constexpr int kSolidsFirst = 2;
// nMojiBG's ones digit: what masks a text; its tens digit 1 draws the texts last.
constexpr int kMaskOutline = 2;
constexpr int kMaskBox = 3;
constexpr int kTextsLast = 1;

// The decimal digit of a setting at 10^place; a negative setting is 0.
int Digit(std::int32_t value, int place) {
    if (value < 0) return 0;
    for (int k = 0; k < place; ++k)
        value /= 10;
    return value % 10;
}

bool Blank(char32_t ch) {
    return ch == U' ' || ch == U'\u3000' || ch == U'\t';
}
// The thickness of a text's underline and strike-through, in its height.
constexpr double kDecorationWidth = 0.06;

// x' = x0 + a·x + b·y, y' = y0 + c·x + d·y: drawing coordinates of a point of a block definition.
struct TAffine {
    // The defaults are the identity, which is what the main list is drawn with.
    double x0 = 0, y0 = 0, a = 1, b = 0, c = 0, d = 1;

    void Apply(double x, double y, double& ox, double& oy) const {
        ox = x0 + a * x + b * y;
        oy = y0 + c * x + d * y;
    }
    // This transform after a block insertion's own placement (reference point, scales, rotation).
    TAffine Then(const TEntJwwBlock& ins) const {
        // The insertion scales first, then rotates, then moves to its reference point. With scales
        // 2 and 1 and a turn of 90 degrees the matrix is c11 = 0, c12 = -1, c21 = 2, c22 = 0, so
        // the definition's point (1, 0) lands 2 above the reference point.
        const double cs = std::cos(ins.radKaitenKaku), sn = std::sin(ins.radKaitenKaku);
        const double c11 = cs * ins.dBairitsuX, c12 = -sn * ins.dBairitsuY, c21 = sn * ins.dBairitsuX,
                     c22 = cs * ins.dBairitsuY;
        TAffine t;
        // The reference point is given in the coordinates of the enclosing list, so it goes
        // through this transform and not through the new one.
        Apply(ins.DPKijunTen_x, ins.DPKijunTen_y, t.x0, t.y0);
        t.a = a * c11 + b * c21;
        t.b = a * c12 + b * c22;
        t.c = c * c11 + d * c21;
        t.d = c * c12 + d * c22;
        return t;
    }
};

// Rejects NaN and infinity as well as huge values. Together with the limit of 1e15 on the parts of
// a nested transform, this keeps a transformed point near 1e27 at most, well inside the range of
// the float that Paper narrows it to.
bool Finite(double v) {
    return std::isfinite(v) && std::fabs(v) < 1e12;
}

TPaperPoint Paper(const TAffine& m, double x, double y) {
    double px, py;
    m.Apply(x, y, px, py);
    return {static_cast<float>(px), static_cast<float>(py)};
}

// The first definition of each block number, as insertions find them.
std::unordered_map<std::uint32_t, std::int32_t> DefinitionsByNumber(const TJwwData& JW) {
    std::unordered_map<std::uint32_t, std::int32_t> byNumber;
    const auto defs = std::min<std::size_t>(static_cast<std::size_t>(std::max(JW.EntBlockDefN, 0)),
                                            JW.EntBlockDef.size());
    // The count is clipped to the table, and a negative one to zero, before indexing. try_emplace
    // leaves an existing key alone, which is what makes the first of several definitions with the
    // same number win.
    for (std::size_t i = 0; i < defs; ++i) {
        const std::uint32_t number = JW.EntBlockDef[i].nNumber; // packed: copied, never bound
        byNumber.try_emplace(number, static_cast<std::int32_t>(i));
    }
    return byNumber;
}

// The numbers after the first comma of an image reference.
std::vector<double> ImageParameters(std::u16string_view rest) {
    // One value for each comma-separated field, NAN for an empty or malformed one, so that later
    // fields keep their position: "100,,5" gives 100, NAN, 5. The result is never empty, since the
    // last field is flushed even when there is no text.
    std::vector<double> values;
    std::string number;
    auto flush = [&] {
        char* end = nullptr;
        const double v = number.empty() ? NAN : std::strtod(number.c_str(), &end);
        // end stays null for an empty field, and points at the leftover when strtod stops early,
        // so "12mm" counts as malformed and not as 12.
        values.push_back(end && *end == 0 ? v : NAN);
        number.clear();
    };
    for (char16_t ch : rest) {
        if (ch == u',') {
            flush();
        } else if (ch < 0x80 && ch != u' ') {
            number += static_cast<char>(ch);
        }
    }
    flush();
    return values;
}

class TBuilder {
public:
    TBuilder(const TJwwData& JW, const TRenderLimits& limits, TDisplayList& list, const TDrawingFileFacts* file)
        : JW_(JW), limits_(limits), list_(list), rules_(JW, list), defs_(DefinitionsByNumber(JW)),
          mask_(Digit(JW.Enthd.nMojiBG, 0)),
          maskMargin_(Finite(JW.Enthd.dMojiBG) && JW.Enthd.dMojiBG > 0 ? JW.Enthd.dMojiBG : 0), file_(file) {
        for (std::size_t g = 0; g < 16 && g < JW.EntLgrp.size(); ++g)
            list_.LayerNames.Groups[g] = HeldTextToUtf16(std::u16string_view(JW.EntLgrp[g].aStrGLayName));
        for (std::size_t i = 0; i < 256 && i < JW.EntLay.size(); ++i)
            list_.LayerNames.Layers[i / 16][i % 16] = HeldTextToUtf16(std::u16string_view(JW.EntLay[i].aStrLayName));
    }

    // Hands the list over in pieces of pieceItems items instead of keeping it whole.
    void InPieces(std::size_t pieceItems, const TDisplayListTaker& take) {
        pieceItems_ = std::max<std::size_t>(pieceItems, 1);
        take_ = &take;
    }

    // The drawing in its print order: images first, then solids (in their own order), when the
    // drawing says so; then the rest in drawing order; then its texts, when it draws them last.
    void MainList() {
        const int first = Digit(JW_.Enthd.nBitMapFirstDraw, 0);
        const bool imagesFirst = first == kImagesAndSolidsFirst;
        const bool solidsFirst = first == kImagesAndSolidsFirst || first == kSolidsFirst;
        const bool textsLast = Digit(JW_.Enthd.nMojiBG, 1) == kTextsLast;
        unsigned rest = kEverything;
        if (imagesFirst) {
            Walk(kImages);
            rest &= ~kImages;
        }
        if (solidsFirst) {
            holdSolids_ = true;
            Walk(kSolids);
            holdSolids_ = false;
            PutHeldSolids(Digit(JW_.Enthd.nBitMapFirstDraw, 1));
            rest &= ~kSolids;
        }
        if (textsLast) rest &= ~kTexts;
        Walk(rest);
        if (textsLast) Walk(kTexts);
        if (take_) Hand(true);
    }

private:
    // One walk over the main list, making the items of these kinds. Each walk expands the same
    // insertions; the items blocks may add are counted over all walks.
    void Walk(unsigned kinds) {
        wanted_ = kinds;
        instances_ = 0;
        // The builder only reads; the codec's list view is the one dispatch over the seven kinds.
        Entries(const_cast<TJwwData&>(JW_).MainList(), JW_.Enthd.n1, TAffine{}, nullptr);
    }
    bool Wanted(unsigned kind) const { return (wanted_ & kind) != 0; }

    // The sign is tested before the cast, which would turn -1 into a huge index. Records past the
    // stored count are refused even when the table is longer.
    template <class Table> static bool Valid(std::int32_t index, std::int32_t count, const Table& table) {
        return index >= 0 && index < count && static_cast<std::size_t>(index) < table.size();
    }

    // The layer that decides whether an entity prints: its own, or inside a block the layer of
    // the drawing's insertion that placed the block. The items the entity gives belong to it.
    bool Shows(const TEntJwwAttr& att, const TEntJwwAttr* placed) {
        const TEntJwwAttr& layer = placed ? *placed : att;
        // Out-of-range numbers print as group 0 / layer 0, as the printing rules take them.
        group_ = layer.nGLayer > 15 ? 0 : static_cast<std::uint8_t>(layer.nGLayer);
        layer_ = layer.nLayer > 15 ? 0 : static_cast<std::uint8_t>(layer.nLayer);
        return rules_.LayerPrints(layer.nGLayer, layer.nLayer);
    }
    bool Room() {
        if (depth_ == 0 || blockItems_ < limits_.MaxBlockItems) return true;
        list_.BlocksTruncated = true;
        return false;
    }
    TDisplayItem& Add(TItemKind kind, const TEntJwwAttr& att) {
        if (depth_ > 0) ++blockItems_;
        TDisplayItem& item = Next();
        item.Kind = kind;
        item.Colour = rules_.Colour(att.nPenColor);
        item.Group = group_;
        item.Layer = layer_;
        return item;
    }
    TDisplayItem& Next() {
        // The item before is complete here, so a full piece goes before the next one begins.
        if (take_ && list_.Items.size() >= pieceItems_) Hand(false);
        return list_.Items.emplace_back();
    }

    // A solid held until its walk is over, ranked for the solids' own order.
    TDisplayItem& Held(const TEntJwwAttr& att, const TEntJwwAttr* placed) {
        if (depth_ > 0) ++blockItems_;
        const TEntJwwAttr& layer = placed ? *placed : att;
        // Out-of-range numbers print as group 0 / layer 0 (as LayerPrints reads them).
        const unsigned g = layer.nGLayer > 15 ? 0 : layer.nGLayer, l = layer.nLayer > 15 ? 0 : layer.nLayer;
        THeldSolid& held = held_.emplace_back();
        held.Layer = g * 16 + l;
        held.Colour = att.nPenColor;
        held.Item.Kind = TItemKind::Polygon;
        return held.Item;
    }
    // The held solids in their own order, nBitMapFirstDraw's tens digit: 0 by layer, 3 by layer
    // reversed, 6 by the print setting's layer order (not known: the drawing's order is kept), plus
    // 1 by colour or 2 by colour reversed, within each layer. Equal ones keep the drawing's order.
    void PutHeldSolids(int order) {
        const int byLayer = order / 3, byColour = order % 3;
        auto rank = [&](const THeldSolid& h) {
            const std::uint32_t layer = byLayer == 0 ? h.Layer : byLayer == 1 ? 255 - h.Layer : 0;
            const std::uint32_t colour = byColour == 1 ? h.Colour : byColour == 2 ? 0xFFFFu - h.Colour : 0;
            return layer << 16 | colour;
        };
        std::stable_sort(held_.begin(), held_.end(),
                         [&](const THeldSolid& a, const THeldSolid& b) { return rank(a) < rank(b); });
        for (const THeldSolid& h : held_)
            Next() = h.Item;
        held_.clear();
        held_.shrink_to_fit();
    }

    // The items so far, with the texts and images they name, as a piece of their own; the sheet
    // and the dash patterns (which only grow, so their numbers hold) stay for the next piece.
    void Hand(bool last) {
        TDisplayList piece;
        piece.SheetWidth = list_.SheetWidth;
        piece.SheetHeight = list_.SheetHeight;
        piece.SheetName = list_.SheetName;
        piece.Dashes = list_.Dashes;
        // The names are the drawing's, not the piece's: the first piece carries them.
        if (!namesHanded_) piece.LayerNames = list_.LayerNames;
        namesHanded_ = true;
        piece.BlocksTruncated = list_.BlocksTruncated;
        piece.Items.swap(list_.Items);
        piece.Texts.swap(list_.Texts);
        piece.Chars.swap(list_.Chars);
        piece.Images.swap(list_.Images);
        if (!last) list_.Items.reserve(pieceItems_);
        (*take_)(std::move(piece), last);
    }

    void Line(const TEntJwwLine& l, const TAffine& m, const TEntJwwAttr* placed) {
        if (!Wanted(kOthers) || !TPrintRules::Prints(l.att.nPenStyle, l.att.nPenColor) ||
            !Shows(l.att, placed) || !Room())
            return;
        if (!Finite(l.start_x) || !Finite(l.start_y) || !Finite(l.end_x) || !Finite(l.end_y)) return;
        Stroke(l.att, m, l.start_x, l.start_y, l.end_x, l.end_y);
    }
    void Stroke(const TEntJwwAttr& att, const TAffine& m, double x1, double y1, double x2, double y2) {
        TDisplayItem& item = Add(TItemKind::Line, att);
        item.Width = rules_.Width(att.nPenColor, att.nPenWidth);
        item.Dash = rules_.Dash(att.nPenStyle);
        item.p[0] = Paper(m, x1, y1);
        item.p[1] = Paper(m, x2, y2);
    }

    void Arc(const TEntJwwEnko& e, const TAffine& m, const TEntJwwAttr* placed) {
        if (!Wanted(kOthers) || !TPrintRules::Prints(e.att.nPenStyle, e.att.nPenColor) ||
            !Shows(e.att, placed) || !Room())
            return;
        const double values[] = {e.start_x, e.start_y, e.dHankei, e.radKaishiKaku, e.radEnkoKaku,
                                 e.radKatamukiKaku, e.dHenpeiRitsu};
        if (!std::all_of(std::begin(values), std::end(values), Finite) || e.dHankei <= 0) return;
        // The ellipse as the image of the unit circle under A = M · R(tilt) · diag(r, r·f).
        const double ct = std::cos(e.radKatamukiKaku), st = std::sin(e.radKatamukiKaku);
        const double r = e.dHankei, rf = e.dHankei * e.dHenpeiRitsu;
        const double a = (m.a * ct + m.b * st) * r, b = (-m.a * st + m.b * ct) * rf;
        const double c = (m.c * ct + m.d * st) * r, d = (-m.c * st + m.d * ct) * rf;
        // A = R(phi) · diag(s1, s2) · R(theta), s2 negative when A mirrors.
        const double E = (a + d) / 2, F = (a - d) / 2, G = (c + b) / 2, H = (c - b) / 2;
        const double Q = std::hypot(E, H), R = std::hypot(F, G);
        const double a1 = std::atan2(G, F), a2 = std::atan2(H, E);
        const double theta = (a2 - a1) / 2, phi = (a2 + a1) / 2;
        const double s2 = Q - R;
        double start = e.radKaishiKaku + theta, sweep = e.radEnkoKaku;
        if (s2 < 0) {
            start = -start;
            sweep = -sweep;
        }
        if (sweep < 0) {
            start += sweep;
            sweep = -sweep;
        }
        TDisplayItem& item = Add(TItemKind::Arc, e.att);
        item.Width = rules_.Width(e.att.nPenColor, e.att.nPenWidth);
        item.Dash = rules_.Dash(e.att.nPenStyle);
        item.p[0] = Paper(m, e.start_x, e.start_y);
        item.rx = static_cast<float>(Q + R);
        item.ry = static_cast<float>(std::fabs(s2));
        item.tilt = static_cast<float>(phi);
        item.start = static_cast<float>(std::remainder(start, 2 * std::numbers::pi));
        item.sweep = static_cast<float>(std::min(sweep, 2 * std::numbers::pi));
        item.Full = e.bZenEnFlg != 0 || sweep >= 2 * std::numbers::pi - 1e-9;
    }

    void Point(const TEntJwwTen& t, const TAffine& m, const TEntJwwAttr* placed) {
        // Temporary points are construction aids and never print.
        if (!Wanted(kOthers) || t.bKariten != 0 || t.att.nPenColor == kAuxiliaryColour ||
            !Shows(t.att, placed) || !Room())
            return;
        if (!Finite(t.start_x) || !Finite(t.start_y)) return;
        Dot(t.att, Paper(m, t.start_x, t.start_y));
    }
    void Dot(const TEntJwwAttr& att, TPaperPoint at) {
        const float width = rules_.Width(att.nPenColor, att.nPenWidth);
        TDisplayItem& item = Add(TItemKind::Point, att);
        item.p[0] = at;
        item.rx = item.ry = rules_.PointRadius(att.nPenColor, width);
    }

    void Text(const TEntJwwMoji& t, const TAffine& m, const TEntJwwAttr* placed, bool dimension = false) {
        const std::u16string_view str = t.str;
        const bool image = str.starts_with(kImagePrefix);
        if (!Wanted(image ? kImages : kTexts)) return;
        if (!TPrintRules::Prints(t.att.nPenStyle, t.att.nPenColor) || !Shows(t.att, placed) || !Room()) return;
        const double values[] = {t.start_x, t.start_y, t.end_x, t.end_y, t.dSizeX, t.dSizeY, t.dKankaku, t.degKakudo};
        if (!std::all_of(std::begin(values), std::end(values), Finite)) return;
        if (image) {
            Image(t, m);
            return;
        }
        if (str.empty()) return;
        // The text's own axes through the placement: their lengths scale width and height.
        const double ang = t.degKakudo * kDegree;
        const double ux = m.a * std::cos(ang) + m.b * std::sin(ang), uy = m.c * std::cos(ang) + m.d * std::sin(ang);
        const double vx = -m.a * std::sin(ang) + m.b * std::cos(ang),
                     vy = -m.c * std::sin(ang) + m.d * std::cos(ang);
        const double sx = std::hypot(ux, uy), sy = std::hypot(vx, vy);
        TDisplayText text;
        text.FontName = HeldTextToUtf16(std::u16string_view(t.strFontName));
        text.Origin = Paper(m, t.start_x, t.start_y);
        const TPaperPoint end = Paper(m, t.end_x, t.end_y);
        text.Height = static_cast<float>(std::fabs(t.dSizeY) * sy);
        text.Width = static_cast<float>(std::fabs(t.dSizeX) * sx);
        text.Spacing = static_cast<float>(t.dKankaku * sx);
        text.Angle = static_cast<float>(std::atan2(uy, ux) / kDegree);
        text.Length = std::hypot(end.x - text.Origin.x, end.y - text.Origin.y);
        if (text.Height <= 0) return;
        // Bytes the code page cannot decode are kept for writing back; on paper they show as "・".
        // A dimension's value is left as it stands: whether Jw_cad reads codes in it is not known.
        std::u16string& raw = raw_;
        if (HoldsReservedUnits(str))
            raw = HeldTextToUtf16(str);
        else
            raw.assign(str);
        const double stored = TextRuleLength(raw, text.Width, text.Spacing);
        const bool replaced = !dimension && file_ && ReplaceTextMacro(raw, *file_);
        const bool coded = !dimension && raw.find(u'^') != std::u16string::npos;
        if (raw.empty()) return;
        if (mask_ == kMaskOutline || mask_ == kMaskBox) Mask(text, raw, coded, replaced, stored, t.att);
        // The item first: a full piece is handed over before it, so its characters go with it.
        TDisplayItem& item = Add(TItemKind::Text, t.att);
        item.p[0] = text.Origin;
        item.Index = static_cast<std::uint32_t>(list_.Texts.size());
        const std::uint32_t colour = item.Colour;
        lines_.clear();
        const std::size_t first = list_.Chars.size();
        double laid = 0;
        if (coded) {
            text.Str.reserve(raw.size());
            laid = LayOutText(raw, true, text.Width, text.Height, text.Spacing, list_.Chars, text.Str, lines_);
            if (list_.Chars.size() == first) {
                // Nothing but codes: nothing prints.
                list_.Items.pop_back();
                if (depth_ > 0) --blockItems_;
                return;
            }
        } else {
            text.Str = raw;
            laid = TextRuleLength(raw, text.Width, text.Spacing);
        }
        const double factor = Stretch(text, stored, laid, replaced);
        // Most texts are laid by the rule alone, which a painter lays again as it reads them.
        text.Plain = !coded && factor == 1;
        if (!text.Plain) {
            if (!coded) LayOutPlainText(raw, text.Width, text.Height, text.Spacing, list_.Chars);
            if (factor != 1) {
                for (std::size_t k = first; k < list_.Chars.size(); ++k) {
                    TDisplayChar& c = list_.Chars[k];
                    c.x = static_cast<float>(c.x * factor);
                    c.Cell = static_cast<float>(c.Cell * factor);
                }
                for (TTextDecoration& d : lines_) {
                    d.x0 = static_cast<float>(d.x0 * factor);
                    d.x1 = static_cast<float>(d.x1 * factor);
                }
            }
            text.FirstChar = static_cast<std::uint32_t>(first);
            text.CharCount = static_cast<std::uint32_t>(list_.Chars.size() - first);
        }
        const TPaperPoint origin = text.Origin;
        const double a = text.Angle * kDegree, ca = std::cos(a), sa = std::sin(a);
        const float width = static_cast<float>(text.Height * kDecorationWidth);
        list_.Texts.push_back(std::move(text));
        // Underlines and strike-throughs are lines of the text's colour, so every painter agrees.
        for (const TTextDecoration& d : lines_) {
            TDisplayItem& line = Add(TItemKind::Line, t.att);
            line.Colour = colour;
            line.Width = width;
            line.p[0] = {static_cast<float>(origin.x + d.x0 * ca - d.y * sa), static_cast<float>(origin.y + d.x0 * sa + d.y * ca)};
            line.p[1] = {static_cast<float>(origin.x + d.x1 * ca - d.y * sa), static_cast<float>(origin.y + d.x1 * sa + d.y * ca)};
        }
    }

    // A text whose stored end is not where the rule puts it (an edited text) keeps its end: its
    // cells stretch or shrink along the line by this factor. A replaced macro is laid by the rule.
    static double Stretch(const TDisplayText& text, double stored, double laid, bool replaced) {
        const double tolerance = 1e-4 * std::max(1.0, static_cast<double>(text.Length));
        if (replaced || text.Length <= 0 || std::fabs(text.Length - stored) <= tolerance ||
            std::fabs(text.Length - laid) <= tolerance)
            return 1;
        const double factor = text.Length / (stored > 0 ? stored : laid);
        return std::isfinite(factor) && factor > 0 ? factor : 1;
    }

    // What hides the drawing behind a text, in the paper's colour, drawn just before it: its box
    // (the text line's length by the character height), or, for its outline, each run of its
    // characters' cells (blanks left out) as a box of its own; each grown by the drawing's margin.
    void Mask(const TDisplayText& text, std::u16string_view raw, bool coded, bool replaced, double stored,
              const TEntJwwAttr& att) {
        maskChars_.clear();
        maskLines_.clear();
        maskPrinted_.clear();
        const double laid =
            LayOutText(raw, coded, text.Width, text.Height, text.Spacing, maskChars_, maskPrinted_, maskLines_);
        if (maskChars_.empty()) return;
        const double scale = Stretch(text, stored, laid, replaced);
        const double m = maskMargin_, top = text.Height + m;
        if (mask_ == kMaskBox) {
            const double length = text.Length > 0 && !replaced ? text.Length : laid * scale;
            MaskBox(text, att, -m, length + m, -m, top);
            return;
        }
        double from = 0, to = 0;
        bool open = false;
        for (const TDisplayChar& c : maskChars_) {
            if (Blank(c.Ch)) continue;
            const double left = c.x * scale, right = (c.x + c.Cell) * scale;
            if (open && left - m <= to) {
                to = std::max(to, right + m);
                continue;
            }
            if (open) MaskBox(text, att, from, to, -m, top);
            open = true;
            from = left - m;
            to = right + m;
        }
        if (open) MaskBox(text, att, from, to, -m, top);
    }
    // The rectangle [x0, x1] × [y0, y1] in the text's own axes (x along its line, y up its characters).
    void MaskBox(const TDisplayText& text, const TEntJwwAttr& att, double x0, double x1, double y0,
                 double y1) {
        const double a = text.Angle * kDegree, ux = std::cos(a), uy = std::sin(a);
        auto at = [&](double x, double y) {
            return TPaperPoint{static_cast<float>(text.Origin.x + x * ux - y * uy),
                               static_cast<float>(text.Origin.y + x * uy + y * ux)};
        };
        TDisplayItem& item = Add(TItemKind::Polygon, att);
        item.Colour = kPaperColour;
        item.p[0] = at(x0, y0);
        item.p[1] = at(x1, y0);
        item.p[2] = at(x1, y1);
        item.p[3] = at(x0, y1);
    }

    // "^@BM" path "," width "," height ...: an image of width × height mm whose lower left is the
    // text's start point, turned by the text's angle. Only images carried in the drawing are found.
    void Image(const TEntJwwMoji& t, const TAffine& m) {
        const std::u16string_view ref = std::u16string_view(t.str).substr(kImagePrefix.size());
        const std::size_t comma = ref.find(u',');
        if (comma == std::u16string_view::npos || !ref.starts_with(kEmbeddedPrefix)) return;
        // For "^@BM%temp%plan.jpg,100,50" the comma is at 14 in ref and the prefix takes 6, which
        // leaves "plan.jpg". The subtraction cannot wrap: ref starts with the prefix, which has no
        // comma in it.
        const std::u16string_view name = ref.substr(kEmbeddedPrefix.size(), comma - kEmbeddedPrefix.size());
        const std::vector<double> params = ImageParameters(ref.substr(comma + 1));
        // NAN from a malformed field fails Finite, so a reference without two positive sizes draws
        // nothing. Parameters after the second are not used.
        if (name.empty() || params.size() < 2 || !Finite(params[0]) || !Finite(params[1]) || params[0] <= 0 ||
            params[1] <= 0)
            return;
        const TBindImageType* found = FindImage(name);
        if (!found) return;
        const auto work = JW_.BindImageWorkFile(*found);
        if (!work) return;
        const double ang = t.degKakudo * kDegree;
        const double ux = m.a * std::cos(ang) + m.b * std::sin(ang), uy = m.c * std::cos(ang) + m.d * std::sin(ang);
        const double vx = -m.a * std::sin(ang) + m.b * std::cos(ang),
                     vy = -m.c * std::sin(ang) + m.d * std::cos(ang);
        TDisplayImage image;
        image.File = *work;
        image.Name = std::u16string(name);
        image.Origin = Paper(m, t.start_x, t.start_y);
        // The size is scaled along the reference's own axes, as Text does for characters, so an
        // image follows an unevenly scaled block.
        image.WidthMm = static_cast<float>(params[0] * std::hypot(ux, uy));
        image.HeightMm = static_cast<float>(params[1] * std::hypot(vx, vy));
        image.Angle = static_cast<float>(std::atan2(uy, ux) / kDegree);
        TDisplayItem& item = Add(TItemKind::Image, t.att);
        item.Colour = 0; // an image keeps its own colours
        item.p[0] = image.Origin;
        item.Index = static_cast<std::uint32_t>(list_.Images.size());
        list_.Images.push_back(std::move(image));
    }
    // The carried image a reference names: the first whose stored name begins with it, in any case.
    const TBindImageType* FindImage(std::u16string_view name) const {
        // Folds just the ASCII letters; other characters must match exactly. Matching a beginning
        // lets "plan.jpg" find a stored "PLAN.JPG.gz", and when several names fit, the order in
        // BindImage decides.
        auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
        for (const TBindImageType& image : JW_.BindImage) {
            if (image.Fname.size() < name.size()) continue;
            bool same = true;
            for (std::size_t i = 0; i < name.size() && same; ++i) same = upper(image.Fname[i]) == upper(name[i]);
            if (same) return &image;
        }
        return nullptr;
    }

    void Dimension(const TEntJwwSunpo& s, const TAffine& m, const TEntJwwAttr* placed) {
        if (!Shows(s.att, placed)) return;
        Line(s.Sen, m, placed ? placed : &s.att);
        Text(s.Moji, m, placed ? placed : &s.att, true);
        if (s.bSxfMode == 0) return;
        // In SXF mode the dimension carries its extension lines and end marks itself.
        for (const TEntJwwLine* h : {&s.Ho1, &s.Ho2})
            if (h->start_x != h->end_x || h->start_y != h->end_y) Line(*h, m, placed ? placed : &s.att);
        for (const TEntJwwTen* te : {&s.Te1, &s.Te2}) EndMark(*te, s.Sen, m, placed ? placed : &s.att);
    }
    // An arrow pointing out of the dimension line at a point coded with a mark, else a dot.
    void EndMark(const TEntJwwTen& t, const TEntJwwLine& sen, const TAffine& m, const TEntJwwAttr* placed) {
        if (!Wanted(kOthers) || t.bKariten != 0 || !TPrintRules::Prints(1, t.att.nPenColor) ||
            !Shows(t.att, placed) || !Room())
            return;
        if (!Finite(t.start_x) || !Finite(t.start_y)) return;
        if (t.att.nPenStyle != 100) {
            Dot(t.att, Paper(m, t.start_x, t.start_y));
            return;
        }
        const double mx = (sen.start_x + sen.end_x) / 2, my = (sen.start_y + sen.end_y) / 2;
        double dx = t.start_x - mx, dy = t.start_y - my;
        const double len = std::hypot(dx, dy);
        if (!(len > 0)) return;
        dx /= len;
        dy /= len;
        const double size = kArrowLength * (t.dBairitsu > 0 && Finite(t.dBairitsu) ? t.dBairitsu : 1.0);
        TEntJwwAttr att = t.att;
        att.nPenStyle = 1;
        for (double turn : {kArrowHalfAngle, -kArrowHalfAngle}) {
            const double bx = -(dx * std::cos(turn) - dy * std::sin(turn)) * size,
                         by = -(dx * std::sin(turn) + dy * std::cos(turn)) * size;
            Stroke(att, m, t.start_x, t.start_y, t.start_x + bx, t.start_y + by);
        }
    }

    void Solid(const TEntJwwSolid& s, const TAffine& m, const TEntJwwAttr* placed) {
        if (!Wanted(kSolids) || s.att.nPenColor == kAuxiliaryColour || !Shows(s.att, placed) || !Room())
            return;
        const double values[] = {s.start_x, s.start_y, s.end_x, s.end_y, s.DPoint2_x, s.DPoint2_y, s.DPoint3_x, s.DPoint3_y};
        if (!std::all_of(std::begin(values), std::end(values), Finite)) return;
        TDisplayItem& item = holdSolids_ ? Held(s.att, placed) : Add(TItemKind::Polygon, s.att);
        item.Colour = rules_.Colour(s.att.nPenColor, s.Color);
        item.p[0] = Paper(m, s.start_x, s.start_y);
        item.p[1] = Paper(m, s.end_x, s.end_y);
        item.p[2] = Paper(m, s.DPoint2_x, s.DPoint2_y);
        item.p[3] = Paper(m, s.DPoint3_x, s.DPoint3_y);
    }

    // The layer handed down is that of the outermost insertion: nested insertions pass on what
    // they were given. An unknown block number is skipped without marking the list as truncated,
    // unlike a cycle or a limit.
    void Insertion(const TEntJwwBlock& b, const TAffine& m, const TEntJwwAttr* placed) {
        const TEntJwwAttr& layer = placed ? *placed : b.att;
        if (!Shows(b.att, placed)) return;
        const double values[] = {b.DPKijunTen_x, b.DPKijunTen_y, b.dBairitsuX, b.dBairitsuY, b.radKaitenKaku};
        if (!std::all_of(std::begin(values), std::end(values), Finite)) return;
        const std::uint32_t number = b.nNumber;
        const auto it = defs_.find(number);
        if (it == defs_.end()) return;
        const std::int32_t defno = it->second;
        // A definition that already encloses this insertion would repeat itself without end.
        if (std::find(stack_.begin(), stack_.end(), defno) != stack_.end() ||
            depth_ >= limits_.MaxBlockDepth || instances_ >= limits_.MaxBlockInstances) {
            list_.BlocksTruncated = true;
            return;
        }
        const TAffine next = m.Then(b);
        // Scales multiplied through deep nesting can leave the numbers altogether.
        const double parts[] = {next.x0, next.y0, next.a, next.b, next.c, next.d};
        if (!std::all_of(std::begin(parts), std::end(parts), [](double v) { return std::isfinite(v) && std::fabs(v) < 1e15; })) {
            list_.BlocksTruncated = true;
            return;
        }
        // Counts every expansion in the drawing and is never lowered, so it bounds wide nesting
        // that the depth limit would let through: ten insertions at each of six levels already
        // make over a million.
        ++instances_;
        // The definition is on the stack just while its own entries are drawn. The same block may
        // therefore be placed many times side by side, but not inside itself. Push and pop must
        // stay paired with the depth.
        stack_.push_back(defno);
        ++depth_;
        auto& def = const_cast<TEntJwwBlockDef&>(JW_.EntBlockDef[static_cast<std::size_t>(defno)]);
        Entries(TJwwData::DefList(def), def.N, next, &layer);
        --depth_;
        stack_.pop_back();
    }

    // The first n entries of a list's order, each drawn if it names a record of its kind.
    void Entries(const TJwwListRef& list, std::int32_t n, const TAffine& m, const TEntJwwAttr* placed) {
        const auto entries = std::min<std::size_t>(static_cast<std::size_t>(std::max(n, 0)), list.No->size());
        for (std::size_t i = 0; i < entries; ++i) {
            const TEntJwwNo no = (*list.No)[i];
            // Visit supplies the table and count that belong to the entry's kind, and the record
            // type then selects the Draw overload at compile time. An index outside the table is
            // passed over and the walk goes on.
            list.Visit(no.EntType, [&](const auto& table, std::int32_t count) {
                if (Valid(no.EntNo, count, table)) Draw(table[no.EntNo], m, placed);
            });
        }
    }

    // These overloads close the recursion from Entries through Insertion and back. A kind of
    // record that Visit hands out needs one here for the generic call to compile.
    void Draw(const TEntJwwLine& r, const TAffine& m, const TEntJwwAttr* placed) { Line(r, m, placed); }
    void Draw(const TEntJwwEnko& r, const TAffine& m, const TEntJwwAttr* placed) { Arc(r, m, placed); }
    void Draw(const TEntJwwTen& r, const TAffine& m, const TEntJwwAttr* placed) { Point(r, m, placed); }
    void Draw(const TEntJwwMoji& r, const TAffine& m, const TEntJwwAttr* placed) { Text(r, m, placed); }
    void Draw(const TEntJwwSunpo& r, const TAffine& m, const TEntJwwAttr* placed) { Dimension(r, m, placed); }
    void Draw(const TEntJwwSolid& r, const TAffine& m, const TEntJwwAttr* placed) { Solid(r, m, placed); }
    void Draw(const TEntJwwBlock& r, const TAffine& m, const TEntJwwAttr* placed) { Insertion(r, m, placed); }

    const TJwwData& JW_;
    const TRenderLimits& limits_;
    TDisplayList& list_;
    TPrintRules rules_;
    std::unordered_map<std::uint32_t, std::int32_t> defs_;
    std::vector<std::int32_t> stack_; // definitions being expanded, outermost first
    int depth_ = 0;
    std::size_t instances_ = 0;
    std::uint8_t group_ = 0, layer_ = 0; // of the entity being drawn
    std::size_t blockItems_ = 0;
    std::size_t pieceItems_ = 0;
    bool namesHanded_ = false; // the first piece carried the layer names
    const TDisplayListTaker* take_ = nullptr;
    int mask_;          // nMojiBG's ones digit
    double maskMargin_; // dMojiBG, mm on paper
    unsigned wanted_ = kEverything;
    struct THeldSolid {
        std::uint32_t Layer = 0, Colour = 0;
        TDisplayItem Item;
    };
    bool holdSolids_ = false;
    std::vector<THeldSolid> held_;
    const TDrawingFileFacts* file_ = nullptr; // none: macros print as they stand
    // A text's characters and decorations as they are laid, their memory kept from text to text.
    std::u16string raw_;
    std::vector<TTextDecoration> lines_;
    // A masked text's characters, laid once more to shape its mask.
    std::vector<TDisplayChar> maskChars_;
    std::vector<TTextDecoration> maskLines_;
    std::u16string maskPrinted_;
};

TDisplayList Made(const TJwwData& JW, const TRenderLimits& limits, const TDrawingFileFacts* file) {
    TDisplayList list;
    PaperSize(JW.Enthd.nZumen, list.SheetWidth, list.SheetHeight, list.SheetName);
    list.Items.reserve(static_cast<std::size_t>(std::max(JW.Enthd.n1, 0)));
    TBuilder(JW, limits, list, file).MainList();
    return list;
}

} // namespace

TDisplayList MakeDisplayList(const TJwwData& JW, const TRenderLimits& limits) {
    return Made(JW, limits, nullptr);
}

TDisplayList MakeDisplayList(const TJwwData& JW, const TDrawingFileFacts& file, const TRenderLimits& limits) {
    return Made(JW, limits, &file);
}

void MakeDisplayListInPieces(const TJwwData& JW, std::size_t pieceItems, const TDisplayListTaker& take,
                             const TRenderLimits& limits, const TDrawingFileFacts& file) {
    TDisplayList list;
    PaperSize(JW.Enthd.nZumen, list.SheetWidth, list.SheetHeight, list.SheetName);
    list.Items.reserve(std::min(pieceItems, static_cast<std::size_t>(std::max(JW.Enthd.n1, 0))));
    TBuilder builder(JW, limits, list, file.Path.empty() && !file.Saved ? nullptr : &file);
    builder.InPieces(pieceItems, take);
    builder.MainList();
}

std::span<const TDisplayChar> TextChars(const TDisplayList& list, const TDisplayText& text,
                                        std::vector<TDisplayChar>& space) {
    if (text.Plain) {
        space.clear();
        LayOutPlainText(text.Str, text.Width, text.Height, text.Spacing, space);
        return space;
    }
    if (text.FirstChar > list.Chars.size() || text.CharCount > list.Chars.size() - text.FirstChar) return {};
    return {list.Chars.data() + text.FirstChar, text.CharCount};
}

void PlaceTextChars(TDisplayList& list, TDisplayText& text) {
    std::vector<TDisplayChar> chars;
    std::vector<TTextDecoration> lines;
    std::u16string printed;
    const double laid = LayOutText(text.Str, false, text.Width, text.Height, text.Spacing, chars, printed, lines);
    if (text.Length > 0 && laid > 0)
        for (TDisplayChar& c : chars) {
            c.x = static_cast<float>(c.x * text.Length / laid);
            c.Cell = static_cast<float>(c.Cell * text.Length / laid);
        }
    text.FirstChar = static_cast<std::uint32_t>(list.Chars.size());
    text.CharCount = static_cast<std::uint32_t>(chars.size());
    list.Chars.insert(list.Chars.end(), chars.begin(), chars.end());
}

} // namespace tintora
