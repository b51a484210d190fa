/*
 * Keeps the tally of one batch and tells the sinks about it. Check comes before the files, Next
 * before each file, Report or ReportStopped after it, and Finish at the end. ReportStopped goes
 * through Report, so counting has one place. The sinks and the stop object are held by reference
 * or pointer and must outlive the run.
 */
#include "BatchRun.h"

namespace tintora {

TBatchRun::TBatchRun(TBatchKind kind, TStatusSink& status, TMessageSink& messages, TProgressSink* progress,
                     const TBatchStop* stop)
    : status_(status), messages_(messages), progress_(progress), stop_(stop) {
    summary_.Kind = kind;
}

bool TBatchRun::Check(const std::u16string& preFolder, const std::u16string& outputFolder) {
    summary_.Check = BatchCheck(preFolder, outputFolder);
    if (summary_.Check == TBatchCheck::Ok) return true;
    messages_.MessageShow(BatchCheckMessage(summary_.Check));
    return false;
}

bool TBatchRun::Next(std::size_t index, std::size_t count, const std::u16string& name) {
    if (progress_) progress_->FileStart(index, count, name);
    // FileStart has already been told by now, even for a file that is then left out. Without a
    // stop object the batch runs to its end.
    return stop_ && stop_->Requested();
}

void TBatchRun::Report(const TConvertResult& result) {
    switch (result.Outcome) {
    case TConvertOutcome::Converted:
        ++summary_.Converted;
        break;
    case TConvertOutcome::Refused:
        ++summary_.Refused;
        break;
    case TConvertOutcome::Stopped:
        ++summary_.Stopped;
        break;
    default:
        ++summary_.NotConverted;
        break;
    }
    // Failed takes Refused and Stopped files as well, so its length is the sum of the three other
    // counts.
    if (result.Outcome != TConvertOutcome::Converted) summary_.Failed.push_back(result);
    if (result.Outcome == TConvertOutcome::Converted && (result.Losses != 0 || !result.Note.empty()))
        summary_.Noted.push_back(result);
    if (progress_) progress_->FileDone(result);
}

void TBatchRun::ReportStopped(TConvertResult result) {
    result.Outcome = TConvertOutcome::Stopped;
    Report(result);
}

TBatchSummary TBatchRun::Finish() {
    status_.StatusText(BatchStatusText(summary_));
    return summary_;
}

} // namespace tintora
