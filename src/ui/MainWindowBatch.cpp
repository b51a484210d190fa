/*
 * Starts a batch in one of three forms, follows its progress and puts its result on show. The
 * three start slots differ only in the call they hand to BatchBegin, which passes the model a
 * relay. Through that relay the batch's reports come back as queued calls on the window's thread,
 * and BatchDone gives the controls back.
 */
#include "MainWindow.h"

#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include "UiPrompts.h"
#include "MainWindowBatchRelay.h"
#include "BatchResultWindow.h"
#include "QtPrintTarget.h"

namespace tintora {

void TMainWindow::OnStartBatch() {
    BatchBegin([this](TBatchEvents& events) { return Model.BatchStart(events); });
}

void TMainWindow::OnStartPdf() {
    BatchBegin([this](TBatchEvents& events) { return Model.PdfBatchStart(events); });
}

void TMainWindow::OnStartPrint() {
    // Tested before the dialog so it isn't shown for nothing; BatchBegin tests again, since the
    // dialog runs an event loop in between.
    if (!Model.HasDocuments() || Model.BatchRunning()) return;
    // The printer keeps what the dialog chose last time (printer, copies, paper).
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer_.get(), this);
    dialog.setObjectName(QStringLiteral("printDialog"));
    // Every selected drawing is one page: there are no pages to choose.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    if (prompts_.Exec(dialog) != QDialog::Accepted) return;
    // Made only after the dialog is accepted: the target copies the printer's page layout when it
    // is constructed.
    auto job = std::make_shared<TQtPrintTarget>(*printer_);
    BatchBegin([this, job](TBatchEvents& events) { return Model.PrintBatchStart(events, job); });
}

void TMainWindow::BatchBegin(const std::function<TBatchCheck(TBatchEvents&)>& start) {
    if (!Model.HasDocuments() || Model.BatchRunning()) return;
    if (!relay_) relay_ = std::make_unique<TBatchRelay>(*this);
    const TBatchCheck check = start(*relay_);
    if (check != TBatchCheck::Ok) {
        prompts_.MessageShow(this, QString::fromStdU16String(BatchCheckMessage(check)), QMessageBox::NoIcon);
        ChooseOutputFolder->setFocus();
        return;
    }
    // A very short batch can't undo this too early: its reports are queued and wait until this
    // slot has returned.
    BatchControls(true);
}

void TMainWindow::OnStopBatch() {
    Model.BatchStop();
    // The start buttons stay off until BatchDone arrives.
    StopBatch->setEnabled(false);
}

void TMainWindow::BatchControls(bool running) {
    // The list, the tree and the filter stay usable; what would change the running batch's
    // colours, work folder or output is not.
    StartBatch->setEnabled(!running);
    StartPdf->setEnabled(!running);
    StartPrint->setEnabled(!running);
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
    // Counts finished files rather than taking an index: with 5 files, the second one done shows 2
    // of 5.
    Progress->setValue(Progress->value() + 1);
}

void TMainWindow::BatchDone(const TBatchSummary& summary) {
    // Comes before the closed_ test, so the batch is waited for even when the window is closing.
    Model.BatchWait();
    if (closed_) return;
    BatchControls(false);
    SetStatus(QString::fromStdU16String(BatchStatusText(summary)));
    if (summary.Failed.empty() && summary.Noted.empty()) return;
    TBatchResultDialog result(summary, this);
    prompts_.Exec(result);
}

} // namespace tintora
