// Replacing a file whole and durably: drawings, backup copies and the settings file.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "FileHelpers.h"
#include "LongPath.h"
#include "TextCodec.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tintora {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCopyBlock = 64 * 1024;

// A name beside the target that no other writer in this or another process picks.
fs::path TempPathBeside(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
#ifdef _WIN32
    const auto pid = _getpid();
#else
    const auto pid = ::getpid();
#endif
    fs::path tmp = target.parent_path();
    tmp /= PathFromText(u"." + TextFromPath(target.filename()) + u"." + Utf8ToUtf16(std::to_string(pid)) +
                        u"." + Utf8ToUtf16(std::to_string(counter.fetch_add(1))) + u".tmp");
    return tmp;
}

std::error_code LastSystemError() {
#ifdef _WIN32
    return {static_cast<int>(GetLastError()), std::system_category()};
#else
    return {errno, std::generic_category()};
#endif
}

fs::path FolderOf(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

#ifdef _WIN32
int CreateExclusive(const fs::path& path) {
    int fd = -1;
    _wsopen_s(&fd, ApiPath(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYRW, _S_IREAD | _S_IWRITE);
    return fd;
}

int CloseFile(int fd) {
    return _close(fd);
}

// The data written through the closed descriptor waits in the file's cache, which any handle flushes.
std::error_code FlushFile(const fs::path& path) {
    const HANDLE file =
        CreateFileW(ApiPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastSystemError();
    std::error_code failure;
    if (!FlushFileBuffers(file)) failure = LastSystemError();
    CloseHandle(file);
    return failure;
}

bool SyncFileSystems(const std::vector<fs::path>&) {
    return false;
}

// Windows refuses to replace or remove a read-only file; Wine does not, so the check is ours.
std::error_code ReadOnlyRefusal(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(ApiPath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return {ERROR_ACCESS_DENIED, std::system_category()};
    return {};
}

// Of a file another program holds open without delete sharing, no name can be renamed or removed.
std::error_code DeleteRefusal(const fs::path& path) {
    const HANDLE probe = CreateFileW(ApiPath(path).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return LastSystemError();
    CloseHandle(probe);
    return {};
}

std::error_code RenameOver(const fs::path& from, const fs::path& to) {
    if (const std::error_code refused = ReadOnlyRefusal(to)) return refused;
    // Write-through: the rename itself is on the disk when the call returns.
    if (MoveFileExW(ApiPath(from).c_str(), ApiPath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
    return LastSystemError();
}

void FlushFolder(const fs::path&) {}

std::error_code FlushDescriptor(int fd) {
    if (_commit(fd) == 0) return {};
    return {errno, std::generic_category()};
}

std::atomic<bool> refuseHardLinks{false};

std::error_code HardLink(const fs::path& existing, const fs::path& link) {
    if (refuseHardLinks) return {ERROR_NOT_SUPPORTED, std::system_category()};
    // A link of a file held so could neither be renamed nor removed: that is found out first.
    if (const std::error_code refused = DeleteRefusal(existing)) return refused;
    if (CreateHardLinkW(ApiPath(link).c_str(), ApiPath(existing).c_str(), nullptr)) return {};
    return LastSystemError();
}

bool AlreadyExists(const std::error_code& error) {
    return error.value() == ERROR_ALREADY_EXISTS || error.value() == ERROR_FILE_EXISTS;
}

std::error_code SecondName(const fs::path& path, const fs::path& name) {
    return HardLink(path, name);
}

// Why renaming over target would fail, found before its backup replaces an older one: a read-only
// file, or one held by another program (or that this user may not delete).
std::error_code Unreplaceable(const fs::path& target) {
    if (GetFileAttributesW(ApiPath(target).c_str()) == INVALID_FILE_ATTRIBUTES) return {};
    if (const std::error_code refused = ReadOnlyRefusal(target)) return refused;
    return DeleteRefusal(target);
}

// FAT drives and some network shares have no hard links, and a file held open as above can take
// none; a copy does there.
bool LinksUnsupported(const std::error_code& error) {
    switch (error.value()) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_TOO_MANY_LINKS:
    case ERROR_CALL_NOT_IMPLEMENTED:
        return true;
    default:
        return false;
    }
}
#else
int CreateExclusive(const fs::path& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int CloseFile(int fd) {
    return ::close(fd);
}

std::error_code FlushFile(const fs::path& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return LastSystemError();
    int r;
    do {
        r = ::fdatasync(fd);
    } while (r != 0 && errno == EINTR);
    const std::error_code failure = r == 0 ? std::error_code() : LastSystemError();
    ::close(fd);
    return failure;
}

// One journal commit for many files instead of one each; false when a file system could not be
// flushed this way, so that each file is flushed (and a failure found) on its own.
bool SyncFileSystems(const std::vector<fs::path>& folders) {
#ifdef __linux__
    std::vector<dev_t> synced;
    for (const fs::path& folder : folders) {
        struct stat st;
        if (::stat(folder.c_str(), &st) != 0) return false;
        if (std::find(synced.begin(), synced.end(), st.st_dev) != synced.end()) continue;
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) return false;
        const int r = ::syncfs(dir);
        ::close(dir);
        if (r != 0) return false;
        synced.push_back(st.st_dev);
    }
    return true;
#else
    (void)folders;
    return false;
#endif
}

std::error_code RenameOver(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return LastSystemError();
    return {};
}

std::error_code FlushDescriptor(int fd) {
    int r;
    do {
        r = ::fdatasync(fd);
    } while (r != 0 && errno == EINTR);
    return r == 0 ? std::error_code() : LastSystemError();
}

std::atomic<bool> refuseHardLinks{false};

// Through a symbolic link to the file it names, as a copy would read it.
std::error_code HardLink(const fs::path& existing, const fs::path& link) {
    if (refuseHardLinks) return std::make_error_code(std::errc::cross_device_link);
    if (::linkat(AT_FDCWD, existing.c_str(), AT_FDCWD, link.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
    return LastSystemError();
}

bool AlreadyExists(const std::error_code& error) {
    return error.value() == EEXIST;
}

// A symbolic link itself, not what it names.
std::error_code SecondName(const fs::path& path, const fs::path& name) {
    if (refuseHardLinks) return std::make_error_code(std::errc::cross_device_link);
    if (::link(path.c_str(), name.c_str()) == 0) return {};
    return LastSystemError();
}

// In a folder with the sticky bit (a shared one), only the owner of a file or of the folder may
// rename over the file: found out before its backup replaces an older one.
std::error_code Unreplaceable(const fs::path& target) {
    struct stat file, folder;
    if (::lstat(target.c_str(), &file) != 0 || ::stat(FolderOf(target).c_str(), &folder) != 0) return {};
    const uid_t user = ::geteuid();
    if ((folder.st_mode & S_ISVTX) && user != 0 && file.st_uid != user && folder.st_uid != user)
        return std::make_error_code(std::errc::operation_not_permitted);
    return {};
}

// FAT drives, some network shares and other file systems have no hard links (or no more of them,
// or not for this file); a copy does there.
bool LinksUnsupported(const std::error_code& error) {
    switch (error.value()) {
    case EPERM:
    case EXDEV:
    case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
    case EOPNOTSUPP:
#endif
    case EMLINK:
    case ENOSYS:
        return true;
    default:
        return false;
    }
}

// A new name is an entry of the folder: flushed with it, it survives a power cut.
void FlushFolder(const fs::path& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}
#endif

std::error_code KeepAs(const fs::path& original, const fs::path& backup, fs::path& older);

std::function<void()> renameWatch;

void RenamedForTesting() {
    if (renameWatch) renameWatch();
}

// Removes the files, several at a time when there are many: each removal may wait on the disk
// while it frees the file's blocks, and those waits overlap.
void RemoveTogether(const std::vector<fs::path>& files) {
    constexpr std::size_t kPerThread = 32, kMostThreads = 8;
    const std::size_t wanted = std::min(kMostThreads, (files.size() + kPerThread - 1) / kPerThread);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < files.size(); i = next++)
            RemoveFile(files[i]);
    };
    std::vector<std::thread> helpers;
    try {
        while (helpers.size() + 1 < wanted)
            helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads: those started and this one do it all.
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
}

// A backup made for an output that then could not take its name gives way to the older file it
// replaced, or goes when there was none. An older file that cannot be put back keeps its second
// name rather than be removed.
void PutBack(const fs::path& backup, const fs::path& older) {
    if (older.empty())
        RemoveFile(backup);
    else if (!RenameOver(older, backup))
        RenamedForTesting();
}

void AddOnce(std::vector<fs::path>& list, const fs::path& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

} // namespace

TFileReplacements::~TFileReplacements() {
    for (const Entry& e : entries_)
        RemoveFile(e.temporary);
    RemoveTogether(asides_);
}

void TFileReplacements::AddBackup(const fs::path& target, const fs::path& backup) {
    Entry e;
    e.target = backup;
    e.backupOf = target;
    entries_.push_back(std::move(e));
}

void TFileReplacements::DropLast() {
    RemoveFile(entries_.back().temporary);
    entries_.pop_back();
}

std::error_code TFileReplacements::Add(const fs::path& target, const std::function<bool(int fd)>& write) {
    if (DirectoryExists(target)) return std::make_error_code(std::errc::is_a_directory);
    const fs::path tmp = TempPathBeside(target);
    const int fd = CreateExclusive(tmp);
    if (fd < 0) return LastSystemError();
    bool ok = false;
    try {
        ok = write(fd);
        Entry e;
        e.target = target;
        e.temporary = tmp;
        entries_.push_back(std::move(e));
    } catch (...) {
        CloseFile(fd);
        RemoveFile(tmp);
        throw;
    }
    if (CloseFile(fd) != 0) ok = false;
    if (ok) return {};
    entries_.pop_back();
    RemoveFile(tmp);
    return std::make_error_code(std::errc::io_error);
}

void TFileReplacements::FlushAll() {
    // A backup writes nothing before Commit: what it keeps is already on the disk.
    const auto written = [](const Entry& e) { return e.backupOf.empty(); };
    if (std::count_if(entries_.begin(), entries_.end(), written) > 1) {
        std::vector<fs::path> folders;
        for (const Entry& e : entries_)
            if (written(e)) AddOnce(folders, FolderOf(e.target));
        if (SyncFileSystems(folders)) return;
    }
    // One file alone is flushed by itself, without the rest of its file system.
    for (Entry& e : entries_)
        if (written(e)) e.error = FlushFile(e.temporary);
}

std::vector<std::error_code> TFileReplacements::Commit() {
    FlushAll();
    std::vector<std::error_code> errors;
    std::vector<fs::path> renamedIn;
    std::error_code previous;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (!e.error && e.afterPrevious && previous) e.error = previous;
        const bool backup = !e.backupOf.empty();
        Entry* const replacement =
            backup && i + 1 < entries_.size() && entries_[i + 1].afterPrevious ? &entries_[i + 1] : nullptr;
        // A backup whose replacement could not be flushed, or cannot take its name, would only
        // replace the older backup.
        if (replacement && !replacement->error && !e.error) replacement->error = Unreplaceable(replacement->target);
        const bool replacementFailed = replacement && replacement->error;
        Entry* const made = e.afterPrevious && i > 0 && entries_[i - 1].backupMade ? &entries_[i - 1] : nullptr;
        if (!e.error && !replacementFailed) {
            if (backup) {
                e.error = KeepAs(e.backupOf, e.target, e.older);
                e.backupMade = !e.error;
            } else {
                e.error = RenameOver(e.temporary, e.target);
                if (!e.error) RenamedForTesting();
            }
        }
        if (e.error && !backup) {
            RemoveFile(e.temporary);
            // The folder stays as it was: the backup made for this file gives way again.
            if (made) PutBack(made->target, made->older);
        } else if (!e.error && !replacementFailed) {
            AddOnce(renamedIn, FolderOf(e.target));
            // An older backup replaced goes once its replacement, or a backup kept alone, is in place.
            if (made && !made->older.empty())
                asides_.push_back(made->older);
            else if (backup && !replacement && !e.older.empty())
                asides_.push_back(e.older);
        }
        previous = e.error;
        errors.push_back(e.error);
    }
    entries_.clear();
    // One flush of each folder after all its renames. A journalling file system (ext4, XFS, NTFS)
    // commits a process's changes to names in the order they were made, so a power cut leaves the
    // names as they were at some moment of the loop above: an output is never new while its
    // ".BAK" is not yet the file it replaced. Flushing the folder between the two renames would
    // add nothing there but a wait per file.
    for (const fs::path& folder : renamedIn)
        FlushFolder(folder);
    // The older backups replaced above are freed only now, when no name on the disk leads to them.
    RemoveTogether(asides_);
    asides_.clear();
    return errors;
}

std::error_code ReplaceFileDurably(const fs::path& target, const std::function<bool(int fd)>& write,
                                   const fs::path& backup) {
    TFileReplacements one;
    const bool keep = !backup.empty() && FileExists(target);
    if (keep) one.AddBackup(target, backup);
    if (const std::error_code failure = one.Add(target, write)) return failure;
    if (keep) one.TieLastToPrevious();
    // A failed backup is the tied replacement's failure too.
    return one.Commit().back();
}

void RefuseHardLinksForTesting(bool refuse) {
    refuseHardLinks = refuse;
}

void WatchRenamesForTesting(std::function<void()> watch) {
    renameWatch = std::move(watch);
}

std::string FileErrorText(const std::error_code& error) {
#ifdef _WIN32
    if (error.category() == std::system_category()) {
        switch (error.value()) {
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return "the file is open in another program";
        case ERROR_ACCESS_DENIED:
            return "access denied (a read-only file, or open in another program)";
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:
            return "a file name that Windows does not allow";
        case ERROR_FILENAME_EXCED_RANGE:
            return "the path is too long";
        case ERROR_PATH_NOT_FOUND:
        case ERROR_FILE_NOT_FOUND:
            return "no such folder";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return "the disk is full";
        default:
            return "Windows error " + std::to_string(error.value());
        }
    }
#endif
    return error.message();
}

#ifdef _WIN32
namespace {

bool CopyBytesAndTimes(const fs::path& from, int out) {
    const HANDLE in = CreateFileW(ApiPath(from).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (in == INVALID_HANDLE_VALUE) return false;
    FILETIME created, accessed, written;
    bool ok = GetFileTime(in, &created, &accessed, &written);
    std::vector<char> buf(kCopyBlock);
    while (ok) {
        DWORD got = 0;
        if (!ReadFile(in, buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0) break;
        if (_write(out, buf.data(), got) != static_cast<int>(got)) ok = false;
    }
    CloseHandle(in);
    return ok && SetFileTime(reinterpret_cast<HANDLE>(_get_osfhandle(out)), &created, &accessed, &written);
}

} // namespace
#else
namespace {

// Copies inside the system where it can, else through a buffer.
bool CopyBytes(int in, int out) {
    bool kernel = true;
    std::vector<char> buf;
    for (;;) {
        if (kernel) {
            const ssize_t got = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
            if (got > 0) continue;
            if (got == 0) return true;
            if (errno == EINTR) continue;
            // Not between these two files (another file system, an old kernel): the buffer does it;
            // a real failure shows itself there too.
            kernel = false;
            buf.resize(kCopyBlock);
        }
        const ssize_t got = ::read(in, buf.data(), buf.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        ssize_t done = 0;
        while (done < got) {
            const ssize_t put = ::write(out, buf.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            done += put;
        }
    }
}

bool CopyBytesAndTimes(const fs::path& from, int out) {
    struct stat st;
    if (::stat(from.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    int in;
    do {
        in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    } while (in < 0 && errno == EINTR);
    if (in < 0) return false;
    bool ok = CopyBytes(in, out);
    // POSIX keeps no creation time; the access and write times go over.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ok = ok && ::futimens(out, times) == 0;
    ::close(in);
    return ok;
}

} // namespace
#endif

namespace {

// Whether a file (or a symbolic link) holds the name: an older backup to set aside.
bool NameHeldByFile(const fs::path& path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(ApiPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
#else
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
#endif
}

// Gives the older file at backup the second name aside, so that it can be put back if the output
// it is the backup of does not take its name: a hard link, or where there are none the file itself,
// moved (moved is then true). aside stays empty when there is no older file. Renaming over backup
// then frees nothing: the older files go together at the end of the commit, which matters on a
// file system that discards a file's blocks as it frees them, each free waiting on the disk.
std::error_code SetAside(const fs::path& backup, fs::path& aside, bool& moved) {
    aside.clear();
    moved = false;
    if (!NameHeldByFile(backup)) return {};
#ifdef _WIN32
    // A read-only file could not be replaced, nor a second name of it removed.
    if (const std::error_code refused = ReadOnlyRefusal(backup)) return refused;
#endif
    std::error_code failure;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const fs::path name = TempPathBeside(backup);
        failure = SecondName(backup, name);
        if (failure && AlreadyExists(failure)) continue;
        if (failure && LinksUnsupported(failure)) {
            failure = RenameOver(backup, name);
            moved = !failure;
        }
        if (!failure) aside = name;
        return failure;
    }
    return failure;
}

// Gives original the second name backup, replacing a file of that name only once complete. The
// older file of that name keeps the second name older (empty when there was none), for the caller
// to put back (PutBack) or to remove once the new names are on disk.
std::error_code KeepAs(const fs::path& original, const fs::path& backup, fs::path& older) {
    older.clear();
    fs::path fresh;
    std::error_code failure;
    // A name left by a process that ended before removing it is passed over.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const fs::path link = TempPathBeside(backup);
        failure = HardLink(original, link);
        if (failure && AlreadyExists(failure)) continue;
        if (!failure) fresh = link;
        break;
    }
    if (fresh.empty()) {
        if (!LinksUnsupported(failure)) return failure;
        // The copy is flushed here: it was not written when the batch was.
        const fs::path copy = TempPathBeside(backup);
        const int fd = CreateExclusive(copy);
        if (fd < 0) return LastSystemError();
        failure =
            CopyBytesAndTimes(original, fd) ? FlushDescriptor(fd) : std::make_error_code(std::errc::io_error);
        if (CloseFile(fd) != 0 && !failure) failure = LastSystemError();
        if (failure) {
            RemoveFile(copy);
            return failure;
        }
        fresh = copy;
    }
    bool moved = false;
    failure = SetAside(backup, older, moved);
    if (!failure) failure = RenameOver(fresh, backup);
    if (!failure) {
        RenamedForTesting();
        return {};
    }
    RemoveFile(fresh);
    if (moved)
        RenameOver(older, backup);
    else if (!older.empty())
        RemoveFile(older); // a link: the older file kept its name
    older.clear();
    return failure;
}

} // namespace

bool FileCopy(const fs::path& from, const fs::path& to, TFileReplacements* batch) {
    // A copy that fails halfway leaves an older file of that name (a previous backup) as it was.
    const auto write = [&](int out) { return CopyBytesAndTimes(from, out); };
    return !(batch ? batch->Add(to, write) : ReplaceFileDurably(to, write));
}

std::error_code WriteFileDurably(const fs::path& target, std::string_view bytes, const fs::path& backup) {
    // The write's own error (a full disk) rather than the bare failure the replacement knows of.
    int writeError = 0;
    const auto write = [&](int fd) {
        std::size_t done = 0;
        while (done < bytes.size()) {
#ifdef _WIN32
            const int put = _write(fd, bytes.data() + done, static_cast<unsigned>(bytes.size() - done));
#else
            const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (put < 0 && errno == EINTR) continue;
#endif
            if (put <= 0) {
                writeError = put < 0 ? errno : ENOSPC;
                return false;
            }
            done += static_cast<std::size_t>(put);
        }
        return true;
    };
    const std::error_code failure = ReplaceFileDurably(target, write, backup);
    if (failure && writeError != 0) return {writeError, std::generic_category()};
    return failure;
}

bool WriteFileReplacing(const fs::path& target, std::string_view bytes, const fs::path& backup) {
    return !WriteFileDurably(target, bytes, backup);
}

} // namespace tintora
