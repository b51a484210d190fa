/*
 * Drives a real TForm2 window with focus changes, key messages and button clicks, then checks what
 * it shows, what the prompts recorded and what reached the model. The WinForm2 tests that need
 * particular settings put them in model.Colors before Open, because showing the dialog loads the
 * controls from there, and changes go back only through OK. Colours are numbers with red in the
 * low byte, and pen k owns Button(k + 2), LabelC(k) and Edit(3k - 2), Edit(3k - 1) and Edit(3k)
 * for red, green and blue. Two tests run the dialog modally, so a timer set beforehand has to
 * operate it from inside its loop. The last one goes through the main window and follows the
 * settings to the file and back.
 */
#include "WinTestSupport.h"

#include <commctrl.h>

#include <fstream>
#include <memory>

#include "JwwUnit.h"
#include "TempFolder.h"
#include "Unit1.h"
#include "Unit1Model.h"
#include "Unit1Settings.h"
#include "Unit2.h"
#include "Unit2Versions.h"

namespace tintora::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;

// Colours unlike the defaults: row k holds 0x010203 * k, so row 1 shows R 3, G 2, B 1.
TColorSettings Custom() {
    // Rows count from 1 to 8, as the pens do. Even the largest value, 0x010203 * 8 = 0x081018,
    // carries nothing from one byte into the next, so row k is exactly R 3k, G 2k, B k and a
    // mix-up of rows or channels shows in the numbers.
    TColorSettings colors;
    colors.PrtColorMode = 1;
    for (int k = 1; k <= 8; ++k)
        colors.PrtColors[static_cast<std::size_t>(k)] = 0x010203 * k;
    colors.OutputVersion = 420;
    return colors;
}

// A key as the dialog's message loop hands it to the dialog manager.
void KeyDown(HWND dialog, HWND target, WPARAM key) {
    // The message goes straight to IsDialogMessageW and is not queued. That call turns Enter into
    // the default button's command and Esc into a cancel command, which a plain SendMessage to the
    // edit would not do.
    MSG msg{target, WM_KEYDOWN, key, 1, static_cast<DWORD>(GetMessageTime()), {}};
    IsDialogMessageW(dialog, &msg);
}

// The dialog over the model, driven in the test's own message loop.
class WinForm2 : public ::testing::Test {
protected:
    // Creates the window on the first call only. Later calls show the same window again, so a test
    // can check that a new opening replaces what the last one left in the controls. The short pump
    // lets queued messages run before the test looks at the window.
    TForm2& Open(const fs::path& sourceFolder = {}) {
        if (!form) {
            form = std::make_unique<TForm2>(model, prompts);
            EXPECT_NE(form->Create(nullptr), nullptr);
        }
        form->Show(sourceFolder);
        PumpFor(20ms);
        return *form;
    }
    std::u16string EditText(int n) { return ControlText(form->Edit(n)); }
    // Types text into an edit that has the focus.
    void Type(int n, const std::u16string& text) {
        // The focus comes first so that a later move to another control counts as leaving this
        // edit, which is what triggers the clamping. TextSet alone changes the text without that
        // step.
        SetFocus(form->Edit(n));
        TextSet(form->Edit(n), text);
    }
    // Gives the first checked radio button, or nullptr if none is checked, so a comparison with
    // the expected handle also catches a group without a choice.
    HWND Checked() {
        for (HWND radio : {form->RadioButton1, form->RadioButton2, form->RadioButton3})
            if (SendMessageW(radio, BM_GETCHECK, 0, 0) == BST_CHECKED) return radio;
        return nullptr;
    }

    // The form is built over model and prompts, so it is declared after them: members are
    // destroyed in reverse order, and the form goes while both still exist.
    TForm1Model model;
    TRecordingPrompts prompts;
    std::unique_ptr<TForm2> form;
};

TEST_F(WinForm2, EveryControlAtItsPlaceWithItsCaption) {
    TForm2& f = Open();
    EXPECT_EQ(U8(ControlText(f.Handle)), U8(u"変換設定"));
    RECT client{};
    GetClientRect(f.Handle, &client);
    EXPECT_EQ(client.right, 531);
    EXPECT_EQ(client.bottom, 415);
    const LONG_PTR style = GetWindowLongPtrW(f.Handle, GWL_STYLE);
    // WS_CAPTION is made of two bits, one of them shared with WS_BORDER, so it needs the
    // comparison with the whole value; a plain nonzero test would accept a window with just a
    // border.
    EXPECT_TRUE((style & WS_CAPTION) == WS_CAPTION && (style & WS_SYSMENU) && (style & WS_MINIMIZEBOX));
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MAXIMIZEBOX)) << "a single fixed border, minimise only";

    struct TExpect {
        HWND control;
        const char16_t* caption;
        RECT place; // left, top, right, bottom in the client area; right 0: sized to the caption
    };
    const TExpect expected[] = {
        {f.Panel2, u"このソフトは、JWW通常線色のプリンタ出力要素色を設定変更します", {0, 0, 531, 33}},
        {f.Label1, u"※SXF対応拡張線色は対象外です", {304, 32, 0, 0}},
        {f.RadioButton1, u"モノクロ（白黒）にする", {8, 40, 0, 0}},
        {f.Label2, u"線色１～線色８のプリンタ出力色を［R:0\u3000G:0\u3000B:0］にします。", {32, 66, 0, 0}},
        {f.RadioButton2, u"カラー（下記指定色）にする", {8, 90, 0, 0}},
        {f.Label3, u"赤(R)", {152, 120, 0, 0}},
        {f.Label4, u"緑(G)", {216, 120, 0, 0}},
        {f.Label5, u"青(B)", {280, 120, 0, 0}},
        {f.Button11, u"JWW初期値設定にする", {336, 136, 505, 161}},
        {f.Button12, u"JWW図面ファイルから流用", {336, 176, 505, 201}},
        {f.Label6, u"出力バージョン", {336, 216, 0, 0}},
        {f.RadioButton3, u"図面の「□カラー印刷」状態により上記を切替変更", {8, 335, 0, 0}},
        {f.Panel1, u"", {0, 374, 531, 415}},
        {f.Button1, u"ＯＫ(&Y)", {264, 378, 363, 410}},
        {f.Button2, u"キャンセル(&N)", {377, 378, 505, 410}},
    };
    // Gives a control's rectangle in the dialog's client area. GetWindowRect answers in screen
    // coordinates, and MapWindowPoints converts the RECT as two points, its left-top and
    // right-bottom corners.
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
        if (e.place.right) {
            EXPECT_EQ(r.right, e.place.right) << U8(e.caption);
            EXPECT_EQ(r.bottom, e.place.bottom) << U8(e.caption);
        } else {
            // The width of a label sized to its caption depends on the font, so it is compared
            // with the measured text and not with a fixed number of pixels.
            EXPECT_GE(r.right - r.left, TextExtent(f.Handle, e.caption).cx) << "the whole caption shows: " << U8(e.caption);
        }
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(e.control, WM_GETFONT, 0, 0)), UiFont());
    }
    EXPECT_TRUE(GetWindowLongPtrW(f.Button1, GWL_STYLE) & BS_DEFPUSHBUTTON);
    const char16_t* pens[8] = {u"線色１", u"線色２", u"線色３", u"線色４", u"線色５", u"線色６", u"線色７", u"線色８"};
    for (int k = 1; k <= 8; ++k) {
        // Rows are 24 pixels apart: row 1 starts at y 136 and row 8 at 136 + 24 * 7 = 304. The
        // buttons and swatches are 25 high, so each overlaps the next row by one pixel, while the
        // edits are 21 high.
        const int y = 136 + 24 * (k - 1);
        EXPECT_EQ(U8(ControlText(f.Button(k + 2))), U8(pens[k - 1]));
        const std::pair<HWND, RECT> row[] = {{f.Button(k + 2), {32, y, 107, y + 25}},
                                             {f.LabelC(k), {112, y, 137, y + 25}},
                                             {f.Edit(3 * k - 2), {144, y, 193, y + 21}},
                                             {f.Edit(3 * k - 1), {208, y, 257, y + 21}},
                                             {f.Edit(3 * k), {272, y, 321, y + 21}}};
        for (const auto& [control, place] : row) {
            const RECT r = placeOf(control);
            EXPECT_TRUE(EqualRect(&r, &place)) << "row " << k << " control " << GetDlgCtrlID(control) << " at "
                                               << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
        }
        // The swatch's caption is a single ideographic space, so no letters show on the colour.
        EXPECT_EQ(U8(ControlText(f.LabelC(k))), U8(u"\u3000"));
    }
    const auto& choices = OutputVersionChoices();
    ASSERT_EQ(SendMessageW(f.ComboBoxVersion, CB_GETCOUNT, 0, 0), static_cast<LRESULT>(choices.size()));
    wchar_t first[64] = {};
    SendMessageW(f.ComboBoxVersion, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
    EXPECT_EQ(U8(U(first)), U8(u"元のまま"));
}

TEST_F(WinForm2, OpeningShowsTheStoredModeColoursAndVersionAndFocusesOk) {
    // Pairs a stored mode with the number of the radio button it must check. Mode 7 stands for a
    // value outside 0 to 2 and must fall back to the first button.
    const std::pair<std::int32_t, int> modes[] = {{0, 1}, {1, 2}, {2, 3}, {7, 1}};
    for (const auto& [mode, radio] : modes) {
        model.Colors.PrtColorMode = mode;
        model.Colors.PrtColors[8] = 0x123456;
        model.Colors.OutputVersion = 351;
        // Checks the second button behind the dialog's back, so the next opening has to set the
        // right one itself. On the first pass there is no window yet.
        if (form) CheckRadioButton(form->Handle, kForm2RadioButton1, kForm2RadioButton3, kForm2RadioButton2);
        TForm2& f = Open(); // over what an earlier opening left
        // The empty first entry lets the radio number, which counts from 1, be used as the index.
        const HWND expected[] = {nullptr, f.RadioButton1, f.RadioButton2, f.RadioButton3};
        EXPECT_EQ(Checked(), expected[radio]) << "mode " << mode;
        EXPECT_EQ(U8(EditText(22)), "86"); // 0x56
        EXPECT_EQ(U8(EditText(23)), "52"); // 0x34
        EXPECT_EQ(U8(EditText(24)), "18"); // 0x12
        EXPECT_EQ(f.SwatchColor(8), 0x123456);
        // Row 1 was not changed here and shows its default, R 0, G 255, B 255, so the loading
        // covers more than the row under test.
        EXPECT_EQ(f.SwatchColor(1), 0xFFFF00);
        EXPECT_EQ(SendMessageW(f.ComboBoxVersion, CB_GETCURSEL, 0, 0), OutputVersionIndex(351));
        EXPECT_EQ(GetFocus(), f.Button1);
        // Cancelling closes the dialog without storing, so the next pass starts from a closed
        // window and the model it sets up itself.
        ButtonClick(f.Button2);
    }
}

TEST_F(WinForm2, LeavingAnEditClampsItAndColoursTheSwatch) {
    // Out of range goes to the nearer end, and text that is not wholly a number counts as 0:
    // \"12a\" gives 0, not 12. Leading zeros are dropped, and an empty edit becomes 0.
    const std::pair<const char16_t*, int> cases[] = {{u"300", 255}, {u"-5", 0}, {u"abc", 0},
                                                     {u"12a", 0},   {u"007", 7}, {u"", 0}};
    TForm2& f = Open();
    for (const auto& [typed, shown] : cases) {
        Type(5, typed); // pen 2, green
        // Moving on to pen 2's blue edit is what makes edit 5 lose the focus. Red and blue of that
        // pen are 0, so the swatch is green alone: 300 is clamped to 255 and gives 256 * 255 =
        // 0x00FF00.
        SetFocus(f.Edit(6));
        EXPECT_EQ(U8(EditText(5)), std::to_string(shown)) << U8(typed);
        EXPECT_EQ(f.SwatchColor(2), 256 * shown) << U8(typed);
    }
    EXPECT_EQ(model.Colors.PrtColors[2], 0) << "stored only by OK";
}

TEST_F(WinForm2, OkBeepsAndFocusesTheFirstBadEditThenStoresModeColoursAndVersion) {
    model.Colors = Custom();
    TForm2& f = Open();
    // Edit 15 is changed before edit 12, yet edit 12 must be reported first: the check goes by the
    // order of the edits, not by the order of the changes.
    TextSet(f.Edit(15), u"-1"); // pen 5, blue, never left: it was never entered
    Type(12, u"300");           // pen 4, blue, confirmed with Enter without leaving the edit
    // Enter does not move the focus, so edit 12 has not been clamped when OK checks it, and
    // \"300\" counts as bad. The text stays as typed for the user to correct.
    KeyDown(f.Handle, f.Edit(12), VK_RETURN);
    EXPECT_EQ(prompts.beeps, 1);
    EXPECT_FALSE(f.Closed());
    EXPECT_EQ(GetFocus(), f.Edit(12));
    EXPECT_EQ(U8(EditText(12)), "300");
    EXPECT_EQ(model.Colors.PrtColors[4], Custom().PrtColors[4]) << "nothing stored";

    // With pen 4 corrected, the same key gets as far as edit 15, whose \"-1\" was never clamped
    // because that edit had not been left. One beep is added for each refused OK.
    TextSet(f.Edit(12), u"17");
    KeyDown(f.Handle, f.Edit(12), VK_RETURN);
    EXPECT_EQ(prompts.beeps, 2);
    EXPECT_EQ(GetFocus(), f.Edit(15)) << "the next bad one";
    EXPECT_FALSE(f.Closed());

    // With the last bad value gone, Enter stores everything at once: the third radio button as
    // mode 2, the chosen version and the colours. Pen 4 was R 12, G 8, B 4, and its blue is now
    // 17, or 0x11.
    TextSet(f.Edit(15), u"0");
    ButtonClick(f.RadioButton3);
    ComboChoose(f.ComboBoxVersion, OutputVersionIndex(600));
    KeyDown(f.Handle, f.Edit(15), VK_RETURN);
    EXPECT_EQ(prompts.beeps, 2);
    EXPECT_TRUE(f.Closed());
    EXPECT_TRUE(f.Accepted());
    EXPECT_FALSE(IsWindowVisible(f.Handle));
    EXPECT_EQ(model.Colors.PrtColorMode, 2);
    EXPECT_EQ(model.Colors.PrtColors[4], 0x11080C) << "R 12, G 8, B 17";
    EXPECT_EQ(model.Colors.PrtColors[5], 0x000A0F) << "R 15, G 10, B 0";
    EXPECT_EQ(model.Colors.PrtColors[1], 0x010203);
    EXPECT_EQ(model.Colors.OutputVersion, 600);
}

TEST_F(WinForm2, DefaultsOrAnyChangeThenCancelEscOrTheCloseBoxStoresNothing) {
    model.Colors = Custom();
    const TColorSettings before = model.Colors;
    // Three ways out that are not OK. The close box is imitated by the system command it sends, so
    // the path through the window's own close handling is used.
    const std::pair<const char*, std::function<void(TForm2&)>> ways[] = {
        {"cancel", [](TForm2& f) { ButtonClick(f.Button2); }},
        {"Esc", [](TForm2& f) { KeyDown(f.Handle, f.Edit(1), VK_ESCAPE); }},
        {"close box", [](TForm2& f) { SendMessageW(f.Handle, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const auto& [name, close] : ways) {
        TForm2& f = Open();
        // Red of pen 1 is 3 again on each pass, although the pass before had loaded the defaults:
        // reopening reads the model and drops what was cancelled.
        EXPECT_EQ(U8(EditText(1)), "3") << name;
        ButtonClick(f.Button11);
        // A newly constructed TColorSettings holds the defaults, so the expected colours need no
        // second copy here.
        const TColorSettings defaults;
        for (int k = 1; k <= 8; ++k)
            EXPECT_EQ(f.SwatchColor(k), defaults.PrtColors[static_cast<std::size_t>(k)]) << name << " row " << k;
        EXPECT_EQ(U8(EditText(19)), "0"); // pen 7 is R 0, G 128, B 128
        EXPECT_EQ(U8(EditText(20)), "128");
        EXPECT_EQ(Checked(), f.RadioButton2) << "the mode is left alone";
        // The mode and the version are changed as well, so that closing has more than colours to
        // discard.
        ButtonClick(f.RadioButton1);
        ComboChoose(f.ComboBoxVersion, 0);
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

TEST_F(WinForm2, TheColourPickerStartsAtTheSwatchAndACancelChangesNothing) {
    model.Colors = Custom();
    TForm2& f = Open();
    // No answer has been set in the prompts yet, so the picker reports a cancel. Its preset must
    // be pen 3's current colour, R 9, G 6, B 3.
    ButtonClick(f.Button(5)); // pen 3, cancelled
    ASSERT_EQ(prompts.colorPresets.size(), 1u);
    EXPECT_EQ(prompts.colorPresets[0], 0x030609);
    EXPECT_EQ(f.SwatchColor(3), 0x030609);
    EXPECT_EQ(U8(EditText(7)), "9");
    EXPECT_EQ(U8(EditText(8)), "6");
    EXPECT_EQ(U8(EditText(9)), "3");

    // The sum is R 10, G 20, B 30 with red in the low byte, 0x1E140A. The pick must reach both the
    // swatch and the three edits of the row.
    prompts.colorAnswer = 10 + 256 * 20 + 65536 * 30;
    ButtonClick(f.Button(5));
    EXPECT_EQ(f.SwatchColor(3), *prompts.colorAnswer);
    EXPECT_EQ(U8(EditText(7)), "10");
    EXPECT_EQ(U8(EditText(8)), "20");
    EXPECT_EQ(U8(EditText(9)), "30");
    EXPECT_EQ(f.SwatchColor(2), 0x020406) << "only its own row";
    EXPECT_EQ(model.Colors.PrtColors[3], 0x030609) << "stored only by OK";
}

TEST_F(WinForm2, TakesTheEightColoursFromADrawingChosenInTheSourceFolder) {
    const fs::path sample = fs::path(TINTORA_SAMPLES_DIR) / "jww" / "Test2.jww";
    if (!fs::exists(sample)) GTEST_SKIP() << "no sample drawings in " << sample.parent_path();
    TTempFolder temp("tintora-form2");
    const fs::path source = temp.path() / "図面";
    fs::create_directories(source);
    // A drawing whose printer colour of pen 2 is red; written here, so it can be removed again.
    TJwwData drawing;
    ASSERT_TRUE(drawing.FileIn(sample));
    // Red is 0x0000FF here, as in the dialog. Custom gives pen 2 the value 0x020406, so the two
    // sources cannot be confused.
    drawing.EntCol[2].aPrtPenColor = 0x0000FF;
    ASSERT_TRUE(drawing.FileOut(source / "red2.jww", drawing.Enthd.jwVer));
    // The name ends in .jww but the content is 300 letters, so the dialog has to judge the file by
    // reading it, not by its extension.
    std::ofstream(source / "fake.jww") << std::string(300, 'x');

    // The model needs its work folder before the dialog reads a drawing. The check for an empty
    // WorkFolder further down relies on this setup.
    model.WorkFolderSet(temp.path());
    model.DocumentsCreate();
    model.Colors = Custom();
    TForm2& f = Open(source);

    ButtonClick(f.Button12); // cancelled
    ASSERT_EQ(prompts.fileRequests.size(), 1u);
    // This refers into the list of recorded requests, so it is used only before the next click,
    // which can add to that list.
    const TFileOpenRequest& asked = prompts.fileRequests[0];
    EXPECT_EQ(U8(asked.Title), U8(u"JWW図面ファイルから流用"));
    // The filter holds embedded nulls between its parts. The s suffix keeps them in the string;
    // without it the text would end at the first null and the pattern would be lost.
    EXPECT_EQ(asked.Filter, u"JWW図面データファイル(*.jww)\0*.jww\0"s);
    EXPECT_EQ(U8(asked.DefaultExt), "jww");
    EXPECT_EQ(U8(WinPath(fs::path(asked.Start))), U8(WinPath(source)));
    EXPECT_EQ(U8(EditText(4)), "6");

    // Choosing the unreadable file must leave the edits and the swatches as they were: edit 4 is
    // red of pen 2, still 6 from Custom.
    prompts.fileAnswer = WinPath(source / "fake.jww");
    ButtonClick(f.Button12);
    EXPECT_EQ(U8(EditText(4)), "6") << "not a drawing: nothing changes";
    EXPECT_EQ(f.SwatchColor(2), 0x020406);

    prompts.fileAnswer = WinPath(source / "red2.jww");
    ButtonClick(f.Button12);
    EXPECT_EQ(U8(EditText(4)), "255");
    EXPECT_EQ(U8(EditText(5)), "0");
    EXPECT_EQ(U8(EditText(6)), "0");
    EXPECT_EQ(f.SwatchColor(2), 0x0000FF);
    // Every pen is compared with the drawing, not just the changed one, so a shift by one in the
    // table would be seen.
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(f.SwatchColor(k), drawing.EntCol[static_cast<std::size_t>(k)].aPrtPenColor) << "pen " << k;
    EXPECT_EQ(Checked(), f.RadioButton2) << "the mode is left alone";
    EXPECT_TRUE(fs::is_empty(model.WorkFolder())) << "the document is cleared after the read";
    EXPECT_EQ(model.Colors.PrtColors[2], 0x020406) << "stored only by OK";

    ButtonClick(f.Button1);
    EXPECT_EQ(model.Colors.PrtColors[2], 0x0000FF);
    // temp is a local and is destroyed at the end of this body, before the fixture's model, so the
    // model is closed while the folder still exists.
    model.Close();
}

// The modal dialog as the main window opens it: the owner is disabled while it runs, Enter
// in an edit ends it through the loop's dialog keys, and where it was moved is kept.
TEST_F(WinForm2, ShowModalRunsUntilOkAndKeepsWhereTheDialogWas) {
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    form = std::make_unique<TForm2>(model, prompts);
    form->Left = 100;
    form->Top = 120;
    // A lambda passed as a timer procedure cannot capture, so what it needs and what it finds out
    // go through statics.
    static TForm2* running;
    static HWND runningOwner;
    static RECT shownAt;
    static bool ownerDisabled;
    running = form.get();
    runningOwner = owner;
    // ShowModal does not return until the dialog ends, so the timer must be set before it. It has
    // no window, and its procedure runs when the modal loop dispatches the timer message. Stopping
    // the timer first makes it fire once.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        GetWindowRect(running->Handle, &shownAt);
        ownerDisabled = !IsWindowEnabled(runningOwner);
        SetWindowPos(running->Handle, nullptr, 150, 160, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        SetFocus(running->Edit(1));
        TextSet(running->Edit(1), u"200");
        // Posted, not sent, so that the modal loop itself fetches the key and has to treat it as a
        // dialog key.
        PostMessageW(running->Edit(1), WM_KEYDOWN, VK_RETURN, 1);
    });
    ASSERT_NE(timer, 0u);
    EXPECT_TRUE(form->ShowModal(owner, {}));
    EXPECT_EQ(shownAt.left, 100);
    EXPECT_EQ(shownAt.top, 120);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // The position is read back from the moved window: it was shown at 100, 120, and the timer
    // moved it to 150, 160.
    EXPECT_EQ(form->Left, 150);
    EXPECT_EQ(form->Top, 160);
    // Only red of pen 1 was changed: 200 is 0xC8, and green and blue keep their default 255.
    EXPECT_EQ(model.Colors.PrtColors[1], 0xFFFFC8);
    DestroyWindow(owner);
}

// "変換設定(&S)" of the main window: what OK sets is what the conversion uses, and the colours and
// the dialog's place are in the settings file after the window closes, and back after a restart.
TEST(WinForm1Settings, TheMainWindowsDialogChangesTheSettingsItKeeps) {
    TTempFolder temp("tintora-form2-main");
    // The settings file is looked for beside this path, so the temporary folder keeps the test
    // away from real settings. The program itself need not be there.
    const fs::path exe = temp.path() / "tintora.exe";
    TRecordingPrompts mainPrompts;
    auto main = std::make_unique<TForm1>(&mainPrompts, exe);
    ASSERT_NE(main->Create(), nullptr);
    main->Show(SW_SHOWNOACTIVATE);
    PumpFor(50ms);

    static TForm1* running;
    running = main.get();
    ASSERT_NE(SetTimer(nullptr, 0, 50,
                       [](HWND, UINT, UINT_PTR id, DWORD) {
                           KillTimer(nullptr, id);
                           TForm2& dialog = *running->Form2;
                           SetWindowPos(dialog.Handle, nullptr, 200, 210, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
                           ButtonClick(dialog.RadioButton2);
                           ButtonClick(dialog.Button(4)); // pen 2's colour picker, cancelled
                           // Edit 4 is red of pen 2, whose default is black, so OK should store
                           // 0x0000FF.
                           TextSet(dialog.Edit(4), u"255");
                           ButtonClick(dialog.Button1);
                       }),
              0u);
    ButtonClick(main->Button2); // returns when the dialog is closed
    EXPECT_EQ(mainPrompts.colorPresets, std::vector<std::int32_t>{0}) << "the picker opened over pen 2's black";
    EXPECT_EQ(main->Model.Colors.PrtColorMode, 1);
    EXPECT_EQ(main->Model.Colors.PrtColors[2], 0x0000FF);
    // The window is closed and the form destroyed before the file is read, so the values below
    // come from the disk and not from a live object.
    SendMessageW(main->Handle, WM_CLOSE, 0, 0);
    main.reset();

    TSettingsData kept;
    ASSERT_TRUE(SettingsFileIn(temp.path() / "tintora.dat", kept));
    EXPECT_EQ(kept.Form2Left, 200);
    EXPECT_EQ(kept.Form2Top, 210);
    EXPECT_EQ(kept.Colors.PrtColorMode, 1);
    EXPECT_EQ(kept.Colors.PrtColors[2], 0x0000FF);

    // A second form over the same path plays the restart. It shares nothing with the first but the
    // file and the prompts.
    main = std::make_unique<TForm1>(&mainPrompts, exe);
    ASSERT_NE(main->Create(), nullptr);
    main->Show(SW_SHOWNOACTIVATE);
    EXPECT_EQ(main->Form2->Left, 200);
    EXPECT_EQ(main->Form2->Top, 210);
    EXPECT_EQ(main->Model.Colors.PrtColors[2], 0x0000FF);
    SendMessageW(main->Handle, WM_CLOSE, 0, 0);
}

} // namespace
} // namespace tintora::test
