/*
 * Paints a display list in stretches. PaintDisplayList cuts the list wherever an area follows
 * something else, and PaintStretch paints one stretch at a time, so strokes can be batched by
 * style without ending up over an area that should cover them. The counts and the font cache are
 * shared by the stretches of one call. Images come in already decoded by DecodeImages and are
 * looked up by the same index as the list's own image entries.
 */
#include "DisplayListPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <span>
#include <tuple>

namespace tintora {
namespace {

// Items smaller than this on the device are merged into single pixels instead of being drawn.
constexpr double kTinyPx = 1.0;
// Texts lower than this are shown as a hairline along their text line.
constexpr double kTinyTextPx = 3.0;

// The lowest byte is red, then green, then blue: 0x0000FF gives pure red. The top byte is ignored.
QColor Printed(std::uint32_t c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

// One stroke style, as the lines of a picture are drawn together by style.
using TStyleKey = std::tuple<std::uint32_t, int, std::uint16_t>; // colour, width in 1/8 device unit, dash

// Turns a key back into a pen: a width of 20 eighths gives 2.5 device units. Below one unit the
// width becomes 0, which Qt draws as a one-pixel line under any transform. Dash 0, or an index
// past the table, gives a solid line.
QPen StrokePen(const TDisplayList& list, const TStyleKey& key, double scale) {
    const double widthPx = std::get<1>(key) / 8.0;
    QPen pen(Printed(std::get<0>(key)));
    pen.setWidthF(widthPx < 1 ? 0 : widthPx);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    const std::uint16_t dash = std::get<2>(key);
    if (dash > 0 && dash < list.Dashes.size()) {
        QList<qreal> pattern;
        // Qt counts dashes in pen widths, so paper lengths are scaled to the device and divided by
        // the width: 3 mm at 10 units per mm with a 2-unit pen gives 15. A hairline counts as one
        // unit wide, which also avoids dividing by zero.
        const double unit = std::max(widthPx, 1.0);
        for (float v : list.Dashes[dash])
            pattern.push_back(std::max(static_cast<double>(v) * scale / unit, 0.1));
        // Qt wants dash and gap in pairs, so an odd pattern repeats its last entry: 4, 2, 1
        // becomes 4, 2, 1, 1.
        if (pattern.size() % 2 == 1) pattern.push_back(pattern.back());
        pen.setDashPattern(pattern);
    }
    return pen;
}

// Whether an item covers an area of the paper (a solid, a mask, an image): what lies under it must
// be painted before it, what comes after it over it.
bool Area(const TDisplayItem& item) {
    return item.Kind == TItemKind::Polygon || item.Kind == TItemKind::Image;
}

} // namespace

// Gives one image per entry, pushing a null one where bytes are absent or do not decode. Dropping
// such entries would shift the indexes of those after them.
std::vector<QImage> DecodeImages(const std::vector<std::optional<TImageBytes>>& bytes) {
    std::vector<QImage> images;
    images.reserve(bytes.size());
    for (const auto& b : bytes) {
        QImage image;
        if (b)
            image.loadFromData(reinterpret_cast<const uchar*>(b->Bytes.data()),
                               static_cast<int>(b->Bytes.size()));
        images.push_back(std::move(image));
    }
    return images;
}

namespace {

// A stretch of the list that begins with its areas: those first, in drawing order (with the points);
// then the strokes by style; then the texts on top. Nothing after the areas lies under them, so the
// stretch looks as the list's order draws it.
// The fonts a painting's characters take, by family, pixel size and style, made once each.
struct TFontUsed {
    QFont Font;
    // Measured for the painter's device, so an entry fits only painters on that device.
    QFontMetricsF Metrics;
};
class TFontCache {
public:
    // The reference stays valid while the cache lives, as a std::map does not move its entries
    // when others are added.
    const TFontUsed& Of(QPainter& p, const std::u16string& name, int pixels, std::uint8_t style) {
        const auto key = std::make_tuple(name, pixels, style);
        auto it = fonts_.find(key);
        if (it == fonts_.end()) {
            QFont font;
            font.setFamilies({QString::fromStdU16String(name), QStringLiteral("Noto Sans CJK JP"),
                              QStringLiteral("IPAGothic"), QStringLiteral("Sans Serif")});
            font.setPixelSize(pixels);
            font.setBold((style & kCharBold) != 0);
            font.setItalic((style & kCharItalic) != 0);
            it = fonts_.emplace(key, TFontUsed{font, QFontMetricsF(font, p.device())}).first;
        }
        return it->second;
    }

private:
    std::map<std::tuple<std::u16string, int, std::uint8_t>, TFontUsed> fonts_;
};

// Expects no area after a non-area within items, and antialiasing switched on. The first pass
// paints areas and larger points at once and only gathers lines, arcs and tiny items; the batches
// follow, then a second pass does the texts. Pen and brush are left changed for the caller to
// restore.
void PaintStretch(QPainter& p, const TDisplayList& list, std::span<const TDisplayItem> items,
                  const std::vector<QImage>& images, const TPaperMapping& v, const QRectF& visible,
                  TPaintCounts& counts, TFontCache& fonts) {
    const double scale = v.UnitsPerMm;
    std::map<TStyleKey, std::vector<QLineF>> lines;
    std::map<TStyleKey, std::vector<QPolygonF>> curves;
    std::map<std::uint32_t, std::vector<QPointF>> dots;
    auto keyOf = [&](const TDisplayItem& item) {
        // Rounding to eighths lets nearly equal widths share a batch: 0.25 mm at 10 units per mm
        // is 2.5 units, key 20.
        return TStyleKey{item.Colour, static_cast<int>(std::lround(item.Width * scale * 8)), item.Dash};
    };
    auto tiny = [&](QPointF a, const TDisplayItem& item) {
        ++counts.Merged;
        dots[item.Colour].push_back(a);
    };
    for (const TDisplayItem& item : items) {
        switch (item.Kind) {
        case TItemKind::Line: {
            const QPointF a = v.Px(item.p[0]), b = v.Px(item.p[1]);
            // Compared by hand because QRectF::intersects is false for a box without width or
            // height, which would drop vertical and horizontal lines.
            if (std::max(a.x(), b.x()) < visible.left() || std::min(a.x(), b.x()) > visible.right() ||
                std::max(a.y(), b.y()) < visible.top() || std::min(a.y(), b.y()) > visible.bottom())
                break;
            if (std::fabs(a.x() - b.x()) < kTinyPx && std::fabs(a.y() - b.y()) < kTinyPx)
                tiny(a, item);
            else
                lines[keyOf(item)].emplace_back(a, b);
            break;
        }
        case TItemKind::Arc: {
            const QPointF c = v.Px(item.p[0]);
            // The larger radius gives a box that holds the ellipse at any tilt, and any part of
            // it.
            const double r = std::max(item.rx, item.ry) * scale;
            if (!visible.intersects(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r))) break;
            if (r < kTinyPx) {
                tiny(c, item);
                break;
            }
            const double sweep = item.Full ? 2 * std::numbers::pi : item.sweep;
            // Aims at chords of about 3 device units: a full circle of radius 30 gets 62 segments.
            // The limits keep small arcs round and huge ones affordable.
            const int segments = std::clamp(static_cast<int>(r * sweep / 3), 8, 720);
            QPolygonF curve;
            const double ct = std::cos(item.tilt), st = std::sin(item.tilt);
            for (int k = 0; k <= segments; ++k) {
                const double t = item.start + sweep * k / segments;
                // The point is found on the ellipse's own axes, then turned by the tilt in paper
                // coordinates; Px flips y afterwards. The angle t is the ellipse's parameter,
                // which differs from the true direction when rx and ry differ.
                const double u = item.rx * std::cos(t), w = item.ry * std::sin(t);
                curve << v.Px(item.p[0].x + ct * u - st * w, item.p[0].y + st * u + ct * w);
            }
            curves[keyOf(item)].push_back(std::move(curve));
            break;
        }
        case TItemKind::Point: {
            const QPointF c = v.Px(item.p[0]);
            if (!visible.contains(c)) break;
            const double r = item.rx * scale;
            if (r < kTinyPx) {
                tiny(c, item);
                break;
            }
            ++counts.Painted;
            p.setPen(Qt::NoPen);
            p.setBrush(Printed(item.Colour));
            p.drawEllipse(c, r, r);
            break;
        }
        case TItemKind::Polygon: {
            QPolygonF quad;
            for (const TPaperPoint& q : item.p)
                quad << v.Px(q);
            if (!visible.intersects(quad.boundingRect())) break;
            ++counts.Painted;
            p.setPen(Qt::NoPen);
            p.setBrush(Printed(item.Colour));
            p.drawPolygon(quad);
            break;
        }
        case TItemKind::Image: {
            if (item.Index >= list.Images.size() || item.Index >= images.size() ||
                images[item.Index].isNull())
                break;
            const TDisplayImage& image = list.Images[item.Index];
            ++counts.Painted;
            p.save();
            // Origin is the image's lower left corner, so the rectangle reaches upwards from it:
            // 40 x 20 mm at 10 units per mm is drawn at (0, -200), 400 wide and 200 high. The
            // angle is negated because QPainter turns clockwise for positive values.
            p.translate(v.Px(image.Origin));
            p.rotate(-image.Angle);
            p.drawImage(QRectF(0, -image.HeightMm * scale, image.WidthMm * scale, image.HeightMm * scale),
                        images[item.Index]);
            p.restore();
            break;
        }
        case TItemKind::Text:
            break;
        }
    }
    p.setBrush(Qt::NoBrush);
    // Batches come out in key order: by colour, then width, then dash.
    for (auto& [key, batch] : lines) {
        counts.Painted += batch.size();
        p.setPen(StrokePen(list, key, scale));
        p.drawLines(batch.data(), static_cast<int>(batch.size()));
    }
    for (auto& [key, batch] : curves) {
        p.setPen(StrokePen(list, key, scale));
        for (const QPolygonF& curve : batch)
            p.drawPolyline(curve);
        counts.Painted += batch.size();
    }
    // Without antialiasing a dot fills one pixel in its full colour instead of being spread
    // faintly over its neighbours. It is switched on again for the texts and the next stretch.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (auto& [colour, batch] : dots) {
        p.setPen(Printed(colour));
        p.drawPoints(batch.data(), static_cast<int>(batch.size()));
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    std::vector<TDisplayChar> space; // a plain text's characters
    for (const TDisplayItem& item : items) {
        if (item.Kind != TItemKind::Text || item.Index >= list.Texts.size()) continue;
        const TDisplayText& t = list.Texts[item.Index];
        const std::span<const TDisplayChar> chars = TextChars(list, t, space);
        if (chars.empty()) continue;
        const QPointF at = v.Px(t.Origin);
        const TDisplayChar& last = chars.back();
        // The last character may end beyond the stored length, so the longer of the two counts.
        const double length = std::max<double>(t.Length, last.x + last.Cell) * scale;
        // The text may run in any direction, so the visible area is widened by its length on all
        // sides: an origin 150 units to the left is kept for a text 200 long.
        if (!visible.adjusted(-length, -length, length, length).contains(at)) continue;
        const double height = t.Height * scale;
        const double angle = t.Angle * std::numbers::pi / 180;
        if (height < kTinyTextPx) {
            ++counts.Merged;
            p.setPen(QPen(Printed(item.Colour), 0));
            p.drawLine(at, at + QPointF(std::cos(angle) * length, -std::sin(angle) * length));
            continue;
        }
        ++counts.Painted;
        p.setPen(Printed(item.Colour));
        p.save();
        p.translate(at);
        p.rotate(-t.Angle);
        // Each character is placed from this saved transform, with its origin at the text's and x
        // along the text line, so that offsets and scales do not add up from one to the next.
        const QTransform axes = p.transform();
        for (const TDisplayChar& c : chars) {
            const double px = c.Height * scale;
            if (px <= 0) continue;
            // Fonts come in whole pixels of at least 1, and the scale below makes up the rest: a
            // height of 10.4 takes a 10-pixel font scaled by 1.04.
            const int pixels = std::max(1, static_cast<int>(std::lround(px)));
            const TFontUsed& used = fonts.Of(p, t.FontName, pixels, c.Style);
            p.setFont(used.Font);
            const QString ch = QString::fromUcs4(&c.Ch, 1);
            // The font's whole pixels brought to the character's height, and its width to the em's.
            const double sy = px / pixels, sx = sy * EmAspect(t);
            const double advance = used.Metrics.horizontalAdvance(ch) * sx;
            QTransform placed = axes;
            // Centres the character in its cell. With x 5 mm, cell 4 mm, 10 units per mm and an
            // advance of 30, it starts at 70 - 15 = 55. The move comes before the scaling, so it
            // stays in device units.
            placed.translate((c.x + c.Cell / 2.0) * scale - advance / 2, -c.y * scale);
            placed.scale(sx, sy);
            p.setTransform(placed);
            p.drawText(QPointF(0, 0), ch);
        }
        p.restore();
    }
}

} // namespace

TPaintCounts PaintDisplayList(QPainter& p, const TDisplayList& list, const std::vector<QImage>& images,
                              const TPaperMapping& v, const QRectF& visible) {
    TPaintCounts counts;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // The list in stretches, each ending where an area follows something that is not one.
    const std::span<const TDisplayItem> items(list.Items);
    TFontCache fonts;
    std::size_t begin = 0;
    // Runs one step past the last item to paint the final stretch, testing i before items[i] is
    // read. Polygon, Line, Text, Polygon, Image, Line is cut at 3, giving two stretches of three.
    // An empty list never enters the loop and returns zero counts.
    for (std::size_t i = 1; i <= items.size(); ++i) {
        if (i < items.size() && !(Area(items[i]) && !Area(items[i - 1]))) continue;
        PaintStretch(p, list, items.subspan(begin, i - begin), images, v, visible, counts, fonts);
        begin = i;
    }
    p.restore();
    return counts;
}

} // namespace tintora
