#pragma once

// The object layer of our PDF writer: numbered objects written as they come, streams compressed
// (zlib format) as they are written, the small objects gathered a few hundred at a time into
// compressed object streams, and a cross-reference stream at the end. Only the writer's own files
// include this.

#include <cstdint>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Processors.h"

struct libdeflate_compressor;

namespace tintora::pdf {

// Bytes out; false when they could not be written.
using TSink = std::function<bool(const char* data, std::size_t size)>;

// A number as PDF writes it: at most `decimals` decimals, no trailing zeros, no exponent.
std::string Num(double v, int decimals = 4);
// The same number written at out, which has room for kMaxNumChars; returns its end.
constexpr std::size_t kMaxNumChars = 64;
char* WriteNum(char* out, double v, int decimals);
// The same with no decimals, halves rounded away from zero.
char* WriteWhole(char* out, double v);
// A PDF name (without its slash), other bytes than letters, digits, '-' and '_' as #xx.
std::string NameText(std::string_view raw);
// UTF-16 as a hexadecimal PDF string with its byte-order mark, for text strings.
std::string HexText(std::u16string_view text);

// A compressor with its own output space, for one thread at a time: stream after stream it
// reuses both, which a large page's many streams would otherwise each allocate and fault in.
class TDeflater {
public:
    // libdeflate's fastest level unless another is asked for (1 to 12): page contents are millions
    // of short, alike numbers and font subsets mostly empty glyph slots, on which a longer search
    // for matches costs many times the writing and saves a tenth of the size. It compresses a
    // whole buffer at once, faster than zlib's fastest level and a little smaller, into the same
    // zlib format.
    explicit TDeflater(int level = 1);
    ~TDeflater();
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;

    // Data compressed whole, as a stream's data with /FlateDecode; valid until the next call.
    std::string_view Deflate(std::string_view data);

private:
    libdeflate_compressor* c_;
    std::string out_;
};

// The same as a string of its own, through a deflater of the pool below; any thread may call it.
std::string Deflated(std::string_view data);

// Objects kept for the next user on any thread, a few at most: large spaces that would otherwise
// be allocated and faulted in again for every stream. (Not thread_local: with MinGW-w64 a
// thread_local's destructor runs on storage its thread has already freed.)
template <class T> class TSparePool {
public:
    std::unique_ptr<T> Take() {
        {
            const std::lock_guard lock(mutex_);
            if (!spare_.empty()) {
                std::unique_ptr<T> object = std::move(spare_.back());
                spare_.pop_back();
                return object;
            }
        }
        return std::make_unique<T>();
    }
    // As many are kept as threads may use them at once.
    void Give(std::unique_ptr<T> object) {
        static const std::size_t keep = UsableProcessors() + 1;
        const std::lock_guard lock(mutex_);
        if (spare_.size() < keep) spare_.push_back(std::move(object));
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<T>> spare_;
};

class TObjects {
public:
    explicit TObjects(TSink sink);
    ~TObjects();
    TObjects(const TObjects&) = delete;
    TObjects& operator=(const TObjects&) = delete;

    // A number for an object written later.
    int Reserve();
    // A whole object (its body without "obj"/"endobj"), written in the next object stream.
    void Object(int number, std::string_view body);
    // The same written at once as it stands, outside any object stream.
    void PlainObject(int number, std::string_view body);
    // A stream object: `dict` holds the entries besides /Length and /Filter; data compressed
    // unless `filter` is given (the data is then already encoded in it).
    void Stream(int number, std::string_view dict, std::string_view data, std::string_view filter = {});
    // The last object stream and the cross-reference stream, with these entries of the trailer
    // (/Root ..., /Info ...).
    void Finish(std::string_view trailer);
    bool Failed() const { return failed_; }

private:
    // Where an object is: at an offset of the file, or the index-th of an object stream.
    struct TPlace {
        std::uint64_t At = 0;     // the offset, or the object stream's number
        std::uint32_t Index = 0;  // within the object stream
        enum : std::uint8_t { Free, Direct, Packed } Kind = Free;
    };

    void Put(std::string_view s);
    void Flush();
    void WriteObjectStream();

    TSink sink_;
    std::string buffer_;
    std::uint64_t offset_ = 0;
    bool failed_ = false;
    std::vector<TPlace> places_{TPlace{}};
    // The object stream being gathered: its objects' numbers and offsets, and their bodies.
    std::string packedIndex_, packedBodies_;
    std::vector<int> packed_;
};

} // namespace tintora::pdf
