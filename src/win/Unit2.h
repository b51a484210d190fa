#pragma once

// The settings dialog: the colour mode, the eight printer colours of pens 1 to 8 and the
// output version, over the colour settings of the main window's model, which only OK changes.

#include "WinControls.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "Unit2Colors.h"

namespace tintora {

class TForm1Model;
class TWinPrompts;

// The control IDs of the dialog. OK and cancel carry the IDs the keyboard's Enter and Esc send.
enum TForm2Id : int {
    kForm2Button1 = IDOK,
    kForm2Button2 = IDCANCEL,
    kForm2Panel2 = 301,
    kForm2Label1,
    kForm2RadioButton1, // the three radio buttons in a row: one group, checked by range
    kForm2RadioButton2,
    kForm2RadioButton3,
    kForm2Label2,
    kForm2Label3,
    kForm2Label4,
    kForm2Label5,
    kForm2Button11,
    kForm2Button12,
    kForm2Label6,
    kForm2ComboBoxVersion,
    kForm2Panel1,
    kForm2Button3 = 321,  // Button3 … Button10: 321 … 328, the buttons "線色１" … "線色８"
    kForm2LabelC1 = 331,  // LabelC1 … LabelC8: 331 … 338, the swatches
    kForm2Edit1 = 341,    // Edit1 … Edit24: 341 … 364, red, green and blue of each row
};

class TForm2 {
public:
    TForm2(TForm1Model& model, TWinPrompts& prompts);
    ~TForm2();
    TForm2(const TForm2&) = delete;
    TForm2& operator=(const TForm2&) = delete;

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
    HWND Panel2 = nullptr;
    HWND Label1 = nullptr;
    HWND RadioButton1 = nullptr;
    HWND Label2 = nullptr;
    HWND RadioButton2 = nullptr;
    HWND Label3 = nullptr;
    HWND Label4 = nullptr;
    HWND Label5 = nullptr;
    HWND Button11 = nullptr;
    HWND Button12 = nullptr;
    HWND Label6 = nullptr;           // "出力バージョン"
    HWND ComboBoxVersion = nullptr;  // the output version, in the order of OutputVersionChoices
    HWND RadioButton3 = nullptr;
    HWND Panel1 = nullptr;
    HWND Button1 = nullptr;
    HWND Button2 = nullptr;

    // The controls of the rows by their number: Button3 … Button10, LabelC1 … LabelC8, Edit1 … Edit24.
    HWND Button(int n) const;
    HWND LabelC(int k) const;
    HWND Edit(int n) const;
    // The swatch colour of row k (1 to 8), 0x00BBGGRR.
    std::int32_t SwatchColor(int k) const;

    void FormShow();
    void Button1Click();
    void Button2Click();
    void Button3Click(int tag);
    void Edit1Exit(int n);
    void Button11Click();
    void Button12Click();

private:
    friend LRESULT CALLBACK WindowProcOf<TForm2>(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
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

    TForm1Model& model_;
    TWinPrompts& prompts_;
    std::u16string sourceFolder_;
    std::array<std::int32_t, 9> swatches_{}; // rows 1 to 8, as PrtColors
    std::array<HBRUSH, 9> brushes_{};
    HWND focus_ = nullptr; // the control that had the focus when the dialog was deactivated
    bool closed_ = false;
    bool accepted_ = false;
};

} // namespace tintora
