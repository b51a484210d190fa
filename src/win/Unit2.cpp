/*
 * Shows the dialog for printing colours and output version. Opening it copies the model's colours
 * into the controls, and from there the edits, colour buttons, defaults and drawing import change
 * just the controls. OK checks the texts and writes everything back to the model at once, while
 * Cancel leaves the model as it was. The eight colour rows count from 1, and each joins a button,
 * a swatch and three edits whose IDs are computed from the row. The window is hidden rather than
 * destroyed on closing, so it is reused at the next opening.
 */
#include "Unit2.h"

#include <commctrl.h>

#include <string>

#include "Unit1Layout.h"
#include "Unit1Model.h"
#include "Unit2Versions.h"
#include "WinPrompts.h"

namespace tintora {

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;
constexpr int kPanel1Height = 41;

const std::u16string kPenNames[8] = {u"線色１", u"線色２", u"線色３", u"線色４",
                                     u"線色５", u"線色６", u"線色７", u"線色８"};
// The chooser's filter as pairs of name and pattern, each ended by a zero.
const std::u16string kJwwFilter = u"JWW図面データファイル(*.jww)\0*.jww\0"s;

// Digits and the minus sign are ASCII, so widening them one by one gives valid UTF-16.
std::u16string Decimal(int value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// The row (1 to 8) of Edit1 … Edit24: the Tag each edit carries.
int EditRow(int n) {
    // Three edits share a row: 1 to 3 give 1, 4 gives (4 + 2) / 3 = 2, and 24 gives 26 / 3 = 8.
    return (n + 2) / 3;
}

} // namespace

TForm2::TForm2(TForm1Model& model, TWinPrompts& prompts) : model_(model), prompts_(prompts) {}

TForm2::~TForm2() {
    // The window goes first, because its swatches are painted with the brushes deleted below.
    if (IsWindow(Handle)) DestroyWindow(Handle);
    for (HBRUSH brush : brushes_)
        if (brush) DeleteObject(brush);
}

HWND TForm2::Create(HWND owner) {
    // An existing window is returned as it is, so its controls and brushes are made once.
    if (Handle) return Handle;
    const wchar_t* cls = WindowClassRegister(L"TForm2", WindowProcOf<TForm2>, GetSysColorBrush(COLOR_BTNFACE),
                                             AppIcon(GetSystemMetrics(SM_CXICON)));
    RECT r{0, 0, kForm2Width, kForm2Height};
    AdjustWindowRectEx(&r, kStyle, FALSE, kExStyle);
    CreateWindowExW(kExStyle, cls, L"変換設定", kStyle, Left, Top, r.right - r.left, r.bottom - r.top, owner, nullptr,
                    GetModuleHandleW(nullptr), this);
    return Handle;
}

void TForm2::Show(const fs::path& sourceFolder) {
    // The state of the previous showing is reset before the window appears. focus_ in particular
    // is read by WM_ACTIVATE, which ShowWindow can trigger.
    sourceFolder_ = sourceFolder.u16string();
    closed_ = false;
    accepted_ = false;
    focus_ = nullptr;
    SetWindowPos(Handle, nullptr, Left, Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(Handle, SW_SHOWNORMAL);
    // Refilling from the model at each showing discards whatever a cancelled dialog left in the
    // controls.
    FormShow();
}

bool TForm2::ShowModal(HWND owner, const fs::path& sourceFolder) {
    if (!Create(owner)) return false;
    Show(sourceFolder);
    // The loop ends when Close sets closed_, or at a quit message.
    ModalLoop(owner, Handle, closed_);
    // The program is ending (a quit message): the dialog goes as if cancelled.
    if (!closed_) Close(false);
    return accepted_;
}

void TForm2::ControlsCreate() {
    HWND h = Handle;
    Panel2 = ControlCreate(h, L"STATIC", u"このソフトは、JWW通常線色のプリンタ出力要素色を設定変更します",
                           SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX, 0, 0, kForm2Width, 33, kForm2Panel2,
                           WS_EX_DLGMODALFRAME);
    Label1 = LabelCreate(h, u"※SXF対応拡張線色は対象外です", 304, 32, kForm2Label1);
    // Made one after the other, the three radio buttons form one group of their own.
    RadioButton1 = RadioCreate(h, u"モノクロ（白黒）にする", 8, 40, kForm2RadioButton1, WS_GROUP | WS_TABSTOP);
    RadioButton2 = RadioCreate(h, u"カラー（下記指定色）にする", 8, 90, kForm2RadioButton2);
    RadioButton3 = RadioCreate(h, u"図面の「□カラー印刷」状態により上記を切替変更", 8, 335, kForm2RadioButton3);
    Label2 = LabelCreate(h, u"線色１～線色８のプリンタ出力色を［R:0\u3000G:0\u3000B:0］にします。", 32, 66,
                         kForm2Label2, WS_GROUP);
    Label3 = LabelCreate(h, u"赤(R)", 152, 120, kForm2Label3);
    Label4 = LabelCreate(h, u"緑(G)", 216, 120, kForm2Label4);
    Label5 = LabelCreate(h, u"青(B)", 280, 120, kForm2Label5);

    // Rows are 24 apart, from y = 136 to 304, and the edits stand at x = 144, 208 and 272. IDs
    // must run on without gaps, since the lookups below calculate them: green in row 3 is 3 * 2 +
    // 1 = 7 past the first, which is Edit(8).
    for (int k = 1; k <= 8; ++k) {
        const int y = 136 + 24 * (k - 1);
        ControlCreate(h, WC_BUTTONW, kPenNames[k - 1], BS_PUSHBUTTON | WS_TABSTOP, 32, y, 75, 25, kForm2Button3 + k - 1);
        ControlCreate(h, L"STATIC", u"\u3000", SS_LEFT | SS_NOPREFIX, 112, y, 25, 25, kForm2LabelC1 + k - 1);
        for (int c = 0; c < 3; ++c)
            ControlCreate(h, WC_EDITW, u"", ES_AUTOHSCROLL | WS_TABSTOP, 144 + 64 * c, y, 49, 21,
                          kForm2Edit1 + 3 * (k - 1) + c, WS_EX_CLIENTEDGE);
    }

    Button11 = ControlCreate(h, WC_BUTTONW, u"JWW初期値設定にする", BS_PUSHBUTTON | WS_TABSTOP, 336, 136, 169, 25,
                             kForm2Button11);
    Button12 = ControlCreate(h, WC_BUTTONW, u"JWW図面ファイルから流用", BS_PUSHBUTTON | WS_TABSTOP, 336, 176, 169,
                             25, kForm2Button12);
    Label6 = LabelCreate(h, u"出力バージョン", 336, 216, kForm2Label6);
    ComboBoxVersion = ControlCreate(h, WC_COMBOBOXW, u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 336, 236, 169,
                                    200, kForm2ComboBoxVersion);
    for (const TOutputVersionChoice& choice : OutputVersionChoices())
        SendMessageW(ComboBoxVersion, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(choice.Caption)));

    // The bottom strip's buttons sit on the dialog itself, so their clicks come here; the strip
    // is made last, below them, and never paints over them.
    const int strip = kForm2Height - kPanel1Height;
    Button1 = ControlCreate(h, WC_BUTTONW, u"ＯＫ(&Y)", BS_DEFPUSHBUTTON | WS_TABSTOP, 264, strip + 4, 99, 32,
                            kForm2Button1);
    Button2 = ControlCreate(h, WC_BUTTONW, u"キャンセル(&N)", BS_PUSHBUTTON | WS_TABSTOP, 377, strip + 4, 128, 32,
                            kForm2Button2);
    Panel1 = ControlCreate(h, L"STATIC", u"", SS_LEFT | WS_CLIPSIBLINGS, 0, strip, kForm2Width, kPanel1Height,
                           kForm2Panel1, WS_EX_DLGMODALFRAME);
}

HWND TForm2::Button(int n) const {
    // The row buttons are numbered from 3, so Button(3) belongs to row 1 and Button(10) to row 8.
    return GetDlgItem(Handle, kForm2Button3 + n - 3);
}

HWND TForm2::LabelC(int k) const {
    return GetDlgItem(Handle, kForm2LabelC1 + k - 1);
}

HWND TForm2::Edit(int n) const {
    return GetDlgItem(Handle, kForm2Edit1 + n - 1);
}

std::int32_t TForm2::SwatchColor(int k) const {
    // Indexed by the row itself, 1 to 8, without subtracting one.
    return swatches_[static_cast<std::size_t>(k)];
}

void TForm2::SwatchSet(int k, std::int32_t colour) {
    const auto row = static_cast<std::size_t>(k);
    swatches_[row] = colour;
    // The dialog owns one brush per row, so the old one is deleted before it is replaced;
    // otherwise every colour change would leak a GDI object. The repaint makes the label ask for
    // its colours again and get the new brush.
    if (brushes_[row]) DeleteObject(brushes_[row]);
    brushes_[row] = CreateSolidBrush(static_cast<COLORREF>(colour));
    InvalidateRect(LabelC(k), nullptr, TRUE);
}

int TForm2::SwatchRow(HWND control) const {
    // Turns the ID back into a row, with 0 for anything that is not a swatch, so the result can
    // serve directly as a condition. The parent check keeps out a control with a matching ID
    // inside another window.
    const int k = GetDlgCtrlID(control) - kForm2LabelC1 + 1;
    return GetParent(control) == Handle && k >= 1 && k <= 8 ? k : 0;
}

void TForm2::RowSet(int k, std::int32_t colour) {
    SwatchSet(k, colour);
    const std::array<int, 3> rgb = ColorDecompose(colour);
    // Row 2 fills edits 4, 5 and 6 with red, green and blue. Setting the text raises no
    // EN_KILLFOCUS, so Edit1Exit does not run for it.
    for (int c = 0; c < 3; ++c)
        TextSet(Edit(3 * k - 2 + c), Decimal(rgb[static_cast<std::size_t>(c)]));
}

std::array<std::u16string, kDialogEdits> TForm2::EditTexts() const {
    std::array<std::u16string, kDialogEdits> texts;
    for (int n = 1; n <= kDialogEdits; ++n)
        texts[static_cast<std::size_t>(n - 1)] = TextGet(Edit(n));
    return texts;
}

void TForm2::FormShow() {
    const TColorSettings& colors = model_.Colors;
    // Any mode other than 1 or 2 selects the first button, which Button1Click reads back as 0.
    const int checked = colors.PrtColorMode == 1   ? kForm2RadioButton2
                        : colors.PrtColorMode == 2 ? kForm2RadioButton3
                                                   : kForm2RadioButton1;
    CheckRadioButton(Handle, kForm2RadioButton1, kForm2RadioButton3, checked);
    for (int k = 1; k <= 8; ++k)
        RowSet(k, colors.PrtColors[static_cast<std::size_t>(k)]);
    SendMessageW(ComboBoxVersion, CB_SETCURSEL, static_cast<WPARAM>(OutputVersionIndex(colors.OutputVersion)), 0);
    SetFocus(Button1);
}

void TForm2::Close(bool accepted) {
    RECT r{};
    // A minimised window reports a position off the screen, so the last good one is kept for the
    // next showing and the settings file.
    if (!IsIconic(Handle) && GetWindowRect(Handle, &r)) {
        Left = r.left;
        Top = r.top;
    }
    closed_ = true;
    accepted_ = accepted;
    // As a modal dialog ends: the owner comes back before the dialog goes, so it is activated.
    if (HWND owner = GetWindow(Handle, GW_OWNER)) EnableWindow(owner, TRUE);
    ShowWindow(Handle, SW_HIDE);
}

void TForm2::Edit1Exit(int n) {
    HWND edit = Edit(n);
    // The tidied text goes back into the edit first, because the swatch is then computed from what
    // the edits hold.
    TextSet(edit, Decimal(EditLeave(TextGet(edit))));
    const int k = EditRow(n);
    // The mode passed is a mere placeholder, as just the row's colour is taken from the result.
    SwatchSet(k, DialogColors(0, EditTexts()).PrtColors[static_cast<std::size_t>(k)]);
}

void TForm2::Button3Click(int tag) {
    // The tag indexes the swatch array, so values outside the eight rows are turned away.
    if (tag < 1 || tag > 8) return;
    const std::optional<std::int32_t> chosen = prompts_.ColorChoose(Handle, SwatchColor(tag));
    if (chosen) RowSet(tag, *chosen);
}

void TForm2::Button1Click() {
    const std::array<std::u16string, kDialogEdits> edits = EditTexts();
    // All edits are checked before the model is touched. The result is a zero-based index, or
    // negative when every value is in range; 4 therefore puts the focus on Edit(5), the green of
    // row 2, and the dialog stays open.
    const int bad = EditFirstOutOfRange(edits);
    if (bad >= 0) {
        prompts_.Beep();
        SetFocus(Edit(bad + 1));
        return;
    }
    const int mode = IsDlgButtonChecked(Handle, kForm2RadioButton2) == BST_CHECKED   ? 1
                     : IsDlgButtonChecked(Handle, kForm2RadioButton3) == BST_CHECKED ? 2
                                                                                     : 0;
    model_.Colors = DialogColors(mode, edits);
    // Set after the assignment above, which replaces the whole colour structure including its
    // version.
    model_.Colors.OutputVersion =
        OutputVersionAt(static_cast<int>(SendMessageW(ComboBoxVersion, CB_GETCURSEL, 0, 0)));
    Close(true);
}

void TForm2::Button2Click() {
    Close(false);
}

void TForm2::Button11Click() {
    // Fills the rows from a temporary structure; the radio buttons and the version stay as chosen,
    // and the model waits for OK.
    TColorSettings defaults;
    defaults.PrtColorDefaultSet();
    for (int k = 1; k <= 8; ++k)
        RowSet(k, defaults.PrtColors[static_cast<std::size_t>(k)]);
}

void TForm2::Button12Click() {
    // The chooser is given the folder the main window was showing when the dialog opened.
    const TFileOpenRequest request{u"JWW図面ファイルから流用", kJwwFilter, u"jww", sourceFolder_};
    const std::optional<std::u16string> chosen = prompts_.FileChoose(Handle, request);
    if (!chosen) return;
    // A file that is no drawing, or cannot be read, changes nothing, without a message.
    const TDrawingColors taken = model_.ColorsFromDrawing(fs::path(*chosen));
    if (!taken.Ok()) return;
    // Only the eight colours are taken over, not the mode or version.
    for (int k = 1; k <= 8; ++k)
        RowSet(k, taken.PrtColors[static_cast<std::size_t>(k)]);
}

void TForm2::Command(int id, int code) {
    // Edits come first because they send their own notification codes; past this block, clicks
    // alone count.
    if (id >= kForm2Edit1 && id < kForm2Edit1 + kDialogEdits) {
        // Leaving an edit for another control of the dialog, not the dialog losing the
        // screen's focus to the colour picker or another window.
        if (code == EN_KILLFOCUS && IsChild(Handle, GetFocus())) Edit1Exit(id - kForm2Edit1 + 1);
        return;
    }
    if (code != BN_CLICKED) return;
    // Eight buttons share one handler, and the offset from the first ID gives the row.
    if (id >= kForm2Button3 && id < kForm2Button3 + 8) {
        Button3Click(id - kForm2Button3 + 1);
        return;
    }
    switch (id) {
    case kForm2Button1:
        Button1Click();
        break;
    case kForm2Button2:
        Button2Click();
        break;
    case kForm2Button11:
        Button11Click();
        break;
    case kForm2Button12:
        Button12Click();
        break;
    default:
        break;
    }
}

LRESULT TForm2::Message(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        ControlsCreate();
        return 0;
    case WM_COMMAND:
        Command(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case DM_GETDEFID:
        // The message loop's dialog handling asks this to learn which button Enter presses. A
        // plain window class has no built-in answer, so the ID is supplied here.
        return MAKELRESULT(kForm2Button1, DC_HASDEFID);
    case WM_CTLCOLORSTATIC:
        // A swatch is opaque in its row's colour.
        if (const int k = SwatchRow(reinterpret_cast<HWND>(lParam))) {
            SetBkColor(reinterpret_cast<HDC>(wParam), static_cast<COLORREF>(SwatchColor(k)));
            // The brush stays the dialog's property: SwatchSet and the destructor delete it, not
            // the label.
            return reinterpret_cast<LRESULT>(brushes_[static_cast<std::size_t>(k)]);
        }
        break;
    case WM_ACTIVATE:
        // A window that is not a dialog box keeps no focus of its own: the control that had it
        // gets it back when the dialog is active again.
        if (LOWORD(wParam) == WA_INACTIVE) {
            if (HWND focus = GetFocus(); focus && IsChild(Handle, focus)) focus_ = focus;
        } else if (!HIWORD(wParam)) { // not while minimised
            // Falls back to OK when nothing was remembered, as at a first activation, or when the
            // remembered control no longer exists.
            SetFocus(focus_ && IsWindow(focus_) ? focus_ : Button1);
        }
        return 0;
    case WM_CLOSE:
        // The close box counts as Cancel. Passing the message on would destroy the window, which
        // is meant to be reused.
        Button2Click();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(Handle, msg, wParam, lParam);
}

} // namespace tintora
