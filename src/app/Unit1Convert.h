#pragma once

// The batch conversion: selected JWW drawings are read, their printer colours of pens 1 to 8
// replaced by the colour rule, and written under the same name into the output folder.

#include <filesystem>
#include <string>
#include <vector>

#include "AppSinks.h"
#include "JwwUnit.h"
#include "Unit1BatchReport.h"
#include "Unit2Colors.h"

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
    // from the user: they join the files that failed in the summary. When stop is requested,
    // the file being converted is finished and the rest are left out as Stopped.
    TBatchSummary Run(const std::u16string& preFolder, const std::u16string& outputFolder,
                      const std::vector<std::u16string>& fileNames, const TBatchStop* stop = nullptr);

    // One listed file after the checks: the extension test, the backup and FileConvert.
    TConvertResult ConvertItem(const std::u16string& folder, const std::u16string& outputFolder,
                               const std::u16string& fileName);

    // One drawing, with its status text while it is processed; the codec's error, and of a
    // converted drawing the version written and its losses, go into result.
    TConvertOutcome FileConvert(const std::filesystem::path& source, const std::filesystem::path& output,
                                const std::u16string& ext, TConvertResult& result);
    // Read, recolour, write at the chosen version, the drawing's own entities streamed through; the
    // document is cleared afterwards whatever happened.
    TConvertOutcome JwwColorConvert(const std::filesystem::path& source, const std::filesystem::path& output,
                                    TConvertResult& result);

private:
    TJwwData& JWW;
    const TColorSettings& colors_;
    TStatusSink& status_;
    TMessageSink& messages_;
    TProgressSink* progress_;
};

// Replaces aPrtPenColor of pens 1 to 8 in EntCol by the colour rule; nothing else changes.
void PrtColorApply(TJwwData& JW, const TColorSettings& colors);

// What the drawing read into JW (not changed) loses when written at version with UTF-16 strings or not
// (TVersionLoss bits): only what it holds and the version cannot, as the writer maps it.
std::uint32_t VersionLosses(TJwwData& JW, std::int32_t version, bool utf16);
// The part of it that one entity list loses (SXF colours and line types, characters).
std::uint32_t ListVersionLosses(const TJwwData& JW, const TJwwListRef& list, std::int32_t version, bool utf16);

} // namespace tintora
