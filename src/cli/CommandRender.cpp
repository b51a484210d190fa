/*
 * Draws one drawing as an SVG file. The parser fills the options, and the callback then checks the
 * output path, its folder and the colour choice before anything is read, so those refusals end as
 * Usage. Failures in the temporary folder, the reading or the writing end as FileFailed.
 */
#include <iostream>
#include <memory>
#include <optional>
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
#include "BatchReport.h"
#include "FileFailures.h"
#include "TextCodec.h"

namespace {

using namespace tintora;

struct RenderOptions {
    TColourOptions colours;
    std::string in, out;
};

ExitCode Render(const RenderOptions& o) {
    const std::filesystem::path out = PathFromArgument(o.out);
    if (const auto refused = OutputFailure(out, {PathFromArgument(o.in)}, u".svg")) {
        ReportFileFailure(o.out, *refused);
        return ExitCode::Usage;
    }
    // The path is made absolute first because a bare name has no parent: "a.svg" alone would give
    // an empty folder, while its absolute form gives the current one.
    const TBatchCheck check =
        BatchCheck(std::u16string(), TextFromPath(std::filesystem::absolute(out).parent_path()));
    if (check != TBatchCheck::Ok) {
        ReportFileFailure(o.out, BatchCheckMessage(check));
        return ExitCode::Usage;
    }
    // Left empty by a successful Resolve, it means the drawing keeps its own colours.
    std::optional<TColorSettings> colours;
    if (!o.colours.Resolve(colours, u"描画")) return ExitCode::Usage;
    // Declared before doc, so it is destroyed after the document that points into it.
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
    if (colours) PrtColorApply(doc, *colours);
    const TDisplayList list = MakeDisplayList(doc, DrawingFileFactsOf(PathFromArgument(o.in)));
    // Only a warning: the SVG is still written and the status can still be Ok.
    if (list.BlocksTruncated)
        ReportFileFailure(o.in, u"ブロックの入れ子が深すぎるか多すぎるため、一部を描いていません");
    if (const std::error_code failed = WriteFileDurably(out, DisplayListSvg(list))) {
        ReportFileFailure(o.out, TFileFailure::Unwritable(failed));
        return ExitCode::FileFailed;
    }
    return ExitCode::Ok;
}

} // namespace

void AddRenderCommand(CLI::App& app, ExitCode& status) {
    auto o = std::make_shared<RenderOptions>();
    auto* cmd = app.add_subcommand("render", "JWW図面の用紙を印刷されるとおりにSVGで描く（既定はデスクトップ"
                                             "アプリケーションの設定の色で変換したあとの印刷色）");
    o->colours.Add(*cmd);
    cmd->add_option("IN", o->in, "図面")->required();
    cmd->add_option("-o,--output", o->out, "書き出すSVGファイル（拡張子 .svg）")->required()->check(NonEmptyArgument());
    cmd->callback([o, &status] { status = Render(*o); });
}
