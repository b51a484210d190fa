#pragma once

// Embedded images as PDF image objects: JPEG passed through as it is, the other kinds decoded
// (stb_image) and stored zlib-compressed behind PNG predictors, an alpha channel as a soft mask.

#include <optional>

#include "DisplayList.h"
#include "PdfObjects.h"

namespace tintora::pdf {

// Writes the image as an image object and gives its number; nothing when it cannot be read or
// decoded (the page then shows its frame).
std::optional<int> WriteImage(TObjects& out, const TDisplayImage& image);

} // namespace tintora::pdf
