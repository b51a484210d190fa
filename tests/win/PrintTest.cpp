/*
 * Runs print batches from the main window and checks what the print job received and what the user
 * is told. Most of the tests hand the window a recording job in place of a printer; it notes
 * documents, pages and item counts while the batch calls it. The fixture copies drawings into a
 * temporary source folder, starts the window over it, selects rows, and pumps messages until the
 * print button is enabled again. The last two tests go through the system's print dialog instead,
 * with a timer that presses a button in it. Drawings have to be in the folder before the window
 * starts, and the recorded counts are read when the batch is over.
 */
#include "WinTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "MainWindow.h"
#include "MainWindowModel.h"
#include "SettingsFile.h"
#include "TempFolder.h"

namespace tintora::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A print job that keeps what it was sent instead of printing it.
class TRecordingPrintTarget final : public TPrintTarget {
public:
    // Items stays 0 from the start of a page until the page is painted, so a page that was begun
    // but not painted can be told apart.
    struct TPage {
        double SheetWidth = 0, SheetHeight = 0;
        std::size_t Items = 0;
    };
    // Each page takes this long, so that a stop comes between two of them.
    std::chrono::milliseconds pageTime{0};
    bool refuseDocument = false;

    // Counts the attempt before answering, so a refused document is counted as begun too.
    bool DocumentBegin(const std::u16string&) override {
        std::lock_guard lock(mutex_);
        ++begun;
        return !refuseDocument;
    }
    // Records the sheet and answers with paper of exactly that size, printable to its edges, so no
    // margin or scaling depends on a real printer.
    std::optional<TPrintPaper> PageBegin(double sheetWidth, double sheetHeight,
                                         const std::u16string&) override {
        std::lock_guard lock(mutex_);
        pages.push_back({sheetWidth, sheetHeight, 0});
        TPrintPaper paper;
        paper.Width = paper.PrintableWidth = sheetWidth;
        paper.Height = paper.PrintableHeight = sheetHeight;
        paper.SheetPaper = true;
        return paper;
    }
    bool PagePaint(const TDisplayList& list, const std::vector<std::optional<TImageBytes>>&,
                   const TSheetPlacement&) override {
        // Sleeps before taking the lock, so the mutex is not held for the length of a page.
        std::this_thread::sleep_for(pageTime);
        std::lock_guard lock(mutex_);
        // Fills in the page that PageBegin added last, so a page has to be begun before it is
        // painted.
        pages.back().Items = list.Items.size();
        ++painted;
        return true;
    }
    bool DocumentEnd() override {
        std::lock_guard lock(mutex_);
        ++ended;
        return true;
    }
    // A fixed text that the refusal test looks for in the reason given for each drawing.
    std::u16string Error() const override { return u"プリンターが停止しています"; }

    // Read once the batch has ended.
    int begun = 0, ended = 0;
    // Atomic because Print polls it from the test's thread while the batch is still running; the
    // plain fields around it are read afterwards.
    std::atomic<int> painted = 0;
    std::vector<TPage> pages;

private:
    std::mutex mutex_;
};

// The main window over a source folder of drawings, "印刷" answered by the test's job.
class WinPrint : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(SampleJww() / "Test2.jww")) GTEST_SKIP() << "no sample drawings in " << SampleJww();
        fs::create_directories(app);
        fs::create_directories(source);
        // The fixture keeps its own reference to the job, so the records remain readable after the
        // batch has let go of it.
        prompts.printAnswer = job;
    }
    void TearDown() override {
        if (form) {
            SendMessageW(form->Handle, WM_CLOSE, 0, 0);
            form.reset();
        }
    }
    // The bytes of the name are taken as UTF-8 through char8_t; a plain char path would be read in
    // the system's code page on Windows and spoil the Japanese names. The copy throws if the
    // target exists, so each name may be used once per test.
    void Sample(const char* name, const fs::path& as = {}) {
        fs::copy_file(SampleJww() / fs::path(reinterpret_cast<const char8_t*>(name)),
                      source / (as.empty() ? fs::path(reinterpret_cast<const char8_t*>(name)) : as));
    }
    // Saves settings that point at the source folder, then creates and shows the window. The
    // checks are EXPECT and not ASSERT because an ASSERT returns without a value, which a function
    // returning a reference cannot do.
    TMainWindow& Start() {
        TSettingsData s;
        s.preFolder = WinPath(source);
        EXPECT_TRUE(SettingsFileOut(app / "tintora.dat", s));
        form = std::make_unique<TMainWindow>(&prompts, app / "tintora.exe");
        EXPECT_NE(form->Create(), nullptr);
        form->Show(SW_SHOWNOACTIVATE);
        PumpFor(50ms);
        return *form;
    }
    void SelectAll() {
        std::vector<int> rows(static_cast<std::size_t>(ListCount(form->FileList)));
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = static_cast<int>(i);
        ListSelect(form->FileList, rows);
    }
    // Prints what is selected; the summary of the batch once it has ended, as the result list has
    // it (nothing when every drawing printed).
    TBatchSummary Print(bool stopAfterFirstPage = false) {
        // Remembers how many results there were, so that a summary from an earlier batch is not
        // returned as this one's. When none is added the answer is an empty summary, with
        // Converted 0 even though drawings were printed.
        const std::size_t before = prompts.results.size();
        ButtonClick(form->StartPrint);
        EXPECT_FALSE(IsWindowEnabled(form->StartPrint));
        EXPECT_FALSE(IsWindowEnabled(form->StartBatch));
        EXPECT_TRUE(IsWindowEnabled(form->StopBatch));
        if (stopAfterFirstPage) {
            // Waits for a painted page, so the stop falls inside a running document and not before
            // it.
            EXPECT_TRUE(PumpUntil([&] { return job->painted >= 1; }));
            ButtonClick(form->StopBatch);
        }
        // The print button coming back is the sign that the batch is over; the recorded job may be
        // read from here on.
        EXPECT_TRUE(PumpUntil([&] { return IsWindowEnabled(form->StartPrint) != FALSE; }, 60s));
        EXPECT_FALSE(IsWindowEnabled(form->StopBatch));
        return prompts.results.size() > before ? prompts.results.back() : TBatchSummary{};
    }

    TTempFolder temp{"tintora-print"};
    fs::path app = temp.path() / "app";
    fs::path source = temp.path() / fs::path(u8"図面");
    TRecordingPrompts prompts;
    std::shared_ptr<TRecordingPrintTarget> job = std::make_shared<TRecordingPrintTarget>();
    std::unique_ptr<TMainWindow> form;
};

TEST_F(WinPrint, ACancelledDialogPrintsNothingAndTheChosenPrinterGetsAPagePerDrawing) {
    Sample("Test2.jww");
    Sample("敷地図.jww");
    // Plain text under a drawing's name, so reading it fails and the batch has one drawing to
    // report.
    std::ofstream(source / fs::path(u8"壊れた図面.jww")) << "not a drawing";
    TMainWindow& f = Start();
    SelectAll();
    ASSERT_EQ(ListSelectedRows(f.FileList).size(), 3u);

    // An empty answer stands for a cancelled dialog. The button is clicked directly because Print
    // expects a batch to start.
    prompts.printAnswer = nullptr;
    ButtonClick(f.StartPrint);
    PumpFor(50ms);
    EXPECT_EQ(prompts.printDialogs, 1);
    EXPECT_EQ(job->begun, 0) << "a cancel starts nothing";
    EXPECT_TRUE(IsWindowEnabled(f.StartPrint));

    prompts.printAnswer = job;
    const TBatchSummary summary = Print();
    EXPECT_EQ(prompts.printDialogs, 2) << "the dialog once a batch";
    EXPECT_EQ(job->begun, 1) << "one document for the batch";
    EXPECT_EQ(job->ended, 1);
    // Three drawings were selected, but the unreadable one must not cost a page.
    ASSERT_EQ(job->pages.size(), 2u);
    for (const auto& page : job->pages) {
        EXPECT_GT(page.SheetWidth, page.SheetHeight) << "the samples are landscape sheets";
        EXPECT_GT(page.Items, 0u);
    }
    EXPECT_EQ(summary.Converted, 2);
    ASSERT_EQ(summary.Failed.size(), 1u) << "the drawing that cannot be read is listed";
    EXPECT_EQ(U8(summary.Failed[0].FileName), U8(u"壊れた図面.jww"));
    EXPECT_EQ(U8(f.StatusBarText()), U8(BatchStatusText(summary)));
}

TEST_F(WinPrint, StopEndsTheDocumentWithThePagesAlreadySent) {
    constexpr int kFiles = 12;
    // The numbers give twelve different names, plan0.jww to plan11.jww, for copies of one sample.
    for (int i = 0; i < kFiles; ++i)
        Sample("Test1.jww", "plan" + std::to_string(i) + ".jww");
    // Twelve pages of 150 ms need at least 1.8 seconds when painted in turn, which leaves room for
    // the stop to arrive before the last one.
    job->pageTime = 150ms;
    Start();
    SelectAll();
    const TBatchSummary summary = Print(true);
    EXPECT_EQ(job->ended, 1) << "the document is ended, not left open";
    EXPECT_GE(job->pages.size(), 1u);
    EXPECT_LT(job->pages.size(), static_cast<std::size_t>(kFiles));
    EXPECT_EQ(summary.Converted, static_cast<int>(job->pages.size()));
    // Every drawing is accounted for as printed or stopped: a stop that takes effect after three
    // pages gives 3 converted and 9 stopped, 12 together.
    EXPECT_EQ(summary.Converted + summary.Stopped, kFiles);
}

TEST_F(WinPrint, APrinterThatRefusesTheJobIsNamedForEachDrawing) {
    Sample("Test2.jww");
    Sample("敷地図.jww");
    // The refusal comes at the start of the document, so no page may follow and both drawings have
    // to be listed as failed.
    job->refuseDocument = true;
    Start();
    SelectAll();
    const TBatchSummary summary = Print();
    EXPECT_TRUE(job->pages.empty());
    EXPECT_EQ(summary.Converted, 0);
    ASSERT_EQ(summary.Failed.size(), 2u);
    for (const TBatchReportRow& row : BatchReportRows(summary))
        EXPECT_NE(row.Reason.find(u"プリンターが停止しています"), std::u16string::npos) << U8(row.FileName);
}

// The system's print dialog, once it shows over owner: presses its button (IDOK or IDCANCEL) as
// the user's click would. Says whether the dialog was seen; the timer goes with the object.
class TPrintDialogAnswer {
public:
    TPrintDialogAnswer(HWND owner, int button) {
        // Sets seen back to false, as the state is static and would otherwise carry over from the
        // object before.
        state_ = {owner, button, false};
        // A timer without a window is served by whichever message loop runs on this thread. That
        // includes the dialog's own loop, so the callback runs while the click that opened the
        // dialog has not yet returned.
        timer_ = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
            // The timer goes on firing every 100 ms, and without this check the button could be
            // pressed again while the dialog closes.
            if (state_.seen) return;
            if (HWND dialog = OwnedDialog(state_.owner)) {
                state_.seen = true;
                // Posted and not sent, so the callback returns before the dialog handles the
                // click.
                PostMessageW(GetDlgItem(dialog, state_.button), BM_CLICK, 0, 0);
            }
        });
    }
    ~TPrintDialogAnswer() { KillTimer(nullptr, timer_); }
    TPrintDialogAnswer(const TPrintDialogAnswer&) = delete;
    TPrintDialogAnswer& operator=(const TPrintDialogAnswer&) = delete;
    bool Seen() const { return state_.seen; }

private:
    // Static because a timer callback takes no captures and has no pointer to the object. Two of
    // these objects must therefore not be alive at the same time.
    static inline struct {
        HWND owner;
        int button;
        bool seen;
    } state_{};
    UINT_PTR timer_ = 0;
};

// On the test run's CUPS queue, which Wine's printing reaches and whose printer is the default
// one (TINTORA_PRINT_OUT names the folder where its PDFs appear), through the real print dialog;
// WinPrintQueue.cmake runs these and checks what was printed: one job, of the OK.
class WinPrintOnTheTestQueue : public WinPrint {
protected:
    void SetUp() override {
        const char* out = std::getenv("TINTORA_PRINT_OUT");
        // An unset and an empty variable both skip the test before anything is copied.
        if (!out || !*out) GTEST_SKIP() << "no print queue";
        WinPrint::SetUp();
        prompts.realPrintDialog = true;
        // Two drawings with coloured pens, on sheets of one size.
        Sample("敷地図.jww");
        Sample("2blocks.jww");
    }
};

TEST_F(WinPrintOnTheTestQueue, ACancelOfThePrintDialogPrintsNothingAndSaysNothing) {
    TMainWindow& f = Start();
    SelectAll();
    const std::u16string status = f.StatusBarText();
    {
        // Has to exist before the click, which does not return until the dialog has been answered.
        TPrintDialogAnswer answer(f.Handle, IDCANCEL);
        ButtonClick(f.StartPrint);
        EXPECT_TRUE(answer.Seen()) << "the print dialog did not show";
    }
    PumpFor(200ms);
    EXPECT_EQ(prompts.printDialogs, 1);
    EXPECT_TRUE(IsWindowEnabled(f.StartPrint)) << "no batch started";
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(prompts.messages.empty()) << U8(prompts.messages.front());
    EXPECT_TRUE(prompts.results.empty());
    // The status bar has to read just as it did before the click, so a cancel leaves no trace
    // there.
    EXPECT_EQ(U8(f.StatusBarText()), U8(status));
}

TEST_F(WinPrintOnTheTestQueue, OkInThePrintDialogPrintsTheSelectedDrawingsThroughWine) {
    TMainWindow& f = Start();
    // Set on the running window's model after Start, so it replaces what was loaded at the start.
    f.Model.Colors.PrtColorMode = 0; // monochrome
    // The pages in the order WinPrintQueue.cmake compares them: sorted by name, 敷地図 first.
    HeaderClick(f.FileList, 0);
    // A click on the header can sort in either direction; if the wanted drawing is not on top
    // after the first, a second click reverses the order.
    if (ListCell(f.FileList, 0, 0) != u"敷地図.jww") HeaderClick(f.FileList, 0);
    ASSERT_EQ(U8(ListCell(f.FileList, 0, 0)), U8(u"敷地図.jww"));
    SelectAll();
    TBatchSummary summary;
    {
        TPrintDialogAnswer answer(f.Handle, IDOK);
        // The click inside Print opens the dialog, so the answering object has to live around the
        // whole call.
        summary = Print();
        EXPECT_TRUE(answer.Seen()) << "the print dialog did not show";
    }
    EXPECT_EQ(prompts.printDialogs, 1);
    EXPECT_TRUE(prompts.messages.empty()) << U8(prompts.messages.front());
    EXPECT_TRUE(summary.Failed.empty())
        << (summary.Failed.empty() ? "" : U8(ConvertReason(summary.Failed[0])));
    // Built by hand because a batch without failures adds no result and Print then returns an
    // empty summary. The 2 stands for the two samples copied in SetUp.
    TBatchSummary printed;
    printed.Kind = TBatchKind::Print;
    printed.Converted = 2;
    EXPECT_EQ(U8(f.StatusBarText()), U8(BatchStatusText(printed)));
}

} // namespace
} // namespace tintora::test
