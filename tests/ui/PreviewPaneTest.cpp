/*
 * Drives a preview pane with sample drawings and checks what its two canvases, before and after
 * conversion, really show. Drawings are requested with ShowDrawing and their results turn up later
 * in Shown(), so the tests wait on that before they look at a canvas. Each test builds its own
 * pane and is skipped when the samples are absent.
 */
#include <QLabel>
#include <QWheelEvent>

#include "PreviewPane.h"
#include "UiTestSupport.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;

class TestPreviewPane : public QObject {
    Q_OBJECT

    static bool HasSamples() { return fs::exists(SamplesJww() / "Test1.jww"); }

    // The colour of the picture's darkest pixel inside the canvas: the ink of its drawing.
    static QColor Ink(QWidget& canvas) {
        const QImage image = canvas.grab().toImage();
        QColor ink = Qt::white;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Grey 0x808080 is left out so that it can't pass for ink. The comparison is
                // strict, so a picture with nothing darker than white yields white, which fails
                // the checks for black and red alike.
                if (c != QColor(0x80, 0x80, 0x80) && c.lightness() < ink.lightness()) ink = c;
            }
        return ink;
    }

private slots:
    void aSelectionChangeRedrawsThePane() {
        if (!HasSamples()) QSKIP("no sample drawings");
        TPreviewPane pane;
        pane.resize(800, 400);
        pane.show();
        TColorSettings colours;
        colours.PrtColorMode = 1;
        // The low byte is red here, so 0x0000FF is pure red and not blue as in an RGB hex triple.
        for (int pen = 1; pen <= 8; ++pen) colours.PrtColors[pen] = 0x0000FF; // red
        pane.ShowDrawing(SamplesJww() / "2-circles-blocks.jww", colours);
        // Shown() is tested first because it is null until a result arrives; QTRY_VERIFY keeps
        // events running while it retries.
        QTRY_VERIFY(pane.Shown() && pane.Shown()->File.filename() == "2-circles-blocks.jww");
        QVERIFY(pane.Shown()->Ok);
        // Grabbing forces a paint at once, so the item count read next comes from a finished
        // drawing pass.
        pane.CanvasBefore->grab();
        QVERIFY(pane.CanvasBefore->PaintedItems() >= 6);
        // Black today, red after the conversion.
        const QColor before = Ink(*pane.CanvasBefore), after = Ink(*pane.CanvasAfter);
        QVERIFY2(before.red() < 100 && before.green() < 100, qPrintable(before.name()));
        QVERIFY2(after.red() > after.green() + 100, qPrintable(after.name()));

        pane.ShowDrawing(SamplesJww() / "Test1.jww", colours);
        QTRY_VERIFY(pane.Shown()->File.filename() == "Test1.jww");
        pane.CanvasAfter->grab();
        QVERIFY(pane.CanvasAfter->PaintedItems() + pane.CanvasAfter->MergedItems() > 1000);
        QVERIFY(pane.LabelState->text().contains(QStringLiteral("A2")));

        // An empty path clears the pane within the call, hence a plain check without waiting.
        pane.ShowDrawing({}, colours);
        QVERIFY(!pane.Shown());
    }

    void theLatestOfQuickSelectionsIsShown() {
        if (!HasSamples()) QSKIP("no sample drawings");
        TPreviewPane pane;
        pane.resize(600, 300);
        pane.show();
        for (const char* name : {"Test1.jww", "Test2.jww", "Test3.jww", "サンプル.jww", "敷地図.jww"})
            pane.ShowDrawing(SamplesJww() / fs::u8path(name), {});
        QTRY_VERIFY(pane.Shown() && pane.Shown()->File.filename() == fs::u8path("敷地図.jww"));
        QTest::qWait(300); // an older preparation arriving late would show now
        QCOMPARE(pane.Shown()->File.filename(), fs::u8path("敷地図.jww"));
    }

    void zoomAndPanKeepBothHalvesTogether() {
        if (!HasSamples()) QSKIP("no sample drawings");
        TPreviewPane pane;
        pane.resize(800, 400);
        pane.show();
        pane.ShowDrawing(SamplesJww() / "Test1.jww", {});
        QTRY_VERIFY(pane.Shown());
        const double fit = pane.CanvasBefore->Scale();
        QVERIFY(fit > 0);
        // An angle delta of 240 is two wheel notches of 120 each; together they must enlarge by
        // more than 1.5 times.
        QWheelEvent wheel(QPointF(50, 50), pane.CanvasBefore->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 240),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pane.CanvasBefore, &wheel);
        QVERIFY(pane.CanvasBefore->Scale() > 1.5 * fit);
        QCOMPARE(pane.CanvasAfter->Scale(), pane.CanvasBefore->Scale());
        QTest::mousePress(pane.CanvasAfter, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(pane.CanvasAfter, QPoint(150, 120));
        QTest::mouseRelease(pane.CanvasAfter, Qt::LeftButton, {}, QPoint(150, 120));
        QCOMPARE(pane.CanvasBefore->Centre(), pane.CanvasAfter->Centre());
        // Double-clicking one canvas must bring both back to the fitted scale recorded before the
        // zoom.
        QTest::mouseDClick(pane.CanvasBefore, Qt::LeftButton);
        QCOMPARE(pane.CanvasBefore->Scale(), fit);
        QCOMPARE(pane.CanvasAfter->Scale(), fit);
    }
};

TINTORA_UI_TEST_MAIN(TestPreviewPane)
#include "PreviewPaneTest.moc"
