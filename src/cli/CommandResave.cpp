/*
 * Reads one drawing and writes it to another path, in the asked or its own version and text
 * encoding. Version and path are checked first, and the encoding is settled only after reading,
 * since its default depends on what the drawing held.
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
    // 0 stands for "not asked" until the drawing is read and its own jwVer can take over.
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
    // 0x20 makes the writer store strings as UTF-16, 0 as code page 932. Without a flag MojiEncode
    // decides, and one UTF-16 string met in reading sets it, so a mixed drawing goes out wholly as
    // UTF-16.
    const int option = o.utf16 ? 0x20 : o.bytes ? 0 : (doc.MojiEncode ? 0x20 : 0);
    doc.SetFileOutOption(option);
    if (version == 0) version = doc.Enthd.jwVer;
    if (!doc.FileOut(out, version)) {
        ReportFileFailure(o.out, TFileFailure::Unwritable(doc.LastError().Cause));
        return ExitCode::FileFailed;
    }
    return ExitCode::Ok;
}

} // namespace

void AddResaveCommand(CLI::App& app, ExitCode& status) {
    auto o = std::make_shared<ResaveOptions>();
    auto* cmd =
        app.add_subcommand("resave", "JWW図面を読んで、同じか別のバージョンで書き直す");
    cmd->add_option("--version", o->version,
                    "書くファイル形式のバージョン（220〜700）かプログラムのバージョン（6.00、4.2、7）")
        ->check(NonEmptyArgument());
    auto* utf16 = cmd->add_flag("--utf16", o->utf16, "すべての文字列をUTF-16で書く");
    auto* bytes = cmd->add_flag("--bytes", o->bytes, "すべての文字列をシフトJIS（コードページ932）で書く");
    // Giving both flags is a parse error, so Resave never has to choose between them.
    utf16->excludes(bytes);
    cmd->add_option("IN", o->in, "読む図面")->required();
    cmd->add_option("OUT", o->out, "書く図面")->required();
    // Runs during parsing, after this function has returned: the captured pointer keeps the
    // options alive.
    cmd->callback([o, &status] { status = Resave(*o); });
}
