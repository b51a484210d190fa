/*
 * Checks the stored layout of strings and element counts by writing to and reading from memory
 * streams and comparing raw bytes. A string has two forms: a length and code page 932 bytes, or
 * the marker FF FE FF, a length and UTF-16 units, low byte first. Written picks the form through
 * the document's FileOutOpt, while the reader tells it from the bytes and notes a UTF-16 string in
 * MojiEncode. ByteForm and Utf16Form build expected bytes without the writer, so the tests of
 * undecodable bytes have an independent measure. The last two tests cover text cleaning, which
 * needs no stream.
 */
#include <gtest/gtest.h>

#include "JwwTestSupport.h"
#include "TextCodec.h"

using namespace tintora;
using Bytes = std::vector<unsigned char>;

namespace {

Bytes Written(const JwwString& text, bool utf16) {
    TJwwData doc;
    // 0x20 selects the UTF-16 form and 0 the byte form. The document is new on each call, so
    // nothing an earlier read left in another one can influence the bytes.
    doc.FileOutOpt = utf16 ? 0x20 : 0;
    TMemoryStream s;
    TJwwWriter(doc).WriteArchiveString(s, text);
    return s.Bytes();
}

// A fill of 0 gives the head alone, which the 300-unit case below extends by hand.
Bytes Prefix(std::initializer_list<unsigned char> head, std::size_t fill, unsigned char value) {
    Bytes b(head);
    b.insert(b.end(), fill, value);
    return b;
}

TEST(ArchiveString, LengthFormsAtTheirLimits) {
    EXPECT_EQ(Written(u"", false), Bytes({0x00}));
    EXPECT_EQ(Written(u"", true), Bytes({0xFF, 0xFE, 0xFF, 0x00}));
    // 254 (FE) is the longest length that fits the single byte, because FF there announces a
    // 16-bit length: 255 becomes FF, then FF 00.
    EXPECT_EQ(Written(JwwString(254, u'a'), false), Prefix({0xFE}, 254, 'a'));
    EXPECT_EQ(Written(JwwString(255, u'a'), false), Prefix({0xFF, 0xFF, 0x00}, 255, 'a'));
    // Behind the marker the length follows the same rule but counts units: 300 is 0x012C, so FF 2C
    // 01, and then 600 payload bytes.
    Bytes utf16 = Prefix({0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}, 0, 0);
    for (int i = 0; i < 300; ++i)
        utf16.insert(utf16.end(), {'x', 0});
    EXPECT_EQ(Written(JwwString(300, u'x'), true), utf16);
    // Japanese text counts bytes in the byte form and code units in the UTF-16 form.
    EXPECT_EQ(Written(u"図面", false), Bytes({0x04, 0x90, 0x7D, 0x96, 0xCA}));
    EXPECT_EQ(Written(u"図面", true), Bytes({0xFF, 0xFE, 0xFF, 0x02, 0xF3, 0x56, 0x62, 0x97}));
}

TEST(ArchiveString, LengthsTheFormatCannotHoldAreRefused) {
    // 65,534 bytes would read back as the UTF-16 marker; more than 65,535 has no length at all.
    TJwwData doc;
    // As a word 65534 is FE FF, so after the escape FF it would spell FF FE FF, exactly the
    // marker.
    const std::pair<std::size_t, bool> refused[] = {{65534, false}, {65536, false}, {65536, true}};
    for (const auto& [length, utf16] : refused) {
        doc.FileOutOpt = utf16 ? 0x20 : 0;
        TMemoryStream s;
        EXPECT_THROW(TJwwWriter(doc).WriteArchiveString(s, JwwString(length, u'a')), EJwwIOError) << length;
    }
    doc.FileOutOpt = 0;
    TMemoryStream s;
    // 65535 is still accepted: the escape FF and the word FF FF make the 3 bytes before the
    // payload.
    TJwwWriter(doc).WriteArchiveString(s, JwwString(65535, u'a'));
    EXPECT_EQ(s.Bytes().size(), 3u + 65535u);
    s.Rewind();
    EXPECT_EQ(TJwwReader(doc).ReadArchiveString(s).size(), 65535u);
}

TEST(ArchiveString, ReadsBothFormsAndSetsMojiEncodeOnlyForUtf16) {
    TJwwData doc;
    // Three strings back to back: 02 with "ab", the marker with one unit "c", 01 with "d". The
    // readers share the stream and the document, so each read starts where the last one stopped
    // and MojiEncode carries over.
    TMemoryStream s(Bytes{0x02, 'a', 'b', 0xFF, 0xFE, 0xFF, 0x01, 'c', 0x00, 0x01, 'd'});
    EXPECT_EQ(TJwwReader(doc).ReadArchiveString(s), u"ab");
    EXPECT_FALSE(doc.MojiEncode);
    EXPECT_EQ(TJwwReader(doc).ReadArchiveString(s), u"c");
    EXPECT_TRUE(doc.MojiEncode); // even though the text is plain ASCII
    EXPECT_EQ(TJwwReader(doc).ReadArchiveString(s), u"d");
    EXPECT_TRUE(doc.MojiEncode); // a later byte-form string never clears it
}

TEST(ArchiveString, ReadEndsAtZeroAndAtTheEndOfTheFile) {
    TJwwData doc;
    TMemoryStream zero(Bytes{0x05, 'a', 'b', 0x00, 'c', 'd'});
    EXPECT_EQ(TJwwReader(doc).ReadArchiveString(zero), u"ab");
    // One length byte and five payload bytes make 6. The zero ends the text but not the reading,
    // so a string stored after it would still be found.
    EXPECT_EQ(zero.Position(), 6u); // the whole payload is consumed
    TMemoryStream cut(Bytes{0x05, 'a', 'b'});
    EXPECT_EQ(TJwwReader(doc).ReadArchiveString(cut), u"ab");
    // Three units are announced and one is present: a short payload yields what is there instead
    // of an exception, unlike the cut count further down.
    TMemoryStream cut16(Bytes{0xFF, 0xFE, 0xFF, 0x03, 'x', 0x00});
    EXPECT_EQ(TJwwReader(doc).ReadArchiveString(cut16), u"x");
    TMemoryStream nothing;
    EXPECT_EQ(TJwwReader(doc).ReadArchiveString(nothing), u"");
    TMemoryStream longForm(Prefix({0xFF, 0x00, 0x01}, 256, 'z'));
    EXPECT_EQ(TJwwReader(doc).ReadArchiveString(longForm), JwwString(256, u'z'));
}

TEST(ArchiveString, PrintableStringDropsControlCharacters) {
    TJwwData doc;
    TMemoryStream s(Bytes{0x05, 'a', '\r', '\n', '\t', 'b'});
    EXPECT_EQ(TJwwReader(doc).ReadPrintableString(s), u"ab");
}

TEST(ArchiveString, WriteThenReadKeepsTextInBothForms) {
    const JwwString text = u"敷地図 ①㈱ ｱ 髙";
    for (bool utf16 : {false, true}) {
        TJwwData doc;
        TMemoryStream s(Written(text, utf16));
        EXPECT_EQ(TJwwReader(doc).ReadArchiveString(s), text);
    }
    // Only the UTF-16 form carries what code page 932 cannot.
    TJwwData doc;
    // The emoji takes two UTF-16 units but is replaced by a single '?'.
    TMemoryStream bytes(Written(u"a\U0001F600", false));
    EXPECT_EQ(TJwwReader(doc).ReadArchiveString(bytes), u"a?");
    TMemoryStream wide(Written(u"a\U0001F600", true));
    EXPECT_EQ(TJwwReader(doc).ReadArchiveString(wide), u"a\U0001F600");
}

// Byte-form strings holding bytes that code page 932 cannot decode, among valid text, and how
// people see them: each undecodable byte, or lead byte with its trail, as one "・". Where the
// platform's table decides whether a single byte is a character (Windows has 0x80, and more
// there than under Wine), `shown` is empty and the plain decoding says what is shown.
struct KeptBytes {
    const char* what;
    std::string bytes;
    std::u16string shown;
};

// Some literals are split because a hex escape takes in every hex digit after it: "\x80B" would be
// one escape, not 0x80 and 'B'. Pairs are taken from the left, so 85 85 40 is the pair 85 85 and
// then 40, an '@'.
const KeptBytes kKeptBytes[] = {
    {"0x80 alone",
     "A\x80"
     "B",
     u""},
    {"0xA0 alone",
     "A\xA0"
     "B",
     u""},
    {"0xFD alone", "\xFD", u""},
    {"0xFE alone", "\xFEx", u""},
    {"0xFF alone", "x\xFF", u""},
    {"two alone in a row", "\x80\xFF", u""},
    {"the reported memo",
     "A\x85\x40"
     "B\x80"
     "C\xA0"
     "D\xFD"
     "E",
     u""},
    {"unassigned pair", "\x85\x40", u"・"},
    {"unassigned pair, high trail", "\xEB\x9F", u"・"},
    {"unassigned pair, then its trail again", "\x85\x85\x40", u"・@"},
    {"lead before a byte above every trail", "\x81\xFD", u"・"},
    {"lead before a space", "\x88 a", u"・ a"},
    {"lead before DEL", "\x81\x7F", u"・\x7F"},
    {"lead at the end", "ab\x81", u"ab・"},
    {"lone lead only", "\x9F", u"・"},
    {"kanji around", "\x90\x7D\x85\x40\x96\xCA", u"図・面"},
    {"a real middle dot stays", "\x81\x45", u"・"},
};

// The length is one byte, so this holds only for texts of up to 254 bytes; longer ones need the FF
// escape.
Bytes ByteForm(const std::string& bytes) {
    Bytes b(1 + bytes.size());
    b[0] = static_cast<unsigned char>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), b.begin() + 1);
    return b;
}

// The length byte counts units, not bytes, and is likewise good only up to 254.
Bytes Utf16Form(const std::u16string& text) {
    Bytes b(4 + 2 * text.size());
    b[0] = b[2] = 0xFF;
    b[1] = 0xFE;
    b[3] = static_cast<unsigned char>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        b[4 + 2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
        b[5 + 2 * i] = static_cast<unsigned char>(text[i] >> 8);
    }
    return b;
}

TEST(ArchiveString, UndecodableBytesComeBackInTheByteFormAndAsU30FBInUtf16) {
    for (const KeptBytes& c : kKeptBytes) {
        // What a person sees is what the plain decoding gives.
        const std::u16string shown = Cp932ToUtf16(c.bytes);
        // Rows without a literal take the decoder's own answer, so they check that the functions
        // agree and that the bytes return, not which character appears.
        if (!c.shown.empty()) {
            EXPECT_EQ(shown, c.shown) << c.what;
        }
        TJwwData doc;
        TMemoryStream first(ByteForm(c.bytes)), second(ByteForm(c.bytes));
        const JwwString archive = TJwwReader(doc).ReadArchiveString(first);
        const JwwString printable = TJwwReader(doc).ReadPrintableString(second);
        // Both readings must return the same bytes, so the printable one may drop control
        // characters but not the 7F in the row 81 7F.
        for (const JwwString& held : {archive, printable}) {
            EXPECT_EQ(Written(held, false), ByteForm(c.bytes)) << c.what;
            EXPECT_EQ(Written(held, true), Utf16Form(shown)) << c.what;
            EXPECT_EQ(HeldTextToUtf16(held), shown) << c.what;
        }
        EXPECT_FALSE(doc.MojiEncode);
    }
}

TEST(ArchiveString, ReservedCharactersOfAUtf16StringKeepTheirBehaviourBesideKeptBytes) {
    // One document reads both: a UTF-16 string holding units of the reserved block, and a
    // byte-form string whose undecodable bytes are held as such units.
    const std::u16string wide = u"x\uF785\uF645\uF600y";
    const Bytes narrow = ByteForm("\x85\x45\xF7");
    Bytes file = Utf16Form(wide);
    std::copy(narrow.begin(), narrow.end(), std::back_inserter(file));
    TJwwData doc;
    TMemoryStream s(file);
    const JwwString fromWide = TJwwReader(doc).ReadArchiveString(s);
    const JwwString fromBytes = TJwwReader(doc).ReadArchiveString(s);
    EXPECT_TRUE(doc.MojiEncode);
    EXPECT_EQ(Written(fromWide, true), Utf16Form(wide));
    // Units that came from a UTF-16 string must not turn into raw bytes, even beside a string
    // whose units do.
    EXPECT_EQ(Written(fromWide, false), ByteForm("x???y")); // as for any character outside the code page
    EXPECT_EQ(HeldTextToUtf16(fromWide), wide);
    EXPECT_EQ(Written(fromBytes, false), narrow);
    // 85 45 is one pair and F7 a lead with nothing after it, so three bytes show as two marks.
    EXPECT_EQ(Written(fromBytes, true), Utf16Form(u"・・"));
}

TEST(ArchiveCount, WordWithEscape) {
    // FF FF is the escape to a 32-bit count, low byte first, so 65535 itself needs it: 70000 is
    // 0x00011170, stored as 70 11 01 00.
    const std::pair<std::uint32_t, Bytes> cases[] = {
        {0, {0x00, 0x00}},
        {65534, {0xFE, 0xFF}},
        {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const auto& [n, bytes] : cases) {
        TMemoryStream s;
        TJwwWriter::WriteCount(s, n);
        EXPECT_EQ(s.Bytes(), bytes) << n;
        s.Rewind();
        EXPECT_EQ(TJwwReader::ReadCount(s), n);
    }
    TMemoryStream cut(Bytes{0xFF, 0xFF, 0x01});
    EXPECT_THROW(TJwwReader::ReadCount(cut), EJwwIOError);
}

TEST(CleanText, RemovesLineBreakMarksAndControlCharacters) {
    // The marks "^m" and "\n" (backslash and n) count only in lower case. Text with nothing else
    // in it becomes one space, while empty text stays empty.
    const std::pair<JwwString, JwwString> cases[] = {
        {u"", u""},    {u"a^mb", u"ab"}, {u"a\\nb", u"ab"},      {u"a^Mb", u"a^Mb"}, {u"a\\Nb", u"a\\Nb"},
        {u"\t", u" "}, {u"^m\\n", u" "}, {u"a\r\nb\x01", u"ab"}, {u"^", u"^"},       {u"図面^m名", u"図面名"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(TJwwData::CleanText(in), out);
}

TEST(StripBlanks, RemovesEveryKindOfBlank) {
    EXPECT_EQ(TJwwData::StripBlanks(u" \u3000\t a b\r\n"), u"ab");
    // Unlike CleanText, nothing but blanks gives an empty string, not a space.
    EXPECT_EQ(TJwwData::StripBlanks(u"\u3000  "), u"");
}

} // namespace
