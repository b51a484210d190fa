#pragma once

// How a drawing's settings decide what prints and how: layer states, printed pen colours,
// stroke widths, dash patterns and point radii.

#include <cstdint>
#include <map>
#include <optional>

#include "DisplayList.h"
#include "JwwRecords.h"

namespace tintora {

constexpr std::uint16_t kAuxiliaryStyle = 9;   // the auxiliary line type
constexpr std::uint16_t kAuxiliaryColour = 9;  // the auxiliary pen colour
constexpr std::uint16_t kSolidOwnColour = 10;  // a solid in its own colour
constexpr std::uint16_t kFirstSxfColour = 101; // 101 to 356: SXF colours 1 to 256
constexpr std::uint16_t kLastSxfColour = 356;

// Printer width and pitch unit when the drawing gives widths in printer dots: one dot of a 300 dpi
// printer (Jw_cad's unit for files below version 600 and for the dpi code 1, the default), or of a
// 600 dpi one for the dpi code 2.
constexpr float kDotMm = 25.4f / 300.0f;
constexpr float kFineDotMm = 25.4f / 600.0f;
// Thinnest stroke drawn, so that width 0 still shows as a hairline.
constexpr float kHairlineMm = 0.05f;

class TPrintRules {
public:
    // The rules of a drawing; dash patterns are added to `list` as they are first used.
    TPrintRules(const TJwwData& JW, TDisplayList& list);

    // Whether an entity on this layer group and layer prints.
    bool LayerPrints(std::uint16_t group, std::uint16_t layer) const;
    // Whether an item of this line type and pen colour prints at all (auxiliary ones do not).
    static bool Prints(std::uint8_t style, std::uint16_t colour) {
        return style != kAuxiliaryStyle && colour != kAuxiliaryColour;
    }
    // The printed colour of a pen colour number; `own` is a solid's own colour.
    std::uint32_t Colour(std::uint16_t colour, std::uint32_t own = 0) const;
    // The stroke width in mm of a pen colour number, or of the entity's own width when it has one.
    float Width(std::uint16_t colour, std::uint16_t entityWidth) const;
    // The dash pattern index of a line type.
    std::uint16_t Dash(std::uint8_t style);
    // The radius in mm of a printed point.
    float PointRadius(std::uint16_t colour, float strokeWidth) const;
    // The printer dot of a drawing, in mm: the unit of widths in dots and of line-type pitches.
    static float DotMm(const TJwwData& JW);

private:
    TDashPattern PatternOf(std::uint8_t style) const;
    TDashPattern BitPattern(std::int32_t bits, std::int32_t unitDots, std::int32_t pitch) const;
    std::uint16_t PenIndex(std::uint16_t colour) const;

    const TJwwData& JW_;
    TDisplayList& list_;
    bool colourPrint_;
    bool widthsInHundredths_;
    float dotMm_;
    bool pointsAtRadius_;
    bool displayOnlyPrints_;
    std::map<std::uint8_t, std::uint16_t> dashes_;
};

} // namespace tintora
