#pragma once

// The batch conversion: selected JWW drawings are read, their printer colours of pens 1 to 8
// replaced by the colour rule, and written under the same name into the output folder.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "AppSinks.h"
#include "FileHelpers.h"
#include "JwwDocument.h"
#include "BatchReport.h"
#include "ColourSettings.h"

namespace tintora {

// Removes the document's image work files and empties it.
void JwwDataFree(TJwwData& JW);

// One batch at a time over one document; the document is empty between files.
class TBatchConverter {
public:
    TBatchConverter(TJwwData& JWW, const TColorSettings& colors, TStatusSink& status, TMessageSink& messages,
                    TProgressSink* progress = nullptr);

    // The batch behind the button "変換 (&T)": the checks (on failure their message, and nothing
    // else: the caller moves the focus to "保存先フォルダ"), then every name in list order, then
    // the counts in the status text. Files of other kinds are not converted and need no answer
    // from the user: they join the files that failed in the summary. Each file's result is
    // reported once its output is on the disk. When stop is requested, the files converted so far
    // are finished and the rest are left out as Stopped.
    TBatchSummary Run(const std::u16string& preFolder, const std::u16string& outputFolder,
                      const std::vector<std::u16string>& fileNames, const TBatchStop* stop = nullptr);

    // One listed file after the checks: the extension test, the output name test, the backup and
    // FileConvert. Its backup and output are written beside their targets and wait for Commit, and
    // so does its result. A drawing whose output name (case folded) an earlier file of the batch
    // took is not converted: it would overwrite that file's output and backup. One converter serves
    // one batch; Run starts a new one.
    void ConvertPending(const std::u16string& folder, const std::u16string& outputFolder,
                        const std::u16string& fileName);
    // Whether the files waiting should be committed now: enough of them, or the first has waited
    // long enough that the user should see it done.
    bool CommitDue() const;
    // Flushes the waiting backups and outputs to disk together and renames them over their
    // targets; the results of the files converted since the last Commit, in their order. A file
    // counts as converted only once its output has taken its name.
    std::vector<TConvertResult> Commit();

    // One drawing, with its status text while it is processed; the codec's error, and of a
    // converted drawing the version written and its losses, go into result.
    TConvertOutcome FileConvert(const std::filesystem::path& source, const std::filesystem::path& output,
                                const std::u16string& ext, TConvertResult& result);
    // Read, recolour, write at the chosen version into the outputs waiting for Commit, the drawing's
    // own entities streamed through; the document is cleared afterwards whatever happened.
    TConvertOutcome JwwColorConvert(const std::filesystem::path& source, const std::filesystem::path& output,
                                    TConvertResult& result);

private:
    TJwwData& JWW;
    const TColorSettings& colors_;
    TStatusSink& status_;
    TMessageSink& messages_;
    TProgressSink* progress_;

    // A file's result while its backup and output (entries of replacements_, -1 for none) wait.
    struct TWaiting {
        TConvertResult result;
        std::ptrdiff_t backup = -1, output = -1;
    };
    // Commits what waits; the results join settled_ for the next Commit.
    void Settle();
    TFileReplacements replacements_;
    std::vector<TWaiting> waiting_;
    std::vector<TConvertResult> settled_;
    std::chrono::steady_clock::time_point firstWaiting_;
    std::unordered_set<std::u16string> outputNames_; // upper-cased names of the batch's drawings so far
};

// Replaces aPrtPenColor of pens 1 to 8 in EntCol by the colour rule; nothing else changes.
void PrtColorApply(TJwwData& JW, const TColorSettings& colors);

// What the drawing read into JW (not changed) loses when written at version with UTF-16 strings or not
// (TVersionLoss bits): only what it holds and the version cannot, as the writer maps it.
std::uint32_t VersionLosses(TJwwData& JW, std::int32_t version, bool utf16);
// The part of it that one entity list loses (SXF colours and line types, characters).
std::uint32_t ListVersionLosses(const TJwwData& JW, const TJwwListRef& list, std::int32_t version, bool utf16);

} // namespace tintora
