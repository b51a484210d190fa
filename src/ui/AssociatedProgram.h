#pragma once

#include <QString>

namespace tintora {

// Opens the file with the application the desktop associates with it; the outcome is
// not checked, as the desktop reports its own failures.
void OpenWithAssociatedProgram(const QString& path);

} // namespace tintora
