/*
 * Runs the batch from the window: start, stop, progress and result. The model gets the relay at
 * the start, and the batch's reports come back through it as queued calls on the window's thread,
 * so the handlers here can touch widgets directly. The buttons switch to the running state after
 * the model accepts the start.
 */
#include "Unit1.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include "UiPrompts.h"
#include "Unit1BatchRelay.h"
#include "Unit1Result.h"

namespace tintora {

void TForm1::ButtonTClick() {
    if (!Model.HasDocuments() || Model.BatchRunning()) return;
    if (!relay_) relay_ = std::make_unique<TBatchRelay>(*this);
    const TBatchCheck check = Model.BatchStart(*relay_);
    if (check != TBatchCheck::Ok) {
        prompts_.MessageShow(this, QString::fromStdU16String(BatchCheckMessage(check)), QMessageBox::NoIcon);
        Button1->setFocus();
        return;
    }
    BatchControls(true);
}

void TForm1::ButtonStopClick() {
    Model.BatchStop();
    ButtonStop->setEnabled(false);
}

void TForm1::BatchControls(bool running) {
    // The list, the tree and the filter stay usable; what would change the running batch's
    // colours, work folder or output is not.
    ButtonT->setEnabled(!running);
    Button1->setEnabled(!running);
    Button2->setEnabled(!running);
    ButtonStop->setEnabled(running);
    if (!running) ProgressBar1->hide();
}

void TForm1::BatchFileStart(std::size_t index, std::size_t count) {
    // The range is set once, with the first file; a count of 5 gives five steps, one per finished
    // file.
    if (index == 0) {
        ProgressBar1->setRange(0, static_cast<int>(count));
        ProgressBar1->setValue(0);
        ProgressBar1->show();
    }
}

void TForm1::BatchFileDone() {
    ProgressBar1->setValue(ProgressBar1->value() + 1);
}

void TForm1::BatchDone(const TBatchSummary& summary) {
    // The wait comes before the check for a closed window, so it happens in both cases.
    Model.BatchWait();
    if (closed_) return;
    BatchControls(false);
    SetStatus(QString::fromStdU16String(BatchStatusText(summary)));
    if (summary.Failed.empty() && summary.Noted.empty()) return;
    TBatchResultDialog result(summary, this);
    prompts_.Exec(result);
}

} // namespace tintora
