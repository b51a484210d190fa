#pragma once

// The display list as an SVG document of the sheet, in millimetres.

#include <optional>
#include <string>

#include "DisplayList.h"

namespace tintora {

// The font tried after a text's own, for Japanese text on machines without the drawing's fonts.
constexpr const char* kJapaneseFallbackFonts = "'Noto Sans CJK JP', 'IPAexGothic', 'IPAGothic', 'MS Gothic', sans-serif";

std::string DisplayListSvg(const TDisplayList& list);

// The plain bytes of an embedded image and their media type ("image/png", ...): gzip work files
// are unpacked. Nothing when the file cannot be read or is not an image kind we know.
struct TImageBytes {
    std::string Bytes;
    std::string MediaType;
};
std::optional<TImageBytes> ImageFileBytes(const TDisplayImage& image);

} // namespace tintora
