#pragma once

// Why a file or folder a user named could not be used, told with the same words by every
// command and window: the cause found from what is at the path, and its text. Free of the
// codec, so that the batch's report can use it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace tintora {

enum class TFileFailureKind {
    Missing,       // nothing at the path
    Folder,        // a folder where a file was named
    Unreadable,    // a file that cannot be opened or read (no permission, locked)
    OtherKind,     // a Jw_cad file of another kind (JWS, JWC, JWK)
    NotJwCad,      // no Jw_cad file at all
    Damaged,       // a drawing whose reading failed at Offset
    FolderMissing, // nothing at a path named as a folder
    NotFolder,     // a file where a folder was named
    Unwritable,    // an output that could not be written
};

struct TFileFailure {
    TFileFailureKind Kind = TFileFailureKind::Missing;
    std::u16string OtherKind; // OtherKind: what the file is, such as "JWS図形ファイル"
    std::uint64_t Offset = 0; // Damaged: the byte where reading failed

    TFileFailure() = default;
    TFileFailure(TFileFailureKind kind, std::u16string otherKind = {}, std::uint64_t offset = 0)
        : Kind(kind), OtherKind(std::move(otherKind)), Offset(offset) {}
};

// Why the path is no file that can be read: Missing, Folder or Unreadable; nothing when it is one.
std::optional<TFileFailure> FileOpenFailure(const std::filesystem::path& path);
// Why the path is no folder: FolderMissing or NotFolder; nothing when it is one.
std::optional<TFileFailure> FolderFailure(const std::filesystem::path& path);
// Why a JWW drawing could not be read from the path, once reading has failed at offset (the
// reader's last error): the file's absence or kind when that is the cause, else Damaged.
TFileFailure DrawingReadFailure(const std::filesystem::path& path, std::uint64_t offset);

// The reason in one line of Japanese, as the batch's result list shows it.
std::u16string FileFailureText(const TFileFailure& failure);

// Why a write failed, in our own words for the causes a user meets most (no space, no permission,
// a read-only medium, a file held by another program), else in the system's.
std::u16string FileErrorReason(const std::error_code& error);

} // namespace tintora
