#include "UiPrompts.h"

#include <QApplication>
#include <QDialog>

namespace tintora {

namespace {

// The window under a modal one is activated again as soon as it closes: the desktop does it
// later or, without a window manager, not at all, and meanwhile a click on the window may only
// activate it.
void ActivateAgain(QWidget* parent) {
    QWidget* window = parent ? parent->window() : nullptr;
    if (!window || !window->isVisible()) return;
    window->raise();
    window->activateWindow();
}

} // namespace

void TUiPrompts::Beep() {
    QApplication::beep();
}

void TUiPrompts::MessageShow(QWidget* parent, const QString& text, QMessageBox::Icon icon) {
    QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.exec();
    ActivateAgain(parent);
}

int TUiPrompts::Exec(QDialog& dialog) {
    const int result = dialog.exec();
    ActivateAgain(dialog.parentWidget());
    return result;
}

bool TUiPrompts::Ask(QWidget* parent, const QString& question) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    const bool yes = box.exec() == QMessageBox::Yes;
    ActivateAgain(parent);
    return yes;
}

TUiPrompts& DefaultUiPrompts() {
    static TUiPrompts prompts;
    return prompts;
}

} // namespace tintora
