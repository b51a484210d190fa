#pragma once

// The display list painted with GDI+ on any device context: a window's, a memory bitmap's or a
// printer's. GDI+ anti-aliases and paints on a printer's context as it does on a window's, so the
// preview and the printout come from this one painter. It draws what the list holds as the SVG
// does (colours, widths and dashes in millimetres, texts in their fonts) and decides nothing.

#include "WinControls.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DisplayList.h"
#include "DisplayListSvg.h"

namespace Gdiplus {
class Bitmap;
class FontFamily;
} // namespace Gdiplus

namespace tintora {

// Paper millimetres (y up, origin at the sheet's centre) to device pixels (y down).
struct TPaperView {
    double Scale = 1;               // device pixels per millimetre
    double OriginX = 0, OriginY = 0; // the device point of the sheet's centre
    double X(double x) const { return OriginX + x * Scale; }
    double Y(double y) const { return OriginY - y * Scale; }
};

// What one painting did: items drawn one by one, and items too small to see that became pixels.
struct TPaintCounts {
    std::size_t Painted = 0;
    std::size_t Merged = 0;
};

class TWinPainter {
public:
    TWinPainter();
    ~TWinPainter();
    TWinPainter(const TWinPainter&) = delete;
    TWinPainter& operator=(const TWinPainter&) = delete;

    // Decodes the images the lists to be painted place (the list's Images, by index); an image
    // that cannot be decoded is left out.
    void ImagesSet(const std::vector<std::optional<TImageBytes>>& images);

    // Paints the items of the list that fall inside the context's clipping box, over what is
    // there (the sheet's paper is the caller's: white on a screen, nothing on a printer).
    TPaintCounts Paint(HDC dc, const TDisplayList& list, const TPaperView& view);
    // Texts filled as the outlines of their glyphs, for a printer whose driver cannot be given
    // them as text: Wine's draws a text at its font's own width whatever the transform stretches,
    // and prints the glyphs of an OpenType font of PostScript outlines (Noto Sans CJK) blank.
    void TextsAsOutlines(bool outlines);

private:
    // The installed family for a text's font: its own, else a Japanese face, else a generic one.
    const Gdiplus::FontFamily& Family(const std::u16string& name);

    std::vector<std::unique_ptr<Gdiplus::Bitmap>> images_;
    std::map<std::u16string, std::unique_ptr<Gdiplus::FontFamily>> families_;
    std::unique_ptr<Gdiplus::FontFamily> fallback_;
    bool textsAsOutlines_ = false;
};

} // namespace tintora
