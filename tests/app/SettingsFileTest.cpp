#include <cerrno>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#endif

#include "AppTestSupport.h"
#include "FileFailures.h"
#include "SettingsFile.h"
#include "OutputVersions.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;

namespace {

TSettingsData Unusual() {
    TSettingsData s;
    s.FormLeft = -1280;
    s.FormTop = -8;
    s.FormWidth = 1024;
    s.FormHeight = 700;
    s.PanelWidth = 311;
    s.preFolder = u"C:\\図面\\平面図　２０２４";
    s.OutputFolder = u"D:\\出力\\😀";
    s.FileKindIndex = 4;
    s.ColumnWidths = {101, 45, 0, 82, 83, 44};
    s.SettingsDialogLeft = -300;
    s.SettingsDialogTop = 2000;
    s.Colors.PrtColorMode = 2;
    for (int pen = 1; pen <= 8; ++pen)
        s.Colors.PrtColors[static_cast<std::size_t>(pen)] = 0x111111 * pen;
    return s;
}

void ExpectSame(const TSettingsData& a, const TSettingsData& b) {
    EXPECT_EQ(SettingsFileText(a), SettingsFileText(b));
    EXPECT_EQ(a.OutputFolder, b.OutputFolder);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0, end;
    while ((end = text.find("\r\n", start)) != std::string::npos) {
        out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return out;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines)
        text += l + "\r\n";
    return text;
}

} // namespace

TEST(HexUtf8, EncodesUtf8BytesAsUpperCaseHex) {
    EXPECT_EQ(HexUtf8Encode(u"C:\\"), "433A5C");
    EXPECT_EQ(HexUtf8Encode(u"図"), "E59BB3");
    EXPECT_EQ(HexUtf8Encode(u""), "");
    EXPECT_EQ(HexUtf8Encode(std::u16string(u"a\0b", 3)), "61"); // stops at a zero
    const std::pair<const char*, std::u16string> cases[] = {
        {"433A5C", u"C:\\"}, {"e59bb3", u"図"},
        {"433A5", u"C:"},    // the last character without a partner is lost
        {"4344ZZ45", u"CD"}, // a pair that is not hexadecimal ends the text
        {"43440045", u"CD"}, {"", u""},
    };
    for (const auto& [hex, text] : cases)
        EXPECT_EQ(HexUtf8Decode(hex), text) << hex;
}

TEST(SettingsFile, WrittenAndReadBackKeepsEveryValue) {
    TempDir dir;
    const fs::path file = dir.path() / "tintora.dat";
    TSettingsData written = Unusual();
    written.Colors.OutputVersion = 600;
    written.Colors.PdfMerged = true;
    written.Colors.PrintOwnColours = true;
    written.Maximized = true;
    ASSERT_TRUE(SettingsFileOut(file, written));

    const auto bytes = ReadAll(file);
    const auto lines = Lines(std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(lines.size(), 29u);
    EXPECT_EQ(lines[25], "600");
    EXPECT_EQ(lines[26], "1");
    EXPECT_EQ(lines[27], "1");
    EXPECT_EQ(lines[28], "1");
    EXPECT_EQ(lines[0], "-1280");
    EXPECT_EQ(lines[5], HexUtf8Encode(written.preFolder));
    EXPECT_EQ(lines[16], "2");
    EXPECT_EQ(lines[24], std::to_string(0x888888));

    TSettingsData read;
    EXPECT_TRUE(SettingsFileIn(file, read));
    ExpectSame(read, written);
}

TEST(SettingsFile, MissingFileGivesTheDefaultsButKeepsTheOutputFolder) {
    TempDir dir;
    TSettingsData s = Unusual();
    EXPECT_FALSE(SettingsFileIn(dir.path() / "none.dat", s));
    TSettingsData expected;
    expected.OutputFolder = Unusual().OutputFolder;
    ExpectSame(s, expected);
    EXPECT_EQ(s.FormWidth, 820);
    EXPECT_EQ(s.ColumnWidths[5], 80);
    EXPECT_EQ(s.Colors.PrtColors[1], 0xFFFF00);
}

TEST(SettingsFile, DamagedValuesAreClampedOrZero) {
    TempDir dir;
    const fs::path file = dir.path() / "tintora.dat";
    const struct {
        std::size_t line; // 0-based
        const char* text;
        std::int32_t TSettingsData::*field;
        int pen;   // a colour line instead of a field
        bool mode; // the mode line
        std::int32_t value;
    } cases[] = {
        {16, "7", nullptr, 0, true, 2},
        {16, "-1", nullptr, 0, true, 0},
        {17, "16777216", nullptr, 1, false, 16777215},
        {24, "-5", nullptr, 8, false, 0},
        {2, "wide", &TSettingsData::FormWidth, 0, false, 0},
        {0, "99999999999", &TSettingsData::FormLeft, 0, false, 0},
        {15, "", &TSettingsData::SettingsDialogTop, 0, false, 0},
    };
    for (const auto& c : cases) {
        auto lines = Lines(SettingsFileText(Unusual()));
        lines[c.line] = c.text;
        WriteText(file, Joined(lines));
        TSettingsData s;
        EXPECT_TRUE(SettingsFileIn(file, s));
        const std::int32_t got = c.field  ? s.*c.field
                                 : c.mode ? s.Colors.PrtColorMode
                                          : s.Colors.PrtColors[static_cast<std::size_t>(c.pen)];
        EXPECT_EQ(got, c.value) << "line " << c.line + 1 << " \"" << c.text << "\"";
        EXPECT_EQ(s.preFolder, Unusual().preFolder); // the other lines are unaffected
    }
}

TEST(SettingsFile, ACutFileKeepsTheDefaultsOfItsMissingLines) {
    TempDir dir;
    const fs::path file = dir.path() / "tintora.dat";
    auto lines = Lines(SettingsFileText(Unusual()));
    lines.resize(7);
    std::string text = Joined(lines);
    text.resize(text.size() - 2); // and the last line without its CR LF
    WriteText(file, text);
    TSettingsData s;
    EXPECT_FALSE(SettingsFileIn(file, s));
    EXPECT_EQ(s.FormLeft, -1280);
    EXPECT_EQ(s.OutputFolder, Unusual().OutputFolder);
    EXPECT_EQ(s.FileKindIndex, 0);
    EXPECT_EQ(s.ColumnWidths[0], 80);
    EXPECT_EQ(s.Colors.PrtColorMode, 0);
    EXPECT_EQ(s.Colors.PrtColors[8], 0x0000FF);
}

TEST(SettingsFile, AFailedWriteLeavesNothingBehind) {
    TempDir dir;
    EXPECT_FALSE(SettingsFileOut(dir.path() / "missing" / "tintora.dat", Unusual()));
    // A folder in the way of the final rename: no temporary file may stay beside it.
    const fs::path file = dir.path() / "tintora.dat";
    fs::create_directory(file);
    EXPECT_FALSE(SettingsFileOut(file, Unusual()));
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(SettingsFile, NamesBesideTheExecutables) {
    EXPECT_EQ(SettingsFileName("/opt/tintora/tintora"), fs::path("/opt/tintora/tintora.dat"));
    EXPECT_EQ(SettingsFileName("C:/Tools/app.exe"), fs::path("C:/Tools/app.dat"));

    TempDir dir;
    const fs::path cli = dir.path() / "cli", ui = dir.path() / "ui";
    fs::create_directories(cli);
    fs::create_directories(ui);
    // No application anywhere: the name it would have beside the command line.
    EXPECT_EQ(DesktopSettingsFileName(cli, {}), cli / "tintora.dat");
#ifdef _WIN32
    const fs::path app = "tintora.exe";
#else
    const fs::path app = "tintora";
#endif
    // A build tree: the application in ../ui.
    WriteText(ui / app, "");
    EXPECT_EQ(DesktopSettingsFileName(cli, {}), (ui / "tintora.dat").lexically_normal());
    // Installed side by side: the one beside wins.
    WriteText(cli / app, "");
    EXPECT_EQ(DesktopSettingsFileName(cli, {}), (cli / "tintora.dat").lexically_normal());
    // The command line reads the file the application reads, in the user's folder where it keeps one.
    const TUserFolders user{dir.path() / "config" / "tintora", dir.path() / "cache" / "tintora"};
    EXPECT_EQ(DesktopSettingsFileName(cli, user), DesktopPlaces(cli / app, user).SettingsRead);
}

// Where the desktop application keeps its files, by the files already there. Windows keeps
// everything beside the executable whatever the user's folders.
TEST(SettingsFile, DesktopPlacesByWhatIsThere) {
    TempDir dir;
    const fs::path program = dir.path() / "program", exe = program / "tintora";
    const fs::path beside = program / "tintora.dat";
    const TUserFolders user{dir.path() / "config" / "tintora", dir.path() / "cache" / "tintora"};
    const fs::path own = user.Settings / "tintora.dat";
    struct Case {
        const char* name;
        bool withUser, besideExists, ownExists;
        fs::path read, write, work;
    };
    const Case cases[] = {
#ifdef _WIN32
        {"no file yet", true, false, false, beside, beside, program},
        {"a file beside", true, true, false, beside, beside, program},
        {"both", true, true, true, beside, beside, program},
        {"no user folders", false, false, false, beside, beside, program},
#else
        {"no file yet", true, false, false, own, own, user.Cache},
        {"only the earlier file beside the executable", true, true, false, beside, own, user.Cache},
        {"only the user's own", true, false, true, own, own, user.Cache},
        {"both: the user's own wins", true, true, true, own, own, user.Cache},
        {"no home: beside the executable, work in the temporary folder", false, true, false, beside, beside,
         {}},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.path());
        fs::create_directories(program);
        fs::create_directories(user.Settings);
        if (c.besideExists) WriteText(beside, "");
        if (c.ownExists) WriteText(own, "");
        const TDesktopPlaces places = DesktopPlaces(exe, c.withUser ? user : TUserFolders{});
        EXPECT_EQ(places.SettingsRead, c.read);
        EXPECT_EQ(places.SettingsWrite, c.write);
        EXPECT_EQ(places.WorkHome, c.work);
    }
}

TEST(SettingsFile, TheDesktopSaveMakesTheUsersFolderAndSaysWhyItCannot) {
    TempDir dir;
    const TUserFolders user{dir.path() / "home" / ".config" / "tintora", {}};
    const TDesktopPlaces places = DesktopPlaces(dir.path() / "program" / "tintora", user);
    EXPECT_EQ(DesktopSettingsSave(places, Unusual()), std::nullopt);
    TSettingsData back;
    EXPECT_TRUE(SettingsFileIn(places.SettingsWrite, back));
    ExpectSame(back, Unusual());
#ifndef _WIN32
    EXPECT_EQ(fs::status(user.Settings).permissions(), fs::perms::owner_all)
        << "the user's folder is the user's alone";
#endif

    // A folder that cannot be made: a file stands where a folder of its path should be.
    WriteText(dir.path() / "file", "");
    TDesktopPlaces blocked = places;
    blocked.SettingsWrite = dir.path() / "file" / "tintora" / "tintora.dat";
    const auto failure = DesktopSettingsSave(blocked, Unusual());
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->Folder, dir.path() / "file" / "tintora");
    EXPECT_TRUE(failure->Error);
    const std::u16string text = SettingsSaveFailureText(*failure);
    const std::u16string head = u"設定を保存できませんでした：" + PathText(failure->Folder) + u"（";
    EXPECT_EQ(text.substr(0, head.size()), head) << Utf16ToUtf8(text);
    EXPECT_GT(text.size(), head.size() + 1) << "a reason between the brackets";
    EXPECT_EQ(text.back(), u'）');
    EXPECT_FALSE(fs::exists(blocked.SettingsWrite));
}

// The reason a failed write gives: our own words for the causes a user meets most, whichever way
// the system reports them, and the system's words, on one line, for the rest.
TEST(SettingsFile, TheReasonOfAFailedWrite) {
    const std::u16string noSpace = u"ディスクの空き容量が足りません", noPermission = u"書き込む権限がありません",
                         readOnly = u"読み取り専用のメディアです", held = u"ほかのプログラムが使用中です";
    const std::pair<std::error_code, std::u16string> ours[] = {
        {std::make_error_code(std::errc::no_space_on_device), noSpace},
        {std::make_error_code(std::errc::permission_denied), noPermission},
        {std::make_error_code(std::errc::operation_not_permitted), noPermission},
        {std::make_error_code(std::errc::read_only_file_system), readOnly},
#ifdef _WIN32
        {{ERROR_DISK_FULL, std::system_category()}, noSpace},
        {{ERROR_HANDLE_DISK_FULL, std::system_category()}, noSpace},
        {{ERROR_ACCESS_DENIED, std::system_category()}, noPermission},
        {{ERROR_WRITE_PROTECT, std::system_category()}, readOnly},
        {{ERROR_SHARING_VIOLATION, std::system_category()}, held},
        {{ERROR_LOCK_VIOLATION, std::system_category()}, held},
#else
        // std::filesystem reports errno values in the system category.
        {{ENOSPC, std::system_category()}, noSpace},
        {{EDQUOT, std::system_category()}, noSpace},
        {{EACCES, std::system_category()}, noPermission},
        {{EROFS, std::system_category()}, readOnly},
#endif
    };
    for (const auto& [error, reason] : ours)
        EXPECT_EQ(FileErrorReason(error), reason) << error.category().name() << " " << error.value();

    const std::error_code others[] = {
        std::make_error_code(std::errc::invalid_argument),
#ifdef _WIN32
        {ERROR_INVALID_NAME, std::system_category()},
#endif
    };
    for (const std::error_code& error : others) {
        const std::u16string reason = FileErrorReason(error);
        SCOPED_TRACE(Utf16ToUtf8(reason));
        ASSERT_FALSE(reason.empty());
        EXPECT_EQ(reason.find_first_of(u"\r\n"), std::u16string::npos);
        for (const std::u16string& word : {noSpace, noPermission, readOnly, held})
            EXPECT_NE(reason, word);
    }
}

// The output version is a 26th line: a file without it (an earlier build's) keeps each
// drawing's own version, and the 25 lines before it are those an earlier build reads.
TEST(SettingsFile, TheOutputVersionLineIsOptionalAndLast) {
    TempDir dir;
    const fs::path file = dir.path() / "tintora.dat";
    TSettingsData withVersion = Unusual();
    withVersion.Colors.OutputVersion = 351;
    auto lines = Lines(SettingsFileText(withVersion));
    ASSERT_EQ(lines.size(), 29u);
    lines.resize(26); // the PDF and print choices, lines of their own below
    EXPECT_EQ(lines.back(), "351");
    const std::vector<std::string> first25(lines.begin(), lines.begin() + 25);
    EXPECT_EQ(Joined(first25), SettingsFileText(Unusual()).substr(0, Joined(first25).size()))
        << "the earlier lines are unchanged by the new one";

    WriteText(file, Joined(lines));
    TSettingsData s;
    EXPECT_TRUE(SettingsFileIn(file, s));
    ExpectSame(s, withVersion);
    EXPECT_EQ(s.Colors.OutputVersion, 351);

    // A file of an earlier build: 25 lines.
    WriteText(file, Joined(first25));
    EXPECT_TRUE(SettingsFileIn(file, s));
    ExpectSame(s, Unusual());
    EXPECT_EQ(s.Colors.OutputVersion, kOutputVersionOwn);

    // A damaged or unknown version keeps each drawing's own; lines after it are ignored.
    for (const char* text : {"352", "abc", "-1", "701", ""}) {
        auto damaged = lines;
        damaged[25] = text;
        damaged.push_back("a later line");
        WriteText(file, Joined(damaged));
        EXPECT_TRUE(SettingsFileIn(file, s));
        EXPECT_EQ(s.Colors.OutputVersion, kOutputVersionOwn) << text;
        EXPECT_EQ(s.Colors.PrtColors[8], Unusual().Colors.PrtColors[8]);
    }
}

// A file the user names on the command line is used whole or not at all: the fault names the
// line, and nothing of the file is taken.
TEST(SettingsFile, TheStrictReadingRefusesWhatIsNoSettingsFileAndNamesTheLine) {
    TempDir dir;
    const fs::path file = dir.path() / "given.dat";
    const std::string good = SettingsFileText(Unusual());
    const struct {
        std::size_t line; // 1-based; 0: the whole file is the text
        const char* text;
        int faultLine; // 0: read
        const char16_t* reason;
    } cases[] = {
        {0, "hello", 1, u"設定ファイルではありません（1行目が数値ではありません）"},
        {0, "12\r\n", 2, u"設定ファイルではありません（2行目がありません）"},
        {0, "", 1, u"設定ファイルではありません（1行目がありません）"},
        {3, "wide", 3, u"設定ファイルではありません（3行目が数値ではありません）"},
        {16, "", 16, u"設定ファイルではありません（16行目が数値ではありません）"},
        {1, "99999999999", 1, u"設定ファイルではありません（1行目が数値ではありません）"},
        {6, "C:\\data", 6, u"設定ファイルではありません（6行目がフォルダの形ではありません）"},
        {7, "ABC", 7, u"設定ファイルではありません（7行目がフォルダの形ではありません）"},
        {17, "3", 17, u"設定ファイルではありません（17行目のカラーモードが0から2ではありません）"},
        {20, "16777216", 20, u"設定ファイルではありません（20行目の色が0から16777215ではありません）"},
        {25, "-1", 25, u"設定ファイルではありません（25行目の色が0から16777215ではありません）"},
        {26, "x", 26, u"設定ファイルではありません（26行目が数値ではありません）"},
        {28, "x", 28, u"設定ファイルではありません（28行目が数値ではありません）"},
        // What the lenient reading also takes whole.
        {26, "", 0, u""},
        {28, "", 0, u""},
        {2, "+8", 0, u""},
        {6, "", 0, u""},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        if (c.line != 0) {
            auto lines = Lines(good);
            lines.resize(std::max<std::size_t>(lines.size(), c.line));
            lines[c.line - 1] = c.text;
            text = Joined(lines);
        }
        WriteText(file, text);
        TSettingsData s;
        s.OutputFolder = u"kept";
        const auto fault = SettingsFileInStrict(file, s);
        SCOPED_TRACE("line " + std::to_string(c.line) + " \"" + c.text + "\"");
        if (c.faultLine == 0) {
            EXPECT_FALSE(fault);
            TSettingsData lenient;
            EXPECT_TRUE(SettingsFileIn(file, lenient));
            ExpectSame(s, lenient);
            continue;
        }
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->Line, c.faultLine);
        EXPECT_EQ(fault->Reason, c.reason);
        TSettingsData untouched;
        untouched.OutputFolder = u"kept";
        ExpectSame(s, untouched);
    }
    // Cut short: the first missing line is named.
    auto lines = Lines(good);
    lines.resize(24);
    WriteText(file, Joined(lines));
    TSettingsData s;
    const auto cut = SettingsFileInStrict(file, s);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->Reason, u"設定ファイルではありません（25行目がありません）");
    // No file, or a folder in its place.
    const std::pair<fs::path, const char16_t*> absent[] = {{dir.path() / "none.dat", u"ファイルが見つかりません"},
                                                           {dir.path(), u"ファイルではなくフォルダです"}};
    for (const auto& [path, reason] : absent) {
        const auto fault = SettingsFileInStrict(path, s);
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->Line, 0);
        EXPECT_EQ(fault->Reason, reason);
    }
}

// Whether "PDF出力" merges is a 27th line, 1 for one merged PDF: a file without it (an earlier
// build's) writes one PDF per drawing, and the 26 lines before it are unchanged by it.
TEST(SettingsFile, ThePdfChoiceIsAnOptional27thLine) {
    TempDir dir;
    const fs::path file = dir.path() / "tintora.dat";
    TSettingsData merged = Unusual();
    merged.Colors.OutputVersion = 600;
    merged.Colors.PdfMerged = true;
    TSettingsData each = merged;
    each.Colors.PdfMerged = false;
    const auto lines = Lines(SettingsFileText(merged));
    ASSERT_EQ(lines.size(), 29u);
    EXPECT_EQ(lines[26], "1");
    EXPECT_EQ(Lines(SettingsFileText(each))[26], "0");
    const std::vector<std::string> first26(lines.begin(), lines.begin() + 26);
    EXPECT_EQ(Joined(first26), SettingsFileText(each).substr(0, Joined(first26).size()));

    TSettingsData s;
    WriteText(file, Joined(lines));
    EXPECT_TRUE(SettingsFileIn(file, s));
    EXPECT_TRUE(s.Colors.PdfMerged);
    ExpectSame(s, merged);

    const struct {
        std::vector<std::string> file;
        bool merged;
    } cases[] = {
        {first26, false},                                              // an earlier build's file
        {std::vector<std::string>(lines.begin(), lines.begin() + 25), false}, // nor the version
    };
    for (const auto& c : cases) {
        s.Colors.PdfMerged = !c.merged;
        WriteText(file, Joined(c.file));
        EXPECT_TRUE(SettingsFileIn(file, s));
        EXPECT_EQ(s.Colors.PdfMerged, c.merged) << c.file.size();
    }
    // Anything but 1 is one PDF per drawing; a later line is ignored.
    for (const char* text : {"0", "2", "-1", "abc", ""}) {
        auto damaged = lines;
        damaged[26] = text;
        damaged.push_back("a later line");
        WriteText(file, Joined(damaged));
        EXPECT_TRUE(SettingsFileIn(file, s));
        EXPECT_FALSE(s.Colors.PdfMerged) << text;
        EXPECT_EQ(s.Colors.OutputVersion, 600) << text;
    }
}

// "変換前の色で印刷" is a 28th line, 1 to print in each drawing's own colours: a file without it
// prints in the conversion's colours, and the lines before it are unchanged by it.
TEST(SettingsFile, ThePrintColourChoiceIsAnOptional28thLine) {
    TempDir dir;
    const fs::path file = dir.path() / "tintora.dat";
    TSettingsData own = Unusual();
    own.Colors.PdfMerged = true;
    own.Colors.PrintOwnColours = true;
    TSettingsData converted = own;
    converted.Colors.PrintOwnColours = false;
    auto lines = Lines(SettingsFileText(own));
    ASSERT_EQ(lines.size(), 29u);
    lines.resize(28); // the maximised window, a line of its own below
    EXPECT_EQ(lines.back(), "1");
    EXPECT_EQ(Lines(SettingsFileText(converted))[27], "0");
    const std::vector<std::string> first27(lines.begin(), lines.begin() + 27);
    EXPECT_EQ(Joined(first27), SettingsFileText(converted).substr(0, Joined(first27).size()));

    TSettingsData s;
    WriteText(file, Joined(lines));
    EXPECT_TRUE(SettingsFileIn(file, s));
    ExpectSame(s, own);
    // An earlier build's file, and anything but 1 (a later line ignored): the conversion's colours,
    // the PDF choice before it kept.
    std::vector<std::vector<std::string>> files{first27};
    for (const char* text : {"0", "2", "abc", ""}) {
        auto damaged = lines;
        damaged.back() = text;
        damaged.push_back("a later line");
        files.push_back(damaged);
    }
    for (const auto& f : files) {
        s.Colors.PrintOwnColours = true;
        WriteText(file, Joined(f));
        EXPECT_TRUE(SettingsFileIn(file, s));
        EXPECT_FALSE(s.Colors.PrintOwnColours) << f[27 % f.size()];
        EXPECT_TRUE(s.Colors.PdfMerged);
    }
    // The command line's strict reading takes it as the window does.
    WriteText(file, Joined(lines));
    TSettingsData strict;
    EXPECT_FALSE(SettingsFileInStrict(file, strict));
    EXPECT_TRUE(strict.Colors.PrintOwnColours);
}

// A main window left maximised is a 29th line, 1: an earlier build's file (28 lines or fewer)
// opens the window at its place, and the lines before it are unchanged by it.
TEST(SettingsFile, TheMaximisedWindowIsAnOptional29thLine) {
    TempDir dir;
    const fs::path file = dir.path() / "tintora.dat";
    TSettingsData maximized = Unusual();
    maximized.Colors.PrintOwnColours = true;
    maximized.Maximized = true;
    TSettingsData normal = maximized;
    normal.Maximized = false;
    const auto lines = Lines(SettingsFileText(maximized));
    ASSERT_EQ(lines.size(), 29u);
    EXPECT_EQ(lines.back(), "1");
    EXPECT_EQ(Lines(SettingsFileText(normal)).back(), "0");
    const std::vector<std::string> first28(lines.begin(), lines.begin() + 28);
    EXPECT_EQ(Joined(first28), SettingsFileText(normal).substr(0, Joined(first28).size()));

    TSettingsData s;
    WriteText(file, Joined(lines));
    EXPECT_TRUE(SettingsFileIn(file, s));
    ExpectSame(s, maximized);
    EXPECT_TRUE(s.Maximized);
    EXPECT_EQ(s.FormWidth, maximized.FormWidth) << "the normal place is kept beside the flag";

    std::vector<std::vector<std::string>> files{first28, std::vector<std::string>(lines.begin(), lines.begin() + 26)};
    for (const char* text : {"0", "2", "abc", ""}) {
        auto damaged = lines;
        damaged.back() = text;
        damaged.push_back("a later line");
        files.push_back(damaged);
    }
    for (const auto& f : files) {
        s.Maximized = true;
        WriteText(file, Joined(f));
        EXPECT_TRUE(SettingsFileIn(file, s));
        EXPECT_FALSE(s.Maximized) << f.size() << " " << f.back();
    }
    WriteText(file, Joined(lines));
    TSettingsData strict;
    EXPECT_FALSE(SettingsFileInStrict(file, strict));
    EXPECT_TRUE(strict.Maximized);
}
