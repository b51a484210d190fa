#pragma once

// The settings file: window layout, the two folders and the colour settings with the output
// version, the PDF choice and the print colour choice, 28 lines of ASCII. The window applies these
// values and collects them again. Where the desktop application keeps it and its work folder.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "ColourSettings.h"

namespace tintora {

struct TSettingsData {
    std::int32_t FormLeft = 64, FormTop = 64, FormWidth = 820, FormHeight = 520; // main window: every control shows
    std::int32_t PanelWidth = 200;                                               // folder-tree panel
    std::u16string preFolder;                                                    // source folder
    std::u16string OutputFolder;                                                 // output-folder edit box
    std::int32_t FileKindIndex = 0;                                              // file-kind filter
    std::array<std::int32_t, 6> ColumnWidths{80, 80, 80, 80, 80, 80};            // list columns in order
    std::int32_t SettingsDialogLeft = 64, SettingsDialogTop = 64;                                  // settings dialog
    TColorSettings Colors;
    bool Maximized = false; // the main window was left maximised; FormLeft to FormHeight stay its normal place
};

// The executable's path with the extension ".dat".
std::filesystem::path SettingsFileName(const std::filesystem::path& exePath);

// The user's folders on Linux: settings in $XDG_CONFIG_HOME/tintora (else ~/.config/tintora), the
// work folder in $XDG_CACHE_HOME/tintora (else ~/.cache/tintora); each empty when there is no such
// folder. Both empty on Windows.
struct TUserFolders {
    std::filesystem::path Settings;
    std::filesystem::path Cache;
};
TUserFolders UserFolders();

// Where the desktop application keeps its files.
struct TDesktopPlaces {
    std::filesystem::path SettingsRead;  // the settings file read at start
    std::filesystem::path SettingsWrite; // the settings file written at close
    std::filesystem::path WorkHome;      // where the work folder is made; empty: the temporary folder
};

// On Windows, a portable program, everything beside the executable: the settings file
// (SettingsFileName) and the work folder. Elsewhere an installed program's folder is not the
// user's: the settings file is user.Settings/tintora.dat, read as well unless only the one beside
// the executable exists (kept by an earlier build; the next save moves it), and the work folder
// is made in user.Cache. Without user.Settings the file beside the executable is used.
TDesktopPlaces DesktopPlaces(const std::filesystem::path& exePath, const TUserFolders& user);

// The settings file that the desktop application going with the executables in exeFolder reads:
// that application beside them, else the one of a build tree (../ui), else exeFolder's own.
std::filesystem::path DesktopSettingsFileName(const std::filesystem::path& exeFolder,
                                              const TUserFolders& user);

// Sets every default except OutputFolder, which keeps its value, then reads the file if it
// exists. A line that is missing or cannot be read leaves its value and those after it at
// their defaults. True when all 25 lines were read; the 26th, the output version, may be
// missing (a file of an earlier build) and then keeps each drawing's own version; so may the
// 27th, 1 for one merged PDF, which then gives one PDF per drawing, the 28th, 1 to print in
// each drawing's own colours, which then prints in the conversion's, and the 29th, 1 for a main
// window left maximised.
bool SettingsFileIn(const std::filesystem::path& FName, TSettingsData& settings);

// What makes a file no settings file: its line (1-based; 0 for the file as a whole) and why,
// in one line of Japanese that names the line.
struct TSettingsFault {
    int Line = 0;
    std::u16string Reason;
};

// The reading of a file the user names (the command line): the values SettingsFileIn gives, or,
// for a file that is not a whole settings file, its first fault and nothing read (settings stay
// as they were). A fault is a missing file or a folder, one of the 25 lines missing, a line that
// must hold a number and holds anything else, a colour mode outside 0 to 2, a colour outside 0 to
// 16777215, or a folder line that is not hexadecimal pairs. Lines 26 to 29 (the output version, the
// PDF and print choices, the maximised window) may be missing or empty. The windows keep reading their own file leniently.
std::optional<TSettingsFault> SettingsFileInStrict(const std::filesystem::path& FName, TSettingsData& settings);

// The 25 lines, the output version, the PDF choice, the print colour choice and the maximised
// window, each ended by CR LF.
std::string SettingsFileText(const TSettingsData& settings);

// Writes through a temporary file and a rename; false when the file could not be written,
// in which case nothing is left behind and an old file stays as it was.
bool SettingsFileOut(const std::filesystem::path& FName, const TSettingsData& settings);

// Why the desktop application's settings could not be kept: the folder and the system's error.
struct TSettingsSaveFailure {
    std::filesystem::path Folder;
    std::error_code Error;
};

// Writes the settings to places.SettingsWrite as SettingsFileOut does, making its folder first.
std::optional<TSettingsSaveFailure> DesktopSettingsSave(const TDesktopPlaces& places,
                                                       const TSettingsData& settings);
// "設定を保存できませんでした：<folder>（<reason>）".
std::u16string SettingsSaveFailureText(const TSettingsSaveFailure& failure);

} // namespace tintora
