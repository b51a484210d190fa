/*
 * Finds the cause for a path that cannot be used and words it in one line of Japanese. The checks
 * run from the general to the particular and return at the first cause that holds, so their order
 * decides which message the user sees. What a file is gets settled by the FileCheck of temporary
 * documents, not by its name. The cause travels in a TFileFailure, whose extra fields
 * FileFailureText reads according to Kind. Nothing is kept between calls, so an answer describes
 * the path as it was when asked.
 */
#include "FileFailures.h"

#include <system_error>

#include "FileHelpers.h"
#include "JwcFile.h"
#include "JwkFile.h"
#include "JwsFile.h"
#include "JwwDocument.h"
#include "TextCodec.h"

namespace tintora {

namespace fs = std::filesystem;

std::optional<TFileFailure> FileOpenFailure(const fs::path& path) {
    std::error_code ec;
    // With an error code the query does not throw. If it fails outright, the status has type none,
    // which exists() counts as absent, so the result is Missing.
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) return TFileFailure{TFileFailureKind::Missing};
    if (fs::is_directory(status)) return TFileFailure{TFileFailureKind::Folder};
    unsigned char byte = 0;
    // Only a negative result is a failure, so 0 or 1 lets the path pass. The folder test comes
    // first so that a folder is not told as Unreadable.
    if (FileReadHead(path, &byte, 1) < 0) return TFileFailure{TFileFailureKind::Unreadable};
    return std::nullopt;
}

std::optional<TFileFailure> FolderFailure(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) return TFileFailure{TFileFailureKind::FolderMissing};
    if (!fs::is_directory(status)) return TFileFailure{TFileFailureKind::NotFolder};
    return std::nullopt;
}

TFileFailure DrawingReadFailure(const fs::path& path, std::uint64_t offset) {
    if (auto failure = FileOpenFailure(path)) return *failure;
    // A drawing by its signature and version is damaged wherever the reader stopped; the other
    // kinds are told by their own checks, which read only the first bytes.
    if (TJwwData().FileCheck(path)) return {TFileFailureKind::Damaged, {}, offset};
    // The JWW check has just failed, so a name found here comes from the JWS, JWC or JWK check.
    std::u16string kind = JwCadFileKind(path);
    if (!kind.empty()) return {TFileFailureKind::OtherKind, std::move(kind)};
    return {TFileFailureKind::NotJwCad};
}

std::u16string JwCadFileKind(const fs::path& path) {
    if (TJwwData().FileCheck(path)) return u"JWW図面ファイル";
    if (TJwsData().FileCheck(path)) return u"JWS図形ファイル";
    if (TJwcData().FileCheck(path)) return u"JWC図面ファイル";
    if (TJwkData().FileCheck(path)) return u"JWK図形ファイル";
    return {};
}

std::optional<TFileFailure> OutputFailure(const fs::path& output, const std::vector<fs::path>& inputs,
                                          const std::u16string& extension) {
    std::error_code ec;
    // The inputs are compared before the kind is looked at: a drawing named as its own output
    // would match both tests, and OutputIsInput is the more exact answer. An equivalent() call
    // that fails returns false, so an input that has vanished does not block the output.
    if (fs::exists(output, ec)) {
        // The files, not their names: another spelling, a link or a hard link is the same drawing.
        for (const fs::path& input : inputs)
            if (fs::equivalent(output, input, ec)) return TFileFailure{TFileFailureKind::OutputIsInput};
        // Only regular files are probed for their kind, which keeps the checks from opening a
        // folder or a device.
        if (fs::is_regular_file(output, ec)) {
            std::u16string kind = JwCadFileKind(output);
            if (!kind.empty()) return TFileFailure{TFileFailureKind::OutputIsJwCad, std::move(kind)};
        }
    }
    // Only the file's own extension is lower-cased, so callers must pass theirs in lower case:
    // "A.PDF" passes for u".pdf", but nothing would pass for u".PDF".
    if (!extension.empty() && LowerCaseText(ExtractFileExt(TextFromPath(output.filename()))) != extension)
        return TFileFailure{TFileFailureKind::OutputExtension, extension};
    return std::nullopt;
}

std::u16string FileFailureText(const TFileFailure& failure) {
    switch (failure.Kind) {
    case TFileFailureKind::Missing:
        return u"ファイルが見つかりません";
    case TFileFailureKind::Folder:
        return u"ファイルではなくフォルダです";
    case TFileFailureKind::Unreadable:
        return u"ファイルを開けません";
    case TFileFailureKind::OtherKind:
        return failure.OtherKind + u"です（JWW図面ファイルではありません）";
    case TFileFailureKind::NotJwCad:
        return u"JWW図面ファイルではありません";
    case TFileFailureKind::Damaged:
        return u"図面を読み込めません（先頭から" + Utf8ToUtf16(std::to_string(failure.Offset)) +
               u"バイト目で失敗）";
    case TFileFailureKind::FolderMissing:
        return u"フォルダが見つかりません";
    case TFileFailureKind::NotFolder:
        return u"フォルダではなくファイルです";
    case TFileFailureKind::Unwritable:
        // A default error_code holds 0 and tests false, so the reason in brackets appears only
        // when a cause was stored.
        return failure.Cause ? u"保存先に書き込めません（" + FileErrorReason(failure.Cause) + u"）"
                             : u"保存先に書き込めません";
    case TFileFailureKind::OutputIsInput:
        return u"出力先が入力の図面そのものです（図面を上書きしません）";
    case TFileFailureKind::OutputIsJwCad:
        return u"出力先が既存の" + failure.OtherKind + u"です（図面を上書きしません）";
    case TFileFailureKind::OutputExtension:
        return u"出力先の拡張子は" + failure.OtherKind + u"にして下さい";
    }
    return {};
}

std::u16string FileErrorReason(const std::error_code& error) {
    switch (FileErrorCause(error)) {
    case TFileErrorCause::NoSpace:
        return u"ディスクの空き容量が足りません";
    case TFileErrorCause::NoPermission:
        return u"書き込む権限がありません";
    case TFileErrorCause::ReadOnlyMedium:
        return u"読み取り専用のメディアです";
    case TFileErrorCause::HeldByAnotherProgram:
        return u"ほかのプログラムが使用中です";
    case TFileErrorCause::FolderMissing:
        return u"フォルダが見つかりません";
    case TFileErrorCause::FolderInTheWay:
        return u"同じ名前のフォルダがあります";
    case TFileErrorCause::TooLarge:
        return u"ファイルが大きすぎます";
    case TFileErrorCause::Other:
        // Leaves the switch so that the system's own text is used.
        break;
    }
    return SystemErrorText(error);
}

} // namespace tintora
