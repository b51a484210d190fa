#pragma once

#include <QString>

namespace tintora {

// Opens the file with the application the desktop associates with it; false when the desktop
// found none to open it with.
bool OpenWithAssociatedProgram(const QString& path);

} // namespace tintora
