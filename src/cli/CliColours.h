#pragma once

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "ColourSettings.h"

// --mode, --colors, --settings and --own-colours: the colours a command converts or prints in,
// shared by every command that takes them, with one default: the desktop application's settings.
struct TColourOptions {
    int mode = 0;
    std::string colors; // C1,...,C8 as one argument, so that the files after it stay files
    std::string settings;
    bool ownColours = false;
    CLI::Option* modeOption = nullptr;
    CLI::Option* colorsOption = nullptr;
    CLI::Option* settingsOption = nullptr;
    CLI::Option* ownColoursOption = nullptr;

    // withOwn adds --own-colours, for the commands that can show a drawing in its own colours.
    void Add(CLI::App& cmd, bool withOwn = true);
    // The settings: the desktop application's (or --settings FILE's) unless the options say
    // otherwise; nothing in colours with --own-colours. Without any settings file the defaults
    // are said on standard error, doing naming what the command does with them ("変換", "出力").
    // False, with a message on standard error, for colours that cannot be used or a --settings
    // file that is no settings file.
    bool Resolve(std::optional<tintora::TColorSettings>& colours, const std::u16string& doing) const;
};
