/*
 * Starts the conversion, PDF and print batches and shows their progress and end in the controls.
 * The three start handlers meet in BatchBegin, which hands the model a relay. The relay queues its
 * calls in reports_ under reportsMutex_ and posts a message, and BatchReports runs them on the
 * window's thread, so the controls are touched from there alone.
 */
#include "MainWindow.h"

#include "MainWindowBatchRelay.h"
#include "PrintBatch.h"
#include "WinPrompts.h"

#include <functional>

namespace tintora {

// Must drain the queue: Post wakes the window only when it finds reports_ empty, so a report left
// behind would get no message.
void TMainWindow::BatchReports() {
    for (;;) {
        std::function<void(TMainWindow&)> report;
        {
            std::lock_guard lock(reportsMutex_);
            if (reports_.empty()) return;
            report = std::move(reports_.front());
            reports_.pop_front();
        }
        // Runs unlocked and already off the queue, so the batch's thread can go on queuing
        // meanwhile.
        report(*this);
    }
}

void TMainWindow::OnStartBatch() {
    BatchBegin(std::bind_front(&TMainWindowModel::BatchStart, &Model));
}

void TMainWindow::OnStartPdf() {
    BatchBegin(std::bind_front(&TMainWindowModel::PdfBatchStart, &Model));
}

void TMainWindow::OnStartPrint() {
    if (!Model.HasDocuments() || Model.BatchRunning() || Model.SelectedNames().empty()) return;
    // The dialog once for the batch; cancelled, nothing happens.
    std::shared_ptr<TPrintTarget> target = prompts_.PrintTargetChoose(Handle);
    if (!target) return;
    // Capturing by reference is enough because BatchBegin calls start before it returns.
    BatchBegin([&](TBatchEvents& events) { return Model.PrintBatchStart(events, std::move(target)); });
}

void TMainWindow::BatchBegin(const std::function<TBatchCheck(TBatchEvents&)>& start) {
    if (!Model.HasDocuments() || Model.BatchRunning()) return;
    // Made at the first batch, not earlier, because the relay copies Handle when constructed.
    if (!relay_) relay_ = std::make_unique<TBatchRelay>(*this);
    const TBatchCheck check = start(*relay_);
    if (check != TBatchCheck::Ok) {
        prompts_.MessageShow(Handle, BatchCheckMessage(check), 0);
        SetFocus(ChooseOutputFolder);
        return;
    }
    BatchControls(true);
}

void TMainWindow::OnStopBatch() {
    Model.BatchStop();
    EnableWindow(StopBatch, FALSE);
}

void TMainWindow::BatchControls(bool running) {
    // The list, the tree and the filter stay usable; what would change the running batch's
    // colours, work folder or output is not.
    EnableWindow(StartBatch, !running);
    EnableWindow(StartPdf, !running);
    EnableWindow(StartPrint, !running);
    EnableWindow(ChooseOutputFolder, !running);
    EnableWindow(OpenSettings, !running);
    EnableWindow(StopBatch, running);
    if (!running && IsWindowVisible(Progress)) {
        ShowWindow(Progress, SW_HIDE);
        Layout();
    }
}

// The first file sets up the bar for the whole batch: 3 files give the range 0 to 3.
void TMainWindow::BatchFileStart(std::size_t index, std::size_t count) {
    if (index != 0) return;
    progress_ = 0;
    SendMessageW(Progress, PBM_SETRANGE32, 0, static_cast<LPARAM>(count));
    SendMessageW(Progress, PBM_SETPOS, 0, 0);
    ShowWindow(Progress, SW_SHOWNA);
    Layout();
}

void TMainWindow::BatchFileDone() {
    SendMessageW(Progress, PBM_SETPOS, static_cast<WPARAM>(++progress_), 0);
}

void TMainWindow::BatchDone(const TBatchSummary& summary) {
    // Comes before the closed_ check, so a closed window waits for the batch too.
    Model.BatchWait();
    if (closed_) return;
    BatchControls(false);
    SetStatus(BatchStatusText(summary));
    if (summary.Failed.empty() && summary.Noted.empty()) return;
    prompts_.BatchResultShow(Handle, summary);
}

} // namespace tintora
