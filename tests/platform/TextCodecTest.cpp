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
#ifndef _WIN32
    // iconv's code page 932 has no character for these single bytes; Windows' own table has some.
    for (const char* b : {"\x80", "\xA0", "\xFE", "\xFF"})
        EXPECT_EQ(Cp932ToUtf16(b), u"\u30FB") << static_cast<unsigned>(static_cast<unsigned char>(*b));
#endif
}

// Every string of one or two bytes: held text shows what the plain decoding shows, gives back
// the bytes the code page cannot decode, and encodes the rest as the plain encoding does.
TEST(HeldText, EveryOneAndTwoByteStringKeepsItsUndecodableBytes) {
    std::u16string held;
    std::string back;
    int kept = 0;
    for (int n = 1; n <= 2; ++n) {
        for (int v = 0; v < (n == 1 ? 0x100 : 0x10000); ++v) {
            std::string bytes;
            if (n == 2) bytes.push_back(static_cast<char>(v >> 8));
            bytes.push_back(static_cast<char>(v & 0xFF));
            const std::u16string plain = Cp932ToUtf16(bytes);
            Cp932ToHeldText(bytes, held);
            ASSERT_EQ(HeldTextToUtf16(held), plain) << v;
            HeldTextToCp932(held, back);
            if (HoldsReservedUnits(held)) {
                ++kept;
                ASSERT_EQ(back, bytes) << v;
                ASSERT_NE(plain.find(u'\u30FB'), std::u16string::npos) << v;
            } else {
                ASSERT_EQ(held, plain) << v;
                ASSERT_EQ(back, Utf16ToCp932(plain)) << v;
            }
        }
    }
    EXPECT_GT(kept, 0);
}

TEST(HeldText, UnitsOfTheReservedBlockFromUtf16StayCharacters) {
    // What a UTF-16 string read from a drawing may hold: the block's units, its quote, and a
    // user-defined character that code page 932 has (U+E000 is F0 40).
    const std::u16string texts[] = {u"\uF785", u"\uF600", u"a\uF645b\uF7FF", u"\uF600\uF600x",
                                    u"\uE000\uF780"};
    for (const std::u16string& text : texts) {
        std::u16string held = text;
        HoldUtf16Text(held);
        EXPECT_EQ(HeldTextToUtf16(held), text);
        std::string bytes;
        HeldTextToCp932(held, bytes);
        EXPECT_EQ(bytes, Utf16ToCp932(text)); // "?" for each, as for any character outside the code page
    }
    std::u16string plain = u"図面 abc";
    HoldUtf16Text(plain);
    EXPECT_EQ(plain, u"図面 abc");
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
