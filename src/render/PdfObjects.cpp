#include "PdfObjects.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include <libdeflate.h>

namespace tintora::pdf {

namespace {
constexpr std::size_t kBufferBytes = 1 << 18;
// The small objects an object stream gathers at most: enough for a page's layers, fonts and
// outline items to compress together, few enough to hold until then.
constexpr std::size_t kObjectsPerStream = 256;

// The decimal digits of u, two at a time from the right (in 32 bits when it fits, which is
// quicker and holds every coordinate up to four kilometres in micrometres).
template <class Unsigned> char* WriteDigits(char* out, Unsigned u) {
    static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                     "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                     "8081828384858687888990919293949596979899";
    // digits10 digits always fit; one more only past the largest power of ten the type holds.
    int length = 1;
    Unsigned ten = 10;
    for (; length < std::numeric_limits<Unsigned>::digits10 && u >= ten; ten *= 10) ++length;
    if (length == std::numeric_limits<Unsigned>::digits10 && u >= ten) ++length;
    char* const end = out + length;
    char* p = end;
    for (; u >= 100; u /= 100) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * (u % 100), 2);
    }
    if (u >= 10) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * u, 2);
    } else {
        *--p = static_cast<char>('0' + u);
    }
    return end;
}

} // namespace

char* WriteWhole(char* out, double v) {
    if (!(std::fabs(v) < 9e15)) return WriteNum(out, v, 0);
    const std::uint64_t u = static_cast<std::uint64_t>(std::fabs(v) + 0.5);
    if (u != 0 && v < 0) *out++ = '-';
    return u <= 0xFFFFFFFFu ? WriteDigits(out, static_cast<std::uint32_t>(u)) : WriteDigits(out, u);
}

char* WriteNum(char* out, double v, int decimals) {
    static constexpr double kScale[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
    static constexpr std::uint64_t kDivisor[] = {1,           10,           100,           1000,         10000,
                                                 100000,      1000000,      10000000,      100000000,    1000000000,
                                                 10000000000, 100000000000, 1000000000000};
    decimals = std::clamp(decimals, 0, 12);
    if (!std::isfinite(v)) v = 0;
    char* const start = out;
    char* end = out;
    const double scaled = std::nearbyint(v * kScale[decimals]);
    if (decimals == 0 && std::fabs(scaled) < 9e15) return WriteWhole(out, scaled);
    if (std::fabs(scaled) < 9e15) {
        // Page contents are millions of numbers: fixed point in integers, no string on the way.
        std::int64_t n = static_cast<std::int64_t>(scaled);
        if (n < 0) {
            *end++ = '-';
            n = -n;
        }
        const auto u = static_cast<std::uint64_t>(n);
        std::uint64_t fraction = u % kDivisor[decimals];
        end = WriteDigits(end, u / kDivisor[decimals]);
        if (fraction != 0) {
            int digits = decimals;
            while (fraction % 10 == 0) {
                fraction /= 10;
                --digits;
            }
            *end++ = '.';
            for (int k = digits - 1; k >= 0; --k, fraction /= 10) end[k] = static_cast<char>('0' + fraction % 10);
            end += digits;
        }
    } else {
        auto [last, ec] = std::to_chars(start, start + kMaxNumChars, v, std::chars_format::fixed, decimals);
        if (ec != std::errc()) {
            *start = '0';
            return start + 1;
        }
        end = last;
        if (std::find(start, end, '.') != end) {
            while (end[-1] == '0') --end;
            if (end[-1] == '.') --end;
        }
    }
    if (end - start == 2 && start[0] == '-' && start[1] == '0') {
        *start = '0';
        return start + 1;
    }
    return end;
}

std::string Num(double v, int decimals) {
    char buf[kMaxNumChars];
    return std::string(buf, WriteNum(buf, v, decimals));
}

std::string NameText(std::string_view raw) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : raw) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '#';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string HexText(std::u16string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "<FEFF";
    for (char16_t c : text)
        for (int shift : {12, 8, 4, 0}) out += kHex[(c >> shift) & 15];
    return out + ">";
}

TDeflater::TDeflater(int level) : c_(libdeflate_alloc_compressor(level)) {
    if (!c_) throw std::bad_alloc();
}

TDeflater::~TDeflater() {
    libdeflate_free_compressor(c_);
}

std::string_view TDeflater::Deflate(std::string_view data) {
    // The worst case is larger than the data; the space keeps it for the next stream, so that
    // neither growing nor shrinking it costs anything then.
    const std::size_t bound = libdeflate_zlib_compress_bound(c_, data.size());
    if (out_.size() < bound) out_.resize(bound);
    const std::size_t packed = libdeflate_zlib_compress(c_, data.data(), data.size(), out_.data(), bound);
    // Within the bound it never fails; a zero would be an empty, unreadable stream.
    if (packed == 0) throw std::runtime_error("compression failed");
    return {out_.data(), packed};
}

std::string Deflated(std::string_view data) {
    static TSparePool<TDeflater> deflaters;
    std::unique_ptr<TDeflater> deflater = deflaters.Take();
    std::string packed(deflater->Deflate(data));
    deflaters.Give(std::move(deflater));
    return packed;
}

namespace {

// The object streams and the cross-reference stream are a few kilobytes of names and numbers
// that repeat: libdeflate's usual level costs little more there than its fastest and saves more.
// (Its slowest levels take many times as long on a merged document's for a few bytes.)
struct TThoroughDeflater : TDeflater {
    TThoroughDeflater() : TDeflater(6) {}
};

std::string DeflatedThoroughly(std::string_view data) {
    static TSparePool<TThoroughDeflater> deflaters;
    std::unique_ptr<TThoroughDeflater> deflater = deflaters.Take();
    std::string packed(deflater->Deflate(data));
    deflaters.Give(std::move(deflater));
    return packed;
}

} // namespace

TObjects::TObjects(TSink sink) : sink_(std::move(sink)) {
    buffer_.reserve(kBufferBytes);
    // The binary comment marks the file as binary for tools that look.
    Put("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
}

TObjects::~TObjects() = default;

int TObjects::Reserve() {
    places_.emplace_back();
    return static_cast<int>(places_.size() - 1);
}

void TObjects::Put(std::string_view s) {
    offset_ += s.size();
    if (s.size() >= kBufferBytes) {
        // A large stream goes out as it is, without a copy through the buffer.
        Flush();
        if (!failed_ && !sink_(s.data(), s.size())) failed_ = true;
        return;
    }
    buffer_ += s;
    if (buffer_.size() >= kBufferBytes) Flush();
}

void TObjects::Flush() {
    if (!failed_ && !buffer_.empty() && !sink_(buffer_.data(), buffer_.size())) failed_ = true;
    buffer_.clear();
}

void TObjects::Object(int number, std::string_view body) {
    packed_.push_back(number);
    packedIndex_ += std::to_string(number);
    packedIndex_ += ' ';
    packedIndex_ += std::to_string(packedBodies_.size());
    packedIndex_ += ' ';
    packedBodies_ += body;
    packedBodies_ += '\n';
    if (packed_.size() >= kObjectsPerStream || packedBodies_.size() >= kBufferBytes) WriteObjectStream();
}

void TObjects::PlainObject(int number, std::string_view body) {
    places_[static_cast<std::size_t>(number)] = {offset_, 0, TPlace::Direct};
    Put(std::to_string(number));
    Put(" 0 obj\n");
    Put(body);
    Put("\nendobj\n");
}

void TObjects::WriteObjectStream() {
    if (packed_.empty()) return;
    const int number = Reserve();
    for (std::size_t i = 0; i < packed_.size(); ++i)
        places_[static_cast<std::size_t>(packed_[i])] = {static_cast<std::uint64_t>(number),
                                                         static_cast<std::uint32_t>(i), TPlace::Packed};
    const std::string dict = "/Type /ObjStm /N " + std::to_string(packed_.size()) + " /First " +
                             std::to_string(packedIndex_.size());
    packedIndex_ += packedBodies_;
    Stream(number, dict, DeflatedThoroughly(packedIndex_), "/FlateDecode");
    packed_.clear();
    packedIndex_.clear();
    packedBodies_.clear();
}

void TObjects::Stream(int number, std::string_view dict, std::string_view data, std::string_view filter) {
    std::string packed;
    if (filter.empty()) {
        packed = Deflated(data);
        data = packed;
        filter = "/FlateDecode";
    }
    places_[static_cast<std::size_t>(number)] = {offset_, 0, TPlace::Direct};
    Put(std::to_string(number));
    Put(" 0 obj\n<<");
    Put(dict);
    Put(" /Filter ");
    Put(filter);
    Put(" /Length ");
    Put(std::to_string(data.size()));
    Put(">>\nstream\n");
    Put(data);
    Put("\nendstream\nendobj\n");
}

void TObjects::Finish(std::string_view trailer) {
    WriteObjectStream();
    const int self = Reserve();
    places_[static_cast<std::size_t>(self)] = {offset_, 0, TPlace::Direct};
    // Each field as few bytes wide as its largest value needs.
    const auto width = [](std::uint64_t largest) {
        int bytes = 1;
        while (bytes < 8 && (largest >> (8 * bytes)) != 0) ++bytes;
        return bytes;
    };
    std::uint64_t largestAt = 0, largestIndex = 0;
    for (const TPlace& place : places_) {
        largestAt = std::max(largestAt, place.At);
        largestIndex = std::max<std::uint64_t>(largestIndex, place.Index);
    }
    const int at = width(largestAt), index = width(largestIndex), row = 1 + at + index;
    // Rows behind the PNG "up" predictor: offsets and numbers that grow slowly compress to little.
    const auto field = [](char* out, std::uint64_t value, int bytes) {
        for (int k = bytes - 1; k >= 0; --k, value >>= 8) out[k] = static_cast<char>(value & 0xFF);
    };
    std::string rows, line(static_cast<std::size_t>(row), '\0'), above = line;
    rows.reserve(places_.size() * (line.size() + 1));
    for (std::size_t i = 0; i < places_.size(); ++i) {
        const TPlace& place = places_[i];
        line[0] = static_cast<char>(place.Kind);
        field(line.data() + 1, place.At, at);
        // Object 0 heads the list of free objects, never to be used again.
        field(line.data() + 1 + at, i == 0 ? ~std::uint64_t{0} : place.Index, index);
        rows += '\2';
        for (std::size_t k = 0; k < line.size(); ++k) rows += static_cast<char>(line[k] - above[k]);
        above.swap(line);
    }
    const std::string size = std::to_string(places_.size());
    Stream(self,
           "/Type /XRef /Size " + size + " /Index [0 " + size + "] /W [1 " + std::to_string(at) + " " +
               std::to_string(index) + "] /DecodeParms <</Columns " + std::to_string(row) + " /Predictor 12>> " +
               std::string(trailer),
           DeflatedThoroughly(rows), "/FlateDecode");
    Put("startxref\n");
    Put(std::to_string(places_[static_cast<std::size_t>(self)].At));
    Put("\n%%EOF\n");
    Flush();
}

} // namespace tintora::pdf
