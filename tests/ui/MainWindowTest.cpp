/*
 * Starts real main windows on a temporary home folder, works them with clicks, keys and tree
 * selections, and checks the widgets, the model and the files left on disk. Settings have to be
 * written before the window starts, because it takes its folders and is shown in one step. Dialogs
 * and messages go to a recording object whose onExec hook gives the user's answer, so a test sets
 * the hook before the click that opens the dialog. Batches and folder changes go on after the
 * click returns; tests wait for them with the event loop running and only then compare results.
 * List helpers read through the view's model, so rows come in the order shown.
 */
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QScrollBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

#include "JwwDocument.h"
#include "PrintTestSupport.h"
#include "UiTestSupport.h"
#include "MainWindow.h"
#include "WindowLayout.h"
#include "BatchResultWindow.h"
#include "SettingsFile.h"
#include "SettingsDialog.h"
#include "FolderTree.h"
#include "PreviewPane.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;

// A main window whose executable and user's folders (settings file, work folder) live in a
// temporary folder.
struct TWindowFixture {
    // The order of the members matters. exe, user and settingsFile are computed from the ones
    // above them, and destruction runs the other way: the window goes first, then the prompts it
    // points to, and last the folder on disk that both were using.
    TTempFolder home{"tintora-window-"};
    // Only a path: the fixture makes no file there. The window gets it in its constructor, so a
    // test that wants another program folder assigns it before Start().
    fs::path exe = home.path() / "tintora";
    // Neither folder exists yet when the fixture is built. WriteSettings() makes the first one; a
    // test that skips it sees the start of a user without settings.
    TUserFolders user{home.path() / "config" / "tintora", home.path() / "cache" / "tintora"};
    // Worked out once, when the fixture is built. A test that assigns user.Settings later leaves
    // this path pointing to the first folder.
    fs::path settingsFile = user.Settings / "tintora.dat";
    // Shared by all windows started from one fixture, so its lists of messages and dialogs go on
    // growing over a second Start() unless the test clears them.
    TRecordingPrompts prompts;
    std::unique_ptr<TMainWindow> form;

    // Call it before Start(); a window already shown has its settings. A failed QVERIFY in here
    // marks the test as failed but returns from this helper only, and the calling test goes on.
    void WriteSettings(const TSettingsData& settings) const {
        fs::create_directories(user.Settings);
        QVERIFY(SettingsFileOut(settingsFile, settings));
    }
    // May be called again to play the next run of the program. The new window is built first, then
    // the assignment destroys the previous one, so a reference from an earlier Start() must not be
    // used afterwards.
    TMainWindow& Start() {
        form = std::make_unique<TMainWindow>(&prompts, Q(exe));
        // The constructor has not seen these folders, only the path of the program. They have to
        // be in place before show(), or the window would come up without the test's settings and
        // work folder.
        form->User = user;
        form->show();
        return *form;
    }
};

// Qt Test runs the private slots that take no arguments as tests, and a slot ending in _data fills
// the table for the test of the same name. Helpers with parameters may therefore stand among the
// slots without being run. Tests that need a window build their own fixture; what they share is
// opened_ and the application's globals, such as the clipboard and the URL handler.
class TestMainWindow : public QObject {
    Q_OBJECT

    static QString Dir(const fs::path& p) { return QDir::toNativeSeparators(Q(fs::canonical(p))); }

    // What the list view shows.
    static int RowCount(const TMainWindow& form) { return form.FileList->model()->rowCount(); }
    // Reads the display role, the text the view paints, so sizes and versions are compared as
    // strings: a size of 19539 is "19539".
    static QString Cell(const TMainWindow& form, int row, int column) {
        return form.FileList->model()->index(row, column).data().toString();
    }
    // Compares whole names with regard to case and gives the first match, or -1 when there is
    // none. The row holds only until the next sort or listing, so look it up again after either.
    static int RowOf(const TMainWindow& form, const QString& name) {
        for (int row = 0; row < RowCount(form); ++row)
            if (Cell(form, row, 0) == name) return row;
        return -1;
    }
    // Rows come in the order shown, which is what the sort tests compare. A test that cares only
    // about which files are listed sorts the result first.
    static QStringList Column(const TMainWindow& form, int column) {
        QStringList texts;
        for (int row = 0; row < RowCount(form); ++row)
            texts << Cell(form, row, column);
        return texts;
    }
    // Replaces the selection. Names missing from the list are passed over without a failure, so a
    // misspelt one shows up only in a later count. The Rows flag is needed because selectedRows()
    // reports a row only when all its columns are selected; with column 0 alone it would return
    // nothing.
    static void SelectNames(TMainWindow& form, const QStringList& names) {
        form.FileList->clearSelection();
        for (int row = 0; row < RowCount(form); ++row)
            if (names.contains(Cell(form, row, 0)))
                form.FileList->selectionModel()->select(form.FileList->model()->index(row, 0),
                                                         QItemSelectionModel::Select |
                                                             QItemSelectionModel::Rows);
    }
    // Every control of the window lies inside its client area, at a size of its own.
    static void EveryControlShows(TMainWindow& form) {
        // The preview is not in this list, since its pane may be folded to a width of 0 in a
        // window that is otherwise in order.
        for (QWidget* w : std::initializer_list<QWidget*>{
                 form.SourceFolderLabel, form.FileKindLabel, form.FileKindFilter, form.ChooseOutputFolder, form.OutputFolder, form.OpenSettings,
                 form.TargetNoteLabel, form.TargetKindLabel, form.StartBatch, form.Quit, form.StopBatch, form.StartPdf, form.StartPrint, form.FileList,
                 form.FolderTree, form.StatusBar}) {
            // The controls sit in nested panels, and geometry() is relative to the parent. mapTo()
            // brings each one into the window's own coordinates, the same ones form.rect() uses.
            const QRect r(w->mapTo(&form, QPoint(0, 0)), w->size());
            QVERIFY2(form.rect().contains(r), qPrintable(w->objectName()));
            // isVisible() stays true for a widget squeezed to nothing or clipped by its parent;
            // the region that can still be painted is empty then, so both are asked.
            QVERIFY2(w->isVisible() && !w->visibleRegion().isEmpty(), qPrintable(w->objectName()));
        }
        QVERIFY(form.FileList->viewport()->height() >= 40);
        QVERIFY(form.TreePanel->width() >= kPanelMinWidth);
    }
    // The part of the screen left free by task bars and the like, in screen coordinates. Compare
    // it with frameGeometry(), which includes the title bar, not with the client area.
    static QRect Available(const TMainWindow& form) { return form.screen()->availableGeometry(); }
    // The result list of the batch, answered by closing it: its rows, name and reason.
    struct TResultSeen {
        QString count;
        // One entry for each row of the dialog, name and reason joined by a bar, as in
        // "notes.txt|reason". Entries are appended, so an object used for two batches would hold
        // the rows of both.
        QStringList rows;
        // The clipboard after the copy button: the count line, then each row as name, tab and
        // reason, with CR LF at the line ends.
        QString copied;
    };
    // Sets the hook that reads the result dialog into seen. It keeps a reference, so seen has to
    // live until the batch is over, and the call has to come before the click that starts the
    // batch. It also replaces any hook set earlier, which fixes the order in which it combines
    // with AnswerPrint().
    static void AnswerResult(TRecordingPrompts& prompts, TResultSeen& seen) {
        prompts.onExec = [&seen](QDialog& d) {
            auto* result = qobject_cast<TBatchResultDialog*>(&d);
            // Some other dialog, such as the print dialog, is answered as cancelled and leaves
            // seen untouched.
            if (!result) return int(QDialog::Rejected);
            seen.count = result->LabelCount->text();
            for (int row = 0; row < result->ListResult->rowCount(); ++row)
                seen.rows << result->ListResult->item(row, 0)->text() + QLatin1Char('|') +
                                 result->ListResult->item(row, 1)->text();
            result->ButtonCopy->click();
            seen.copied = QApplication::clipboard()->text();
            return int(QDialog::Accepted);
        };
    }
    // The wait turns the event loop between its looks at the model, so the window goes on handling
    // timers and events meanwhile. The buttons are checked with no further wait: they have to be
    // back in their idle state by the time the model says that the batch is over.
    static void WaitForBatch(TMainWindow& form) {
        QTRY_VERIFY_WITH_TIMEOUT(!form.Model.BatchRunning(), 60000);
        QVERIFY(form.StartBatch->isEnabled());
        QVERIFY(!form.StopBatch->isEnabled());
    }
    // Clicks a little inside the left edge of the section at half the header's height. The
    // position is asked of the header each time, so it stays right after columns are resized or
    // the list is scrolled sideways, as long as that edge is in view.
    static void ClickHeader(TMainWindow& form, int column) {
        QHeaderView* header = form.FileList->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }
    // What the user does: pick the folder in the tree.
    static void UserSelects(TMainWindow& form, const fs::path& folder) {
        TFolderTree& tree = *form.FolderTree;
        // The folder must exist already: fs::canonical throws otherwise. Dir() resolves links the
        // same way, so the two agree even when the temporary folder is reached through a link.
        const QModelIndex index = tree.Model()->index(Q(fs::canonical(folder)));
        QVERIFY(index.isValid());
        // This only moves the tree's current item. The window notices by polling, so the list is
        // still the old one when this returns, and callers wait until preFolder() has the new
        // path.
        tree.hwndTree()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    // Takes its copy by value and returns it sorted, for comparing a selection whose order does
    // not matter.
    static std::vector<std::u16string> Sorted(std::vector<std::u16string> names) {
        std::sort(names.begin(), names.end());
        return names;
    }
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex(), so
    // the signal is sent by hand. It also goes out when the index is the current one already, as
    // when a user picks the same entry again.
    static void ChooseFileKind(TMainWindow& form, int index) {
        form.FileKindFilter->setCurrentIndex(index);
        emit form.FileKindFilter->activated(index);
    }

    // Outlives the single test, as the one object of this class serves them all; the test that
    // uses it clears it first.
    QList<QUrl> opened_;

public slots:
    // QDesktopServices calls this by its name through the meta-object, so it has to remain a slot
    // spelled exactly like the string given to setUrlHandler().
    void openUrl(const QUrl& url) { opened_ << url; }

private slots:
    void firstStartWithoutSettingsFile() {
        TWindowFixture f;
        TMainWindow& form = f.Start();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("Tintora Ver.1.10"));
        QVERIFY(!form.windowIcon().isNull());
        // Wide enough for the tree, the list and the preview's share, at 64,64, unless the screen is
        // smaller; every control shows.
        const QRect screen = Available(form);
        // The frame is compared, not the client area, so a title bar pushed off the screen counts
        // as a failure too.
        QVERIFY(screen.contains(form.frameGeometry()));
        // What the window manager adds around the client area, possibly nothing. The stored and
        // expected sizes are client sizes, so this is taken off the screen before comparing.
        const QSize frame = form.frameGeometry().size() - form.size();
        // The full width depends on the list's minimum, which changes with font and style, so it
        // is computed rather than written as a number. On a screen of 800 by 600 without a frame
        // the expected size is the smaller of this width and 800, by 520.
        const int wide = PanesFullWidth(200, form.ListPanel->minimumSizeHint().width());
        QCOMPARE(form.size(), QSize(std::min(wide, screen.width() - frame.width()),
                                    std::min(520, screen.height() - frame.height())));
        // The place is pinned only where the window fits to the right of 64. On a screen 800 wide
        // without a frame that means a full width of at most 736; a wider one has to move left to
        // stay on the screen.
        if (screen.width() >= 64 + wide + frame.width()) QCOMPARE(form.pos(), QPoint(64, 64));
        if (screen.width() >= wide + frame.width()) QCOMPARE(form.TreePanel->width(), 200);
        EveryControlShows(form);
        QCOMPARE(form.FileKindFilter->currentIndex(), 0);
        QCOMPARE(RowCount(form), 0);
        // No folder yet: the status bar says what to do, not that files are being searched.
        QCOMPARE(form.StatusBarText(), QString::fromStdU16String(std::u16string(kNoFolderChosenStatus)));
        QCOMPARE(form.SourceFolderLabel->text(), QStringLiteral("参照フォルダ："));
        QCOMPARE(form.OutputFolder->text(), QString());
        QCOMPARE(form.FolderTree->RootFolder(), QString());
        QCOMPARE(form.FolderTree->SelectFolder(), QString());
        QVERIFY(form.FolderChangeTimer->isActive());
        QCOMPARE(form.FolderChangeTimer->interval(), 200);
        // Sort1 is the index of the sorted column, and -1 means that no header has been clicked
        // yet.
        QCOMPARE(form.Model.Sort().Sort1, -1);
        QCOMPARE(form.Model.Colors.PrtColorMode, 0);
        QVERIFY(form.Model.HasDocuments());
        // The work folder is made at the start under the cache folder, not beside the settings.
        // Closing the window removes it again, which other tests check.
        QCOMPARE(form.Model.WorkFolder(), f.user.Cache / "TEMP");
        QVERIFY(fs::is_directory(form.Model.WorkFolder()));
        QVERIFY(!form.StopBatch->isEnabled());
        QCOMPARE(form.StopBatch->text(), QStringLiteral("中止"));
        QCOMPARE(form.SettingsDialog->pos(), QPoint(64, 64));
    }

    void componentsByName() {
        TWindowFixture f;
        TMainWindow& form = f.Start();
        // Geometry is relative to the control's parent, and the caption is UTF-8, turned into a
        // QString when compared.
        struct Expect {
            const char* name;
            const char* caption;
            QRect geometry; // empty: not checked
        };
        // The filter box widens to show its longest entry; the controls right of it move along.
        const int grow = form.FileKindFilter->width() - 198;
        // The numbers below are for a filter box 198 wide. If its text needs 230, grow is 32: the
        // settings button is then expected at x 343 in place of 311, and the output folder's box
        // is 335 wide in place of 303. A narrower box than 198 is a failure.
        QVERIFY(grow >= 0);
        const Expect controls[] = {
            {"chooseOutputFolder", "保存先フォルダ", {2, 27, 105, 25}},
            {"openSettings", "変換設定(&S)", {311 + grow, 2, 106, 36}},
            {"startBatch", "変換 (&T)", {423 + grow, 2, 106, 46}},
            {"quit", "終了 (&X)", {423 + grow, 51, 106, 25}},
            {"fileKindLabel", "ファイルの種類：", {}},
            {"targetNoteLabel", "※変換対象は", {}},
            {"targetKindLabel", "JWWのみ", {}},
        };
        for (const Expect& e : controls) {
            QWidget* w = form.findChild<QWidget*>(QLatin1String(e.name));
            QVERIFY2(w, e.name);
            // Whatever is not a push button is taken for a label without a check, so only these
            // two kinds of widget may be entered in the table.
            const QString text = qobject_cast<QPushButton*>(w) ? static_cast<QPushButton*>(w)->text()
                                                               : static_cast<QLabel*>(w)->text();
            QCOMPARE(text, QString::fromUtf8(e.caption));
            if (!e.geometry.isEmpty()) QCOMPARE(w->geometry(), e.geometry);
        }
        QCOMPARE(form.findChild<QLabel*>(QStringLiteral("targetNoteLabel"))->pos(), QPoint(312 + grow, 40));
        QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("outputFolder"))->geometry(), QRect(2, 52, 303 + grow, 24));
        QVERIFY(form.OutputFolder->isReadOnly());
        QCOMPARE(form.FileKindFilter->geometry(), QRect(107, 2, 198 + grow, 24));
        QCOMPARE(form.FileKindFilter->count(), 6);
        QCOMPARE(form.FileKindFilter->itemText(1), QStringLiteral("Jw_cad ファイル (*.jw?)"));
        QCOMPARE(form.ControlStrip->height(), 80);
        QCOMPARE(form.SourceFolderLabel->height(), 16);
        QCOMPARE(form.StatusBar->height(), 19);
        QCOMPARE(form.FileList->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("サイズ"));
        QCOMPARE(form.FileList->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Ver."));
        // Found by object name among all descendants. Renaming one of these objects breaks the
        // test even if the window looks the same.
        for (const char* name : {"treePanel", "listPanel", "splitter", "statusBar", "fileList", "folderChangeTimer",
                                 "outputFolderChooser", "folderTree", "settingsDialog"})
            QVERIFY2(form.findChild<QObject*>(QLatin1String(name)), name);
        QCOMPARE(form.OutputFolderChooser->windowTitle(),
                 QStringLiteral("変換後のファイルを保存するフォルダを指定して下さい"));
    }

    void folderSelectedInTreeIsListed() {
        TINTORA_REQUIRE_SAMPLES();
        TWindowFixture f;
        const fs::path folder = f.home.path() / "図面";
        CopySamples(folder, {"Test2.jww", "out1_in2.jww"});
        WriteBytes(folder / "note.txt", 5);
        TMainWindow& form = f.Start();
        // Started before the selection, so the time measured takes in the whole way from the tree
        // to the finished listing. The wait below allows 2000 ms, but the limit that counts is the
        // 1000 ms after it.
        QElapsedTimer clock;
        clock.start();
        UserSelects(form, folder);
        const QString path = Dir(folder);
        QTRY_COMPARE_WITH_TIMEOUT(form.SourceFolderLabel->text(), QStringLiteral("参照フォルダ：") + path, 2000);
        QVERIFY2(clock.elapsed() < 1000, "the polling follows the tree within about 200 ms");
        QCOMPARE(form.preFolder(), path);
        // Two drawings and the text file: with the first filter entry, files of other kinds are
        // listed as well.
        QCOMPARE(RowCount(form), 3);
        QCOMPARE(form.StatusBarText(), QStringLiteral("ファイル検索しました（ファイル数：3）"));
        const int test2 = RowOf(form, QStringLiteral("Test2.jww"));
        QVERIFY(test2 >= 0);
        QCOMPARE(Cell(form, test2, 1), QStringLiteral(".jww"));
        QCOMPARE(Cell(form, test2, 4), QStringLiteral("19539"));
        QCOMPARE(Cell(form, test2, 5), QStringLiteral("600"));
        QVERIFY(!Cell(form, test2, 2).isEmpty());
        const int note = RowOf(form, QStringLiteral("note.txt"));
        // A file that is not a drawing has an empty version, not 0 or a dash. The sort by version
        // relies on telling the two apart.
        QCOMPARE(Cell(form, note, 5), QString());
        QVERIFY(form.FolderChangeTimer->isActive());
    }

    void anotherFolderClearsThePreviewAndItsCaption() {
        TINTORA_REQUIRE_SAMPLES();
        TWindowFixture f;
        const fs::path first = f.home.path() / "src", second = f.home.path() / "other";
        CopySamples(first, {"Test2.jww"});
        CopySamples(second, {"Test1.jww"});
        TSettingsData settings;
        settings.preFolder = TextFromPath(first);
        f.WriteSettings(settings);
        TMainWindow& form = f.Start();
        form.FileList->selectRow(RowOf(form, QStringLiteral("Test2.jww")));
        // Shown() is null until a drawing has been loaded, and loading may finish after the
        // selection. Hence the test for null first and the repeated look.
        QTRY_VERIFY(form.Preview->Shown() && form.Preview->Shown()->File.filename() == "Test2.jww");
        QVERIFY(!form.Preview->LabelState->text().isEmpty());

        UserSelects(form, second);
        QTRY_COMPARE_WITH_TIMEOUT(form.preFolder(), Dir(second), 2000);
        // No waiting from here on: once preFolder() names the new folder, the selection, the
        // drawing and its caption must all be gone. A caption left over would describe a file that
        // is no longer listed.
        QVERIFY(form.FileList->selectionModel()->selectedRows().isEmpty());
        QVERIFY(!form.Preview->Shown());
        QCOMPARE(form.Preview->LabelState->text(), QString());
        // Listing the same folder again keeps what is shown.
        form.FileList->selectRow(0);
        QTRY_VERIFY(form.Preview->Shown() && form.Preview->Shown()->File.filename() == "Test1.jww");
        QTest::keyClick(form.FileList, Qt::Key_F5);
        // Looked at straight after the key, without a retry. A listing that emptied the preview
        // and loaded it again would be caught here, even if the same drawing came back a moment
        // later.
        QVERIFY(form.Preview->Shown() && form.Preview->Shown()->File.filename() == "Test1.jww");
    }

    void resultListIsTitledByTheBatchsKindAndKeepsTheReasonInView() {
        const QString longName = QString(150, QChar(0x9577)) + QStringLiteral(".jww");
        for (const auto& [kind, title] : {std::pair{TBatchKind::Conversion, "変換の結果"}, std::pair{TBatchKind::Pdf, "PDF出力の結果"},
                                          std::pair{TBatchKind::Print, "印刷の結果"}}) {
            // The summary is filled in by hand, so the dialog is tested without a window, a batch
            // or a file. One failed entry with a very long name is enough to press on the second
            // column.
            TBatchSummary summary;
            summary.Kind = kind;
            TConvertResult failed;
            failed.FileName = longName.toStdU16String();
            failed.Outcome = TConvertOutcome::SourceMissing;
            failed.Kind = kind;
            summary.Failed.push_back(failed);
            summary.NotConverted = 1;
            TBatchResultDialog result(summary);
            QCOMPARE(result.windowTitle(), QString::fromUtf8(title));
            result.show();
            // The same dialog is first wide and then made narrower, so the columns have to adapt
            // to a shrinking window as well as to their first size.
            for (const int width : {620, 420}) {
                result.resize(width, 320);
                // Lets the pending layout work run, otherwise the column positions could still be
                // those of the previous width.
                QCoreApplication::processEvents();
                QTableWidget& list = *result.ListResult;
                const int reasonStart = list.columnViewportPosition(1);
                // Whatever the length of the name, the reason starts within the first two thirds
                // and has at least a third of the width. In a viewport of 600 that is a start
                // below 400 and a width of at least 200.
                QVERIFY2(reasonStart < list.viewport()->width() * 2 / 3, qPrintable(QString::number(width)));
                QVERIFY(list.columnWidth(1) >= list.viewport()->width() / 3);
            }
        }
    }

    void storedFolderAndFileKindFilter() {
        TWindowFixture f;
        const fs::path folder = f.home.path() / "src";
        // Chosen for the edges of the filter: an extension in capitals, a near miss (.jws) and a
        // file of another kind. Below come a hidden file, which is listed, and a folder with a
        // drawing's extension, which must not be.
        for (const char* name : {"a.jww", "b.JWW", "c.jws", "d.txt"})
            WriteBytes(folder / name, 10);
        WriteBytes(folder / ".hidden", 1);
        fs::create_directories(folder / "sub.jww");
        TSettingsData settings;
        settings.preFolder = TextFromPath(folder);
        f.WriteSettings(settings);
        TMainWindow& form = f.Start();
        QCOMPARE(form.SourceFolderLabel->text(), QStringLiteral("参照フォルダ：") + Q(folder));
        // A folder taken from the settings shows up in pidlSelectFolder() only; SelectFolder()
        // stays empty, as it is at a first start.
        QCOMPARE(form.FolderTree->pidlSelectFolder(), Q(fs::canonical(folder)));
        QCOMPARE(form.FolderTree->SelectFolder(), QString());
        QStringList all = Column(form, 0);
        all.sort();
        QCOMPARE(all, (QStringList{".hidden", "a.jww", "b.JWW", "c.jws", "d.txt"}));

        // The third entry leaves a.jww and b.JWW: it ignores case and does not take .jws.
        ChooseFileKind(form, 2);
        QStringList drawings = Column(form, 0);
        drawings.sort();
        QCOMPARE(drawings, (QStringList{"a.jww", "b.JWW"}));
        QCOMPARE(form.StatusBarText(), QStringLiteral("ファイル検索しました（ファイル数：2）"));

        // Choosing a kind lists the folder again, and this time the folder is gone. The list has
        // to become empty and the status bar say so, while the polling goes on so that the next
        // choice in the tree is still noticed.
        fs::remove_all(folder);
        ChooseFileKind(form, 0);
        QCOMPARE(RowCount(form), 0);
        QCOMPARE(form.StatusBarText(), QStringLiteral("参照フォルダが存在しません。"));
        QVERIFY(form.FolderChangeTimer->isActive());
    }

    void sortingBySizeAndVersion() {
        TINTORA_REQUIRE_SAMPLES();
        TWindowFixture f;
        const fs::path folder = f.home.path() / "src";
        CopySamples(folder, {"Test2.jww", "out1_in2.jww"});
        WriteBytes(folder / "a.txt", 1200);
        WriteBytes(folder / "b.txt", 900);
        const fs::path other = f.home.path() / "other";
        WriteBytes(other / "s.txt", 10);
        WriteBytes(other / "l.txt", 3000);
        WriteBytes(other / "m.txt", 200);
        TSettingsData settings;
        settings.preFolder = TextFromPath(folder);
        f.WriteSettings(settings);
        TMainWindow& form = f.Start();
        // Selected before the first sort, to be looked for again after four of them.
        SelectNames(form, {"a.txt"});
        QHeaderView* header = form.FileList->horizontalHeader();
        QVERIFY(!header->isSortIndicatorShown());

        ClickHeader(form, 4);
        // The first click sorts downwards, and by number: as text "900" would come before "19539".
        QCOMPARE(Column(form, 4), (QStringList{"19539", "17809", "1200", "900"}));
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorSection(), 4);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        ClickHeader(form, 4);
        QCOMPARE(Column(form, 4), (QStringList{"900", "1200", "17809", "19539"}));
        // Sort2 is 1 for descending and 0 for ascending, and each header click turns it over,
        // whichever column is clicked. The clicks of this test go: size 1, size 0, version 1, name
        // 0, size 1.
        QCOMPARE(form.Model.Sort().Sort2, 0);
        // Another column after two clicks: the direction turns again, to descending.
        ClickHeader(form, 5);
        // Files without a version rank below those with one, so they come last when descending.
        QCOMPARE(Column(form, 5), (QStringList{"700", "600", "", ""}));
        QCOMPARE(form.Model.Sort().Sort1, 5);
        QCOMPARE(form.Model.Sort().Sort2, 1);
        ClickHeader(form, 0);
        // Names are compared without regard to case. By character code "Test2.jww" would lead, as
        // capitals come before small letters.
        QCOMPARE(Column(form, 0), (QStringList{"a.txt", "b.txt", "out1_in2.jww", "Test2.jww"}));
        // The selection follows its item through the sorts.
        const QModelIndexList selected = form.FileList->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(Cell(form, selected.first().row(), 0), QStringLiteral("a.txt"));
        // The view's selection and the model's list of names are kept side by side; both have to
        // follow the move of the row, because the batch works from the names.
        QCOMPARE(form.Model.SelectedNames(), std::vector<std::u16string>{u"a.txt"});

        // The chosen sort holds for another folder, arrow and all.
        ClickHeader(form, 4);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        UserSelects(form, other);
        QTRY_COMPARE_WITH_TIMEOUT(form.preFolder(), Dir(other), 2000);
        // The new folder is listed in the chosen order from the start, without another click on
        // the header.
        QCOMPARE(Column(form, 4), (QStringList{"3000", "200", "10"}));
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorSection(), 4);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    }

    void listFollowsTheFolderAndF5() {
        TWindowFixture f;
        const fs::path folder = f.home.path() / "src";
        // Sixty files, f100.txt to f159.txt, are more than the window can show at once, which
        // gives the scroll bar a range to be tested.
        for (int i = 0; i < 60; ++i)
            WriteBytes(folder / ("f" + std::to_string(100 + i) + ".txt"), 10);
        TSettingsData settings;
        settings.preFolder = TextFromPath(folder);
        f.WriteSettings(settings);
        TMainWindow& form = f.Start();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(RowCount(form), 60);
        SelectNames(form, {"f150.txt", "f155.txt"});
        // NoUpdate moves the current item without touching the two selected rows, so selection and
        // current item can be checked apart.
        form.FileList->selectionModel()->setCurrentIndex(form.FileList->model()->index(RowOf(form, "f155.txt"), 0),
                                                         QItemSelectionModel::NoUpdate);
        QScrollBar* scroll = form.FileList->verticalScrollBar();
        QVERIFY(scroll->maximum() > 10);
        // Three steps short of the end: neither end of the range, where a list that jumped to its
        // top or bottom might look right by chance.
        scroll->setValue(scroll->maximum() - 3);
        const int scrolled = scroll->value();

        // A file copied in appears by itself, the rest as it was.
        WriteBytes(folder / "added.txt", 10);
        // The folder's own notice brings this listing, at a time that depends on the system, so
        // there are 5 seconds for it. Everything after it is checked at once.
        QTRY_VERIFY_WITH_TIMEOUT(RowOf(form, "added.txt") >= 0, 5000);
        QCOMPARE(RowCount(form), 61);
        QCOMPARE(Sorted(form.Model.SelectedNames()), (std::vector<std::u16string>{u"f150.txt", u"f155.txt"}));
        QCOMPARE(form.FileList->selectionModel()->selectedRows().size(), 2);
        QCOMPARE(Cell(form, form.FileList->currentIndex().row(), 0), QStringLiteral("f155.txt"));
        QCOMPARE(scroll->value(), scrolled);

        // F5 lists it again at once, before the folder's own notice arrives.
        fs::remove(folder / "f100.txt");
        // Sent to the window here, while the preview test sends the key to the list: it has to
        // work with either as the receiver. The row count is then read without waiting, so the
        // listing must be complete when the key returns.
        QTest::keyClick(&form, Qt::Key_F5);
        QCOMPARE(RowCount(form), 60);
        QCOMPARE(RowOf(form, "f100.txt"), -1);
        QCOMPARE(form.FileList->selectionModel()->selectedRows().size(), 2);
        QCOMPARE(scroll->value(), scrolled);
    }

    void outputFolderLooksAndIsReadOnly() {
        TWindowFixture f;
        TMainWindow& form = f.Start();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.OutputFolder->isReadOnly());
        const QPalette palette = form.OutputFolder->palette();
        QCOMPARE(palette.color(QPalette::Base), palette.color(QPalette::Window));
        // A line edit made on the spot gives the normal background of the style in use. Without
        // this comparison the check above would also pass in a style where every box has the
        // window's colour.
        QVERIFY(palette.color(QPalette::Base) != QLineEdit().palette().color(QPalette::Base));
        form.OutputFolder->setFocus();
        QTest::keyClicks(form.OutputFolder, QStringLiteral("abc"));
        QCOMPARE(form.OutputFolder->text(), QString());
    }

    void theWindowIsActiveAgainAfterAModalBox() {
        TWindowFixture f;
        TMainWindow& form = f.Start();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // The real prompts, not the recording ones: the point is what a box that really opens does
        // to the activation of the window behind it.
        TUiPrompts real;
        // MessageShow() blocks until the box is closed, so the closing has to be arranged first.
        // The timer fires inside the box's own event loop, where the box is the active modal
        // widget.
        QTimer::singleShot(200, [] {
            if (QWidget* box = QApplication::activeModalWidget()) box->close();
        });
        real.MessageShow(&form, QStringLiteral("テスト"), QMessageBox::NoIcon);
        // Without the desktop's help: the next click is the user's.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), static_cast<QWidget*>(&form), 500);
        // Sent to the native window, with the button's centre mapped into its coordinates, so Qt
        // finds the widget itself as it does for a real click. A click given straight to the
        // button would skip that part.
        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {},
                          form.ChooseOutputFolder->mapTo(&form, form.ChooseOutputFolder->rect().center()));
        // The recording prompts of the fixture saw the folder chooser open, so the single click
        // reached the button and was not used up by activating the window.
        QCOMPARE(f.prompts.dialogs, std::vector<QString>{QStringLiteral("outputFolderChooser")});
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
            // resize_file needs an existing file, so an empty one is made first. Growing it writes
            // no data, which keeps files of several gigabytes quick to make on file systems with
            // sparse files.
            WriteBytes(folder / name, 0);
            fs::resize_file(folder / name, size);
        }
        TJwwData doc;
        doc.DataInit();
        doc.SettingsTablesInit();
        // Plain ASCII of ten characters, so that it can be found in the written bytes and
        // exchanged there.
        doc.Enthd.strMemo = u"MEMO012345";
        QVERIFY(doc.FileOut(folder / "memo.jww", 600));
        std::ifstream in(folder / "memo.jww", std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        in.close();
        const std::size_t at = bytes.find("MEMO012345");
        QVERIFY(at != std::string::npos);
        // Exactly ten bytes for ten, so nothing after the memo moves in the file. The literal is
        // cut into pieces because a hexadecimal escape takes in all hex digits that follow:
        // "\x40B" would be read as one number, and B, C, D and E are hex digits.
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
        TMainWindow& form = f.Start();

        // Each undecodable sequence turns into a single middle dot, the two bytes 85 40 as well as
        // the lone 80, A0 and FD, and the letters around them survive.
        QCOMPARE(Cell(form, RowOf(form, QStringLiteral("memo.jww")), 2),
                 QStringLiteral("A・B・C・D・E"));
        const QString memoSize = QString::number(fs::file_size(folder / "memo.jww"));
        ClickHeader(form, 4);
        // Cut to 32 bits, the size of four.bin would be 1000, the same as small.bin, and three.bin
        // would be negative as a signed number. Both the text and the order would then be wrong.
        QCOMPARE(Column(form, 4), (QStringList{"4294968296", "3221225472", memoSize, "1000"}));
        ClickHeader(form, 4);
        QCOMPARE(Column(form, 0), (QStringList{"small.bin", "memo.jww", "three.bin", "four.bin"}));
    }

    void doubleClickMessagesAndOpening() {
        TWindowFixture f;
        TMainWindow& form = f.Start();
        // From here on file URLs opened through QDesktopServices come to openUrl(), so no program
        // of the desktop is started.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
        // A guard for early exits: a failed check returns from the test at once, and the handler
        // would stay set for the tests after it. The deleter runs when the variable goes out of
        // scope, although the pointer itself is null.
        const std::shared_ptr<void> unset(
            nullptr, [](void*) { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
        opened_.clear();
        // A user's double-click: the first press selects, the second comes as the double-click.
        const auto doubleClick = [&](QPoint at) {
            QTest::mouseClick(form.FileList->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(form.FileList->viewport(), Qt::LeftButton, {}, at);
        };
        const auto doubleClickBelowItems = [&] {
            // Near the bottom edge of the list, which is blank here because there are never more
            // than two rows.
            doubleClick(QPoint(10, form.FileList->viewport()->height() - 5));
        };

        doubleClickBelowItems();
        // Of the three messages this test brings up, only this first one, with no folder chosen at
        // all, comes with a beep; the count is still 1 after the others.
        QCOMPARE(f.prompts.beeps, 1);
        QCOMPARE(f.prompts.messages.size(), std::size_t(1));
        QCOMPARE(f.prompts.messages[0].text, QStringLiteral("参照フォルダを指定して下さい。"));
        QCOMPARE(f.prompts.messages[0].icon, QMessageBox::Critical);
        QCOMPARE(form.StatusBarText(), QStringLiteral("参照フォルダを指定して下さい。"));

        // Lists the folder directly, without going through the tree, which could not select a
        // folder that does not exist.
        form.FileListMake(Q(f.home.path() / "gone"));
        doubleClickBelowItems();
        QCOMPARE(f.prompts.messages.back().text, QStringLiteral("参照フォルダが存在しません。"));
        QCOMPARE(form.StatusBarText(), QStringLiteral("参照フォルダが存在しません。"));

        const fs::path folder = f.home.path() / "src";
        WriteBytes(folder / "plan.txt", 3);
        WriteBytes(folder / "other.txt", 3);
        form.FileListMake(Q(folder));
        QCOMPARE(RowCount(form), 2);
        doubleClickBelowItems();
        QCOMPARE(f.prompts.messages.back().text, QStringLiteral("ファイルを指示して下さい。"));
        QCOMPARE(f.prompts.messages.size(), std::size_t(3));
        QCOMPARE(f.prompts.beeps, 1);
        QVERIFY(opened_.isEmpty());

        const int row = RowOf(form, QStringLiteral("plan.txt"));
        const QRect rect = form.FileList->visualRect(form.FileList->model()->index(row, 0));
        doubleClick(rect.center());
        QCOMPARE(f.prompts.messages.size(), std::size_t(3));
        // Opened once and with the full path, though the gesture is made of a click and a
        // double-click.
        QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(Q(folder / "plan.txt"))});
        QCOMPARE(form.StatusBarText(),
                 QStringLiteral("ファイル「") + Q(folder / "plan.txt") + QStringLiteral("」"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    void batchChecksTheOutputFolderFirst_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("message");
        // The first column is a folder name below the temporary home, or empty for no output
        // folder in the settings; "missing" is never created and "src" is the source folder
        // itself.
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
        TMainWindow& form = f.Start();
        // The focus is checked further down, and focusWidget() returns nothing while no window of
        // the application is active.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        SelectNames(form, {"x.jww"});
        // Puts the focus somewhere else first, so that finding it on the folder button afterwards
        // shows that the failed check moved it there.
        form.FileList->setFocus();
        const QString status = form.StatusBarText();
        QTest::mouseClick(form.StartBatch, Qt::LeftButton);
        QCOMPARE(f.prompts.messages.size(), std::size_t(1));
        QCOMPARE(f.prompts.messages[0].text, message);
        QCOMPARE(QApplication::focusWidget(), form.ChooseOutputFolder);
        // The refusal is told in the message box only, and the status bar keeps what it said about
        // the listing.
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
        // Eight different values, 0x102031 to 0x102038, so a colour written to the wrong pen
        // shows. Entry 0 is left alone, and the outputs are compared from 1 to 8 as well.
        for (int k = 1; k <= 8; ++k)
            settings.Colors.PrtColors[static_cast<std::size_t>(k)] = 0x102030 + k;
        f.WriteSettings(settings);
        TMainWindow& form = f.Start();
        SelectNames(form, {"Test2.jww", "out1_in2.jww", "サンプル.jww", "2blocks.jww", "notes.txt"});
        // Both spies are set before the click, because the messages and steps of a batch are
        // replaced as it goes on and could not be read afterwards.
        QSignalSpy progress(form.Progress, &QProgressBar::valueChanged);
        QSignalSpy status(form.StatusBar, &QStatusBar::messageChanged);

        TResultSeen result;
        AnswerResult(f.prompts, result);

        QTest::mouseClick(form.StartBatch, Qt::LeftButton);
        // True as soon as the click returns, before any event is handled, so a quick second click
        // cannot start another batch.
        QVERIFY(!form.StartBatch->isEnabled());
        QVERIFY(!form.OpenSettings->isEnabled());
        WaitForBatch(form);

        // The file of another kind asks nothing during the batch; it is in the result list.
        QVERIFY(f.prompts.messages.empty());
        QCOMPARE(f.prompts.dialogs, std::vector<QString>{QStringLiteral("BatchResult")});
        // The four drawings leave no row: the dialog lists only what was not converted.
        QCOMPARE(result.rows,
                 QStringList{QStringLiteral("notes.txt|この拡張子（.txt）の変換には対応していません")});
        const QString counts =
            QStringLiteral("4個のファイルを変換しました。1個のファイルは変換できませんでした。");
        QCOMPARE(result.count, counts);
        QCOMPARE(result.copied,
                 counts + QStringLiteral("\r\nnotes.txt\tこの拡張子（.txt）の変換には対応していません\r\n"));
        QCOMPARE(form.StatusBarText(), counts);
        const QString converting = QStringLiteral("ファイル「") + Q(source / "Test2.jww") +
                                   QStringLiteral("」→「") + Q(output / "Test2.jww") +
                                   QStringLiteral("」変換中です。");
        // The message for one file is searched among all that were shown, as its place among them
        // is not fixed.
        bool seen = false;
        for (const QList<QVariant>& args : status)
            seen = seen || args.at(0).toString() == converting;
        QVERIFY(seen);
        QVERIFY(!progress.isEmpty());
        // Five, not four: a file that cannot be converted moves the bar on as well, so it reaches
        // the number of files selected.
        QCOMPARE(progress.last().at(0).toInt(), 5);
        QVERIFY(form.Progress->isHidden());

        for (const std::string& name : drawings) {
            TJwwData out;
            // The name is UTF-8 in a plain string. Going through u8string tells the path so;
            // otherwise the Japanese name could be read in another narrow encoding on some
            // systems.
            const fs::path written = output / fs::path(std::u8string(name.begin(), name.end()));
            QVERIFY2(out.FileIn(written), name.c_str());
            for (int k = 1; k <= 8; ++k)
                QCOMPARE(out.EntCol[static_cast<std::size_t>(k)].aPrtPenColor, 0x102030 + k);
        }
        QVERIFY(!fs::exists(output / "3blocks.jww"));
        QVERIFY(!fs::exists(output / "notes.txt"));
        // The 7 bytes put there before the batch are now in the .BAK file, so an output is moved
        // aside rather than overwritten.
        QCOMPARE(fs::file_size(output / "Test2.BAK"), std::uintmax_t(7));
        // Emptied after the batch but still there, since the next batch uses it again.
        QVERIFY(fs::is_empty(form.Model.WorkFolder()));
    }

    // "PDF出力" writes the selected drawings as PDF through the same batch, one each or merged.
    void pdfWritesSelectedDrawings() {
        TINTORA_REQUIRE_SAMPLES();
        TWindowFixture f;
        const fs::path source = f.home.path() / "plans", output = f.home.path() / "out";
        CopySamples(source, {"Test2.jww", "Test3.jww", "3blocks.jww"});
        WriteBytes(source / "notes.txt", 4);
        fs::create_directories(output);
        TSettingsData settings;
        settings.preFolder = TextFromPath(source);
        settings.OutputFolder = TextFromPath(output);
        f.WriteSettings(settings);
        TMainWindow& form = f.Start();
        QCOMPARE(form.StartPdf->objectName(), QStringLiteral("startPdf"));
        QCOMPARE(form.StartPdf->text(), QStringLiteral("PDF出力 (&P)"));
        QVERIFY(form.StartPdf->isVisible() && form.StartPdf->isEnabled());
        SelectNames(form, {"Test2.jww", "Test3.jww", "notes.txt"});
        TResultSeen result;
        AnswerResult(f.prompts, result);

        QTest::mouseClick(form.StartPdf, Qt::LeftButton);
        QVERIFY(!form.StartPdf->isEnabled());
        QVERIFY(!form.StartBatch->isEnabled());
        WaitForBatch(form);
        QVERIFY(form.StartPdf->isEnabled());
        QCOMPARE(f.prompts.dialogs, std::vector<QString>{QStringLiteral("BatchResult")});
        QVERIFY(result.rows.contains(QStringLiteral("notes.txt|この拡張子（.txt）のPDF出力には対応していません")));
        QCOMPARE(form.StatusBarText(),
                 QStringLiteral("2個の図面をPDFに書き出しました。1個のファイルは書き出せませんでした。"));
        for (const char* name : {"Test2.pdf", "Test3.pdf"}) {
            // Only the signature at the start is read, which tells a PDF from an empty or foreign
            // file; the drawing's content is not checked here.
            std::ifstream pdf(output / name, std::ios::binary);
            std::string head(5, '\0');
            pdf.read(head.data(), 5);
            QCOMPARE(head, std::string("%PDF-"));
        }
        QVERIFY(!fs::exists(output / "3blocks.pdf"));
        // The PDF run shares the batch with the conversion but must not leave a converted drawing
        // behind.
        QVERIFY(!fs::exists(output / "Test2.jww"));
        QVERIFY(fs::is_empty(form.Model.WorkFolder()));

        // Merged, as the settings dialog keeps it: one file after the source folder.
        form.Model.Colors.PdfMerged = true;
        // Selected again without the text file, so that nothing fails and the status bar has no
        // second sentence.
        SelectNames(form, {"Test2.jww", "Test3.jww"});
        QTest::mouseClick(form.StartPdf, Qt::LeftButton);
        WaitForBatch(form);
        // The merged file takes its name from the source folder, "plans", not from one of the
        // drawings.
        QVERIFY(fs::is_regular_file(output / "plans.pdf"));
        // Larger than the PDF of one drawing alone, a rough sign that both are in it.
        QVERIFY(fs::file_size(output / "plans.pdf") > fs::file_size(output / "Test3.pdf"));
        QCOMPARE(form.StatusBarText(), QStringLiteral("2個の図面をPDFに書き出しました。"));
    }

    // The print dialog answered as a user who prints: its printer writes the job as a PDF file.
    // Every other dialog goes to the answer given before.
    static void AnswerPrint(TRecordingPrompts& prompts, const fs::path& pdf) {
        // The hook in force is copied into the new one before it is replaced, so calls chain in
        // one order only: AnswerResult() first, then this. The other way round, AnswerResult()
        // would drop the print answer and the dialog would count as cancelled.
        prompts.onExec = [other = prompts.onExec, pdf](QDialog& d) {
            auto* print = qobject_cast<QPrintDialog*>(&d);
            if (!print) return other ? other(d) : int(QDialog::Rejected);
            // The printer belongs to the dialog's caller and is changed in place, so the job that
            // follows goes into this file and no real printer is needed.
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(Q(pdf));
            return int(QDialog::Accepted);
        };
    }

    // "印刷" prints the selected drawings as one job through the batch: the result list names
    // what did not print, and nothing is written beside the drawings.
    void printPrintsSelectedDrawings() {
        TINTORA_REQUIRE_SAMPLES();
        TWindowFixture f;
        const fs::path source = f.home.path() / "plans", job = f.home.path() / "job" / "printed.pdf";
        CopySamples(source, {"Test2.jww", "Test3.jww", "3blocks.jww"});
        WriteBytes(source / "notes.txt", 4);
        {
            std::ifstream in(source / "Test2.jww", std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Keeps only the first 5000 bytes, so the file begins like a real drawing and fails
            // while it is being read. It tests a different path from notes.txt, which is turned
            // down for its extension.
            bytes.resize(5000);
            QVERIFY(WriteFileReplacing(source / "cut.jww", bytes));
        }
        fs::create_directories(job.parent_path());
        TSettingsData settings;
        settings.preFolder = TextFromPath(source); // no output folder: printing needs none
        f.WriteSettings(settings);
        TMainWindow& form = f.Start();
        QCOMPARE(form.StartPrint->objectName(), QStringLiteral("startPrint"));
        QCOMPARE(form.StartPrint->text(), QStringLiteral("印刷 (&I)"));
        QVERIFY(form.StartPrint->isVisible() && form.StartPrint->isEnabled());
        SelectNames(form, {"Test2.jww", "cut.jww", "Test3.jww", "notes.txt"});

        // The dialog cancelled: nothing starts.
        QTest::mouseClick(form.StartPrint, Qt::LeftButton);
        // No hook is set yet, and the dialog counts as cancelled. Its name is cleared from the
        // record below, so that the comparison after the real run starts from an empty list.
        QCOMPARE(f.prompts.dialogs, std::vector<QString>{QStringLiteral("printDialog")});
        QVERIFY(!form.Model.BatchRunning());
        QVERIFY(form.StartPrint->isEnabled());
        f.prompts.dialogs.clear();

        TResultSeen result;
        AnswerResult(f.prompts, result);
        AnswerPrint(f.prompts, job);
        QTest::mouseClick(form.StartPrint, Qt::LeftButton);
        QVERIFY(!form.StartPrint->isEnabled());
        // The three kinds of batch exclude one another: while one runs, none of the start buttons
        // can be used and only stopping is open.
        QVERIFY(!form.StartPdf->isEnabled() && !form.StartBatch->isEnabled());
        QVERIFY(form.StopBatch->isEnabled());
        WaitForBatch(form);
        QVERIFY(form.StartPrint->isEnabled());

        // The print dialog comes before the batch starts, the result list after it has ended.
        QCOMPARE(f.prompts.dialogs, (std::vector<QString>{QStringLiteral("printDialog"), QStringLiteral("BatchResult")}));
        QCOMPARE(result.rows.size(), 2);
        QVERIFY(result.rows.contains(QStringLiteral("notes.txt|この拡張子（.txt）の印刷には対応していません")));
        // The reason goes on with the place where reading failed; only its beginning is compared
        // here.
        QVERIFY2(result.rows.filter(QStringLiteral("cut.jww|図面を読み込めません")).size() == 1,
                 qPrintable(result.rows.join(QLatin1Char('\n'))));
        QCOMPARE(form.StatusBarText(), QStringLiteral("2個の図面を印刷しました。2個のファイルは印刷できませんでした。"));
        QVERIFY(fs::is_regular_file(job));
        // Three samples, notes.txt and cut.jww: the same five files as before, so printing wrote
        // nothing into the source folder.
        QCOMPARE(std::distance(fs::directory_iterator(source), fs::directory_iterator()), 5);
        QVERIFY(fs::is_empty(form.Model.WorkFolder()));
        // One page for each of the two drawings that could be read; the failed ones leave no blank
        // page. Checked only where the tools for reading a PDF are found.
        if (HavePdfTools()) QCOMPARE(PdfPageSizes(job).size(), std::size_t(2));
    }

    // "中止" part way: the job ends with the pages already sent; the rest are listed as not printed.
    void stopEndsThePrintJobWithThePagesSent() {
        TINTORA_REQUIRE_SAMPLES();
        TWindowFixture f;
        const fs::path source = f.home.path() / "src", job = f.home.path() / "job" / "printed.pdf";
        // Enough drawings that the stop comes while some are still waiting. How many get printed
        // first differs from run to run, so the checks below hold for any number short of all.
        ManyDrawings(source, 150);
        fs::create_directories(job.parent_path());
        TMainWindow& form = StartOn(f, source, f.home.path() / "out");
        TResultSeen result;
        AnswerResult(f.prompts, result);
        AnswerPrint(f.prompts, job);

        QTest::mouseClick(form.StartPrint, Qt::LeftButton);
        QTest::mouseClick(form.StopBatch, Qt::LeftButton);
        WaitForBatch(form);

        QVERIFY(form.StatusBarText().startsWith(QStringLiteral("中止しました。")));
        QVERIFY(!result.rows.isEmpty());
        for (const QString& row : result.rows)
            QVERIFY2(row.endsWith(QStringLiteral("|中止したため印刷していません")), qPrintable(row));
        if (!HavePdfTools()) return;
        // A whole PDF with a page for each drawing printed before the stop.
        const std::size_t pages = fs::exists(job) ? PdfPageSizes(job).size() : 0;
        // Every drawing is either a page or a row, never both and never neither. With 3 pages
        // printed there must be 147 rows; with no file at all, 150.
        QCOMPARE(pages + static_cast<std::size_t>(result.rows.size()), std::size_t(150));
    }

    // Copies of one drawing under numbered names, selected in the window.
    static void ManyDrawings(const fs::path& folder, int count) {
        // The original counts as one, so a count of 3 gives Test1.jww, p1001.jww and p1002.jww.
        CopySamples(folder, {"Test1.jww"});
        for (int i = 1; i < count; ++i)
            fs::copy_file(folder / "Test1.jww", folder / ("p" + std::to_string(1000 + i) + ".jww"));
    }
    // Starts a window on source with everything in it selected, so the folder must be complete
    // before this call. A file added later may be listed but would not be part of the selection.
    static TMainWindow& StartOn(TWindowFixture& f, const fs::path& source, const fs::path& output) {
        fs::create_directories(output);
        TSettingsData settings;
        settings.preFolder = TextFromPath(source);
        settings.OutputFolder = TextFromPath(output);
        settings.Colors.PrtColorMode = 1;
        f.WriteSettings(settings);
        TMainWindow& form = f.Start();
        form.FileList->selectAll();
        return form;
    }

    void batchKeepsTheWindowRunning() {
        TINTORA_REQUIRE_SAMPLES();
        TWindowFixture f;
        const fs::path source = f.home.path() / "src", output = f.home.path() / "out";
        ManyDrawings(source, 60);
        TMainWindow& form = StartOn(f, source, output);
        QCOMPARE(form.Model.SelectedNames().size(), std::size_t(60));
        int ticksDuringBatch = 0;
        QTimer ticker;
        // Counts only ticks during the batch. A batch that blocked the window's thread would hold
        // the timer back until its end, and the count would stay at 0.
        connect(&ticker, &QTimer::timeout, [&] {
            if (form.Model.BatchRunning()) ++ticksDuringBatch;
        });
        ticker.start(5);
        QSignalSpy progress(form.Progress, &QProgressBar::valueChanged);

        QTest::mouseClick(form.StartBatch, Qt::LeftButton);
        QVERIFY(form.Model.BatchRunning());
        QVERIFY(form.StopBatch->isEnabled());
        // The bar may still be hidden right after the click, but not once it has moved.
        QVERIFY(!form.Progress->isHidden() || progress.isEmpty());
        WaitForBatch(form);

        QVERIFY2(ticksDuringBatch > 0, "a timer fires while the batch runs");
        QVERIFY(progress.size() > 2); // the bar moved step by step
        QCOMPARE(form.StatusBarText(), QStringLiteral("60個のファイルを変換しました。"));
        QVERIFY(f.prompts.dialogs.empty()); // nothing failed: no result list
        QVERIFY(form.Progress->isHidden());
        for (const auto& entry : fs::directory_iterator(output)) {
            TJwwData out;
            // Reading each output back in full shows that it is a whole drawing and not only that
            // a file of that name exists.
            QVERIFY2(out.FileIn(entry.path()), entry.path().c_str());
        }
    }

    void stopLeavesEveryOutputWholeOrAbsent() {
        TINTORA_REQUIRE_SAMPLES();
        TWindowFixture f;
        const fs::path source = f.home.path() / "src", output = f.home.path() / "out";
        ManyDrawings(source, 150);
        TMainWindow& form = StartOn(f, source, output);
        TResultSeen result;
        AnswerResult(f.prompts, result);

        // The user presses "中止" at once: the batch is still at its first files.
        QTest::mouseClick(form.StartBatch, Qt::LeftButton);
        // Pressed without a pause after the start. The button has to work from the first moment,
        // and the batch may have finished a few files or none.
        QTest::mouseClick(form.StopBatch, Qt::LeftButton);
        WaitForBatch(form);

        QVERIFY(form.StatusBarText().startsWith(QStringLiteral("中止しました。")));
        QVERIFY(!result.rows.isEmpty());
        for (const QString& row : result.rows)
            QVERIFY2(row.endsWith(QStringLiteral("|中止したため変換していません")), qPrintable(row));
        int written = 0;
        for (const auto& entry : fs::directory_iterator(output)) {
            // No work file or torn output is left: every file is a whole drawing in the new colours.
            TJwwData out;
            QVERIFY2(out.FileIn(entry.path()), entry.path().c_str());
            // The new pen colour shows that the file is a finished conversion and not a plain copy
            // of the source.
            QCOMPARE(out.EntCol[1].aPrtPenColor, form.Model.Colors.PrtColors[1]);
            ++written;
        }
        // Written and listed files add up to all of them: with 2 outputs there have to be 148
        // rows. The loop after this makes sure that none is counted on both sides.
        QCOMPARE(written + result.rows.size(), 150);
        for (const QString& row : result.rows)
            QVERIFY(!fs::exists(output / row.section(QLatin1Char('|'), 0, 0).toStdU16String()));
    }

    void resultListNamesEveryFileWithItsReason() {
        TINTORA_REQUIRE_SAMPLES();
        TWindowFixture f;
        const fs::path source = f.home.path() / "src", output = f.home.path() / "out";
        CopySamples(source, {"Test2.jww", "Test1.jww"});
        WriteBytes(source / "fake.jww", 300);
        WriteBytes(source / "notes.txt", 4);
        WriteBytes(source / "image.png", 4);
        {
            // A drawing cut short after its header.
            std::ifstream in(source / "Test1.jww", std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The result list names this same number, 5000, as the byte where reading failed,
            // because the file ends there.
            bytes.resize(5000);
            QVERIFY(WriteFileReplacing(source / "cut.jww", bytes));
        }
        fs::create_directories(output / "Test1.jww"); // the output's name is taken by a folder
        TMainWindow& form = StartOn(f, source, output);
        TResultSeen result;
        AnswerResult(f.prompts, result);

        QTest::mouseClick(form.StartBatch, Qt::LeftButton);
        WaitForBatch(form);

        // The order of the rows is not part of the test. Sorting goes by character code, so
        // "Test1.jww" with its capital comes before "cut.jww".
        result.rows.sort();
        QCOMPARE(result.rows, (QStringList{
                                  "Test1.jww|保存先に書き込めません（同じ名前のフォルダがあります）",
                                  "cut.jww|図面を読み込めません（先頭から5000バイト目で失敗）",
                                  "fake.jww|JWW図面ファイルではありません",
                                  "image.png|この拡張子（.png）の変換には対応していません",
                                  "notes.txt|この拡張子（.txt）の変換には対応していません",
                              }));
        // Six files were selected, and five different reasons keep five of them from being
        // converted. None of the failures stops the batch, as Test2.jww still gets its output.
        QCOMPARE(result.count,
                 QStringLiteral("1個のファイルを変換しました。5個のファイルは変換できませんでした。"));
        QVERIFY(f.prompts.messages.empty());
        QVERIFY(fs::exists(output / "Test2.jww"));
    }

    void closingDuringABatchStopsItThenCloses() {
        TINTORA_REQUIRE_SAMPLES();
        TWindowFixture f;
        const fs::path source = f.home.path() / "src", output = f.home.path() / "out";
        ManyDrawings(source, 150);
        TMainWindow& form = StartOn(f, source, output);
        QTest::mouseClick(form.StartBatch, Qt::LeftButton);
        QVERIFY(form.Model.BatchRunning());
        // The question first: no goes on with the batch, the window stays.
        f.prompts.askAnswer = false;
        // close() returns false when the window refuses the request, here because the question was
        // answered with no.
        QVERIFY(!form.close());
        QCOMPARE(f.prompts.questions, std::vector<QString>{QStringLiteral("処理中です。中止して終了しますか？")});
        QVERIFY(form.isVisible());
        QVERIFY(form.Model.BatchRunning());
        QVERIFY(form.Model.HasDocuments());
        // Yes stops it as "中止" does and closes.
        f.prompts.askAnswer = true;
        QVERIFY(form.close());
        QCOMPARE(f.prompts.questions.size(), std::size_t(2));
        // Checked right after close() returns, with no wait: the batch has to be finished inside
        // the call, before the documents and the work folder it uses are taken away.
        QVERIFY(!form.Model.BatchRunning());
        QVERIFY(!form.Model.HasDocuments());
        QVERIFY(fs::exists(f.settingsFile));
        QVERIFY(!fs::exists(f.user.Cache / "TEMP"));
        std::size_t written = 0;
        for (const auto& entry : fs::directory_iterator(output)) {
            TJwwData out;
            QVERIFY2(out.FileIn(entry.path()), entry.path().c_str());
            ++written;
        }
        // Fewer than all, so closing really cut the batch short and did not sit through the rest
        // of it.
        QVERIFY(written < 150);
        QTest::qWait(50); // the batch's last reports arrive at a closed window and do nothing
        // Unlike a stop by button, closing brings up no result list, since its window is gone.
        QVERIFY(f.prompts.dialogs.empty());
    }

    void damagedSettingsGiveAUsableWindow_data() {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<int>("panel");
        QTest::addColumn<int>("column");
        // Each row damages several values at once. The rectangle carries left, top, width and
        // height as stored, and the same left and top are also used for the settings dialog.
        QTest::newRow("off the top, full width, flat") << QRect(0, -32767, 32767, 185) << 200 << -5;
        QTest::newRow("left beyond the screen") << QRect(2000, 64, 820, 520) << 5000 << 0;
        QTest::newRow("tiny") << QRect(-50, -50, 10, 10) << -3 << 100000;
    }
    void damagedSettingsGiveAUsableWindow() {
        QFETCH(QRect, stored);
        QFETCH(int, panel);
        QFETCH(int, column);
        TWindowFixture f;
        TSettingsData settings;
        settings.FormLeft = stored.x();
        settings.FormTop = stored.y();
        settings.FormWidth = stored.width();
        settings.FormHeight = stored.height();
        settings.PanelWidth = panel;
        // Columns 2 and 4 keep a normal 80 while the others get the damaged value, so good and bad
        // widths meet in one list.
        settings.ColumnWidths = {column, column, 80, column, 80, column};
        settings.SettingsDialogLeft = stored.x();
        settings.SettingsDialogTop = stored.y();
        f.WriteSettings(settings);
        TMainWindow& form = f.Start();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(Available(form).contains(form.frameGeometry()));
        QVERIFY(form.width() >= kMainWindowMinWidth && form.height() >= kMainWindowMinHeight);
        EveryControlShows(form);
        for (int c = 0; c < 6; ++c) {
            // Damaged widths are brought into range: -5 and 0 may not come out below the minimum,
            // nor 100000 above the maximum.
            QVERIFY(form.FileList->columnWidth(c) >= kColumnMinWidth);
            QVERIFY(form.FileList->columnWidth(c) <= kColumnMaxWidth);
        }
        // Asks for the place of the whole dialog, taken as 531 by 415, not only of its corner; a
        // corner just inside the screen would leave the rest outside.
        QVERIFY(Available(form).contains(QRect(form.SettingsDialog->pos(), QSize(531, 415))));
    }

    void settingsWrittenAtCloseAndRestored() {
        TWindowFixture f;
        const fs::path folder = f.home.path() / "図面フォルダ";
        const fs::path output = f.home.path() / "出力";
        fs::create_directories(folder);
        fs::create_directories(output);
        {
            TMainWindow& form = f.Start();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            // Values that fit the screen (800 by 600 offscreen) come back as they were.
            form.move(10, 20);
            form.resize(780, 480);
            // The last pane gets 0, so the preview is folded away and the window is saved in that
            // state.
            form.Splitter->setSizes({140, 632, 0});
            form.FileKindFilter->setCurrentIndex(3);
            // Widths from 50 to 55, a different one for each column, so that two exchanged columns
            // would be noticed.
            for (int column = 0; column < 6; ++column)
                form.FileList->setColumnWidth(column, 50 + column);
            // Answers the folder chooser by selecting the output folder in it. The cast has no
            // check behind it, so no other dialog may open while this hook is set.
            f.prompts.onExec = [&](QDialog& d) {
                static_cast<QFileDialog&>(d).selectFile(Q(output));
                return int(QDialog::Accepted);
            };
            QTest::mouseClick(form.ChooseOutputFolder, Qt::LeftButton);
            form.SettingsDialog->move(100, 120);
            form.Model.Colors.PrtColorMode = 2;
            form.Model.Colors.PrtColors[3] = 0x123456;
            UserSelects(form, folder);
            // The settings take the folder the window has followed, not the tree's item, so the
            // window must not be closed before the polling has caught up.
            QTRY_COMPARE(form.preFolder(), Dir(folder));
            QTest::mouseClick(form.Quit, Qt::LeftButton);
            QVERIFY(!form.isVisible());
            QVERIFY(!form.Model.HasDocuments());
        }
        QVERIFY(!fs::exists(f.user.Cache / "TEMP"));
        QVERIFY(fs::exists(f.settingsFile));

        // The second run: it reads what the first one wrote at its close, and starting it destroys
        // the first window.
        TMainWindow& again = f.Start();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.pos(), QPoint(10, 20));
        QCOMPARE(again.size(), QSize(780, 480));
        QCOMPARE(again.TreePanel->width(), 140);
        QCOMPARE(again.FileKindFilter->currentIndex(), 3);
        for (int column = 0; column < 6; ++column)
            QCOMPARE(again.FileList->columnWidth(column), 50 + column);
        QCOMPARE(again.OutputFolder->text(), Q(output));
        QCOMPARE(again.SettingsDialog->pos(), QPoint(100, 120));
        QCOMPARE(again.Model.Colors.PrtColorMode, 2);
        QCOMPARE(again.Model.Colors.PrtColors[3], 0x123456);
        QCOMPARE(again.preFolder(), Dir(folder));
        QCOMPARE(again.SourceFolderLabel->text(), QStringLiteral("参照フォルダ：") + Dir(folder));
        QCOMPARE(again.OutputFolderChooser->directory().absolutePath(), QDir(Q(output)).absolutePath());
        QVERIFY(!again.isMaximized());

        // Left maximised, it comes back maximised over the same normal place.
        again.showMaximized();
        QTRY_VERIFY(again.isMaximized());
        again.close();
        TSettingsData kept;
        SettingsFileIn(f.settingsFile, kept);
        QVERIFY(kept.Maximized);
        // The size kept is that of the normal window, though it was closed while filling the
        // screen. Saving the maximised size would leave showNormal() below nothing to go back to.
        QCOMPARE(QSize(kept.FormWidth, kept.FormHeight), QSize(780, 480));
        TMainWindow& third = f.Start();
        QVERIFY(QTest::qWaitForWindowExposed(&third));
        QVERIFY(third.isMaximized());
        third.showNormal();
        QTRY_COMPARE(third.size(), QSize(780, 480));
    }

    // The settings go to the user's folder, never beside the program, whether the program's folder
    // may be written or not (a file where its folder would be stands for a read-only one, which root
    // would write all the same), and come back from there.
    void settingsKeptInTheUsersFolderWhateverTheProgramFolder_data() {
        QTest::addColumn<bool>("programFolderWritable");
        QTest::newRow("a program folder it may write") << true;
        QTest::newRow("a program folder it may not write") << false;
    }
    void settingsKeptInTheUsersFolderWhateverTheProgramFolder() {
        QFETCH(bool, programFolderWritable);
        TWindowFixture f;
        const fs::path program = f.home.path() / "installed", folder = f.home.path() / "図面";
        fs::create_directories(folder);
        if (programFolderWritable)
            fs::create_directories(program);
        else
            WriteBytes(program, 10);
        // Set before Start(), which hands the path to the window. In the second row its parent is
        // a file, so nothing can be created beside it.
        f.exe = program / "tintora";
        {
            TMainWindow& form = f.Start();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QCOMPARE(form.Model.WorkFolder(), f.user.Cache / "TEMP");
            form.Model.Colors.PrtColorMode = 1;
            UserSelects(form, folder);
            QTRY_COMPARE(form.preFolder(), Dir(folder));
            QTest::mouseClick(form.Quit, Qt::LeftButton);
            QVERIFY(!form.isVisible());
        }
        QVERIFY(f.prompts.messages.empty());
        QVERIFY(fs::exists(f.settingsFile));
        // Not even the program itself is there, as the test only names it, so anything found in
        // the folder would have been written by the window.
        if (programFolderWritable) QVERIFY2(fs::is_empty(program), "nothing beside the program");

        TMainWindow& again = f.Start();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.preFolder(), Dir(folder));
        QCOMPARE(again.Model.Colors.PrtColorMode, 1);
    }

    // A user of an earlier build keeps the settings it left beside the program; the next save goes
    // to the user's folder, which is read from then on.
    void earlierSettingsBesideTheProgramAreReadThenMoved() {
        TWindowFixture f;
        const fs::path folder = f.home.path() / "前の図面";
        fs::create_directories(folder);
        TSettingsData earlier;
        earlier.preFolder = TextFromPath(folder);
        earlier.Colors.PrtColorMode = 2;
        // The old place is worked out from the program's path. The user's settings folder does not
        // exist yet, so this is the only file to be found at the first start.
        QVERIFY(SettingsFileOut(SettingsFileName(f.exe), earlier));
        {
            TMainWindow& form = f.Start();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QCOMPARE(form.preFolder(), Dir(folder));
            QCOMPARE(form.Model.Colors.PrtColorMode, 2);
            // Now the two files differ: 2 beside the program, 0 in the user's folder after
            // closing. The value read at the next start tells which of them was used.
            form.Model.Colors.PrtColorMode = 0;
            QVERIFY(form.close());
        }
        TSettingsData kept;
        QVERIFY(SettingsFileIn(f.settingsFile, kept));
        QCOMPARE(kept.Colors.PrtColorMode, 0);
        QCOMPARE(kept.preFolder, TextFromPath(fs::canonical(folder)));

        TMainWindow& again = f.Start();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.Model.Colors.PrtColorMode, 0);
    }

    // Settings that cannot be written are not lost in silence: closing says so, once.
    void unwritableSettingsAreSaidOnceAtClose() {
        TWindowFixture f;
        WriteBytes(f.home.path() / "file", 10);
        // A folder cannot be made below a regular file, whatever the rights of the user running
        // the test, so saving fails for root too.
        f.user.Settings = f.home.path() / "file" / "tintora";
        TMainWindow& form = f.Start();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(form.Quit, Qt::LeftButton);
        QVERIFY(!form.isVisible());
        form.close(); // a second close, as a session ending after the user's would give
        QCOMPARE(f.prompts.messages.size(), std::size_t{1});
        const QString text = f.prompts.messages[0].text;
        const QString head = QStringLiteral("設定を保存できませんでした：") + Q(f.user.Settings) + QStringLiteral("（");
        // The message ends with a reason in brackets whose wording depends on the system. One
        // character more than the beginning would be the closing bracket alone, so a greater
        // length means that the reason is not empty.
        QVERIFY2(text.startsWith(head) && text.endsWith(QStringLiteral("）")) && text.size() > head.size() + 1,
                 qPrintable(text));
        QCOMPARE(f.prompts.messages[0].icon, QMessageBox::Warning);
        // Failing to save must not cut the rest of the closing short: the work folder is still
        // removed.
        QVERIFY(!fs::exists(f.user.Cache / "TEMP"));
    }

    void settingsDialogStopsThePolling() {
        TWindowFixture f;
        const fs::path folder = f.home.path() / "after";
        fs::create_directories(folder);
        TMainWindow& form = f.Start();
        // Set only from inside the dialog's answer. If the dialog never opened, this stays false
        // and the test fails instead of passing unnoticed.
        bool checked = false;
        f.prompts.onExec = [&](QDialog& dialog) {
            // Looked at while the dialog is being answered: both the window's timer and the tree's
            // own pumping rest for that time, so the folder cannot change behind the dialog.
            checked = dialog.objectName() == QStringLiteral("settingsDialog") && !form.FolderChangeTimer->isActive() &&
                      !form.FolderTree->IdlePumping();
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(form.OpenSettings, Qt::LeftButton);
        QVERIFY(checked);
        QVERIFY(form.FolderChangeTimer->isActive());
        QVERIFY(form.FolderTree->IdlePumping());
        // Beyond the timer being active again, a choice in the tree has to be followed as before,
        // also after a dialog that was cancelled.
        UserSelects(form, folder);
        QTRY_COMPARE(form.preFolder(), Dir(folder));
    }

    void outputFolderBrowser() {
        TWindowFixture f;
        const fs::path chosen = f.home.path() / "chosen";
        fs::create_directories(chosen);
        TMainWindow& form = f.Start();
        f.prompts.onExec = [](QDialog&) { return int(QDialog::Rejected); };
        QTest::mouseClick(form.ChooseOutputFolder, Qt::LeftButton);
        QCOMPARE(f.prompts.dialogs, std::vector<QString>{QStringLiteral("outputFolderChooser")});
        // Cancelling leaves the output folder as it was, empty here, whatever the chooser had
        // preselected.
        QCOMPARE(form.OutputFolder->text(), QString());

        // From here the hook accepts. It takes the dialog for a file dialog without a check, which
        // holds because the only click left opens the chooser.
        f.prompts.onExec = [&](QDialog& d) {
            static_cast<QFileDialog&>(d).selectFile(Q(chosen));
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(form.ChooseOutputFolder, Qt::LeftButton);
        QCOMPARE(form.OutputFolder->text(), QDir::toNativeSeparators(Q(chosen)));
    }
};

// The class is declared in a .cpp file, so its moc output has to be included here, after the
// class; otherwise the Q_OBJECT functions would be missing at link time.
TINTORA_UI_TEST_MAIN(TestMainWindow)
#include "MainWindowTest.moc"
