#include "Unit1Convert.h"

#include <set>

#include "Func_2.h"
#include "TextCodec.h"

namespace tintora {

namespace fs = std::filesystem;

void JwwDataFree(TJwwData& JW) {
    JW.BindImageDeleteGzFile();
    JW.BindImageDeleteNonGzFile();
    JW.DataFree();
    JW.BindImageInit();
}

void PrtColorApply(TJwwData& JW, const TColorSettings& colors) {
    for (int pen = 1; pen <= 8 && static_cast<std::size_t>(pen) < JW.EntCol.size(); ++pen)
        JW.EntCol[static_cast<std::size_t>(pen)].aPrtPenColor = colors.PrtPenColor(pen, JW.Enthd.nColorPrint);
}

namespace {

// An image the written drawing holds (one a text refers to) whose bytes are not in its work
// file would be missing from the output, or carry another image's bytes. Images no text
// refers to are left out by the writer anyway, so they refuse nothing.
bool ImagesLost(const TJwwData& JW) {
    const std::vector<bool> referenced = JW.BindImageReferenced();
    // Reading gave a work file to every image with a name and a size other than 0, in list
    // order: a later image of the same work file name replaced an earlier one's bytes.
    std::set<std::u16string> laterWorkFiles;
    for (std::size_t k = JW.BindImage.size(); k-- > 0;) {
        const TBindImageType& image = JW.BindImage[k];
        if (image.Fname.empty() || image.Fsize == 0) continue; // nothing stored, nothing to lose
        const auto work = JW.BindImageWorkFile(image);
        const bool replaced = work && !laterWorkFiles.insert(UpperCaseText(TextFromPath(*work))).second;
        if (referenced[k] && (!work || !FileExists(*work) || replaced)) return true;
    }
    return false;
}

// A file of the batch with its paths, before anything is done with it.
TConvertResult ResultOf(const std::u16string& folder, const std::u16string& outputFolder,
                        const std::u16string& fileName) {
    TConvertResult result;
    result.FileName = fileName;
    result.Source = PathFromText(folder) / PathFromText(fileName);
    result.Output = PathFromText(outputFolder) / PathFromText(fileName);
    return result;
}

bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

} // namespace

TBatchConverter::TBatchConverter(TJwwData& JWW_, const TColorSettings& colors, TStatusSink& status,
                                 TMessageSink& messages, TProgressSink* progress)
    : JWW(JWW_), colors_(colors), status_(status), messages_(messages), progress_(progress) {}

TBatchSummary TBatchConverter::Run(const std::u16string& preFolder, const std::u16string& outputFolder,
                                   const std::vector<std::u16string>& fileNames, const TBatchStop* stop) {
    TBatchSummary summary;
    summary.Check = BatchCheck(preFolder, outputFolder);
    if (summary.Check != TBatchCheck::Ok) {
        messages_.MessageShow(BatchCheckMessage(summary.Check));
        return summary;
    }
    const std::size_t count = fileNames.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (progress_) progress_->FileStart(i, count, fileNames[i]);
        TConvertResult result;
        if (stop && stop->Requested()) {
            result = ResultOf(preFolder, outputFolder, fileNames[i]);
            result.Outcome = TConvertOutcome::Stopped;
        } else {
            result = ConvertItem(preFolder, outputFolder, fileNames[i]);
        }
        switch (result.Outcome) {
        case TConvertOutcome::Converted:
            ++summary.Converted;
            break;
        case TConvertOutcome::Refused:
            ++summary.Refused;
            break;
        case TConvertOutcome::Stopped:
            ++summary.Stopped;
            break;
        default:
            ++summary.NotConverted;
            break;
        }
        if (result.Outcome != TConvertOutcome::Converted) summary.Failed.push_back(result);
        if (progress_) progress_->FileDone(result);
    }
    status_.StatusText(BatchStatusText(summary));
    return summary;
}

TConvertResult TBatchConverter::ConvertItem(const std::u16string& folder, const std::u16string& outputFolder,
                                            const std::u16string& fileName) {
    TConvertResult result = ResultOf(folder, outputFolder, fileName);
    const std::u16string ext = LowerCaseText(ExtractFileExt(fileName));
    if (ext != u".jww") {
        result.Outcome = TConvertOutcome::Refused;
        return result;
    }
    if (!FileExists(result.Source)) {
        result.Outcome = TConvertOutcome::SourceMissing;
        return result;
    }
    if (FileExists(result.Output)) {
        // Another spelling of the source folder (a trailing separator, a link) must not
        // lead to writing over the source drawing.
        if (SameFile(result.Source, result.Output)) {
            result.Outcome = TConvertOutcome::SameFile;
            return result;
        }
        // An output whose backup could not be made is not replaced.
        if (!FileCopy(result.Output, BackupPath(result.Output))) {
            result.Outcome = TConvertOutcome::BackupFailed;
            return result;
        }
        result.BackupMade = true;
    }
    result.Outcome = FileConvert(result.Source, result.Output, ext, result.Error);
    return result;
}

TConvertOutcome TBatchConverter::FileConvert(const fs::path& source, const fs::path& output,
                                             const std::u16string& ext, TFileError& error) {
    status_.StatusText(u"ファイル「" + TextFromPath(source) + u"」→「" + TextFromPath(output) +
                       u"」変換中です。");
    TConvertOutcome outcome = TConvertOutcome::NotDrawing;
    // A drawing removed since the batch looked for it is missing, not a file of another kind.
    if (ext == u".jww" && JWW.FileCheck(source))
        outcome = JwwColorConvert(source, output, error);
    else if (!FileExists(source))
        outcome = TConvertOutcome::SourceMissing;
    status_.StatusText(u"");
    return outcome;
}

TConvertOutcome TBatchConverter::JwwColorConvert(const fs::path& source, const fs::path& output,
                                                 TFileError& error) {
    TConvertOutcome outcome = TConvertOutcome::Converted;
    if (!JWW.FileIn(source)) {
        error = {JWW.LastError().Text, JWW.LastError().Offset};
        outcome = TConvertOutcome::ReadFailed;
    } else if (ImagesLost(JWW)) {
        outcome = TConvertOutcome::ImageLost;
    } else {
        PrtColorApply(JWW, colors_);
        // UTF-16 strings out when any came in, so that no character is lost to code page 932.
        JWW.SetFileOutOption(JWW.MojiEncode ? 0x20 : 0);
        // The writer replaces the output only when it is complete, so a failure leaves an
        // existing output as it was: there is no torn file to delete.
        if (!JWW.FileOut(output, JWW.Enthd.jwVer)) {
            error = {JWW.LastError().Text, JWW.LastError().Offset};
            outcome = TConvertOutcome::WriteFailed;
        }
    }
    JwwDataFree(JWW);
    return outcome;
}

} // namespace tintora
