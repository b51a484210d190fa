#pragma once

#include <QString>

namespace tintora {

class TMisc {
public:
    // Opens the file with the application the desktop associates with it; the outcome is
    // not checked, as the desktop reports its own failures.
    static void Open(const QString& sCommand);
};

} // namespace tintora
