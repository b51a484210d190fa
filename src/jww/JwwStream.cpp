#include "JwwStream.h"

#include <algorithm>
#include <cerrno>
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

namespace tintora {
namespace {

const char* const kIOError = "File I/O Error";

#ifdef _WIN32
int OpenFile(const std::filesystem::path& path, TFileStream::Mode mode) {
    int fd = -1;
    if (mode == TFileStream::Mode::Read)
        _wsopen_s(&fd, path.c_str(), _O_RDONLY | _O_BINARY, _SH_DENYWR, 0);
    else
        _wsopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _SH_DENYRW, _S_IREAD | _S_IWRITE);
    return fd;
}
long long RawRead(int fd, void* buf, std::size_t n) { return _read(fd, buf, static_cast<unsigned>(n)); }
long long RawWrite(int fd, const void* buf, std::size_t n) { return _write(fd, buf, static_cast<unsigned>(n)); }
int RawClose(int fd) { return _close(fd); }
std::uint64_t FileSizeOf(int fd) {
    struct _stat64 st;
    return _fstat64(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}
#else
int OpenFile(const std::filesystem::path& path, TFileStream::Mode mode) {
    int flags = mode == TFileStream::Mode::Read ? O_RDONLY : (O_WRONLY | O_CREAT | O_TRUNC);
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}
long long RawRead(int fd, void* buf, std::size_t n) {
    ssize_t r;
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
int RawClose(int fd) { return ::close(fd); }
std::uint64_t FileSizeOf(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}
#endif

} // namespace

TFileStream::TFileStream(const std::filesystem::path& path, Mode mode) : mode_(mode) {
    std::error_code ec;
    if (mode == Mode::Read && std::filesystem::is_directory(path, ec)) throw EJwwIOError(kIOError, 0);
    fd_ = OpenFile(path, mode);
    if (fd_ < 0) throw EJwwIOError(kIOError, 0);
    size_ = FileSizeOf(fd_);
    buffer_.reset(new unsigned char[kBufferSize]);
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) {
        if (mode_ == Mode::Create) {
            try {
                FlushWrite();
            } catch (const EJwwIOError&) {
            }
        }
        RawClose(fd_);
    }
}

std::size_t TFileStream::Read(void* buf, std::size_t n) {
    auto* out = static_cast<unsigned char*>(buf);
    std::size_t done = 0;
    while (done < n) {
        if (bufPos_ == bufLen_) {
            // Large requests go straight to the file once the buffer is drained.
            if (n - done >= kBufferSize) {
                long long r = RawRead(fd_, out + done, n - done);
                if (r <= 0) break;
                done += static_cast<std::size_t>(r);
                continue;
            }
            long long r = RawRead(fd_, buffer_.get(), kBufferSize);
            if (r <= 0) break;
            bufPos_ = 0;
            bufLen_ = static_cast<std::size_t>(r);
        }
        std::size_t take = std::min(n - done, bufLen_ - bufPos_);
        std::memcpy(out + done, buffer_.get() + bufPos_, take);
        bufPos_ += take;
        done += take;
    }
    position_ += done;
    if (done < n) hitEnd_ = true;
    return done;
}

void TFileStream::Write(const void* buf, std::size_t n) {
    const auto* in = static_cast<const unsigned char*>(buf);
    if (fd_ < 0) throw EJwwIOError(kIOError, position_);
    while (n > 0) {
        if (bufLen_ == 0 && n >= kBufferSize) {
            long long r = RawWrite(fd_, in, n);
            if (r <= 0) throw EJwwIOError(kIOError, position_);
            in += r;
            n -= static_cast<std::size_t>(r);
            position_ += static_cast<std::uint64_t>(r);
            continue;
        }
        std::size_t take = std::min(n, kBufferSize - bufLen_);
        std::memcpy(buffer_.get() + bufLen_, in, take);
        bufLen_ += take;
        in += take;
        n -= take;
        position_ += take;
        if (bufLen_ == kBufferSize) FlushWrite();
    }
}

void TFileStream::FlushWrite() {
    std::size_t off = 0;
    while (off < bufLen_) {
        long long r = RawWrite(fd_, buffer_.get() + off, bufLen_ - off);
        if (r <= 0) {
            bufLen_ = 0;
            throw EJwwIOError(kIOError, position_);
        }
        off += static_cast<std::size_t>(r);
    }
    bufLen_ = 0;
}

void TFileStream::Close() {
    if (fd_ < 0) return;
    if (mode_ == Mode::Create) FlushWrite();
    int fd = fd_;
    fd_ = -1;
    if (RawClose(fd) != 0 && mode_ == Mode::Create) throw EJwwIOError(kIOError, position_);
}

std::size_t TMemoryStream::Read(void* buf, std::size_t n) {
    std::size_t take = std::min(n, data_.size() - pos_);
    if (take) std::memcpy(buf, data_.data() + pos_, take);
    pos_ += take;
    if (take < n) hitEnd_ = true;
    return take;
}

void TMemoryStream::Write(const void* buf, std::size_t n) {
    const auto* in = static_cast<const unsigned char*>(buf);
    if (pos_ == data_.size()) {
        data_.insert(data_.end(), in, in + n);
    } else {
        if (pos_ + n > data_.size()) data_.resize(pos_ + n);
        std::memcpy(data_.data() + pos_, in, n);
    }
    pos_ += n;
}

} // namespace tintora
