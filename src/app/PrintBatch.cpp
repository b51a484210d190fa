#include "PrintBatch.h"

#include <algorithm>
#include <exception>

#include "BatchConversion.h"
#include "BatchRun.h"
#include "FileHelpers.h"
#include "TextCodec.h"

namespace tintora {

namespace fs = std::filesystem;

TSheetPlacement PlaceSheet(const TDisplayList& list, const TPrintPaper& paper) {
    TSheetPlacement placement;
    if (paper.SheetPaper) {
        // The sheet's own paper: at its size, whatever margin the printer cannot mark.
        placement.CentreX = paper.Width / 2;
        placement.CentreY = paper.Height / 2;
        return placement;
    }
    double left = paper.PrintableLeft, top = paper.PrintableTop;
    double width = paper.PrintableWidth, height = paper.PrintableHeight;
    if (width <= 0 || height <= 0) {
        left = top = 0;
        width = paper.Width;
        height = paper.Height;
    }
    placement.Fitted = true;
    // Shrunk to fit, never enlarged: a sheet smaller than the paper keeps its scale, so that its
    // dimensions can still be measured on paper.
    if (list.SheetWidth > 0 && list.SheetHeight > 0)
        placement.Scale = std::clamp(std::min(width / list.SheetWidth, height / list.SheetHeight), 0.0, 1.0);
    placement.CentreX = left + width / 2;
    placement.CentreY = top + height / 2;
    return placement;
}

namespace {

TConvertResult ResultOf(const std::u16string& preFolder, const std::u16string& fileName) {
    TConvertResult result;
    result.Kind = TBatchKind::Print;
    result.FileName = fileName;
    result.Source = PathFromText(preFolder) / PathFromText(fileName);
    return result;
}

void PrintFailed(TConvertResult& result, const std::u16string& why) {
    result.Outcome = TConvertOutcome::PrintFailed;
    result.Error = {Utf16ToUtf8(why), 0};
    result.Note.clear();
}

// The job's name in the printer's queue: the drawing's name for one, else the source folder's.
std::u16string JobTitle(const std::u16string& preFolder, const std::vector<std::u16string>& fileNames) {
    if (fileNames.size() == 1) return TextFromPath(PathFromText(fileNames.front()).stem());
    fs::path folder = PathFromText(preFolder).lexically_normal();
    if (folder.filename().empty()) folder = folder.parent_path();
    std::u16string name = TextFromPath(folder.filename());
    return name.empty() || name == u"." || name == u".." ? u"図面" : name;
}

// Reads a drawing into JWW with the colours the preview's "after" pane shows, or its own with
// PrintOwnColours; Converted when its sheet can be painted, else why not.
TConvertOutcome SheetRead(TJwwData& JWW, const TColorSettings& colors, TConvertResult& result) {
    if (!DrawingSourceCheck(JWW, result)) return result.Outcome;
    if (!JWW.FileIn(result.Source)) {
        result.Error = {JWW.LastError().Text, JWW.LastError().Offset};
        result.Failure = DrawingReadFailure(result.Source, JWW.LastError().Offset);
        return FailureOutcome(result.Failure->Kind);
    }
    if (!colors.PrintOwnColours) PrtColorApply(JWW, colors);
    return TConvertOutcome::Converted;
}

// What the result list says of a page that is not on the sheet's own paper.
std::u16string FittedNote(const TSheetPlacement& placement, const TPrintPaper& paper) {
    const std::u16string on = paper.Name.empty() ? u"用紙" : u"用紙（" + paper.Name + u"）";
    return placement.Scale < 1 ? on + u"に合わせて縮小しました" : on + u"の中央に原寸で印刷しました";
}

} // namespace

TPrintBatch::TPrintBatch(TJwwData& JWW_, const TColorSettings& colors, TPrintTarget& target, TStatusSink& status,
                         TProgressSink* progress)
    : JWW(JWW_), colors_(colors), target_(target), status_(status), progress_(progress) {}

TBatchSummary TPrintBatch::Run(const std::u16string& preFolder, const std::vector<std::u16string>& fileNames,
                               const TBatchStop* stop) {
    TNullMessageSink messages; // nothing is written, so there is no folder to check
    TBatchRun run(TBatchKind::Print, status_, messages, progress_, stop);
    // A page counts as printed only once the printer has taken the whole job, so the results wait.
    std::vector<TConvertResult> results;
    bool begun = false;
    std::optional<std::u16string> refused; // the printer's reason when it refused the job
    const std::size_t count = fileNames.size();
    for (std::size_t i = 0; i < count; ++i) {
        TConvertResult& result = results.emplace_back(ResultOf(preFolder, fileNames[i]));
        if (run.Next(i, count, fileNames[i])) {
            result.Outcome = TConvertOutcome::Stopped;
            continue;
        }
        if (refused) {
            // No job to print into: what can be told without reading the drawing, else the printer's reason.
            if (DrawingSourceCheck(JWW, result)) PrintFailed(result, *refused);
            continue;
        }
        status_.StatusText(u"ファイル「" + TextFromPath(result.Source) + u"」印刷中です。");
        try {
            result.Outcome = SheetRead(JWW, colors_, result);
            if (result.Outcome == TConvertOutcome::Converted) {
                const TDisplayList list = MakeDisplayList(JWW, DrawingFileFactsOf(result.Source));
                // Read before the drawing is freed: the images are its work files.
                std::vector<std::optional<TImageBytes>> images;
                images.reserve(list.Images.size());
                for (const TDisplayImage& image : list.Images) images.push_back(ImageFileBytes(image));
                // The job begins with the first drawing that can be printed: a batch of nothing
                // printable leaves the printer alone.
                if (!begun && !target_.DocumentBegin(JobTitle(preFolder, fileNames))) {
                    refused = target_.Error();
                    PrintFailed(result, *refused);
                } else {
                    begun = true;
                    const std::optional<TPrintPaper> paper =
                        target_.PageBegin(list.SheetWidth, list.SheetHeight, list.SheetName);
                    if (!paper) {
                        PrintFailed(result, target_.Error());
                    } else {
                        const TSheetPlacement placement = PlaceSheet(list, *paper);
                        if (!target_.PagePaint(list, images, placement))
                            PrintFailed(result, target_.Error());
                        else if (placement.Fitted)
                            result.Note = FittedNote(placement, *paper);
                    }
                }
            }
        } catch (const std::exception& e) {
            PrintFailed(result, Utf8ToUtf16(e.what()));
        }
        JwwDataFree(JWW);
        status_.StatusText(u"");
    }
    if (begun && !target_.DocumentEnd()) {
        const std::u16string why = target_.Error();
        for (TConvertResult& result : results)
            if (result.Outcome == TConvertOutcome::Converted) PrintFailed(result, why);
    }
    for (const TConvertResult& result : results) run.Report(result);
    return run.Finish();
}

} // namespace tintora
