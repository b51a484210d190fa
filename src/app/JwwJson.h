#pragma once

#include <string>

#include "JwwUnit.h"

namespace tintora {

// The whole document as JSON (UTF-8): header, settings tables, the entities in drawing
// order, block definitions with their entities, images with size and SHA-256 of the work
// file. One value per line and a fixed key order, so that two dumps compare with diff.
std::string DocumentToJson(const TJwwData& doc);

} // namespace tintora
