#pragma once

#include <string>

namespace tintora {

// Opens a file with the program the shell associates with it; false when no program is
// associated with it (other failures the shell reports itself).
bool OpenWithAssociatedProgram(const std::u16string& path);

} // namespace tintora
