#pragma once

// The work folder for embedded images, and the four documents the main window keeps.

#include <filesystem>

#include "JwcFile.h"
#include "JwkFile.h"
#include "JwsFile.h"
#include "JwwDocument.h"

namespace tintora {

// "TEMP" in home (see TDesktopPlaces::WorkHome); when home is empty or that cannot be created or
// written (a read-only program folder), a private folder under the system's temporary folder.
// Empty when neither can be made.
std::filesystem::path WorkFolderMake(const std::filesystem::path& home);
// Removes the work folder if it is empty; a folder that still holds files stays.
void WorkFolderRemove(const std::filesystem::path& workFolder);

// One document of each kind. JWW keeps the images of a drawing in the work folder between
// reading and writing; freeing the documents removes the last drawing's work files.
struct TDocuments {
    explicit TDocuments(const std::filesystem::path& workFolder);
    ~TDocuments();
    TDocuments(const TDocuments&) = delete;
    TDocuments& operator=(const TDocuments&) = delete;

    TJwwData JWW;
    TJwsData JWS;
    TJwcData JWC;
    TJwkData JWK;
};

} // namespace tintora
