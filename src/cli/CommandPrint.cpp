/*
 * Prints the drawings in the order given, as one batch on one printer. Print settles the colours
 * and finds the printer before it makes the work folder, so mistakes on the command line end the
 * run before a drawing is read. TPrintBatch then does the printing and reports to TPrintLines,
 * which writes a line per drawing and remembers failures for the exit code.
 */
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CliColours.h"
#include "CliOutput.h"
#include "CliPrintTarget.h"
#include "Commands.h"
#include "FileHelpers.h"
#include "JwwDocument.h"
#include "PrintBatch.h"
#include "TempFolder.h"
#include "TextCodec.h"

namespace {

using namespace tintora;

struct PrintOptions {
    TColourOptions colours;
    std::string printer;
    std::vector<std::string> files;
};

// Each drawing's line once the printer has taken the job; the progress on standard error meanwhile.
class TPrintLines final : public TProgressSink {
public:
    // Keeps a reference to the names as typed, for use in the output; the list has to outlive the
    // batch.
    explicit TPrintLines(const std::vector<std::string>& files) : files_(files), shown_(StandardErrorIsTerminal()) {}

    void FileStart(std::size_t index, std::size_t count, const std::u16string&) override {
        if (shown_) std::cerr << "\r\033[K[" << index + 1 << "/" << count << "] " << files_[index] << std::flush;
    }
    void FileDone(const TConvertResult& r) override {
        if (shown_) std::cerr << "\r\033[K" << std::flush;
        // FileDone gets no index, so the name is found by counting calls. This holds as long as
        // the batch reports each file once, in the order given, failed ones included.
        const std::string& file = files_[done_++];
        switch (r.Outcome) {
        case TConvertOutcome::Converted: {
            const std::u16string note = ConvertNote(r);
            std::cout << "printed " << file << (note.empty() ? "" : ": " + Utf16ToUtf8(note)) << "\n";
            break;
        }
        default:
            failed_ = true;
            std::cout << BatchFileLine(file, r) << "\n";
            break;
        }
        std::cout << std::flush;
    }
    bool Failed() const { return failed_; }

private:
    const std::vector<std::string>& files_;
    bool shown_;
    std::size_t done_ = 0;
    bool failed_ = false;
};

ExitCode Print(const PrintOptions& o) {
    std::optional<TColorSettings> resolved;
    if (!o.colours.Resolve(resolved, u"印刷")) return ExitCode::Usage;
    // Resolve can succeed without settings, which stands for the drawing's own colours; the
    // defaults then merely carry the flag set below.
    TColorSettings colours = resolved.value_or(TColorSettings{});
    // Colours given here are the ones to print in; otherwise the settings' own choice holds.
    if (*o.colours.modeOption || *o.colours.colorsOption) colours.PrintOwnColours = false;
    // Has to follow the line above: a mode option that chooses the drawing's own colours clears
    // the flag there and gets it back here.
    if (!resolved) colours.PrintOwnColours = true;

    std::u16string error;
    // An unknown printer, or no default one, counts as a usage error and not as a failed file.
    const std::unique_ptr<TPrintTarget> target = CommandLinePrintTarget(o.printer, error);
    if (!target) {
        std::cerr << "tintora-cli: " << Utf16ToUtf8(error) << "\n";
        return ExitCode::Usage;
    }
    TTempFolder work("tintora-cli");
    if (!WorkFolderMade(work)) return ExitCode::FileFailed;
    TJwwData doc;
    doc.BindImageExp = doc.BindImageExr = true;
    doc.BindImageFolder = work.path();
    // The files as given, each its own path: the batch's folder is left empty.
    std::vector<std::u16string> names;
    // Full paths go in place of file names, so drawings from different folders can share one
    // batch.
    for (const std::string& file : o.files) names.push_back(TextFromPath(PathFromArgument(file)));
    TPrintLines lines(o.files);
    TNullStatusSink status;
    TPrintBatch batch(doc, colours, *target, status, &lines);
    batch.Run(std::u16string(), names);
    // One failed drawing is enough for the failure code, though the others may have been printed.
    return lines.Failed() ? ExitCode::FileFailed : ExitCode::Ok;
}

} // namespace

void AddPrintCommand(CLI::App& app, ExitCode& status) {
    auto o = std::make_shared<PrintOptions>();
    auto* cmd = app.add_subcommand("print", "JWW図面を1枚1ページで印刷する（既定はデスクトップアプリケーションの設定の色）");
    o->colours.Add(*cmd);
    cmd->add_option("--printer", o->printer, "プリンタ（既定：システムの通常使うプリンタ）")->check(NonEmptyArgument());
    cmd->add_option("FILE", o->files, "図面（指定の順に印刷）")->required();
    cmd->callback([o, &status] { status = Print(*o); });
}
