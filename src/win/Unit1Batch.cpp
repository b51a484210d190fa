/*
 * Starts and stops the conversion batch and shows its progress. The batch's thread does not touch
 * the controls through these methods: it queues reports, and BatchReports runs them on the
 * window's thread, where they move the bar and finally restore the buttons.
 */
#include "Unit1.h"

#include "Unit1BatchRelay.h"
#include "WinPrompts.h"

namespace tintora {

void TForm1::BatchReports() {
    for (;;) {
        std::function<void(TForm1&)> report;
        {
            // The lock covers only the removal. A report may open a message box or wait for the
            // thread, which needs the same lock to queue its reports.
            std::lock_guard lock(reportsMutex_);
            if (reports_.empty()) return;
            report = std::move(reports_.front());
            reports_.pop_front();
        }
        report(*this);
    }
}

void TForm1::ButtonTClick() {
    if (!Model.HasDocuments() || Model.BatchRunning()) return;
    // Made once and reused, since a running batch keeps reporting to it.
    if (!relay_) relay_ = std::make_unique<TBatchRelay>(*this);
    const TBatchCheck check = Model.BatchStart(*relay_);
    if (check != TBatchCheck::Ok) {
        prompts_.MessageShow(Handle, BatchCheckMessage(check), 0);
        SetFocus(Button1);
        return;
    }
    BatchControls(true);
}

void TForm1::ButtonStopClick() {
    Model.BatchStop();
    EnableWindow(ButtonStop, FALSE);
}

void TForm1::BatchControls(bool running) {
    // The list, the tree and the filter stay usable; what would change the running batch's
    // colours, work folder or output is not.
    EnableWindow(ButtonT, !running);
    EnableWindow(Button1, !running);
    EnableWindow(Button2, !running);
    EnableWindow(ButtonStop, running);
    if (!running && IsWindowVisible(ProgressBar1)) {
        ShowWindow(ProgressBar1, SW_HIDE);
        Layout();
    }
}

void TForm1::BatchFileStart(std::size_t index, std::size_t count) {
    // The first file sets up the bar for the whole batch; later ones leave it alone.
    if (index != 0) return;
    progress_ = 0;
    SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, static_cast<LPARAM>(count));
    SendMessageW(ProgressBar1, PBM_SETPOS, 0, 0);
    ShowWindow(ProgressBar1, SW_SHOWNA);
    Layout();
}

void TForm1::BatchFileDone() {
    SendMessageW(ProgressBar1, PBM_SETPOS, static_cast<WPARAM>(++progress_), 0);
}

void TForm1::BatchDone(const TBatchSummary& summary) {
    // Joins the thread before the buttons allow another batch. A closed window gets no further
    // display.
    Model.BatchWait();
    if (closed_) return;
    BatchControls(false);
    SetStatus(BatchStatusText(summary));
    if (summary.Failed.empty() && summary.Noted.empty()) return;
    prompts_.BatchResultShow(Handle, summary);
}

} // namespace tintora
