#include "SettingsFile.h"

#include <fstream>
#include <vector>

#include "FileFailures.h"
#include "FileHelpers.h"
#include "LongPath.h"
#include "TextCodec.h"
#include "OutputVersions.h"

namespace tintora {

namespace fs = std::filesystem;

fs::path SettingsFileName(const fs::path& exePath) {
    fs::path dat = exePath;
    dat.replace_extension(".dat");
    return dat;
}

TUserFolders UserFolders() {
#ifdef _WIN32
    return {};
#else
    const auto ours = [](const fs::path& base) { return base.empty() ? base : base / "tintora"; };
    return {ours(XdgUserFolder("XDG_CONFIG_HOME", ".config")),
            ours(XdgUserFolder("XDG_CACHE_HOME", ".cache"))};
#endif
}

TDesktopPlaces DesktopPlaces(const fs::path& exePath, [[maybe_unused]] const TUserFolders& user) {
    const fs::path beside = SettingsFileName(exePath);
#ifdef _WIN32
    return {beside, beside, exePath.parent_path()};
#else
    TDesktopPlaces places{beside, beside, user.Cache};
    if (user.Settings.empty()) return places;
    places.SettingsWrite = user.Settings / "tintora.dat";
    std::error_code ec;
    const bool earlierOnly = !fs::exists(places.SettingsWrite, ec) && fs::exists(beside, ec);
    if (!earlierOnly) places.SettingsRead = places.SettingsWrite;
    return places;
#endif
}

fs::path DesktopSettingsFileName(const fs::path& exeFolder, const TUserFolders& user) {
#ifdef _WIN32
    const fs::path app = "tintora.exe";
#else
    const fs::path app = "tintora";
#endif
    fs::path exe = exeFolder / app;
    for (const fs::path& candidate : {exeFolder / app, exeFolder / ".." / "ui" / app}) {
        if (FileExists(candidate)) {
            exe = candidate.lexically_normal();
            break;
        }
    }
    return DesktopPlaces(exe, user).SettingsRead;
}

namespace {

// The 25 lines every build reads, and after them the output version, the PDF choice, the print
// colour choice and the maximised window: a build that stops at an earlier line reads a newer
// file, and a file without line 26 keeps each drawing's own version, one without line 27 writes
// one PDF per drawing, one without line 28 prints in the conversion's colours, one without line
// 29 opens the window at its normal place.
constexpr int kLineCount = 25;
constexpr int kLineCountWritten = 29;

// The lines of the file, without their CR LF; a lone LF also ends a line.
std::vector<std::string> ReadLines(const fs::path& FName) {
    std::vector<std::string> lines;
    std::ifstream in(ApiPath(FName), std::ios::binary);
    std::string line;
    while (lines.size() < kLineCountWritten && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

} // namespace

bool SettingsFileIn(const fs::path& FName, TSettingsData& settings) {
    TSettingsData defaults;
    defaults.OutputFolder = settings.OutputFolder;
    settings = defaults;
    // Only a plain file: a pipe or a device in its place would never end the reading.
    if (!PlainFileExists(FName)) return false;

    const std::vector<std::string> lines = ReadLines(FName);
    std::size_t next = 0;
    // Each value is applied as it is read; the first missing line stops the reading.
    auto number = [&](std::int32_t& value) {
        if (next >= lines.size()) return false;
        value = StrToIntDef(lines[next++], 0);
        return true;
    };
    auto folder = [&](std::u16string& value) {
        if (next >= lines.size()) return false;
        value = HexUtf8Decode(lines[next++]);
        return true;
    };
    auto& s = settings;
    bool ok = number(s.FormLeft) && number(s.FormTop) && number(s.FormWidth) && number(s.FormHeight) &&
              number(s.PanelWidth) && folder(s.preFolder) && folder(s.OutputFolder) &&
              number(s.FileKindIndex);
    for (auto& width : s.ColumnWidths)
        ok = ok && number(width);
    ok = ok && number(s.SettingsDialogLeft) && number(s.SettingsDialogTop);
    if (ok && number(s.Colors.PrtColorMode))
        s.Colors.PrtColorMode = ClampPrtColorMode(s.Colors.PrtColorMode);
    else
        ok = false;
    for (int pen = 1; pen <= 8; ++pen) {
        auto& colour = s.Colors.PrtColors[static_cast<std::size_t>(pen)];
        if (ok && number(colour))
            colour = ClampPrtColor(colour);
        else
            ok = false;
    }
    if (ok && number(s.Colors.OutputVersion)) {
        s.Colors.OutputVersion = ClampOutputVersion(s.Colors.OutputVersion);
        std::int32_t merged = 0, own = 0, maximized = 0;
        if (number(merged)) {
            s.Colors.PdfMerged = merged == 1;
            if (number(own)) {
                s.Colors.PrintOwnColours = own == 1;
                if (number(maximized)) s.Maximized = maximized == 1;
            }
        }
    }
    return ok;
}

namespace {

bool IsNumber(std::string_view text) {
    // The one spelling StrToIntDef reads; two defaults tell a number from anything else.
    return StrToIntDef(text, 0) == StrToIntDef(text, 1);
}

bool IsHexPairs(std::string_view text) {
    return text.size() % 2 == 0 && text.find_first_not_of("0123456789ABCDEFabcdef") == std::string_view::npos;
}

// What line n (1-based) must hold, or its fault.
std::optional<std::u16string> LineFault(int n, const std::string& line) {
    const std::u16string where = Utf8ToUtf16(std::to_string(n)) + u"行目";
    if (n == 6 || n == 7) {
        if (!IsHexPairs(line)) return where + u"がフォルダの形ではありません";
        return std::nullopt;
    }
    if (!IsNumber(line)) return where + u"が数値ではありません";
    const std::int32_t value = StrToIntDef(line, 0);
    if (n == 17 && ClampPrtColorMode(value) != value) return where + u"のカラーモードが0から2ではありません";
    if (n >= 18 && n <= 25 && ClampPrtColor(value) != value) return where + u"の色が0から16777215ではありません";
    return std::nullopt;
}

} // namespace

std::optional<TSettingsFault> SettingsFileInStrict(const fs::path& FName, TSettingsData& settings) {
    if (const auto failure = FileOpenFailure(FName)) return TSettingsFault{0, FileFailureText(*failure)};
    std::vector<std::string> lines = ReadLines(FName);
    for (int n = 1; n <= static_cast<int>(lines.size()); ++n)
        // The lines after the 25th may be left empty: each then keeps its default.
        if (n > kLineCount && lines[static_cast<std::size_t>(n - 1)].empty()) continue;
        else if (const auto fault = LineFault(n, lines[static_cast<std::size_t>(n - 1)]))
            return TSettingsFault{n, u"設定ファイルではありません（" + *fault + u"）"};
    if (lines.size() < kLineCount) {
        const int missing = static_cast<int>(lines.size()) + 1;
        return TSettingsFault{missing, u"設定ファイルではありません（" + Utf8ToUtf16(std::to_string(missing)) +
                                           u"行目がありません）"};
    }
    SettingsFileIn(FName, settings);
    return std::nullopt;
}

std::string SettingsFileText(const TSettingsData& s) {
    std::string text;
    auto line = [&](const std::string& value) { text += value + "\r\n"; };
    auto number = [&](std::int32_t value) { line(std::to_string(value)); };
    number(s.FormLeft);
    number(s.FormTop);
    number(s.FormWidth);
    number(s.FormHeight);
    number(s.PanelWidth);
    line(HexUtf8Encode(s.preFolder));
    line(HexUtf8Encode(s.OutputFolder));
    number(s.FileKindIndex);
    for (const auto width : s.ColumnWidths)
        number(width);
    number(s.SettingsDialogLeft);
    number(s.SettingsDialogTop);
    number(s.Colors.PrtColorMode);
    for (int pen = 1; pen <= 8; ++pen)
        number(s.Colors.PrtColors[static_cast<std::size_t>(pen)]);
    number(s.Colors.OutputVersion);
    number(s.Colors.PdfMerged ? 1 : 0);
    number(s.Colors.PrintOwnColours ? 1 : 0);
    number(s.Maximized ? 1 : 0);
    return text;
}

bool SettingsFileOut(const fs::path& FName, const TSettingsData& settings) {
    return WriteFileReplacing(FName, SettingsFileText(settings));
}

std::optional<TSettingsSaveFailure> DesktopSettingsSave(const TDesktopPlaces& places,
                                                       const TSettingsData& settings) {
    const fs::path folder = places.SettingsWrite.parent_path();
    std::error_code failure;
    if (!folder.empty() && !DirectoryExists(folder)) {
        fs::create_directories(ApiPath(folder), failure);
#ifndef _WIN32
        // A folder of the user's own files is the user's alone, as the base directories want it.
        std::error_code ignored;
        if (!failure) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ignored);
#endif
    }
    if (!failure) failure = WriteFileDurably(places.SettingsWrite, SettingsFileText(settings));
    if (!failure) return std::nullopt;
    return TSettingsSaveFailure{folder, failure};
}

std::u16string SettingsSaveFailureText(const TSettingsSaveFailure& failure) {
    return u"設定を保存できませんでした：" + TextFromPath(DisplayPath(failure.Folder)) + u"（" +
           FileErrorReason(failure.Error) + u"）";
}

} // namespace tintora
