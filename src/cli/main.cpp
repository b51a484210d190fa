// tintora-cli: the batch tools of Tintora on the command line.
// Exit status: 0 all went well, 1 a file could not be handled, 2 usage error.

#include "Commands.h"

int main(int argc, char** argv) {
    CLI::App app{"Tintora: printer colours of Jw_cad drawings, in batch"};
    app.require_subcommand(1);
    int status = 0;
    AddInfoCommand(app, status);
    AddResaveCommand(app, status);
    AddConvertCommand(app, status);
    AddListCommand(app, status);
    AddRenderCommand(app, status);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    return status;
}
