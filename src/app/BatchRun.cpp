/*
 * Checks the selected files and keeps the tally of one batch. A caller runs Check first, then Next
 * before each file, Report or ReportStopped with its result, and Finish after the last one. They
 * all work on one summary, whose counts and lists Report alone extends.
 */
#include "BatchRun.h"

#include "FileHelpers.h"
#include "JwwDocument.h"

namespace tintora {

bool SourceFileCheck(TConvertResult& result) {
    // An Unreadable file passes this test, so its extension is still judged; a missing file or a
    // folder ends here.
    const auto absent = FileOpenFailure(result.Source);
    if (absent && absent->Kind != TFileFailureKind::Unreadable) {
        // A folder named on the command line is no file, whatever its name.
        result.Outcome = TConvertOutcome::SourceMissing;
        result.Failure = absent;
        return false;
    }
    if (LowerCaseText(ExtractFileExt(result.FileName)) != u".jww") {
        result.Outcome = TConvertOutcome::Refused;
        // Another Jw_cad kind is named for what it is, told by its first bytes.
        std::u16string kind = JwCadFileKind(result.Source);
        // A JWW drawing under another extension gets no Failure, so its reason names only the
        // extension.
        if (!kind.empty() && kind != u"JWW図面ファイル")
            result.Failure = TFileFailure{TFileFailureKind::OtherKind, std::move(kind)};
        return false;
    }
    return true;
}

bool DrawingSourceCheck(TJwwData& JWW, TConvertResult& result) {
    if (!SourceFileCheck(result)) return false;
    if (JWW.FileCheck(result.Source)) return true;
    result.Failure = DrawingReadFailure(result.Source, 0);
    // The outcome is derived from the failure, which must therefore be stored first.
    result.Outcome = FailureOutcome(result.Failure->Kind);
    return false;
}

TBatchRun::TBatchRun(TBatchKind kind, TStatusSink& status, TMessageSink& messages, TProgressSink* progress,
                     const TBatchStop* stop)
    : status_(status), messages_(messages), progress_(progress), stop_(stop) {
    // Set before any result, since the wording of the status text depends on it.
    summary_.Kind = kind;
}

bool TBatchRun::Check(const std::u16string& preFolder, const std::u16string& outputFolder) {
    summary_.Check = BatchCheck(preFolder, outputFolder);
    if (summary_.Check == TBatchCheck::Ok) return true;
    messages_.MessageShow(BatchCheckMessage(summary_.Check));
    return false;
}

// Progress is announced even for a file that is then left out; without a stop object the batch
// runs to its end.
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
    // Outcomes without a counter of their own, such as SameFile or WriteFailed, are counted here.
    default:
        ++summary_.NotConverted;
        break;
    }
    if (result.Outcome != TConvertOutcome::Converted) summary_.Failed.push_back(result);
    if (result.Outcome == TConvertOutcome::Converted && (result.Losses != 0 || !result.Note.empty()))
        summary_.Noted.push_back(result);
    if (progress_) progress_->FileDone(result);
}

// Works on its own copy, so the caller's result keeps its outcome.
void TBatchRun::ReportStopped(TConvertResult result) {
    result.Outcome = TConvertOutcome::Stopped;
    Report(result);
}

// Call it after the last Report, since later results would be missing from both the text and the
// returned copy.
TBatchSummary TBatchRun::Finish() {
    status_.StatusText(BatchStatusText(summary_));
    return summary_;
}

} // namespace tintora
