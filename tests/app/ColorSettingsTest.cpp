/*
 * Checks the rules that turn the user's printer colour settings into pen colours, from text and
 * dialog edits through the mode to the drawing itself. Colours are integers with red in the low
 * byte, and pens 1 to 8 use the array places of the same number, leaving place 0 unused.
 */
#include "AppTestSupport.h"
#include "BatchConversion.h"
#include "ColourSettings.h"

using namespace tintora;
using namespace tintora::test;

// Mode and pen 3 are changed first, so the test proves a reset and not just the initial values.
TEST(ColorSettings, DefaultsAreTheJwCadPrinterColours) {
    TColorSettings c;
    c.PrtColorMode = 2;
    c.PrtColors[3] = 123;
    c.PrtColorDefaultSet();
    EXPECT_EQ(c.PrtColorMode, 0);
    const std::array<std::int32_t, 9> expected{0,        0xFFFF00, 0,        0x00FF00, 0x00FFFF,
                                               0xFF00FF, 0xFF0000, 0x808000, 0x0000FF};
    EXPECT_EQ(c.PrtColors, expected);
}

// Mode 0 gives 0, mode 1 the chosen colour, and mode 2 the chosen colour if the drawing's flag is
// not zero. The row with -3 shows that a negative flag counts as set.
TEST(ColorSettings, ColourRuleTable) {
    TColorSettings c;
    for (int pen = 1; pen <= 8; ++pen)
        c.PrtColors[static_cast<std::size_t>(pen)] = 0x010101 * pen;
    const struct {
        std::int32_t mode, colorPrint;
        bool chosen;
    } cases[] = {
        {0, 0, false}, {0, 1, false}, {1, 0, true}, {1, 1, true}, {2, 0, false}, {2, 1, true}, {2, -3, true},
    };
    for (const auto& k : cases) {
        c.PrtColorMode = k.mode;
        for (int pen = 1; pen <= 8; ++pen)
            EXPECT_EQ(c.PrtPenColor(pen, k.colorPrint), k.chosen ? 0x010101 * pen : 0)
                << "mode " << k.mode << " flag " << k.colorPrint << " pen " << pen;
    }
}

TEST(ColorSettings, ApplyChangesOnlyThePrinterColoursOfPens1To8) {
    TJwwData doc;
    MakeEmptyDrawing(doc, 600);
    // Each entry gets values of its own, so a colour written to the wrong pen or field shows:
    // entry 9 must still hold 209.
    for (std::size_t i = 0; i < doc.EntCol.size(); ++i)
        doc.EntCol[i] = {static_cast<std::int32_t>(100 + i), 3, static_cast<std::int32_t>(200 + i), 4, 0.5};
    doc.Enthd.nColorPrint = 1;
    TColorSettings c;
    c.PrtColorMode = 2;
    PrtColorApply(doc, c);
    EXPECT_EQ(doc.EntCol[0].aPrtPenColor, 200);
    EXPECT_EQ(doc.EntCol[9].aPrtPenColor, 209);
    for (int pen = 1; pen <= 8; ++pen) {
        const auto& e = doc.EntCol[static_cast<std::size_t>(pen)];
        EXPECT_EQ(e.aPrtPenColor, c.PrtColors[static_cast<std::size_t>(pen)]);
        EXPECT_EQ(e.aPenColor, 100 + pen);
        EXPECT_EQ(e.anPrtPenWidth, 4);
    }
    // The same drawing again with its flag cleared: in mode 2 the colours just applied have to go
    // back to 0.
    doc.Enthd.nColorPrint = 0;
    PrtColorApply(doc, c);
    for (int pen = 1; pen <= 8; ++pen)
        EXPECT_EQ(doc.EntCol[static_cast<std::size_t>(pen)].aPrtPenColor, 0);
}

TEST(ColorSettings, ColoursFromText) {
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        {"#FF0000", 0x0000FF}, // red is the low byte
        {"#0000ff", 0xFF0000},      {"#102030", 0x302010},
        {"16777215", 0xFFFFFF},     {"0", 0},
        {"16777216", std::nullopt}, {"-1", std::nullopt},
        {"#12345", std::nullopt},   {"#GG0000", std::nullopt},
        {"red", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(PrtColorFromText(text), value) << text;
    EXPECT_EQ(ClampPrtColorMode(7), 2);
    EXPECT_EQ(ClampPrtColorMode(-1), 0);
    EXPECT_EQ(ClampPrtColor(16777216), 16777215);
    EXPECT_EQ(ClampPrtColor(-5), 0);
}

TEST(DialogRules, EditNumbersAndWhatLeavingAnEditLeaves) {
    // `left` is the number limited to 0 to 255, so 300 leaves 255 and -5 leaves 0. Text that is no
    // whole number counts as 0, and so does one too large for an int.
    const struct {
        std::u16string text;
        int number, left;
    } cases[] = {
        {u"300", 300, 255},
        {u"-5", -5, 0},
        {u"abc", 0, 0},
        {u"12a", 0, 0},
        {u"007", 7, 7},
        {u"", 0, 0},
        {u" 42 ", 42, 42},
        {u"+9", 9, 9},
        {u"-", 0, 0},
        {u"99999999999", 0, 0},
        {u"2147483647", 2147483647, 255},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EditNumber(c.text), c.number) << U8(c.text);
        EXPECT_EQ(EditLeave(c.text), c.left) << U8(c.text);
    }
    EXPECT_EQ(ColorCompose(255, 0, 0), 0x0000FF);
    // Low byte first: 0x00 is red, 0x80 green and 0x80 blue, hence 0, 128, 128.
    EXPECT_EQ(ColorDecompose(0x808000), (std::array<int, 3>{0, 128, 128}));
}

// Edits run in threes, red, green, blue, from pen 1 on: edit 23 is pen 23 / 3 + 1 = 8, part 23 % 3
// = 2, blue. Its 18 is 0x12 and lands in the high byte as 0x120000.
TEST(DialogRules, OkFindsTheFirstBadEditAndComposesTheRows) {
    std::array<std::u16string, kDialogEdits> edits;
    edits.fill(u"0");
    edits[3] = u"255"; // pen 2 red
    edits[23] = u"18"; // pen 8 blue
    EXPECT_EQ(EditFirstOutOfRange(edits), -1);
    const TColorSettings colors = DialogColors(2, edits);
    EXPECT_EQ(colors.PrtColorMode, 2);
    EXPECT_EQ(colors.PrtColors[2], 0x0000FF);
    EXPECT_EQ(colors.PrtColors[8], 0x120000);
    EXPECT_EQ(colors.PrtColors[1], 0);
    edits[11] = u"300";
    edits[15] = u"-1";
    EXPECT_EQ(EditFirstOutOfRange(edits), 11); // pen 4 blue (edit 12) comes first
}
