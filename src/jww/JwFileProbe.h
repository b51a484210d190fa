#pragma once

// Telling the four kinds of Jw_cad file apart and reading what a folder listing shows of each:
// one row per kind, so that the listing is one loop and a new kind is one row.

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "JwcFile.h"
#include "JwkFile.h"
#include "JwsFile.h"
#include "JwwDocument.h"

namespace tintora {

// The documents a probe reads into, kept by the caller between files so that their memory is
// reused, and a buffer for the first bytes of a drawing.
struct TJwProbeDocuments {
    TJwwData& JWW;
    TJwsData& JWS;
    TJwcData& JWC;
    TJwkData& JWK;
    std::span<unsigned char> head;
};

// What a listing shows of a file: its version ("DOS" for the DOS-era kinds) and its memo
// without control characters, line marks or blanks.
struct TJwFileInfo {
    std::u16string version;
    std::u16string memo;
};

struct TJwFileKind {
    // Takes the file's extension in lower case, with its dot.
    bool (*Matches)(std::u16string_view ext);
    // False when the file is not of this kind or its header cannot be read.
    bool (*Probe)(TJwProbeDocuments& docs, const std::filesystem::path& FName, TJwFileInfo& info);
};

// JWW (with its backups), JWS, JWC and JWK.
std::span<const TJwFileKind> JwFileKinds();

// FileCheck and FileHeaderIn of a drawing from one read of its first head.size() bytes: a folder
// of thousands of drawings costs one open and one small read each. A header that runs past those
// bytes (or a damaged one) is read again from the file itself, so the answer is always theirs.
bool JwwHeaderProbe(TJwwData& doc, const std::filesystem::path& FName, std::span<unsigned char> head);

} // namespace tintora
