// Texts as Jw_cad prints them: each character's cell, the control codes and the print-time macros,
// in the display list of generated drawings.

#include <chrono>
#include <fstream>
#include <numbers>

#include "FileHelpers.h"
#include "RenderTestSupport.h"
#include "TextCodec.h"

namespace tintora::test {
namespace {

constexpr double kPi = std::numbers::pi;

TEntJwwMoji TextAt(std::u16string_view str, double x, double y, double width, double height, double spacing,
                   std::optional<double> length = std::nullopt) {
    TEntJwwMoji t = Text(JwwString(str), Pen(1));
    t.start_x = x;
    t.start_y = y;
    t.dSizeX = width;
    t.dSizeY = height;
    t.dKankaku = spacing;
    t.end_x = x + (length ? *length : TextRuleLength(str, width, spacing));
    t.end_y = y;
    return t;
}

struct TLaid {
    TDisplayList List;
    mutable std::vector<TDisplayChar> space;
    const TDisplayText& At(std::size_t text) const { return List.Texts.at(text); }
    std::size_t Count(std::size_t text) const { return TextChars(List, At(text), space).size(); }
    TDisplayChar Char(std::size_t text, std::size_t k) const {
        const std::span<const TDisplayChar> chars = TextChars(List, At(text), space);
        EXPECT_LT(k, chars.size());
        return k < chars.size() ? chars[k] : TDisplayChar{};
    }
    // Where the line ends: the end of its last cell.
    double End(std::size_t text) const {
        double end = 0;
        for (const TDisplayChar& c : TextChars(List, At(text), space)) end = std::max<double>(end, c.x + c.Cell);
        return end;
    }
};

TLaid Laid(const std::vector<TEntJwwMoji>& texts, const TDrawingFileFacts* file = nullptr) {
    TJwwData doc;
    MakePrintingDrawing(doc, 700);
    for (const TEntJwwMoji& t : texts) Add(doc, t);
    doc.MakeBlockTree();
    return {file ? MakeDisplayList(doc, *file) : MakeDisplayList(doc), {}};
}

// A table row of a real drawing: 9 full-width and 52 half-width characters at width 3 and spacing 0.5.
std::u16string TableRow() {
    std::u16string row = u"東京都千代田区丸の内";
    row.resize(9);
    for (int i = 0; i < 52; ++i) row += static_cast<char16_t>(u'0' + i % 10);
    return row;
}

TEST(TextCells, HalfWidthCharactersTakeHalfTheWidthAndHalfTheSpacing) {
    struct TCase {
        const char16_t* str;
        double width, spacing;
        std::vector<std::pair<double, double>> cells; // left, width
    };
    const TCase cases[] = {
        {u"ABC図面", 3, 0.5, {{0, 1.5}, {1.75, 1.5}, {3.5, 1.5}, {5.25, 3}, {8.75, 3}}},
        {u"図A面", 4, 1, {{0, 4}, {5, 2}, {7.5, 4}}},
        {u"ｱｲ", 4, 1, {{0, 2}, {2.5, 2}}},       // half-width katakana
        {u"Ａ1", 2, 0, {{0, 2}, {2, 1}}},         // a full-width Latin letter
        {u"a b", 2, 2, {{0, 1}, {2, 1}, {4, 1}}}, // a space takes its cell
    };
    std::vector<TEntJwwMoji> texts;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        texts.push_back(TextAt(cases[i].str, 10, 10.0 * static_cast<double>(i), cases[i].width, 5, cases[i].spacing));
    const TLaid laid = Laid(texts);
    ASSERT_EQ(laid.List.Texts.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(Utf16ToUtf8(cases[i].str));
        const TDisplayText& t = laid.At(i);
        EXPECT_EQ(t.Str, cases[i].str);
        EXPECT_TRUE(t.Plain) << "laid by the rule alone, so laid again as it is read";
        ASSERT_EQ(laid.Count(i), cases[i].cells.size());
        for (std::size_t k = 0; k < cases[i].cells.size(); ++k) {
            EXPECT_NEAR(laid.Char(i, k).x, cases[i].cells[k].first, 1e-5) << k;
            EXPECT_NEAR(laid.Char(i, k).Cell, cases[i].cells[k].second, 1e-5) << k;
            EXPECT_NEAR(laid.Char(i, k).Height, 5, 1e-6);
            EXPECT_NEAR(laid.Char(i, k).Height * EmAspect(t), cases[i].width, 1e-6);
            EXPECT_EQ(laid.Char(i, k).y, 0);
        }
        // No spacing after the last: the line ends at the stored end point.
        EXPECT_NEAR(laid.End(i), t.Length, 1e-4);
    }
}

TEST(TextCells, TheTableRowEndsAtItsStoredEndNotTwelveMillimetresOn) {
    const std::u16string row = TableRow();
    EXPECT_NEAR(TextRuleLength(row, 3, 0.5), 122.25, 1e-9);
    const TLaid laid = Laid({TextAt(row, -200, 0, 3, 3, 0.5)});
    EXPECT_NEAR(laid.At(0).Length, 122.25, 1e-3);
    EXPECT_NEAR(laid.End(0), 122.25, 1e-3);
    EXPECT_NEAR(laid.Char(0, 9).x, 9 * 3.5, 1e-4);            // the first half-width digit
    EXPECT_NEAR(laid.Char(0, 60).x, 9 * 3.5 + 51 * 1.75, 1e-3); // the last
}

// An edited text whose stored end is not where the rule puts it keeps its end: the cells stretch.
TEST(TextCells, AnEditedTextStretchesItsCellsToItsStoredEnd) {
    const double rule = TextRuleLength(u"図AB", 4, 1); // 4 + 1 + 2 + 0.5 + 2 = 9.5
    const TLaid laid = Laid({TextAt(u"図AB", 0, 0, 4, 4, 1, 2 * rule), TextAt(u"図AB", 0, 20, 4, 4, 1, rule / 2)});
    for (std::size_t i : {0u, 1u}) {
        const double factor = i == 0 ? 2 : 0.5;
        EXPECT_FALSE(laid.At(i).Plain) << "its stretched cells are the list's";
        EXPECT_NEAR(laid.End(i), rule * factor, 1e-4);
        EXPECT_NEAR(laid.Char(i, 1).x, 5 * factor, 1e-4);
        EXPECT_NEAR(laid.Char(i, 2).x, 7.5 * factor, 1e-4);
        EXPECT_NEAR(laid.Char(i, 2).Cell, 2 * factor, 1e-4);
        EXPECT_NEAR(laid.Char(i, 2).Height * EmAspect(laid.At(i)), 4, 1e-6) << "the glyphs keep their size";
    }
}

// A text inside a block, turned and scaled by its insertion: its cells scale with it.
TEST(TextCells, ATextInABlockScalesWithItsInsertion) {
    TJwwData doc;
    MakePrintingDrawing(doc, 700);
    TEntJwwBlockDef& def = Define(doc, 3, u"表");
    Add(def, TextAt(u"A図", 0, 0, 2, 2, 1));
    Add(doc, TEntJwwBlock{Pen(1), 10, 10, 2, 2, kPi / 2, 3});
    doc.MakeBlockTree();
    const TLaid laid{MakeDisplayList(doc), {}};
    ASSERT_EQ(laid.List.Texts.size(), 1u);
    const TDisplayText& t = laid.At(0);
    EXPECT_NEAR(t.Angle, 90, 1e-4);
    ASSERT_EQ(laid.Count(0), 2u);
    EXPECT_NEAR(laid.Char(0, 1).x, 2 * (1 + 0.5), 1e-4);
    EXPECT_NEAR(laid.Char(0, 1).Cell, 4, 1e-4);
    EXPECT_NEAR(laid.End(0), t.Length, 1e-4);
}

TEST(TextCodes, EachCodeActsAndIsNeverPrinted) {
    const double w = 4, h = 6, k = 1;
    const std::u16string strs[] = {u"mm^u2", u"H^d2O", u"^c注記", u"〇^oア", u"○^w99", u"a^!b^/c^#d", u"^x^", u"^^"};
    std::vector<TEntJwwMoji> texts;
    for (std::size_t i = 0; i < std::size(strs); ++i) texts.push_back(TextAt(strs[i], 0, 10.0 * static_cast<double>(i), w, h, k));
    const TLaid laid = Laid(texts);
    ASSERT_EQ(laid.List.Texts.size(), std::size(strs));
    const std::u16string printed[] = {u"mm2", u"H2O", u"注記", u"〇ア", u"○99", u"abcd", u"^x^", u"^^"};
    for (std::size_t i = 0; i < std::size(strs); ++i) EXPECT_EQ(laid.At(i).Str, printed[i]) << i;

    // m², the 2 at half the height with its top at the cell's top, in the cell of its smaller size.
    const TDisplayChar sup = laid.Char(0, 2);
    EXPECT_NEAR(sup.Height, h / 2, 1e-6);
    EXPECT_NEAR(sup.Height * EmAspect(laid.At(0)), w / 2, 1e-6);
    EXPECT_NEAR(sup.y, h / 2, 1e-6);
    EXPECT_NEAR(sup.x, 2 * (w / 2 + k / 2), 1e-6);
    EXPECT_NEAR(sup.Cell, w / 4, 1e-6);
    // H₂O: the 2 on the baseline at half the height, the O after its small cell.
    EXPECT_NEAR(laid.Char(1, 1).Height, h / 2, 1e-6);
    EXPECT_EQ(laid.Char(1, 1).y, 0);
    EXPECT_NEAR(laid.Char(1, 2).x, (w / 2 + k / 2) + (w / 4 + k / 2), 1e-6);
    EXPECT_NEAR(laid.Char(1, 2).Height, h, 1e-6);
    // The centred small character, then an ordinary one.
    EXPECT_NEAR(laid.Char(2, 0).y, h / 4, 1e-6);
    EXPECT_NEAR(laid.Char(2, 0).Height, h / 2, 1e-6);
    EXPECT_NEAR(laid.Char(2, 1).Height, h, 1e-6);
    // ア over 〇: the same cell, and the line no longer than 〇.
    EXPECT_NEAR(laid.Char(3, 1).x, laid.Char(3, 0).x, 1e-6);
    EXPECT_NEAR(laid.End(3), w, 1e-6);
    // 99 side by side over ○'s centre.
    EXPECT_NEAR(laid.Char(4, 1).x, 0, 1e-6);
    EXPECT_NEAR(laid.Char(4, 2).x, w / 2, 1e-6);
    EXPECT_NEAR(laid.End(4), w, 1e-6);
    // Bold from ^!, italic too from ^/, both ended by ^#.
    EXPECT_EQ(laid.Char(5, 0).Style, 0);
    EXPECT_EQ(laid.Char(5, 1).Style, kCharBold);
    EXPECT_EQ(laid.Char(5, 2).Style, kCharBold | kCharItalic);
    EXPECT_EQ(laid.Char(5, 3).Style, 0);
    EXPECT_NEAR(laid.Char(5, 3).x, 3 * (w / 2 + k / 2), 1e-6) << "codes take no cell";
    // An unknown code and a ^ at the end print as they stand, each in its half-width cell.
    EXPECT_EQ(laid.Count(6), 3u);
    EXPECT_NEAR(laid.Char(6, 2).x, 2 * (w / 2 + k / 2), 1e-6);
}

TEST(TextCodes, UnderlineAndStrikeThroughAreLinesOfTheTextsColour) {
    TEntJwwMoji under = TextAt(u"^_ab^#c", 10, 20, 4, 5, 1);
    under.att = Pen(3);
    TEntJwwMoji struck = TextAt(u"x^-図面", 10, 40, 4, 5, 1);
    struck.att = Pen(4);
    struck.degKakudo = 90;
    const TLaid laid = Laid({under, struck});
    std::vector<TDisplayItem> lines;
    for (const TDisplayItem& item : laid.List.Items)
        if (item.Kind == TItemKind::Line) lines.push_back(item);
    ASSERT_EQ(lines.size(), 2u);
    // Under a and b only, a little below the baseline.
    EXPECT_AT(lines[0].p[0], 10, 20 - 0.5);
    EXPECT_AT(lines[0].p[1], 10 + 2 + 0.5 + 2, 20 - 0.5);
    EXPECT_EQ(lines[0].Colour, static_cast<std::uint32_t>(PenColour(3)));
    EXPECT_GT(lines[0].Width, 0);
    // Through 図面 to the end of the text, across the turned text's middle.
    const double from = 2 + 0.5, to = from + 4 + 1 + 4;
    EXPECT_AT(lines[1].p[0], 10 - 0.35 * 5, 40 + from);
    EXPECT_AT(lines[1].p[1], 10 - 0.35 * 5, 40 + to);
    EXPECT_EQ(lines[1].Colour, static_cast<std::uint32_t>(PenColour(4)));
}

// Codes work in the texts of blocks; a dimension's value is left as it stands.
TEST(TextCodes, InBlocksButNotInDimensionValues) {
    TJwwData doc;
    MakePrintingDrawing(doc, 700);
    TEntJwwBlockDef& def = Define(doc, 5, u"記号");
    Add(def, TextAt(u"m^u2", 0, 0, 2, 2, 0));
    Add(doc, TEntJwwBlock{Pen(1), 0, 0, 1, 1, 0, 5});
    TEntJwwSunpo d;
    d.att = Pen(5);
    d.Sen = Line(0, -10, 100, -10, Pen(5));
    d.Moji = TextAt(u"1^u2", 45, -9, 2, 2, 0);
    Add(doc, d);
    doc.MakeBlockTree();
    const TDisplayList list = MakeDisplayList(doc);
    ASSERT_EQ(list.Texts.size(), 2u);
    EXPECT_EQ(list.Texts[0].Str, u"m2");
    EXPECT_EQ(list.Texts[1].Str, u"1^u2");
}

TEST(TextMacros, EveryMacroFromTheDrawingsFile) {
    TDrawingFileFacts file;
    file.Path = u"/home/user/現場 A/設計/図面 2024 改.jww";
    file.Saved = TLocalDateTime{2019, 4, 30, 9, 5, 7, 2};
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"&F", u"/home/user/現場 A/設計/図面 2024 改.jww"},
        {u"&F1", u"設計"},
        {u"&F2", u"現場 A"},
        {u"&F4", u"home"},
        {u"&F5", u""},
        {u"&f", u"図面 2024 改"},
        {u"%f", u"図面 2024 改.jww"},
        {u"%f4", u"図面"},
        {u"%f3", u"図"}, // a double-byte character is never cut in two
        {u"%f5", u"図面 "},
        {u"%ff", u"図面 2024 改.jw"},
        {u"&fs1", u"図面"},
        {u"&fs2", u"2024"},
        {u"&fs3", u"改"},
        {u"&fs4", u""},
        {u"=F", u"2019/04/30 09:05"},
        {u"=f", u"2019/04/30"},
        {u"=y", u"19"},
        {u"=Y", u"31"},
        {u"=E", u"31"},
        {u"=GG", u"平成"},
        {u"=m", u"04"},
        {u"_m", u" 4"},
        {u"&m", u" 4"},
        {u"%m", u"04"},
        {u"$m", u"4 "},
        {u"=d", u"30"},
        {u"=wa", u"火"},
        {u"図名: &f", u"図名: 図面 2024 改"},
        {u"作成 =GG=E年", u"作成 =GG=E年"}, // two macros: none is replaced
        {u"&f %f", u"&f %f"},
        {u"50%", u"50%"},
    };
    for (const auto& [text, printed] : cases) {
        std::u16string s = text;
        const bool replaced = ReplaceTextMacro(s, file);
        EXPECT_EQ(s, printed) << Utf16ToUtf8(text);
        EXPECT_EQ(replaced, text != printed) << Utf16ToUtf8(text);
    }
    // Without what a macro prints, it stays.
    std::u16string s = u"=f";
    EXPECT_FALSE(ReplaceTextMacro(s, TDrawingFileFacts{file.Path, std::nullopt}));
    s = u"%f";
    EXPECT_FALSE(ReplaceTextMacro(s, TDrawingFileFacts{}));
    EXPECT_EQ(s, u"%f");
}

TEST(TextMacros, ErasByDateAndPadding) {
    struct TCase {
        TLocalDateTime date;
        const char16_t* era;
        const char16_t* year;  // =E
        const char16_t* under; // _E
        const char16_t* heisei; // =Y
        const char16_t* day;   // _d
        const char16_t* weekday;
    };
    const TCase cases[] = {
        {{2019, 4, 30, 0, 0, 0, 2}, u"平成", u"31", u"31", u"31", u"30", u"火"},
        {{2019, 5, 1, 0, 0, 0, 3}, u"令和", u"元", u"元", u"31", u" 1", u"水"},
        {{2020, 1, 5, 0, 0, 0, 0}, u"令和", u"02", u" 2", u"32", u" 5", u"日"},
        {{1989, 1, 7, 0, 0, 0, 6}, u"昭和", u"64", u"64", u"01", u" 7", u"土"},
        {{1989, 1, 8, 0, 0, 0, 0}, u"平成", u"元", u"元", u"01", u" 8", u"日"},
        {{2005, 12, 31, 0, 0, 0, 6}, u"平成", u"17", u"17", u"17", u"31", u"土"},
    };
    for (const TCase& c : cases) {
        const TDrawingFileFacts file{u"C:\\a.jww", c.date};
        auto printed = [&](std::u16string s) {
            ReplaceTextMacro(s, file);
            return s;
        };
        SCOPED_TRACE(std::to_string(c.date.Year) + "-" + std::to_string(c.date.Month) + "-" + std::to_string(c.date.Day));
        EXPECT_EQ(printed(u"=GG"), c.era);
        EXPECT_EQ(printed(u"=E"), c.year);
        EXPECT_EQ(printed(u"_E"), c.under);
        EXPECT_EQ(printed(u"=Y"), c.heisei);
        EXPECT_EQ(printed(u"_d"), c.day);
        EXPECT_EQ(printed(u"=wa"), c.weekday);
    }
    EXPECT_EQ([] {
        std::u16string s = u"=y年";
        ReplaceTextMacro(s, {u"a.jww", TLocalDateTime{2005, 1, 1, 0, 0, 0, 6}});
        return s;
    }(), u"05年");
}

// Through the display list of a drawing on disk: a file whose name has spaces, several folders up.
TEST(TextMacros, TheDisplayListPrintsThemFromTheFileOnDisk) {
    TempDir work;
    const std::filesystem::path folder = work.path() / u8"現場 一" / u8"設計 図";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / u8"平面 図 A.jww";
    std::ofstream(file) << "x";
    // 2019-05-01 12:00 local time.
    std::tm tm{};
    tm.tm_year = 119;
    tm.tm_mon = 4;
    tm.tm_mday = 1;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&tm));
    std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(when));
    const TDrawingFileFacts facts = DrawingFileFactsOf(file);
    EXPECT_EQ(facts.Path, TextFromPath(std::filesystem::absolute(file)));
    ASSERT_TRUE(facts.Saved);
    EXPECT_EQ(facts.Saved->Year, 2019);
    EXPECT_EQ(facts.Saved->Month, 5);
    EXPECT_EQ(facts.Saved->Day, 1);
    EXPECT_EQ(facts.Saved->Weekday, 3);

    const TLaid laid = Laid({TextAt(u"%f", 0, 0, 4, 4, 0), TextAt(u"&F2", 0, 10, 4, 4, 0), TextAt(u"=GG=E年", 0, 20, 4, 4, 0),
                             TextAt(u"=GG", 0, 30, 4, 4, 0), TextAt(u"&fs3", 0, 40, 4, 4, 0)},
                            &facts);
    EXPECT_EQ(laid.At(0).Str, u"平面 図 A.jww");
    EXPECT_EQ(laid.At(1).Str, u"現場 一");
    EXPECT_EQ(laid.At(2).Str, u"=GG=E年");
    EXPECT_EQ(laid.At(3).Str, u"令和");
    EXPECT_EQ(laid.At(4).Str, u"A");
    // A replaced macro is laid by the rule, not squeezed to the end stored for the macro.
    EXPECT_NEAR(laid.End(0), TextRuleLength(u"平面 図 A.jww", 4, 0), 1e-4);
    // Without the file's facts, the macros print as they stand.
    EXPECT_EQ(Laid({TextAt(u"%f", 0, 0, 4, 4, 0)}).At(0).Str, u"%f");
}

// The real samples: every printing horizontal text's last cell ends at its stored end point.
TEST(TextCells, EverySampleTextEndsAtItsStoredEnd) {
    const auto samples = SampleDrawings();
    SKIP_WITHOUT_SAMPLES(samples);
    std::size_t texts = 0;
    for (const auto& path : samples) {
        SCOPED_TRACE(path.filename().string());
        TJwwData doc;
        ASSERT_TRUE(doc.FileIn(path)) << doc.LastError().Text;
        const TDisplayList list = MakeDisplayList(doc);
        std::vector<TDisplayChar> space;
        for (const TDisplayText& t : list.Texts) {
            const std::span<const TDisplayChar> chars = TextChars(list, t, space);
            if (chars.empty() || t.Length <= 0) continue;
            ++texts;
            const TDisplayChar& last = chars.back();
            EXPECT_NEAR(last.x + last.Cell, t.Length, 1e-3 * std::max(1.0f, t.Length)) << Utf16ToUtf8(t.Str);
            // And that end is the rule's: the samples' texts were never edited.
            EXPECT_NEAR(TextRuleLength(t.Str, t.Width, t.Spacing), t.Length, 1e-3 * std::max(1.0f, t.Length))
                << Utf16ToUtf8(t.Str);
        }
    }
    EXPECT_GT(texts, 100u);
}

} // namespace
} // namespace tintora::test
