#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <fstream>
#include <iterator>
#include <memory>

#include "JwwUnit.h"
#include "UiTestSupport.h"
#include "Unit1.h"
#include "Unit1Convert.h"
#include "Unit1Settings.h"
#include "Unit2.h"
#include "plExplorerFolderTree.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;

// A main window whose executable, settings file and work folder live in a temporary folder.
struct TWindowFixture {
    TTempFolder home{"tintora-window-"};
    fs::path exe = home.path() / "tintora";
    TRecordingPrompts prompts;
    std::unique_ptr<TForm1> form;

    void WriteSettings(const TSettingsData& settings) const {
        QVERIFY(SettingsFileOut(SettingsFileName(exe), settings));
    }
    TForm1& Start() {
        form = std::make_unique<TForm1>(&prompts, Q(exe));
        form->show();
        return *form;
    }
};

class TestMainWindow : public QObject {
    Q_OBJECT

    static QString Dir(const fs::path& p) { return QDir::toNativeSeparators(Q(fs::canonical(p))); }

    static int RowOf(const TForm1& form, const QString& name) {
        for (int row = 0; row < form.ListView1->rowCount(); ++row)
            if (form.ListView1->item(row, 0)->text() == name) return row;
        return -1;
    }
    static QStringList Column(const TForm1& form, int column) {
        QStringList texts;
        for (int row = 0; row < form.ListView1->rowCount(); ++row)
            texts << form.ListView1->item(row, column)->text();
        return texts;
    }
    static void SelectNames(TForm1& form, const QStringList& names) {
        form.ListView1->clearSelection();
        for (int row = 0; row < form.ListView1->rowCount(); ++row)
            if (names.contains(form.ListView1->item(row, 0)->text()))
                form.ListView1->selectionModel()->select(form.ListView1->model()->index(row, 0),
                                                         QItemSelectionModel::Select |
                                                             QItemSelectionModel::Rows);
    }
    static void ClickHeader(TForm1& form, int column) {
        QHeaderView* header = form.ListView1->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }
    // What the user does: pick the folder in the tree.
    static void UserSelects(TForm1& form, const fs::path& folder) {
        TplExplorerFolderTree& tree = *form.plExplorerFolderTree1;
        const QModelIndex index = tree.Model()->index(Q(fs::canonical(folder)));
        QVERIFY(index.isValid());
        tree.hwndTree()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    static void ChooseFileKind(TForm1& form, int index) {
        form.ComboBox1->setCurrentIndex(index);
        emit form.ComboBox1->activated(index);
    }

    QList<QUrl> opened_;

public slots:
    void openUrl(const QUrl& url) { opened_ << url; }

private slots:
    void firstStartWithoutSettingsFile() {
        TWindowFixture f;
        TForm1& form = f.Start();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("Tintora Ver.1.10"));
        QVERIFY(!form.windowIcon().isNull());
        QCOMPARE(form.pos(), QPoint(64, 64));
        QCOMPARE(form.size(), QSize(600, 520));
        QCOMPARE(form.Panel1->width(), 200);
        for (int column = 0; column < 6; ++column)
            QCOMPARE(form.ListView1->columnWidth(column), 80);
        QCOMPARE(form.ComboBox1->currentIndex(), 0);
        QCOMPARE(form.ListView1->rowCount(), 0);
        QCOMPARE(form.StatusBarText(), QStringLiteral("ファイル検索中です"));
        QCOMPARE(form.Label1->text(), QStringLiteral("参照フォルダ："));
        QCOMPARE(form.Edit1->text(), QString());
        QCOMPARE(form.plExplorerFolderTree1->RootFolder(), QString());
        QCOMPARE(form.plExplorerFolderTree1->SelectFolder(), QString());
        QVERIFY(form.Timer1->isActive());
        QCOMPARE(form.Timer1->interval(), 200);
        QCOMPARE(form.Sort.Sort1, -1);
        QCOMPARE(form.Colors.PrtColorMode, 0);
        QVERIFY(form.Documents);
        QCOMPARE(form.WorkFolder, f.home.path() / "TEMP");
        QVERIFY(fs::is_directory(form.WorkFolder));
        QCOMPARE(form.Form2->pos(), QPoint(64, 64));
    }

    void componentsByName() {
        TWindowFixture f;
        TForm1& form = f.Start();
        struct Expect {
            const char* name;
            const char* caption;
            QRect geometry; // empty: not checked
        };
        const Expect controls[] = {
            {"Button1", "保存先フォルダ", {2, 27, 105, 25}},
            {"Button2", "変換設定(&S)", {311, 2, 106, 36}},
            {"ButtonT", "変換 (&T)", {423, 2, 106, 46}},
            {"ButtonX", "終了 (&X)", {423, 51, 106, 25}},
            {"Label2", "ファイルの種類：", {}},
            {"Label3", "※変換対象は", {}},
            {"Label4", "JWWのみ", {}},
        };
        for (const Expect& e : controls) {
            QWidget* w = form.findChild<QWidget*>(QLatin1String(e.name));
            QVERIFY2(w, e.name);
            const QString text = qobject_cast<QPushButton*>(w) ? static_cast<QPushButton*>(w)->text()
                                                               : static_cast<QLabel*>(w)->text();
            QCOMPARE(text, QString::fromUtf8(e.caption));
            if (!e.geometry.isEmpty()) QCOMPARE(w->geometry(), e.geometry);
        }
        QCOMPARE(form.findChild<QLabel*>(QStringLiteral("Label3"))->pos(), QPoint(312, 40));
        QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("Edit1"))->geometry(), QRect(2, 52, 303, 24));
        QVERIFY(form.Edit1->isReadOnly());
        QCOMPARE(form.ComboBox1->geometry(), QRect(107, 2, 198, 24));
        QCOMPARE(form.ComboBox1->count(), 6);
        QCOMPARE(form.ComboBox1->itemText(1), QStringLiteral("Jw_cad ファイル (*.jw?)"));
        QCOMPARE(form.Panel3->height(), 80);
        QCOMPARE(form.Label1->height(), 16);
        QCOMPARE(form.StatusBar1->height(), 19);
        QCOMPARE(form.ListView1->horizontalHeaderItem(4)->text(), QStringLiteral("サイズ"));
        QCOMPARE(form.ListView1->horizontalHeaderItem(5)->text(), QStringLiteral("Ver."));
        for (const char* name : {"Panel1", "Panel2", "Splitter1", "StatusBar1", "ListView1", "Timer1",
                                 "BrowseForFolder1", "plExplorerFolderTree1", "Form2"})
            QVERIFY2(form.findChild<QObject*>(QLatin1String(name)), name);
        QCOMPARE(form.BrowseForFolder1->windowTitle(),
                 QStringLiteral("変換後のファイルを保存するフォルダを指定して下さい"));
    }

    void folderSelectedInTreeIsListed() {
        TINTORA_REQUIRE_SAMPLES();
        TWindowFixture f;
        const fs::path folder = f.home.path() / "図面";
        CopySamples(folder, {"Test2.jww", "out1_in2.jww"});
        WriteBytes(folder / "note.txt", 5);
        TForm1& form = f.Start();
        QElapsedTimer clock;
        clock.start();
        UserSelects(form, folder);
        const QString path = Dir(folder);
        QTRY_COMPARE_WITH_TIMEOUT(form.Label1->text(), QStringLiteral("参照フォルダ：") + path, 2000);
        QVERIFY2(clock.elapsed() < 1000, "the polling follows the tree within about 200 ms");
        QCOMPARE(form.preFolder, path);
        QCOMPARE(form.ListView1->rowCount(), 3);
        QCOMPARE(form.StatusBarText(), QStringLiteral("ファイル検索しました（ファイル数：3）"));
        const int test2 = RowOf(form, QStringLiteral("Test2.jww"));
        QVERIFY(test2 >= 0);
        QCOMPARE(form.ListView1->item(test2, 1)->text(), QStringLiteral(".jww"));
        QCOMPARE(form.ListView1->item(test2, 4)->text(), QStringLiteral("19539"));
        QCOMPARE(form.ListView1->item(test2, 5)->text(), QStringLiteral("600"));
        QVERIFY(!form.ListView1->item(test2, 2)->text().isEmpty());
        const int note = RowOf(form, QStringLiteral("note.txt"));
        QCOMPARE(form.ListView1->item(note, 5)->text(), QString());
        QVERIFY(form.Timer1->isActive());
    }

    void storedFolderAndFileKindFilter() {
        TWindowFixture f;
        const fs::path folder = f.home.path() / "src";
        for (const char* name : {"a.jww", "b.JWW", "c.jws", "d.txt"})
            WriteBytes(folder / name, 10);
        WriteBytes(folder / ".hidden", 1);
        fs::create_directories(folder / "sub.jww");
        TSettingsData settings;
        settings.preFolder = TextFromPath(folder);
        f.WriteSettings(settings);
        TForm1& form = f.Start();
        QCOMPARE(form.Label1->text(), QStringLiteral("参照フォルダ：") + Q(folder));
        QCOMPARE(form.plExplorerFolderTree1->pidlSelectFolder(), Q(fs::canonical(folder)));
        QCOMPARE(form.plExplorerFolderTree1->SelectFolder(), QString());
        QStringList all = Column(form, 0);
        all.sort();
        QCOMPARE(all, (QStringList{".hidden", "a.jww", "b.JWW", "c.jws", "d.txt"}));

        ChooseFileKind(form, 2);
        QStringList drawings = Column(form, 0);
        drawings.sort();
        QCOMPARE(drawings, (QStringList{"a.jww", "b.JWW"}));
        QCOMPARE(form.StatusBarText(), QStringLiteral("ファイル検索しました（ファイル数：2）"));

        fs::remove_all(folder);
        ChooseFileKind(form, 0);
        QCOMPARE(form.ListView1->rowCount(), 0);
        QCOMPARE(form.StatusBarText(), QStringLiteral("ファイル検索中です"));
        QVERIFY(form.Timer1->isActive());
    }

    void sortingBySizeAndVersion() {
        TINTORA_REQUIRE_SAMPLES();
        TWindowFixture f;
        const fs::path folder = f.home.path() / "src";
        CopySamples(folder, {"Test2.jww", "out1_in2.jww"});
        WriteBytes(folder / "a.txt", 1200);
        WriteBytes(folder / "b.txt", 900);
        TSettingsData settings;
        settings.preFolder = TextFromPath(folder);
        f.WriteSettings(settings);
        TForm1& form = f.Start();
        SelectNames(form, {"a.txt"});

        ClickHeader(form, 4);
        QCOMPARE(Column(form, 4), (QStringList{"19539", "17809", "1200", "900"}));
        ClickHeader(form, 4);
        QCOMPARE(Column(form, 4), (QStringList{"900", "1200", "17809", "19539"}));
        QCOMPARE(form.Sort.Sort2, 0);
        // Another column after two clicks: the direction turns again, to descending.
        ClickHeader(form, 5);
        QCOMPARE(Column(form, 5), (QStringList{"700", "600", "", ""}));
        QCOMPARE(form.Sort.Sort1, 5);
        QCOMPARE(form.Sort.Sort2, 1);
        ClickHeader(form, 0);
        QCOMPARE(Column(form, 0), (QStringList{"a.txt", "b.txt", "out1_in2.jww", "Test2.jww"}));
        // The selection follows its item through the sorts.
        const QModelIndexList selected = form.ListView1->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(form.ListView1->item(selected.first().row(), 0)->text(), QStringLiteral("a.txt"));
    }

    void wholeSizesAndUndecodableMemoBytes() {
        TWindowFixture f;
        const fs::path folder = f.home.path() / "src";
        fs::create_directories(folder);
        // Sparse files past 32 bits, and a drawing whose memo holds bytes code page 932 cannot decode.
        for (const auto& [name, size] :
             {std::pair<const char*, std::uintmax_t>{"four.bin", (4ull << 30) + 1000},
              {"three.bin", 3ull << 30},
              {"small.bin", 1000}}) {
            WriteBytes(folder / name, 0);
            fs::resize_file(folder / name, size);
        }
        TJwwData doc;
        doc.DataInit();
        doc.SettingsTablesInit();
        doc.Enthd.strMemo = u"MEMO012345";
        QVERIFY(doc.FileOut(folder / "memo.jww", 600));
        std::ifstream in(folder / "memo.jww", std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        in.close();
        const std::size_t at = bytes.find("MEMO012345");
        QVERIFY(at != std::string::npos);
        bytes.replace(at, 10,
                      "A\x85\x40"
                      "B\x80"
                      "C\xA0"
                      "D\xFD"
                      "E");
        QVERIFY(WriteFileReplacing(folder / "memo.jww", bytes));
        TSettingsData settings;
        settings.preFolder = TextFromPath(folder);
        f.WriteSettings(settings);
        TForm1& form = f.Start();

        QCOMPARE(form.ListView1->item(RowOf(form, QStringLiteral("memo.jww")), 2)->text(),
                 QStringLiteral("A・B・C・D・E"));
        const QString memoSize = QString::number(fs::file_size(folder / "memo.jww"));
        ClickHeader(form, 4);
        QCOMPARE(Column(form, 4), (QStringList{"4294968296", "3221225472", memoSize, "1000"}));
        ClickHeader(form, 4);
        QCOMPARE(Column(form, 0), (QStringList{"small.bin", "memo.jww", "three.bin", "four.bin"}));
    }

    void doubleClickMessagesAndOpening() {
        TWindowFixture f;
        TForm1& form = f.Start();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
        const std::shared_ptr<void> unset(
            nullptr, [](void*) { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
        opened_.clear();
        // A user's double-click: the first press selects, the second comes as the double-click.
        const auto doubleClick = [&](QPoint at) {
            QTest::mouseClick(form.ListView1->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(form.ListView1->viewport(), Qt::LeftButton, {}, at);
        };
        const auto doubleClickBelowItems = [&] {
            doubleClick(QPoint(10, form.ListView1->viewport()->height() - 5));
        };

        doubleClickBelowItems();
        QCOMPARE(f.prompts.beeps, 1);
        QCOMPARE(f.prompts.messages.size(), std::size_t(1));
        QCOMPARE(f.prompts.messages[0].text, QStringLiteral("参照フォルダを指定して下さい。"));
        QCOMPARE(f.prompts.messages[0].icon, QMessageBox::Critical);
        QCOMPARE(form.StatusBarText(), QStringLiteral("参照フォルダを指定して下さい。"));

        form.preFolder = Q(f.home.path() / "gone");
        doubleClickBelowItems();
        QCOMPARE(f.prompts.messages.back().text, QStringLiteral("参照フォルダが存在しません。"));
        QCOMPARE(form.StatusBarText(), QStringLiteral("参照フォルダが存在しません。"));

        const fs::path folder = f.home.path() / "src";
        WriteBytes(folder / "plan.txt", 3);
        WriteBytes(folder / "other.txt", 3);
        form.preFolder = Q(folder);
        form.FileListMake(form.preFolder);
        QCOMPARE(form.ListView1->rowCount(), 2);
        doubleClickBelowItems();
        QCOMPARE(f.prompts.messages.back().text, QStringLiteral("ファイルを指示して下さい。"));
        QCOMPARE(f.prompts.messages.size(), std::size_t(3));
        QCOMPARE(f.prompts.beeps, 1);
        QVERIFY(opened_.isEmpty());

        const int row = RowOf(form, QStringLiteral("plan.txt"));
        const QRect rect = form.ListView1->visualItemRect(form.ListView1->item(row, 0));
        doubleClick(rect.center());
        QCOMPARE(f.prompts.messages.size(), std::size_t(3));
        QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(Q(folder / "plan.txt"))});
        QCOMPARE(form.StatusBarText(),
                 QStringLiteral("ファイル「") + Q(folder / "plan.txt") + QStringLiteral("」"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    void batchChecksTheOutputFolderFirst_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << ""
                               << "保存先フォルダを指示して下さい。";
        QTest::newRow("missing") << "missing"
                                 << "保存先フォルダが存在しません。";
        QTest::newRow("source") << "src"
                                << "保存先フォルダは参照フォルダと同じにしないで下さい。";
    }
    void batchChecksTheOutputFolderFirst() {
        QFETCH(QString, output);
        QFETCH(QString, message);
        TWindowFixture f;
        const fs::path folder = f.home.path() / "src";
        WriteBytes(folder / "x.jww", 10);
        TSettingsData settings;
        settings.preFolder = TextFromPath(folder);
        if (!output.isEmpty()) settings.OutputFolder = TextFromPath(f.home.path() / output.toStdU16String());
        f.WriteSettings(settings);
        TForm1& form = f.Start();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        SelectNames(form, {"x.jww"});
        form.ListView1->setFocus();
        const QString status = form.StatusBarText();
        QTest::mouseClick(form.ButtonT, Qt::LeftButton);
        QCOMPARE(f.prompts.messages.size(), std::size_t(1));
        QCOMPARE(f.prompts.messages[0].text, message);
        QCOMPARE(QApplication::focusWidget(), form.Button1);
        QCOMPARE(form.StatusBarText(), status);
        QVERIFY(!fs::exists(folder / "x.BAK"));
    }

    void batchConvertsSelectedDrawings() {
        TINTORA_REQUIRE_SAMPLES();
        TWindowFixture f;
        const fs::path source = f.home.path() / "src", output = f.home.path() / "out";
        const std::vector<std::string> drawings = {"Test2.jww", "out1_in2.jww", "サンプル.jww",
                                                   "2blocks.jww"};
        CopySamples(source, drawings);
        CopySamples(source, {"3blocks.jww"}); // listed, not selected
        WriteBytes(source / "notes.txt", 4);
        WriteBytes(output / "Test2.jww", 7); // an earlier output, kept as Test2.BAK
        TSettingsData settings;
        settings.preFolder = TextFromPath(source);
        settings.OutputFolder = TextFromPath(output);
        settings.Colors.PrtColorMode = 1;
        for (int k = 1; k <= 8; ++k)
            settings.Colors.PrtColors[static_cast<std::size_t>(k)] = 0x102030 + k;
        f.WriteSettings(settings);
        TForm1& form = f.Start();
        SelectNames(form, {"Test2.jww", "out1_in2.jww", "サンプル.jww", "2blocks.jww", "notes.txt"});
        QSignalSpy progress(form.ProgressBar1, &QProgressBar::valueChanged);
        QSignalSpy status(form.StatusBar1, &QStatusBar::messageChanged);

        QTest::mouseClick(form.ButtonT, Qt::LeftButton);

        QCOMPARE(f.prompts.messages.size(), std::size_t(1));
        QCOMPARE(f.prompts.messages[0].text,
                 QStringLiteral(
                     "このファイル拡張子（種類）の変換には対応していません。\r\nファイル名：notes.txt\r\n"
                     "\u3000\u3000拡張子：.txt"));
        QCOMPARE(form.StatusBarText(), QStringLiteral("4個のファイルを変換しました。"));
        const QString converting = QStringLiteral("ファイル「") + Q(source / "Test2.jww") +
                                   QStringLiteral("」→「") + Q(output / "Test2.jww") +
                                   QStringLiteral("」変換中です。");
        bool seen = false;
        for (const QList<QVariant>& args : status)
            seen = seen || args.at(0).toString() == converting;
        QVERIFY(seen);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().at(0).toInt(), 5);
        QVERIFY(form.ProgressBar1->isHidden());

        for (const std::string& name : drawings) {
            TJwwData out;
            const fs::path written = output / fs::path(std::u8string(name.begin(), name.end()));
            QVERIFY2(out.FileIn(written), name.c_str());
            for (int k = 1; k <= 8; ++k)
                QCOMPARE(out.EntCol[static_cast<std::size_t>(k)].aPrtPenColor, 0x102030 + k);
        }
        QVERIFY(!fs::exists(output / "3blocks.jww"));
        QVERIFY(!fs::exists(output / "notes.txt"));
        QCOMPARE(fs::file_size(output / "Test2.BAK"), std::uintmax_t(7));
        QVERIFY(fs::is_empty(form.WorkFolder));
    }

    void settingsWrittenAtCloseAndRestored() {
        TWindowFixture f;
        const fs::path folder = f.home.path() / "図面フォルダ";
        const fs::path output = f.home.path() / "出力";
        fs::create_directories(folder);
        fs::create_directories(output);
        {
            TForm1& form = f.Start();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            form.move(30, 40);
            form.resize(700, 480);
            form.Splitter1->setSizes({260, 440});
            form.ComboBox1->setCurrentIndex(3);
            for (int column = 0; column < 6; ++column)
                form.ListView1->setColumnWidth(column, 50 + column);
            form.Edit1->setText(Q(output));
            form.Form2->move(100, 120);
            form.Colors.PrtColorMode = 2;
            form.Colors.PrtColors[3] = 0x123456;
            UserSelects(form, folder);
            QTRY_COMPARE(form.preFolder, Dir(folder));
            QTest::mouseClick(form.ButtonX, Qt::LeftButton);
            QVERIFY(!form.isVisible());
            QVERIFY(!form.Documents);
        }
        QVERIFY(!fs::exists(f.home.path() / "TEMP"));
        QVERIFY(fs::exists(f.home.path() / "tintora.dat"));

        TForm1& again = f.Start();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.pos(), QPoint(30, 40));
        QCOMPARE(again.size(), QSize(700, 480));
        QCOMPARE(again.Panel1->width(), 260);
        QCOMPARE(again.ComboBox1->currentIndex(), 3);
        for (int column = 0; column < 6; ++column)
            QCOMPARE(again.ListView1->columnWidth(column), 50 + column);
        QCOMPARE(again.Edit1->text(), Q(output));
        QCOMPARE(again.Form2->pos(), QPoint(100, 120));
        QCOMPARE(again.Colors.PrtColorMode, 2);
        QCOMPARE(again.Colors.PrtColors[3], 0x123456);
        QCOMPARE(again.preFolder, Dir(folder));
        QCOMPARE(again.Label1->text(), QStringLiteral("参照フォルダ：") + Dir(folder));
        QCOMPARE(again.BrowseForFolder1->directory().absolutePath(), QDir(Q(output)).absolutePath());
    }

    void settingsDialogStopsThePolling() {
        TWindowFixture f;
        const fs::path folder = f.home.path() / "after";
        fs::create_directories(folder);
        TForm1& form = f.Start();
        bool checked = false;
        f.prompts.onExec = [&](QDialog& dialog) {
            checked = dialog.objectName() == QStringLiteral("Form2") && !form.Timer1->isActive() &&
                      !form.plExplorerFolderTree1->IdlePumping();
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        QVERIFY(checked);
        QVERIFY(form.Timer1->isActive());
        QVERIFY(form.plExplorerFolderTree1->IdlePumping());
        UserSelects(form, folder);
        QTRY_COMPARE(form.preFolder, Dir(folder));
    }

    void outputFolderBrowser() {
        TWindowFixture f;
        const fs::path chosen = f.home.path() / "chosen";
        fs::create_directories(chosen);
        TForm1& form = f.Start();
        f.prompts.onExec = [](QDialog&) { return int(QDialog::Rejected); };
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(f.prompts.dialogs, std::vector<QString>{QStringLiteral("BrowseForFolder1")});
        QCOMPARE(form.Edit1->text(), QString());

        f.prompts.onExec = [&](QDialog& d) {
            static_cast<QFileDialog&>(d).selectFile(Q(chosen));
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(form.Edit1->text(), QDir::toNativeSeparators(Q(chosen)));
    }
};

TINTORA_UI_TEST_MAIN(TestMainWindow)
#include "MainWindowTest.moc"
