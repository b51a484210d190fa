#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>

#include <chrono>
#include <thread>

#include "DisplayListPainter.h"
#include "MainWindow.h"
#include "PreviewPrepare.h"
#include "PrintTestSupport.h"
#include "SettingsFile.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;

// The window printing to a real CUPS queue whose printer writes PDF files (the test run starts
// it; TINTORA_PRINT_OUT is where its PDFs appear).
class TestPrintQueue : public QObject {
    Q_OBJECT

    static fs::path QueueOut() { return qEnvironmentVariable("TINTORA_PRINT_OUT").toStdU16String(); }

    // The first PDF the queue writes into folder, once it is complete.
    static fs::path QueuePdf(const fs::path& folder) {
        for (int tries = 0; tries < 600; ++tries) {
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.path().extension() == ".pdf" && HavePdfTools() &&
                    PdfPageSizes(entry.path()).size() > 0)
                    return entry.path();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }

private slots:
    void theWindowPrintsTwoDrawingsToTheQueue() {
        if (QueueOut().empty()) {
            std::puts("SKIPPED: no print queue (cupsd, cups-pdf or root missing)");
            QSKIP("no print queue");
        }
        TINTORA_REQUIRE_SAMPLES();
        if (!HavePdfTools()) QSKIP("poppler-utils missing (scripts/setup.sh installs them)");
        for (const auto& entry : fs::directory_iterator(QueueOut()))
            fs::remove_all(entry.path());

        TTempFolder home("tintora-queue-");
        const fs::path exe = home.path() / "tintora", source = home.path() / "plans";
        const std::vector<std::string> names = {"Test1.jww", "Test2.jww"};
        CopySamples(source, names);
        TSettingsData settings;
        settings.preFolder = TextFromPath(source);
        settings.Colors.PrtColorMode = 0; // monochrome
        QVERIFY(SettingsFileOut(SettingsFileName(exe), settings));
        TRecordingPrompts prompts;
        prompts.onExec = [](QDialog& d) {
            auto* print = qobject_cast<QPrintDialog*>(&d);
            if (!print) return int(QDialog::Rejected);
            print->printer()->setOutputFormat(QPrinter::NativeFormat);
            print->printer()->setPrinterName(QStringLiteral("tintora-pdf"));
            return int(QDialog::Accepted);
        };
        TMainWindow form(&prompts, Q(exe));
        form.show();
        QTRY_COMPARE(form.FileList->model()->rowCount(), 2);
        form.FileList->selectAll();

        QTest::mouseClick(form.StartPrint, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!form.Model.BatchRunning(), 120000);
        QTRY_VERIFY(form.StartPrint->isEnabled());
        QCOMPARE(form.StatusBarText(), QStringLiteral("2個の図面を印刷しました。"));
        QCOMPARE(prompts.dialogs, std::vector<QString>{QStringLiteral("printDialog")});

        const fs::path pdf = QueuePdf(QueueOut());
        QVERIFY2(!pdf.empty(), "the queue wrote no PDF");
        const std::vector<QSizeF> sizes = PdfPageSizes(pdf);
        QCOMPARE(sizes.size(), std::size_t(2));
        // The window lists the drawings in name order; each page is its sheet, monochrome, and its
        // ink where the preview's painter puts it.
        for (std::size_t page = 0; page < 2; ++page) {
            const TPreview preview =
                PreparePreview(source / fs::u8path(names[page]), settings.Colors, home.path() / "work");
            QVERIFY(preview.Ok);
            const TDisplayList& list = preview.After;
            // The queue may turn a landscape sheet onto its paper: the sides are compared, and the
            // page's raster turned back whichever way matches.
            const bool turned =
                (sizes[page].width() < sizes[page].height()) != (list.SheetWidth < list.SheetHeight);
            const QSizeF side = turned ? sizes[page].transposed() : sizes[page];
            QVERIFY2(std::fabs(side.width() - list.SheetWidth / 25.4 * 72) < 2 &&
                         std::fabs(side.height() - list.SheetHeight / 25.4 * 72) < 2,
                     qPrintable(QStringLiteral("page %1: %2 x %3 pt for a sheet of %4 x %5 mm")
                                    .arg(page + 1)
                                    .arg(sizes[page].width())
                                    .arg(sizes[page].height())
                                    .arg(list.SheetWidth)
                                    .arg(list.SheetHeight)));
            const QImage page160 = PdfPage(pdf, static_cast<int>(page) + 1, 160);
            QCOMPARE(ColouredPixels(page160), 0);
            const auto shownDark = DarkCells(Painted(list, preview.ImageBytes, 40), 8);
            QVERIFY(std::count(shownDark.begin(), shownDark.end(), true) > 50);
            double there = 0, back = 0;
            for (int turn : turned ? std::vector<int>{90, -90} : std::vector<int>{0}) {
                const auto printedDark = DarkCells(page160.transformed(QTransform().rotate(turn)), 32);
                if (DarkAgreement(shownDark, printedDark) + DarkAgreement(printedDark, shownDark) >
                    there + back) {
                    there = DarkAgreement(shownDark, printedDark);
                    back = DarkAgreement(printedDark, shownDark);
                }
            }
            QVERIFY2(there > 0.8 && back > 0.8, qPrintable(QStringLiteral("%1 %2").arg(there).arg(back)));
        }
    }
};

TINTORA_UI_TEST_MAIN(TestPrintQueue)
#include "PrintQueueTest.moc"
