// Renders the main window listing a folder of drawings, and the settings dialog, into two
// PNG files: tintora_screenshots SAMPLES_FOLDER OUTPUT_FOLDER. Run it offscreen.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeView>

#include <cstdio>

#include "Func_2.h"
#include "TempFolder.h"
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
    tintora::TTempFolder home("tintora-screenshots-");
    tintora::TSettingsData settings;
    settings.FormWidth = 1280;
    settings.FormHeight = 640;
    settings.PanelWidth = 220;
    settings.preFolder = samples.toStdU16String();
    settings.ColumnWidths = {170, 44, 150, 130, 64, 44};
    // Pen 2 to blue: the site plan, which prints in colour, shows the change in the preview.
    settings.Colors.PrtColorMode = 1;
    settings.Colors.PrtColors[2] = 0xD07000;
    const auto exe = home.path() / "tintora";
    tintora::SettingsFileOut(tintora::SettingsFileName(exe), settings);

    tintora::TForm1 form1(nullptr, QString::fromStdU16String(tintora::TextFromPath(exe)));
    form1.show();
    Settle(2500);
    form1.Splitter1->setSizes({220, 600, 460});
    const auto site = form1.ListView1->findItems(QStringLiteral("敷地図.jww"), Qt::MatchExactly);
    form1.ListView1->selectRow(site.isEmpty() ? 3 : site.front()->row());
    Settle(1000);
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
