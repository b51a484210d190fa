#pragma once

// The settings dialog: the colour mode and the eight printer colours of pens 1 to 8.

#include <QDialog>

#include <QString>

#include <array>
#include <cstdint>
#include <string>

#include "ColourSettings.h"

class QCheckBox;
class QColorDialog;
class QFileDialog;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tintora {

class TMainWindowModel;
class TUiPrompts;

class TSettingsDialog : public QDialog {
    Q_OBJECT
public:
    // Works on the colour settings of the window model, which only OK changes.
    explicit TSettingsDialog(TMainWindowModel& model, TUiPrompts* prompts = nullptr, QWidget* parent = nullptr);

    QLabel* IntroLabel = nullptr;
    QLabel* SxfNoteLabel = nullptr;
    QRadioButton* MonochromeMode = nullptr;
    QLabel* MonochromeNote = nullptr;
    QRadioButton* ChosenColoursMode = nullptr;
    QRadioButton* DrawingSettingMode = nullptr;
    QPushButton* JwwDefaults = nullptr;
    QPushButton* ColoursFromDrawing = nullptr;
    QLabel* OutputVersionLabel = nullptr;             // "出力バージョン"
    QComboBox* OutputVersion = nullptr; // the output version, in the order of OutputVersionChoices
    QCheckBox* MergePdf = nullptr;      // "PDF出力" writes one merged PDF instead of one per drawing
    QCheckBox* PrintOwnColours = nullptr; // "印刷" in each drawing's own printer colours
    QWidget* ButtonBar = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QColorDialog* ColourPicker = nullptr;
    QFileDialog* DrawingChooser = nullptr;

    // Where "JWW図面ファイルから流用" starts looking: the main window's source folder.
    QString SourceFolder;

    void OnShow();
    void OnColourEditLeft(QLineEdit* sender);
    void OnPickPenColour(QPushButton* sender);
    void OnOk();
    void OnCancel();
    void OnJwwDefaults();
    void OnColoursFromDrawing();

    // The swatch colour of row k (1 to 8), 0x00BBGGRR.
    std::int32_t SwatchColor(int k) const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* Swatch(int k) const;
    QLineEdit* ColourEdit(int n) const;
    void RowSet(int k, std::int32_t colour);
    void SwatchSet(int k, std::int32_t colour);
    std::array<std::u16string, kDialogEdits> EditTexts() const;
    std::int32_t RowColor(int k) const;

    TMainWindowModel& model_;
    TUiPrompts& prompts_;
};

} // namespace tintora
