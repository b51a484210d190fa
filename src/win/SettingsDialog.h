#pragma once

// The settings dialog: the colour mode, the eight printer colours of pens 1 to 8 and the
// output version, over the colour settings of the main window's model, which only OK changes.

#include "WinControls.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "ColourSettings.h"

namespace tintora {

class TMainWindowModel;
class TWinPrompts;

// The control IDs of the dialog. OK and cancel carry the IDs the keyboard's Enter and Esc send.
enum TSettingsDialogControl : int {
    kSettingsOk = IDOK,
    kSettingsCancel = IDCANCEL,
    kSettingsIntroLabel = 301,
    kSettingsSxfNoteLabel,
    kSettingsMonochromeMode, // the three radio buttons in a row: one group, checked by range
    kSettingsChosenColoursMode,
    kSettingsDrawingSettingMode,
    kSettingsMonochromeNote,
    kSettingsRedHeading,
    kSettingsGreenHeading,
    kSettingsBlueHeading,
    kSettingsJwwDefaults,
    kSettingsColoursFromDrawing,
    kSettingsOutputVersionLabel,
    kSettingsOutputVersion,
    kSettingsButtonBar,
    kSettingsMergePdf,
    kSettingsPrintOwnColours,
    kSettingsPenButton1 = 321,   // 321 … 328, the buttons "線色１" … "線色８"
    kSettingsSwatch1 = 331,      // 331 … 338, the swatches
    kSettingsColourEdit1 = 341,  // 341 … 364, red, green and blue of each row
};

class TSettingsDialog {
public:
    TSettingsDialog(TMainWindowModel& model, TWinPrompts& prompts);
    ~TSettingsDialog();
    TSettingsDialog(const TSettingsDialog&) = delete;
    TSettingsDialog& operator=(const TSettingsDialog&) = delete;

    // Shows the dialog over owner until it is closed; true when OK changed the settings.
    // "JWW図面ファイルから流用" starts looking in sourceFolder.
    bool ShowModal(HWND owner, const std::filesystem::path& sourceFolder);

    // The two steps of ShowModal without its wait, for a caller that runs the messages itself:
    // Create makes the window (hidden) once; Show places it at Left, Top and opens it.
    HWND Create(HWND owner);
    void Show(const std::filesystem::path& sourceFolder);
    // Since the last Show: whether the dialog was closed, and whether by OK.
    bool Closed() const { return closed_; }
    bool Accepted() const { return accepted_; }

    // Where the dialog was last, which the settings file keeps.
    int Left = 64;
    int Top = 64;

    HWND Handle = nullptr;
    HWND IntroLabel = nullptr;
    HWND SxfNoteLabel = nullptr;
    HWND MonochromeMode = nullptr;
    HWND MonochromeNote = nullptr;
    HWND ChosenColoursMode = nullptr;
    HWND RedHeading = nullptr;
    HWND GreenHeading = nullptr;
    HWND BlueHeading = nullptr;
    HWND JwwDefaults = nullptr;
    HWND ColoursFromDrawing = nullptr;
    HWND OutputVersionLabel = nullptr;           // "出力バージョン"
    HWND OutputVersion = nullptr;  // the output version, in the order of OutputVersionChoices
    HWND MergePdf = nullptr;       // "PDF出力" writes one merged PDF instead of one per drawing
    HWND PrintOwnColours = nullptr; // "印刷" prints each drawing in its own printer colours
    HWND DrawingSettingMode = nullptr;
    HWND ButtonBar = nullptr;
    HWND OkButton = nullptr;
    HWND CancelButton = nullptr;

    // The controls of the rows: pen k's button and swatch (k 1 to 8), and edit n (1 to 24: red,
    // green and blue of pen 1, then of pen 2, ...).
    HWND PenButton(int k) const;
    HWND Swatch(int k) const;
    HWND ColourEdit(int n) const;
    // The swatch colour of row k (1 to 8), 0x00BBGGRR.
    std::int32_t SwatchColor(int k) const;

    void OnShow();
    void OnOk();
    void OnCancel();
    void OnPickPenColour(int tag);
    void OnColourEditLeft(int n);
    void OnJwwDefaults();
    void OnColoursFromDrawing();

private:
    friend LRESULT CALLBACK WindowProcOf<TSettingsDialog>(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Message(UINT msg, WPARAM wParam, LPARAM lParam);
    void Command(int id, int code);
    void ControlsCreate();
    // Records where the dialog is, hides it and gives the owner back its input.
    void Close(bool accepted);
    // The row (1 to 8) of a swatch, 0 for any other control.
    int SwatchRow(HWND control) const;
    void RowSet(int k, std::int32_t colour);
    void SwatchSet(int k, std::int32_t colour);
    std::array<std::u16string, kDialogEdits> EditTexts() const;

    TMainWindowModel& model_;
    TWinPrompts& prompts_;
    std::u16string sourceFolder_;
    std::array<std::int32_t, 9> swatches_{}; // rows 1 to 8, as PrtColors
    std::array<HBRUSH, 9> brushes_{};
    HWND focus_ = nullptr; // the control that had the focus when the dialog was deactivated
    bool closed_ = false;
    UINT dpi_ = kLayoutDpi; // the DPI its controls are laid out for
    bool accepted_ = false;
};

} // namespace tintora
