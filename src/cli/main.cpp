// tintora-cli: the batch tools of Tintora on the command line.

#include <algorithm>
#include <iostream>

#include "AllocatorTuning.h"
#include "CliOutput.h"
#include "CliUsage.h"
#include "Commands.h"

int main(int argc, char** argv) {
    UseUtf8Output();
    tintora::KeepFreedMemoryForReuse();
    CLI::App app{"Tintora：Jw_cad図面の印刷色を一括で変える", "tintora-cli"};
    UseJapaneseHelp(app);
    // A path such as /home/x or /work/drawing.jww is a file, never an option, on Windows too.
    app.allow_windows_style_options(false);
    app.require_subcommand(1);
    ExitCode status = ExitCode::Ok;
    AddInfoCommand(app, status);
    AddResaveCommand(app, status);
    AddConvertCommand(app, status);
    AddListCommand(app, status);
    AddRenderCommand(app, status);
    AddPdfCommand(app, status);
#ifdef TINTORA_CLI_PRINT
    AddPrintCommand(app, status);
#endif
    NameCommandGroups(app);
    try {
        // CLI11 takes the arguments last first.
        std::vector<std::string> args = Utf8Arguments(argc, argv);
        std::reverse(args.begin(), args.end());
        app.parse(args);
    } catch (const CLI::Success& e) {
        // --help: the help on standard output.
        return static_cast<int>(app.exit(e) == 0 ? ExitCode::Ok : ExitCode::Usage);
    } catch (const CLI::ParseError& e) {
        std::cerr << "tintora-cli: " << UsageErrorText(e) << "\n";
        return static_cast<int>(ExitCode::Usage);
    }
    return static_cast<int>(status);
}
