/*
 * Converts the given drawings into one output folder and prints a line for each result. The option
 * values are gathered in a shared ConvertOptions, which the subcommand's callback hands to Convert
 * once the command line has been parsed. Convert settles the colours, the version and the folders
 * before it makes a work folder, so a usage error ends the run with no drawing touched.
 * ConvertJobs then does the work and reports back through a callback, which writes results to
 * standard output, progress to standard error, and remembers whether a drawing failed.
 */
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "CliColours.h"
#include "CliOutput.h"
#include "Commands.h"
#include "FileHelpers.h"
#include "TempFolder.h"
#include "TextCodec.h"
#include "BatchConversion.h"
#include "BatchConversionJobs.h"
#include "OutputVersions.h"

namespace {

using namespace tintora;
namespace fs = std::filesystem;

struct ConvertOptions {
    TColourOptions colours;
    std::string outdir;
    std::string version; // empty: each drawing keeps its own
    std::vector<std::string> files;
    int jobs = DefaultJobs();
};

std::string Utf8(const std::u16string& text) {
    return Utf16ToUtf8(text);
}
std::string Utf8(const fs::path& path) {
    return Utf16ToUtf8(TextFromPath(path));
}

// An absolute folder without a trailing separator, so that the folder checks compare like with like.
fs::path FolderOf(const fs::path& path) {
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec).lexically_normal();
    // A trailing separator leaves a path without a file name, and its parent is the same folder
    // without the separator: "/d/in/" becomes "/d/in". The root is its own parent and stays as it
    // is.
    if (abs.has_parent_path() && !abs.has_filename()) abs = abs.parent_path();
    return abs;
}

// A success is worded here, with the backup and the losses added when there are some; other
// outcomes share the batch's own wording.
std::string ResultLine(const TConvertResult& r) {
    const std::string source = Utf8(r.Source);
    switch (r.Outcome) {
    case TConvertOutcome::Converted: {
        std::string line = "converted " + source + " -> " + Utf8(r.Output);
        if (r.BackupMade) line += " (previous output kept as " + Utf8(BackupPath(r.Output)) + ")";
        if (r.Losses != 0) line += ": " + Utf8(ConvertNote(r));
        return line;
    }
    default:
        return BatchFileLine(source, r);
    }
}

ExitCode Convert(const ConvertOptions& o) {
    std::optional<TColorSettings> resolved;
    if (!o.colours.Resolve(resolved, u"変換")) return ExitCode::Usage;
    TColorSettings colors = *resolved;
    // The version comes from the command line alone, never from the window's settings file.
    colors.OutputVersion = kOutputVersionOwn;
    // An unreadable version is a usage error rather than a fall back to the drawing's own, so
    // nothing is written in a version the user did not ask for.
    if (!o.version.empty()) {
        const auto version = VersionArgument(o.version);
        if (!version) return ExitCode::Usage;
        colors.OutputVersion = *version;
    }

    // Goes through FolderOf just as the drawings' folders do; otherwise "out" and "./out/" would
    // look like two folders to BatchCheck.
    const std::u16string outFolder = TextFromPath(FolderOf(PathFromArgument(o.outdir)));
    std::vector<TConvertJob> items;
    for (const std::string& file : o.files) {
        const fs::path path = PathFromArgument(file);
        // A bare file name has an empty parent, so "." stands in for it: "a.jww" run from /d/in
        // gives the folder "/d/in" and the name "a.jww".
        items.push_back({TextFromPath(FolderOf(path.has_parent_path() ? path.parent_path() : fs::path("."))),
                         TextFromPath(path.filename())});
    }
    // The folder checks come before any file, as in the window.
    for (const TConvertJob& item : items) {
        // One drawing in an unsuitable folder stops the whole run, even if the others could have
        // been converted.
        const TBatchCheck check = BatchCheck(item.Folder, outFolder);
        if (check != TBatchCheck::Ok) {
            std::cerr << "tintora-cli: " << o.outdir << ": " << Utf8(BatchCheckMessage(check)) << "\n";
            return ExitCode::Usage;
        }
    }

    TTempFolder work("tintora-cli");
    if (!WorkFolderMade(work)) return ExitCode::FileFailed;
    const bool progress = StandardErrorIsTerminal();
    ExitCode exitStatus = ExitCode::Ok;
    // Takes a zero-based index and shows it from one: index 0 of 5 files reads "[1/5]". The bound
    // matters after the last result, when next equals the number of files and nothing is left to
    // announce.
    auto showNext = [&](std::size_t next) {
        if (progress && next < items.size())
            std::cerr << "\r\033[K[" << next + 1 << "/" << items.size() << "] " << Utf8(items[next].FileName)
                      << std::flush;
    };
    showNext(0);
    // Lines come in the order of the files given, whatever order the threads finish in.
    ConvertJobs(items, outFolder, colors, work.path(), o.jobs,
                [&](std::size_t i, const TConvertResult& result) {
                    // The progress line is wiped before the result is printed, as both streams may
                    // share a terminal and the result would otherwise be appended to it.
                    if (progress) std::cerr << "\r\033[K" << std::flush;
                    std::cout << ResultLine(result) << "\n" << std::flush;
                    // A later success does not reset the status, so one failure among many still
                    // decides the exit code.
                    if (result.Outcome != TConvertOutcome::Converted) exitStatus = ExitCode::FileFailed;
                    showNext(i + 1);
                });
    return exitStatus;
}

} // namespace

void AddConvertCommand(CLI::App& app, ExitCode& status) {
    // Shared with the callback because CLI11 writes into these fields while parsing, after this
    // function has returned. The status is captured by reference and has to outlive the parse.
    auto o = std::make_shared<ConvertOptions>();
    auto* cmd = app.add_subcommand("convert", "JWW図面のペン1〜8の印刷色を変えて保存先フォルダに書き出す");
    // The conversion in a drawing's own colours would change nothing: resave does that.
    o->colours.Add(*cmd, false);
    cmd->add_option("-o,--output", o->outdir,
                    "保存先フォルダ（あるフォルダで、図面のフォルダと別のもの）")
        ->required()
        ->check(NonEmptyArgument());
    cmd->add_option("--version", o->version,
                    "このファイル形式のバージョン（220〜700）かプログラムのバージョン（6.00、4.2、7）で書く。"
                    "それより古い図面は自身のまま（既定：各図面のバージョンのまま）")
        ->check(NonEmptyArgument());
    cmd->add_option("-j,--jobs", o->jobs, "同時に変換する図面の数（既定：プロセッサの数）")
        ->check(CLI::Range(1, 256));
    cmd->add_option("FILE", o->files, "変換する図面")->required();
    cmd->callback([o, &status] { status = Convert(*o); });
}
