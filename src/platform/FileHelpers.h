#pragma once

// File, folder and text helpers of the application: file search, file copy, paths,
// and the small conversions the settings file needs.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <string_view>
#include <vector>

namespace tintora {

// A path from its text and back (UTF-16 in memory, the platform's own form on disk).
std::filesystem::path PathFromText(std::u16string_view text);
std::u16string TextFromPath(const std::filesystem::path& path);

// Case folding as Windows compares names: ASCII, Latin-1, Greek, Cyrillic and fullwidth letters.
char16_t UpperCaseChar(char16_t c);
char16_t LowerCaseChar(char16_t c);
std::u16string UpperCaseText(std::u16string_view text);
std::u16string LowerCaseText(std::u16string_view text);

// The extension of the name part, from its last dot, dot included; empty when it has none.
std::u16string ExtractFileExt(std::u16string_view path);
// The path with its extension (from the last dot of the name part) replaced by ext, or ext appended.
std::u16string ChangeFileExt(std::u16string_view path, std::u16string_view ext);

// These take paths of any length, on Windows too (see LongPath.h).
bool FileExists(const std::filesystem::path& path);      // a file, not a folder
bool DirectoryExists(const std::filesystem::path& path); // a folder
// A plain file: never a folder, a pipe or a device, which would block or mislead a reader.
bool PlainFileExists(const std::filesystem::path& path);
// Creates the folder and any missing parents; true when it exists afterwards.
bool ForceDirectories(const std::filesystem::path& path);
// Creates one folder; false when it could not be made or its name exists already.
bool CreateFolder(const std::filesystem::path& path);
// Removes the folder only when it is empty; every failure is silent.
void RemoveDirIfEmpty(const std::filesystem::path& path);
// Removes a file; true when it was there and is gone.
bool RemoveFile(const std::filesystem::path& path);
// True when both paths name one and the same existing file (through links, case or short names).
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);
// The running executable's full path as the user knows it, empty when the system does not say.
std::filesystem::path ApplicationFileName();
// A folder of the user's own files as the XDG base directories name it: the variable's value when
// it is an absolute path, else underHome inside $HOME; empty when neither gives one.
std::filesystem::path XdgUserFolder(const char* variable, const char* underHome);

// What stopped a write, for the causes a user can do something about.
enum class TFileErrorCause {
    NoSpace,
    NoPermission,
    ReadOnlyMedium,
    HeldByAnotherProgram,
    FolderMissing,  // the folder to write in is not there
    FolderInTheWay, // a folder holds the file's name
    TooLarge,       // larger than the file system or a limit allows
    Other,
};
TFileErrorCause FileErrorCause(const std::error_code& error);
// The system's own text for an error, in the user's language where the system has one.
std::u16string SystemErrorText(const std::error_code& error);

// Folder strings of the settings file: UTF-8 bytes as upper-case hexadecimal pairs.
std::string HexUtf8Encode(std::u16string_view text);
std::u16string HexUtf8Decode(std::string_view hex);
// A signed 32-bit decimal with an optional sign, or def when the text is anything else.
std::int32_t StrToIntDef(std::string_view text, std::int32_t def);

// Case-insensitive match of * and ? as Windows' directory search does it: "*.*" matches
// every name, and ? at the end of the pattern may also match nothing.
bool WildcardMatch(std::u16string_view name, std::u16string_view pattern);

// One file found by FileSearch.
struct TFileField {
    std::u16string name;   // file name without folder
    std::int64_t size = 0; // in bytes, whole: drawings with images pass 4 GiB
    std::u16string date;   // last write, local time, "yyyy/mm/dd"
    std::u16string time;   // last write, local time, "hh:nn:ss"
    bool dirf = false;     // folders are never listed
};

// The files (hidden ones included, folders never) of a folder whose names match the pattern,
// in the order the directory gives them. A missing folder gives none.
std::vector<TFileField> FileSearch(const std::filesystem::path& folder, std::u16string_view pattern);

// Reads the first bytes of a file into buf, at most max: the count read (less than max only at
// the end of the file), or -1 when the file cannot be opened or read.
std::ptrdiff_t FileReadHead(const std::filesystem::path& path, unsigned char* buf, std::size_t max);

// Files that replace their targets whole and durably, together: each is written beside its target
// when it is added, and Commit flushes them all to disk at once (one syncfs of each file system on
// Linux when there are several; fdatasync or FlushFileBuffers of each otherwise), then renames each
// over its target in the order added (write-through on Windows), then flushes each folder once on
// POSIX; the older backups it replaced are freed only after that (several at a time). Neither a failure
// nor a power cut leaves a torn or empty file under a target's name, and a file counts as replaced
// only once Commit has said so. Temporaries not committed are removed.
class TFileReplacements {
public:
    TFileReplacements() = default;
    TFileReplacements(const TFileReplacements&) = delete;
    TFileReplacements& operator=(const TFileReplacements&) = delete;
    ~TFileReplacements();

    // Writes a file beside target through write, which fills it through the open descriptor it is
    // given (a C runtime descriptor on every platform). On failure nothing is left and the error
    // says why.
    std::error_code Add(const std::filesystem::path& target, const std::function<bool(int fd)>& write);
    // Keeps the file at target, as it is when Commit comes to this entry, under the name backup
    // too: a hard link under a temporary name renamed over backup, or where the file system has no
    // hard links a copy flushed to disk. Nothing is written before Commit, so a file added next for
    // target and tied to this entry replaces it right after, and backup then holds exactly the file
    // it replaced. An older file named backup stays until the new one takes its place. A backup tied
    // to a file that cannot take its name leaves the folder as it was: it is not made when that is
    // known beforehand (a read-only file or one another program holds on Windows, another user's in
    // a shared folder on POSIX), and otherwise gives way to the older file again.
    void AddBackup(const std::filesystem::path& target, const std::filesystem::path& backup);
    // The file added last takes its name only if the one added before it took its own (an output
    // after the backup of the file it replaces).
    void TieLastToPrevious() { entries_.back().afterPrevious = true; }
    // Forgets the entry added last and removes its temporary: a backup whose replacement failed.
    void DropLast();
    // The files added since the last Commit.
    std::size_t Count() const { return entries_.size(); }
    // Flushes, renames and forgets the files added since the last Commit: for each, in the order
    // added, empty when it took its target's name, else why not (and its temporary is gone).
    std::vector<std::error_code> Commit();

private:
    struct Entry {
        // backupOf: for a backup, the file it keeps; its temporary is made at Commit.
        std::filesystem::path target, temporary, backupOf;
        // For a backup made at Commit: the second name of the older file it replaced, if any, kept
        // until the replacement tied to it has taken its name.
        std::filesystem::path older;
        bool afterPrevious = false, backupMade = false;
        std::error_code error;
    };
    void FlushAll();
    std::vector<Entry> entries_;
    // Other names of the older backups replaced by this Commit, removed at its end.
    std::vector<std::filesystem::path> asides_;
};

// One file replaced as TFileReplacements does it. With a backup name, a file already at target is
// first kept under it (AddBackup), and target is replaced only when that worked.
std::error_code ReplaceFileDurably(const std::filesystem::path& target,
                                   const std::function<bool(int fd)>& write,
                                   const std::filesystem::path& backup = {});
// A short reason for a failure of ReplaceFileDurably, such as "the file is open in another program".
std::string FileErrorText(const std::error_code& error);

// Byte copy that gives the copy the times of the original. The copy replaces a file of its
// name only once it is complete: on failure that file is kept and the answer is false. With
// batch, the copy takes its name at the batch's Commit.
bool FileCopy(const std::filesystem::path& from, const std::filesystem::path& to,
              TFileReplacements* batch = nullptr);

// Writes bytes as the whole of target through ReplaceFileDurably, with its backup if one is named.
bool WriteFileReplacing(const std::filesystem::path& target, std::string_view bytes,
                        const std::filesystem::path& backup = {});
// The same, with why it failed: empty when target holds the bytes.
std::error_code WriteFileDurably(const std::filesystem::path& target, std::string_view bytes,
                                 const std::filesystem::path& backup = {});

// For tests: while set, every hard link fails as on a file system without them (EXDEV; on Windows
// ERROR_NOT_SUPPORTED), so that backups are made by copying.
void RefuseHardLinksForTesting(bool refuse);
// For tests: watch is called in the committing thread each time a Commit has given a file its
// target's name (a backup's or an output's), so a test sees every state a power cut could leave.
void WatchRenamesForTesting(std::function<void()> watch);

} // namespace tintora
