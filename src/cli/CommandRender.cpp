#include <iostream>
#include <memory>
#include <string>

#include "CliColours.h"
#include "CliOutput.h"
#include "Commands.h"
#include "DisplayList.h"
#include "DisplayListSvg.h"
#include "FileHelpers.h"
#include "JwwDocument.h"
#include "TempFolder.h"
#include "BatchConversion.h"

namespace {

using namespace tintora;

struct RenderOptions {
    TColourOptions colours;
    std::string in, out;
};

ExitCode Render(const RenderOptions& o) {
    TColorSettings colours;
    const bool converted = o.colours.Given();
    if (converted && !o.colours.Resolve(colours)) return ExitCode::Usage;
    TTempFolder work("tintora-cli");
    if (!WorkFolderMade(work)) return ExitCode::FileFailed;
    TJwwData doc;
    doc.BindImageExp = doc.BindImageExr = true;
    doc.BindImageFolder = work.path();
    if (!doc.FileIn(PathFromArgument(o.in))) {
        ReportDrawingReadFailure(o.in, doc);
        return ExitCode::FileFailed;
    }
    // The sheet as the conversion would leave it: the same colour rule on this copy in memory.
    if (converted) PrtColorApply(doc, colours);
    const TDisplayList list = MakeDisplayList(doc, DrawingFileFactsOf(PathFromArgument(o.in)));
    if (list.BlocksTruncated)
        ReportFileFailure(o.in, u"ブロックの入れ子が深すぎるか多すぎるため、一部を描いていません");
    if (!WriteFileReplacing(PathFromArgument(o.out), DisplayListSvg(list))) {
        ReportFileFailure(o.out, TFileFailure{TFileFailureKind::Unwritable});
        return ExitCode::FileFailed;
    }
    return ExitCode::Ok;
}

} // namespace

void AddRenderCommand(CLI::App& app, ExitCode& status) {
    auto o = std::make_shared<RenderOptions>();
    auto* cmd = app.add_subcommand("render", "Draw a JWW drawing's sheet as it prints, as SVG; with --mode, "
                                             "--colors or --settings as it will print after that conversion");
    o->colours.Add(*cmd);
    cmd->add_option("IN", o->in, "The drawing")->required();
    cmd->add_option("-o,--output", o->out, "The SVG file to write")->required();
    cmd->callback([o, &status] { status = Render(*o); });
}
