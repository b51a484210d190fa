/*
 * Turns paths into the extended-length form that lets Windows calls go past MAX_PATH, and back
 * into the form a user knows. ApiPath makes the path absolute first, because behind the prefix
 * Windows no longer resolves relative names, dots or forward slashes. On other platforms both
 * directions return the path unchanged.
 */
#include "LongPath.h"

#include <string>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tintora {

namespace fs = std::filesystem;

#ifdef _WIN32
namespace {

constexpr std::wstring_view kExtended = L"\\\\?\\";
constexpr std::wstring_view kExtendedUnc = L"\\\\?\\UNC\\";
constexpr std::wstring_view kDevice = L"\\\\.\\";
constexpr std::wstring_view kNtObject = L"\\??\\";

bool HasSystemPrefix(std::wstring_view path) {
    return path.starts_with(kExtended) || path.starts_with(kDevice) || path.starts_with(kNtObject);
}

std::wstring FullPathName(const std::wstring& path) {
    // Asked twice: once for the size, once for the text; the current folder may change in between.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD need = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
        if (need == 0) return {};
        std::wstring full(need, L'\0');
        const DWORD got = GetFullPathNameW(path.c_str(), need, full.data(), nullptr);
        if (got == 0) return {};
        // On success the count leaves out the terminating null, so it is below need; otherwise it
        // is a new required size and the loop asks again.
        if (got < need) {
            full.resize(got);
            return full;
        }
    }
    return {};
}

} // namespace

fs::path ApiPath(const fs::path& path) {
    const std::wstring& given = path.native();
    // A path already prefixed passes through, so converting twice adds nothing.
    if (given.empty() || HasSystemPrefix(given)) return path;
    const std::wstring full = FullPathName(given);
    if (full.empty()) return path;
    // A device name (NUL, CON) comes back as \\.\NUL and stays so.
    if (HasSystemPrefix(full)) return fs::path(full);
    // \\srv\dir becomes \\?\UNC\srv\dir: the prefix takes the place of both leading backslashes.
    if (full.starts_with(L"\\\\")) return fs::path(std::wstring(kExtendedUnc) + full.substr(2));
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return fs::path(std::wstring(kExtended) + full);
    return fs::path(full);
}

fs::path DisplayPath(const fs::path& path) {
    const std::wstring& w = path.native();
    // Tested before kExtended, which also begins this prefix: \\?\UNC\srv\dir gives \\srv\dir.
    if (w.starts_with(kExtendedUnc)) return fs::path(L"\\\\" + w.substr(kExtendedUnc.size()));
    // Only a drive path: \\?\Volume{...} has no other form.
    if (w.starts_with(kExtended) && w.size() >= kExtended.size() + 2 && w[kExtended.size() + 1] == L':')
        return fs::path(w.substr(kExtended.size()));
    return path;
}
#else
fs::path ApiPath(const fs::path& path) {
    return path;
}

fs::path DisplayPath(const fs::path& path) {
    return path;
}
#endif

} // namespace tintora
