#pragma once

// The batch conversion: selected JWW drawings are read, their printer colours of pens 1 to 8
// replaced by the colour rule, and written under the same name into the output folder.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "AppSinks.h"
#include "JwwUnit.h"
#include "Unit2Colors.h"

namespace tintora {

// The checks of the output folder that come before any file, in their order.
enum class TBatchCheck {
    Ok,
    OutputEmpty,    // "保存先フォルダを指示して下さい。"
    OutputMissing,  // "保存先フォルダが存在しません。"
    OutputIsSource, // "保存先フォルダは参照フォルダと同じにしないで下さい。"
};

// The first check that fails; the folders are compared as text after upper-casing, so
// C:\DATA equals c:\data but not C:\DATA\ .
TBatchCheck BatchCheck(const std::u16string& sourceFolder, const std::u16string& outputFolder);
// The message of a failed check; empty for Ok.
std::u16string BatchCheckMessage(TBatchCheck check);

enum class TConvertOutcome {
    Converted,     // the output was written
    Refused,       // the extension is not ".jww"; the user is told with RefuseMessage
    SourceMissing, // no file at the source path (any more)
    SameFile,      // the output path is the source file itself
    BackupFailed,  // an existing output could not be copied to its ".BAK"; it was left alone
    NotDrawing,    // not a JWW drawing of a supported version
    ReadFailed,    // the drawing could not be read whole
    ImageLost,     // an embedded image could not be kept in the work folder
    WriteFailed,   // the output could not be written; an existing output was left alone
};

struct TConvertResult {
    std::u16string FileName;      // the bare name, as listed
    std::filesystem::path Source; // folder + name
    std::filesystem::path Output; // output folder + name
    TConvertOutcome Outcome = TConvertOutcome::Converted;
    bool BackupMade = false; // an existing output was copied to its ".BAK" first
    TJwwError Error;         // the codec's reason for ReadFailed and WriteFailed
};

struct TBatchSummary {
    TBatchCheck Check = TBatchCheck::Ok;
    int Converted = 0;    // outputs written
    int NotConverted = 0; // ".jww" files that could not be converted
    int Refused = 0;      // files of other kinds
};

// "ファイル名" and "拡張子" message for a file of another kind.
std::u16string RefuseMessage(const std::u16string& fileName, const std::u16string& ext);
// The status text after a batch: how many were written, and how many could not be.
std::u16string BatchStatusText(int converted, int notConverted);
// The output path with its extension replaced by ".BAK".
std::filesystem::path BackupPath(const std::filesystem::path& output);

// Removes the document's image work files and empties it.
void JwwDataFree(TJwwData& JW);

// One batch at a time over one document; the document is empty between files.
class TBatchConverter {
public:
    TBatchConverter(TJwwData& JWW, const TColorSettings& colors, TStatusSink& status, TMessageSink& messages,
                    TProgressSink* progress = nullptr);

    // The batch behind the button "変換 (&T)": the checks (on failure their message, and nothing
    // else: the caller moves the focus to "保存先フォルダ"), then every name in list order, then
    // the count in the status text.
    TBatchSummary Run(const std::u16string& preFolder, const std::u16string& outputFolder,
                      const std::vector<std::u16string>& fileNames);

    // One listed file after the checks: the extension test, the backup and FileConvert.
    // Reports nothing itself for a refused file; Run shows RefuseMessage.
    TConvertResult ConvertItem(const std::u16string& folder, const std::u16string& outputFolder,
                               const std::u16string& fileName);

    // One drawing, with its status text while it is processed.
    TConvertOutcome FileConvert(const std::filesystem::path& source, const std::filesystem::path& output,
                                const std::u16string& ext, TJwwError& error);
    // Read, recolour, write; the document is cleared afterwards whatever happened.
    TConvertOutcome JwwColorConvert(const std::filesystem::path& source, const std::filesystem::path& output,
                                    TJwwError& error);

private:
    TJwwData& JWW;
    const TColorSettings& colors_;
    TStatusSink& status_;
    TMessageSink& messages_;
    TProgressSink* progress_;
};

// Replaces aPrtPenColor of pens 1 to 8 in EntCol by the colour rule; nothing else changes.
void PrtColorApply(TJwwData& JW, const TColorSettings& colors);

} // namespace tintora
