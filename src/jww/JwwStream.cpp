#include "JwwStream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "FileHelpers.h"
#include "LongPath.h"

namespace tintora {
namespace {

const char* const kIOError = "File I/O Error";

#ifdef _WIN32
// Gives a negative descriptor on failure and leaves the throw to the constructor. Binary mode
// matters: newline translation would make file offsets differ from the stream's byte counts.
int OpenFile(const std::filesystem::path& path, TFileStream::Mode mode) {
    int fd = -1;
    if (mode == TFileStream::Mode::Read)
        // Shared for writing too: Jw_cad keeps the drawing it shows open, and it must still convert.
        _wsopen_s(&fd, ApiPath(path).c_str(), _O_RDONLY | _O_BINARY, _SH_DENYNO, 0);
    else
        _wsopen_s(&fd, ApiPath(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _SH_DENYRW,
                  _S_IREAD | _S_IWRITE);
    return fd;
}
long long RawRead(int fd, void* buf, std::size_t n) {
    return _read(fd, buf, static_cast<unsigned>(n));
}
long long RawWrite(int fd, const void* buf, std::size_t n) {
    return _write(fd, buf, static_cast<unsigned>(n));
}
int RawClose(int fd) {
    return _close(fd);
}
std::uint64_t FileSizeOf(int fd) {
    struct _stat64 st;
    return _fstat64(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}
#else
int OpenFile(const std::filesystem::path& path, TFileStream::Mode mode) {
    int flags = mode == TFileStream::Mode::Read ? O_RDONLY : (O_WRONLY | O_CREAT | O_TRUNC);
    int fd;
    do {
        // O_CLOEXEC keeps the descriptor out of programs this process starts; the 0666 permissions
        // are narrowed by the umask.
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}
long long RawRead(int fd, void* buf, std::size_t n) {
    ssize_t r;
    // A signal can interrupt the call before any byte has moved. Without the retry ReadSlow would
    // take that for the end of the data.
    do {
        r = ::read(fd, buf, n);
    } while (r < 0 && errno == EINTR);
    return r;
}
long long RawWrite(int fd, const void* buf, std::size_t n) {
    ssize_t r;
    do {
        r = ::write(fd, buf, n);
    } while (r < 0 && errno == EINTR);
    return r;
}
int RawClose(int fd) {
    return ::close(fd);
}
std::uint64_t FileSizeOf(int fd) {
    struct stat st;
    // A failed query gives 0 as well, so BytesLeft then reports nothing left instead of raising an
    // error.
    return ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}
#endif

// Written bytes after which an output goes on in the write-behind thread.
constexpr std::uint64_t kWriteBehindFrom = 4u << 20;

bool WriteAll(int fd, const unsigned char* p, std::size_t n) {
    while (n > 0) {
        const long long r = RawWrite(fd, p, n);
        if (r == 0) errno = ENOSPC; // a write that takes nothing: the disk is full
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

} // namespace

// The second thread of a large output: it writes one block while the stream fills the other.
class TFileStream::WriteBehind {
public:
    static constexpr std::size_t kBlock = 512u << 10;

    explicit WriteBehind(int fd)
        : fd_(fd), blocks_{std::unique_ptr<unsigned char[]>(new unsigned char[kBlock]),
                           std::unique_ptr<unsigned char[]>(new unsigned char[kBlock])},
          thread_([this] { Run(); }) {}
    ~WriteBehind() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    // The block the stream fills next.
    unsigned char* Free() { return blocks_[next_].get(); }
    // Queues the first n bytes of the block Free gave, once the one before is written.
    // False when a write has failed: nothing more is queued then.
    bool Hand(std::size_t n) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !pending_; });
        if (failed_) return false;
        pending_ = blocks_[next_].get();
        pendingSize_ = n;
        next_ ^= 1;
        changed_.notify_all();
        return true;
    }
    // Waits until everything queued is written; false when any write failed.
    bool Drain() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !pending_; });
        return !failed_;
    }
    // The system's reason for the first write that failed.
    std::error_code Cause() {
        const std::lock_guard lock(mutex_);
        return cause_;
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return pending_ || stop_; });
            if (!pending_) return;
            const unsigned char* p = pending_;
            const std::size_t n = pendingSize_;
            lock.unlock();
            const bool ok = WriteAll(fd_, p, n);
            const int error = ok ? 0 : errno;
            lock.lock();
            if (!ok && !failed_) cause_ = std::error_code(error, std::generic_category());
            failed_ = failed_ || !ok;
            pending_ = nullptr;
            changed_.notify_all();
        }
    }

    std::error_code cause_;
    int fd_;
    std::unique_ptr<unsigned char[]> blocks_[2];
    int next_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    const unsigned char* pending_ = nullptr;
    std::size_t pendingSize_ = 0;
    bool stop_ = false;
    bool failed_ = false;
    std::thread thread_; // last: it starts once the rest is in place
};

TFileStream::TFileStream(const std::filesystem::path& path, Mode mode) : mode_(mode) {
    // On POSIX systems a directory can be opened for reading and fails only when read, which would
    // look like an empty file.
    if (mode == Mode::Read && DirectoryExists(path)) throw EJwwIOError(kIOError, 0);
    fd_ = OpenFile(path, mode);
    if (fd_ < 0) throw EJwwIOError(kIOError, 0);
    size_ = FileSizeOf(fd_);
    buffer_.reset(new unsigned char[kBufferSize]);
    if (mode == Mode::Read) {
        // An empty get area sends the first Read to ReadSlow, which fills the buffer.
        getPtr_ = getEnd_ = buffer_.get();
    } else {
        putBase_ = putPtr_ = buffer_.get();
        putEnd_ = buffer_.get() + kBufferSize;
    }
}

// Positions count from 0 and Overwrite uses them as file offsets, so the descriptor must stand at
// the start of its file.
TFileStream::TFileStream(int fd) : fd_(fd), ownsFd_(false), mode_(Mode::Create) {
    if (fd_ < 0) throw EJwwIOError(kIOError, 0);
    buffer_.reset(new unsigned char[kBufferSize]);
    putBase_ = putPtr_ = buffer_.get();
    putEnd_ = buffer_.get() + kBufferSize;
}

TFileStream::~TFileStream() {
    if (fd_ < 0) return;
    if (mode_ == Mode::Create) {
        // A destructor must not throw, so a write error is lost here; callers who need to know of
        // it call Close first.
        try {
            SyncWrites();
        } catch (const EJwwIOError&) {
        }
        // Joins the thread before the descriptor is closed, as it may still be using it.
        behind_.reset();
    }
    if (ownsFd_) RawClose(fd_);
}

std::uint64_t TFileStream::Position() const {
    if (mode_ == Mode::Read) return bufferStart_ + static_cast<std::uint64_t>(getPtr_ - buffer_.get());
    return bufferStart_ + static_cast<std::uint64_t>(putPtr_ - putBase_);
}

std::uint64_t TFileStream::BytesLeft() const {
    const std::uint64_t at = Position();
    // size_ is taken once at opening. If the file has grown since and been read past that size,
    // the plain difference would wrap to a huge number.
    return size_ > at ? size_ - at : 0;
}

std::size_t TFileStream::ReadSlow(void* buf, std::size_t n) {
    auto* out = static_cast<unsigned char*>(buf);
    std::size_t done = 0;
    // A closed stream or an output reads as one already at its end.
    if (fd_ < 0 || mode_ != Mode::Read) {
        hitEnd_ = true;
        return 0;
    }
    while (done < n) {
        const auto avail = static_cast<std::size_t>(getEnd_ - getPtr_);
        if (avail > 0) {
            const std::size_t take = std::min(n - done, avail);
            std::memcpy(out + done, getPtr_, take);
            getPtr_ += take;
            done += take;
            continue;
        }
        // The drained buffer's length is added before the pointers go back, so Position stays the
        // same: with 65,536 bytes used up, bufferStart_ grows by 65,536 and the distance falls to
        // 0.
        bufferStart_ += static_cast<std::uint64_t>(getEnd_ - buffer_.get());
        getPtr_ = getEnd_ = buffer_.get();
        // Large requests go straight to the caller once the buffer is drained.
        if (n - done >= kBufferSize) {
            const long long r = RawRead(fd_, out + done, n - done);
            if (r <= 0) break;
            done += static_cast<std::size_t>(r);
            bufferStart_ += static_cast<std::uint64_t>(r);
            continue;
        }
        const long long r = RawRead(fd_, buffer_.get(), kBufferSize);
        // A read error ends the loop just as the end of the file does; the caller sees a short
        // count and HitEnd.
        if (r <= 0) break;
        getEnd_ = buffer_.get() + r;
    }
    if (done < n) hitEnd_ = true;
    return done;
}

void TFileStream::WriteSlow(const void* buf, std::size_t n) {
    if (fd_ < 0 || mode_ != Mode::Create) throw EJwwIOError(kIOError, Position());
    const auto* in = static_cast<const unsigned char*>(buf);
    while (n > 0) {
        const auto room = static_cast<std::size_t>(putEnd_ - putPtr_);
        // The area is filled to the last byte before it is flushed. With room for 10, a write of
        // 25 copies 10, flushes, and puts the other 15 in the fresh area.
        if (room == 0) {
            FlushWrite();
            // A second thread pays for itself on a large output only; a thread in the process
            // makes every later change of its memory map cost the other core a flush.
            if (!behind_ && bufferStart_ >= kWriteBehindFrom) {
                try {
                    // FlushWrite has just emptied the put area, so moving it to another block
                    // loses nothing. With 64 KiB flushes the limit is reached after 64 of them,
                    // 4,194,304 bytes.
                    behind_ = std::make_unique<WriteBehind>(fd_);
                    PutIntoFreeBlock();
                } catch (const std::system_error&) {
                    // No thread to be had: the file is written from this one, as small files are.
                }
            }
            continue;
        }
        const std::size_t take = std::min(n, room);
        std::memcpy(putPtr_, in, take);
        putPtr_ += take;
        in += take;
        n -= take;
    }
}

void TFileStream::FlushWrite() {
    const auto used = static_cast<std::size_t>(putPtr_ - putBase_);
    if (behind_) {
        if (used == 0) return;
        if (!behind_->Hand(used)) throw EJwwIOError(kIOError, bufferStart_, behind_->Cause());
        bufferStart_ += used;
        PutIntoFreeBlock();
        return;
    }
    std::size_t off = 0;
    while (off < used) {
        const long long r = RawWrite(fd_, putBase_ + off, used - off);
        if (r <= 0) {
            // What could not be written is gone; the stream stays at the last byte the file holds.
            const std::error_code cause(r < 0 ? errno : ENOSPC, std::generic_category());
            bufferStart_ += off;
            putPtr_ = putBase_;
            throw EJwwIOError(kIOError, bufferStart_, cause);
        }
        off += static_cast<std::size_t>(r);
    }
    bufferStart_ += used;
    putPtr_ = putBase_;
}

void TFileStream::PutIntoFreeBlock() {
    // Hand switches blocks, so this has to follow each successful one; otherwise the stream would
    // write into the block being saved.
    putBase_ = putPtr_ = behind_->Free();
    putEnd_ = putBase_ + WriteBehind::kBlock;
}

void TFileStream::SyncWrites() {
    FlushWrite();
    if (behind_ && !behind_->Drain()) throw EJwwIOError(kIOError, Position(), behind_->Cause());
}

void TFileStream::Close() {
    if (fd_ < 0) return;
    if (mode_ == Mode::Create) {
        SyncWrites();
        behind_.reset();
    }
    const int fd = fd_;
    fd_ = -1;
    if (ownsFd_ && RawClose(fd) != 0 && mode_ == Mode::Create)
        throw EJwwIOError(kIOError, Position(), std::error_code(errno, std::generic_category()));
}

std::uint64_t TByteStream::CopyTo(TByteStream& to, std::uint64_t n) {
    constexpr std::size_t kStep = 64 * 1024;
    const auto buf = std::make_unique<unsigned char[]>(kStep);
    std::uint64_t done = 0;
    while (done < n) {
        const std::size_t got =
            Read(buf.get(), static_cast<std::size_t>(std::min<std::uint64_t>(n - done, kStep)));
        // Only an empty read ends the copy; a short one is written and the loop asks again.
        if (got == 0) break;
        to.Write(buf.get(), got);
        done += got;
    }
    return done;
}

std::uint64_t TFileStream::CopyTo(TByteStream& to, std::uint64_t n) {
#if defined(__linux__)
    auto* file = dynamic_cast<TFileStream*>(&to);
    if (!file || mode_ != Mode::Read || file->mode_ != Mode::Create || fd_ < 0 || file->fd_ < 0)
        return TByteStream::CopyTo(to, n);
    // What the buffer already holds goes first; then the file offsets are the stream positions.
    const auto held = std::min<std::uint64_t>(n, static_cast<std::uint64_t>(getEnd_ - getPtr_));
    to.Write(getPtr_, static_cast<std::size_t>(held));
    getPtr_ += held;
    std::uint64_t done = held;
    if (done == n) return done;
    bufferStart_ += static_cast<std::uint64_t>(getEnd_ - buffer_.get());
    getPtr_ = getEnd_ = buffer_.get();
    // With null offsets copy_file_range uses the descriptors' own positions, so the output's
    // buffered bytes must be in the file and its thread idle first.
    file->SyncWrites();
    while (done < n) {
        const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(n - done, 1u << 30));
        const ssize_t r = ::copy_file_range(fd_, nullptr, file->fd_, nullptr, step, 0);
        if (r < 0 && errno == EINTR) continue;
        // The end of the data, or a failure: the buffered copy tells which side it was.
        if (r <= 0) break;
        done += static_cast<std::uint64_t>(r);
        bufferStart_ += static_cast<std::uint64_t>(r);
        // These bytes passed through neither buffer, so both streams' positions are moved by hand.
        file->bufferStart_ += static_cast<std::uint64_t>(r);
    }
    // Finishes what is left, if anything. At the end of the input its read comes back short and
    // sets hitEnd_, which the system copy does not.
    return done + TByteStream::CopyTo(to, n - done);
#else
    return TByteStream::CopyTo(to, n);
#endif
}

void TByteStream::Overwrite(std::uint64_t offset, const void*, std::size_t) {
    throw EJwwIOError(kIOError, offset);
}

void TFileStream::Overwrite(std::uint64_t offset, const void* buf, std::size_t n) {
    // Only bytes already written can be replaced; a range reaching past the position is refused,
    // so the output never grows here.
    if (fd_ < 0 || mode_ != Mode::Create || offset + n > Position()) throw EJwwIOError(kIOError, offset);
    // Everything before must be in the file first: the bytes to replace may still be in a buffer.
    SyncWrites();
    const auto* in = static_cast<const unsigned char*>(buf);
    while (n > 0) {
#ifdef _WIN32
        const long long r = _lseeki64(fd_, static_cast<long long>(offset), SEEK_SET) < 0
                                ? -1
                                : _write(fd_, in, static_cast<unsigned>(n));
#else
        ssize_t r;
        do {
            // pwrite leaves the descriptor's own position alone, so later writes still continue at
            // the end.
            r = ::pwrite(fd_, in, n, static_cast<off_t>(offset));
        } while (r < 0 && errno == EINTR);
#endif
        if (r <= 0) throw EJwwIOError(kIOError, offset);
        in += r;
        offset += static_cast<std::uint64_t>(r);
        n -= static_cast<std::size_t>(r);
    }
#ifdef _WIN32
    // Later writes go on at the end, where the file's own position was.
    if (_lseeki64(fd_, 0, SEEK_END) < 0) throw EJwwIOError(kIOError, Position());
#endif
}

void TMemoryStream::Overwrite(std::uint64_t offset, const void* buf, std::size_t n) {
    if (offset + n > data_.size()) throw EJwwIOError(kIOError, offset);
    std::memcpy(data_.data() + offset, buf, n);
}

std::size_t TMemoryStream::ReadSlow(void* buf, std::size_t n) {
    // pos_ never passes the size of data_, so the subtraction cannot wrap.
    const std::size_t take = std::min(n, data_.size() - pos_);
    if (take) std::memcpy(buf, data_.data() + pos_, take);
    pos_ += take;
    if (take < n) hitEnd_ = true;
    return take;
}

// A memory stream has no get or put area, so each write of at least one byte arrives here.
void TMemoryStream::WriteSlow(const void* buf, std::size_t n) {
    const auto* in = static_cast<const unsigned char*>(buf);
    if (pos_ == data_.size()) {
        data_.insert(data_.end(), in, in + n);
    } else {
        // After Rewind, writes replace old bytes and grow the data only past its end: 5 bytes
        // written at position 8 of 10 give a size of 13.
        if (pos_ + n > data_.size()) data_.resize(pos_ + n);
        std::memcpy(data_.data() + pos_, in, n);
    }
    pos_ += n;
}

} // namespace tintora
