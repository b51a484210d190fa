// The main window's layout on a screen of 1280 by 1024 (see CMakeLists.txt): the panes at the
// first start, as the window grows and shrinks, and the room for the list's and the filter's text.

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>

#include <memory>

#include "UiTestSupport.h"
#include "FolderTree.h"
#include "MainWindow.h"
#include "PreviewPane.h"
#include "SettingsFile.h"
#include "WindowLayout.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;

class TestMainWindowLayout : public QObject {
    Q_OBJECT

    struct TWindow {
        TTempFolder home{"tintora-layout-"};
        fs::path exe = home.path() / "tintora";
        TUserFolders user{home.path() / "config" / "tintora", home.path() / "cache" / "tintora"};
        TRecordingPrompts prompts;
        std::unique_ptr<TMainWindow> form;
        TMainWindow& Start() {
            form = std::make_unique<TMainWindow>(&prompts, Q(exe));
            form->User = user;
            form->show();
            return *form;
        }
    };

    // The preview's width as the splitter shows it: a folded pane keeps its own minimum size.
    static int PreviewShown(const TMainWindow& form) { return form.Splitter->sizes().value(2); }
    static QRect InWindow(const TMainWindow& form, const QWidget* w) {
        return QRect(w->mapTo(&form, QPoint(0, 0)), w->size());
    }
    // Every control inside the window, none under the preview, the list's rows and the preview
    // (when it shows) at a usable size.
    static void NothingCovered(TMainWindow& form) {
        const QRect preview = PreviewShown(form) > 0 ? InWindow(form, form.Preview) : QRect();
        for (QWidget* w : std::initializer_list<QWidget*>{form.FileKindLabel, form.FileKindFilter, form.ChooseOutputFolder,
                                                          form.OutputFolder, form.OpenSettings, form.TargetNoteLabel,
                                                          form.TargetKindLabel, form.StartBatch, form.Quit,
                                                          form.StopBatch, form.StartPdf, form.StartPrint, form.FileList,
                                                          static_cast<QWidget*>(form.FolderTree)}) {
            const QRect r = InWindow(form, w);
            QVERIFY2(form.rect().contains(r), qPrintable(w->objectName()));
            QVERIFY2(!r.intersects(preview), qPrintable(w->objectName()));
            QVERIFY2(InWindow(form, form.ListPanel).contains(r) || w == static_cast<QWidget*>(form.FolderTree), qPrintable(w->objectName()));
        }
        // The strip's buttons stand apart: none covers another.
        const std::initializer_list<QWidget*> buttons{form.OpenSettings, form.StartBatch, form.Quit,
                                                      form.StopBatch,    form.StartPdf,   form.StartPrint};
        for (QWidget* a : buttons)
            for (QWidget* b : buttons)
                QVERIFY2(a == b || !a->geometry().intersects(b->geometry()),
                         qPrintable(a->objectName() + QLatin1Char('/') + b->objectName()));
        QVERIFY(form.TreePanel->width() >= kPanelMinWidth);
        QVERIFY(form.ListPanel->width() >= form.ListPanel->minimumSizeHint().width());
        QVERIFY(PreviewShown(form) == 0 || PreviewShown(form) >= kPreviewMinWidth);
        // The header and three rows at least.
        QVERIFY(form.FileList->viewport()->height() >= 3 * form.FileList->verticalHeader()->defaultSectionSize());
    }

private slots:
    void firstStartShowsThePreviewAndGrowingWidensIt() {
        TWindow w;
        TMainWindow& form = w.Start();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        NothingCovered(form);
        const int listMin = form.ListPanel->minimumSizeHint().width();
        const auto planned = [&] { return PaneWidths(form.Splitter->width(), 200, listMin).Preview; };
        QVERIFY(PreviewShown(form) >= kPreviewMinWidth);
        QCOMPARE(PreviewShown(form), planned());

        const int before = PreviewShown(form);
        const int wide = form.width();
        form.resize(wide - 250, form.height());
        QTRY_VERIFY(PreviewShown(form) < before);
        QCOMPARE(PreviewShown(form), planned());
        NothingCovered(form);
        form.resize(wide, form.height());
        QTRY_COMPARE(PreviewShown(form), before);

        // At the smallest size the preview folds away rather than cover a button, and comes back.
        form.resize(form.minimumSize());
        QTRY_COMPARE(form.size(), form.minimumSize());
        NothingCovered(form);
        form.resize(1200, 600);
        QTRY_VERIFY(PreviewShown(form) >= kPreviewMinWidth);
        NothingCovered(form);
    }

    void aDraggedPreviewKeepsItsShare() {
        TWindow w;
        TMainWindow& form = w.Start();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The user folds the preview away: it stays folded as the window grows.
        QList<int> sizes = form.Splitter->sizes();
        sizes[1] += sizes[2];
        sizes[2] = 0;
        form.Splitter->setSizes(sizes);
        emit form.Splitter->splitterMoved(form.Splitter->handle(2)->x(), 2);
        form.resize(form.width() + 20, form.height());
        QTRY_COMPARE(form.Splitter->sizes().value(1), sizes[1] + 20);
        QCOMPARE(PreviewShown(form), 0);
    }

    void storedPaneWidthsWithinBounds_data() {
        QTest::addColumn<int>("formWidth");
        QTest::addColumn<int>("panel");
        QTest::newRow("panel 0") << 1200 << 0;
        QTest::newRow("panel hiding the list") << 1200 << 1100;
        QTest::newRow("panel negative, window narrow") << 700 << -50;
        QTest::newRow("the old first start") << 820 << 200;
    }
    void storedPaneWidthsWithinBounds() {
        QFETCH(int, formWidth);
        QFETCH(int, panel);
        TWindow w;
        TSettingsData settings;
        settings.FormWidth = formWidth;
        settings.PanelWidth = panel;
        QVERIFY(!DesktopSettingsSave(DesktopPlaces(w.exe, w.user), settings));
        TMainWindow& form = w.Start();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        NothingCovered(form);
        // Wider, the preview takes its share.
        form.resize(1250, form.height());
        QTRY_VERIFY(PreviewShown(form) >= kPreviewMinWidth);
        NothingCovered(form);
    }

    void columnsAndFilterShowTheirText() {
        TWindow w;
        TMainWindow& form = w.Start();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTableView* list = form.FileList;
        const QFontMetrics metrics = list->fontMetrics();
        int total = 0;
        for (int column = 0; column < 6; ++column) {
            const QString usual = QString::fromStdU16String(std::u16string(kColumnUsualTexts[column]));
            QVERIFY2(list->columnWidth(column) >= metrics.horizontalAdvance(usual) + 6, qPrintable(usual));
            total += list->columnWidth(column);
        }
        // The columns fill the list, leaving room for a vertical scroll bar, and need no sideways scrolling.
        const int room = list->viewport()->width();
        QVERIFY2(total <= room && total >= room - list->verticalScrollBar()->sizeHint().width() - 2,
                 qPrintable(QStringLiteral("%1 of %2").arg(total).arg(room)));

        QComboBox* filter = form.FileKindFilter;
        QStyleOptionComboBox option;
        option.initFrom(filter);
        option.rect = filter->rect();
        const QRect field = filter->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, filter);
        for (int i = 0; i < filter->count(); ++i)
            QVERIFY2(field.width() >= filter->fontMetrics().horizontalAdvance(filter->itemText(i)),
                     qPrintable(filter->itemText(i)));
        // The strip's other controls moved aside for it.
        QVERIFY(filter->geometry().right() < form.OpenSettings->x());
        QCOMPARE(form.OutputFolder->geometry().right(), filter->geometry().right());
    }
};

TINTORA_UI_TEST_MAIN(TestMainWindowLayout)
#include "MainWindowLayoutTest.moc"
