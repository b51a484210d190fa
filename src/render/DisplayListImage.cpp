// The bytes of an embedded image as a painter needs them: the work file, unpacked when the
// drawing carries it gzip-compressed.

#include <fstream>
#include <iterator>

#include <zlib.h>

#include "DisplayListSvg.h"
#include "FileHelpers.h"
#include "LongPath.h"

namespace tintora {
namespace {

// An image larger than this is not shown: a hostile gzip stream must not fill the memory.
constexpr std::size_t kMaxImageBytes = 256u << 20;

std::optional<std::string> Gunzip(const std::string& packed) {
    z_stream z{};
    // Adding 16 to the largest window size, 15, makes zlib accept a gzip header and trailer only,
    // so a bare zlib stream fails here.
    if (inflateInit2(&z, 15 + 16) != Z_OK) return std::nullopt;
    std::string out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    // The caller has already refused files above kMaxImageBytes, so the size fits zlib's 32-bit
    // count.
    z.avail_in = static_cast<uInt>(packed.size());
    int rc = Z_OK;
    char buf[1 << 16];
    // Cut-off input ends the loop too: once inflate can make no more progress it returns
    // Z_BUF_ERROR, which is not Z_OK.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
        // Checked after each piece of at most 64 KiB, so the text overshoots the limit by less
        // than one buffer. The error code ends the loop and makes the check below it return
        // nothing.
        if (out.size() > kMaxImageBytes) rc = Z_MEM_ERROR;
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

std::string MediaType(std::u16string_view name) {
    const std::u16string ext = LowerCaseText(ExtractFileExt(name));
    if (ext == u".png") return "image/png";
    if (ext == u".jpg" || ext == u".jpeg") return "image/jpeg";
    if (ext == u".bmp") return "image/bmp";
    if (ext == u".gif") return "image/gif";
    if (ext == u".tif" || ext == u".tiff") return "image/tiff";
    return {};
}

} // namespace

std::optional<TImageBytes> ImageFileBytes(const TDisplayImage& image) {
    if (!PlainFileExists(image.File)) return std::nullopt;
    std::ifstream in(ApiPath(image.File), std::ios::binary | std::ios::ate);
    // A file that did not open counts as size -1 and is refused together with the ones that are
    // too large.
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxImageBytes) return std::nullopt;
    in.seekg(0);
    TImageBytes result;
    result.Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::u16string plain = TextFromPath(image.File.filename());
    if (LowerCaseText(ExtractFileExt(plain)) == u".gz") {
        auto unpacked = Gunzip(result.Bytes);
        if (!unpacked) return std::nullopt;
        result.Bytes = std::move(*unpacked);
        // Without its .gz the name shows the inner kind: "a.PNG.gz" becomes "a.PNG" and gives
        // image/png.
        plain = ChangeFileExt(plain, u"");
    }
    result.MediaType = MediaType(plain);
    // The work file's own name decides first; the name stored in the drawing is asked only when
    // that one has no known extension.
    if (result.MediaType.empty()) result.MediaType = MediaType(image.Name);
    if (result.MediaType.empty()) return std::nullopt;
    return result;
}

} // namespace tintora
