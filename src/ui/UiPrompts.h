#pragma once

// Everything a handler does that waits for the user or makes a sound: message boxes, the
// beep and modal dialogs. Tests put a recording version in its place, so nothing blocks.

#include <QMessageBox>
#include <QString>

class QDialog;
class QWidget;

namespace tintora {

class TUiPrompts {
public:
    virtual ~TUiPrompts() = default;
    virtual void Beep();
    // A message box with one OK button, titled with the application's title.
    virtual void MessageShow(QWidget* parent, const QString& text, QMessageBox::Icon icon);
    // Runs the dialog modally; QDialog::Accepted or QDialog::Rejected.
    virtual int Exec(QDialog& dialog);
    // A question with the buttons Yes and No, titled with the application's title; true for Yes.
    virtual bool Ask(QWidget* parent, const QString& question);
};

// The real message boxes, beep and dialogs.
TUiPrompts& DefaultUiPrompts();

} // namespace tintora
