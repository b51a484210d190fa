#pragma once

#include <string>

#include "JwwDocument.h"

namespace tintora {

// "#RRGGBB" of a stored 0x00BBGGRR colour.
std::string ColourHex(std::int32_t colour);

// A readable summary of a drawing read by FileHeaderIn or FileIn, in UTF-8.
std::string DescribeDrawing(const TJwwData& doc);

// Entity counts, block definitions and embedded images of a drawing read by FileIn.
std::string DescribeContents(const TJwwData& doc);

} // namespace tintora
