#pragma once

#include <ostream>
#include <string>

#include "JwwDocument.h"

namespace tintora {

// The whole document as JSON (UTF-8): header and settings (the fields of the file's header
// section under their names), the entities in drawing order, block definitions with their
// entities, images with size and SHA-256 of the work file. One value per line and a fixed key
// order, so that two dumps compare with diff. Written as it goes: a drawing of millions of
// entities never has its dump in memory.
void DocumentToJson(const TJwwData& doc, std::ostream& out);
std::string DocumentToJson(const TJwwData& doc);

} // namespace tintora
