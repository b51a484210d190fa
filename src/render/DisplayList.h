#pragma once

// A read drawing as it prints: every item that reaches the paper, in the order it prints (the
// drawing's order, or its print order: images and solids first, texts last), in paper millimetres
// (origin at the centre of the sheet, y upwards), each with its printed colour and stroke width.
// Painters (SVG, PDF, QPainter, GDI+) draw it as it is, each item over those before it, and decide
// nothing about printing: the mask behind a text is a polygon in the paper's colour before it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "TextLayout.h"

namespace tintora {

class TJwwData;

enum class TItemKind : std::uint8_t {
    Line,    // p[0] to p[1]
    Arc,     // centre p[0]; rx, ry, tilt, start, sweep (radians); a full ellipse when Full
    Point,   // a filled dot at p[0] of radius rx
    Polygon, // the filled quadrilateral p[0] p[1] p[2] p[3]
    Text,    // Texts[Index]
    Image,   // Images[Index]
};

struct TPaperPoint {
    float x = 0, y = 0;
};

struct TDisplayItem {
    TItemKind Kind = TItemKind::Line;
    bool Full = false;          // arcs: the whole ellipse
    std::uint16_t Dash = 0;     // index into TDisplayList::Dashes; 0 is a solid line
    std::uint32_t Colour = 0;   // printed colour 0x00BBGGRR
    float Width = 0;            // stroke width in mm; 0 for filled items
    TPaperPoint p[4];
    float rx = 0, ry = 0, tilt = 0, start = 0, sweep = 0;
    std::uint32_t Index = 0; // texts and images
    // The layer group and layer (0 to 15) whose state decided that the item prints.
    std::uint8_t Group = 0, Layer = 0;
};

struct TDisplayText {
    // The characters that print (control codes taken out, the print-time macro replaced), one
    // TDisplayChar each in order (TextChars gives them).
    std::u16string Str;
    std::u16string FontName;
    TPaperPoint Origin;   // lower left of the first character
    float Height = 0;     // character height, mm
    float Width = 0;      // character width, mm
    float Spacing = 0;    // between characters, mm
    float Angle = 0;      // degrees, anticlockwise
    float Length = 0;     // the text line from its start to its end point, mm; 0 when not known
    // Laid by the rule alone (no codes, its stored end the rule's): its characters are laid from
    // Str when read, and the list holds none. Otherwise Chars[FirstChar] and the CharCount after it.
    bool Plain = false;
    std::uint32_t FirstChar = 0, CharCount = 0;
};

struct TDisplayImage {
    std::filesystem::path File; // the work file as the drawing carries it (often gzip)
    std::u16string Name;        // the image's own name, without ".gz"
    TPaperPoint Origin;         // lower left
    float WidthMm = 0, HeightMm = 0;
    float Angle = 0; // degrees, anticlockwise
};

// The names the drafter gave the layer groups and layers, as the drawing holds them (empty: none).
struct TLayerNames {
    std::u16string Groups[16];
    std::u16string Layers[16][16]; // [group][layer]
};

// On-off lengths in mm, beginning with a dash.
using TDashPattern = std::vector<float>;

struct TDisplayList {
    float SheetWidth = 420, SheetHeight = 297; // mm; the sheet spans ±half of each around the origin
    std::u16string SheetName;                  // "A3", "2A", ...
    std::vector<TDisplayItem> Items;
    std::vector<TDisplayText> Texts;
    std::vector<TDisplayChar> Chars; // of the texts that are not plain, each text's in a row
    std::vector<TDisplayImage> Images;
    std::vector<TDashPattern> Dashes{TDashPattern{}};
    TLayerNames LayerNames;
    // Block insertions were cut short (cyclic or explosive nesting): what is shown is a subset.
    bool BlocksTruncated = false;
};

// Bounds of block expansion: nesting depth, placed instances, and items they may add in all.
struct TRenderLimits {
    int MaxBlockDepth = 32;
    std::size_t MaxBlockInstances = 1u << 17;
    std::size_t MaxBlockItems = 1u << 23;
};

// The display list of a read drawing with the printer colours its pen table holds now. With the
// facts of the drawing's file, its texts' print-time macros are replaced; without, they print as
// they stand.
TDisplayList MakeDisplayList(const TJwwData& JW, const TRenderLimits& limits = {});
TDisplayList MakeDisplayList(const TJwwData& JW, const TDrawingFileFacts& file, const TRenderLimits& limits = {});

// The same display list handed over in pieces of at most pieceItems items, each as soon as it is
// complete, so that a painter may draw the first while the rest is still being made. Each piece
// is a display list of its own: the sheet, its items with the texts and images they name
// (numbered within the piece), and the dash patterns so far; the first piece also the layer names.
// The last piece is always handed over, empty when the drawing prints nothing; its BlocksTruncated
// holds for the whole drawing.
using TDisplayListTaker = std::function<void(TDisplayList&& piece, bool last)>;
void MakeDisplayListInPieces(const TJwwData& JW, std::size_t pieceItems, const TDisplayListTaker& take,
                             const TRenderLimits& limits = {}, const TDrawingFileFacts& file = {});

// The width of a text's em over its height: a glyph is drawn as wide as a full-width character of
// its size (as wide as high in a text without a width, whose cells stay as stored).
inline double EmAspect(const TDisplayText& text) {
    return text.Width > 0 && text.Height > 0 ? static_cast<double>(text.Width) / text.Height : 1.0;
}

// A text's characters as a painter reads them: those the list holds for it, or a plain text's laid
// into space (whose memory a painter keeps from text to text). Empty when the list holds none.
std::span<const TDisplayChar> TextChars(const TDisplayList& list, const TDisplayText& text,
                                        std::vector<TDisplayChar>& space);
// For a list made by hand: the text's characters (Str as it stands, no codes) laid in their cells
// by Jw_cad's rule and added to the list, the line stretched to Length when it is given.
void PlaceTextChars(TDisplayList& list, TDisplayText& text);

// The sheet of a paper size number: A0 to A4 (0 to 4), 2A to 5A (8 to 11), 10 m, 50 m, 100 m (12 to 14);
// any other number gives A3.
void PaperSize(std::int32_t nZumen, float& width, float& height, std::u16string& name);

} // namespace tintora
