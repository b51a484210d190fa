#include "PdfBatch.h"

#include <atomic>
#include <exception>
#include <future>

#include "BatchConversion.h"
#include "BatchRun.h"
#include "FileFailures.h"
#include "FileHelpers.h"
#include "FontLookup.h"
#include "PdfWriter.h"
#include "TextCodec.h"

namespace tintora {

namespace fs = std::filesystem;

fs::path PdfOutputPath(const std::u16string& outputFolder, const std::u16string& fileName) {
    return PathFromText(outputFolder) / PathFromText(ChangeFileExt(fileName, u".pdf"));
}

fs::path MergedPdfPath(const std::u16string& preFolder, const std::u16string& outputFolder) {
    // Works on the text alone, without touching the disk. Normalising can itself leave a trailing
    // separator, as when "C:\DATA\sub\.." becomes "C:\DATA\", so the test for an empty filename
    // comes after it.
    fs::path folder = PathFromText(preFolder).lexically_normal();
    // "C:\DATA\" names the folder DATA as "C:\DATA" does.
    if (folder.filename().empty()) folder = folder.parent_path();
    std::u16string name = TextFromPath(folder.filename());
    if (name.empty() || name == u"." || name == u"..") name = u"図面";
    return PathFromText(outputFolder) / PathFromText(name + u".pdf");
}

namespace {

// Fills in what is known before the drawing is read, so that a stopped or failed drawing can still
// be listed with its names and paths. The steps that follow set the outcome.
TConvertResult ResultOf(const std::u16string& preFolder, const fs::path& output, const std::u16string& fileName) {
    TConvertResult result;
    result.Kind = TBatchKind::Pdf;
    result.FileName = fileName;
    result.Source = PathFromText(preFolder) / PathFromText(fileName);
    result.Output = output;
    return result;
}

std::u16string Decimal(std::size_t value) {
    return Utf8ToUtf16(std::to_string(value));
}

} // namespace

// Collects one sentence for each kind of shortfall and joins them with "。", with none at the end.
// When no note is set, parts stays empty and so does the text.
std::u16string PdfNoteReason(const TPdfNotes& notes) {
    std::vector<std::u16string> parts;
    if (notes.NoFont) parts.push_back(u"日本語フォントがないため文字を出力していません");
    if (notes.MissingCharacters > 0)
        parts.push_back(Decimal(notes.MissingCharacters) + u"文字はどのフォントにもないため□で出力しました");
    if (!notes.UndecodedImages.empty()) {
        std::u16string images = u"画像を読めないため枠で出力しました（";
        // The first element is known by its address, not its value, so a name that occurs twice
        // still gets its separator. This needs the loop to bind by reference; a copy would have
        // another address.
        for (const auto& name : notes.UndecodedImages)
            images += (&name == &notes.UndecodedImages.front() ? u"" : u"、") + name;
        parts.push_back(images + u"）");
    }
    if (notes.BlocksTruncated) parts.push_back(u"ブロックの入れ子が深すぎるため一部を省きました");
    if (!notes.FontSubstitutes.empty()) {
        std::u16string fonts = u"フォントを置き換えました（";
        for (const auto& font : notes.FontSubstitutes)
            fonts += (&font == &notes.FontSubstitutes.front() ? u"" : u"、") + font;
        parts.push_back(fonts + u"）");
    }
    std::u16string text;
    for (const auto& part : parts)
        text += (text.empty() ? u"" : u"。") + part;
    return text;
}

namespace {

void WriteFailed(TConvertResult& result, const std::string& why, std::error_code cause = {}) {
    result.Outcome = TConvertOutcome::WriteFailed;
    result.Error = {why, 0, cause};
    result.Note.clear();
}

// Reads the drawing into JWW with the printer colours given (none: as it prints now); true when
// its sheet can be made, else result says why not.
bool SheetRead(TJwwData& JWW, const TColorSettings* colors, TConvertResult& result) {
    if (!DrawingSourceCheck(JWW, result)) return false;
    if (!JWW.FileIn(result.Source)) {
        result.Error = {JWW.LastError().Text, JWW.LastError().Offset};
        result.Failure = DrawingReadFailure(result.Source, JWW.LastError().Offset);
        result.Outcome = FailureOutcome(result.Failure->Kind);
        return false;
    }
    // The sheet as the conversion would leave the drawing: the same colour rule, in memory only.
    if (colors) PrtColorApply(JWW, *colors);
    result.Outcome = TConvertOutcome::Converted;
    return true;
}

// Runs page on the drawing read with its printer colours, and empties JWW whatever happens.
template <typename Page>
void WithSheet(TJwwData& JWW, const TColorSettings* colors, TConvertResult& result, const Page& page) {
    // The first drawing's read leaves a core free: the fonts are found on it meanwhile (the
    // lookup waits for them if it comes first; the future waits at the end).
    static std::atomic<bool> fontsPrepared = false;
    std::future<void> fonts;
    if (!fontsPrepared.exchange(true)) fonts = std::async(std::launch::async, PrepareFontLookup);
    try {
        // The page is made before the drawing is freed: its images are read from its work files.
        if (SheetRead(JWW, colors, result)) page(JWW);
    } catch (const std::exception& e) {
        WriteFailed(result, e.what());
    }
    JwwDataFree(JWW);
}

} // namespace

void PdfWriteDrawing(TJwwData& JWW, const TColorSettings* colors, TConvertResult& result, TFileReplacements* batch) {
    // A drawing, or any Jw_cad file, that happens to hold the PDF's name is never replaced by it.
    if (auto refused = OutputFailure(result.Output, {result.Source})) {
        result.Outcome = TConvertOutcome::OutputRefused;
        result.Failure = std::move(refused);
        return;
    }
    WithSheet(JWW, colors, result, [&](const TJwwData& drawing) {
        TPdfNotes notes;
        const std::error_code ec =
            WriteDrawingPdf(result.Output, drawing, notes, TextFromPath(result.Output.stem()), batch,
                            DrawingFileFactsOf(result.Source));
        if (ec)
            WriteFailed(result, "File I/O Error: " + FileErrorText(ec), ec);
        else
            result.Note = PdfNoteReason(notes);
    });
}

void PdfAddDrawing(TJwwData& JWW, const TColorSettings* colors, TPdfDocument& doc, TConvertResult& result) {
    WithSheet(JWW, colors, result, [&](const TJwwData& drawing) {
        result.Note =
            PdfNoteReason(doc.AddPage(drawing, TextFromPath(result.Source.stem()), DrawingFileFactsOf(result.Source)));
    });
}

TPdfBatch::TPdfBatch(TJwwData& JWW_, const TColorSettings& colors, TStatusSink& status, TMessageSink& messages,
                     TProgressSink* progress)
    : JWW(JWW_), colors_(colors), status_(status), messages_(messages), progress_(progress) {}

TBatchSummary TPdfBatch::Run(const std::u16string& preFolder, const std::u16string& outputFolder,
                             const std::vector<std::u16string>& fileNames, const TBatchStop* stop) {
    TBatchRun run(TBatchKind::Pdf, status_, messages_, progress_, stop);
    // When the check fails no drawing is looked at, and the summary is returned without Finish.
    if (!run.Check(preFolder, outputFolder)) return run.Summary();
    if (colors_.PdfMerged)
        RunMerged(run, preFolder, outputFolder, fileNames);
    else
        RunEach(run, preFolder, outputFolder, fileNames);
    return run.Finish();
}

void TPdfBatch::RunEach(TBatchRun& run, const std::u16string& preFolder, const std::u16string& outputFolder,
                        const std::vector<std::u16string>& fileNames) {
    const std::size_t count = fileNames.size();
    for (std::size_t i = 0; i < count; ++i) {
        TConvertResult result = ResultOf(preFolder, PdfOutputPath(outputFolder, fileNames[i]), fileNames[i]);
        if (run.Next(i, count, fileNames[i])) {
            run.ReportStopped(std::move(result));
            // Goes on rather than leaving the loop, so that each remaining name gets its own
            // stopped entry.
            continue;
        }
        status_.StatusText(u"ファイル「" + TextFromPath(result.Source) + u"」→「" + TextFromPath(result.Output) +
                           u"」PDF出力中です。");
        PdfWriteDrawing(JWW, &colors_, result);
        status_.StatusText(u"");
        run.Report(result);
    }
}

void TPdfBatch::RunMerged(TBatchRun& run, const std::u16string& preFolder, const std::u16string& outputFolder,
                          const std::vector<std::u16string>& fileNames) {
    const fs::path target = MergedPdfPath(preFolder, outputFolder);
    std::vector<fs::path> sources;
    for (const std::u16string& name : fileNames) sources.push_back(ResultOf(preFolder, target, name).Source);
    if (auto refused = OutputFailure(target, sources)) {
        for (std::size_t i = 0; i < fileNames.size(); ++i) {
            TConvertResult result = ResultOf(preFolder, target, fileNames[i]);
            result.Outcome = TConvertOutcome::OutputRefused;
            result.Failure = refused;
            run.Report(result);
        }
        return;
    }
    // A page counts as written only once the whole document has its name, so the results wait.
    std::vector<TConvertResult> results;
    std::size_t pages = 0;
    const std::size_t count = fileNames.size();
    const std::error_code ec = WritePdfFile(target, [&](TPdfDocument& doc) {
        doc.SetTitle(TextFromPath(target.stem()));
        for (std::size_t i = 0; i < count; ++i) {
            TConvertResult& result = results.emplace_back(ResultOf(preFolder, target, fileNames[i]));
            if (run.Next(i, count, fileNames[i])) {
                result.Outcome = TConvertOutcome::Stopped;
                continue;
            }
            status_.StatusText(u"ファイル「" + TextFromPath(result.Source) + u"」→「" + TextFromPath(target) +
                               u"」PDF出力中です。");
            PdfAddDrawing(JWW, &colors_, doc, result);
            if (result.Outcome == TConvertOutcome::Converted) ++pages;
            status_.StatusText(u"");
        }
        // A document without a page is no document: nothing is written.
        return pages > 0;
    });
    if (results.empty() && ec) {
        // The document could not even be begun in the output folder: no drawing was read, and
        // each is listed with what can be told without reading it.
        for (std::size_t i = 0; i < count; ++i) {
            TConvertResult& result = results.emplace_back(ResultOf(preFolder, target, fileNames[i]));
            if (run.Next(i, count, fileNames[i]))
                result.Outcome = TConvertOutcome::Stopped;
            else if (DrawingSourceCheck(JWW, result))
                WriteFailed(result, "File I/O Error: " + FileErrorText(ec), ec);
        }
    }
    for (TConvertResult& result : results) {
        if (ec && result.Outcome == TConvertOutcome::Converted)
            WriteFailed(result, "File I/O Error: " + FileErrorText(ec), ec);
        run.Report(result);
    }
}

} // namespace tintora
