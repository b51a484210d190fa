#include <QPainter>
#include <QPrintDialog>
#include <QProcess>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <thread>

#include "BatchReport.h"
#include "DisplayListPainter.h"
#include "MainWindow.h"
#include "PreviewPrepare.h"
#include "PrintBatch.h"
#include "PrintTestSupport.h"
#include "QtPrintTarget.h"
#include "SettingsFile.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;

// Stops the batch as its second drawing starts: the first page is sent, nothing after it.
struct TStopAfterFirstPage final : TProgressSink {
    TBatchStop stop;
    void FileStart(std::size_t index, std::size_t, const std::u16string&) override {
        if (index == 1) stop.Request();
    }
    void FileDone(const TConvertResult&) override {}
};

// Printing to a real CUPS queue whose printer writes PDF files (the test run starts it;
// TINTORA_PRINT_OUT is where its PDFs appear, each name ending in "-job_<id>.pdf").
class TestPrintQueue : public QObject {
    Q_OBJECT

    static fs::path QueueOut() { return qEnvironmentVariable("TINTORA_PRINT_OUT").toStdU16String(); }

    // No job of an earlier test still on its way, and none of their PDFs.
    static void QueueEmpty() {
        for (int tries = 0; tries < 600; ++tries) {
            if (ToolOutput(QStringLiteral("lpstat"), {QStringLiteral("-o"), QStringLiteral("tintora-pdf")}).isEmpty())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        for (const auto& entry : fs::directory_iterator(QueueOut()))
            fs::remove_all(entry.path());
    }

    // The PDFs of count jobs in the order the jobs were sent, once the queue has written them
    // whole; fewer when it wrote fewer, more when it wrote more.
    static std::vector<fs::path> QueuePdfs(std::size_t count) {
        static const QRegularExpression job(QStringLiteral("-job_(\\d+)\\.pdf$"));
        std::vector<fs::path> pdfs;
        for (int tries = 0; tries < 600; ++tries) {
            pdfs.clear();
            for (const auto& entry : fs::directory_iterator(QueueOut()))
                if (entry.path().extension() == ".pdf") pdfs.push_back(entry.path());
            if (pdfs.size() > count) break;
            if (pdfs.size() == count &&
                std::all_of(pdfs.begin(), pdfs.end(), [](const fs::path& pdf) { return !PdfPageSizes(pdf).empty(); }))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const auto id = [](const fs::path& pdf) { return job.match(Q(pdf)).captured(1).toLongLong(); };
        std::sort(pdfs.begin(), pdfs.end(), [&](const fs::path& a, const fs::path& b) { return id(a) < id(b); });
        return pdfs;
    }

    // Why page (from 1) of pdf is not the drawing as the preview's painter shows it, in
    // monochrome on the sheet's own paper: empty when it is.
    static QString PageUnlike(const fs::path& pdf, int page, const QSizeF& size, const TPreview& preview) {
        const TDisplayList& list = preview.After;
        // The queue may turn a landscape sheet onto its paper: the sides are compared, and the
        // page's raster turned back whichever way matches.
        const bool turned = (size.width() < size.height()) != (list.SheetWidth < list.SheetHeight);
        const QSizeF side = turned ? size.transposed() : size;
        if (std::fabs(side.width() - list.SheetWidth / 25.4 * 72) >= 2 ||
            std::fabs(side.height() - list.SheetHeight / 25.4 * 72) >= 2)
            return QStringLiteral("%1 x %2 pt for a sheet of %3 x %4 mm")
                .arg(size.width())
                .arg(size.height())
                .arg(list.SheetWidth)
                .arg(list.SheetHeight);
        const QImage page160 = PdfPage(pdf, page, 160);
        if (const int coloured = ColouredPixels(page160)) return QStringLiteral("%1 coloured pixels").arg(coloured);
        const auto shownDark = DarkCells(Painted(list, preview.ImageBytes, 40), 8);
        if (std::count(shownDark.begin(), shownDark.end(), true) <= 50) return QStringLiteral("a preview without ink");
        double there = 0, back = 0;
        for (int turn : turned ? std::vector<int>{90, -90} : std::vector<int>{0}) {
            const auto printedDark = DarkCells(page160.transformed(QTransform().rotate(turn)), 32);
            if (DarkAgreement(shownDark, printedDark) + DarkAgreement(printedDark, shownDark) > there + back) {
                there = DarkAgreement(shownDark, printedDark);
                back = DarkAgreement(printedDark, shownDark);
            }
        }
        if (there <= 0.8 || back <= 0.8) return QStringLiteral("ink agreeing only %1 / %2").arg(there).arg(back);
        return {};
    }

    // The batch with the Qt target on the queue, driven from a thread of its own as the window
    // drives it.
    static TBatchSummary PrintBatch(const fs::path& source, const std::vector<std::u16string>& names,
                                    const TColorSettings& colours, TProgressSink* progress, const TBatchStop* stop) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(QStringLiteral("tintora-pdf"));
        TBatchSummary summary;
        std::thread batch([&] {
            TJwwData JWW;
            JWW.BindImageExp = JWW.BindImageExr = true;
            JWW.BindImageFolder = source.parent_path() / "work";
            fs::create_directories(JWW.BindImageFolder);
            TQtPrintTarget target(printer);
            TNullStatusSink status;
            TPrintBatch print(JWW, colours, target, status, progress);
            summary = print.Run(TextFromPath(source), names, stop);
        });
        batch.join();
        return summary;
    }

    bool QueueReady() {
        if (QueueOut().empty()) {
            std::puts("SKIPPED: no print queue (cupsd, cups-pdf or root missing)");
            return false;
        }
        return fs::is_directory(SamplesJww()) && HavePdfTools();
    }

private slots:
    void theWindowPrintsEachDrawingOnItsOwnPaper() {
        if (!QueueReady()) QSKIP("no print queue, sample drawings or poppler-utils");
        QueueEmpty();

        // Two A2 sheets and an A3 one, in the window's name order: a job takes one paper, so the
        // A2 pages are one job and the A3 page the next, none of them fitted.
        TTempFolder home("tintora-queue-");
        const fs::path exe = home.path() / "tintora", source = home.path() / "plans";
        const std::vector<std::string> names = {"Test1.jww", "Test2.jww", "サンプル.jww"};
        CopySamples(source, names);
        TSettingsData settings;
        settings.preFolder = TextFromPath(source);
        settings.Colors.PrtColorMode = 0; // monochrome
        const TUserFolders user{home.path() / "config" / "tintora", home.path() / "cache" / "tintora"};
        QVERIFY(!DesktopSettingsSave(DesktopPlaces(exe, user), settings));
        TRecordingPrompts prompts;
        prompts.onExec = [](QDialog& d) {
            auto* print = qobject_cast<QPrintDialog*>(&d);
            if (!print) return int(QDialog::Rejected);
            print->printer()->setOutputFormat(QPrinter::NativeFormat);
            print->printer()->setPrinterName(QStringLiteral("tintora-pdf"));
            return int(QDialog::Accepted);
        };
        TMainWindow form(&prompts, Q(exe));
        form.User = user;
        form.show();
        QTRY_COMPARE(form.FileList->model()->rowCount(), 3);
        form.FileList->selectAll();

        QTest::mouseClick(form.StartPrint, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!form.Model.BatchRunning(), 120000);
        QTRY_VERIFY(form.StartPrint->isEnabled());
        QCOMPARE(form.StatusBarText(), QStringLiteral("3個の図面を印刷しました。"));
        // A fitted page would open the result list with its note.
        QCOMPARE(prompts.dialogs, std::vector<QString>{QStringLiteral("printDialog")});

        const std::vector<fs::path> pdfs = QueuePdfs(2);
        QCOMPARE(pdfs.size(), std::size_t(2));
        const std::vector<QSizeF> a2 = PdfPageSizes(pdfs[0]), a3 = PdfPageSizes(pdfs[1]);
        QCOMPARE(a2.size(), std::size_t(2));
        QCOMPARE(a3.size(), std::size_t(1));
        const std::pair<fs::path, QSizeF> pages[] = {{pdfs[0], a2[0]}, {pdfs[0], a2[1]}, {pdfs[1], a3[0]}};
        for (std::size_t i = 0; i < names.size(); ++i) {
            const TPreview preview =
                PreparePreview(source / fs::u8path(names[i]), settings.Colors, home.path() / "work");
            QVERIFY(preview.Ok);
            const QString unlike = PageUnlike(pages[i].first, i == 1 ? 2 : 1, pages[i].second, preview);
            QVERIFY2(unlike.isEmpty(), qPrintable(Q(fs::u8path(names[i])) + QStringLiteral(": ") + unlike));
        }
    }

    void aStopAfterTheFirstPageEndsTheJobWithThatPage() {
        if (!QueueReady()) QSKIP("no print queue, sample drawings or poppler-utils");
        QueueEmpty();
        TTempFolder home("tintora-queue-");
        const fs::path source = home.path() / "plans", work = home.path() / "work";
        CopySamples(source, {"Test1.jww", "Test2.jww", "Test3.jww"});
        TColorSettings colours;
        colours.PrtColorMode = 0; // monochrome
        TStopAfterFirstPage progress;
        const TBatchSummary summary = PrintBatch(source, {u"Test1.jww", u"Test2.jww", u"Test3.jww"}, colours,
                                                 &progress, &progress.stop);

        QCOMPARE(summary.Converted, 1);
        QCOMPARE(summary.Stopped, 2);
        const std::vector<TBatchReportRow> rows = BatchReportRows(summary);
        QCOMPARE(rows.size(), std::size_t(2));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QCOMPARE(QString::fromStdU16String(rows[i].FileName), QStringLiteral("Test%1.jww").arg(i + 2));
            QCOMPARE(QString::fromStdU16String(rows[i].Reason), QStringLiteral("中止したため印刷していません"));
        }
        // One job, finished, with exactly the page sent: the first drawing.
        const std::vector<fs::path> pdfs = QueuePdfs(1);
        QCOMPARE(pdfs.size(), std::size_t(1));
        const std::vector<QSizeF> sizes = PdfPageSizes(pdfs[0]);
        QCOMPARE(sizes.size(), std::size_t(1));
        const TPreview first = PreparePreview(source / "Test1.jww", colours, work);
        QVERIFY(first.Ok);
        const QString unlike = PageUnlike(pdfs[0], 1, sizes[0], first);
        QVERIFY2(unlike.isEmpty(), qPrintable(unlike));
    }

    void aQueueThatRefusesJobsListsEveryDrawingAsNotPrinted() {
        if (!QueueReady()) QSKIP("no print queue, sample drawings or poppler-utils");
        QueueEmpty();
        TTempFolder home("tintora-queue-");
        const fs::path source = home.path() / "plans";
        CopySamples(source, {"Test1.jww", "Test2.jww"});
        QCOMPARE(QProcess::execute(QStringLiteral("cupsreject"), {QStringLiteral("tintora-pdf")}), 0);
        const TBatchSummary summary = PrintBatch(source, {u"Test1.jww", u"Test2.jww"}, TColorSettings{}, nullptr, nullptr);
        QCOMPARE(QProcess::execute(QStringLiteral("cupsaccept"), {QStringLiteral("tintora-pdf")}), 0);

        QCOMPARE(summary.Converted, 0);
        const std::vector<TBatchReportRow> rows = BatchReportRows(summary);
        QCOMPARE(rows.size(), std::size_t(2));
        for (const TBatchReportRow& row : rows)
            QVERIFY2(row.Reason.find(u"tintora-pdf") != std::u16string::npos,
                     qPrintable(QString::fromStdU16String(row.Reason)));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        QVERIFY(fs::is_empty(QueueOut()));
    }
};

TINTORA_UI_TEST_MAIN(TestPrintQueue)
#include "PrintQueueTest.moc"
