#include "BatchRun.h"

#include "FileHelpers.h"
#include "JwwDocument.h"

namespace tintora {

void NoteRefusedKind(TConvertResult& result) {
    TFileFailure found = DrawingReadFailure(result.Source, 0);
    if (found.Kind == TFileFailureKind::OtherKind) result.Failure = std::move(found);
}

bool DrawingSourceCheck(TJwwData& JWW, TConvertResult& result) {
    const auto absent = FileOpenFailure(result.Source);
    if (absent && absent->Kind != TFileFailureKind::Unreadable) {
        result.Outcome = TConvertOutcome::SourceMissing;
        result.Failure = absent;
    } else if (LowerCaseText(ExtractFileExt(result.FileName)) != u".jww") {
        result.Outcome = TConvertOutcome::Refused;
        NoteRefusedKind(result);
    } else if (!JWW.FileCheck(result.Source)) {
        result.Failure = DrawingReadFailure(result.Source, 0);
        result.Outcome = FailureOutcome(result.Failure->Kind);
    } else {
        return true;
    }
    return false;
}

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
