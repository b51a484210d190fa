/*
 * Shows real folder tree widgets over temporary folders and checks what they list, select, scroll
 * to and paint. Each private slot is one test that Qt Test calls by itself, with its own widget,
 * so no state passes from one to the next. A folder can be chosen in two ways, by a call to the
 * widget or by the user, and the tests keep them apart: UserSelects plays the user by moving the
 * current item of the view. The model reads folders in the background and layout and painting
 * follow later, so many checks wait for a value instead of reading it once.
 */
#include <QFileSystemModel>
#include <QHash>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTreeView>
#include <QVBoxLayout>

#include "UiTestSupport.h"
#include "FolderTree.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;

// Q_OBJECT in a source file needs the .moc file included at the end, which holds the code moc
// makes for this class.
class TestFolderTree : public QObject {
    Q_OBJECT

    // The canonical spelling, as the tree gives it back.
    static QString Dir(const fs::path& p) { return Q(fs::canonical(p)); }

    // What the user does: pick the folder in the tree.
    static void UserSelects(TFolderTree& tree, const QString& path) {
        const QModelIndex index = tree.Model()->index(path);
        // A failure here returns from this helper only; the test that called it goes on and fails
        // at its own checks.
        QVERIFY(index.isValid());
        tree.hwndTree()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }

    // Text pixels are blended with the background; the glyphs' cores stay clearly red.
    static bool Reddish(const QColor& c) {
        // Compares the channels instead of asking for one exact colour. Grey, black and white have
        // equal channels and fail the first two conditions, so ordinary text is not counted.
        const QColor red = TFolderTreeItemDelegate::FocusTextColor();
        return c.red() > c.green() + 80 && c.red() > c.blue() + 80 && std::abs(c.green() - red.green()) < 60;
    }

private slots:
    void showsFoldersOnlyFromTheTop() {
        TTempFolder temp("tintora-tree-");
        fs::create_directories(temp.path() / "sub");
        WriteBytes(temp.path() / "file.jww", 10);
        TFolderTree tree;
        tree.show();
        QCOMPARE(tree.RootFolder(), QString());
        QVERIFY(!tree.hwndTree()->rootIndex().isValid());
        const QModelIndex folder = tree.Model()->index(Dir(temp.path()));
        // The model reads a folder only when asked, and in the background; hence the waiting check
        // that follows. One row means that "sub" is listed and file.jww is not.
        tree.Model()->fetchMore(folder);
        QTRY_COMPARE(tree.Model()->rowCount(folder), 1);
        QCOMPARE(tree.Model()->fileName(tree.Model()->index(0, 0, folder)), QStringLiteral("sub"));
    }

    void aRestoredFolderShowsFromTheLeftEdge() {
        TTempFolder temp("tintora-tree-");
        fs::path deep = temp.path();
        // Eight nested levels with long names, in a view only 160 pixels wide, make the tree wider
        // than the view, so that there is something to scroll sideways.
        for (int level = 0; level < 8; ++level)
            deep /= "a-rather-long-folder-name-" + std::to_string(level);
        fs::create_directories(deep);
        TFolderTree tree;
        tree.resize(160, 300);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        tree.SetSelectFolder(Dir(deep));
        QScrollBar* sideways = tree.hwndTree()->horizontalScrollBar();
        // Once the folders are read and the tree laid out, it may scroll down, never sideways.
        QTRY_VERIFY(sideways->maximum() > 0);
        // A late sideways scroll could still come after the scroll range has appeared, so the
        // position is read only after a pause.
        QTest::qWait(200);
        QCOMPARE(sideways->value(), sideways->minimum());
        const QRect item = tree.hwndTree()->visualRect(tree.hwndTree()->currentIndex());
        QVERIFY(item.top() >= 0 && item.bottom() <= tree.hwndTree()->viewport()->height());
    }

    void settingSelectsWithoutChangingWhatIsRead() {
        TTempFolder temp("tintora-tree-");
        fs::create_directories(temp.path() / "a");
        fs::create_directories(temp.path() / "b");
        const QString a = Dir(temp.path() / "a"), b = Dir(temp.path() / "b");
        TFolderTree tree;
        tree.show();
        QSignalSpy changed(&tree, &TFolderTree::OnSelectFolderChanged);

        // Setting a folder moves the current item, which pidlSelectFolder reports, but
        // SelectFolder stays empty and no signal is sent, since the user has chosen nothing yet.
        tree.SetSelectFolder(a);
        QCOMPARE(tree.Model()->filePath(tree.hwndTree()->currentIndex()), a);
        QCOMPARE(tree.SelectFolder(), QString());
        QCOMPARE(tree.pidlSelectFolder(), a);
        QCOMPARE(changed.count(), 0);

        UserSelects(tree, b);
        // SelectFolder gives the path with the separators of the platform, while the paths from
        // the model use forward slashes; on Windows the two differ.
        QCOMPARE(tree.SelectFolder(), QDir::toNativeSeparators(b));
        QCOMPARE(changed.count(), 1);
        // The third argument of the signal carries the newly chosen folder.
        QCOMPARE(changed.at(0).at(2).toString(), QDir::toNativeSeparators(b));

        // Setting again keeps the user's choice readable; missing and empty paths do nothing.
        tree.SetSelectFolder(a);
        QCOMPARE(tree.SelectFolder(), QDir::toNativeSeparators(b));
        for (const QString& ignored : {QString(), Q(temp.path() / "missing")}) {
            tree.SetSelectFolder(ignored);
            QCOMPARE(tree.Model()->filePath(tree.hwndTree()->currentIndex()), a);
        }
        QCOMPARE(changed.count(), 1);
    }

    void rootFolderLimitsTheSelection() {
        TTempFolder temp("tintora-tree-");
        fs::create_directories(temp.path() / "root" / "inner" / "deep");
        fs::create_directories(temp.path() / "outside");
        TFolderTree tree;
        QSignalSpy rootChanged(&tree, &TFolderTree::OnRootFolderChanged);
        const QString root = Dir(temp.path() / "root");
        tree.SetRootFolder(root);
        QCOMPARE(rootChanged.count(), 1);
        QCOMPARE(tree.RootFolder(), root);
        QCOMPARE(tree.pidlRootFolder(), root);
        QCOMPARE(tree.Model()->filePath(tree.hwndTree()->rootIndex()), root);
        // Setting the same root again must not send the signal a second time.
        tree.SetRootFolder(root);
        QCOMPARE(rootChanged.count(), 1);

        // A folder outside the root is not selected, so the path stays empty; one two levels below
        // the root is accepted.
        tree.SetSelectFolder(Dir(temp.path() / "outside"));
        QCOMPARE(tree.pidlSelectFolder(), QString());
        tree.SetSelectFolder(Dir(temp.path() / "root" / "inner" / "deep"));
        QCOMPARE(tree.pidlSelectFolder(), Dir(temp.path() / "root" / "inner" / "deep"));
    }

    void focusedItemIsDarkRed() {
        TTempFolder temp("tintora-tree-");
        // A row of wide letters gives many text pixels to count.
        fs::create_directories(temp.path() / "WWWWWWWWWWWW");
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        auto* tree = new TFolderTree(&host);
        layout->addWidget(tree);
        host.resize(400, 400);
        host.show();
        // The focus colour shows only while the tree has the focus, and for that its window must
        // be active.
        QVERIFY(QTest::qWaitForWindowActive(&host));
        tree->hwndTree()->setFocus();
        UserSelects(*tree, Dir(temp.path() / "WWWWWWWWWWWW"));
        tree->hwndTree()->scrollTo(tree->hwndTree()->currentIndex());
        // Taken once and used for each later grab, so the tree must not scroll from here on.
        const QRect itemRect = tree->hwndTree()->visualRect(tree->hwndTree()->currentIndex());
        QVERIFY(itemRect.isValid());
        const auto darkRedPixels = [&] {
            // Grabs the item anew at each call, so that the waiting checks see it after it has
            // been repainted.
            const QImage image = tree->hwndTree()->viewport()->grab(itemRect).toImage();
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (Reddish(image.pixelColor(x, y))) ++n;
            return n;
        };
        QTRY_VERIFY(darkRedPixels() > 10);
        // On a light highlight, where it can be read: the item's commonest colour is its background.
        const auto background = [&] {
            const QImage image = tree->hwndTree()->viewport()->grab(itemRect).toImage();
            QHash<QRgb, int> counts;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    ++counts[image.pixel(x, y)];
            QRgb commonest = 0;
            // Starts from a colour value of 0. If no pixel has it, its count reads as 0 and the
            // first colour found takes its place.
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                if (it.value() > counts.value(commonest)) commonest = it.key();
            return QColor(commonest);
        };
        // Lightness runs from 0 to 255, so above 190 is a pale colour on which dark red can be
        // read.
        QVERIFY2(background().lightness() > 190, qPrintable(background().name()));
        QVERIFY(background() != QColor(Qt::white)); // still highlighted
        // Without the focus the same item keeps the ordinary colours.
        tree->hwndTree()->clearFocus();
        // Waits until no red pixel is left, because the repaint comes after the focus has gone.
        QTRY_COMPARE(darkRedPixels(), 0);
        QVERIFY2(background().lightness() > 190, qPrintable(background().name()));
    }

    void treeFillsItsPanel() {
        QWidget panel;
        auto* layout = new QVBoxLayout(&panel);
        // Without margins the tree has to cover the panel exactly, so its expected rectangle is
        // the panel's own size from the corner.
        layout->setContentsMargins(0, 0, 0, 0);
        auto* tree = new TFolderTree(&panel);
        layout->addWidget(tree);
        panel.show();
        // The second size is wider but lower than the first, so the tree has to grow in one
        // direction and shrink in the other.
        for (const QSize& size : {QSize(200, 300), QSize(340, 120)}) {
            panel.resize(size);
            QTRY_COMPARE(tree->hwndTree()->geometry(), QRect(QPoint(0, 0), size));
        }
    }
};

TINTORA_UI_TEST_MAIN(TestFolderTree)
#include "FolderTreeTest.moc"
