#include "PdfImages.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "DisplayListSvg.h"

// Only the decoders of the formats a drawing embeds that PDF cannot take as they are. A JPEG goes
// into the page as it is, never through stb_image (whose JPEG decoder in Debian's 2.27 overruns its
// Huffman table on a damaged file).
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#include <stb_image.h>

namespace tintora::pdf {

namespace {

// A decoded image larger than this is not drawn: the memory a page takes stays bounded.
constexpr std::uint64_t kMaxPixels = 64u << 20;

struct TJpegInfo {
    int Width = 0, Height = 0, Components = 0;
    bool Adobe = false; // an Adobe marker: CMYK is stored inverted
};

// The frame header of a baseline or progressive JPEG.
std::optional<TJpegInfo> JpegInfo(const std::string& b) {
    // Through unsigned char, so that bytes from 0x80 up do not turn negative in the comparisons
    // and shifts.
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
    if (b.size() < 4 || at(0) != 0xFF || at(1) != 0xD8) return std::nullopt;
    TJpegInfo info;
    // Walks the segments; four bytes must remain for the marker and its length.
    for (std::size_t i = 2; i + 4 <= b.size();) {
        if (at(i) != 0xFF) return std::nullopt;
        const unsigned marker = at(i + 1);
        // A marker may be preceded by extra 0xFF fill bytes: step over one at a time.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        const std::size_t length = (at(i + 2) << 8) | at(i + 3);
        if (marker == 0xEE && i + 9 <= b.size() && b.compare(i + 4, 5, "Adobe") == 0) info.Adobe = true;
        // C4, C8 and CC lie in the same range but are not frame headers.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (i + 10 > b.size()) return std::nullopt;
            // High byte first, height before width: 04 38 is 1080.
            info.Height = (at(i + 5) << 8) | at(i + 6);
            info.Width = (at(i + 7) << 8) | at(i + 8);
            info.Components = at(i + 9);
            if (info.Width <= 0 || info.Height <= 0 || (info.Components != 1 && info.Components != 3 && info.Components != 4))
                return std::nullopt;
            return info;
        }
        // The image ends or its scan data begins before a frame header was found, so the size is
        // unknown.
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;
        // The length counts its own two bytes but not the marker's two.
        i += 2 + length;
    }
    return std::nullopt;
}

// Whether the bytes hold what a PNG's chunks or an uncompressed BMP's rows announce. stb_image
// allocates what a header claims before it reads (a PNG's data chunk of a gigabyte, the whole of
// its rows, every row of a BMP), so a few bytes that claim much are refused here, as allocation
// follows the bytes there.
bool HoldsWhatItClaims(const std::string& b) {
    auto u8 = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[i])); };
    auto be32 = [&](std::size_t i) { return u8(i) << 24 | u8(i + 1) << 16 | u8(i + 2) << 8 | u8(i + 3); };
    auto le32 = [&](std::size_t i) { return u8(i) | u8(i + 1) << 8 | u8(i + 2) << 16 | u8(i + 3) << 24; };
    auto le16 = [&](std::size_t i) { return u8(i) | u8(i + 1) << 8; };
    if (b.size() >= 8 && b.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0) {
        // Chunks: u32 big-endian length, type, data, CRC. IHDR: width, height (u32 each), bit depth,
        // colour type.
        std::uint64_t rowBytes = 0, rows = 0, compressed = 0;
        for (std::size_t i = 8; i + 8 <= b.size();) {
            const std::uint64_t length = be32(i);
            if (length + 8 > b.size() - i) return false; // a last CRC cut short stays readable
            if (b.compare(i + 4, 4, "IHDR") == 0 && length >= 10 && rows == 0) {
                static constexpr std::uint64_t kChannels[] = {1, 0, 3, 1, 2, 0, 4};
                const std::uint64_t width = be32(i + 8), depth = u8(i + 16), type = u8(i + 17);
                rowBytes = (width * depth * (type < 7 ? kChannels[type] : 0) + 7) / 8 + 1; // its filter first
                rows = be32(i + 12);
            }
            if (b.compare(i + 4, 4, "IDAT") == 0) compressed += length;
            if (b.compare(i + 4, 4, "IEND") == 0) break;
            i += static_cast<std::size_t>(length) + 12;
        }
        // Deflate makes at most 1032 bytes of each byte it reads (a run of 258 bytes in 2 bits): the
        // rows need at least their share of data.
        return static_cast<double>(rowBytes) * static_cast<double>(rows) <=
               1032.0 * static_cast<double>(compressed + 1);
    }
    if (b.size() >= 30 && b[0] == 'B' && b[1] == 'M') {
        // The file header's data offset (u32 at 10), then the info header: OS/2's of 12 bytes with
        // u16 sizes, or Windows' with i32 sizes (a negative height is stored top down), bits per
        // pixel and compression (0 and 3, bit fields, are rows as they are; stb_image reads no other).
        const std::uint64_t offset = le32(10), header = le32(14);
        std::int64_t w = 0, h = 0;
        std::uint32_t bits = 0;
        if (header == 12) {
            w = le16(18);
            h = le16(20);
            bits = le16(24);
        } else if (b.size() >= 34) {
            if (const std::uint32_t compression = le32(30); compression != 0 && compression != 3) return true;
            w = static_cast<std::int32_t>(le32(18));
            h = static_cast<std::int32_t>(le32(22));
            bits = le16(28);
        }
        // Rows padded to four bytes; the last one's padding may be missing.
        const std::uint64_t bitsPerRow = static_cast<std::uint64_t>(std::llabs(w)) * bits;
        const std::uint64_t stride = (bitsPerRow + 31) / 32 * 4,
                            rows = static_cast<std::uint64_t>(std::llabs(h));
        return rows == 0 || offset + stride * (rows - 1) + (bitsPerRow + 7) / 8 <= b.size();
    }
    return true;
}

std::string Size(int w, int h) {
    return " /Width " + std::to_string(w) + " /Height " + std::to_string(h) + " /BitsPerComponent 8";
}

// A decoded image's samples are worth a slower search for matches than page content: they are
// few beside it, and a drawing's photograph or scan would otherwise come out larger than the
// drawing carries it.
constexpr int kImageLevel = 6;

int Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The rows of 8-bit samples each behind the PNG filter that leaves the smallest differences (the
// usual choice, as PNG encoders make it), with its type byte first: what /Predictor 15 undoes.
std::string PngPredicted(const std::string& samples, std::size_t width, std::size_t height, int channels) {
    const std::size_t row = width * static_cast<std::size_t>(channels), bpp = static_cast<std::size_t>(channels);
    std::string out;
    out.reserve((row + 1) * height);
    std::string best(row, '\0'), trial(row, '\0');
    const std::string zero(row, '\0');
    for (std::size_t y = 0; y < height; ++y) {
        const auto* cur = reinterpret_cast<const unsigned char*>(samples.data() + y * row);
        const auto* up = reinterpret_cast<const unsigned char*>(y ? samples.data() + (y - 1) * row : zero.data());
        long bestCost = -1;
        char bestType = 0;
        for (int type = 0; type < 5; ++type) {
            long cost = 0;
            for (std::size_t i = 0; i < row; ++i) {
                const int a = i >= bpp ? cur[i - bpp] : 0, b = up[i], c = i >= bpp ? up[i - bpp] : 0;
                const int predicted =
                    type == 0 ? 0 : type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) / 2 : Paeth(a, b, c);
                const auto v = static_cast<unsigned char>(cur[i] - predicted);
                trial[i] = static_cast<char>(v);
                cost += v < 128 ? v : 256 - v;
            }
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                bestType = static_cast<char>(type);
                best.swap(trial);
            }
        }
        out += bestType;
        out += best;
    }
    return out;
}

// Samples as an image stream's data: predicted and compressed, with the parameters that undo it.
void WriteSamples(TObjects& out, int number, std::string dict, const std::string& samples, int w, int h,
                  int channels) {
    dict += " /DecodeParms <</Predictor 15 /Colors " + std::to_string(channels) +
            " /BitsPerComponent 8 /Columns " + std::to_string(w) + ">>";
    const std::string predicted =
        PngPredicted(samples, static_cast<std::size_t>(w), static_cast<std::size_t>(h), channels);
    TDeflater deflater(kImageLevel);
    out.Stream(number, dict, deflater.Deflate(predicted), "/FlateDecode");
}

} // namespace

std::optional<int> WriteImage(TObjects& out, const TDisplayImage& image) {
    const auto bytes = ImageFileBytes(image);
    if (!bytes) return std::nullopt;
    // A JPEG by its first bytes too, whatever its name says.
    const bool jpeg = bytes->Bytes.size() >= 2 && static_cast<unsigned char>(bytes->Bytes[0]) == 0xFF &&
                      static_cast<unsigned char>(bytes->Bytes[1]) == 0xD8;
    if (bytes->MediaType == "image/jpeg" || jpeg) {
        const auto info = JpegInfo(bytes->Bytes);
        if (!info) return std::nullopt;
        std::string dict = "/Type /XObject /Subtype /Image" + Size(info->Width, info->Height) + " /ColorSpace ";
        dict += info->Components == 1 ? "/DeviceGray" : info->Components == 3 ? "/DeviceRGB" : "/DeviceCMYK";
        if (info->Components == 4 && info->Adobe) dict += " /Decode [1 0 1 0 1 0 1 0]";
        const int number = out.Reserve();
        out.Stream(number, dict, bytes->Bytes, "/DCTDecode");
        return number;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes->Bytes.data());
    const int size = static_cast<int>(bytes->Bytes.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, size, &w, &h, &channels) || w <= 0 || h <= 0 ||
        static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > kMaxPixels ||
        !HoldsWhatItClaims(bytes->Bytes))
        return std::nullopt;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load_from_memory(data, size, &w, &h, &channels, 0),
                                                    stbi_image_free);
    if (!pixels) return std::nullopt;
    const bool alpha = channels == 2 || channels == 4;
    const int colours = alpha ? channels - 1 : channels;
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::string colour, mask;
    colour.reserve(count * static_cast<std::size_t>(colours));
    if (alpha) mask.reserve(count);
    const stbi_uc* p = pixels.get();
    bool opaque = true;
    for (std::size_t i = 0; i < count; ++i, p += channels) {
        colour.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(colours));
        if (alpha) {
            mask += static_cast<char>(p[colours]);
            opaque = opaque && p[colours] == 255;
        }
    }
    pixels.reset();
    std::string dict = "/Type /XObject /Subtype /Image" + Size(w, h) +
                       (colours == 1 ? " /ColorSpace /DeviceGray" : " /ColorSpace /DeviceRGB");
    if (alpha && !opaque) {
        const int soft = out.Reserve();
        WriteSamples(out, soft, "/Type /XObject /Subtype /Image" + Size(w, h) + " /ColorSpace /DeviceGray", mask, w, h,
                     1);
        dict += " /SMask " + std::to_string(soft) + " 0 R";
    }
    const int number = out.Reserve();
    WriteSamples(out, number, dict, colour, w, h, colours);
    return number;
}

} // namespace tintora::pdf
