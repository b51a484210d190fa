#pragma once

#include <filesystem>
#include <string>

namespace tintora {

// A private folder under the system's temporary folder, removed with everything in it
// when the object goes. Empty path() when it could not be made.
class TTempFolder {
public:
    explicit TTempFolder(const std::string& prefix);
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace tintora
