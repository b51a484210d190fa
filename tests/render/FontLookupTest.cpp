#include <gtest/gtest.h>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include "FontLookup.h"

// Under Wine the system's fonts are the host's: Noto CJK (fonts-noto-cjk) and no MS faces.
namespace tintora::test {
namespace {

std::string Utf8(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) // names here are all in the BMP
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    return out;
}

// The face as HarfBuzz opens it from the bytes and the index found.
class THarfBuzzFace {
public:
    explicit THarfBuzzFace(const TFontFace& found) {
        hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(found.Bytes.data()),
                                         static_cast<unsigned>(found.Bytes.size()), HB_MEMORY_MODE_READONLY,
                                         nullptr, nullptr);
        Face = hb_face_create(blob, found.Index);
        hb_blob_destroy(blob);
        Font = hb_font_create(Face);
    }
    explicit THarfBuzzFace(hb_face_t* face) : Face(face), Font(hb_font_create(face)) {}
    ~THarfBuzzFace() {
        hb_font_destroy(Font);
        hb_face_destroy(Face);
    }
    THarfBuzzFace(const THarfBuzzFace&) = delete;
    THarfBuzzFace& operator=(const THarfBuzzFace&) = delete;

    unsigned Glyphs() const { return hb_face_get_glyph_count(Face); }
    bool Holds(char32_t ch) const {
        hb_codepoint_t glyph = 0;
        return hb_font_get_nominal_glyph(Font, ch, &glyph);
    }
    // Whether the face calls itself by this family name, in any language: the index names the right face.
    bool Named(std::u16string_view family) const {
        unsigned count = 0;
        const hb_ot_name_entry_t* entries = hb_ot_name_list_names(Face, &count);
        for (unsigned i = 0; i < count; ++i) {
            if (entries[i].name_id != HB_OT_NAME_ID_FONT_FAMILY) continue;
            std::uint16_t name[128];
            unsigned length = std::size(name);
            hb_ot_name_get_utf16(Face, entries[i].name_id, entries[i].language, &length, name);
            if (std::u16string_view(reinterpret_cast<const char16_t*>(name), length) == family) return true;
        }
        return false;
    }

    // The face cut down to one character by HarfBuzz's subsetter, as a PDF embeds it.
    THarfBuzzFace Subset(char32_t ch) const {
        hb_subset_input_t* input = hb_subset_input_create_or_fail();
        hb_set_add(hb_subset_input_unicode_set(input), ch);
        hb_face_t* subset = hb_subset_or_fail(Face, input);
        hb_subset_input_destroy(input);
        return THarfBuzzFace(subset ? subset : hb_face_get_empty());
    }

private:
    hb_face_t* Face;
    hb_font_t* Font;
};

TEST(FontLookup, AMissingFaceGivesAJapaneseFaceOfItsKindThatHarfBuzzOpens) {
    for (auto [asked, kind] :
         {std::pair{u"ＭＳ ゴシック", TFontKind::Gothic}, std::pair{u"ＭＳ 明朝", TFontKind::Mincho}}) {
        SCOPED_TRACE(Utf8(asked));
        const auto found = FindFontFace(asked, kind);
        ASSERT_TRUE(found);
        SCOPED_TRACE(Utf8(found->Family));
        EXPECT_TRUE(found->Substituted);
        EXPECT_EQ(FontKindOf(found->Family), kind);
        const THarfBuzzFace face(*found);
        EXPECT_GT(face.Glyphs(), 1000u);
        EXPECT_TRUE(face.Named(found->Family));
        EXPECT_TRUE(face.Holds(U'あ'));
        EXPECT_TRUE(face.Holds(U'漢'));
        const THarfBuzzFace subset = face.Subset(U'あ');
        EXPECT_TRUE(subset.Holds(U'あ'));
        EXPECT_FALSE(subset.Holds(U'漢'));
        EXPECT_LT(subset.Glyphs(), 10u); // .notdef, あ and its layout forms (vertical, ruby)
    }
}

TEST(FontLookup, AFaceTheSystemHasIsItselfAtItsPlaceInItsCollection) {
    // The second face of Noto Sans CJK's collection: the index must be found, not assumed.
    const auto found = FindFontFace(u"Noto Sans CJK KR", TFontKind::Gothic);
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->Substituted);
    EXPECT_EQ(found->Family, u"Noto Sans CJK KR");
    EXPECT_NE(found->Index, 0u);
    EXPECT_TRUE(THarfBuzzFace(*found).Named(u"Noto Sans CJK KR"));
}

TEST(FontLookup, EachCharacterFindsAFaceThatHoldsIt) {
    // 𠮟 lies beyond the BMP, where GDI's glyph lookup cannot ask.
    for (auto [ch, kind] :
         {std::pair{U'あ', TFontKind::Mincho}, std::pair{U'\U00020B9F', TFontKind::Gothic}}) {
        SCOPED_TRACE(static_cast<unsigned>(ch));
        const auto found = FindFontFaceFor(ch, kind);
        ASSERT_TRUE(found);
        EXPECT_EQ(FontKindOf(found->Family), kind) << Utf8(found->Family);
        EXPECT_TRUE(THarfBuzzFace(*found).Holds(ch));
    }
    EXPECT_FALSE(FindFontFaceFor(U'\U0010FFFD', TFontKind::Gothic)); // private use: no font holds it
}

} // namespace
} // namespace tintora::test
