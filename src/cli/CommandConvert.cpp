#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "CliOutput.h"
#include "Commands.h"
#include "Func_2.h"
#include "TempFolder.h"
#include "TextCodec.h"
#include "Unit1Convert.h"
#include "Unit1ConvertJobs.h"
#include "Unit1Settings.h"

namespace {

using namespace tintora;
namespace fs = std::filesystem;

struct ConvertOptions {
    int mode = 0;
    std::vector<std::string> colors;
    std::string settings;
    std::string outdir;
    std::vector<std::string> files;
    int jobs = DefaultJobs();
    CLI::Option* modeOption = nullptr;
    CLI::Option* colorsOption = nullptr;
    CLI::Option* settingsOption = nullptr;
};

std::string Utf8(const std::u16string& text) {
    return Utf16ToUtf8(text);
}
std::string Utf8(const fs::path& path) {
    return Utf16ToUtf8(TextFromPath(path));
}

// An absolute folder without a trailing separator, so that the folder checks compare like with like.
fs::path FolderOf(const fs::path& path) {
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec).lexically_normal();
    if (abs.has_parent_path() && !abs.has_filename()) abs = abs.parent_path();
    return abs;
}

std::string Reason(const TConvertResult& r) {
    auto codec = [](const TJwwError& e) {
        return e.Text.empty() ? std::string() : ": " + e.Text + " at byte " + std::to_string(e.Offset);
    };
    switch (r.Outcome) {
    case TConvertOutcome::Converted:
        break;
    case TConvertOutcome::Refused:
        return "only .jww drawings are converted (extension " +
               Utf8(LowerCaseText(ExtractFileExt(r.FileName))) + ")";
    case TConvertOutcome::SourceMissing:
        return "no such file";
    case TConvertOutcome::SameFile:
        return "the output would replace the drawing itself";
    case TConvertOutcome::BackupFailed:
        return "the existing output could not be copied to " + Utf8(BackupPath(r.Output)) +
               "; it was left unchanged";
    case TConvertOutcome::NotDrawing:
        return "not a JWW drawing of version 220 to 700";
    case TConvertOutcome::ReadFailed:
        return "cannot be read" + codec(r.Error);
    case TConvertOutcome::ImageLost:
        return "an embedded image could not be kept; nothing was written";
    case TConvertOutcome::WriteFailed:
        return "cannot be written" + codec(r.Error);
    }
    return {};
}

std::string ResultLine(const TConvertResult& r) {
    const std::string source = Utf8(r.Source);
    switch (r.Outcome) {
    case TConvertOutcome::Converted: {
        std::string line = "converted " + source + " -> " + Utf8(r.Output);
        if (r.BackupMade) line += " (previous output kept as " + Utf8(BackupPath(r.Output)) + ")";
        return line;
    }
    case TConvertOutcome::Refused:
    case TConvertOutcome::SameFile:
    case TConvertOutcome::NotDrawing:
        return "skipped " + source + ": " + Reason(r);
    default:
        return "failed " + source + ": " + Reason(r);
    }
}

// The colour settings: the desktop application's unless the options say otherwise.
bool ColourSettings(const ConvertOptions& o, TColorSettings& colors) {
    if (!*o.modeOption || !*o.colorsOption) {
        const fs::path file = *o.settingsOption
                                  ? PathFromArgument(o.settings)
                                  : DesktopSettingsFileName(ApplicationFileName().parent_path());
        TSettingsData settings;
        SettingsFileIn(file, settings);
        colors = settings.Colors;
    }
    if (*o.modeOption) colors.PrtColorMode = o.mode;
    if (*o.colorsOption) {
        if (o.colors.size() != 8) {
            std::cerr << "tintora-cli: --colors takes eight colours, one for each pen 1 to 8\n";
            return false;
        }
        for (std::size_t i = 0; i < 8; ++i) {
            const auto colour = PrtColorFromText(o.colors[i]);
            if (!colour) {
                std::cerr << "tintora-cli: " << o.colors[i] << ": not a colour (#RRGGBB or 0 to 16777215)\n";
                return false;
            }
            colors.PrtColors[i + 1] = *colour;
        }
    }
    return true;
}

int Convert(const ConvertOptions& o) {
    TColorSettings colors;
    if (!ColourSettings(o, colors)) return 2;

    const std::u16string outFolder = TextFromPath(FolderOf(PathFromArgument(o.outdir)));
    std::vector<TConvertJob> items;
    for (const std::string& file : o.files) {
        const fs::path path = PathFromArgument(file);
        items.push_back({TextFromPath(FolderOf(path.has_parent_path() ? path.parent_path() : fs::path("."))),
                         TextFromPath(path.filename())});
    }
    // The folder checks come before any file, as in the window.
    for (const TConvertJob& item : items) {
        const TBatchCheck check = BatchCheck(item.Folder, outFolder);
        if (check != TBatchCheck::Ok) {
            std::cerr << "tintora-cli: " << o.outdir << ": " << Utf8(BatchCheckMessage(check)) << "\n";
            return 2;
        }
    }

    TTempFolder work("tintora-cli");
    if (work.path().empty()) {
        std::cerr << "tintora-cli: no temporary folder for embedded images\n";
        return 1;
    }
    const bool progress = isatty(fileno(stderr)) != 0;
    int exitStatus = 0;
    auto showNext = [&](std::size_t next) {
        if (progress && next < items.size())
            std::cerr << "\r\033[K[" << next + 1 << "/" << items.size() << "] " << Utf8(items[next].FileName)
                      << std::flush;
    };
    showNext(0);
    // Lines come in the order of the files given, whatever order the threads finish in.
    ConvertJobs(items, outFolder, colors, work.path(), o.jobs,
                [&](std::size_t i, const TConvertResult& result) {
                    if (progress) std::cerr << "\r\033[K" << std::flush;
                    std::cout << ResultLine(result) << "\n" << std::flush;
                    if (result.Outcome != TConvertOutcome::Converted) exitStatus = 1;
                    showNext(i + 1);
                });
    return exitStatus;
}

} // namespace

void AddConvertCommand(CLI::App& app, int& status) {
    auto o = std::make_shared<ConvertOptions>();
    auto* cmd = app.add_subcommand("convert", "Set the printer colours of pens 1 to 8 in JWW drawings, "
                                              "writing them into an output folder");
    o->modeOption =
        cmd->add_option("--mode", o->mode,
                        "0 monochrome, 1 the chosen colours, 2 by each drawing's colour-print setting")
            ->check(CLI::Range(0, 2));
    o->colorsOption =
        cmd->add_option("--colors", o->colors, "Eight colours for pens 1 to 8, #RRGGBB or decimal 0x00BBGGRR")
            ->delimiter(',')
            ->expected(1, 8);
    o->settingsOption = cmd->add_option("--settings", o->settings,
                                        "Settings file of the desktop application to take the colours from")
                            ->check(ExistingFileArgument());
    cmd->add_option("-o,--output", o->outdir,
                    "Output folder (must exist and differ from the drawings' folder)")
        ->required();
    cmd->add_option("-j,--jobs", o->jobs, "Drawings converted at the same time (default: one per core)")
        ->check(CLI::Range(1, 256));
    cmd->add_option("FILE", o->files, "Drawings to convert")->required();
    cmd->callback([o, &status] { status = Convert(*o); });
}
