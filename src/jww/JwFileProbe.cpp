// Telling a Jw_cad file by its first bytes, and reading a drawing's settings without entities.

#include "JwFileProbe.h"

#include <array>
#include <cstring>

#include "FileHelpers.h"
#include "JwwBinary.h"
#include "JwwReader.h"
#include "TextCodec.h"

namespace tintora {

bool TJwwData::FileCheck(const std::filesystem::path& FName) const {
    try {
        return FileCheckImpl(FName);
    } catch (const std::exception&) {
        return false;
    }
}

bool TJwwData::FileCheckImpl(const std::filesystem::path& FName) const {
    TFileStream f(FName, TFileStream::Mode::Read);
    char sig[9] = {};
    bin::ReadBytes(f, sig, 8);
    if (Cp932ToUtf16(sig) != u"JwwData.") return false;
    std::int32_t ver = 0;
    if (bin::ReadBytes(f, &ver, 4) < 4) return false;
    return ver >= kMinVersion && ver <= kMaxVersion;
}

bool TJwwData::FileHeaderIn(const std::filesystem::path& FName) {
    DataInit();
    return ReadFileWith(FName, lastError_,
                        [&](TByteStream& f) { return TJwwReader(*this).ReadHeaderSection(f); });
}

namespace {

// Bytes in memory handed to the reader through the get area, so that each small field is a
// copy and no call.
class THeadStream final : public TByteStream {
public:
    THeadStream(const unsigned char* bytes, std::size_t n) : begin_(bytes) {
        getPtr_ = bytes;
        getEnd_ = bytes + n;
    }
    std::uint64_t Position() const override { return static_cast<std::uint64_t>(getPtr_ - begin_); }
    std::uint64_t BytesLeft() const override { return static_cast<std::uint64_t>(getEnd_ - getPtr_); }

protected:
    std::size_t ReadSlow(void* buf, std::size_t n) override {
        const auto take = static_cast<std::size_t>(getEnd_ - getPtr_);
        if (take) std::memcpy(buf, getPtr_, take);
        getPtr_ = getEnd_;
        if (take < n) hitEnd_ = true;
        return take;
    }
    void WriteSlow(const void*, std::size_t) override { throw EJwwIOError("File I/O Error", Position()); }

private:
    const unsigned char* begin_;
};

std::u16string Decimal(std::int32_t value) {
    return Utf8ToUtf16(std::to_string(value));
}

std::u16string MemoText(std::u16string_view text) {
    return TJwwData::StripBlanks(TJwwData::CleanText(text));
}

bool IsJwwExtension(std::u16string_view ext) {
    // Backups .bk1 to .bk9 by plain code-unit order, which also takes in .bk10 or .bk5x.
    return ext == u".jww" || ext == u".bak" || ext == u".jw$" || (ext >= u".bk1" && ext <= u".bk9");
}

bool ProbeJww(TJwProbeDocuments& docs, const std::filesystem::path& FName, TJwFileInfo& info) {
    if (!JwwHeaderProbe(docs.JWW, FName, docs.head)) return false;
    info = {Decimal(docs.JWW.Enthd.jwVer), MemoText(HeldTextToUtf16(docs.JWW.Enthd.strMemo))};
    return true;
}

bool ProbeJws(TJwProbeDocuments& docs, const std::filesystem::path& FName, TJwFileInfo& info) {
    if (!docs.JWS.FileCheck(FName) || !docs.JWS.FileHeaderIn(FName)) return false;
    info = {Decimal(docs.JWS.Enthd.jwVer), u""};
    return true;
}

// JWC and JWK: DOS-era figures without a version number, their memo in two comment fields.
template <class Doc> bool ProbeDos(Doc& doc, const std::filesystem::path& FName, TJwFileInfo& info) {
    if (!doc.FileCheck(FName) || !doc.FileHeaderIn(FName)) return false;
    info = {u"DOS", MemoText(doc.Enthd.comment1 + u" " + doc.Enthd.comment2)};
    return true;
}

constexpr std::array<TJwFileKind, 4> kKinds{{
    {IsJwwExtension, ProbeJww},
    {[](std::u16string_view ext) { return ext == u".jws"; }, ProbeJws},
    {[](std::u16string_view ext) { return ext == u".jwc"; },
     [](TJwProbeDocuments& docs, const std::filesystem::path& FName, TJwFileInfo& info) {
         return ProbeDos(docs.JWC, FName, info);
     }},
    {[](std::u16string_view ext) { return ext == u".jwk"; },
     [](TJwProbeDocuments& docs, const std::filesystem::path& FName, TJwFileInfo& info) {
         return ProbeDos(docs.JWK, FName, info);
     }},
}};

} // namespace

std::span<const TJwFileKind> JwFileKinds() {
    return kKinds;
}

bool JwwHeaderProbe(TJwwData& doc, const std::filesystem::path& FName, std::span<unsigned char> head) {
    const std::ptrdiff_t got = FileReadHead(FName, head.data(), head.size());
    if (got < 0) return false;
    const bool whole = static_cast<std::size_t>(got) < head.size();
    THeadStream s(head.data(), static_cast<std::size_t>(got));
    doc.DataInit();
    // The reader accepts a last number it got only part of; the file may hold the rest.
    if (TJwwReader(doc).ReadHeaderSection(s) && (whole || !s.HitEnd())) return true;
    return !whole && doc.FileCheck(FName) && doc.FileHeaderIn(FName);
}

} // namespace tintora
