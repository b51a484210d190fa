#include "PdfFonts.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <atomic>
#include <mutex>
#include <tuple>

namespace tintora::pdf {

namespace {

// The face Jw_cad draws a text in when the drawing names none.
constexpr std::u16string_view kDefaultFace = u"ＭＳ ゴシック";

std::uint16_t BigEndian16(const char* p) {
    return static_cast<std::uint16_t>((static_cast<unsigned char>(p[0]) << 8) | static_cast<unsigned char>(p[1]));
}

// Needs i < text.size() and moves i past what it read: one unit, or two for a surrogate pair. D842
// DFB7 gives 0x10000 + (0x42 << 10) + 0x3B7 = U+20BB7. A lone surrogate comes back as its own
// value, so the loop over a damaged text still advances.
char32_t NextChar(std::u16string_view text, std::size_t& i) {
    const char16_t c = text[i++];
    if (c >= 0xD800 && c < 0xDC00 && i < text.size() && text[i] >= 0xDC00 && text[i] < 0xE000)
        return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i++] - 0xDC00);
    return c;
}

// The reverse of NextChar, as hex digits for the ToUnicode map: U+3042 gives "3042", U+20BB7 gives
// "D842DFB7".
std::string Utf16Hex(char32_t ch) {
    char buf[16];
    if (ch >= 0x10000) {
        const char32_t v = ch - 0x10000;
        std::snprintf(buf, sizeof buf, "%04X%04X", static_cast<unsigned>(0xD800 + (v >> 10)),
                      static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
    } else {
        std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(ch));
    }
    return buf;
}

bool HasTable(hb_face_t* face, hb_tag_t tag) {
    hb_blob_t* table = hb_face_reference_table(face, tag);
    const bool has = hb_blob_get_length(table) > 0;
    hb_blob_destroy(table);
    return has;
}

// Preparing a TrueType face for subsetting (hb_subset_preprocess) costs about as much as twenty
// of its subsets and makes each later one seven times quicker, which a batch of a few dozen
// drawings in the same font repays. A CFF face's preparation costs as much as 150 of its subsets,
// more than most batches repay, so those are subset as they are.
constexpr unsigned kSubsetsBeforePreparing = 8;

} // namespace

// A face opened in HarfBuzz once for the process: every document of a batch looks its glyphs up
// and subsets it through the same objects (HarfBuzz's are safe to share between threads once
// immutable), so what HarfBuzz builds for a face is built once.
class TOpenFace {
public:
    explicit TOpenFace(TFontFace file) : file_(std::move(file)) {
        blob_ = hb_blob_create(reinterpret_cast<const char*>(file_.Bytes.data()),
                               static_cast<unsigned>(file_.Bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        face_ = hb_face_create(blob_, file_.Index);
        hb_face_make_immutable(face_);
        font_ = hb_font_create(face_);
        hb_font_make_immutable(font_);
        upem_ = std::max(1u, hb_face_get_upem(face_));
        cff_ = HasTable(face_, HB_TAG('C', 'F', 'F', ' '));
        usable_ = hb_face_get_glyph_count(face_) > 0 && (cff_ || HasTable(face_, HB_TAG('g', 'l', 'y', 'f')));
    }
    ~TOpenFace() {
        hb_face_destroy(prepared_);
        hb_font_destroy(font_);
        hb_face_destroy(face_);
        hb_blob_destroy(blob_);
    }
    TOpenFace(const TOpenFace&) = delete;
    TOpenFace& operator=(const TOpenFace&) = delete;

    const TFontFace& File() const { return file_; }
    hb_face_t* Face() const { return face_; }
    hb_font_t* Font() const { return font_; }
    bool Cff() const { return cff_; }
    bool Usable() const { return usable_; }
    unsigned Upem() const { return upem_; }
    int Advance(std::uint16_t glyph) const {
        return static_cast<int>(std::lround(hb_font_get_glyph_h_advance(font_, glyph) * 1000.0 / upem_));
    }

    // The font program subset to the glyphs (the CFF table alone for a CFF face), their ids
    // kept, so that pages written before the subset still name the right glyphs; empty when
    // HarfBuzz could not subset it.
    std::string Program(const std::map<std::uint16_t, char32_t>& used) const {
        std::string program;
        hb_subset_input_t* input = hb_subset_input_create_or_fail();
        if (!input) return program;
        hb_set_t* glyphs = hb_subset_input_glyph_set(input);
        for (const auto& entry : used) hb_set_add(glyphs, entry.first);
        // The missing-glyph box is a glyph that prints, never an empty outline.
        hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING |
                                             HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
        hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
        for (hb_tag_t t : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                           HB_TAG('B', 'A', 'S', 'E'), HB_TAG('V', 'O', 'R', 'G'), HB_TAG('v', 'h', 'e', 'a'),
                           HB_TAG('v', 'm', 't', 'x'), HB_TAG('D', 'S', 'I', 'G')})
            hb_set_add(drop, t);
        if (hb_face_t* subset = hb_subset_or_fail(SubsetSource(), input)) {
            hb_blob_t* blob =
                cff_ ? hb_face_reference_table(subset, HB_TAG('C', 'F', 'F', ' ')) : hb_face_reference_blob(subset);
            unsigned length = 0;
            const char* data = hb_blob_get_data(blob, &length);
            if (data) program.assign(data, length);
            hb_blob_destroy(blob);
            hb_face_destroy(subset);
        }
        hb_subset_input_destroy(input);
        return program;
    }

private:
    // The face to subset from: itself, or once it has been subset often enough, the same face
    // prepared for subsetting (whose subsets are byte for byte the same).
    hb_face_t* SubsetSource() const {
        if (cff_ || subsets_.fetch_add(1, std::memory_order_relaxed) < kSubsetsBeforePreparing) return face_;
        std::call_once(prepare_, [this] {
            hb_face_t* prepared = hb_subset_preprocess(face_);
            // On failure HarfBuzz hands back the face itself, without a reference of its own.
            if (prepared != face_) {
                hb_face_make_immutable(prepared);
                prepared_ = prepared;
            }
        });
        return prepared_ ? prepared_ : face_;
    }

    TFontFace file_; // owns the bytes the blob reads
    hb_blob_t* blob_ = nullptr;
    hb_face_t* face_ = nullptr;
    hb_font_t* font_ = nullptr;
    unsigned upem_ = 1000;
    bool cff_ = false, usable_ = false;
    mutable std::atomic<unsigned> subsets_{0};
    mutable std::once_flag prepare_;
    mutable hb_face_t* prepared_ = nullptr;
};

namespace {

// A face found for a name or a character.
struct TFaceRef {
    std::shared_ptr<const TOpenFace> Face;
    bool Substituted = false; // not the family that was asked for
};

// Faces as every document of the process shares them: a font file is megabytes, and a batch
// writes hundreds of documents, each of which would otherwise open it for itself.
class TFaceCache {
public:
    // The face for a name, or its substitute; nullptr when there is none.
    TFaceRef Named(std::u16string_view name, TFontKind kind) {
        const std::lock_guard lock(mutex_);
        const auto key = std::make_pair(std::u16string(name), kind);
        if (const auto it = named_.find(key); it != named_.end()) return it->second;
        return named_.emplace(key, Share(FindFontFace(name, kind))).first->second;
    }
    // The family's own bold or italic face; none when the system does not have it.
    TFaceRef Styled(const std::u16string& family, bool bold, bool italic) {
        const std::lock_guard lock(mutex_);
        const auto key = std::make_tuple(family, bold, italic);
        if (const auto it = styled_.find(key); it != styled_.end()) return it->second;
        return styled_.emplace(key, Share(FindStyledFontFace(family, bold, italic))).first->second;
    }
    // A face that holds the character, of the kind where one does.
    TFaceRef For(char32_t ch, TFontKind kind) {
        const std::lock_guard lock(mutex_);
        const std::uint64_t key = (static_cast<std::uint64_t>(ch) << 1) | (kind == TFontKind::Mincho ? 1 : 0);
        if (const auto it = byChar_.find(key); it != byChar_.end()) return it->second;
        return byChar_.emplace(key, Share(FindFontFaceFor(ch, kind))).first->second;
    }

private:
    // One copy of each face, however many names and characters lead to it.
    TFaceRef Share(std::optional<TFontFace> face) {
        if (!face || face->Bytes.empty()) return {};
        const bool substituted = face->Substituted;
        const std::string key = std::to_string(face->Index) + "/" + std::to_string(face->Bytes.size()) + "/" +
                                std::string(face->Family.begin(), face->Family.end());
        auto& shared = faces_[key];
        if (!shared) {
            face->Substituted = false;
            shared = std::make_shared<const TOpenFace>(std::move(*face));
        }
        return {shared, substituted};
    }

    std::mutex mutex_;
    std::map<std::pair<std::u16string, TFontKind>, TFaceRef> named_;
    std::map<std::uint64_t, TFaceRef> byChar_;
    std::map<std::tuple<std::u16string, bool, bool>, TFaceRef> styled_;
    std::map<std::string, std::shared_ptr<const TOpenFace>> faces_;
};

// Built on first use; the language makes that initialisation happen once even when threads race
// for it.
TFaceCache& Faces() {
    static TFaceCache cache;
    return cache;
}

} // namespace

struct TFonts::TSlot {
    std::shared_ptr<const TOpenFace> Face;
    // Reserved with the slot, so that pages can refer to the font before Finish writes it.
    int Object = 0;
    std::map<std::uint16_t, char32_t> Used; // glyph -> the first character it showed
};

TFonts::TFonts(TObjects& out) : out_(out) {}
// Defined here because destroying slots_ needs the complete TSlot, which the header only declares.
TFonts::~TFonts() = default;

int TFonts::SlotOf(const std::shared_ptr<const TOpenFace>& face) {
    if (!face) return -1;
    if (const auto it = slotByFace_.find(face.get()); it != slotByFace_.end()) return it->second;
    int index = -1;
    if (face->Usable()) {
        index = static_cast<int>(slots_.size());
        auto slot = std::make_unique<TSlot>();
        slot->Face = face;
        slot->Object = out_.Reserve();
        slots_.push_back(std::move(slot));
    }
    slotByFace_.emplace(face.get(), index);
    return index;
}

int TFonts::StyledSlot(int regular, std::uint8_t style) {
    const auto key = std::make_pair(regular, style);
    if (const auto it = styled_.find(key); it != styled_.end()) return it->second;
    const TFaceRef face = Faces().Styled(slots_[static_cast<std::size_t>(regular)]->Face->File().Family,
                                         (style & kCharBold) != 0, (style & kCharItalic) != 0);
    return styled_.emplace(key, SlotOf(face.Face)).first->second;
}

std::vector<TGlyph> TFonts::Glyphs(std::u16string_view text, std::u16string_view faceName, TPdfNotes& notes,
                                   std::span<const TDisplayChar> styles) {
    if (faceName.empty()) faceName = kDefaultFace;
    const TFontKind kind = FontKindOf(faceName);
    auto named = byName_.find(std::u16string(faceName));
    if (named == byName_.end()) {
        const TFaceRef face = Faces().Named(faceName, kind);
        TNamed entry;
        if (face.Face && face.Substituted) entry.Substitute = face.Face->File().Family;
        entry.Slot = SlotOf(face.Face);
        named = byName_.emplace(faceName, entry).first;
    }
    const int primary = named->second.Slot;
    std::vector<TGlyph> glyphs;
    if (primary < 0) {
        notes.NoFont = true;
        for (std::size_t i = 0; i < text.size();) NextChar(text, i), ++notes.MissingCharacters;
        return glyphs;
    }
    if (!named->second.Substitute.empty()) {
        const std::u16string note = std::u16string(faceName) + u" → " + named->second.Substitute;
        if (std::find(notes.FontSubstitutes.begin(), notes.FontSubstitutes.end(), note) == notes.FontSubstitutes.end())
            notes.FontSubstitutes.push_back(note);
    }
    for (std::size_t i = 0, k = 0; i < text.size(); ++k) {
        TGlyph g;
        g.Ch = NextChar(text, i);
        hb_codepoint_t id = 0;
        g.Font = primary;
        const std::uint8_t style = k < styles.size() ? styles[k].Style & (kCharBold | kCharItalic) : 0;
        if (style != 0) {
            const int styled = StyledSlot(primary, style);
            if (styled >= 0 && hb_font_get_nominal_glyph(slots_[static_cast<std::size_t>(styled)]->Face->Font(), g.Ch, &id))
                g.Font = styled;
            else
                g.Synthetic = style;
        }
        if (g.Font == primary &&
            !hb_font_get_nominal_glyph(slots_[static_cast<std::size_t>(primary)]->Face->Font(), g.Ch, &id)) {
            const std::uint64_t key = (static_cast<std::uint64_t>(g.Ch) << 1) | (kind == TFontKind::Mincho ? 1 : 0);
            auto other = byChar_.find(key);
            if (other == byChar_.end()) other = byChar_.emplace(key, SlotOf(Faces().For(g.Ch, kind).Face)).first;
            if (other->second >= 0 &&
                hb_font_get_nominal_glyph(slots_[static_cast<std::size_t>(other->second)]->Face->Font(), g.Ch, &id)) {
                g.Font = other->second;
            } else {
                id = 0;
                g.Missing = true;
                ++notes.MissingCharacters;
            }
        }
        TSlot& slot = *slots_[static_cast<std::size_t>(g.Font)];
        g.Id = static_cast<std::uint16_t>(id);
        g.Advance = slot.Face->Advance(g.Id);
        // A glyph maps to the first character it showed; another character it shows spells itself out.
        const auto mapped = slot.Used.try_emplace(g.Id, g.Missing ? 0xFFFD : g.Ch).first;
        g.OwnText = g.Missing || mapped->second != g.Ch;
        glyphs.push_back(g);
    }
    return glyphs;
}

std::string TFonts::Resources() const {
    std::string out;
    for (std::size_t i = 0; i < slots_.size(); ++i)
        out += "/" + ResourceName(static_cast<int>(i)) + " " + std::to_string(slots_[i]->Object) + " 0 R ";
    return out;
}

// Call once, after the last text: glyphs added later would be in neither the subset nor the
// widths.
void TFonts::Finish() {
    for (auto& slot : slots_) Write(*slot);
}

void TFonts::Write(TSlot& slot) {
    const TOpenFace& face = *slot.Face;
    slot.Used.try_emplace(0, 0xFFFD);
    // A subset's name carries a tag of six capitals, different for different glyph sets.
    std::uint32_t hash = 2166136261u;
    for (const auto& [id, ch] : slot.Used) hash = (hash ^ id) * 16777619u;
    hash = (hash ^ face.File().Index) * 16777619u;
    std::string tag;
    for (int i = 0; i < 6; ++i, hash /= 26) tag += static_cast<char>('A' + hash % 26);

    char psName[128] = {};
    unsigned psSize = sizeof psName;
    hb_ot_name_get_utf8(face.Face(), HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &psSize, psName);
    std::string base;
    for (const char* p = psName; *p; ++p)
        if ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') || *p == '-') base += *p;
    if (base.empty()) base = "Font";
    const std::string fontName = "/" + tag + "+" + base;

    const std::string program = face.Program(slot.Used);

    const int cidFont = out_.Reserve(), descriptor = out_.Reserve(), toUnicode = out_.Reserve();
    const int file = program.empty() ? 0 : out_.Reserve();

    std::string widths = "[";
    for (auto it = slot.Used.begin(); it != slot.Used.end();) {
        std::uint16_t next = it->first;
        widths += std::to_string(next) + " [";
        for (; it != slot.Used.end() && it->first == next; ++it, ++next) widths += std::to_string(face.Advance(it->first)) + " ";
        widths += "] ";
    }
    widths += "]";

    out_.Object(slot.Object, "<</Type /Font /Subtype /Type0 /BaseFont " + fontName +
                                 " /Encoding /Identity-H /DescendantFonts [" + std::to_string(cidFont) +
                                 " 0 R] /ToUnicode " + std::to_string(toUnicode) + " 0 R>>");
    out_.Object(cidFont, std::string("<</Type /Font /Subtype ") + (face.Cff() ? "/CIDFontType0" : "/CIDFontType2") +
                             " /BaseFont " + fontName +
                             " /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> /FontDescriptor " +
                             std::to_string(descriptor) + " 0 R /DW 1000 /W " + widths +
                             (face.Cff() ? "" : " /CIDToGIDMap /Identity") + ">>");

    double bbox[4] = {0, -120, 1000, 880};
    hb_blob_t* head = hb_face_reference_table(face.Face(), HB_TAG('h', 'e', 'a', 'd'));
    unsigned headLength = 0;
    if (const char* h = hb_blob_get_data(head, &headLength); h && headLength >= 44)
        for (int k = 0; k < 4; ++k)
            bbox[k] = static_cast<std::int16_t>(BigEndian16(h + 36 + 2 * k)) * 1000.0 / face.Upem();
    hb_blob_destroy(head);
    hb_font_extents_t extents{};
    hb_font_get_h_extents(face.Font(), &extents);
    const double ascent = extents.ascender * 1000.0 / face.Upem(), descent = extents.descender * 1000.0 / face.Upem();
    std::string desc = "<</Type /FontDescriptor /FontName " + fontName + " /Flags 4 /FontBBox [" + Num(bbox[0], 0) +
                       " " + Num(bbox[1], 0) + " " + Num(bbox[2], 0) + " " + Num(bbox[3], 0) +
                       "] /ItalicAngle 0 /Ascent " + Num(ascent, 0) + " /Descent " + Num(descent, 0) +
                       " /CapHeight " + Num(ascent, 0) + " /StemV 80";
    if (file) desc += (face.Cff() ? " /FontFile3 " : " /FontFile2 ") + std::to_string(file) + " 0 R";
    out_.Object(descriptor, desc + ">>");

    std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<std::uint16_t, char32_t>> mapped(slot.Used.begin(), slot.Used.end());
    for (std::size_t from = 0; from < mapped.size(); from += 100) {
        const std::size_t to = std::min(mapped.size(), from + 100);
        cmap += std::to_string(to - from) + " beginbfchar\n";
        for (std::size_t k = from; k < to; ++k) {
            char id[8];
            std::snprintf(id, sizeof id, "%04X", static_cast<unsigned>(mapped[k].first));
            cmap += "<" + std::string(id) + "> <" + Utf16Hex(mapped[k].second) + ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    out_.Stream(toUnicode, "", cmap);
    if (file)
        out_.Stream(file, face.Cff() ? "/Subtype /CIDFontType0C" : "/Length1 " + std::to_string(program.size()), program);
}

} // namespace tintora::pdf
