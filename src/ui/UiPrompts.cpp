#include "UiPrompts.h"

#include <QApplication>
#include <QDialog>

namespace tintora {

void TUiPrompts::Beep() {
    QApplication::beep();
}

void TUiPrompts::MessageShow(QWidget* parent, const QString& text, QMessageBox::Icon icon) {
    QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.exec();
}

int TUiPrompts::Exec(QDialog& dialog) {
    return dialog.exec();
}

TUiPrompts& DefaultUiPrompts() {
    static TUiPrompts prompts;
    return prompts;
}

} // namespace tintora
