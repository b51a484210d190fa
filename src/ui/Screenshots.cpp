// Renders the main window listing a folder of drawings, and the settings dialog, into two
// PNG files: tintora_screenshots SAMPLES_FOLDER OUTPUT_FOLDER. Run it offscreen.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdio>

#include "UiLook.h"
#include "Unit1.h"
#include "Unit1Settings.h"
#include "Unit2.h"
#include "plExplorerFolderTree.h"

namespace {

void Settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tintora"));
    QApplication::setFont(tintora::UiFont());
    if (argc != 3) {
        std::fprintf(stderr, "usage: tintora_screenshots SAMPLES_FOLDER OUTPUT_FOLDER\n");
        return 2;
    }
    const QString samples = QFileInfo(QString::fromLocal8Bit(argv[1])).canonicalFilePath();
    const QString output = QString::fromLocal8Bit(argv[2]);
    if (samples.isEmpty() || !QDir().mkpath(output)) {
        std::fprintf(stderr, "tintora_screenshots: no folder %s, or %s cannot be made\n", argv[1], argv[2]);
        return 1;
    }

    // The window reads its settings beside the executable it is told it is.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tintora-screenshots-XXXXXX"));
    tintora::TSettingsData settings;
    settings.FormWidth = 900;
    settings.FormHeight = 520;
    settings.PanelWidth = 220;
    settings.preFolder = samples.toStdU16String();
    settings.ColumnWidths = {170, 44, 150, 130, 64, 44};
    const std::filesystem::path exe = std::filesystem::path(home.path().toStdU16String()) / "tintora";
    tintora::SettingsFileOut(tintora::SettingsFileName(exe), settings);

    tintora::TForm1 form1(nullptr, QString::fromStdU16String(exe.u16string()));
    form1.show();
    Settle(2500);
    form1.ListView1->selectRow(3);
    form1.plExplorerFolderTree1->hwndTree()->setFocus();
    Settle(300);
    const bool mainSaved = form1.grab().save(QDir(output).filePath(QStringLiteral("main-window.png")));

    form1.Form2->show();
    Settle(500);
    const bool dialogSaved =
        form1.Form2->grab().save(QDir(output).filePath(QStringLiteral("settings-dialog.png")));
    form1.Form2->hide();
    form1.close();
    if (!mainSaved || !dialogSaved) {
        std::fprintf(stderr, "tintora_screenshots: the pictures could not be written to %s\n", argv[2]);
        return 1;
    }
    return 0;
}
