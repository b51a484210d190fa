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
#include <vector>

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
    OutputIsInput,   // an output named that is one of the inputs, by whatever name
    OutputIsJwCad,   // an output named that is a Jw_cad file already (OtherKind says which)
    OutputExtension, // an output named with another extension than the one written (OtherKind: that one)
};

struct TFileFailure {
    TFileFailureKind Kind = TFileFailureKind::Missing;
    std::u16string OtherKind; // OtherKind: what the file is, such as "JWS図形ファイル"
    std::uint64_t Offset = 0; // Damaged: the byte where reading failed
    std::error_code Cause;    // Unwritable: the system's reason, when it is known

    TFileFailure() = default;
    TFileFailure(TFileFailureKind kind, std::u16string otherKind = {}, std::uint64_t offset = 0)
        : Kind(kind), OtherKind(std::move(otherKind)), Offset(offset) {}
    static TFileFailure Unwritable(std::error_code cause) {
        TFileFailure failure(TFileFailureKind::Unwritable);
        failure.Cause = cause;
        return failure;
    }
};

// Why the path is no file that can be read: Missing, Folder or Unreadable; nothing when it is one.
std::optional<TFileFailure> FileOpenFailure(const std::filesystem::path& path);
// Why the path is no folder: FolderMissing or NotFolder; nothing when it is one.
std::optional<TFileFailure> FolderFailure(const std::filesystem::path& path);
// Why a JWW drawing could not be read from the path, once reading has failed at offset (the
// reader's last error): the file's absence or kind when that is the cause, else Damaged.
TFileFailure DrawingReadFailure(const std::filesystem::path& path, std::uint64_t offset);

// What kind of Jw_cad file is at the path, told by its first bytes whatever its name
// ("JWW図面ファイル", "JWS図形ファイル", ...); empty for anything else.
std::u16string JwCadFileKind(const std::filesystem::path& path);

// Why a file named as an output must not be written: it is one of the inputs (the same file by
// any name or link), an existing Jw_cad file, or (with an extension such as u".pdf") named with
// another extension than the one written. Nothing when it may be written or replaced.
std::optional<TFileFailure> OutputFailure(const std::filesystem::path& output,
                                          const std::vector<std::filesystem::path>& inputs,
                                          const std::u16string& extension = {});

// The reason in one line of Japanese, as the batch's result list shows it.
std::u16string FileFailureText(const TFileFailure& failure);

// Why a write failed, in our own words for the causes a user meets most (no space, no permission,
// a read-only medium, a file held by another program), else in the system's.
std::u16string FileErrorReason(const std::error_code& error);

} // namespace tintora
