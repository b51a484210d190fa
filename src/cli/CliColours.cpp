/*
 * Declares the colour options on a command and, after parsing, merges them into one colour
 * setting. Add has to run before Resolve, which asks the stored option pointers whether each
 * option was given. Resolve layers its sources: a settings file first, then --mode, then the eight
 * pens of --colors.
 */
#include "CliColours.h"

#include <iostream>
#include <vector>

#include "CliOutput.h"
#include "FileHelpers.h"
#include "SettingsFile.h"
#include "TextCodec.h"

using namespace tintora;

void TColourOptions::Add(CLI::App& cmd, bool withOwn) {
    modeOption = cmd.add_option("--mode", mode, "0 白黒、1 指定した8色、2 各図面のカラー印刷の設定による")
                     ->check(CLI::Range(0, 2));
    colorsOption = cmd.add_option("--colors", colors,
                                  "ペン1〜8の8色（#RRGGBB または 10進数 0x00BBGGRR をコンマで区切る）。--mode 1 のとき")
                       ->check(NonEmptyArgument());
    settingsOption = cmd.add_option("--settings", settings, "色を読むデスクトップアプリケーションの設定ファイル")
                         ->check(NonEmptyArgument());
    if (withOwn) {
        // CLI11 rejects the flag beside any of the other three while parsing. Without withOwn the
        // flag stays false and its pointer null.
        ownColoursOption = cmd.add_flag("--own-colours", ownColours, "各図面そのものの印刷色のまま");
        ownColoursOption->excludes(modeOption);
        ownColoursOption->excludes(colorsOption);
        ownColoursOption->excludes(settingsOption);
    }
}

namespace {

std::string Utf8(const std::u16string& text) {
    return Utf16ToUtf8(text);
}

} // namespace

// An empty result has two meanings, told apart by the return value: true for a drawing's own
// colours, false for a failure.
bool TColourOptions::Resolve(std::optional<TColorSettings>& colours, const std::u16string& doing) const {
    colours.reset();
    if (ownColours) return true;
    // Colours given with a mode that takes none would be silently ignored.
    if (*colorsOption && *modeOption && mode != 1) {
        std::cerr << "tintora-cli: --colors は --mode 1 の色です（--mode " << mode << " では使われません）\n";
        return false;
    }
    TColorSettings chosen;
    // Mode and colours given together settle both the mode and the eight pens, so no settings file
    // is read.
    if (!*modeOption || !*colorsOption) {
        TSettingsData data;
        if (*settingsOption) {
            // A file named here is used whole or not at all; the window's own file is read as the window reads it.
            if (const auto fault = SettingsFileInStrict(PathFromArgument(settings), data)) {
                ReportFileFailure(settings, fault->Reason);
                return false;
            }
        } else {
            const std::filesystem::path file = DesktopSettingsFileName(ApplicationFileName().parent_path(), UserFolders());
            if (!FileExists(file) && !*modeOption && !*colorsOption)
                std::cerr << "tintora-cli: 設定ファイルがないため白黒で" << Utf8(doing) << "します（"
                          << Utf8(TextFromPath(file)) << "）\n";
            SettingsFileIn(file, data);
        }
        chosen = data.Colors;
    }
    // Comes after the copy from the settings, which would otherwise overwrite the mode given on
    // the command line.
    if (*modeOption) chosen.PrtColorMode = mode;
    // Colours alone choose them: the mode that uses them.
    if (*colorsOption) {
        if (!*modeOption) chosen.PrtColorMode = 1;
        std::vector<std::string> list;
        // Splits at each comma and keeps empty pieces, so eight colours with a trailing comma
        // count as nine and are refused. At the last piece comma is npos, and substr stops at the
        // end of the text.
        for (std::size_t from = 0;;) {
            const std::size_t comma = colors.find(',', from);
            list.push_back(colors.substr(from, comma - from));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        if (list.size() != 8) {
            std::cerr << "tintora-cli: --colors にはペン1〜8の8色を指定して下さい\n";
            return false;
        }
        for (std::size_t i = 0; i < 8; ++i) {
            const auto colour = PrtColorFromText(list[i]);
            if (!colour) {
                std::cerr << "tintora-cli: " << list[i] << ": 色ではありません（#RRGGBB または 0〜16777215）\n";
                return false;
            }
            // Pens count from 1: the first colour given goes to PrtColors[1], and element 0 is
            // left as it was.
            chosen.PrtColors[i + 1] = *colour;
        }
    }
    // Assigned only once everything has been accepted, so a bad colour halfway leaves the caller
    // without a partial setting.
    colours = chosen;
    return true;
}
