#pragma once

#include <cmath>
#include <string>

#include <zlib.h>

#include "DisplayList.h"
#include "jww/JwwTestSupport.h"

namespace tintora::test {

// The printer colour and width (1/100 mm) each pen of the synthetic drawings prints with.
inline std::int32_t PenColour(int pen) {
    // The low byte is red, so pen 1 gives 0x0A0B01, which SVG writes as #010b0a.
    return 0x0A0B00 + pen;
}
inline std::int32_t PenWidth(int pen) {
    return 10 * pen;
}

// A drawing that prints in colour, widths in 1/100 mm, points at their pens' radii, and every
// layer and layer group editable.
inline void MakePrintingDrawing(TJwwData& doc, std::int32_t version = 600) {
    MakeEmptyDrawing(doc, version);
    doc.Enthd.nZumen = 3;
    doc.Enthd.nColorPrint = 1;
    doc.Enthd.bSenHaba100 = true;
    doc.Enthd.nDrawPrtTen = 1;
    for (auto& g : doc.EntLgrp) {
        g.anGLay = 2;
        g.adScale = 100;
    }
    for (auto& l : doc.EntLay) l.aanLay = 2;
    // The first colour is the same grey for all ten pens, so a test that gets it in place of the
    // printer colour fails.
    for (int pen = 0; pen < 10; ++pen)
        doc.EntCol[pen] = {0x808080, 1, PenColour(pen), PenWidth(pen), 0.1 * pen};
    for (std::size_t i = 0; i < doc.EntColS.size(); ++i)
        doc.EntColS[i].aPrtPenColor = doc.EntColS[i].aPenColor = 0x300000 + static_cast<std::int32_t>(i);
}

// The arguments run colour first, the reverse of Attr. The zero width leaves the pen table's width
// in force: pen 1 draws at 0.1 mm.
inline TEntJwwAttr Pen(std::uint16_t colour, std::uint8_t style = 1) {
    TEntJwwAttr a = Attr(style, colour);
    a.nPenWidth = 0;
    return a;
}

// A point of an arc item's ellipse at parameter t.
inline TPaperPoint ArcPoint(const TDisplayItem& e, double t) {
    // The parameter is applied before the tilt, so it is no angle from the centre: with rx 4, ry
    // 2, tilt and t both at a quarter turn, the offset is (-2, 0).
    const double u = e.rx * std::cos(t), v = e.ry * std::sin(t);
    return {static_cast<float>(e.p[0].x + std::cos(e.tilt) * u - std::sin(e.tilt) * v),
            static_cast<float>(e.p[0].y + std::sin(e.tilt) * u + std::cos(e.tilt) * v)};
}

inline std::string Gzip(const std::string& plain) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the stream's settings, so it comes after the init; room for the whole
    // result lets one Z_FINISH call complete it.
    std::string out(deflateBound(&z, static_cast<uLong>(plain.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A full-width square, a half-width bar (half the width and half the spacing) and another square,
// 8 mm wide and 8 mm apart, from x = -20 mm on a 60 × 20 mm sheet: their cells' centres lie 4, 18
// and 28 mm from the text's start.
inline TDisplayList ThreeCellsList() {
    TDisplayList list;
    list.SheetWidth = 60;
    list.SheetHeight = 20;
    TDisplayText t;
    t.Str = u"■|■";
    t.FontName = u"IPAGothic";
    t.Origin = {-20, -4};
    t.Height = t.Width = t.Spacing = 8;
    PlaceTextChars(list, t);
    list.Texts.push_back(t);
    TDisplayItem item;
    item.Kind = TItemKind::Text;
    item.p[0] = t.Origin;
    list.Items.push_back(item);
    return list;
}

} // namespace tintora::test

// The point is evaluated twice, so pass an expression without side effects.
#define EXPECT_AT(point, X, Y)                                                                               \
    do {                                                                                                     \
        EXPECT_NEAR((point).x, (X), 1e-3);                                                                   \
        EXPECT_NEAR((point).y, (Y), 1e-3);                                                                   \
    } while (0)
