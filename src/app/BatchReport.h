#pragma once

// What a batch did with each file, and the words the user reads about it: the folder checks,
// the outcome of every file with its reason, and the counts. Free of the codec, so that every
// front-end shows the same texts.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "FileFailures.h"

namespace tintora {

// The checks of the output folder that come before any file, in their order.
enum class TBatchCheck {
    Ok,
    OutputEmpty,    // "保存先フォルダを指示して下さい。"
    OutputMissing,  // "保存先フォルダが存在しません。"
    OutputIsSource, // "保存先フォルダは参照フォルダと同じにしないで下さい。"
    OutputNotFolder, // "保存先がフォルダではありません。"
};

// The first check that fails; the folders are compared as text after upper-casing, so
// C:\DATA equals c:\data but not C:\DATA\ .
TBatchCheck BatchCheck(const std::u16string& sourceFolder, const std::u16string& outputFolder);
// The message of a failed check; empty for Ok.
std::u16string BatchCheckMessage(TBatchCheck check);

// What a batch makes: converted drawings, PDFs of them, or their printed pages.
enum class TBatchKind { Conversion, Pdf, Print };

enum class TConvertOutcome {
    Converted,     // the output was written
    Refused,       // the extension is not ".jww"
    SourceMissing, // no file at the source path (any more)
    SameFile,      // the output path is the source file itself
    BackupFailed,  // an existing output could not be kept as its ".BAK"; it was left alone
    NotDrawing,    // not a JWW drawing of a supported version
    ReadFailed,    // the drawing could not be read whole
    ImageLost,     // an embedded image could not be kept in the work folder
    WriteFailed,   // the output could not be written; an existing output was left alone
    Stopped,       // the user stopped the batch before this file
    SameName,      // an earlier file of the batch has the same output name (compared as Windows does)
    PrintFailed,   // the printer refused the page or the job; its reason in Error.Text
    OutputRefused, // the output's name holds a file that must not be replaced (Failure says which)
};

// The reader's or writer's own text and the byte offset where it failed.
struct TFileError {
    std::string Text;
    std::uint64_t Offset = 0;
    std::error_code Cause; // of a write: the system's reason, when it is known

    TFileError() = default;
    TFileError(std::string text, std::uint64_t offset, std::error_code cause = {})
        : Text(std::move(text)), Offset(offset), Cause(cause) {}
};

// What a converted drawing lost by being written at an older version than its own, as bits.
enum TVersionLoss : std::uint32_t {
    LossImages = 1,     // embedded images: versions below 700 carry none
    LossSxf = 2,        // SXF extended colours and line types: mapped to ordinary ones below 420
    LossCharacters = 4, // characters of UTF-16 strings that code page 932 cannot hold
};

struct TConvertResult {
    std::u16string FileName;      // the bare name, as listed
    std::filesystem::path Source; // folder + name
    std::filesystem::path Output; // output folder + name
    TConvertOutcome Outcome = TConvertOutcome::Converted;
    bool BackupMade = false;  // an existing output was kept as its ".BAK" first
    TFileError Error;         // the codec's reason for ReadFailed and WriteFailed
    // Of SourceMissing, NotDrawing and ReadFailed: what was found at the source, when it was looked
    // into; of OutputRefused: what is at the output.
    std::optional<TFileFailure> Failure;
    std::int32_t Version = 0; // of a converted file: the file-format version written
    std::uint32_t Losses = 0; // of a converted file: TVersionLoss bits
    TBatchKind Kind = TBatchKind::Conversion;
    // Of a drawing written as PDF: what its page could not show as asked; of a printed drawing:
    // the paper it was fitted to.
    std::u16string Note;
};

struct TBatchSummary {
    TBatchKind Kind = TBatchKind::Conversion;
    TBatchCheck Check = TBatchCheck::Ok;
    int Converted = 0;    // outputs written, or drawings printed
    int NotConverted = 0; // ".jww" files that could not be converted
    int Refused = 0;      // files of other kinds
    int Stopped = 0;      // files left when the user stopped the batch
    // Every file that was not converted, in list order.
    std::vector<TConvertResult> Failed;
    // Every converted file that lost something to an older version, in list order.
    std::vector<TConvertResult> Noted;
};

// The outcome of a source that could not be read, by what was found there.
TConvertOutcome FailureOutcome(TFileFailureKind kind);

// Why a file was not converted, in one line of Japanese; empty for a converted file.
std::u16string ConvertReason(const TConvertResult& result);

// What a converted file lost to its older version, or what a drawing's PDF page could not show,
// in one line of Japanese; empty when there is nothing to say.
std::u16string ConvertNote(const TConvertResult& result);

// The status text after a batch: how many were written, and how many could not be.
std::u16string BatchStatusText(int converted, int notConverted);
std::u16string BatchStatusText(const TBatchSummary& summary);

// The result list's title after a batch of this kind: "変換の結果", "PDF出力の結果", "印刷の結果".
std::u16string_view BatchResultTitle(TBatchKind kind);

// One row of the result list: a file and why it was not converted, or what it lost.
struct TBatchReportRow {
    std::u16string FileName;
    std::u16string Reason;
};
// The rows of the result list: the files not converted with their reasons, then the converted
// files with a note.
std::vector<TBatchReportRow> BatchReportRows(const TBatchSummary& summary);

// The counts and one line per row, "name<TAB>reason", lines ended by CR LF: what the result
// list copies.
std::u16string BatchReportText(const TBatchSummary& summary);

// The output path with its extension replaced by ".BAK".
std::filesystem::path BackupPath(const std::filesystem::path& output);

} // namespace tintora
