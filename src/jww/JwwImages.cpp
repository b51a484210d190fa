// Embedded images: carried byte for byte between the drawing and files in the work folder.

#include <algorithm>
#include <cstdio>
#include <memory>

#include <zlib.h>

#include "FileHelpers.h"
#include "JwwBinary.h"
#include "JwwReader.h"
#include "JwwWriter.h"
#include "LongPath.h"

namespace tintora {
namespace {

// The skipping, padding and gzip loops below work in blocks of this size, so their memory use does
// not grow with the size of an image.
constexpr std::size_t kCopyBlock = 64 * 1024;
const JwwString kTempRef = u"^@BM%temp%";

// Works by fixed code ranges, so the result does not depend on the locale. 0xF7 is left out
// because it is the division sign, and 0xFF because its capital does not lie 0x20 below it.
// Characters outside the three ranges come back unchanged and so match only themselves.
char16_t UpperCase(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
    if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 0x20); // fullwidth letters
    return c;
}

bool StartsWithNoCase(const JwwString& text, const JwwString& prefix) {
    if (prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (UpperCase(text[i]) != UpperCase(prefix[i])) return false;
    return true;
}

bool HasGzExtension(const JwwString& name) {
    // A name that is just ".gz" passes. Cutting the extension off then leaves an empty name, which
    // BindImageWorkFile refuses.
    if (name.size() < 3) return false;
    const JwwString ext = name.substr(name.size() - 3);
    return ext[0] == u'.' && (ext[1] == u'g' || ext[1] == u'G') && (ext[2] == u'z' || ext[2] == u'Z');
}

// Windows gives these names to devices, whatever the extension.
bool IsDeviceName(const JwwString& name) {
    // The stem ends at the first dot, not the last, so "nul.tar.gz" is tested as "NUL". Trailing
    // spaces are dropped as well, which makes "CON .bmp" a device name too.
    JwwString stem = name.substr(0, name.find(u'.'));
    while (!stem.empty() && stem.back() == u' ')
        stem.pop_back();
    for (auto& c : stem)
        c = UpperCase(c);
    static const char16_t* const kDevices[] = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
    for (const char16_t* d : kDevices)
        if (stem == d) return true;
    // Besides the digits 1 to 9, the superscript digits one, two and three (0xB9, 0xB2, 0xB3)
    // count as port numbers.
    if (stem.size() == 4 && (stem.starts_with(u"COM") || stem.starts_with(u"LPT")))
        return (stem[3] >= u'1' && stem[3] <= u'9') || stem[3] == 0xB9 || stem[3] == 0xB2 || stem[3] == 0xB3;
    return false;
}

// Reads and throws away n bytes, at most one buffer at a time. A count of zero or less does
// nothing, and the end of the stream ends the skipping without an error. The buffer must not be
// empty.
void SkipBytes(TByteStream& from, std::int64_t n, std::vector<unsigned char>& buf) {
    while (n > 0) {
        const std::size_t step =
            static_cast<std::size_t>(std::min<std::int64_t>(n, static_cast<std::int64_t>(buf.size())));
        const std::size_t got = from.Read(buf.data(), step);
        if (got == 0) return;
        n -= static_cast<std::int64_t>(got);
    }
}

void RemoveIfExists(const std::filesystem::path& p) {
    RemoveFile(p);
}

} // namespace

void TJwwData::BindImageInit() {
    BindImage.clear();
    BindImageN = 0;
}

// Maps a stored name to a path directly inside the work folder, or to nothing if the name cannot
// serve as a file there. Only the part after the last separator or colon counts: "C:\pic\a.bmp"
// becomes "a.bmp". Two images that differ only in their folder part therefore share one work file.
std::optional<std::filesystem::path> TJwwData::BindImageWorkFile(const TBindImageType& image) const {
    if (BindImageFolder.empty()) return std::nullopt;
    const std::size_t cut = image.Fname.find_last_of(u"\\/:");
    const JwwString name = cut == JwwString::npos ? image.Fname : image.Fname.substr(cut + 1);
    // The two dot names would mean the work folder itself or its parent, not a file in it.
    if (name.empty() || name == u"." || name == u"..") return std::nullopt;
    if (std::any_of(name.begin(), name.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; }))
        return std::nullopt;
    if (IsDeviceName(name)) return std::nullopt;
    return BindImageFolder / std::filesystem::path(name);
}

// Image section: i32 count, then per image an archive string name, i32 size and the data.
void TJwwReader::BindImageRead(TByteStream& s) {
    TJwwData& d = doc_;
    // The old list is emptied before the flags are tested, so a document read with both flags off
    // ends up with no images. In that case the stream stays in front of the count.
    d.BindImageInit();
    if (!d.BindImageExp && !d.BindImageExr) return;
    std::int32_t count = 0;
    bin::ReadI32(s, count);
    if (count <= 0) return;
    std::vector<unsigned char> buf(kCopyBlock);
    // Each image record takes at least five bytes.
    d.BindImage.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(count), s.BytesLeft() / 5)));
    for (std::int32_t i = 0; i < count; ++i) {
        // Fewer images than announced: the file was cut short (or lies); its end ends the reading.
        if (s.BytesLeft() == 0) throw EJwwIOError("File I/O Error", s.Position());
        TBindImageType& image = d.BindImage.emplace_back();
        // Updated with each record and not after the loop, so the counter matches the list even
        // when a later read throws.
        d.BindImageN = static_cast<std::int32_t>(d.BindImage.size());
        image.Fname = ReadPrintableString(s);
        bin::ReadI32(s, image.Fsize);
        if (image.Fname.empty() || image.Fsize == 0) continue;
        // A negative size has no bytes, but its record stays: the empty work file writes it
        // back with the size 0 when a text refers to it.
        const std::int64_t size = std::max<std::int32_t>(image.Fsize, 0);
        // Only BindImageExp writes work files. With BindImageExr alone, or with a refused name,
        // the data is stepped over so that the next record starts at the right place.
        const auto work = d.BindImageExp ? d.BindImageWorkFile(image) : std::nullopt;
        if (!work) {
            SkipBytes(s, size, buf);
            continue;
        }
        const std::uint64_t start = s.Position();
        try {
            TFileStream out(*work, TFileStream::Mode::Create);
            s.CopyTo(out, static_cast<std::uint64_t>(size));
            out.Close();
        } catch (const EJwwIOError&) {
            RemoveIfExists(*work);
            // A failed copy may have consumed part of the data already. If 300 of 1000 bytes were
            // taken, 700 are still to be skipped before the next record; if the work file could
            // not even be created, all 1000 are. One unwritable image thus does not stop the
            // reading.
            const std::uint64_t done = s.Position() - start;
            SkipBytes(s, size - static_cast<std::int64_t>(done), buf);
        }
    }
}

// The name is what stands between the prefix and the first comma: "^@BM%temp%pic.bmp,100" has its
// comma at index 17, so 17 - 10 = 7 characters give "pic.bmp". The prefix must match in case. The
// result points into str and is valid only as long as str is.
std::u16string_view TJwwData::BindImageRefName(std::u16string_view str) {
    if (str.size() <= kTempRef.size() || !str.starts_with(kTempRef)) return {};
    const std::size_t comma = str.find(u',');
    if (comma == std::u16string_view::npos) return {};
    return str.substr(kTempRef.size(), comma - kTempRef.size());
}

std::vector<bool> TJwwData::BindImageReferenced() const {
    std::vector<bool> referenced(BindImage.size(), false);
    // The first image whose stored name begins with the name; an empty name marks nothing.
    auto markName = [&](std::u16string_view name) {
        if (name.empty()) return;
        const JwwString wanted(name);
        for (std::size_t k = 0; k < BindImage.size(); ++k) {
            // Comparing beginnings lets a text that names "a.bmp" find the record "A.BMP.gz", as
            // BindImagePack adds the extension to the record and leaves the texts alone.
            if (StartsWithNoCase(BindImage[k].Fname, wanted)) {
                referenced[k] = true;
                break;
            }
        }
    };
    auto mark = [&](const TJwwTable<TEntJwwMoji>& texts, std::int32_t n) {
        // The smaller of counter and table size is used, so a counter that runs ahead of its table
        // cannot lead past the end.
        const std::int32_t count = std::min<std::int32_t>(n, static_cast<std::int32_t>(texts.size()));
        for (std::int32_t i = 0; i < count; ++i)
            markName(BindImageRefName(texts[i].str));
    };
    mark(EntMoji, EntMojiN);
    // These are bare names already, so they skip the prefix parsing that the texts go through.
    for (const JwwString& name : streamedImageRefs_)
        markName(name);
    for (std::int32_t d = 0;
         d < std::min<std::int32_t>(EntBlockDefN, static_cast<std::int32_t>(EntBlockDef.size())); ++d)
        mark(EntBlockDef[d].mMoji, EntBlockDef[d].mMojiN);
    return referenced;
}

// Here exf changes its meaning: first it marks the images that a text refers to, then only those
// whose work file could be opened. Images that are unreferenced, or have no usable work file, are
// left out of the section and out of its count.
void TJwwWriter::BindImageWrite(TByteStream& s, std::int32_t Ver) {
    TJwwData& d = doc_;
    (void)Ver;
    const std::vector<bool> referenced = d.BindImageReferenced();
    for (std::size_t k = 0; k < d.BindImage.size(); ++k)
        d.BindImage[k].exf = referenced[k];

    // Every work file is opened before the count is written, so the count always matches what follows.
    struct Pending {
        // Points into the document's image list, which must not grow or shrink until the last
        // record is written.
        const TBindImageType* image;
        std::unique_ptr<TFileStream> file;
        std::uint64_t size;
    };
    std::vector<Pending> images;
    for (auto& image : d.BindImage) {
        if (!image.exf) continue;
        image.exf = false;
        if (!d.BindImageExp && !d.BindImageExr) continue;
        const auto work = d.BindImageWorkFile(image);
        if (!work) continue;
        if (!PlainFileExists(*work)) continue;
        try {
            auto file = std::make_unique<TFileStream>(*work, TFileStream::Mode::Read);
            const std::uint64_t size = file->BytesLeft();
            // The size is stored as an i32, so a file above 2,147,483,647 bytes cannot be
            // described and is left out.
            if (size > 0x7FFFFFFFu) continue;
            images.push_back({&image, std::move(file), size});
            image.exf = true;
        } catch (const EJwwIOError&) {
        }
    }
    bin::WriteI32(s, static_cast<std::int32_t>(images.size()));
    const std::vector<unsigned char> zeros(kCopyBlock, 0);
    for (auto& p : images) {
        WriteArchiveString(s, p.image->Fname);
        // The size comes from the work file as it was when opened, not from Fsize, so an edited
        // image is stored with its new length.
        bin::WriteI32(s, static_cast<std::int32_t>(p.size));
        const std::uint64_t copied = p.file->CopyTo(s, p.size);
        // A work file that shrank meanwhile is padded, keeping the section readable.
        for (std::uint64_t left = p.size - copied; left > 0;) {
            // If 80,000 bytes are missing, the first round writes 65,536 zeros and the second the
            // other 14,464.
            const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
            s.Write(zeros.data(), step);
            left -= step;
        }
    }
}

void TJwwData::BindImageDeleteGzFile() {
    for (const auto& image : BindImage) {
        if (!HasGzExtension(image.Fname)) continue;
        if (auto work = BindImageWorkFile(image)) RemoveIfExists(*work);
    }
}

// Removes the unpacked file for packed and plain names alike: both "a.bmp.gz" and "a.bmp" lead to
// "a.bmp". The extension is cut from a copy, so the record keeps its name.
void TJwwData::BindImageDeleteNonGzFile() {
    for (const auto& image : BindImage) {
        TBindImageType plain = image;
        if (HasGzExtension(plain.Fname)) plain.Fname.resize(plain.Fname.size() - 3);
        if (auto work = BindImageWorkFile(plain)) RemoveIfExists(*work);
    }
}

// Unpacks "a.bmp.gz" to "a.bmp" beside it. The packed file and the record's name stay as they are,
// and an image that fails is passed over without an error.
void TJwwData::BindImageExplode() {
    std::vector<char> buf(kCopyBlock);
    for (const auto& image : BindImage) {
        if (!HasGzExtension(image.Fname)) continue;
        const auto work = BindImageWorkFile(image);
        TBindImageType plain = image;
        plain.Fname.resize(plain.Fname.size() - 3);
        const auto target = BindImageWorkFile(plain);
        if (!work || !target || !PlainFileExists(*work)) continue;
#ifdef _WIN32
        gzFile in = gzopen_w(ApiPath(*work).c_str(), "rb");
#else
        gzFile in = gzopen(work->c_str(), "rb");
#endif
        if (!in) continue;
        bool ok = true;
        try {
            TFileStream out(*target, TFileStream::Mode::Create);
            int got;
            while ((got = gzread(in, buf.data(), static_cast<unsigned>(buf.size()))) > 0)
                out.Write(buf.data(), static_cast<std::size_t>(got));
            // gzread gives 0 at the end of the data and a negative number on an error, so only 0
            // means that the whole image came out.
            ok = got == 0;
            out.Close();
        } catch (const EJwwIOError&) {
            ok = false;
        }
        gzclose(in);
        // The output stream has gone out of scope here, so the partial file is closed before it is
        // removed.
        if (!ok) RemoveIfExists(*target);
    }
}

// Packs "a.bmp" into "a.bmp.gz" and renames the record to match. The plain file stays on disk;
// BindImageDeleteNonGzFile still finds it afterwards, because it cuts the extension off again.
void TJwwData::BindImagePack() {
    std::vector<unsigned char> buf(kCopyBlock);
    for (auto& image : BindImage) {
        if (HasGzExtension(image.Fname)) continue;
        const auto work = BindImageWorkFile(image);
        if (!work || !PlainFileExists(*work)) continue;
        std::filesystem::path target = *work;
        target += ".gz";
        bool ok = true;
        try {
            TFileStream in(*work, TFileStream::Mode::Read);
#ifdef _WIN32
            gzFile out = gzopen_w(ApiPath(target).c_str(), "wb9");
#else
            gzFile out = gzopen(target.c_str(), "wb9");
#endif
            if (!out) continue;
            std::size_t got;
            while (ok && (got = in.Read(buf.data(), buf.size())) > 0)
                ok = gzwrite(out, buf.data(), static_cast<unsigned>(got)) == static_cast<int>(got);
            // gzclose writes out what zlib still holds, so its result decides too. It stands
            // before the && so that the file is closed even after a failed write.
            ok = gzclose(out) == Z_OK && ok;
        } catch (const EJwwIOError&) {
            ok = false;
        }
        if (!ok) {
            RemoveIfExists(target);
            continue;
        }
        // The record is renamed only once the packed file is there; until then it goes on naming
        // the plain one.
        if (FileExists(target)) image.Fname += u".gz";
    }
}

} // namespace tintora
