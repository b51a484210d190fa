#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#ifndef _WIN32
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "UiLook.h"
#include "MainWindow.h"

#ifndef _WIN32
namespace {

int signalPipe[2] = {-1, -1};

void OnTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

// A request to end (the session closing, a service manager) closes the window as the user
// would, so the settings are written and the work folder is cleared.
void CloseOnTerminate(tintora::TMainWindow& window) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, notifier] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &byte, 1);
        notifier->setEnabled(false);
        window.CloseOnRequest();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

} // namespace
#endif

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tintora"));
    QApplication::setWindowIcon(tintora::TintoraIcon());
    QApplication::setFont(tintora::UiFont());
    // Qt's own dialogs (colour picker, folder and file choosers) speak Japanese like ours,
    // and take the Japanese locale for what they format themselves.
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QLocale::setDefault(japanese);
    QTranslator qtJapanese;
    if (qtJapanese.load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtJapanese);
    tintora::TMainWindow MainWindow;
#ifndef _WIN32
    CloseOnTerminate(MainWindow);
#endif
    MainWindow.show();
    return app.exec();
}
