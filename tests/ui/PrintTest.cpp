/*
 * Checks display-list drawing and printing by measuring the pixels and PDF pages that come out.
 * Some tests build a small list by hand and paint it straight to an image, where positions, widths
 * and stacking can be worked out exactly. The others put a QPrinter in PDF mode and take a
 * TQtPrintTarget through DocumentBegin, PageBegin, optional painting and DocumentEnd, in that
 * order. The finished PDF is then compared with the sheet sizes and, for the sample drawings, with
 * the preview painter's own image. Tests share no state: each sets up its own lists, or its own
 * printer and temporary folder.
 */
#include <QPainter>
#include <QPrinter>

#include <thread>

#include "DisplayListPainter.h"
#include "PreviewPrepare.h"
#include "PrintTestSupport.h"
#include "QtPrintTarget.h"
#include "render/RenderTestSupport.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;

class TestPrint : public QObject {
    Q_OBJECT

    static bool HasSamples() { return fs::exists(SamplesJww() / "Test1.jww"); }

    // A failed preparation is only logged here, and the preview is returned all the same, so a
    // caller must test Ok before using its lists.
    static TPreview Prepared(const fs::path& file, const TColorSettings& colours, const fs::path& work) {
        TPreview preview = PreparePreview(file, colours, work);
        if (!preview.Ok) qWarning() << Q(file) << QString::fromStdU16String(preview.Error);
        return preview;
    }

    // The sheet on its own paper, as a printer that offers the sheet's size places it.
    static TSheetPlacement OnOwnPaper(const TPrintPaper& paper) {
        // The two halves give the paper's middle: 210 and 148.5 for a paper of 420 x 297 mm.
        return {1, paper.Width / 2, paper.Height / 2, false};
    }

    // Prints the lists as one job, driven from a thread of its own as the batch drives it.
    static bool PrintLists(QPrinter& printer, const std::vector<const TPreview*>& previews, bool after,
                           std::vector<TPrintPaper>& papers) {
        // Written by the batch thread and read here only after the join, so it needs no lock.
        bool ok = true;
        std::thread batch([&] {
            // Built inside the thread, so the target is also used and destroyed there, before the
            // join returns.
            TQtPrintTarget target(printer);
            ok = target.DocumentBegin(u"test");
            for (const TPreview* preview : previews) {
                const TDisplayList& list = after ? preview->After : preview->Before;
                const auto paper = target.PageBegin(list.SheetWidth, list.SheetHeight, list.SheetName);
                // The order of the && matters: paper is tested before it is dereferenced, and
                // after one failure no later page is painted, though PageBegin is still called for
                // the remaining previews.
                ok = ok && paper && target.PagePaint(list, preview->ImageBytes, OnOwnPaper(*paper));
                // Appends without clearing. Entry i belongs to preview i only if the caller passed
                // an empty vector and no page was refused.
                if (paper) papers.push_back(*paper);
            }
            // DocumentEnd stands first so that it runs even when a page has failed; the other way
            // round, && would skip it and leave the job open.
            ok = target.DocumentEnd() && ok;
        });
        // The lambda holds references to this function's locals and arguments, so the thread must
        // end before the return.
        batch.join();
        return ok;
    }

private slots:
    // Each character at the centre of the cell the display list gives it: a full-width square, a
    // half-width bar (half the width and half the spacing) and another square, 8 mm wide, 8 mm apart.
    void charactersAtTheirCellsCentres() {
        const TDisplayList list = ThreeCellsList();
        const QImage image = Painted(list, {}, 254); // 10 pixels a millimetre
        std::vector<double> centres;
        // First column of the current run of ink, or -1 between runs.
        int from = -1;
        // Goes one column past the right edge. That column counts as blank, which closes a run
        // touching the edge; the width test in the inner loop keeps pixel() from being called
        // there.
        for (int x = 0; x <= image.width(); ++x) {
            bool ink = false;
            for (int y = 0; x < image.width() && y < image.height() && !ink; ++y) ink = qGray(image.pixel(x, y)) < 128;
            if (ink && from < 0) from = x;
            if (!ink && from >= 0) {
                // The run covers columns from to x - 1, so columns 100 to 179 give 139.5.
                centres.push_back((from + x - 1) / 2.0);
                from = -1;
            }
        }
        QCOMPARE(centres.size(), std::size_t{3});
        const double cells[] = {4, 18, 28}; // the centres of ■ [0, 8], | [16, 20], ■ [24, 32]
        // The cells start 10 mm from the left edge of the image, so the centres are expected at
        // 140, 280 and 380 pixels; the tolerance of 4 pixels is 0.4 mm.
        for (std::size_t k = 0; k < 3; ++k) QVERIFY2(std::fabs(centres[k] - (30 - 20 + cells[k]) * 10) < 4, qPrintable(QString::number(centres[k])));
    }

    // Qt Test calls this slot first, then runs the test of the same name once per row. The names
    // and types in QFETCH must match these columns.
    void widthsAreMillimetresAtAnyResolution_data() {
        QTest::addColumn<double>("widthMm");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<quint32>("colour"); // 0x00BBGGRR
        QTest::addColumn<QColor>("ink");
        QTest::newRow("0.18 mm at 600 dpi, red") << 0.18 << 600 << quint32(0x0000FF) << QColor(255, 0, 0);
        QTest::newRow("0.5 mm at 600 dpi, blue") << 0.5 << 600 << quint32(0xFF0000) << QColor(0, 0, 255);
        QTest::newRow("0.18 mm at 300 dpi, black") << 0.18 << 300 << quint32(0) << QColor(0, 0, 0);
        QTest::newRow("0.35 mm at 1200 dpi, green") << 0.35 << 1200 << quint32(0x00FF00) << QColor(0, 255, 0);
    }
    void widthsAreMillimetresAtAnyResolution() {
        QFETCH(double, widthMm);
        QFETCH(int, dpi);
        QFETCH(quint32, colour);
        QFETCH(QColor, ink);
        TDisplayList list;
        list.SheetWidth = 40;
        list.SheetHeight = 20;
        TDisplayItem line;
        line.Kind = TItemKind::Line;
        line.Colour = colour;
        line.Width = static_cast<float>(widthMm);
        // Sheet coordinates start at the centre with y upwards. The small offset lets the last
        // check notice a flipped y: at 600 dpi 0.1 mm is 2.4 pixels, so a mirrored line would be
        // 4.7 pixels away.
        line.p[0] = {-15, 0.1f};
        line.p[1] = {15, 0.1f};
        list.Items.push_back(line);
        const QImage image = Painted(list, {}, dpi);

        // Across the line: how much of each pixel the ink covers, summed, is its width in pixels.
        const int x = image.width() / 2;
        // Green ink on white paper leaves the green channel at 255, so the red one is read
        // instead. For red, blue and black ink the green channel falls from 255 to 0.
        const bool green = ink == QColor(0, 255, 0);
        auto cover = [&](int y) {
            const QColor c = image.pixelColor(x, y);
            return (255 - (green ? c.red() : c.green())) / 255.0;
        };
        // moment / covered is the ink's mean row, with y + 0.5 as the middle of a pixel. The width
        // check comes before that division and ends the test if there is no ink.
        double covered = 0, moment = 0;
        int darkest = 0;
        for (int y = 0; y < image.height(); ++y) {
            covered += cover(y);
            moment += cover(y) * (y + 0.5);
            if (cover(y) > cover(darkest)) darkest = y;
        }
        // 0.18 mm at 600 dpi is 4.25 pixels, and at 300 dpi 2.13.
        const double expected = widthMm * dpi / 25.4;
        QVERIFY2(std::fabs(covered - expected) < 0.35,
                 qPrintable(QStringLiteral("%1 px wide, %2 expected").arg(covered).arg(expected)));
        // Even the thinnest row is over 2 pixels wide, so wherever the line falls at least one
        // pixel is fully covered and must show the pure ink colour.
        QCOMPARE(image.pixelColor(x, darkest), ink);
        // The line lies 0.1 mm above the sheet's centre line.
        QVERIFY(std::fabs(moment / covered - (image.height() / 2.0 - 0.1 * dpi / 25.4)) < 0.5);
    }

    // What comes later in the list lies on top: a solid over a line, a line over the solid, the
    // paper-coloured mask of a text over a line.
    void itemsLieOnEachOtherInTheListsOrder() {
        TDisplayList list;
        list.SheetWidth = 40;
        list.SheetHeight = 40;
        auto line = [&](float x1, float y1, float x2, float y2, std::uint32_t colour) {
            TDisplayItem& item = list.Items.emplace_back();
            item.Kind = TItemKind::Line;
            item.Colour = colour;
            item.Width = 1;
            item.p[0] = {x1, y1};
            item.p[1] = {x2, y2};
        };
        auto area = [&](float x0, float y0, float x1, float y1, std::uint32_t colour) {
            TDisplayItem& item = list.Items.emplace_back();
            item.Kind = TItemKind::Polygon;
            item.Colour = colour;
            item.p[0] = {x0, y0};
            item.p[1] = {x1, y0};
            item.p[2] = {x1, y1};
            item.p[3] = {x0, y1};
        };
        line(-15, 0, 15, 0, 0x0000FF); // red
        area(-5, -5, 5, 5, 0x00FF00);  // green, over the red line
        line(0, -15, 0, 15, 0xFF0000); // blue, over the green
        area(8, -2, 12, 2, 0xFFFFFF);  // a mask over the red line
        const QImage image = Painted(list, {}, 100);
        // Turns sheet millimetres into a pixel: 20 is half the sheet, and y is flipped because
        // image rows run downwards. (-10, 0) becomes pixel (39, 78).
        auto at = [&](double x, double y) {
            return image.pixelColor(static_cast<int>((x + 20) * 100 / 25.4),
                                    static_cast<int>((20 - y) * 100 / 25.4));
        };
        QCOMPARE(at(-10, 0), QColor(255, 0, 0));
        // x = -3 lies inside the green square but clear of the blue line, which reaches only from
        // -0.5 to 0.5.
        QCOMPARE(at(-3, 0), QColor(0, 255, 0));
        QCOMPARE(at(0, 3), QColor(0, 0, 255));
        QCOMPARE(at(10, 0), QColor(255, 255, 255));
        // Between the mask's edge at 12 and the line's end at 15: the mask must hide no more than
        // its own area.
        QCOMPARE(at(14, 0), QColor(255, 0, 0));
    }

    void twoDrawingsPrintAsTwoPagesOfTheirSheetsInMonochrome() {
        if (!HasSamples()) QSKIP("no sample drawings");
        if (!HavePdfTools()) QSKIP("poppler-utils missing (scripts/setup.sh installs them)");
        TTempFolder temp("tintora-print-");
        const TColorSettings monochrome; // mode 0
        const TPreview first = Prepared(SamplesJww() / "Test1.jww", monochrome, temp.path() / "work");
        const TPreview second =
            Prepared(SamplesJww() / fs::u8path("敷地図.jww"), monochrome, temp.path() / "work");
        QVERIFY(first.Ok && second.Ok);

        const fs::path pdf = temp.path() / "printed.pdf";
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Q(pdf));
        std::vector<TPrintPaper> papers;
        QVERIFY(PrintLists(printer, {&first, &second}, true, papers));

        const std::vector<QSizeF> sizes = PdfPageSizes(pdf);
        QCOMPARE(sizes.size(), std::size_t(2));
        int page = 0;
        for (const TPreview* preview : {&first, &second}) {
            const TDisplayList& list = preview->After;
            const QSizeF& size = sizes[static_cast<std::size_t>(page)];
            const TPrintPaper& paper = papers[static_cast<std::size_t>(page)];
            // Raised after the lookups on purpose: sizes and papers count from 0, while PdfPage
            // below takes pages from 1.
            ++page;
            QVERIFY(paper.SheetPaper);
            // Millimetres to PDF points, 72 to the inch: 420 mm is 1190.6 pt, and the 1.5 pt
            // allowed is about half a millimetre.
            QVERIFY(std::fabs(size.width() - list.SheetWidth / 25.4 * 72) < 1.5);
            QVERIFY(std::fabs(size.height() - list.SheetHeight / 25.4 * 72) < 1.5);
            QVERIFY(std::fabs(paper.Width - list.SheetWidth) < 0.5 &&
                    std::fabs(paper.Height - list.SheetHeight) < 0.5);

            // Fine enough that the thinnest lines still leave ink in their pixels.
            const QImage printed = PdfPage(pdf, page, 160);
            QVERIFY(!printed.isNull());
            QCOMPARE(ColouredPixels(printed), 0);
            // Where the preview's painter puts ink, the printout has it too, and not only there.
            const QImage shown = Painted(list, preview->ImageBytes, 40);
            // The cell sizes belong to the resolutions: 32 pixels at 160 dpi and 8 at 40 dpi are
            // both 0.2 inch, so the two grids match cell for cell. Change one number and its
            // partner must follow.
            const auto printedDark = DarkCells(printed, 32), shownDark = DarkCells(shown, 8);
            // Guards the two agreement checks below against a nearly blank preview, which would
            // prove little.
            QVERIFY(std::count(shownDark.begin(), shownDark.end(), true) > 50);
            QVERIFY2(DarkAgreement(shownDark, printedDark) > 0.8,
                     qPrintable(QString::number(DarkAgreement(shownDark, printedDark))));
            QVERIFY2(DarkAgreement(printedDark, shownDark) > 0.8,
                     qPrintable(QString::number(DarkAgreement(printedDark, shownDark))));
        }

        // The same drawing in red does print coloured ink: the check above can fail.
        TPreview red = first;
        for (TDisplayItem& item : red.After.Items)
            item.Colour = 0x0000FF;
        const fs::path coloured = temp.path() / "coloured.pdf";
        // The printer is used again, so the new name has to be set before the next job begins, or
        // it would write to printed.pdf.
        printer.setOutputFileName(Q(coloured));
        papers.clear();
        QVERIFY(PrintLists(printer, {&red}, true, papers));
        QVERIFY(ColouredPixels(PdfPage(coloured, 1, 160)) > 0);
    }

    void eachPageGetsItsSheetsPaperOrTheChosenOne_data() {
        QTest::addColumn<double>("sheetWidth");
        QTest::addColumn<double>("sheetHeight");
        QTest::addColumn<QString>("sheetName");
        QTest::addColumn<bool>("sheetPaper");
        QTest::addColumn<QSizeF>("paperMm");
        QTest::addColumn<QString>("paperName");
        QTest::newRow("A3 landscape") << 420.0 << 297.0 << "A3" << true << QSizeF(420, 297) << "A3";
        QTest::newRow("A4 portrait") << 210.0 << 297.0 << "A4" << true << QSizeF(210, 297) << "A4";
        QTest::newRow("2A, a size of its own")
            << 1682.0 << 1189.0 << "2A" << true << QSizeF(1682, 1189) << "2A";
        // Past the largest PDF page: the paper chosen for the job (B5 here), as it was chosen.
        QTest::newRow("10m on the chosen paper")
            << 10000.0 << 7071.0 << "10m" << false << QSizeF(176, 250) << "B5";
    }
    void eachPageGetsItsSheetsPaperOrTheChosenOne() {
        QFETCH(double, sheetWidth);
        QFETCH(double, sheetHeight);
        QFETCH(QString, sheetName);
        QFETCH(bool, sheetPaper);
        QFETCH(QSizeF, paperMm);
        QFETCH(QString, paperName);
        TTempFolder temp("tintora-print-");
        const fs::path pdf = temp.path() / "page.pdf";
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Q(pdf));
        // Set before the job begins and for every row, so the rows with a sheet paper also show
        // that B5 gets replaced.
        printer.setPageSize(QPageSize(QPageSize::B5));
        printer.setPageOrientation(QPageLayout::Portrait);
        TQtPrintTarget target(printer);
        QVERIFY(target.DocumentBegin(u"paper"));
        const auto paper = target.PageBegin(sheetWidth, sheetHeight, sheetName.toStdU16String());
        QVERIFY(paper);
        QCOMPARE(paper->SheetPaper, sheetPaper);
        QVERIFY(std::fabs(paper->Width - paperMm.width()) < 0.5 &&
                std::fabs(paper->Height - paperMm.height()) < 0.5);
        QCOMPARE(QString::fromStdU16String(paper->Name), paperName);
        QVERIFY(paper->PrintableWidth > 0 && paper->PrintableWidth <= paper->Width);
        // Nothing is painted on the page, yet a page once begun must still come out: the PDF is
        // expected to hold exactly one.
        QVERIFY(target.DocumentEnd());
        // Without the PDF tools the test passes on the checks made so far instead of being
        // skipped.
        if (!HavePdfTools()) return;
        const std::vector<QSizeF> sizes = PdfPageSizes(pdf);
        QCOMPARE(sizes.size(), std::size_t(1));
        QVERIFY(std::fabs(sizes[0].width() - paperMm.width() / 25.4 * 72) < 1.5);
    }

    void aJobWithoutPagesLeavesNothingAndARefusedOneSaysWhy() {
        TTempFolder temp("tintora-print-");
        const fs::path pdf = temp.path() / "empty.pdf";
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Q(pdf));
        TQtPrintTarget empty(printer);
        QVERIFY(empty.DocumentBegin(u"empty"));
        // Ending a job that began no page counts as success, and the next check shows that no file
        // was made.
        QVERIFY(empty.DocumentEnd());
        QVERIFY(!fs::exists(pdf));

        // A folder that does not exist cannot take the PDF: the first page is refused, and so is
        // every page after it, each with the reason.
        QPrinter nowhere;
        nowhere.setOutputFormat(QPrinter::PdfFormat);
        nowhere.setOutputFileName(Q(temp.path() / "missing" / "out.pdf"));
        TQtPrintTarget refused(nowhere);
        // Beginning the job succeeds even with an impossible path; the failure first shows at
        // PageBegin.
        QVERIFY(refused.DocumentBegin(u"refused"));
        QVERIFY(!refused.PageBegin(420, 297, u"A3"));
        QVERIFY(refused.Error().find(u"out.pdf") != std::u16string::npos);
        QVERIFY(!refused.PageBegin(420, 297, u"A3"));
        QVERIFY(!refused.Error().empty());
        // Unlike the empty job, one whose pages were refused must also report failure at its end.
        QVERIFY(!refused.DocumentEnd());
    }
};

// The .moc include has to follow the class, because Q_OBJECT is used in a .cpp file and moc's
// generated code needs the full definition.
TINTORA_UI_TEST_MAIN(TestPrint)
#include "PrintTest.moc"
