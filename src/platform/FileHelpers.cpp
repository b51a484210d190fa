#include "FileHelpers.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include "LongPath.h"
#include "TextCodec.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tintora {

namespace fs = std::filesystem;

fs::path PathFromText(std::u16string_view text) {
#ifdef _WIN32
    // wchar_t is 16 bits wide here, so the units are copied one for one and surrogate pairs
    // survive.
    return fs::path(std::wstring(text.begin(), text.end()));
#else
    return fs::path(Utf16ToUtf8(text));
#endif
}

std::u16string TextFromPath(const fs::path& path) {
#ifdef _WIN32
    const std::wstring& w = path.native();
    return std::u16string(w.begin(), w.end());
#else
    return Utf8ToUtf16(path.native());
#endif
}

// Works from fixed ranges, independent of the locale. One unit always gives one unit, so a text
// keeps its length; a letter without a single-unit capital, such as U+00DF, comes back unchanged.
char16_t UpperCaseChar(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
    // 0xF7 is the division sign in the midst of the letters. Example: 0xE9 becomes 0xC9.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
    // The capital of this letter lies outside the block; subtracting 0x20 would give 0xDF, another
    // small letter.
    if (c == 0xFF) return 0x178;
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 0x20);
    // Both small sigmas share one capital, so lowering it again gives 0x3C3 and the final form is
    // lost.
    if (c == 0x3C2) return 0x3A3; // final sigma
    if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
    // This Cyrillic row lies 0x50 from its capitals, not 0x20: 0x451 becomes 0x401.
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
    // Full-width Latin letters.
    if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 0x20);
    return c;
}

char16_t LowerCaseChar(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
    // 0xD7 is the multiplication sign, which has no small form.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);
    if (c == 0x178) return 0xFF;
    // 0x3A2 is an unassigned code between the capitals; shifting it would give the final sigma.
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<char16_t>(c + 0x20);
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 0x20);
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);
    if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 0x20);
    return c;
}

std::u16string UpperCaseText(std::u16string_view text) {
    std::u16string out(text);
    for (auto& c : out)
        c = UpperCaseChar(c);
    return out;
}

std::u16string LowerCaseText(std::u16string_view text) {
    std::u16string out(text);
    for (auto& c : out)
        c = LowerCaseChar(c);
    return out;
}

namespace {

// Where the name part of a path text begins.
std::size_t NameStart(std::u16string_view path) {
#ifdef _WIN32
    // The colon counts too, so in "C:a.jww" the name starts at 2.
    const std::size_t sep = path.find_last_of(u"\\/:");
#else
    const std::size_t sep = path.find_last_of(u'/');
#endif
    return sep == std::u16string_view::npos ? 0 : sep + 1;
}

std::size_t ExtensionStart(std::u16string_view path) {
    const std::size_t dot = path.find_last_of(u'.');
    // A dot before the name belongs to a folder: in "a.b/c" the dot is at 1 and the name starts at
    // 4, so there is no extension.
    if (dot == std::u16string_view::npos || dot < NameStart(path)) return std::u16string_view::npos;
    return dot;
}

} // namespace

std::u16string ExtractFileExt(std::u16string_view path) {
    const std::size_t dot = ExtensionStart(path);
    // The dot is part of the result: "a.jww" gives ".jww".
    return dot == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(dot));
}

std::u16string ChangeFileExt(std::u16string_view path, std::u16string_view ext) {
    // Without an extension the length is npos and the whole path is kept, so `ext` is simply
    // appended. `ext` must bring its own dot: "a.jww" with ".bak" gives "a.bak".
    std::u16string out(path.substr(0, ExtensionStart(path)));
    out += ext;
    return out;
}

#ifdef _WIN32
// Straight to the system with the extended form: the C runtime's stat under std::filesystem
// refuses a path with "?" in it, so \\?\ paths cannot go that way.
namespace {

DWORD AttributesOf(const fs::path& path) {
    return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(ApiPath(path).c_str());
}

// Where the folders below the root begin in an extended path: after \\?\C:\ or
// \\?\UNC\server\share\.
std::size_t RootLength(const std::wstring& path) {
    constexpr std::wstring_view kUnc = L"\\\\?\\UNC\\";
    std::size_t at;
    if (path.starts_with(kUnc)) {
        at = path.find(L'\\', kUnc.size()); // after the server
        if (at != std::wstring::npos) at = path.find(L'\\', at + 1); // after the share
    } else {
        at = path.find(L'\\', 4);
    }
    // With no backslash after the root the whole path is root, and ForceDirectories finds no
    // parents to make.
    return at == std::wstring::npos ? path.size() : at + 1;
}

} // namespace

bool FileExists(const fs::path& path) {
    const DWORD a = AttributesOf(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const fs::path& path) {
    const DWORD a = AttributesOf(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool PlainFileExists(const fs::path& path) {
    const DWORD a = AttributesOf(path);
    // Stricter than FileExists, which accepts a device.
    return a != INVALID_FILE_ATTRIBUTES && !(a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

bool ForceDirectories(const fs::path& path) {
    if (path.empty()) return false;
    if (DirectoryExists(path)) return true;
    // Parents first; one that exists already refuses quietly.
    const std::wstring full = ApiPath(path).native();
    // For \\?\C:\a\b\c this makes C:\a and then C:\a\b; the last folder follows after the loop.
    // Starting past the root avoids trying to create a drive or a share.
    for (std::size_t at = full.find(L'\\', RootLength(full)); at != std::wstring::npos;
         at = full.find(L'\\', at + 1))
        CreateDirectoryW(full.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(full.c_str(), nullptr);
    // The results of the single calls are ignored, since an existing folder fails as well; only
    // the folder's presence at the end counts.
    return DirectoryExists(path);
}

bool CreateFolder(const fs::path& path) {
    // Unlike ForceDirectories this is false when the folder exists already, so true means that
    // this call made it.
    return !path.empty() && CreateDirectoryW(ApiPath(path).c_str(), nullptr);
}

void RemoveDirIfEmpty(const fs::path& path) {
    // The system removes only an empty folder.
    if (DirectoryExists(path)) RemoveDirectoryW(ApiPath(path).c_str());
}

bool RemoveFile(const fs::path& path) {
    return !path.empty() && DeleteFileW(ApiPath(path).c_str());
}

// Compares volume and file index rather than names, so different spellings and hard links of one
// file count as the same. The backup flag lets folders be opened as well. A path that cannot be
// opened gives false.
bool SameFile(const fs::path& a, const fs::path& b) {
    BY_HANDLE_FILE_INFORMATION info[2];
    const fs::path* paths[2] = {&a, &b};
    for (int k = 0; k < 2; ++k) {
        if (paths[k]->empty()) return false;
        // No access asked: only the file's identity is read, even of a file another program holds.
        const HANDLE h = CreateFileW(ApiPath(*paths[k]).c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        const bool ok = GetFileInformationByHandle(h, &info[k]);
        CloseHandle(h);
        if (!ok) return false;
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}
#else
bool FileExists(const fs::path& path) {
    std::error_code ec;
    // Follows symbolic links, so a link to nothing is no file. Pipes and devices do count here;
    // PlainFileExists refuses them.
    const auto st = fs::status(path, ec);
    return !ec && fs::exists(st) && !fs::is_directory(st);
}

bool DirectoryExists(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool PlainFileExists(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool ForceDirectories(const fs::path& path) {
    std::error_code ec;
    // The return value is also false when the folders exist already, so the answer comes from
    // DirectoryExists.
    fs::create_directories(path, ec);
    return DirectoryExists(path);
}

bool CreateFolder(const fs::path& path) {
    std::error_code ec;
    // An existing folder gives false: true means that this call made it.
    return fs::create_directory(path, ec) && !ec;
}

void RemoveDirIfEmpty(const fs::path& path) {
    std::error_code ec;
    // fs::remove would delete a plain file just as readily, hence the folder test first.
    if (fs::is_directory(path, ec) && fs::is_empty(path, ec) && !ec) fs::remove(path, ec);
}

bool RemoveFile(const fs::path& path) {
    std::error_code ec;
    // Also false when there was nothing to remove.
    return fs::remove(path, ec) && !ec;
}

bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}
#endif

fs::path ApplicationFileName() {
#ifdef _WIN32
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (got == 0) return {};
        // A path that does not fit is cut and reported as filling the whole buffer. Only a smaller
        // count is a complete path; otherwise the buffer doubles, 260 to 520 and so on, and the
        // call is repeated.
        if (got < buf.size()) {
            buf.resize(got);
            return DisplayPath(fs::path(buf));
        }
        buf.resize(buf.size() * 2);
    }
#else
    std::error_code ec;
    // This link is a Linux feature; where it cannot be read the result is an empty path.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe;
#endif
}

fs::path XdgUserFolder(const char* variable, const char* underHome) {
    // A relative value is no folder of the user's: the base directories ignore it.
    const auto absolute = [](const char* value) {
        return value && *value && fs::path(value).is_absolute() ? fs::path(value) : fs::path();
    };
    if (fs::path folder = absolute(std::getenv(variable)); !folder.empty()) return folder;
    const fs::path home = absolute(std::getenv("HOME"));
    return home.empty() ? fs::path() : home / underHome;
}

TFileErrorCause FileErrorCause(const std::error_code& error) {
#ifdef _WIN32
    if (error.category() == std::system_category()) {
        switch (error.value()) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return TFileErrorCause::NoSpace;
        case ERROR_ACCESS_DENIED:
            return TFileErrorCause::NoPermission;
        case ERROR_WRITE_PROTECT:
            return TFileErrorCause::ReadOnlyMedium;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return TFileErrorCause::HeldByAnotherProgram;
        case ERROR_PATH_NOT_FOUND:
            return TFileErrorCause::FolderMissing;
        case ERROR_FILE_TOO_LARGE:
            return TFileErrorCause::TooLarge;
        default:
            return TFileErrorCause::Other;
        }
    }
#endif
    // errno values, which POSIX gives in both categories.
    if (error.category() != std::generic_category() && error.category() != std::system_category())
        return TFileErrorCause::Other;
    switch (error.value()) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return TFileErrorCause::NoSpace;
    case EACCES:
    case EPERM:
        return TFileErrorCause::NoPermission;
    case EROFS:
        return TFileErrorCause::ReadOnlyMedium;
    case EBUSY:
    case ETXTBSY:
        return TFileErrorCause::HeldByAnotherProgram;
    case ENOENT:
    case ENOTDIR:
        return TFileErrorCause::FolderMissing;
    case EISDIR:
        return TFileErrorCause::FolderInTheWay;
    case EFBIG:
        return TFileErrorCause::TooLarge;
    default:
        return TFileErrorCause::Other;
    }
}

std::u16string SystemErrorText(const std::error_code& error) {
    std::u16string text;
#ifdef _WIN32
    if (error.category() == std::system_category()) {
        wchar_t* message = nullptr;
        const DWORD length = FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
            static_cast<DWORD>(error.value()), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
        if (length > 0) text.assign(message, message + length);
        LocalFree(message);
        if (text.empty()) text = Utf8ToUtf16("Windows error " + std::to_string(error.value()));
    }
#endif
    if (text.empty()) text = Utf8ToUtf16(error.message());
    // The system's messages may end in a line break, which a line of ours does not want.
    while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' '))
        text.pop_back();
    return text;
}

// Two capital hex digits per UTF-8 byte, up to the first zero byte: U+3042 gives "E38182".
// HexUtf8Decode turns it back.
std::string HexUtf8Encode(std::u16string_view text) {
    static const char kDigits[] = "0123456789ABCDEF";
    const std::string bytes = Utf16ToUtf8(text);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        // A plain char may be signed, and a byte from 0x80 up would then give a negative index
        // into the digits.
        const auto b = static_cast<unsigned char>(ch);
        if (b == 0) break;
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

std::u16string HexUtf8Decode(std::string_view hex) {
    std::string bytes;
    // A single digit left over at the end is ignored.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]);
        const int lo = HexDigit(hex[i + 1]);
        // A pair that is not hexadecimal is a zero byte, which ends the text.
        if (hi < 0 || lo < 0) break;
        const auto b = static_cast<char>(hi * 16 + lo);
        if (b == 0) break;
        bytes += b;
    }
    return Utf8ToUtf16(bytes);
}

// The whole text must be an optional sign and decimal digits. An empty text, a lone sign, a blank
// or a value outside 32 bits gives `def`.
std::int32_t StrToIntDef(std::string_view text, std::int32_t def) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == text.size()) return def;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return def;
        value = value * 10 + (text[i] - '0');
        // Checking at each digit keeps the 64-bit value from overflowing however long the text is.
        // The bound is 2147483648, one above the largest int32, so that -2147483648 still passes.
        if (value > 0x80000000LL) return def;
    }
    if (negative) value = -value;
    // Refuses 2147483648 without a minus sign, which the bound in the loop lets through.
    if (value > 0x7FFFFFFFLL) return def;
    return static_cast<std::int32_t>(value);
}

bool WildcardMatch(std::u16string_view name, std::u16string_view pattern) {
    const std::size_t n = name.size();
    const std::size_t p = pattern.size();
    // A dot followed only by wildcards also matches the end of a name without one ("*.*" is "*").
    auto dotAtEnd = [&](std::size_t i) {
        for (std::size_t k = i + 1; k < p; ++k)
            if (pattern[k] != u'*' && pattern[k] != u'?') return false;
        return true;
    };
    // memo: 0 unknown, 1 no, 2 yes; indexed by pattern position and name position.
    std::vector<unsigned char> memo((p + 1) * (n + 1), 0);
    // Tells whether the pattern from `i` on matches the name from `j` on. Each pair is worked out
    // once, so a pattern with many stars costs at most (p + 1) * (n + 1) cells rather than
    // exponential time. The recursion can go as deep as both lengths together.
    std::function<bool(std::size_t, std::size_t)> match = [&](std::size_t i, std::size_t j) -> bool {
        // The reference must outlive the recursive calls below, which holds because `memo` is
        // never resized.
        unsigned char& m = memo[i * (n + 1) + j];
        if (m) return m == 2;
        bool r = false;
        if (i == p) {
            r = j == n;
        } else {
            const char16_t c = pattern[i];
            if (c == u'*') {
                // The star either ends here, matching nothing more, or takes one character and
                // stays.
                r = match(i + 1, j) || (j < n && match(i, j + 1));
            } else if (c == u'?') {
                // At a dot or at the end, a run of ? matches nothing; elsewhere one character.
                if (j == n || name[j] == u'.') {
                    std::size_t k = i;
                    while (k < p && pattern[k] == u'?')
                        ++k;
                    r = match(k, j);
                } else {
                    r = match(i + 1, j + 1);
                }
            } else if (c == u'.' && j == n && dotAtEnd(i)) {
                // Example: "readme.*" matches "readme": the dot is passed over at the end of the
                // name and the star matches nothing. "*.jww" gets no such help, as letters follow
                // its dot.
                r = match(i + 1, j);
            } else {
                r = j < n && UpperCaseChar(c) == UpperCaseChar(name[j]) && match(i + 1, j + 1);
            }
        }
        m = r ? 2 : 1;
        return r;
    };
    return match(0, 0);
}

namespace {

// Fills from the right and pads with zeros: 7 in width 2 gives "07". Digits beyond the width are
// dropped.
std::u16string Digits(int value, int width) {
    std::u16string s(static_cast<std::size_t>(width), u'0');
    for (int k = width - 1; k >= 0 && value > 0; --k, value /= 10)
        s[static_cast<std::size_t>(k)] = static_cast<char16_t>(u'0' + value % 10);
    return s;
}

bool LocalTime(std::time_t t, std::tm& out) {
#ifdef _WIN32
    // The two systems differ in argument order and in how they report success: zero here, a
    // non-null pointer in the other branch.
    return localtime_s(&out, &t) == 0;
#else
    return localtime_r(&t, &out) != nullptr;
#endif
}

TFileField FileFieldOf(std::u16string name, std::uint64_t size, std::time_t written, bool timeKnown) {
    TFileField field;
    field.name = std::move(name);
    // Clamped first, since a larger value would turn negative in the signed field.
    field.size = static_cast<std::int64_t>(std::min<std::uint64_t>(size, INT64_MAX));
    std::tm tm{};
    // With an unknown or unconvertible time, date and time stay as a new TFileField has them.
    if (timeKnown && LocalTime(written, tm)) {
        field.date =
            Digits(tm.tm_year + 1900, 4) + u"/" + Digits(tm.tm_mon + 1, 2) + u"/" + Digits(tm.tm_mday, 2);
        field.time = Digits(tm.tm_hour, 2) + u":" + Digits(tm.tm_min, 2) + u":" + Digits(tm.tm_sec, 2);
    }
    return field;
}

} // namespace

#ifdef _WIN32
std::vector<TFileField> FileSearch(const fs::path& folder, std::u16string_view pattern) {
    // The system's own search gives name, type, size and time in one go, and reaches folders whose
    // names run past MAX_PATH, where the C++ library's iterator stops.
    std::vector<TFileField> fields;
    if (folder.empty()) return fields;
    WIN32_FIND_DATAW found;
    const HANDLE h = FindFirstFileExW((ApiPath(folder) / L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                      nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) return fields;
    // A `continue` in this loop still runs the condition, so skipped entries move the search on.
    do {
        // Only plain files: a folder or a device would block or mislead the probes.
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) continue;
        const std::wstring_view w(found.cFileName);
        std::u16string name(w.begin(), w.end());
        if (!WildcardMatch(name, pattern)) continue;
        // Widened before the shift, which would otherwise push the high half out of 32 bits.
        const std::uint64_t size = (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
        // 100 ns steps since 1601, to seconds since 1970.
        const std::uint64_t ticks =
            (std::uint64_t{found.ftLastWriteTime.dwHighDateTime} << 32) | found.ftLastWriteTime.dwLowDateTime;
        // An earlier time would wrap around in the unsigned subtraction, so it counts as unknown.
        // Example: 116444736010000000 ticks leave 10000000, which is one second.
        const bool timeKnown = ticks >= 116444736000000000ULL;
        const auto t = timeKnown ? static_cast<std::time_t>((ticks - 116444736000000000ULL) / 10000000ULL) : 0;
        fields.push_back(FileFieldOf(std::move(name), size, t, timeKnown));
    } while (FindNextFileW(h, &found));
    FindClose(h);
    fields.shrink_to_fit();
    return fields;
}
#else
std::vector<TFileField> FileSearch(const fs::path& folder, std::u16string_view pattern) {
    std::vector<TFileField> fields;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // A folder that is missing or cannot be opened gives an empty list, not an error.
    if (ec) return fields;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        // A failure on the way ends the listing with the files found so far.
        if (ec) break;
        const fs::path& path = it->path();
        std::u16string name = TextFromPath(path.filename());
        // The name is tested before the stat, so files that do not match cost no further call.
        if (name == u"." || name == u".." || !WildcardMatch(name, pattern)) continue;
        // Only plain files: a pipe or a device would block or mislead the probes. One stat gives
        // type, size and time, so a folder of thousands of drawings pays one call per file.
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        fields.push_back(
            FileFieldOf(std::move(name), static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec, true));
    }
    fields.shrink_to_fit();
    return fields;
}
#endif

// Returns the number of bytes read, fewer than `max` when the file is shorter and 0 when it is
// empty, or -1 on failure. `buf` must have room for `max` bytes.
std::ptrdiff_t FileReadHead(const fs::path& path, unsigned char* buf, std::size_t max) {
    std::size_t got = 0;
#ifdef _WIN32
    FILE* f = _wfopen(ApiPath(path).c_str(), L"rb");
    if (!f) return -1;
    got = std::fread(buf, 1, max, f);
    // A short count alone does not tell an error from the end of the file, and the stream must be
    // asked before it is closed.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return -1;
#else
    int fd;
    do {
        // O_CLOEXEC keeps the descriptor from passing to a program started meanwhile.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    // One read may deliver less than asked, so it goes on until the buffer is full or the file
    // ends.
    while (got < max) {
        const ssize_t r = ::read(fd, buf + got, max - got);
        // An interrupted call has read nothing and is repeated; this must come before the general
        // error test.
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            ::close(fd);
            return -1;
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    ::close(fd);
#endif
    return static_cast<std::ptrdiff_t>(got);
}

} // namespace tintora
