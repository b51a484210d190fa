/*
 * Checks that FontKindOf tells mincho from gothic by the font's name alone, whatever its script or
 * letter case.
 */
#include <gtest/gtest.h>

#include "FontLookup.h"

namespace tintora::test {
namespace {

// A name with "Serif" counts as mincho unless "Sans" comes with it, joined, hyphenated or spaced;
// names with no hint at all, even the empty one, count as gothic.
TEST(FontKind, MinchoForMinchoAndSerifNamesOnly) {
    struct TCase {
        std::u16string_view Name;
        TFontKind Kind;
    };
    const TCase cases[] = {
        {u"ＭＳ 明朝", TFontKind::Mincho},
        {u"ＭＳ Ｐ明朝", TFontKind::Mincho},
        {u"MS Mincho", TFontKind::Mincho},
        {u"ipamincho", TFontKind::Mincho},
        {u"Noto Serif CJK JP", TFontKind::Mincho},
        {u"Times New Roman Serif", TFontKind::Mincho},
        {u"ＭＳ ゴシック", TFontKind::Gothic},
        {u"Noto Sans CJK JP", TFontKind::Gothic},
        {u"Microsoft Sans Serif", TFontKind::Gothic},
        {u"DejaVu Sans-Serif", TFontKind::Gothic},
        {u"SansSerif", TFontKind::Gothic},
        {u"Serif", TFontKind::Mincho},
        {u"", TFontKind::Gothic},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(FontKindOf(cases[i].Name), cases[i].Kind) << "case " << i;
}

} // namespace
} // namespace tintora::test
