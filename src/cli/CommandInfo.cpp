/*
 * Prints a report on each drawing, as text or as JSON. One TJwwData serves all files in turn: it
 * is filled, reported on and emptied again before the next one. A drawing that fails to read is
 * reported, sets the exit status and does not stop the others.
 */
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CliOutput.h"
#include "Commands.h"
#include "DrawingReport.h"
#include "JwwDocument.h"
#include "JwwJson.h"
#include "TempFolder.h"

namespace {

using namespace tintora;

struct InfoOptions {
    std::vector<std::string> files;
    bool json = false;
};

ExitCode Info(const InfoOptions& options) {
    ExitCode status = ExitCode::Ok;
    // Images are listed by name and size; only the JSON dump needs their bytes, for the checksums.
    std::optional<TTempFolder> work;
    if (options.json) work.emplace("tintora-cli");
    TJwwData doc;
    doc.BindImageExr = true;
    // Without a usable work folder the images are simply not extracted, and the run goes on; the
    // folder path is set only when extraction is on.
    doc.BindImageExp = work && !work->path().empty();
    if (doc.BindImageExp) doc.BindImageFolder = work->path();
    bool first = true;
    for (const std::string& file : options.files) {
        // A drawing that cannot be read whole gives its reason alone, never half a report.
        if (!doc.FileIn(PathFromArgument(file))) {
            ReportDrawingReadFailure(file, doc);
            status = ExitCode::FileFailed;
        } else if (options.json) {
            DocumentToJson(doc, std::cout);
        } else {
            // The blank line separates text reports. The flag changes only once a report is
            // printed, so a failed first file does not leave an empty line at the top.
            if (!first) std::cout << "\n";
            first = false;
            std::cout << "File: " << file << "\n" << DescribeDrawing(doc) << DescribeContents(doc);
        }
        // Runs after a failed read as well, since the same document and work folder take the next
        // drawing.
        doc.BindImageDeleteGzFile();
        doc.BindImageDeleteNonGzFile();
        doc.DataFree();
    }
    return status;
}

} // namespace

void AddInfoCommand(CLI::App& app, ExitCode& status) {
    auto options = std::make_shared<InfoOptions>();
    auto* cmd =
        app.add_subcommand("info", "JWW図面のバージョン、図面メモ、ペンの色と内容を表示する");
    cmd->add_flag("--json", options->json, "図面の全体をJSONで表示する");
    cmd->add_option("FILE", options->files, "JWW図面")->required();
    cmd->callback([options, &status] { status = Info(*options); });
}
