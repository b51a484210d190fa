/*
 * Lists a folder as tab-separated text, a header line first and then one line for each row. The
 * parsed options go to List, which has TFileLister build all rows before anything is printed, so a
 * missing folder yields an error and no header.
 */
#include <iostream>
#include <memory>
#include <string>

#include "CliOutput.h"
#include "Commands.h"
#include "FileHelpers.h"
#include "TextCodec.h"
#include "BatchConversionJobs.h"
#include "FolderListing.h"

namespace {

using namespace tintora;

ExitCode List(const std::string& folder, int kind, int jobs) {
    // The listing only probes headers, so it never needs a work folder for images.
    TDocuments documents{std::filesystem::path()};
    TFileLister lister(documents);
    TNullStatusSink status;
    const auto rows = lister.FileListMake(TextFromPath(PathFromArgument(folder)), kind, status, jobs);
    // No value means that the folder could not be listed. An empty list is a success and prints
    // the header alone.
    if (!rows) {
        ReportFileFailure(folder, TFileFailure{TFileFailureKind::FolderMissing});
        return ExitCode::FileFailed;
    }
    std::string header;
    // The header being still empty marks the first caption, which gets no tab before it.
    for (const auto caption : kFileColumnCaptions)
        header += (header.empty() ? "" : "\t") + Utf16ToUtf8(caption);
    std::cout << header << "\n";
    for (const TFileRow& row : *rows) {
        // The caption is the first column and the SubItems follow it, in the order of the header's
        // captions.
        std::cout << Utf16ToUtf8(row.Caption);
        for (const auto& cell : row.SubItems)
            std::cout << "\t" << Utf16ToUtf8(cell);
        std::cout << "\n";
    }
    return ExitCode::Ok;
}

} // namespace

void AddListCommand(CLI::App& app, ExitCode& status) {
    auto folder = std::make_shared<std::string>();
    auto kind = std::make_shared<int>(0);
    auto jobs = std::make_shared<int>(DefaultJobs());
    auto* cmd =
        app.add_subcommand("list", "フォルダのファイルを種類、図面メモ、更新日時、サイズ、バージョンとともに一覧にする");
    // The number is passed to the lister as it is; the range check keeps it to the kinds named in
    // the help.
    cmd->add_option("--kind", *kind, "0 すべてのファイル、1 *.jw?、2 *.jww、3 *.jws、4 *.jwc、5 *.jwk")
        ->check(CLI::Range(0, 5));
    cmd->add_option("-j,--jobs", *jobs, "大きなフォルダのファイルを調べるスレッドの数（既定：プロセッサの数）")
        ->check(CLI::Range(1, 256));
    cmd->add_option("FOLDER", *folder, "一覧にするフォルダ")->required()->check(ExistingFolderArgument());
    cmd->callback([folder, kind, jobs, &status] { status = List(*folder, *kind, *jobs); });
}
