#include "FontLookup.h"

#include <hb.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <span>

namespace tintora {
namespace {

// GetFontData takes a table tag with its four letters in file order, read as a little-endian number.
constexpr DWORD kWholeCollection = 0x66637474; // 'ttcf': a .ttc from its first byte
constexpr DWORD kFromFaceStart = 0;            // a face's own data, from its table directory

// A face's two names: the Japanese one that Japanese Windows reports and the English one that other
// locales (and Wine, by its locale) report for the same family.
struct TFaceNames {
    std::u16string_view Japanese;
    std::u16string_view English;
};

// Windows' own faces first, then those that Linux (and so Wine) has.
constexpr TFaceNames kGothicFaces[] = {
    {u"ＭＳ ゴシック", u"MS Gothic"},
    {u"游ゴシック", u"Yu Gothic"},
    {u"メイリオ", u"Meiryo"},
    {u"ＭＳ Ｐゴシック", u"MS PGothic"},
    {u"Noto Sans CJK JP", u"Noto Sans CJK JP"},
    {u"IPAゴシック", u"IPAGothic"},
    {u"IPAexゴシック", u"IPAexGothic"},
};
constexpr TFaceNames kMinchoFaces[] = {
    {u"ＭＳ 明朝", u"MS Mincho"},    {u"游明朝", u"Yu Mincho"},
    {u"ＭＳ Ｐ明朝", u"MS PMincho"}, {u"Noto Serif CJK JP", u"Noto Serif CJK JP"},
    {u"IPA明朝", u"IPAMincho"},      {u"IPAex明朝", u"IPAexMincho"},
};
// For a character no Japanese face holds.
constexpr TFaceNames kLastResortFaces[] = {
    {u"Segoe UI Symbol", u"Segoe UI Symbol"},
};

std::span<const TFaceNames> FacesOf(TFontKind kind) {
    return kind == TFontKind::Mincho ? std::span<const TFaceNames>(kMinchoFaces)
                                     : std::span<const TFaceNames>(kGothicFaces);
}
TFontKind OtherKind(TFontKind kind) {
    return kind == TFontKind::Mincho ? TFontKind::Gothic : TFontKind::Mincho;
}

const wchar_t* Wide(std::u16string_view s) {
    return reinterpret_cast<const wchar_t*>(s.data());
}

// Face names compare as GDI compares them: ignoring case.
bool SameName(std::u16string_view a, std::u16string_view b) {
    return CompareStringOrdinal(Wide(a), static_cast<int>(a.size()), Wide(b), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

const TFaceNames* KnownFace(std::u16string_view name) {
    for (auto list : {std::span<const TFaceNames>(kGothicFaces), std::span<const TFaceNames>(kMinchoFaces),
                      std::span<const TFaceNames>(kLastResortFaces)})
        for (const TFaceNames& names : list)
            if (SameName(names.Japanese, name) || SameName(names.English, name)) return &names;
    return nullptr;
}

// Whether the family the font mapper gave is the one asked for, under either of its names.
bool IsFamily(std::u16string_view asked, std::u16string_view given) {
    if (given.empty()) return false;
    if (SameName(asked, given)) return true;
    const TFaceNames* known = KnownFace(asked);
    return known && (SameName(known->Japanese, given) || SameName(known->English, given));
}

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// HarfBuzz's tables of the selected face, fetched from GDI as HarfBuzz asks for them.
hb_blob_t* ReferenceTable(hb_face_t*, hb_tag_t tag, void* dc) {
    if (tag == HB_TAG_NONE) return nullptr; // never the whole file: only single tables are wanted
    DWORD gdiTag = (tag >> 24) | (tag >> 8 & 0xFF00) | (tag << 8 & 0xFF0000) | (tag << 24);
    HDC hdc = static_cast<HDC>(dc);
    DWORD size = GetFontData(hdc, gdiTag, 0, nullptr, 0);
    if (size == GDI_ERROR || size == 0) return nullptr;
    auto* data = static_cast<char*>(std::malloc(size));
    if (!data) return nullptr;
    if (GetFontData(hdc, gdiTag, 0, data, size) != size) {
        std::free(data);
        return nullptr;
    }
    return hb_blob_create(data, size, HB_MEMORY_MODE_WRITABLE, data, std::free);
}

// A memory device context with one font selected, to ask GDI about that font.
class TFontProbe {
public:
    TFontProbe() : Dc(CreateCompatibleDC(nullptr)) {}
    ~TFontProbe() {
        Deselect();
        if (Dc) DeleteDC(Dc);
    }
    TFontProbe(const TFontProbe&) = delete;
    TFontProbe& operator=(const TFontProbe&) = delete;

    // Selects what the font mapper gives for the face name and returns the family it gave. Any
    // character set, so that a drawing's Latin face (Arial) is found itself.
    std::u16string Select(std::u16string_view face, bool bold = false, bool italic = false) {
        Deselect();
        if (!Dc || face.empty() || face.size() >= LF_FACESIZE) return {};
        LOGFONTW lf{};
        lf.lfHeight = -64;
        lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = italic ? TRUE : FALSE;
        lf.lfCharSet = DEFAULT_CHARSET;
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        Font = CreateFontIndirectW(&lf);
        if (!Font) return {};
        Previous = SelectObject(Dc, Font);
        wchar_t given[LF_FACESIZE]{};
        if (GetTextFaceW(Dc, LF_FACESIZE, given) <= 0) return {};
        return std::u16string(reinterpret_cast<const char16_t*>(given), std::wcslen(given));
    }

    // Whether the selected face is itself bold or italic as asked, not the regular one that GDI
    // would embolden or slant: its OS/2 table's fsSelection says so.
    bool HasStyle(bool bold, bool italic) {
        constexpr DWORD kOs2 = 0x322F534F; // "OS/2"
        std::uint8_t selection[2];
        if (GetFontData(Dc, kOs2, 62, selection, sizeof selection) != sizeof selection) return false;
        const unsigned bits = static_cast<unsigned>(selection[0] << 8 | selection[1]);
        return (!bold || (bits & 0x20) != 0) && (!italic || (bits & 0x01) != 0);
    }

    bool Holds(char32_t ch) {
        if (ch >= 0xD800 && ch <= 0xDFFF) return false;
        if (ch <= 0xFFFF) {
            auto unit = static_cast<wchar_t>(ch);
            WORD glyph = 0;
            return GetGlyphIndicesW(Dc, &unit, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS) == 1 &&
                   glyph != 0xFFFF;
        }
        // GetGlyphIndicesW takes single UTF-16 units: beyond them, the face's own cmap through HarfBuzz.
        hb_face_t* face = hb_face_create_for_tables(ReferenceTable, Dc, nullptr);
        hb_font_t* font = hb_font_create(face);
        hb_codepoint_t glyph = 0;
        bool held = hb_font_get_nominal_glyph(font, ch, &glyph);
        hb_font_destroy(font);
        hb_face_destroy(face);
        return held;
    }

    // The whole file of the selected face, and for a collection the face's index in it.
    std::optional<TFontFace> Read() {
        DWORD tag = kWholeCollection;
        DWORD size = GetFontData(Dc, tag, 0, nullptr, 0);
        bool collection = size != GDI_ERROR;
        if (!collection) {
            tag = kFromFaceStart;
            size = GetFontData(Dc, tag, 0, nullptr, 0);
        }
        if (size == GDI_ERROR || size < 12) return std::nullopt;
        TFontFace face;
        auto bytes = std::make_shared<std::vector<std::uint8_t>>(size);
        if (GetFontData(Dc, tag, 0, bytes->data(), size) != size) return std::nullopt;
        if (collection) {
            auto index = IndexInCollection(*bytes);
            if (!index) return std::nullopt;
            face.Index = *index;
        }
        face.Bytes = *bytes;
        face.Owner = std::move(bytes);
        return face;
    }

private:
    // The face whose table directory in the collection is the selected face's own: its tables'
    // offsets are offsets in the file, so no two faces' directories are alike.
    std::optional<unsigned> IndexInCollection(const std::vector<std::uint8_t>& file) {
        std::uint8_t head[12];
        if (GetFontData(Dc, kFromFaceStart, 0, head, sizeof head) != sizeof head) return std::nullopt;
        std::size_t tables = std::size_t{head[4]} << 8 | head[5];
        std::vector<std::uint8_t> directory(12 + 16 * tables);
        auto length = static_cast<DWORD>(directory.size());
        if (GetFontData(Dc, kFromFaceStart, 0, directory.data(), length) != length) return std::nullopt;
        std::uint32_t faces = BigEndian32(&file[8]);
        if (faces > (file.size() - 12) / 4) return std::nullopt;
        for (std::uint32_t i = 0; i < faces; ++i) {
            std::uint32_t offset = BigEndian32(&file[12 + 4 * i]);
            if (offset <= file.size() && directory.size() <= file.size() - offset &&
                std::memcmp(&file[offset], directory.data(), directory.size()) == 0)
                return i;
        }
        return std::nullopt;
    }

    void Deselect() {
        if (Previous) SelectObject(Dc, Previous);
        if (Font) DeleteObject(Font);
        Previous = nullptr;
        Font = nullptr;
    }

    HDC Dc;
    HFONT Font = nullptr;
    HGDIOBJ Previous = nullptr;
};

// The face under either of its names when the system has it and it passes the test.
template <typename Test>
std::optional<TFontFace> TryFace(TFontProbe& probe, const TFaceNames& names, Test test) {
    std::u16string_view tried[] = {names.Japanese, names.English};
    for (std::size_t i = 0; i < (names.English == names.Japanese ? 1 : 2); ++i) {
        std::u16string given = probe.Select(tried[i]);
        if (!IsFamily(tried[i], given)) continue;
        if (!test(probe)) return std::nullopt;
        auto face = probe.Read();
        if (face) face->Family = std::move(given);
        return face;
    }
    return std::nullopt;
}

} // namespace

std::optional<TFontFace> FindFontFace(std::u16string_view faceName, TFontKind kind) {
    TFontProbe probe;
    std::u16string given = probe.Select(faceName);
    if (IsFamily(faceName, given))
        if (auto face = probe.Read()) {
            face->Family = std::move(given);
            return face;
        }
    auto any = [](TFontProbe&) { return true; };
    // A face of the other kind still prints the text, better than none.
    for (TFontKind k : {kind, OtherKind(kind)})
        for (const TFaceNames& names : FacesOf(k))
            if (auto face = TryFace(probe, names, any)) {
                face->Substituted = true;
                return face;
            }
    return std::nullopt;
}

std::optional<TFontFace> FindStyledFontFace(std::u16string_view family, bool bold, bool italic) {
    TFontProbe probe;
    std::u16string given = probe.Select(family, bold, italic);
    if (!IsFamily(family, given) || !probe.HasStyle(bold, italic)) return std::nullopt;
    auto face = probe.Read();
    if (face) face->Family = std::move(given);
    return face;
}

std::optional<TFontFace> FindFontFaceFor(char32_t ch, TFontKind kind) {
    TFontProbe probe;
    auto holds = [ch](TFontProbe& p) { return p.Holds(ch); };
    for (auto list : {FacesOf(kind), FacesOf(OtherKind(kind)), std::span<const TFaceNames>(kLastResortFaces)})
        for (const TFaceNames& names : list)
            if (auto face = TryFace(probe, names, holds)) return face;
    return std::nullopt;
}

void PrepareFontLookup() {
    // The system has its fonts loaded already; a lookup made ahead would only be made twice.
}

} // namespace tintora
