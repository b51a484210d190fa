#include <iostream>
#include <memory>
#include <string>

#include "CliOutput.h"
#include "Commands.h"
#include "JwwDocument.h"
#include "TempFolder.h"

namespace {

using namespace tintora;

struct ResaveOptions {
    std::string in, out;
    int version = 0;
    bool utf16 = false;
    bool bytes = false;
};

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec)) return true;
    return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
}

ExitCode Resave(const ResaveOptions& o) {
    const auto in = PathFromArgument(o.in);
    const auto out = PathFromArgument(o.out);
    if (SameFile(in, out)) {
        std::cerr << "tintora-cli: " << o.out << ": will not write over the input drawing\n";
        return ExitCode::FileFailed;
    }
    TTempFolder work("tintora-cli");
    TJwwData doc;
    doc.BindImageExp = doc.BindImageExr = true;
    doc.BindImageFolder = work.path();
    if (work.path().empty()) {
        std::cerr << "tintora-cli: no temporary folder for embedded images\n";
        return ExitCode::FileFailed;
    }
    if (!doc.FileIn(in)) {
        ReportFileError(o.in, doc.LastError());
        return ExitCode::FileFailed;
    }
    const int option = o.utf16 ? 0x20 : o.bytes ? 0 : (doc.MojiEncode ? 0x20 : 0);
    doc.SetFileOutOption(option);
    const int version = o.version ? o.version : doc.Enthd.jwVer;
    if (!doc.FileOut(out, version)) {
        ReportFileError(o.out, doc.LastError());
        return ExitCode::FileFailed;
    }
    return ExitCode::Ok;
}

} // namespace

void AddResaveCommand(CLI::App& app, ExitCode& status) {
    auto o = std::make_shared<ResaveOptions>();
    auto* cmd =
        app.add_subcommand("resave", "Read a JWW drawing and write it again, at its own or another version");
    cmd->add_option("--version", o->version, "File-format version to write (220 to 700)")
        ->check(CLI::Range(220, 700));
    auto* utf16 = cmd->add_flag("--utf16", o->utf16, "Write every string as UTF-16");
    auto* bytes = cmd->add_flag("--bytes", o->bytes, "Write every string in code page 932");
    utf16->excludes(bytes);
    cmd->add_option("IN", o->in, "The drawing to read")->required();
    cmd->add_option("OUT", o->out, "The drawing to write")->required();
    cmd->callback([o, &status] { status = Resave(*o); });
}
