#pragma once

#include <string>

#include <CLI/CLI.hpp>

#include "ColourSettings.h"

// --mode, --colors and --settings: the colour settings of a conversion, shared by the commands
// that convert and those that show a conversion.
struct TColourOptions {
    int mode = 0;
    std::string colors; // C1,...,C8 as one argument, so that the files after it stay files
    std::string settings;
    CLI::Option* modeOption = nullptr;
    CLI::Option* colorsOption = nullptr;
    CLI::Option* settingsOption = nullptr;

    void Add(CLI::App& cmd);
    // Whether any of the three was given.
    bool Given() const { return *modeOption || *colorsOption || *settingsOption; }
    // The settings: the desktop application's (or --settings FILE's) unless the options say
    // otherwise. False, with a message on standard error, for colours that cannot be used or a
    // --settings file that is no settings file.
    bool Resolve(tintora::TColorSettings& colours) const;
};
