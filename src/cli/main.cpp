// tintora-cli: the batch tools of Tintora on the command line.
// Exit status: 0 all went well, 1 a file could not be handled, 2 usage error.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "DrawingReport.h"
#include "JwwUnit.h"

namespace {

using namespace tintora;

void Fail(const std::string& file, const TJwwError& error, const char* fallback) {
    std::cerr << "tintora-cli: " << file << ": " << (error.Text.empty() ? fallback : error.Text);
    if (!error.Text.empty()) std::cerr << " at byte " << error.Offset;
    std::cerr << "\n";
}

int Info(const std::vector<std::string>& files) {
    int status = 0;
    TJwwData doc;
    bool first = true;
    for (const std::string& file : files) {
        const std::filesystem::path path(file);
        if (!doc.FileHeaderIn(path)) {
            Fail(file, doc.LastError(), "cannot be read");
            status = 1;
            continue;
        }
        if (!first) std::cout << "\n";
        first = false;
        std::cout << "File: " << file << "\n" << DescribeDrawing(doc);
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Tintora: printer colours of Jw_cad drawings, in batch"};
    app.require_subcommand(1);
    std::vector<std::string> infoFiles;
    auto* info = app.add_subcommand("info", "Show the version, memo and pen colours of JWW drawings");
    info->add_option("FILE", infoFiles, "JWW drawings")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    if (*info) return Info(infoFiles);
    return 2;
}
