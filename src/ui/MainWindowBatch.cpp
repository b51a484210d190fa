#include "MainWindow.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include "UiPrompts.h"
#include "MainWindowBatchRelay.h"
#include "BatchResultWindow.h"

namespace tintora {

void TMainWindow::OnStartBatch() {
    BatchBegin(&TMainWindowModel::BatchStart);
}

void TMainWindow::OnStartPdf() {
    BatchBegin(&TMainWindowModel::PdfBatchStart);
}

void TMainWindow::BatchBegin(TBatchCheck (TMainWindowModel::*start)(TBatchEvents&)) {
    if (!Model.HasDocuments() || Model.BatchRunning()) return;
    if (!relay_) relay_ = std::make_unique<TBatchRelay>(*this);
    const TBatchCheck check = (Model.*start)(*relay_);
    if (check != TBatchCheck::Ok) {
        prompts_.MessageShow(this, QString::fromStdU16String(BatchCheckMessage(check)), QMessageBox::NoIcon);
        ChooseOutputFolder->setFocus();
        return;
    }
    BatchControls(true);
}

void TMainWindow::OnStopBatch() {
    Model.BatchStop();
    StopBatch->setEnabled(false);
}

void TMainWindow::BatchControls(bool running) {
    // The list, the tree and the filter stay usable; what would change the running batch's
    // colours, work folder or output is not.
    StartBatch->setEnabled(!running);
    StartPdf->setEnabled(!running);
    ChooseOutputFolder->setEnabled(!running);
    OpenSettings->setEnabled(!running);
    StopBatch->setEnabled(running);
    if (!running) Progress->hide();
}

void TMainWindow::BatchFileStart(std::size_t index, std::size_t count) {
    if (index == 0) {
        Progress->setRange(0, static_cast<int>(count));
        Progress->setValue(0);
        Progress->show();
    }
}

void TMainWindow::BatchFileDone() {
    Progress->setValue(Progress->value() + 1);
}

void TMainWindow::BatchDone(const TBatchSummary& summary) {
    Model.BatchWait();
    if (closed_) return;
    BatchControls(false);
    SetStatus(QString::fromStdU16String(BatchStatusText(summary)));
    if (summary.Failed.empty() && summary.Noted.empty()) return;
    TBatchResultDialog result(summary, this);
    prompts_.Exec(result);
}

} // namespace tintora
