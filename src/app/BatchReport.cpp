/*
 * Turns the outcome of a batch into the Japanese texts the user reads. A TConvertResult goes
 * through ConvertReason when its file was not converted and through ConvertNote when it was;
 * BatchReportRows collects both from a TBatchSummary, and BatchReportText puts the counts of
 * BatchStatusText above those rows. The folder checks and the mapping from a file failure to an
 * outcome serve the code that fills these results. Nothing here keeps state between calls.
 */
#include "BatchReport.h"

#include "FileHelpers.h"
#include "TextCodec.h"

namespace tintora {

namespace fs = std::filesystem;

namespace {

// Takes an unsigned value, so the callers cast their int counts; a negative count would come out
// as a huge number.
std::u16string Decimal(std::uint64_t value) {
    return Utf8ToUtf16(std::to_string(value));
}

} // namespace

TBatchCheck BatchCheck(const std::u16string& sourceFolder, const std::u16string& outputFolder) {
    if (outputFolder.empty()) return TBatchCheck::OutputEmpty;
    if (!DirectoryExists(PathFromText(outputFolder)))
        return FileExists(PathFromText(outputFolder)) ? TBatchCheck::OutputNotFolder : TBatchCheck::OutputMissing;
    // Compared last, so a folder that does not exist is reported as missing even when it is also
    // the source folder.
    if (UpperCaseText(outputFolder) == UpperCaseText(sourceFolder)) return TBatchCheck::OutputIsSource;
    return TBatchCheck::Ok;
}

std::u16string BatchCheckMessage(TBatchCheck check) {
    switch (check) {
    case TBatchCheck::OutputEmpty:
        return u"保存先フォルダを指示して下さい。";
    case TBatchCheck::OutputMissing:
        return u"保存先フォルダが存在しません。";
    case TBatchCheck::OutputIsSource:
        return u"保存先フォルダは参照フォルダと同じにしないで下さい。";
    case TBatchCheck::OutputNotFolder:
        return u"保存先がフォルダではありません。";
    // There is no default label, so a compiler can warn when a new check has no message.
    case TBatchCheck::Ok:
        break;
    }
    return {};
}

// Failure is optional: where it was not filled in, value_or supplies the general failure for the
// outcome, so these cases have a text either way.
std::u16string ConvertReason(const TConvertResult& r) {
    switch (r.Outcome) {
    case TConvertOutcome::Converted:
        break;
    case TConvertOutcome::Refused:
        // For a conversion of "plan.DXF" this gives "この拡張子（.dxf）の変換には対応していません", and a recognised
        // other kind follows in a second pair of brackets.
        return u"この拡張子（" + LowerCaseText(ExtractFileExt(r.FileName)) +
               (r.Kind == TBatchKind::Pdf     ? u"）のPDF出力には対応していません"
                : r.Kind == TBatchKind::Print ? u"）の印刷には対応していません"
                                              : u"）の変換には対応していません") +
               (r.Failure && r.Failure->Kind == TFileFailureKind::OtherKind ? u"（" + r.Failure->OtherKind + u"）"
                                                                           : u"");
    case TConvertOutcome::SourceMissing:
        return FileFailureText(r.Failure.value_or(TFileFailure{TFileFailureKind::Missing}));
    case TConvertOutcome::SameFile:
        return u"保存先のファイルが元の図面そのものになるため、変換しません";
    case TConvertOutcome::BackupFailed:
        // The backup's name is derived again from Output, so Output must be set in a result with
        // this outcome.
        return u"既存の保存先ファイルのバックアップ（" + TextFromPath(BackupPath(r.Output).filename()) +
               u"）を作れないため、変換しません";
    case TConvertOutcome::NotDrawing:
        return FileFailureText(r.Failure.value_or(TFileFailure{TFileFailureKind::NotJwCad}));
    case TConvertOutcome::ReadFailed:
        // Without a recorded failure, the offset at which the reader stopped is still passed on to
        // the text.
        return FileFailureText(r.Failure.value_or(TFileFailure{TFileFailureKind::Damaged, {}, r.Error.Offset}));
    case TConvertOutcome::ImageLost:
        return u"埋め込み画像を保持できないため、書き込みません";
    case TConvertOutcome::WriteFailed:
        // Built from the system's error code alone; Error.Text is not shown for a failed write.
        return FileFailureText(TFileFailure::Unwritable(r.Error.Cause));
    case TConvertOutcome::Stopped:
        return r.Kind == TBatchKind::Pdf     ? u"中止したためPDFを書き出していません"
               : r.Kind == TBatchKind::Print ? u"中止したため印刷していません"
                                             : u"中止したため変換していません";
    case TConvertOutcome::SameName:
        return u"先のファイルと保存先の名前が同じになるため、変換しません";
    case TConvertOutcome::OutputRefused:
        return FileFailureText(r.Failure.value_or(TFileFailure{TFileFailureKind::OutputIsJwCad}));
    case TConvertOutcome::PrintFailed:
        return r.Error.Text.empty() ? u"プリンタが印刷を受け付けませんでした"
                                    : u"プリンタが印刷を受け付けませんでした（" + Utf8ToUtf16(r.Error.Text) + u"）";
    }
    return {};
}

// Losses count only for conversions; PDF and print results bring their finished Note, which is
// returned unchanged. Example: Version 600 with Losses 5 (LossImages 1 + LossCharacters 4) gives
// "バージョン600で保存しました（…）" with the image and character sentences inside, joined by "、".
std::u16string ConvertNote(const TConvertResult& r) {
    if (r.Outcome != TConvertOutcome::Converted) return {};
    if (r.Kind != TBatchKind::Conversion) return r.Note;
    if (r.Losses == 0) return {};
    std::u16string lost;
    // The separator goes in front of each entry but the first, so no combination of bits leaves a
    // stray one.
    auto add = [&](std::u16string what) { lost += (lost.empty() ? u"" : u"、") + what; };
    if (r.Losses & LossImages) add(u"埋め込み画像は保存されません");
    if (r.Losses & LossSxf) add(u"SXF対応拡張線色・線種は通常の線色・線種に置き換わります");
    if (r.Losses & LossCharacters) add(u"シフトJISで表せない文字は「?」になります");
    return u"バージョン" + Decimal(static_cast<std::uint64_t>(r.Version)) + u"で保存しました（" + lost +
           u"）";
}

std::u16string BatchStatusText(int converted, int notConverted) {
    std::u16string text = Decimal(static_cast<std::uint64_t>(converted)) + u"個のファイルを変換しました。";
    if (notConverted > 0)
        text += Decimal(static_cast<std::uint64_t>(notConverted)) + u"個のファイルは変換できませんでした。";
    return text;
}

std::u16string_view BatchResultTitle(TBatchKind kind) {
    switch (kind) {
    case TBatchKind::Pdf:
        return u"PDF出力の結果";
    case TBatchKind::Print:
        return u"印刷の結果";
    case TBatchKind::Conversion:
        break;
    }
    return u"変換の結果";
}

std::u16string BatchStatusText(const TBatchSummary& summary) {
    // Refused and stopped files count as not written too. With 4 converted, 1 not converted, 2
    // refused and 3 stopped, a conversion reads "中止しました。4個のファイルを変換しました。6個のファイルは変換できませんでした。"
    const int notWritten = summary.NotConverted + summary.Refused + summary.Stopped;
    std::u16string counts;
    if (summary.Kind == TBatchKind::Pdf) {
        counts = Decimal(static_cast<std::uint64_t>(summary.Converted)) + u"個の図面をPDFに書き出しました。";
        if (notWritten > 0)
            counts += Decimal(static_cast<std::uint64_t>(notWritten)) + u"個のファイルは書き出せませんでした。";
    } else if (summary.Kind == TBatchKind::Print) {
        counts = Decimal(static_cast<std::uint64_t>(summary.Converted)) + u"個の図面を印刷しました。";
        if (notWritten > 0)
            counts += Decimal(static_cast<std::uint64_t>(notWritten)) + u"個のファイルは印刷できませんでした。";
    } else {
        counts = BatchStatusText(summary.Converted, notWritten);
    }
    return summary.Stopped > 0 ? u"中止しました。" + counts : counts;
}

std::vector<TBatchReportRow> BatchReportRows(const TBatchSummary& summary) {
    std::vector<TBatchReportRow> rows;
    // Each entry of the two lists gives exactly one row, so this is the final size.
    rows.reserve(summary.Failed.size() + summary.Noted.size());
    for (const TConvertResult& r : summary.Failed)
        rows.push_back({r.FileName, ConvertReason(r)});
    for (const TConvertResult& r : summary.Noted)
        rows.push_back({r.FileName, ConvertNote(r)});
    return rows;
}

std::u16string BatchReportText(const TBatchSummary& summary) {
    std::u16string text = BatchStatusText(summary) + u"\r\n";
    for (const TBatchReportRow& row : BatchReportRows(summary))
        text += row.FileName + u"\t" + row.Reason + u"\r\n";
    return text;
}

fs::path BackupPath(const fs::path& output) {
    return PathFromText(ChangeFileExt(TextFromPath(output), u".BAK"));
}

// Only the outcome becomes coarser here: the caller keeps the precise kind in Failure, from which
// ConvertReason takes its text. Kinds not listed, such as Damaged and Unreadable, become
// ReadFailed.
TConvertOutcome FailureOutcome(TFileFailureKind kind) {
    switch (kind) {
    case TFileFailureKind::Missing:
    case TFileFailureKind::Folder:
        return TConvertOutcome::SourceMissing;
    case TFileFailureKind::OtherKind:
    case TFileFailureKind::NotJwCad:
        return TConvertOutcome::NotDrawing;
    default:
        return TConvertOutcome::ReadFailed;
    }
}

} // namespace tintora
