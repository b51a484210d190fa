#pragma once

// The course every batch of selected files takes, whatever it writes: the folder checks, each
// file in list order with its progress, the files after a stop request left out as Stopped, each
// result counted once its output is on the disk, and the counts in the status text at the end.

#include <cstddef>
#include <string>

#include "AppSinks.h"
#include "BatchReport.h"

namespace tintora {

class TJwwData;

// What every batch checks first of a selected file: a file at the path and a ".jww" name (another
// Jw_cad kind is named for what it is). False, with result's Outcome and Failure saying why.
bool SourceFileCheck(TConvertResult& result);
// The same, and then a JWW drawing by its first bytes: what every batch that reads the drawing checks.
bool DrawingSourceCheck(TJwwData& JWW, TConvertResult& result);

class TBatchRun {
public:
    TBatchRun(TBatchKind kind, TStatusSink& status, TMessageSink& messages, TProgressSink* progress,
              const TBatchStop* stop);

    // The folder checks; on failure their message, and false.
    bool Check(const std::u16string& preFolder, const std::u16string& outputFolder);
    // Before file index of count: its progress. True when the user has asked the batch to stop,
    // so that this file and the rest are left out.
    bool Next(std::size_t index, std::size_t count, const std::u16string& name);
    // A file's result, counted and passed on once its output has its name.
    void Report(const TConvertResult& result);
    // A file left out because the batch was stopped.
    void ReportStopped(TConvertResult result);
    // The counts in the status text; the summary of the batch.
    TBatchSummary Finish();

    const TBatchSummary& Summary() const { return summary_; }

private:
    TStatusSink& status_;
    TMessageSink& messages_;
    TProgressSink* progress_;
    const TBatchStop* stop_;
    TBatchSummary summary_;
};

} // namespace tintora
