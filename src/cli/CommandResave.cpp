/*
 * Reads one drawing and writes it to another path, at a chosen version and string encoding if
 * asked. Resave checks the version and the two paths before it reads anything. The encoding and
 * the fallback version may come from the drawing itself, so both are settled after FileIn and
 * before FileOut.
 */
#include <iostream>
#include <memory>
#include <string>

#include "CliOutput.h"
#include "FileHelpers.h"
#include "Commands.h"
#include "JwwDocument.h"
#include "TempFolder.h"

namespace {

using namespace tintora;

struct ResaveOptions {
    std::string in, out;
    std::string version; // empty: the drawing's own
    bool utf16 = false;
    bool bytes = false;
};

ExitCode Resave(const ResaveOptions& o) {
    // 0 stands for no version asked and is replaced by the drawing's own once it has been read.
    std::int32_t version = 0;
    if (!o.version.empty()) {
        const auto asked = VersionArgument(o.version);
        if (!asked) return ExitCode::Usage;
        version = *asked;
    }
    const auto in = PathFromArgument(o.in);
    const auto out = PathFromArgument(o.out);
    if (SameFile(in, out)) {
        ReportFileFailure(o.out, u"保存先のファイルが元の図面そのものになるため、書き込みません");
        return ExitCode::FileFailed;
    }
    TTempFolder work("tintora-cli");
    TJwwData doc;
    doc.BindImageExp = doc.BindImageExr = true;
    doc.BindImageFolder = work.path();
    if (!WorkFolderMade(work)) return ExitCode::FileFailed;
    if (!doc.FileIn(in)) {
        ReportDrawingReadFailure(o.in, doc);
        return ExitCode::FileFailed;
    }
    // --utf16 gives 0x20 and --bytes gives 0. With neither, the drawing keeps its own way: 0x20 if
    // MojiEncode is set, otherwise 0.
    const int option = o.utf16 ? 0x20 : o.bytes ? 0 : (doc.MojiEncode ? 0x20 : 0);
    doc.SetFileOutOption(option);
    if (version == 0) version = doc.Enthd.jwVer;
    if (!doc.FileOut(out, version)) {
        ReportFileFailure(o.out, TFileFailure{TFileFailureKind::Unwritable});
        return ExitCode::FileFailed;
    }
    return ExitCode::Ok;
}

} // namespace

void AddResaveCommand(CLI::App& app, ExitCode& status) {
    auto o = std::make_shared<ResaveOptions>();
    auto* cmd =
        app.add_subcommand("resave", "Read a JWW drawing and write it again, at its own or another version");
    cmd->add_option("--version", o->version,
                    "File-format version (220 to 700) or program version (6.00, 4.2, 7) to write");
    auto* utf16 = cmd->add_flag("--utf16", o->utf16, "Write every string as UTF-16");
    auto* bytes = cmd->add_flag("--bytes", o->bytes, "Write every string in code page 932");
    utf16->excludes(bytes);
    cmd->add_option("IN", o->in, "The drawing to read")->required();
    cmd->add_option("OUT", o->out, "The drawing to write")->required();
    cmd->callback([o, &status] { status = Resave(*o); });
}
