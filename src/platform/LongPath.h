#pragma once

// Paths of any length on Windows. The Windows API and the C runtime stop at 260 characters unless
// a path comes in its extended form (\\?\C:\..., \\?\UNC\server\share\...), which they take as it
// is, up to 32767 characters. Elsewhere both functions give the path unchanged.

#include <filesystem>

namespace tintora {

// The extended form of a path, for a call of the Windows API or the C runtime: made absolute
// against the current folder, "." and ".." resolved and "/" turned to "\" first, since the
// extended form is taken literally. A path already in an extended or device form (\\?\, \\.\)
// and an empty path are given back unchanged.
std::filesystem::path ApiPath(const std::filesystem::path& path);

// A path as the user knows it, for anything the user reads: \\?\C:\... back to C:\... and
// \\?\UNC\server\share back to \\server\share. Any other path is given back unchanged.
std::filesystem::path DisplayPath(const std::filesystem::path& path);

} // namespace tintora
