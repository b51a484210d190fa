#include "CliColours.h"

#include <iostream>
#include <vector>

#include "CliOutput.h"
#include "FileHelpers.h"
#include "SettingsFile.h"

using namespace tintora;

void TColourOptions::Add(CLI::App& cmd) {
    modeOption = cmd.add_option("--mode", mode,
                                "0 monochrome, 1 the chosen colours, 2 by each drawing's colour-print setting")
                     ->check(CLI::Range(0, 2));
    colorsOption =
        cmd.add_option("--colors", colors, "Eight colours for pens 1 to 8, #RRGGBB or decimal 0x00BBGGRR, "
                                           "separated by commas");
    settingsOption =
        cmd.add_option("--settings", settings, "Settings file of the desktop application to take the colours from");
}

bool TColourOptions::Resolve(TColorSettings& colours) const {
    if (!*modeOption || !*colorsOption) {
        TSettingsData data;
        if (*settingsOption) {
            // A file named here is used whole or not at all; the window's own file is read as the window reads it.
            if (const auto fault = SettingsFileInStrict(PathFromArgument(settings), data)) {
                ReportFileFailure(settings, fault->Reason);
                return false;
            }
        } else {
            SettingsFileIn(DesktopSettingsFileName(ApplicationFileName().parent_path(), UserFolders()), data);
        }
        colours = data.Colors;
    }
    if (*modeOption) colours.PrtColorMode = mode;
    if (*colorsOption) {
        std::vector<std::string> list;
        for (std::size_t from = 0;;) {
            const std::size_t comma = colors.find(',', from);
            list.push_back(colors.substr(from, comma - from));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        if (list.size() != 8) {
            std::cerr << "tintora-cli: --colors takes eight colours, one for each pen 1 to 8\n";
            return false;
        }
        for (std::size_t i = 0; i < 8; ++i) {
            const auto colour = PrtColorFromText(list[i]);
            if (!colour) {
                std::cerr << "tintora-cli: " << list[i] << ": not a colour (#RRGGBB or 0 to 16777215)\n";
                return false;
            }
            colours.PrtColors[i + 1] = *colour;
        }
    }
    return true;
}
