#pragma once

// The settings dialog: the colour mode and the eight printer colours of pens 1 to 8.

#include <QDialog>

#include <QString>

#include <array>
#include <cstdint>
#include <string>

#include "Unit2Colors.h"

class QColorDialog;
class QFileDialog;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tintora {

class TForm1Model;
class TUiPrompts;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    // Works on the colour settings of the window model, which only OK changes.
    explicit TForm2(TForm1Model& model, TUiPrompts* prompts = nullptr, QWidget* parent = nullptr);

    QLabel* Panel2 = nullptr;
    QLabel* Label1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QLabel* Label2 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QPushButton* Button11 = nullptr;
    QPushButton* Button12 = nullptr;
    QLabel* Label6 = nullptr;             // "出力バージョン"
    QComboBox* ComboBoxVersion = nullptr; // the output version, in the order of OutputVersionChoices
    QWidget* Panel1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QColorDialog* ColorDialog1 = nullptr;
    QFileDialog* OpenDialog1 = nullptr;

    // Where "JWW図面ファイルから流用" starts looking: the main window's source folder.
    QString SourceFolder;

    void FormShow();
    void Edit1Exit(QLineEdit* sender);
    void Button3Click(QPushButton* sender);
    void Button1Click();
    void Button2Click();
    void Button11Click();
    void Button12Click();

    // The swatch colour of row k (1 to 8), 0x00BBGGRR.
    std::int32_t SwatchColor(int k) const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* LabelC(int k) const;
    QLineEdit* Edit(int n) const;
    void RowSet(int k, std::int32_t colour);
    void SwatchSet(int k, std::int32_t colour);
    std::array<std::u16string, kDialogEdits> EditTexts() const;
    std::int32_t RowColor(int k) const;

    TForm1Model& model_;
    TUiPrompts& prompts_;
};

} // namespace tintora
