/*
 * Tests the settings dialog, first alone over a model and then as the main window opens it. The
 * fixture keeps one dialog and shows it again on each opening, so a test can check that fields are
 * reloaded from the model. Changes live in the controls until OK writes them to the model; the
 * other ways out leave the model as it was. Prompts are answered by a recorder, so pickers and
 * beeps can be checked without a user. Where a call blocks in a modal loop, a timer set beforehand
 * plays the user. Colours are COLORREF values, 0xBBGGRR, with red in the lowest byte.
 */
#include "WinTestSupport.h"

#include <commctrl.h>

#include <fstream>
#include <memory>

#include "JwwDocument.h"
#include "TempFolder.h"
#include "MainWindow.h"
#include "MainWindowModel.h"
#include "SettingsFile.h"
#include "SettingsDialog.h"
#include "OutputVersions.h"

namespace tintora::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;

// Colours unlike the defaults: row k holds 0x010203 * k, so row 1 shows R 3, G 2, B 1.
TColorSettings Custom() {
    TColorSettings colors;
    colors.PrtColorMode = 1;
    // Row 8 gives 0x081018, so no byte carries into the next and each edit of a row has a value of
    // its own: R 3k, G 2k, B k.
    for (int k = 1; k <= 8; ++k)
        colors.PrtColors[static_cast<std::size_t>(k)] = 0x010203 * k;
    colors.OutputVersion = 420;
    return colors;
}

// A key as the dialog's message loop hands it to the dialog manager.
void KeyDown(HWND dialog, HWND target, WPARAM key) {
    // The message is built by hand and never queued. Sent straight to the edit it would miss
    // IsDialogMessageW, which is what turns Enter into the default button and Esc into cancel.
    MSG msg{target, WM_KEYDOWN, key, 1, static_cast<DWORD>(GetMessageTime()), {}};
    IsDialogMessageW(dialog, &msg);
}

// The dialog over the model, driven in the test's own message loop.
class WinSettingsDialog : public ::testing::Test {
protected:
    // Creates the dialog on the first call and afterwards shows the same one again, so references
    // from earlier calls stay valid and old control contents are still there to be overwritten.
    TSettingsDialog& Open(const fs::path& sourceFolder = {}) {
        if (!form) {
            form = std::make_unique<TSettingsDialog>(model, prompts);
            EXPECT_NE(form->Create(nullptr), nullptr);
        }
        form->Show(sourceFolder);
        // Lets the messages posted by showing the dialog run before a test looks at focus or text.
        PumpFor(20ms);
        return *form;
    }
    // Edits are numbered from 1 across the rows: row k has red at 3k-2, green at 3k-1 and blue at
    // 3k. Edit 12 is therefore pen 4's blue.
    std::u16string EditText(int n) { return ControlText(form->ColourEdit(n)); }
    // Types text into an edit that has the focus.
    void Type(int n, const std::u16string& text) {
        // Focus comes first, so that moving it elsewhere later counts as leaving this edit.
        SetFocus(form->ColourEdit(n));
        TextSet(form->ColourEdit(n), text);
    }
    // Returns the checked mode button, or null when none of the three is checked.
    HWND Checked() {
        for (HWND radio : {form->MonochromeMode, form->ChosenColoursMode, form->DrawingSettingMode})
            if (SendMessageW(radio, BM_GETCHECK, 0, 0) == BST_CHECKED) return radio;
        return nullptr;
    }

    // The dialog works on this model and these prompts, so it is declared last and destroyed
    // first.
    TMainWindowModel model;
    TRecordingPrompts prompts;
    std::unique_ptr<TSettingsDialog> form;
};

TEST_F(WinSettingsDialog, EveryControlAtItsPlaceWithItsCaption) {
    TSettingsDialog& f = Open();
    EXPECT_EQ(U8(ControlText(f.Handle)), U8(u"変換設定"));
    RECT client{};
    GetClientRect(f.Handle, &client);
    EXPECT_EQ(client.right, 531);
    EXPECT_EQ(client.bottom, 415);
    const LONG_PTR style = GetWindowLongPtrW(f.Handle, GWL_STYLE);
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so it is compared whole; a plain bit test
    // would pass with a border alone.
    EXPECT_TRUE((style & WS_CAPTION) == WS_CAPTION && (style & WS_SYSMENU) && (style & WS_MINIMIZEBOX));
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MAXIMIZEBOX)) << "a single fixed border, minimise only";

    struct TExpect {
        HWND control;
        const char16_t* caption;
        RECT place; // left, top, right, bottom in the client area; right 0: sized to the caption
    };
    const TExpect expected[] = {
        {f.IntroLabel, u"このソフトは、JWW通常線色のプリンタ出力要素色を設定変更します", {0, 0, 531, 33}},
        {f.SxfNoteLabel, u"※SXF対応拡張線色は対象外です", {304, 32, 0, 0}},
        {f.MonochromeMode, u"モノクロ（白黒）にする", {8, 40, 0, 0}},
        {f.MonochromeNote, u"線色１～線色８のプリンタ出力色を［R:0\u3000G:0\u3000B:0］にします。", {32, 66, 0, 0}},
        {f.ChosenColoursMode, u"カラー（下記指定色）にする", {8, 90, 0, 0}},
        {f.JwwDefaults, u"JWW初期値設定にする", {336, 136, 505, 161}},
        {f.ColoursFromDrawing, u"JWW図面ファイルから流用", {336, 176, 505, 201}},
        {f.OutputVersionLabel, u"出力バージョン", {336, 216, 0, 0}},
        {f.DrawingSettingMode, u"図面の「□カラー印刷」状態により上記を切替変更", {8, 335, 0, 0}},
        {f.MergePdf, u"PDFを1つにまとめる", {336, 268, 526, 289}},
        {f.PrintOwnColours, u"変換前の色で印刷", {336, 292, 526, 313}},
        {f.ButtonBar, u"", {0, 374, 531, 415}},
        {f.OkButton, u"ＯＫ(&Y)", {264, 378, 363, 410}},
        {f.CancelButton, u"キャンセル(&N)", {377, 378, 505, 410}},
    };
    // Gives a control's rectangle in the dialog's client area; the 2 converts the rectangle's two
    // corners as points.
    const auto placeOf = [&](HWND control) {
        RECT r{};
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, f.Handle, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    for (const TExpect& e : expected) {
        ASSERT_NE(e.control, nullptr) << U8(e.caption);
        EXPECT_EQ(U8(ControlText(e.control)), U8(e.caption));
        const RECT r = placeOf(e.control);
        EXPECT_EQ(r.left, e.place.left) << U8(e.caption);
        EXPECT_EQ(r.top, e.place.top) << U8(e.caption);
        // A right of 0 marks a control whose size follows its font, so only its corner is fixed
        // and its width must hold the caption.
        if (e.place.right) {
            EXPECT_EQ(r.right, e.place.right) << U8(e.caption);
            EXPECT_EQ(r.bottom, e.place.bottom) << U8(e.caption);
        } else {
            EXPECT_GE(r.right - r.left, TextExtent(f.Handle, e.caption).cx) << "the whole caption shows: " << U8(e.caption);
        }
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(e.control, WM_GETFONT, 0, 0)), UiFont());
    }
    // A check box's caption shows whole on one line beside its box.
    for (HWND box : {f.MergePdf, f.PrintOwnColours}) {
        const RECT r = placeOf(box);
        const std::u16string caption = ControlText(box);
        // The system's menu check mark width stands for the box itself, which takes room beside
        // the text.
        EXPECT_GE(r.right - r.left, GetSystemMetrics(SM_CXMENUCHECK) + TextExtent(f.Handle, caption).cx) << U8(caption);
    }
    // Each heading stands over its column of edits, whole and clear of them.
    const std::pair<HWND, const char16_t*> headings[] = {{f.RedHeading, u"赤(R)"}, {f.GreenHeading, u"緑(G)"}, {f.BlueHeading, u"青(B)"}};
    for (int c = 0; c < 3; ++c) {
        // Edits 1, 2 and 3 are the first row's red, green and blue, the tops of the three columns.
        const RECT heading = placeOf(headings[c].first), edit = placeOf(f.ColourEdit(1 + c));
        EXPECT_EQ(U8(ControlText(headings[c].first)), U8(headings[c].second));
        EXPECT_LE(heading.bottom, edit.top) << U8(headings[c].second);
        EXPECT_GE(heading.top, placeOf(f.ChosenColoursMode).bottom) << U8(headings[c].second);
        EXPECT_GE(heading.right - heading.left, TextExtent(f.Handle, headings[c].second).cx);
        // A heading starts no further left than its edits and may run up to 8 pixels past their
        // right edge.
        EXPECT_TRUE(heading.left >= edit.left && heading.right <= edit.right + 8) << U8(headings[c].second);
    }
    EXPECT_TRUE(GetWindowLongPtrW(f.OkButton, GWL_STYLE) & BS_DEFPUSHBUTTON);
    const char16_t* pens[8] = {u"線色１", u"線色２", u"線色３", u"線色４", u"線色５", u"線色６", u"線色７", u"線色８"};
    for (int k = 1; k <= 8; ++k) {
        // Rows are 24 pixels apart from 136, so row 8 starts at 136 + 24 * 7 = 304. Buttons and
        // swatches are 25 high and overlap the next row by one pixel.
        const int y = 136 + 24 * (k - 1);
        EXPECT_EQ(U8(ControlText(f.PenButton(k))), U8(pens[k - 1]));
        const std::pair<HWND, RECT> row[] = {{f.PenButton(k), {32, y, 107, y + 25}},
                                             {f.Swatch(k), {112, y, 137, y + 25}},
                                             {f.ColourEdit(3 * k - 2), {144, y, 193, y + 21}},
                                             {f.ColourEdit(3 * k - 1), {208, y, 257, y + 21}},
                                             {f.ColourEdit(3 * k), {272, y, 321, y + 21}}};
        for (const auto& [control, place] : row) {
            const RECT r = placeOf(control);
            EXPECT_TRUE(EqualRect(&r, &place)) << "row " << k << " control " << GetDlgCtrlID(control) << " at "
                                               << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
        }
        // The swatch carries a full-width space as its caption, not an empty string.
        EXPECT_EQ(U8(ControlText(f.Swatch(k))), U8(u"\u3000"));
    }
    const auto& choices = OutputVersionChoices();
    // The list must match the table entry for entry, because the tests choose a version by its
    // index in that table.
    ASSERT_EQ(SendMessageW(f.OutputVersion, CB_GETCOUNT, 0, 0), static_cast<LRESULT>(choices.size()));
    wchar_t first[64] = {};
    SendMessageW(f.OutputVersion, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
    EXPECT_EQ(U8(U(first)), U8(u"元のまま"));
}

TEST_F(WinSettingsDialog, OpeningShowsTheStoredModeColoursAndVersionAndFocusesOk) {
    // Stored mode and the number of the radio button expected for it; 7 is no known mode and falls
    // back to monochrome.
    const std::pair<std::int32_t, int> modes[] = {{0, 1}, {1, 2}, {2, 3}, {7, 1}};
    for (const auto& [mode, radio] : modes) {
        model.Colors.PrtColorMode = mode;
        model.Colors.PrtColors[8] = 0x123456;
        model.Colors.OutputVersion = 351;
        // Checks the middle button behind the dialog's back, so modes 2 and 7 pass only if opening
        // sets the radio buttons anew.
        if (form) CheckRadioButton(form->Handle, kSettingsMonochromeMode, kSettingsDrawingSettingMode, kSettingsChosenColoursMode);
        TSettingsDialog& f = Open(); // over what an earlier opening left
        // The null at index 0 lets the table's button numbers 1 to 3 serve as indexes.
        const HWND expected[] = {nullptr, f.MonochromeMode, f.ChosenColoursMode, f.DrawingSettingMode};
        EXPECT_EQ(Checked(), expected[radio]) << "mode " << mode;
        // 0x123456 splits into R 0x56 = 86, G 0x34 = 52 and B 0x12 = 18, shown in row 8's edits 22
        // to 24.
        EXPECT_EQ(U8(EditText(22)), "86"); // 0x56
        EXPECT_EQ(U8(EditText(23)), "52"); // 0x34
        EXPECT_EQ(U8(EditText(24)), "18"); // 0x12
        EXPECT_EQ(f.SwatchColor(8), 0x123456);
        // Row 1 was not touched and shows its default, R 0, G 255, B 255.
        EXPECT_EQ(f.SwatchColor(1), 0xFFFF00);
        EXPECT_EQ(SendMessageW(f.OutputVersion, CB_GETCURSEL, 0, 0), OutputVersionIndex(351));
        EXPECT_EQ(GetFocus(), f.OkButton);
        ButtonClick(f.CancelButton);
    }
}

TEST_F(WinSettingsDialog, ThePrintColourChoiceShowsTheStoredOneAndOnlyOkStoresAChange) {
    for (const bool stored : {false, true}) {
        model.Colors.PrintOwnColours = stored;
        TSettingsDialog& f = Open();
        EXPECT_EQ(SendMessageW(f.PrintOwnColours, BM_GETCHECK, 0, 0) == BST_CHECKED, stored);
        // A click flips the box, so after Cancel the reopened dialog must show the stored value
        // again for the second click to end at its opposite.
        ButtonClick(f.PrintOwnColours);
        ButtonClick(f.CancelButton);
        EXPECT_EQ(model.Colors.PrintOwnColours, stored);
        Open();
        ButtonClick(f.PrintOwnColours);
        ButtonClick(f.OkButton);
        EXPECT_EQ(model.Colors.PrintOwnColours, !stored);
    }
}

TEST_F(WinSettingsDialog, LeavingAnEditClampsItAndColoursTheSwatch) {
    // Out-of-range numbers go to the nearer limit, while text that is not wholly a number becomes
    // 0: "12a" gives 0, not 12.
    const std::pair<const char16_t*, int> cases[] = {{u"300", 255}, {u"-5", 0}, {u"abc", 0},
                                                     {u"12a", 0},   {u"007", 7}, {u"", 0}};
    TSettingsDialog& f = Open();
    for (const auto& [typed, shown] : cases) {
        Type(5, typed); // pen 2, green
        // Moving the focus on is what makes edit 5 check its text.
        SetFocus(f.ColourEdit(6));
        EXPECT_EQ(U8(EditText(5)), std::to_string(shown)) << U8(typed);
        // Green is the second byte and pen 2 is otherwise black, so 300 typed gives 256 * 255 =
        // 0x00FF00.
        EXPECT_EQ(f.SwatchColor(2), 256 * shown) << U8(typed);
    }
    EXPECT_EQ(model.Colors.PrtColors[2], 0) << "stored only by OK";
}

TEST_F(WinSettingsDialog, OkBeepsAndFocusesTheFirstBadEditThenStoresModeColoursAndVersion) {
    model.Colors = Custom();
    TSettingsDialog& f = Open();
    // The text is set without focus, so no leaving takes place to clamp it and the -1 is still
    // there when OK checks.
    TextSet(f.ColourEdit(15), u"-1"); // pen 5, blue, never left: it was never entered
    Type(12, u"300");           // pen 4, blue, confirmed with Enter without leaving the edit
    KeyDown(f.Handle, f.ColourEdit(12), VK_RETURN);
    EXPECT_EQ(prompts.beeps, 1);
    EXPECT_FALSE(f.Closed());
    // Edits 12 and 15 are both bad; the lower number gets the focus.
    EXPECT_EQ(GetFocus(), f.ColourEdit(12));
    // OK refuses a bad value and leaves it as typed; clamping belongs to leaving the edit.
    EXPECT_EQ(U8(EditText(12)), "300");
    EXPECT_EQ(model.Colors.PrtColors[4], Custom().PrtColors[4]) << "nothing stored";

    TextSet(f.ColourEdit(12), u"17");
    KeyDown(f.Handle, f.ColourEdit(12), VK_RETURN);
    EXPECT_EQ(prompts.beeps, 2);
    EXPECT_EQ(GetFocus(), f.ColourEdit(15)) << "the next bad one";
    EXPECT_FALSE(f.Closed());

    TextSet(f.ColourEdit(15), u"0");
    ButtonClick(f.DrawingSettingMode);
    // Versions are chosen by their place in the list, so 600 is first turned into its index.
    ComboChoose(f.OutputVersion, OutputVersionIndex(600));
    KeyDown(f.Handle, f.ColourEdit(15), VK_RETURN);
    EXPECT_EQ(prompts.beeps, 2);
    EXPECT_TRUE(f.Closed());
    EXPECT_TRUE(f.Accepted());
    EXPECT_FALSE(IsWindowVisible(f.Handle));
    EXPECT_EQ(model.Colors.PrtColorMode, 2);
    // Pen 4 was 0x04080C; its blue byte alone changes, from 4 to 17 = 0x11.
    EXPECT_EQ(model.Colors.PrtColors[4], 0x11080C) << "R 12, G 8, B 17";
    EXPECT_EQ(model.Colors.PrtColors[5], 0x000A0F) << "R 15, G 10, B 0";
    EXPECT_EQ(model.Colors.PrtColors[1], 0x010203);
    EXPECT_EQ(model.Colors.OutputVersion, 600);
}

TEST_F(WinSettingsDialog, DefaultsOrAnyChangeThenCancelEscOrTheCloseBoxStoresNothing) {
    model.Colors = Custom();
    // A copy, because model.Colors is what the dialog would write to.
    const TColorSettings before = model.Colors;
    // Each way goes through the route a user's action takes: the button, the dialog manager's Esc
    // and the system command of the close box.
    const std::pair<const char*, std::function<void(TSettingsDialog&)>> ways[] = {
        {"cancel", [](TSettingsDialog& f) { ButtonClick(f.CancelButton); }},
        {"Esc", [](TSettingsDialog& f) { KeyDown(f.Handle, f.ColourEdit(1), VK_ESCAPE); }},
        {"close box", [](TSettingsDialog& f) { SendMessageW(f.Handle, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const auto& [name, close] : ways) {
        TSettingsDialog& f = Open();
        // Row 1's red from Custom is 3. On the second and third pass this also shows that the
        // abandoned defaults were replaced on opening.
        EXPECT_EQ(U8(EditText(1)), "3") << name;
        ButtonClick(f.JwwDefaults);
        // A default-constructed TColorSettings holds the same colours that the defaults button
        // fills in.
        const TColorSettings defaults;
        for (int k = 1; k <= 8; ++k)
            EXPECT_EQ(f.SwatchColor(k), defaults.PrtColors[static_cast<std::size_t>(k)]) << name << " row " << k;
        EXPECT_EQ(U8(EditText(19)), "0"); // pen 7 is R 0, G 128, B 128
        EXPECT_EQ(U8(EditText(20)), "128");
        // Custom stored mode 1, and the defaults button changes the colours without touching that
        // choice.
        EXPECT_EQ(Checked(), f.ChosenColoursMode) << "the mode is left alone";
        ButtonClick(f.MonochromeMode);
        ComboChoose(f.OutputVersion, 0);
        close(f);
        EXPECT_TRUE(f.Closed()) << name;
        EXPECT_FALSE(f.Accepted()) << name;
        EXPECT_FALSE(IsWindowVisible(f.Handle)) << name;
        EXPECT_EQ(model.Colors.PrtColors, before.PrtColors) << name;
        EXPECT_EQ(model.Colors.PrtColorMode, before.PrtColorMode) << name;
        EXPECT_EQ(model.Colors.OutputVersion, before.OutputVersion) << name;
    }
    EXPECT_EQ(prompts.beeps, 0);
}

TEST_F(WinSettingsDialog, TheColourPickerStartsAtTheSwatchAndACancelChangesNothing) {
    model.Colors = Custom();
    TSettingsDialog& f = Open();
    // With no colorAnswer set, the recorder notes the preset and reports the picker as cancelled.
    ButtonClick(f.PenButton(3)); // pen 3, cancelled
    ASSERT_EQ(prompts.colorPresets.size(), 1u);
    // 3 * 0x010203 = 0x030609, which the edits 7 to 9 show as R 9, G 6, B 3.
    EXPECT_EQ(prompts.colorPresets[0], 0x030609);
    EXPECT_EQ(f.SwatchColor(3), 0x030609);
    EXPECT_EQ(U8(EditText(7)), "9");
    EXPECT_EQ(U8(EditText(8)), "6");
    EXPECT_EQ(U8(EditText(9)), "3");

    // R 10, G 20, B 30 packed as a COLORREF, 0x1E140A.
    prompts.colorAnswer = 10 + 256 * 20 + 65536 * 30;
    ButtonClick(f.PenButton(3));
    EXPECT_EQ(f.SwatchColor(3), *prompts.colorAnswer);
    EXPECT_EQ(U8(EditText(7)), "10");
    EXPECT_EQ(U8(EditText(8)), "20");
    EXPECT_EQ(U8(EditText(9)), "30");
    EXPECT_EQ(f.SwatchColor(2), 0x020406) << "only its own row";
    EXPECT_EQ(model.Colors.PrtColors[3], 0x030609) << "stored only by OK";
}

TEST_F(WinSettingsDialog, TakesTheEightColoursFromADrawingChosenInTheSourceFolder) {
    const fs::path sample = fs::path(TINTORA_SAMPLES_DIR) / "jww" / "Test2.jww";
    if (!fs::exists(sample)) GTEST_SKIP() << "no sample drawings in " << sample.parent_path();
    TTempFolder temp("tintora-form2");
    const fs::path source = temp.path() / "図面";
    fs::create_directories(source);
    // A drawing whose printer colour of pen 2 is red; written here, so it can be removed again.
    TJwwData drawing;
    ASSERT_TRUE(drawing.FileIn(sample));
    drawing.EntCol[2].aPrtPenColor = 0x0000FF;
    // Written back with the version number it was read with.
    ASSERT_TRUE(drawing.FileOut(source / "red2.jww", drawing.Enthd.jwVer));
    // Has the right extension but not the contents, so the refusal has to come from reading it.
    std::ofstream(source / "fake.jww") << std::string(300, 'x');

    model.WorkFolderSet(temp.path());
    model.DocumentsCreate();
    model.Colors = Custom();
    TSettingsDialog& f = Open(source);

    ButtonClick(f.ColoursFromDrawing); // cancelled
    ASSERT_EQ(prompts.fileRequests.size(), 1u);
    const TFileOpenRequest& asked = prompts.fileRequests[0];
    EXPECT_EQ(U8(asked.Title), U8(u"JWW図面ファイルから流用"));
    // The s suffix keeps the embedded zeros that separate the filter's parts; a plain literal
    // would be cut at the first one.
    EXPECT_EQ(asked.Filter, u"JWW図面データファイル(*.jww)\0*.jww\0"s);
    EXPECT_EQ(U8(asked.DefaultExt), "jww");
    EXPECT_EQ(U8(WinPath(fs::path(asked.Start))), U8(WinPath(source)));
    // Still Custom's pen 2: R 2 * 3 = 6.
    EXPECT_EQ(U8(EditText(4)), "6");

    prompts.fileAnswer = WinPath(source / "fake.jww");
    ButtonClick(f.ColoursFromDrawing);
    EXPECT_EQ(U8(EditText(4)), "6") << "not a drawing: nothing changes";
    EXPECT_EQ(f.SwatchColor(2), 0x020406);

    prompts.fileAnswer = WinPath(source / "red2.jww");
    ButtonClick(f.ColoursFromDrawing);
    EXPECT_EQ(U8(EditText(4)), "255");
    EXPECT_EQ(U8(EditText(5)), "0");
    EXPECT_EQ(U8(EditText(6)), "0");
    EXPECT_EQ(f.SwatchColor(2), 0x0000FF);
    // The whole row set comes from the file, not just the pen that was altered.
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(f.SwatchColor(k), drawing.EntCol[static_cast<std::size_t>(k)].aPrtPenColor) << "pen " << k;
    EXPECT_EQ(Checked(), f.ChosenColoursMode) << "the mode is left alone";
    EXPECT_TRUE(fs::is_empty(model.WorkFolder())) << "the document is cleared after the read";
    EXPECT_EQ(model.Colors.PrtColors[2], 0x020406) << "stored only by OK";

    ButtonClick(f.OkButton);
    EXPECT_EQ(model.Colors.PrtColors[2], 0x0000FF);
    // The model outlives this body but temp does not, so the model is closed while its work folder
    // still exists.
    model.Close();
}

// The modal dialog as the main window opens it: the owner is disabled while it runs, Enter
// in an edit ends it through the loop's dialog keys, and where it was moved is kept.
TEST_F(WinSettingsDialog, ShowModalRunsUntilOkAndKeepsWhereTheDialogWas) {
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    form = std::make_unique<TSettingsDialog>(model, prompts);
    // The place is set before the window exists; ShowModal has to put the dialog there.
    form->Left = 100;
    form->Top = 120;
    // A timer callback is a plain function pointer, so its lambda can capture nothing and reaches
    // the test through statics.
    static TSettingsDialog* running;
    static HWND runningOwner;
    static RECT shownAt;
    static bool ownerDisabled;
    running = form.get();
    runningOwner = owner;
    // A timer without a window is delivered by whichever message loop runs on this thread, here
    // the one inside ShowModal. It must be set first, because that call returns only after the
    // dialog closes.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        GetWindowRect(running->Handle, &shownAt);
        ownerDisabled = !IsWindowEnabled(runningOwner);
        // Moves the open dialog, so the place kept afterwards must be read from the window and not
        // from the 100, 120 it started with.
        SetWindowPos(running->Handle, nullptr, 150, 160, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        SetFocus(running->ColourEdit(1));
        TextSet(running->ColourEdit(1), u"200");
        // Posted, not sent: the key must pass through the modal loop to be seen as a dialog key.
        PostMessageW(running->ColourEdit(1), WM_KEYDOWN, VK_RETURN, 1);
    });
    ASSERT_NE(timer, 0u);
    EXPECT_TRUE(form->ShowModal(owner, {}));
    EXPECT_EQ(shownAt.left, 100);
    EXPECT_EQ(shownAt.top, 120);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(form->Left, 150);
    EXPECT_EQ(form->Top, 160);
    // Pen 1's default 0xFFFF00 with red set to 200 = 0xC8.
    EXPECT_EQ(model.Colors.PrtColors[1], 0xFFFFC8);
    DestroyWindow(owner);
}

// "変換設定(&S)" of the main window: what OK sets is what the conversion uses, and the colours and
// the dialog's place are in the settings file after the window closes, and back after a restart.
TEST(WinMainWindowSettings, TheMainWindowsDialogChangesTheSettingsItKeeps) {
    TTempFolder temp("tintora-form2-main");
    // Names the program's place; the settings file tintora.dat is expected beside it.
    const fs::path exe = temp.path() / "tintora.exe";
    TRecordingPrompts mainPrompts;
    auto main = std::make_unique<TMainWindow>(&mainPrompts, exe);
    ASSERT_NE(main->Create(), nullptr);
    main->Show(SW_SHOWNOACTIVATE);
    PumpFor(50ms);

    static TMainWindow* running;
    running = main.get();
    // Set before the click on OpenSettings, which blocks until this callback has closed the
    // dialog.
    ASSERT_NE(SetTimer(nullptr, 0, 50,
                       [](HWND, UINT, UINT_PTR id, DWORD) {
                           KillTimer(nullptr, id);
                           TSettingsDialog& dialog = *running->SettingsDialog;
                           SetWindowPos(dialog.Handle, nullptr, 200, 210, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
                           ButtonClick(dialog.ChosenColoursMode);
                           ButtonClick(dialog.PenButton(2)); // pen 2's colour picker, cancelled
                           // Edit 4 is pen 2's red; with green and blue at 0 the colour becomes
                           // 0x0000FF.
                           TextSet(dialog.ColourEdit(4), u"255");
                           ButtonClick(dialog.OkButton);
                       }),
              0u);
    ButtonClick(main->OpenSettings); // returns when the dialog is closed
    EXPECT_EQ(mainPrompts.colorPresets, std::vector<std::int32_t>{0}) << "the picker opened over pen 2's black";
    EXPECT_EQ(main->Model.Colors.PrtColorMode, 1);
    EXPECT_EQ(main->Model.Colors.PrtColors[2], 0x0000FF);
    // Closing the window writes the settings file, so this comes before the file is read.
    SendMessageW(main->Handle, WM_CLOSE, 0, 0);
    main.reset();

    TSettingsData kept;
    ASSERT_TRUE(SettingsFileIn(temp.path() / "tintora.dat", kept));
    EXPECT_EQ(kept.SettingsDialogLeft, 200);
    EXPECT_EQ(kept.SettingsDialogTop, 210);
    EXPECT_EQ(kept.Colors.PrtColorMode, 1);
    EXPECT_EQ(kept.Colors.PrtColors[2], 0x0000FF);

    // The same program path leads the new window to the file just written.
    main = std::make_unique<TMainWindow>(&mainPrompts, exe);
    ASSERT_NE(main->Create(), nullptr);
    main->Show(SW_SHOWNOACTIVATE);
    EXPECT_EQ(main->SettingsDialog->Left, 200);
    EXPECT_EQ(main->SettingsDialog->Top, 210);
    EXPECT_EQ(main->Model.Colors.PrtColors[2], 0x0000FF);
    SendMessageW(main->Handle, WM_CLOSE, 0, 0);
}

// The user's own keys and clicks on the system's colour picker: Esc, even held long enough to
// repeat, closes only the picker; what was
// typed before it, and the mode, are what OK stores, what the settings file keeps and what a
// conversion writes into the drawing's pen table.
TEST(WinMainWindowSettings, EscInTheColourPickerKeepsTheDialogsEditsThroughOkAndTheConversion) {
    const fs::path sample = fs::path(TINTORA_SAMPLES_DIR) / "jww" / "Test2.jww";
    if (!fs::exists(sample)) GTEST_SKIP() << "no sample drawings in " << sample.parent_path();
    TTempFolder temp("tintora-picker-esc");
    const fs::path source = temp.path() / "図面", output = temp.path() / "出力";
    fs::create_directories(source);
    fs::create_directories(output);
    fs::copy_file(sample, source / "Test2.jww");
    TSettingsData stored;
    stored.preFolder = WinPath(source);
    stored.OutputFolder = WinPath(output);
    // Starts in monochrome, so a mode of 1 at the end can only come from the click in the dialog.
    stored.Colors.PrtColorMode = 0;
    stored.Colors.PrtColors[2] = 0xFF0000; // pen 2 blue
    stored.Colors.PrtColors[3] = 0x000080; // pen 3 R 128
    ASSERT_TRUE(SettingsFileOut(temp.path() / "tintora.dat", stored));

    TRecordingPrompts mainPrompts;
    // Opens the system's picker in place of a recorded answer, so there is a real window to press
    // Esc in.
    mainPrompts.realColorPicker = true;
    auto main = std::make_unique<TMainWindow>(&mainPrompts, temp.path() / "tintora.exe");
    ASSERT_NE(main->Create(), nullptr);
    main->Show(SW_SHOWNORMAL);
    // Simulated keys and clicks go to the foreground, so this window is activated, unlike in the
    // other tests.
    SetForegroundWindow(main->Handle);
    PumpFor(100ms);

    // One step each tick, as the user goes: type, open the picker, press Esc, press OK.
    static struct TSteps {
        TSettingsDialog* dialog;
        int step;
        bool pickerSeen, openAfterPicker;
        std::u16string redAfterPicker;
    } steps;
    // The static is filled anew before the timer starts, so no tick sees an earlier state.
    steps = {main->SettingsDialog.get(), 0, false, false, {}};
    // Unlike the one-shot timers above, this one keeps ticking, also while the picker's own
    // message loop runs. Each step records what it saw, and the test checks it after the dialog
    // has closed.
    const UINT_PTR timer = SetTimer(nullptr, 0, 150, [](HWND, UINT, UINT_PTR id, DWORD) {
        TSettingsDialog& d = *steps.dialog;
        // Ticks before the dialog is open or after it has closed do nothing.
        if (!d.Handle || !IsWindowVisible(d.Handle)) return;
        switch (steps.step) {
        case 0:
            ButtonClick(d.ChosenColoursMode);
            // Edit 7 is pen 3's red, stored as 128; the 64 typed here is the value that must
            // survive the picker.
            SetFocus(d.ColourEdit(7));
            TextSet(d.ColourEdit(7), u"64");
            MouseClick(d.PenButton(1));
            steps.step = 1;
            break;
        case 1:
            // The picker may take several ticks to appear; the step stays at 1 until it does.
            if (HWND picker = OwnedDialog(d.Handle)) {
                steps.pickerSeen = true;
                SetForegroundWindow(picker);
                KeyPress(VK_ESCAPE, 2); // held a moment, as a finger does
                steps.step = 2;
            }
            break;
        case 2:
            // The picker must be gone and the dialog enabled again; the check itself waits for the
            // next tick, so a repeated Esc could still close the dialog first.
            if (!OwnedDialog(d.Handle) && IsWindowEnabled(d.Handle)) {
                steps.step = 3; // the keys of the Esc have had a tick to arrive
            }
            break;
        case 3:
            steps.openAfterPicker = IsWindowVisible(d.Handle) != FALSE;
            steps.redAfterPicker = TextGet(d.ColourEdit(7));
            MouseClick(d.OkButton);
            steps.step = 4;
            break;
        // Ticks with the dialog still visible count on from 4; at 21, after 17 ticks or about 2.5
        // s, Cancel ends the modal loop so that the test fails instead of hanging.
        default:
            // The click on OK was lost: the dialog is still there a while later.
            if (++steps.step > 20) {
                KillTimer(nullptr, id);
                ButtonClick(d.CancelButton);
            }
            break;
        }
    });
    ASSERT_NE(timer, 0u);
    ButtonClick(main->OpenSettings); // returns when the dialog is closed
    // After a normal run the timer is still ticking; it has to stop before the messages pumped
    // below.
    KillTimer(nullptr, timer);
    EXPECT_TRUE(steps.pickerSeen) << "the system's colour picker opened";
    EXPECT_EQ(steps.step, 4) << "closed before OK (below 4) or OK's click lost (above)";
    EXPECT_TRUE(steps.openAfterPicker);
    EXPECT_EQ(U8(steps.redAfterPicker), "64");
    EXPECT_TRUE(main->SettingsDialog->Accepted());
    EXPECT_EQ(main->Model.Colors.PrtColorMode, 1);
    // Red 64 = 0x40 replaces the stored 0x80.
    EXPECT_EQ(main->Model.Colors.PrtColors[3], 0x000040);
    EXPECT_EQ(main->Model.Colors.PrtColors[2], 0xFF0000);

    ASSERT_GE(ListCount(main->FileList), 1);
    ListSelect(main->FileList, {0});
    ButtonClick(main->StartBatch);
    // The start button is disabled while a conversion runs, so its return marks the end.
    EXPECT_TRUE(PumpUntil([&] { return IsWindowEnabled(main->StartBatch) != FALSE; }));
    // Reads the pens back from the converted file rather than from the settings, and needs the
    // model, so it comes before the window is closed.
    const TDrawingColors written = main->Model.ColorsFromDrawing(output / "Test2.jww");
    ASSERT_TRUE(written.Ok()) << U8(written.Reason);
    EXPECT_EQ(written.PrtColors[3], 0x000040) << "pen 3 as the dialog said, not black";
    EXPECT_EQ(written.PrtColors[2], 0xFF0000) << "pen 2 blue";
    SendMessageW(main->Handle, WM_CLOSE, 0, 0);
    main.reset();

    TSettingsData kept;
    // Read after the close, which is when the window saves what it keeps.
    ASSERT_TRUE(SettingsFileIn(temp.path() / "tintora.dat", kept));
    EXPECT_EQ(kept.Colors.PrtColorMode, 1);
    EXPECT_EQ(kept.Colors.PrtColors[3], 0x000040);
}

} // namespace
} // namespace tintora::test
