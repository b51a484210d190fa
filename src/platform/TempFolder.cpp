#include "TempFolder.h"

#include <random>

#include "FileHelpers.h"

namespace tintora {

TTempFolder::TTempFolder(const std::string& prefix) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return;
    std::random_device rd;
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::filesystem::path candidate = base / (prefix + "-" + std::to_string(rd()));
        // create_directory is false when the name exists: another process's folder is never reused.
        if (CreateFolder(candidate)) {
            path_ = candidate;
            return;
        }
    }
}

TTempFolder::~TTempFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

} // namespace tintora
