#pragma once

// The PDF batch behind "PDF出力": the selected JWW drawings as they will print after the
// conversion with the current colour settings, written as PDF into the output folder, one file
// each or all in one file, a page and a bookmark each.

#include <filesystem>
#include <string>
#include <vector>

#include "AppSinks.h"
#include "BatchReport.h"
#include "ColourSettings.h"
#include "JwwDocument.h"

namespace tintora {

// A drawing's PDF: "<output folder>/<its name without extension>.pdf".
std::filesystem::path PdfOutputPath(const std::u16string& outputFolder, const std::u16string& fileName);
// The merged PDF, named after the source folder: "<output folder>/<source folder's name>.pdf"
// ("図面.pdf" for a folder without a name, such as a drive's root).
std::filesystem::path MergedPdfPath(const std::u16string& preFolder, const std::u16string& outputFolder);

class TBatchRun;
struct TPdfNotes;

// What a drawing's PDF page could not show as the drawing asks, in one line of Japanese for the
// result list; empty when there is nothing to say.
std::u16string PdfNoteReason(const TPdfNotes& notes);

class TPdfDocument;
class TFileReplacements;

// The step every PDF batch takes for one drawing, whatever its front: result.Source read into JWW
// (emptied again afterwards) with the printer colours of colors, or as it prints now when there
// are none, then its sheet written as result.Output, a PDF of its own, or added to doc as a page
// with a bookmark named after the file. result says Converted with the page's notes, or why not.
// With a batch, the PDF waits beside its name for the batch's Commit.
void PdfWriteDrawing(TJwwData& JWW, const TColorSettings* colors, TConvertResult& result,
                     TFileReplacements* batch = nullptr);
void PdfAddDrawing(TJwwData& JWW, const TColorSettings* colors, TPdfDocument& doc, TConvertResult& result);

class TPdfBatch {
public:
    // The drawings go through JWW one at a time; it is empty between them.
    TPdfBatch(TJwwData& JWW, const TColorSettings& colors, TStatusSink& status, TMessageSink& messages,
              TProgressSink* progress = nullptr);

    // The checks of the conversion (on failure their message, and nothing else), then every name
    // in list order: one PDF each, or with colors.PdfMerged one merged PDF. Each drawing's result
    // (with the notes of its page) is reported once its PDF has its name. A stop request is seen
    // between two drawings: the drawings written so far stay, and a merged PDF is finished with
    // the pages done; the rest are left out as Stopped.
    TBatchSummary Run(const std::u16string& preFolder, const std::u16string& outputFolder,
                      const std::vector<std::u16string>& fileNames, const TBatchStop* stop = nullptr);

private:
    void RunEach(TBatchRun& run, const std::u16string& preFolder, const std::u16string& outputFolder,
                 const std::vector<std::u16string>& fileNames);
    void RunMerged(TBatchRun& run, const std::u16string& preFolder, const std::u16string& outputFolder,
                   const std::vector<std::u16string>& fileNames);
    TJwwData& JWW;
    const TColorSettings& colors_;
    TStatusSink& status_;
    TMessageSink& messages_;
    TProgressSink* progress_;
};

} // namespace tintora
