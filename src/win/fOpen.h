#pragma once

#include <string>

namespace tintora {

class TMisc {
public:
    // Opens a file with the program the shell associates with it; the result is not checked.
    static void Open(const std::u16string& sCommand);
};

} // namespace tintora
