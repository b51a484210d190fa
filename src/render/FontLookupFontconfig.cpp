// Font lookup through fontconfig. A name the system knows is used as it is; otherwise the
// metric twin of a Windows Japanese font when installed, then a Japanese font of the same kind.

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <span>

#include "FontLookup.h"
#include "TextCodec.h"

namespace tintora {
namespace {

// Windows' Japanese faces and the IPA faces made to the same metrics.
struct TTwin {
    std::u16string_view name;
    const char* twin;
};
constexpr TTwin kTwins[] = {
    {u"ＭＳ ゴシック", "IPAGothic"},   {u"MS Gothic", "IPAGothic"},    {u"ＭＳ Ｐゴシック", "IPAPGothic"},
    {u"MS PGothic", "IPAPGothic"},     {u"MS UI Gothic", "IPAPGothic"}, {u"ＭＳ 明朝", "IPAMincho"},
    {u"MS Mincho", "IPAMincho"},       {u"ＭＳ Ｐ明朝", "IPAPMincho"}, {u"MS PMincho", "IPAPMincho"},
};
// Japanese families of each kind, the ones with fixed half-width cells first.
constexpr const char* kGothics[] = {"IPAGothic", "IPAexGothic", "Noto Sans CJK JP", "Noto Sans Mono CJK JP",
                                    "VL Gothic", "TakaoGothic"};
// Tried in this order by FindByName; the first one installed wins.
constexpr const char* kMinchos[] = {"IPAMincho", "IPAexMincho", "Noto Serif CJK JP", "TakaoMincho"};

// A family name compared as fontconfig compares it: case and spaces do not count, nor does
// the full width of letters in a Windows name.
std::u16string Folded(std::u16string_view s) {
    std::u16string out;
    for (char16_t c : s) {
        // The "@" of vertical faces goes too, so "@ＭＳ 明朝" and "MS 明朝" both fold to "ms明朝". Only
        // Latin letters change; kana and kanji pass through, so a Japanese and an English name of
        // one family stay different.
        if (c == u' ' || c == u'\u3000' || c == u'@') continue;
        if (c >= u'Ａ' && c <= u'Ｚ')
            c = static_cast<char16_t>(c - u'Ａ' + u'a');
        else if (c >= u'ａ' && c <= u'ｚ')
            c = static_cast<char16_t>(c - u'ａ' + u'a');
        else if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
        out += c;
    }
    return out;
}

// A font file mapped into memory: a CJK font is tens of megabytes, of which a page touches a
// few tables and glyphs, so only those pages are ever read.
struct TMappedFile {
    // The mapped file, empty until Open has succeeded. The destructor unmaps exactly this range.
    std::span<const std::uint8_t> Bytes;

    static std::shared_ptr<const TMappedFile> Open(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        struct stat st {};
        void* at = MAP_FAILED;
        // An empty file is refused here because mmap rejects a length of zero. The descriptor can
        // be closed right after, as a mapping stays valid without it.
        if (fstat(fd, &st) == 0 && st.st_size > 0)
            at = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (at == MAP_FAILED) return nullptr;
        auto file = std::make_shared<TMappedFile>();
        file->Bytes = {static_cast<const std::uint8_t*>(at), static_cast<std::size_t>(st.st_size)};
        return file;
    }
    TMappedFile() = default;
    // A copy would unmap the same range a second time, so the object is only shared through its
    // pointer.
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;
    ~TMappedFile() {
        if (!Bytes.empty()) munmap(const_cast<std::uint8_t*>(Bytes.data()), Bytes.size());
    }
};

// Where a face lives, without its bytes. The strings are copies, because those fontconfig hands
// out belong to a pattern that is destroyed soon after. This is what the caches hold; Load turns
// it into a face.
struct TFound {
    std::string File;
    unsigned Index = 0;
    std::u16string Family;
};

// Face, Styled and FaceFor work alike: take the lock, look the key up, search through fontconfig
// only on a miss, then let Load attach the file's bytes. The private methods rely on that lock and
// must not call the public ones, since the mutex cannot be taken twice by one thread.
class TFontconfigLookup {
public:
    TFontconfigLookup() : config_(FcInitLoadConfigAndFonts()) {}
    ~TFontconfigLookup() {
        // Faces already handed out stay usable after this, as each shares ownership of its
        // mapping.
        if (config_) FcConfigDestroy(config_);
    }

    std::optional<TFontFace> Face(std::u16string_view faceName, TFontKind kind) {
        const std::lock_guard lock(mutex_);
        // The kind belongs to the key because the substitute depends on it: an unknown name may
        // end in a gothic or a mincho face. The \1 keeps the suffix apart from the name.
        const std::u16string key = std::u16string(faceName) + (kind == TFontKind::Mincho ? u"\1M" : u"\1G");
        auto it = byName_.find(key);
        // A failed search is stored as well, as an empty result, so a missing font is not looked
        // for again.
        if (it == byName_.end()) it = byName_.emplace(key, FindByName(faceName, kind)).first;
        return Load(it->second);
    }

    std::optional<TFontFace> Styled(std::u16string_view family, bool bold, bool italic) {
        const std::lock_guard lock(mutex_);
        // Shares byName_ with Face. The suffix here has two letters after the \1, as in "\1BI" or
        // "\1--", so it cannot equal the "\1M" or "\1G" used there.
        const std::u16string key = std::u16string(family) + (bold ? u"\1B" : u"\1-") + (italic ? u"I" : u"-");
        auto it = byName_.find(key);
        if (it == byName_.end()) it = byName_.emplace(key, FindStyled(family, bold, italic)).first;
        return Load(it->second);
    }

    std::optional<TFontFace> FaceFor(char32_t ch, TFontKind kind) {
        const std::lock_guard lock(mutex_);
        // The kind takes the lowest bit and the character the bits above: U+3042 gives 0x6084 for
        // gothic and 0x6085 for mincho.
        const std::uint64_t key = (static_cast<std::uint64_t>(ch) << 1) | (kind == TFontKind::Mincho ? 1 : 0);
        auto it = byChar_.find(key);
        if (it == byChar_.end()) it = byChar_.emplace(key, FindByChar(ch, kind)).first;
        return Load(it->second);
    }

private:
    // A face name without the vertical-writing mark Windows puts before it.
    static std::u16string_view Plain(std::u16string_view name) {
        while (!name.empty() && (name.front() == u'@' || name.front() == u' ')) name.remove_prefix(1);
        while (!name.empty() && name.back() == u' ') name.remove_suffix(1);
        return name;
    }

    // The best match of a pattern, with its file, face and first family.
    std::optional<TFound> Match(FcPattern* pattern, std::u16string_view wanted, bool exact) {
        // Without a configuration no search finds anything. This check also covers HasChar, which
        // is reached only after a match.
        if (!config_) return std::nullopt;
        // Both substitutions must come before the match: the first applies the configuration's
        // rules and aliases, the second fills in the properties still unset. They change the
        // pattern, which the caller still owns and destroys.
        FcConfigSubstitute(config_, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // fontconfig answers with its nearest font even when the family is not installed. That is
        // why Describe compares names when an exact family is wanted.
        FcPattern* match = FcFontMatch(config_, pattern, &result);
        if (!match) return std::nullopt;
        // Must come before the match is destroyed, as the file and family strings belong to it.
        std::optional<TFound> found = Describe(match, wanted, exact);
        FcPatternDestroy(match);
        return found;
    }

    // The file and face of a font pattern; with exact, only when one of its families is `wanted`.
    static std::optional<TFound> Describe(FcPattern* font, std::u16string_view wanted, bool exact) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
        int index = 0;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        TFound found;
        found.File = reinterpret_cast<const char*>(file);
        found.Index = static_cast<unsigned>(index) & 0xFFFFu; // the upper half names a variable instance
        FcChar8* family = nullptr;
        bool same = false;
        // A font can list its family under several names, often one per language. The first is the
        // default, but the name that matches the request replaces it, so that FindFontFace does
        // not take a font found by its Japanese name for a substitute.
        for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
            const std::u16string name = Utf8ToUtf16(reinterpret_cast<const char*>(family));
            if (i == 0) found.Family = name;
            if (Folded(name) == Folded(wanted)) {
                same = true;
                found.Family = name;
            }
        }
        // With exact, a font fontconfig merely thought close is turned down, and the caller goes
        // on to its next choice.
        if (exact && !same) return std::nullopt;
        return found;
    }

    // Finds an installed family by name, or nothing. The std::string inside supplies the
    // terminating zero that a string_view need not have.
    std::optional<TFound> Family(std::string_view family) {
        FcPattern* p = FcPatternCreate();
        FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(std::string(family).c_str()));
        auto found = Match(p, Utf8ToUtf16(family), true);
        FcPatternDestroy(p);
        return found;
    }

    // The family's own face of that weight and slant, among the faces the system lists for it
    // (a match would stand the regular face in, emboldened or slanted by fontconfig's rules).
    std::optional<TFound> FindStyled(std::u16string_view family, bool bold, bool italic) {
        if (!config_ || family.empty()) return std::nullopt;
        FcPattern* p = FcPatternCreate();
        FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(Utf16ToUtf8(std::u16string(family)).c_str()));
        // The listed patterns carry just these properties, so whatever the loop or Describe reads
        // has to be named here.
        FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, nullptr);
        FcFontSet* set = FcFontList(config_, p, os);
        std::optional<TFound> found;
        int best = 0;
        for (int i = 0; set && i < set->nfont; ++i) {
            // A face that does not state its weight or slant counts as regular and upright.
            int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
            FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
            // Both properties must agree in both directions: a request for bold alone passes over
            // a bold italic face as well as a regular one. Demibold and heavier count as bold.
            if (bold != (weight >= FC_WEIGHT_DEMIBOLD) || italic != (slant != FC_SLANT_ROMAN)) continue;
            // The weight nearest to bold's (or regular's) among those that pass.
            const int fit = 1000 - std::abs(weight - (bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR));
            // For bold, a demibold face (180) scores 980 and a true bold (200) scores 1000, so the
            // bold wins in whichever order they are listed. On a tie the first one stays.
            if (found && fit <= best) continue;
            if (auto face = Describe(set->fonts[i], family, true)) {
                found = face;
                best = fit;
            }
        }
        if (set) FcFontSetDestroy(set);
        FcObjectSetDestroy(os);
        FcPatternDestroy(p);
        return found;
    }

    // Goes from the closest choice to the loosest and stops at the first hit: the name itself, its
    // metric twin, the known families of the kind, then whatever fontconfig offers for Japanese.
    std::optional<TFound> FindByName(std::u16string_view faceName, TFontKind kind) {
        const std::u16string_view name = Plain(faceName);
        if (!name.empty())
            if (auto found = Family(Utf16ToUtf8(std::u16string(name)))) return found;
        // An entry whose twin is not installed does not end the search; the loop runs on and the
        // families below get their turn.
        for (const TTwin& twin : kTwins)
            if (Folded(twin.name) == Folded(name))
                if (auto found = Family(twin.twin)) return found;
        const std::span<const char* const> same = kind == TFontKind::Mincho ? std::span<const char* const>(kMinchos)
                                                                                  : std::span<const char* const>(kGothics);
        for (const char* family : same)
            if (auto found = Family(family)) return found;
        // Any font fontconfig finds for Japanese text of this kind that has kana.
        FcPattern* p = FcPatternCreate();
        FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(kind == TFontKind::Mincho ? "serif" : "sans-serif"));
        FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
        // The character set only steers the match and guarantees nothing, so the result is tested
        // with HasChar afterwards.
        FcCharSet* kana = FcCharSetCreate();
        FcCharSetAddChar(kana, U'あ');
        FcPatternAddCharSet(p, FC_CHARSET, kana);
        auto found = Match(p, {}, false);
        FcCharSetDestroy(kana);
        FcPatternDestroy(p);
        // Better no font than one without kana, which would show Japanese text as missing glyphs.
        if (found && !HasChar(*found, U'あ')) found.reset();
        return found;
    }
    // Asks fontconfig's own list about this file and face index, so the font file need not be
    // opened.
    bool HasChar(const TFound& found, char32_t ch) {
        FcPattern* p = FcPatternBuild(nullptr, FC_FILE, FcTypeString, found.File.c_str(), FC_INDEX, FcTypeInteger,
                                      static_cast<int>(found.Index), nullptr);
        FcObjectSet* os = FcObjectSetBuild(FC_CHARSET, nullptr);
        FcFontSet* set = FcFontList(config_, p, os);
        bool has = false;
        for (int i = 0; set && i < set->nfont && !has; ++i) {
            FcCharSet* cs = nullptr;
            // The set belongs to the listed pattern and is not destroyed separately.
            if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &cs) == FcResultMatch) has = FcCharSetHasChar(cs, ch);
        }
        if (set) FcFontSetDestroy(set);
        FcObjectSetDestroy(os);
        FcPatternDestroy(p);
        return has;
    }

    // Walks the fonts from best to worst and takes the first that holds the character and is of
    // the wanted kind. The first holder of the other kind is kept in reserve.
    std::optional<TFound> FindByChar(char32_t ch, TFontKind kind) {
        if (!config_) return std::nullopt;
        FcPattern* p = FcPatternCreate();
        FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(kind == TFontKind::Mincho ? "serif" : "sans-serif"));
        FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
        FcCharSet* wanted = FcCharSetCreate();
        FcCharSetAddChar(wanted, ch);
        FcPatternAddCharSet(p, FC_CHARSET, wanted);
        FcConfigSubstitute(config_, p, FcMatchPattern);
        FcDefaultSubstitute(p);
        FcResult result = FcResultNoMatch;
        // FcFalse keeps the list untrimmed. Trimming drops fonts that add no characters to those
        // before them, and the one of the right kind could be among these.
        FcFontSet* sorted = FcFontSort(config_, p, FcFalse, nullptr, &result);
        std::optional<TFound> found, other;
        for (int i = 0; sorted && i < sorted->nfont && !found; ++i) {
            FcPattern* font = sorted->fonts[i];
            FcCharSet* cs = nullptr;
            // The sorted list also contains fonts without the character, so each one is checked.
            if (FcPatternGetCharSet(font, FC_CHARSET, 0, &cs) != FcResultMatch || !FcCharSetHasChar(cs, ch)) continue;
            auto candidate = Describe(font, {}, false);
            if (!candidate) continue;
            // The kind is judged by the family name alone, so a serif font whose name gives no
            // hint counts as gothic.
            if (FontKindOf(candidate->Family) == kind)
                found = candidate;
            else if (!other)
                other = candidate;
        }
        if (sorted) FcFontSetDestroy(sorted);
        FcCharSetDestroy(wanted);
        FcPatternDestroy(p);
        // A glyph of the other kind is preferred to none; the result is empty only when no listed
        // font holds the character.
        return found ? found : other;
    }

    std::optional<TFontFace> Load(const std::optional<TFound>& found) {
        if (!found) return std::nullopt;
        // One mapping per path, so the faces of a collection share it. A file that fails to open
        // leaves a null entry here, and the next request tries it again.
        std::shared_ptr<const TMappedFile>& file = files_[found->File];
        if (!file) {
            file = TMappedFile::Open(found->File);
            if (!file) return std::nullopt;
        }
        TFontFace face;
        face.Bytes = file->Bytes;
        // Shares ownership of the mapping, so Bytes stays valid for as long as the caller keeps
        // the face.
        face.Owner = file;
        face.Index = found->Index;
        face.Family = found->Family;
        return face;
    }

    // Guards the three maps below and the searches through config_.
    std::mutex mutex_;
    FcConfig* config_;
    std::map<std::u16string, std::optional<TFound>> byName_;
    std::map<std::uint64_t, std::optional<TFound>> byChar_;
    // Mappings stay here for the life of the lookup, even when no face uses them any more.
    std::map<std::string, std::shared_ptr<const TMappedFile>> files_;
};

TFontconfigLookup& Lookup() {
    // Built on the first call, and only once even when several threads arrive together.
    static TFontconfigLookup lookup;
    return lookup;
}

} // namespace

std::optional<TFontFace> FindFontFace(std::u16string_view faceName, TFontKind kind) {
    auto face = Lookup().Face(faceName, kind);
    // Set on the caller's copy, since the cached entry does not record it. "ＭＳ ゴシック" answered by
    // IPAGothic counts as substituted; a difference in case, spaces or letter width does not.
    if (face) face->Substituted = Folded(face->Family) != Folded(faceName);
    return face;
}

std::optional<TFontFace> FindStyledFontFace(std::u16string_view family, bool bold, bool italic) {
    // Substituted keeps its default of false: FindStyled accepts only faces of the family itself.
    return Lookup().Styled(family, bold, italic);
}

std::optional<TFontFace> FindFontFaceFor(char32_t ch, TFontKind kind) {
    auto face = Lookup().FaceFor(ch, kind);
    // The search went by character and no family was asked for, so the face always counts as a
    // substitute.
    if (face) face->Substituted = true;
    return face;
}

void PrepareFontLookup() {
    // Loading fontconfig's configuration and caches is most of a first lookup's time.
    FindFontFace(u"ＭＳ ゴシック", TFontKind::Gothic);
    // The returned faces are dropped, but the found entries and mapped files stay in the lookup
    // for later calls.
    FindFontFace(u"ＭＳ 明朝", TFontKind::Mincho);
}

} // namespace tintora
