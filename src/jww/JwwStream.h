#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace tintora {

// The one error the codec raises inside a read or write: the reader's own short text
// ("File I/O Error", "JWW-Header Error", ...) and the byte offset where it happened.
class EJwwIOError : public std::runtime_error {
public:
    EJwwIOError(const std::string& text, std::uint64_t offset, std::error_code cause = {})
        : std::runtime_error(text), Offset(offset), Cause(cause) {}
    std::uint64_t Offset;
    std::error_code Cause; // the system's reason when a file could not be written, such as a full disk
};

// Why the last read or write of a document failed, for messages outside the codec.
struct TJwwError {
    std::string Text;
    std::uint64_t Offset = 0;
    std::error_code Cause; // of a write: the system's reason, when it is known

    TJwwError() = default;
    TJwwError(std::string text, std::uint64_t offset, std::error_code cause = {})
        : Text(std::move(text)), Offset(offset), Cause(cause) {}
};

// Read returns the bytes obtained (short at the end, never throws); Write writes all bytes
// or throws EJwwIOError. A stream with a buffer hands it out through the get and put areas,
// so that the many small fields of a drawing cost a copy each and no call.
class TByteStream {
public:
    virtual ~TByteStream() = default;
    std::size_t Read(void* buf, std::size_t n) {
        if (n == 0) return 0; // a stream without a get area has null pointers, never to be copied from
        if (n <= static_cast<std::size_t>(getEnd_ - getPtr_)) {
            std::memcpy(buf, getPtr_, n);
            getPtr_ += n;
            return n;
        }
        return ReadSlow(buf, n);
    }
    void Write(const void* buf, std::size_t n) {
        if (n == 0) return;
        if (n <= static_cast<std::size_t>(putEnd_ - putPtr_)) {
            std::memcpy(putPtr_, buf, n);
            putPtr_ += n;
            return;
        }
        WriteSlow(buf, n);
    }
    virtual std::uint64_t Position() const = 0;
    // Bytes between the position and the end; bounds what a count read from the file may allocate.
    virtual std::uint64_t BytesLeft() const = 0;
    // Whether a read has come back short: the data ended before what was asked for.
    bool HitEnd() const { return hitEnd_; }
    // Reads n bytes and writes them to `to`; returns how many there were (short at the end, as
    // Read). Write failures throw as Write does. Files copy inside the system where they can.
    virtual std::uint64_t CopyTo(TByteStream& to, std::uint64_t n);
    // Writes over n bytes written before at `offset`; the position stays where it is. For a
    // value written early whose final value is known only later. Throws as Write does; a stream
    // that cannot go back throws always.
    virtual void Overwrite(std::uint64_t offset, const void* buf, std::size_t n);

protected:
    // Called when the get or put area cannot serve a request whole.
    virtual std::size_t ReadSlow(void* buf, std::size_t n) = 0;
    virtual void WriteSlow(const void* buf, std::size_t n) = 0;

    const unsigned char* getPtr_ = nullptr;
    const unsigned char* getEnd_ = nullptr;
    unsigned char* putPtr_ = nullptr;
    unsigned char* putEnd_ = nullptr;
    bool hitEnd_ = false;
};

// A buffered file: one system call per 64 KiB, whatever the size of the fields. An output past
// its first 4 MiB goes on through a second thread in 512 KiB blocks, so that the system's copy
// into the file overlaps the encoding of what follows; a failed write then surfaces at the next
// hand-over or at Close.
class TFileStream final : public TByteStream {
public:
    enum class Mode { Read, Create };
    static constexpr std::size_t kBufferSize = 64 * 1024;

    // Throws EJwwIOError("File I/O Error") when the file cannot be opened or created.
    TFileStream(const std::filesystem::path& path, Mode mode);
    // Writes into a descriptor opened by the caller, who keeps it: Close flushes but does not close it.
    explicit TFileStream(int fd);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::uint64_t Position() const override;
    std::uint64_t BytesLeft() const override;
    std::uint64_t CopyTo(TByteStream& to, std::uint64_t n) override;
    void Overwrite(std::uint64_t offset, const void* buf, std::size_t n) override;
    // Flushes and closes; throws when the last bytes cannot be written.
    void Close();

protected:
    std::size_t ReadSlow(void* buf, std::size_t n) override;
    void WriteSlow(const void* buf, std::size_t n) override;

private:
    class WriteBehind;
    // Hands what the put area holds to the file: written at once, or to the write-behind thread.
    void FlushWrite();
    // Waits until everything handed over is in the file; throws if any of it could not be written.
    void SyncWrites();
    // Makes the write-behind thread's free block the put area.
    void PutIntoFreeBlock();
    int fd_ = -1;
    bool ownsFd_ = true;
    Mode mode_;
    std::unique_ptr<unsigned char[]> buffer_;
    unsigned char* putBase_ = nullptr; // first byte of the put area
    std::uint64_t bufferStart_ = 0;    // file offset of the buffer's (or put area's) first byte
    std::uint64_t size_ = 0;
    std::unique_ptr<WriteBehind> behind_;
};

// Bytes in memory, for tests and for building small files.
class TMemoryStream final : public TByteStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<unsigned char> bytes) : data_(std::move(bytes)) {}
    std::uint64_t Position() const override { return pos_; }
    std::uint64_t BytesLeft() const override { return data_.size() - pos_; }
    void Rewind() { pos_ = 0; }
    void Overwrite(std::uint64_t offset, const void* buf, std::size_t n) override;
    const std::vector<unsigned char>& Bytes() const { return data_; }

protected:
    std::size_t ReadSlow(void* buf, std::size_t n) override;
    void WriteSlow(const void* buf, std::size_t n) override;

private:
    std::vector<unsigned char> data_;
    std::size_t pos_ = 0;
};

// Opens a file for reading and runs a reader over it. Every failure, opening included, gives
// false with its text and offset in `error`, so that a probe never raises to its caller.
template <class Reader>
bool ReadFileWith(const std::filesystem::path& path, TJwwError& error, Reader&& read) {
    error = {};
    try {
        TFileStream f(path, TFileStream::Mode::Read);
        return read(f);
    } catch (const EJwwIOError& e) {
        error = {e.what(), e.Offset};
    } catch (const std::exception& e) {
        error = {e.what(), 0};
    }
    return false;
}

} // namespace tintora
