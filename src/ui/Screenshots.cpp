// Renders the main window listing a folder of drawings, the settings dialog, and the result
// list of a batch in which some files could not be converted, into PNG files:
// tintora_screenshots SAMPLES_FOLDER OUTPUT_FOLDER. Run it offscreen.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdio>

#include "UiLook.h"
#include "UiPrompts.h"
#include "MainWindow.h"
#include "SettingsFile.h"
#include "SettingsDialog.h"
#include "FolderTree.h"

namespace {

void Settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Shows the result list long enough to photograph it, instead of waiting for a user.
class TShotPrompts : public tintora::TUiPrompts {
public:
    explicit TShotPrompts(QString file) : file_(std::move(file)) {}
    int Exec(QDialog& dialog) override {
        if (dialog.objectName() != QLatin1String("BatchResult")) return tintora::TUiPrompts::Exec(dialog);
        dialog.show();
        Settle(500);
        saved = dialog.grab().save(file_);
        dialog.hide();
        return QDialog::Accepted;
    }
    bool saved = false;

private:
    QString file_;
};

// A folder with two drawings that convert and four files that do not.
QString FailingBatchFolder(const QDir& home, const QString& samples) {
    const QString folder = home.filePath(QStringLiteral("図面"));
    QDir().mkpath(folder);
    QFile::copy(samples + QStringLiteral("/Test2.jww"), folder + QStringLiteral("/Test2.jww"));
    QFile::copy(samples + QStringLiteral("/サンプル.jww"), folder + QStringLiteral("/サンプル.jww"));
    QFile whole(samples + QStringLiteral("/Test1.jww"));
    QFile cut(folder + QStringLiteral("/途中まで.jww"));
    if (whole.open(QIODevice::ReadOnly) && cut.open(QIODevice::WriteOnly)) cut.write(whole.read(6000));
    for (const char* name : {"古い図面.jww", "打合せメモ.txt", "外観.png"}) {
        QFile other(folder + QLatin1Char('/') + QString::fromUtf8(name));
        if (other.open(QIODevice::WriteOnly)) other.write(QByteArray(300, 'x'));
    }
    return folder;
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

    // The window reads its settings where it is told the user keeps them.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tintora-screenshots-XXXXXX"));
    tintora::TSettingsData settings;
    settings.FormWidth = 1280;
    settings.FormHeight = 640;
    settings.PanelWidth = 220;
    settings.preFolder = samples.toStdU16String();
    settings.ColumnWidths = {170, 44, 150, 130, 64, 44};
    // Pen 2 to blue: the site plan, which prints in colour, shows the change in the preview.
    settings.Colors.PrtColorMode = 1;
    settings.Colors.PrtColors[2] = 0xD07000;
    const std::filesystem::path folder(home.path().toStdU16String());
    const std::filesystem::path exe = folder / "tintora";
    const tintora::TUserFolders user{folder / "config", folder / "cache"};
    tintora::DesktopSettingsSave(tintora::DesktopPlaces(exe, user), settings);

    TShotPrompts prompts(QDir(output).filePath(QStringLiteral("batch-result.png")));
    tintora::TMainWindow form1(&prompts, QString::fromStdU16String(exe.u16string()));
    form1.User = user;
    form1.show();
    Settle(2500);
    form1.Splitter->setSizes({220, 600, 460});
    int site = 3;
    for (std::size_t row = 0; row < form1.Model.Rows().size(); ++row)
        if (form1.Model.Rows()[row].Caption == u"敷地図.jww") site = static_cast<int>(row);
    form1.FileList->selectRow(site);
    Settle(1000);
    form1.FolderTree->hwndTree()->setFocus();
    Settle(300);
    const bool mainSaved = form1.grab().save(QDir(output).filePath(QStringLiteral("main-window.png")));

    form1.SettingsDialog->show();
    Settle(500);
    const bool dialogSaved =
        form1.SettingsDialog->grab().save(QDir(output).filePath(QStringLiteral("settings-dialog.png")));
    form1.SettingsDialog->hide();

    const QString failing = FailingBatchFolder(QDir(home.path()), samples);
    const QString out = QDir(home.path()).filePath(QStringLiteral("出力"));
    QDir().mkpath(out);
    form1.Model.OutputFolder = out.toStdU16String();
    form1.FileListMake(failing);
    form1.FileList->selectAll();
    form1.OnStartBatch();
    for (int waited = 0; form1.Model.BatchRunning() && waited < 200; ++waited)
        Settle(50);
    form1.close();
    if (!mainSaved || !dialogSaved || !prompts.saved) {
        std::fprintf(stderr, "tintora_screenshots: the pictures could not be written to %s\n", argv[2]);
        return 1;
    }
    return 0;
}
