#include <gtest/gtest.h>

#include "TextCodec.h"

using namespace tintora;

namespace {

struct RoundTrip {
    const char* what;
    std::u16string text;
    std::string bytes;
};

class Cp932RoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(Cp932RoundTrip, EncodesAndDecodesWithWindowsMapping) {
    const RoundTrip& c = GetParam();
    EXPECT_EQ(Utf16ToCp932(c.text), c.bytes);
    EXPECT_EQ(Cp932ToUtf16(c.bytes), c.text);
}

INSTANTIATE_TEST_SUITE_P(RealText, Cp932RoundTrip,
                         ::testing::Values(RoundTrip{"ascii", u"JwwData. 1/100", "JwwData. 1/100"},
                                           RoundTrip{"kanji", u"日影図", "\x93\xFA\x89\x65\x90\x7D"},
                                           RoundTrip{"hiragana", u"あいう", "\x82\xA0\x82\xA2\x82\xA4"},
                                           RoundTrip{"halfwidth katakana", u"ｱｲｳ", "\xB1\xB2\xB3"},
                                           RoundTrip{"NEC circled digit", u"①", "\x87\x40"},
                                           RoundTrip{"NEC parenthesised kabu", u"㈱", "\x87\x8A"},
                                           RoundTrip{"NEC roman numeral", u"Ⅰ", "\x87\x54"},
                                           RoundTrip{"IBM extension kanji", u"髙", "\xFB\xFC"},
                                           RoundTrip{"fullwidth tilde", u"～", "\x81\x60"},
                                           RoundTrip{"mixed", u"図面ABCｱ①",
                                                     "\x90\x7D\x96\xCA"
                                                     "ABC\xB1\x87\x40"}),
                         [](const ::testing::TestParamInfo<RoundTrip>& param) {
                             std::string name = param.param.what;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

TEST(Cp932, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    // The wave dash has no code of its own in code page 932 and must not silently become the tilde.
    EXPECT_EQ(Utf16ToCp932(u"\u301C"), "?");
    EXPECT_EQ(Utf16ToCp932(u"a\U0001F600b"), "a?b"); // one mark for the whole surrogate pair
    EXPECT_EQ(Utf16ToCp932(u"\u00AC\u2212"), "??");
    EXPECT_EQ(Utf16ToCp932(u"\xD800x"), "?x"); // a lone surrogate
}

TEST(Cp932, DuplicateCodesDecodeToTheSameCharacter) {
    // Ⅰ stands both in the NEC row and in the IBM extension; both decode alike, encoding picks the NEC one.
    EXPECT_EQ(Cp932ToUtf16("\xFA\x4A"), u"Ⅰ");
    EXPECT_EQ(Utf16ToCp932(Cp932ToUtf16("\xFA\x4A")), "\x87\x54");
}

TEST(Cp932, InvalidSequencesDecodeToOneMarkEach) {
    EXPECT_EQ(Cp932ToUtf16("\x81\x20"
                           "a"),
              u"\u30FB a");                         // a lead byte before a space keeps the space
    EXPECT_EQ(Cp932ToUtf16("ab\x81"), u"ab\u30FB"); // a lead byte cut off at the end
    EXPECT_EQ(Cp932ToUtf16("\x85\x40"), u"\u30FB"); // an unassigned pair is one character
    EXPECT_EQ(Cp932ToUtf16("\xFD"), u"\u30FB");
}

TEST(Utf8, ConvertsBothWaysAndReplacesMalformedInput) {
    const std::u16string text = u"敷地図 \U0001F600 ｱ";
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
    EXPECT_EQ(Utf16ToUtf8(u"日"), "\xE6\x97\xA5");
    EXPECT_EQ(Utf8ToUtf16("a\xFF"
                          "b"),
              u"a\uFFFDb");
    EXPECT_EQ(Utf8ToUtf16("\xE6\x97"), u"\uFFFD");       // cut inside a character
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD"); // overlong form
}

} // namespace
