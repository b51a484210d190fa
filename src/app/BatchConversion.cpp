#include "BatchConversion.h"

#include <algorithm>
#include <set>

#include "BatchRun.h"
#include "FileHelpers.h"
#include "TextCodec.h"
#include "OutputVersions.h"

namespace tintora {

namespace fs = std::filesystem;

void JwwDataFree(TJwwData& JW) {
    JW.BindImageDeleteGzFile();
    JW.BindImageDeleteNonGzFile();
    JW.DataFree();
    JW.BindImageInit();
}

namespace {

bool IsSxfColor(const TEntJwwAttr& att) {
    return att.nPenColor >= 101 && att.nPenColor <= 356;
}
// Only lines and arcs carry the extended line types.
bool IsSxfLineType(const TEntJwwAttr& att) {
    return att.nPenStyle >= 31 && att.nPenStyle <= 62;
}

// Whether code page 932 gives the text back as it is held.
bool Cp932Holds(std::u16string_view text, std::string& bytes, std::u16string& back) {
    HeldTextToCp932(text, bytes);
    Cp932ToHeldText(bytes, back);
    return back == text;
}

// Whether a list (the drawing's own or a block definition's) holds an SXF colour or line type.
bool ListHoldsSxf(const TJwwListRef& list) {
    auto any = [](const auto* table, std::int32_t n, auto test) {
        for (std::int32_t i = 0; i < n && static_cast<std::size_t>(i) < table->size(); ++i)
            if (test((*table)[static_cast<std::size_t>(i)])) return true;
        return false;
    };
    auto colour = [](const auto& e) { return IsSxfColor(e.att); };
    auto colourOrType = [](const auto& e) { return IsSxfColor(e.att) || IsSxfLineType(e.att); };
    return any(list.Line, *list.LineN, colourOrType) || any(list.Enko, *list.EnkoN, colourOrType) ||
           any(list.Ten, *list.TenN, colour) || any(list.Moji, *list.MojiN, colour) ||
           any(list.Sunpo, *list.SunpoN, colour) || any(list.Solid, *list.SolidN, colour);
}

// Whether a list's texts hold a character that code page 932 cannot.
bool ListLosesCharacters(const TJwwListRef& list, std::string& bytes, std::u16string& back) {
    for (std::int32_t i = 0; i < *list.MojiN && static_cast<std::size_t>(i) < list.Moji->size(); ++i) {
        const TEntJwwMoji& m = (*list.Moji)[static_cast<std::size_t>(i)];
        if (!Cp932Holds(m.str, bytes, back) || !Cp932Holds(m.strFontName, bytes, back)) return true;
    }
    for (std::int32_t i = 0; i < *list.SunpoN && static_cast<std::size_t>(i) < list.Sunpo->size(); ++i) {
        const TEntJwwMoji& m = (*list.Sunpo)[static_cast<std::size_t>(i)].Moji;
        if (!Cp932Holds(m.str, bytes, back) || !Cp932Holds(m.strFontName, bytes, back)) return true;
    }
    return false;
}

bool SettingsLoseCharacters(const TJwwData& JW, std::string& bytes, std::u16string& back) {
    if (!Cp932Holds(JW.Enthd.strMemo, bytes, back)) return true;
    for (const auto& layer : JW.EntLay)
        if (!Cp932Holds(layer.aStrLayName, bytes, back)) return true;
    for (const auto& group : JW.EntLgrp)
        if (!Cp932Holds(group.aStrGLayName, bytes, back)) return true;
    for (const auto& colour : JW.EntColS)
        if (!Cp932Holds(colour.astrUDColorName, bytes, back)) return true;
    for (const auto& type : JW.EntLtpS)
        if (!Cp932Holds(type.astrUDLTypeName, bytes, back)) return true;
    for (const auto& def : JW.EntBlockDef)
        if (def.ref_flag && !Cp932Holds(def.strName, bytes, back)) return true;
    return false;
}

} // namespace

std::uint32_t ListVersionLosses(const TJwwData& JW, const TJwwListRef& list, std::int32_t version, bool utf16) {
    std::uint32_t losses = 0;
    if (version < 420 && JW.Enthd.jwVer >= 420 && ListHoldsSxf(list)) losses |= LossSxf;
    if (JW.MojiEncode && !utf16) {
        std::string bytes;
        std::u16string back;
        if (ListLosesCharacters(list, bytes, back)) losses |= LossCharacters;
    }
    return losses;
}

std::uint32_t VersionLosses(TJwwData& JW, std::int32_t version, bool utf16) {
    // The lists are only looked at, through the same view the writer uses.
    std::vector<TJwwListRef> lists{JW.MainList()};
    // Definitions nothing uses are not written, so they lose nothing.
    for (auto& def : JW.EntBlockDef)
        if (def.ref_flag) lists.push_back(TJwwData::DefList(def));

    std::uint32_t losses = 0;
    if (version < 700) {
        const std::vector<bool> referenced = JW.BindImageReferenced();
        if (std::find(referenced.begin(), referenced.end(), true) != referenced.end()) losses |= LossImages;
    }
    if (JW.MojiEncode && !utf16) {
        std::string bytes;
        std::u16string back;
        if (SettingsLoseCharacters(JW, bytes, back)) losses |= LossCharacters;
    }
    for (const TJwwListRef& list : lists)
        losses |= ListVersionLosses(JW, list, version, utf16);
    return losses;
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

} // namespace

TBatchConverter::TBatchConverter(TJwwData& JWW_, const TColorSettings& colors, TStatusSink& status,
                                 TMessageSink& messages, TProgressSink* progress)
    : JWW(JWW_), colors_(colors), status_(status), messages_(messages), progress_(progress) {}

TBatchSummary TBatchConverter::Run(const std::u16string& preFolder, const std::u16string& outputFolder,
                                   const std::vector<std::u16string>& fileNames, const TBatchStop* stop) {
    outputNames_.clear();
    TBatchRun run(TBatchKind::Conversion, status_, messages_, progress_, stop);
    if (!run.Check(preFolder, outputFolder)) return run.Summary();
    // The files converted so far are committed, then reported.
    auto commit = [&] {
        for (const TConvertResult& result : Commit())
            run.Report(result);
    };
    const std::size_t count = fileNames.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (run.Next(i, count, fileNames[i])) {
            commit();
            run.ReportStopped(ResultOf(preFolder, outputFolder, fileNames[i]));
            continue;
        }
        try {
            ConvertPending(preFolder, outputFolder, fileNames[i]);
        } catch (...) {
            // The batch ends here; the files before this one are finished and reported.
            commit();
            throw;
        }
        if (i + 1 == count || CommitDue()) commit();
    }
    return run.Finish();
}

void TBatchConverter::ConvertPending(const std::u16string& folder, const std::u16string& outputFolder,
                                     const std::u16string& fileName) {
    TWaiting waiting{ResultOf(folder, outputFolder, fileName)};
    TConvertResult& result = waiting.result;
    if (waiting_.empty() && settled_.empty()) firstWaiting_ = std::chrono::steady_clock::now();
    const std::u16string ext = LowerCaseText(ExtractFileExt(fileName));
    if (!SourceFileCheck(result)) {
        // Missing, or refused by its extension: result says which, and nothing is written.
    } else if (!outputNames_.insert(UpperCaseText(fileName)).second) {
        // Decided by the names, before anything of this file is written.
        result.Outcome = TConvertOutcome::SameName;
    } else if (FileExists(result.Output) && SameFile(result.Source, result.Output)) {
        // Another spelling of the source folder (a trailing separator, a link) must not
        // lead to writing over the source drawing.
        result.Outcome = TConvertOutcome::SameFile;
    } else {
        // The backup is made at Commit, right before the output takes its name, so that it is the
        // file replaced; an output whose backup could not be made is not replaced (Settle).
        if (FileExists(result.Output)) {
            replacements_.AddBackup(result.Output, BackupPath(result.Output));
            result.BackupMade = true;
            waiting.backup = static_cast<std::ptrdiff_t>(replacements_.Count()) - 1;
        }
        const std::size_t before = replacements_.Count();
        result.Outcome = FileConvert(result.Source, result.Output, ext, result);
        if (replacements_.Count() > before) {
            waiting.output = static_cast<std::ptrdiff_t>(before);
            if (waiting.backup >= 0) replacements_.TieLastToPrevious();
        } else if (waiting.backup >= 0) {
            // No new output, no new backup: an older backup would be lost to a copy of an output
            // that stays as it is (a source that is no drawing, cannot be read, or cannot be written).
            replacements_.DropLast();
            waiting.backup = -1;
            result.BackupMade = false;
        }
    }
    waiting_.push_back(std::move(waiting));
}

bool TBatchConverter::CommitDue() const {
    // A few hundred small drawings share one flush; a user watching still sees them done twice a second.
    constexpr std::size_t kMostWaiting = 1024;
    constexpr auto kLongestWait = std::chrono::milliseconds(500);
    const std::size_t n = waiting_.size() + settled_.size();
    return n >= kMostWaiting || (n > 0 && std::chrono::steady_clock::now() - firstWaiting_ >= kLongestWait);
}

void TBatchConverter::Settle() {
    const std::vector<std::error_code> errors = replacements_.Commit();
    for (TWaiting& w : waiting_) {
        TConvertResult& r = w.result;
        const auto failed = [&](std::ptrdiff_t entry) {
            return entry >= 0 && static_cast<std::size_t>(entry) < errors.size() &&
                   errors[static_cast<std::size_t>(entry)];
        };
        if (failed(w.backup)) {
            // The backup could not take its name, so the output was left as it was.
            TConvertResult refused;
            refused.FileName = r.FileName;
            refused.Source = r.Source;
            refused.Output = r.Output;
            refused.Outcome = TConvertOutcome::BackupFailed;
            r = std::move(refused);
        } else if (failed(w.output)) {
            // A backup made for it was put back: the older one is in its place again.
            r.Outcome = TConvertOutcome::WriteFailed;
            r.BackupMade = false;
            const std::error_code cause = errors[static_cast<std::size_t>(w.output)];
            r.Error = {"File I/O Error: " + FileErrorText(cause), 0, cause};
            r.Version = 0;
            r.Losses = 0;
        }
        settled_.push_back(std::move(r));
    }
    waiting_.clear();
}

std::vector<TConvertResult> TBatchConverter::Commit() {
    Settle();
    std::vector<TConvertResult> results;
    results.swap(settled_);
    return results;
}

TConvertOutcome TBatchConverter::FileConvert(const fs::path& source, const fs::path& output,
                                             const std::u16string& ext, TConvertResult& result) {
    status_.StatusText(u"ファイル「" + TextFromPath(source) + u"」→「" + TextFromPath(output) +
                       u"」変換中です。");
    TConvertOutcome outcome = TConvertOutcome::NotDrawing;
    // A drawing removed since the batch looked for it is missing, not a file of another kind.
    if (ext == u".jww" && JWW.FileCheck(source)) {
        outcome = JwwColorConvert(source, output, result);
    } else {
        result.Failure = DrawingReadFailure(source, 0);
        outcome = FailureOutcome(result.Failure->Kind);
    }
    status_.StatusText(u"");
    return outcome;
}

TConvertOutcome TBatchConverter::JwwColorConvert(const fs::path& source, const fs::path& output,
                                                 TConvertResult& result) {
    std::int32_t version = 0;
    bool utf16 = false;
    bool imagesLost = false;
    std::uint32_t listLosses = 0;
    TJwwConvertHooks hooks;
    hooks.Prepare = [&](TJwwData& JW) {
        PrtColorApply(JW, colors_);
        version = OutputVersionFor(colors_.OutputVersion, JW.Enthd.jwVer);
        // UTF-16 strings out when any came in, so that no character is lost to code page 932,
        // unless the drawing goes to a program that cannot read them.
        utf16 = OutputUtf16(JW.MojiEncode, colors_.OutputVersion, version);
        JW.SetFileOutOption(utf16 ? 0x20 : 0);
        listLosses = 0;
        return version;
    };
    // The drawing's own objects pass one at a time: what they lose is noted as they go.
    hooks.Object = [&](const TJwwListRef& one) { listLosses |= ListVersionLosses(JWW, one, version, utf16); };
    hooks.Finish = [&](TJwwData& JW) {
        imagesLost = ImagesLost(JW);
        return !imagesLost;
    };
    // The output waits complete beside its target for Commit, so a failure leaves an existing
    // output as it was: there is no torn file to delete.
    TConvertOutcome outcome = TConvertOutcome::Converted;
    switch (JWW.FileConvert(source, output, hooks, &replacements_)) {
    case TJwwConvertEnd::Written:
        result.Version = version;
        result.Losses = VersionLosses(JWW, version, utf16) | listLosses;
        break;
    case TJwwConvertEnd::Declined:
        outcome = imagesLost ? TConvertOutcome::ImageLost : TConvertOutcome::WriteFailed;
        break;
    case TJwwConvertEnd::ReadFailed:
        result.Error = {JWW.LastError().Text, JWW.LastError().Offset};
        result.Failure = DrawingReadFailure(source, JWW.LastError().Offset);
        outcome = FailureOutcome(result.Failure->Kind);
        break;
    case TJwwConvertEnd::WriteFailed:
        result.Error = {JWW.LastError().Text, JWW.LastError().Offset, JWW.LastError().Cause};
        outcome = TConvertOutcome::WriteFailed;
        break;
    }
    JwwDataFree(JWW);
    return outcome;
}

} // namespace tintora
