/*
 * Builds, shows and reads a fixed-size window that edits a model's colour settings. The window is
 * made once and only hidden on closing, so each showing refills its controls from the model before
 * the user sees old entries as current. Clicks and focus changes arrive as window messages, are
 * sorted by control ID and change just the edits and swatches; the model is written in one place,
 * when OK finds all the edits in range. A flag set on closing ends the modal loop. Rows count from
 * 1 in control numbers and colour arrays, while the array of edit texts counts from 0.
 */
#include "SettingsDialog.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <utility>

#include "WindowLayout.h"
#include "MainWindowModel.h"
#include "OutputVersions.h"
#include "WinPrompts.h"

namespace tintora {

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// There is no WS_VISIBLE, so the window stays hidden until Show, and no sizing border, so the
// fixed layout needs no handling of size changes.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;
constexpr int kButtonBarHeight = 41;

// Pen k has its name at index k - 1.
const std::u16string kPenNames[8] = {u"線色１", u"線色２", u"線色３", u"線色４",
                                     u"線色５", u"線色６", u"線色７", u"線色８"};
// The chooser's filter as pairs of name and pattern, each ended by a zero.
const std::u16string kJwwFilter = u"JWW図面データファイル(*.jww)\0*.jww\0"s;

// The digits and a minus sign are ASCII, so each char widens to one char16_t unchanged.
std::u16string Decimal(int value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// The pen (1 to 8) whose red, green or blue edit n (1 to 24) is: the Tag each edit carries.
int EditRow(int n) {
    // Integer division groups the edits in threes: 1, 2 and 3 give 3/3, 4/3 and 5/3, all 1; edit 4
    // gives 6/3 = 2 and edit 24 gives 26/3 = 8.
    return (n + 2) / 3;
}

} // namespace

TSettingsDialog::TSettingsDialog(TMainWindowModel& model, TWinPrompts& prompts) : model_(model), prompts_(prompts) {}

TSettingsDialog::~TSettingsDialog() {
    // The window goes before the brushes, since WM_CTLCOLORSTATIC hands them out for painting.
    // IsWindow covers a window never made or one already destroyed along with its owner.
    if (IsWindow(Handle)) DestroyWindow(Handle);
    for (HBRUSH brush : brushes_)
        if (brush) DeleteObject(brush);
}

HWND TSettingsDialog::Create(HWND owner) {
    if (Handle) return Handle;
    const wchar_t* cls = WindowClassRegister(L"TSettingsDialog", WindowProcOf<TSettingsDialog>, GetSysColorBrush(COLOR_BTNFACE),
                                             AppIcon(GetSystemMetrics(SM_CXICON)));
    // Made at its owner's DPI; a stored place on a monitor of another DPI scales it once more.
    const UINT dpi = WindowDpi(owner);
    // The layout size is that of the client area; the frame is added around it, which can make
    // left and top negative, so the window's size is taken as differences.
    const RECT r = FrameAdjust(RECT{0, 0, Scale(kSettingsDialogWidth, dpi), Scale(kSettingsDialogHeight, dpi)}, kStyle,
                               kExStyle, dpi);
    // The result is not stored here: the window procedure gets this object through the last
    // argument, and Handle must be set by the time WM_CREATE builds the controls.
    CreateWindowExW(kExStyle, cls, L"変換設定", kStyle, Left, Top, r.right - r.left, r.bottom - r.top, owner, nullptr,
                    GetModuleHandleW(nullptr), this);
    return Handle;
}

void TSettingsDialog::Show(const fs::path& sourceFolder) {
    sourceFolder_ = sourceFolder.u16string();
    closed_ = false;
    accepted_ = false;
    // A control remembered from the previous showing is forgotten, so activation puts the focus on
    // OK.
    focus_ = nullptr;
    SetWindowPos(Handle, nullptr, Left, Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(Handle, SW_SHOWNORMAL);
    OnShow();
}

bool TSettingsDialog::ShowModal(HWND owner, const fs::path& sourceFolder) {
    if (!Create(owner)) return false;
    Show(sourceFolder);
    // Close sets closed_, which the loop watches by reference; Show has to clear it first, or a
    // second showing would end at once.
    ModalLoop(owner, Handle, closed_);
    // The program is ending (a quit message): the dialog goes as if cancelled.
    if (!closed_) Close(false);
    return accepted_;
}

void TSettingsDialog::ControlsCreate() {
    HWND h = Handle;
    IntroLabel = ControlCreate(h, L"STATIC", u"このソフトは、JWW通常線色のプリンタ出力要素色を設定変更します",
                           SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX, 0, 0, kSettingsDialogWidth, 33, kSettingsIntroLabel,
                           WS_EX_DLGMODALFRAME);
    SxfNoteLabel = LabelCreate(h, u"※SXF対応拡張線色は対象外です", 304, 32, kSettingsSxfNoteLabel);
    // Made one after the other, the three radio buttons form one group of their own.
    MonochromeMode = RadioCreate(h, u"モノクロ（白黒）にする", 8, 40, kSettingsMonochromeMode, WS_GROUP | WS_TABSTOP);
    ChosenColoursMode = RadioCreate(h, u"カラー（下記指定色）にする", 8, 90, kSettingsChosenColoursMode);
    DrawingSettingMode = RadioCreate(h, u"図面の「□カラー印刷」状態により上記を切替変更", 8, 335, kSettingsDrawingSettingMode);
    // WS_GROUP on the control made right after the third radio button ends their group, so the
    // arrow keys stay among the three. A control inserted between them would join the group.
    MonochromeNote = LabelCreate(h, u"線色１～線色８のプリンタ出力色を［R:0\u3000G:0\u3000B:0］にします。", 32, 66,
                         kSettingsMonochromeNote, WS_GROUP);
    // Each heading stands over its column of edits, its bottom above their top whatever the
    // font's height.
    const std::pair<HWND*, std::u16string_view> headings[] = {
        {&RedHeading, u"赤(R)"}, {&GreenHeading, u"緑(G)"}, {&BlueHeading, u"青(B)"}};
    // Text is measured in screen pixels while control places are in layout units, hence the
    // Unscale. A heading 29 units wide over the green edits starts at 144 + 64 + (49 - 29) / 2 =
    // 218; one wider than 49 starts at the edit's left edge.
    const UINT dpi = WindowDpi(h);
    for (int c = 0; c < 3; ++c) {
        const SIZE size = TextExtent(h, headings[c].second);
        const int width = Unscale(size.cx, dpi), height = Unscale(size.cy, dpi) + 1;
        *headings[c].first = LabelCreate(h, headings[c].second, 144 + 64 * c + std::max(0, (49 - width) / 2),
                                         136 - 2 - height, kSettingsRedHeading + c);
    }

    for (int k = 1; k <= 8; ++k) {
        // Rows are 24 units apart: pen 1 at 136, pen 8 at 304.
        const int y = 136 + 24 * (k - 1);
        ControlCreate(h, WC_BUTTONW, kPenNames[k - 1], BS_PUSHBUTTON | WS_TABSTOP, 32, y, 75, 25, kSettingsPenButton1 + k - 1);
        ControlCreate(h, L"STATIC", u"\u3000", SS_LEFT | SS_NOPREFIX, 112, y, 25, 25, kSettingsSwatch1 + k - 1);
        // IDs run along the row, then down: green of pen 2 (k = 2, c = 1) is 341 + 3 + 1 = 345,
        // which is edit 5. EditRow, RowSet and Command rely on this numbering.
        for (int c = 0; c < 3; ++c)
            ControlCreate(h, WC_EDITW, u"", ES_AUTOHSCROLL | WS_TABSTOP, 144 + 64 * c, y, 49, 21,
                          kSettingsColourEdit1 + 3 * (k - 1) + c, WS_EX_CLIENTEDGE);
    }

    JwwDefaults = ControlCreate(h, WC_BUTTONW, u"JWW初期値設定にする", BS_PUSHBUTTON | WS_TABSTOP, 336, 136, 169, 25,
                             kSettingsJwwDefaults);
    ColoursFromDrawing = ControlCreate(h, WC_BUTTONW, u"JWW図面ファイルから流用", BS_PUSHBUTTON | WS_TABSTOP, 336, 176, 169,
                             25, kSettingsColoursFromDrawing);
    OutputVersionLabel = LabelCreate(h, u"出力バージョン", 336, 216, kSettingsOutputVersionLabel);
    // For a drop-down list the height of 200 includes the opened list, not just the closed box.
    OutputVersion = ControlCreate(h, WC_COMBOBOXW, u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 336, 236, 169,
                                    200, kSettingsOutputVersion);
    // Entries are added unsorted in the order of the choices, so a list position serves directly
    // as the index in OnShow and OnOk.
    for (const TOutputVersionChoice& choice : OutputVersionChoices())
        SendMessageW(OutputVersion, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(choice.Caption)));
    MergePdf = ControlCreate(h, WC_BUTTONW, u"PDFを1つにまとめる", BS_AUTOCHECKBOX | WS_TABSTOP, 336, 268, 190, 21,
                             kSettingsMergePdf);
    PrintOwnColours = ControlCreate(h, WC_BUTTONW, u"変換前の色で印刷", BS_AUTOCHECKBOX | WS_TABSTOP, 336, 292, 190,
                                    21, kSettingsPrintOwnColours);

    // The bottom strip's buttons sit on the dialog itself, so their clicks come here; the strip
    // is made last, below them, and never paints over them.
    const int strip = kSettingsDialogHeight - kButtonBarHeight;
    OkButton = ControlCreate(h, WC_BUTTONW, u"ＯＫ(&Y)", BS_DEFPUSHBUTTON | WS_TABSTOP, 264, strip + 4, 99, 32,
                            kSettingsOk);
    CancelButton = ControlCreate(h, WC_BUTTONW, u"キャンセル(&N)", BS_PUSHBUTTON | WS_TABSTOP, 377, strip + 4, 128, 32,
                            kSettingsCancel);
    ButtonBar = ControlCreate(h, L"STATIC", u"", SS_LEFT | WS_CLIPSIBLINGS, 0, strip, kSettingsDialogWidth, kButtonBarHeight,
                           kSettingsButtonBar, WS_EX_DLGMODALFRAME);
}

HWND TSettingsDialog::PenButton(int k) const {
    return GetDlgItem(Handle, kSettingsPenButton1 + k - 1);
}

HWND TSettingsDialog::Swatch(int k) const {
    return GetDlgItem(Handle, kSettingsSwatch1 + k - 1);
}

HWND TSettingsDialog::ColourEdit(int n) const {
    return GetDlgItem(Handle, kSettingsColourEdit1 + n - 1);
}

std::int32_t TSettingsDialog::SwatchColor(int k) const {
    // Element 0 stays unused, so that k indexes the array directly.
    return swatches_[static_cast<std::size_t>(k)];
}

void TSettingsDialog::SwatchSet(int k, std::int32_t colour) {
    const auto row = static_cast<std::size_t>(k);
    swatches_[row] = colour;
    // Each change makes a new brush, so the old one is deleted first; otherwise every colour
    // change would leak a GDI object.
    if (brushes_[row]) DeleteObject(brushes_[row]);
    brushes_[row] = CreateSolidBrush(static_cast<COLORREF>(colour));
    // Nothing else repaints the swatch: the redraw asks for its colour through WM_CTLCOLORSTATIC,
    // which then finds the new brush.
    InvalidateRect(Swatch(k), nullptr, TRUE);
}

int TSettingsDialog::SwatchRow(HWND control) const {
    // ID 331 gives 1 and 338 gives 8. Other labels fall outside that range, and a control of
    // another parent is refused even if its ID fits.
    const int k = GetDlgCtrlID(control) - kSettingsSwatch1 + 1;
    return GetParent(control) == Handle && k >= 1 && k <= 8 ? k : 0;
}

void TSettingsDialog::RowSet(int k, std::int32_t colour) {
    SwatchSet(k, colour);
    // The parts come as red, green, blue, matching the order of the edits: row 2 fills edits 4, 5
    // and 6.
    const std::array<int, 3> rgb = ColorDecompose(colour);
    for (int c = 0; c < 3; ++c)
        TextSet(ColourEdit(3 * k - 2 + c), Decimal(rgb[static_cast<std::size_t>(c)]));
}

std::array<std::u16string, kDialogEdits> TSettingsDialog::EditTexts() const {
    std::array<std::u16string, kDialogEdits> texts;
    for (int n = 1; n <= kDialogEdits; ++n)
        texts[static_cast<std::size_t>(n - 1)] = TextGet(ColourEdit(n));
    return texts;
}

void TSettingsDialog::OnShow() {
    const TColorSettings& colors = model_.Colors;
    // Any mode other than 1 or 2 shows as monochrome, the counterpart of the 0 that OnOk stores
    // for it.
    const int checked = colors.PrtColorMode == 1   ? kSettingsChosenColoursMode
                        : colors.PrtColorMode == 2 ? kSettingsDrawingSettingMode
                                                   : kSettingsMonochromeMode;
    // Checks one button and clears the others in the ID range, so the three IDs must stay
    // consecutive.
    CheckRadioButton(Handle, kSettingsMonochromeMode, kSettingsDrawingSettingMode, checked);
    for (int k = 1; k <= 8; ++k)
        RowSet(k, colors.PrtColors[static_cast<std::size_t>(k)]);
    SendMessageW(OutputVersion, CB_SETCURSEL, static_cast<WPARAM>(OutputVersionIndex(colors.OutputVersion)), 0);
    CheckDlgButton(Handle, kSettingsMergePdf, colors.PdfMerged ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(Handle, kSettingsPrintOwnColours, colors.PrintOwnColours ? BST_CHECKED : BST_UNCHECKED);
    SetFocus(OkButton);
}

void TSettingsDialog::Close(bool accepted) {
    RECT r{};
    // A minimised window reports a place off the screen, which must not be kept as the next
    // opening position.
    if (!IsIconic(Handle) && GetWindowRect(Handle, &r)) {
        Left = r.left;
        Top = r.top;
    }
    // The window is only hidden, so Handle stays valid and the next Create returns it.
    closed_ = true;
    accepted_ = accepted;
    // As a modal dialog ends: the owner comes back before the dialog goes, so it is activated.
    if (HWND owner = GetWindow(Handle, GW_OWNER)) EnableWindow(owner, TRUE);
    ShowWindow(Handle, SW_HIDE);
}

void TSettingsDialog::OnColourEditLeft(int n) {
    HWND edit = ColourEdit(n);
    // The corrected text goes back into the edit first, because the swatch colour is then worked
    // out from the texts of the edits. Leaving edit 5 refreshes row 2 only.
    TextSet(edit, Decimal(EditLeave(TextGet(edit))));
    const int k = EditRow(n);
    SwatchSet(k, DialogColors(0, EditTexts()).PrtColors[static_cast<std::size_t>(k)]);
}

void TSettingsDialog::OnPickPenColour(int tag) {
    if (tag < 1 || tag > 8) return;
    const std::optional<std::int32_t> chosen = prompts_.ColorChoose(Handle, SwatchColor(tag));
    // Without a choice the row keeps its colour. A chosen one changes just the edits and swatch
    // until OK.
    if (chosen) RowSet(tag, *chosen);
}

void TSettingsDialog::OnOk() {
    const std::array<std::u16string, kDialogEdits> edits = EditTexts();
    // Needed although leaving an edit corrects it: Enter can trigger OK while an edit still has
    // the focus, so its text has not been through OnColourEditLeft.
    const int bad = EditFirstOutOfRange(edits);
    if (bad >= 0) {
        prompts_.Beep();
        // The index counts from 0 and the edits from 1: 4 leads to edit 5, green of pen 2. The
        // dialog stays open and the model is untouched.
        SetFocus(ColourEdit(bad + 1));
        return;
    }
    const int mode = IsDlgButtonChecked(Handle, kSettingsChosenColoursMode) == BST_CHECKED   ? 1
                     : IsDlgButtonChecked(Handle, kSettingsDrawingSettingMode) == BST_CHECKED ? 2
                                                                                     : 0;
    // This replaces the whole settings object, so the output version and the two check boxes must
    // be stored after it or they would be overwritten.
    model_.Colors = DialogColors(mode, edits);
    model_.Colors.OutputVersion =
        OutputVersionAt(static_cast<int>(SendMessageW(OutputVersion, CB_GETCURSEL, 0, 0)));
    model_.Colors.PdfMerged = IsDlgButtonChecked(Handle, kSettingsMergePdf) == BST_CHECKED;
    model_.Colors.PrintOwnColours = IsDlgButtonChecked(Handle, kSettingsPrintOwnColours) == BST_CHECKED;
    Close(true);
}

void TSettingsDialog::OnCancel() {
    Close(false);
}

void TSettingsDialog::OnJwwDefaults() {
    TColorSettings defaults;
    // Only the eight pen colours are taken from the defaults; mode, version and check boxes stay
    // as the user left them, and Cancel still discards the change.
    defaults.PrtColorDefaultSet();
    for (int k = 1; k <= 8; ++k)
        RowSet(k, defaults.PrtColors[static_cast<std::size_t>(k)]);
}

void TSettingsDialog::OnColoursFromDrawing() {
    const TFileOpenRequest request{u"JWW図面ファイルから流用", kJwwFilter, u"jww", sourceFolder_};
    const std::optional<std::u16string> chosen = prompts_.FileChoose(Handle, request);
    if (!chosen) return;
    // A file that is no drawing, or cannot be read, changes nothing, without a message.
    const TDrawingColors taken = model_.ColorsFromDrawing(fs::path(*chosen));
    if (!taken.Ok()) return;
    for (int k = 1; k <= 8; ++k)
        RowSet(k, taken.PrtColors[static_cast<std::size_t>(k)]);
}

void TSettingsDialog::Command(int id, int code) {
    if (id >= kSettingsColourEdit1 && id < kSettingsColourEdit1 + kDialogEdits) {
        // Leaving an edit for another control of the dialog, not the dialog losing the
        // screen's focus to the colour picker or another window.
        if (code == EN_KILLFOCUS && IsChild(Handle, GetFocus())) OnColourEditLeft(id - kSettingsColourEdit1 + 1);
        // Other notifications of the edits, such as those raised when TextSet changes their text,
        // end here.
        return;
    }
    // BN_CLICKED is 0, which is also the code the keyboard's Enter and Esc commands carry, so they
    // pass; the combo box's selection changes do not and are read at OK.
    if (code != BN_CLICKED) return;
    if (id >= kSettingsPenButton1 && id < kSettingsPenButton1 + 8) {
        OnPickPenColour(id - kSettingsPenButton1 + 1);
        return;
    }
    switch (id) {
    case kSettingsOk:
        OnOk();
        break;
    case kSettingsCancel:
        OnCancel();
        break;
    case kSettingsJwwDefaults:
        OnJwwDefaults();
        break;
    case kSettingsColoursFromDrawing:
        OnColoursFromDrawing();
        break;
    default:
        break;
    }
}

LRESULT TSettingsDialog::Message(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        // Recorded before the controls are made, as the starting point for the first rescale.
        dpi_ = WindowDpi(Handle);
        ControlsCreate();
        return 0;
    case WM_COMMAND:
        Command(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_DPICHANGED: {
        // On a monitor of another DPI the controls keep their places in proportion, in the new font.
        const RECT& r = *reinterpret_cast<const RECT*>(lParam);
        // The rescale needs the old DPI as well as the new, so dpi_ is updated only afterwards; a
        // later change then starts from the right value.
        ControlsRescale(Handle, dpi_, HIWORD(wParam));
        dpi_ = HIWORD(wParam);
        SetWindowPos(Handle, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case DM_GETDEFID:
        // The keyboard handling for dialogs asks this to learn which button Enter presses. The
        // window has its own class, so the default procedure would not answer for it.
        return MAKELRESULT(kSettingsOk, DC_HASDEFID);
    case WM_CTLCOLORSTATIC:
        // A swatch is opaque in its row's colour.
        if (const int k = SwatchRow(reinterpret_cast<HWND>(lParam))) {
            // The background colour fills behind the text and the returned brush fills the rest,
            // so both must match. The brush remains the dialog's to delete.
            SetBkColor(reinterpret_cast<HDC>(wParam), static_cast<COLORREF>(SwatchColor(k)));
            return reinterpret_cast<LRESULT>(brushes_[static_cast<std::size_t>(k)]);
        }
        break;
    case WM_ACTIVATE:
        // A window that is not a dialog box keeps no focus of its own: the control that had it
        // gets it back when the dialog is active again.
        if (LOWORD(wParam) == WA_INACTIVE) {
            // Only a control of this dialog is remembered; with the focus elsewhere the earlier
            // one is kept.
            if (HWND focus = GetFocus(); focus && IsChild(Handle, focus)) focus_ = focus;
        } else if (!HIWORD(wParam)) { // not while minimised
            SetFocus(focus_ && IsWindow(focus_) ? focus_ : OkButton);
        }
        return 0;
    case WM_CLOSE:
        // The title bar's close button counts as Cancel, and the message stops here because the
        // default handling would destroy the window that later showings reuse.
        OnCancel();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(Handle, msg, wParam, lParam);
}

} // namespace tintora
