#pragma once

#include <string>

namespace tintora {

// Opens a file with the program the shell associates with it; the result is not checked.
void OpenWithAssociatedProgram(const std::u16string& path);

} // namespace tintora
