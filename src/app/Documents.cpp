#include "Documents.h"

#include <random>
#include <string>

#include "FileHelpers.h"
#include "BatchConversion.h"

namespace tintora {

namespace fs = std::filesystem;

namespace {

// A folder that exists is not yet one we can use: an installed program folder may be read-only.
bool CanWriteIn(const fs::path& folder) {
    std::random_device rd;
    const fs::path probe = folder / (".tintora-probe-" + std::to_string(rd()));
    if (!WriteFileReplacing(probe, "")) return false;
    RemoveFile(probe);
    return true;
}

fs::path PrivateTempFolder() {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) return {};
    std::random_device rd;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path candidate = base / ("tintora-work-" + std::to_string(rd()));
        // A name that exists already belongs to someone else and is never reused.
        if (CreateFolder(candidate)) {
#ifndef _WIN32
            fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, ec);
#endif
            return candidate;
        }
    }
    return {};
}

} // namespace

fs::path WorkFolderMake(const fs::path& home) {
    if (home.empty()) return PrivateTempFolder();
    const fs::path work = home / "TEMP";
    if (ForceDirectories(work) && CanWriteIn(work)) return work;
    return PrivateTempFolder();
}

void WorkFolderRemove(const fs::path& workFolder) {
    if (!workFolder.empty()) RemoveDirIfEmpty(workFolder);
}

TDocuments::TDocuments(const fs::path& workFolder) {
    JWW.BindImageExp = true;
    JWW.BindImageExr = true;
    JWW.BindImageFolder = workFolder;
    JWS.BindImageFolder = workFolder;
    JWS.BindImageExp = false;
    JWS.BindImageExr = false;
}

TDocuments::~TDocuments() {
    JwwDataFree(JWW);
}

} // namespace tintora
