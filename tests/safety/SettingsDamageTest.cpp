// A settings file damaged in any way: start-up reads what it can and goes on.

#include <random>

#include "SafetySupport.h"
#include "SettingsFile.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;

namespace {

// Writes two upper-case digits per byte, high nibble first, so "/da" becomes "2F6461", the form
// the folder lines of a settings file use. The loop variable is unsigned because a plain char can
// be negative from 0x80 up, and the shift would then give a negative index into digits.
std::string HexOf(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// 25 valid lines; folders on lines 6 and 7.
std::vector<std::string> GoodLines() {
    TSettingsData s;
    s.preFolder = u"/data/図面";
    s.OutputFolder = u"/data/out";
    s.Colors.PrtColorMode = 1;
    // Pen numbers index the array directly, so pen 8 is element 8. The value differs from
    // 0x0000FF, which the tests expect when the line is missing, and so shows whether the last
    // line was really read.
    s.Colors.PrtColors[8] = 0x123456;
    std::vector<std::string> lines;
    std::string text = SettingsFileText(s), line;
    // Testing i + 1 keeps text[i + 1] inside the string and, unlike size() - 1, cannot wrap round
    // on an empty text. A line is stored when its CR LF is met, so characters after the last CR LF
    // are dropped.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '\r' && text[i + 1] == '\n') {
            lines.push_back(line);
            line.clear();
            // Steps over the LF, which would otherwise begin the next line.
            ++i;
        } else {
            line += text[i];
        }
    }
    // The 25 lines every build reads; the optional output version after them has its own test.
    lines.resize(25);
    return lines;
}

// Puts back the line ends that GoodLines took off. The last line gets one too, and an empty list
// gives an empty text.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines)
        text += l + "\r\n";
    return text;
}

// Checks surrogate pairing: 0xD83D followed by 0xDE00 passes as one character, while either half
// alone fails. A zero unit fails as well, since it would end a path early wherever it is passed as
// a C string. Empty text is valid.
bool ValidUtf16(const std::u16string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == 0) return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            // The low half was checked together with its high half; visited by itself it would be
            // taken for a lone one.
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// What any file must give: values the program can use, folders that are whole text,
// and a state that writes and reads back as itself.
void ExpectUsable(const fs::path& file, const TSettingsData& s) {
    // These checks hold for a complete file and for one that was read only in part, so both
    // callers run them whatever SettingsFileIn returned.
    EXPECT_GE(s.Colors.PrtColorMode, 0);
    EXPECT_LE(s.Colors.PrtColorMode, 2);
    for (int pen = 1; pen <= 8; ++pen) {
        EXPECT_GE(s.Colors.PrtColors[static_cast<std::size_t>(pen)], 0);
        EXPECT_LE(s.Colors.PrtColors[static_cast<std::size_t>(pen)], 0xFFFFFF);
    }
    EXPECT_TRUE(ValidUtf16(s.preFolder));
    EXPECT_TRUE(ValidUtf16(s.OutputFolder));
    EXPECT_EQ(TextFromPath(PathFromText(s.preFolder)), s.preFolder);
    // A second file beside the damaged one, overwritten at each call, so the input stays as the
    // test wrote it.
    const fs::path again = file.parent_path() / "again.dat";
    ASSERT_TRUE(SettingsFileOut(again, s));
    TSettingsData back;
    // True is required even when s came from an incomplete file, because what is written out has
    // all its lines again.
    EXPECT_TRUE(SettingsFileIn(again, back));
    EXPECT_EQ(SettingsFileText(back), SettingsFileText(s));
    EXPECT_EQ(back.OutputFolder, s.OutputFolder);
}

} // namespace

TEST(SettingsDamage, MissingExtraAndBrokenLines) {
    TempDir dir;
    const fs::path file = dir.path() / "tintora.dat";
    const auto good = GoodLines();
    ASSERT_EQ(good.size(), 25u);
    auto with = [&](std::size_t line, const std::string& text) {
        auto lines = good;
        lines[line] = text;
        return Joined(lines);
    };
    auto without = [&](std::size_t line) {
        auto lines = good;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(line));
        return Joined(lines);
    };
    const struct {
        const char* what;
        std::string text;
        // Depends on the number of lines, not on their content: a colour of binary bytes still
        // leaves a complete file.
        bool complete;            // all 25 lines were there to read
        // Decoding keeps what stands before the first bad pair: "/da" followed by G0 gives "/da".
        // An odd last digit is dropped and a zero byte ends the text. Malformed UTF-8 turns into
        // U+FFFD: C0 AF gives two, ED A0 80 three and F4 90 80 80 four, but the cut sequence E5 9B
        // gives one, as its two bytes begin a valid character.
        std::u16string preFolder; // as decoded
        // Three values tell the outcomes apart: 0x123456 was read from its line, 0x0000FF is the
        // default of a missing line, and 0 comes from a line that is no number or lies out of
        // range.
        std::int32_t lastColour;  // pen 8
    } cases[] = {
        {"an extra line", Joined(good) + "12345\r\n", true, u"/data/図面", 0x123456},
        {"extra lines of junk", Joined(good) + std::string(3000, '\n') + "\xFF\xFE", true, u"/data/図面",
         0x123456},
        {"the last line missing", without(24), false, u"/data/図面", 0x0000FF},
        {"the first line missing", without(0), false, u"/data/out", 0x0000FF},
        {"a folder line missing", without(5), false, u"/data/out", 0x0000FF},
        {"no line ends", std::string(good[0]) + good[1] + good[2], false, u"", 0x0000FF},
        {"LF line ends",
         [&] {
             std::string t;
             for (const auto& l : good)
                 t += l + "\n";
             return t;
         }(),
         true, u"/data/図面", 0x123456},
        {"a folder that is not hexadecimal", with(5, "/data/plain"), true, u"", 0x123456},
        {"a folder with a bad pair halfway", with(5, HexOf("/da") + "G0" + HexOf("ta")), true, u"/da",
         0x123456},
        {"a folder of an odd length", with(5, HexOf("/data") + "4"), true, u"/data", 0x123456},
        {"a folder with a zero byte", with(5, HexOf("/a") + "00" + HexOf("b")), true, u"/a", 0x123456},
        {"a folder of lone continuation bytes", with(5, HexOf("/\x80\xBF")), true, u"/\uFFFD\uFFFD",
         0x123456},
        {"a folder cut inside a character", with(5, HexOf("/\xE5\x9B")), true, u"/\uFFFD", 0x123456},
        {"a folder with an overlong slash",
         with(5, HexOf("a\xC0\xAF"
                       "b")),
         true, u"a\uFFFD\uFFFDb", 0x123456},
        {"a folder with an encoded surrogate", with(5, HexOf("\xED\xA0\x80")), true, u"\uFFFD\uFFFD\uFFFD",
         0x123456},
        {"a folder beyond Unicode", with(5, HexOf("\xF4\x90\x80\x80")), true, u"\uFFFD\uFFFD\uFFFD\uFFFD",
         0x123456},
        {"a folder of bytes FE FF", with(5, "FEFF"), true, u"\uFFFD\uFFFD", 0x123456},
        {"a colour of binary bytes", with(24, std::string("\x00\x01\xFF", 3)), true, u"/data/図面", 0},
        {"a colour far out of range", with(24, "-2147483648"), true, u"/data/図面", 0},
        {"a colour past 32 bits", with(24, "4294967296"), true, u"/data/図面", 0},
        {"a very long line", with(24, std::string(1 << 20, '9')), true, u"/data/図面", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(file, TextBytes(c.text));
        TSettingsData s;
        s.OutputFolder = u"kept";
        EXPECT_EQ(SettingsFileIn(file, s), c.complete);
        EXPECT_EQ(s.preFolder, c.preFolder);
        EXPECT_EQ(s.Colors.PrtColors[8], c.lastColour);
        ExpectUsable(file, s);
    }
}

TEST(SettingsDamage, AnyBytesGiveUsableSettings) {
    TempDir dir;
    const fs::path file = dir.path() / "tintora.dat";
    const std::string good = Joined(GoodLines());
    // The fixed seed gives the same 400 texts on each run, so a failing round can be repeated.
    std::mt19937 rng(20261215);
    for (int round = 0; round < 400; ++round) {
        std::string text;
        if (round % 2 == 0) {
            // Pure noise, rich in line ends and hexadecimal digits.
            static const char kAlphabet[] = "0123456789ABCDEFabcdef-+\r\n \t\0\xFF\xC3\xE5";
            // The length is passed because the alphabet holds a zero byte, where a string built
            // from the pointer alone would stop. The 1 taken off is the literal's own terminator.
            const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
            // Lengths run from 0 to 1999, so an empty file is possible.
            text.resize(rng() % 2000);
            // About two characters in three come from the alphabet; the others are arbitrary
            // bytes.
            for (char& ch : text)
                ch = rng() % 3 ? alphabet[rng() % alphabet.size()] : static_cast<char>(rng());
        } else {
            // A good file with a few bytes changed, dropped or doubled.
            text = good;
            // The limit is drawn again before each pass. The first pass always runs, since 0 is
            // below even the smallest limit of 1, and k = 6 never passes, so a text gets one to
            // six edits.
            for (int k = 0; k < 1 + static_cast<int>(rng() % 6); ++k) {
                // The remainder needs a text that is not empty; six erasures at most cannot use up
                // 25 lines with their line ends.
                const std::size_t at = rng() % text.size();
                switch (rng() % 3) {
                case 0:
                    text[at] = static_cast<char>(rng());
                    break;
                case 1:
                    text.erase(at, 1);
                    break;
                default:
                    text.insert(at, 1, text[at]);
                }
            }
        }
        WriteAll(file, TextBytes(text));
        TSettingsData s;
        // The result is ignored, since random damage may or may not leave all the lines; what
        // counts is the state of s.
        SettingsFileIn(file, s);
        ExpectUsable(file, s);
        // Stops at the first bad round and prints its text as hexadecimal, because the raw bytes
        // may be unprintable. HasFailure also sees an ASSERT that failed inside ExpectUsable,
        // which returns from that helper alone.
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "round " << round << ": " << HexOf(text);
            break;
        }
    }
}

TEST(SettingsDamage, SomethingOtherThanAFileInItsPlaceGivesTheDefaults) {
#ifdef _WIN32
    GTEST_SKIP() << "needs a FIFO, /dev/zero and fork with alarm (POSIX)";
#else
    TempDir dir;
    const fs::path folder = dir.path() / "folder.dat", fifo = dir.path() / "fifo.dat",
                   endless = dir.path() / "endless.dat";
    fs::create_directory(folder);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0); // nobody ever writes to it
    // Reading this one never reaches an end, so a reader that waits for the end of the file would
    // go on taking memory.
    fs::create_symlink("/dev/zero", endless);
    for (const fs::path& file : {folder, fifo, endless}) {
        SCOPED_TRACE(file.filename().string());
        // In a child that an alarm ends, so that a read waiting forever fails the test.
        TForkedRun run([&](TForkedRun& child) {
            ::alarm(20);
            TSettingsData s;
            // Set before the read, so that the comparison below looks at a state the reader had to
            // deal with and not at an untouched object.
            s.Colors.PrtColorMode = 2;
            const bool read = SettingsFileIn(file, s);
            // Results go through the pipe as numbers, because a gtest expectation that failed in
            // the child would not be known to the parent. The order matters: first whether the
            // read succeeded, then whether s equals the defaults, hence {0, 1} below.
            child.Report(read);
            child.Report(SettingsFileText(s) == SettingsFileText(TSettingsData{}));
        });
        // A child ended by the alarm dies from a signal and does not exit, so Completed is false.
        EXPECT_TRUE(run.Completed());
        EXPECT_EQ(run.Values(), (std::vector<int>{0, 1}));
    }
#endif
}

#ifdef TINTORA_EXE
// The real program, offscreen, beside a settings file (an earlier build's place) damaged in nearly
// every line.
TEST(SettingsDamage, TheProgramStartsAndClosesWithADamagedSettingsFile) {
    TempDir dir;
    // The program runs as a copy, so the damaged file beside it lies in the test's own folder.
    const fs::path exe = dir.path() / fs::path(TINTORA_EXE).filename();
    const fs::path config = dir.path() / "config", cache = dir.path() / "cache";
    const fs::path work = cache / "tintora" / "TEMP";
    fs::copy_file(TINTORA_EXE, exe);
    const std::vector<std::string> lines = {
        "-2147483648",                 // left
        "2147483647",                  // top
        "-2147483648",                 // width
        "abc",                         // height
        "2147483647",                  // tree panel width
        HexOf("/nowhere\xC3\x28\xFF"), // source folder: not UTF-8, not there
        "ZZ41",                        // output folder: not hexadecimal
        "77",                          // file-kind index
        "-80",
        "2147483647",
        "",
        "x",
        "0",
        "-1",
        "2147483647",
        "-2147483648",              // settings dialog
        "9",                        // mode
        std::string("\x00\x01", 2), // pen 1; the rest of the file is missing
    };
    // The length 7 is given because the junk contains a zero byte. It follows the last line end
    // and has none of its own.
    WriteAll(dir.path() / (exe.stem().string() + ".dat"),
             TextBytes(Joined(lines) + std::string("\xFF\xFE\0junk", 7)));

    const pid_t pid = StartProgram({exe.string()},
                                   {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + config.string(),
                                    "XDG_CACHE_HOME=" + cache.string()},
                                   dir.path() / "app.log");
    const auto log = [&] {
        const Bytes b = ReadAll(dir.path() / "app.log");
        return std::string(b.begin(), b.end());
    };
    // The work folder appears once the window is shown, after the settings were read.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::is_directory(work) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000)); // a few timer ticks and a listing
    int status = 0;
    // Zero means the child is still running. If it has ended, this call already collects its
    // status, so WaitChild must not be used on it: it would find no such child and poll until its
    // timeout.
    const bool stillRunning = ::waitpid(pid, &status, WNOHANG) == 0;
    if (stillRunning) ::kill(pid, SIGTERM);
    const TChildEnd end = stillRunning ? WaitChild(pid, std::chrono::seconds(60)) : TChildEnd{};
    // Checked only after the child has been waited for, so a failure here leaves no process
    // behind.
    ASSERT_TRUE(stillRunning) << "the program ended by itself\n" << log();
    ASSERT_FALSE(end.timedOut) << log();
    ASSERT_TRUE(end.exited) << "signal " << end.signal << "\n" << log();
    // Code 0 needs an orderly exit after SIGTERM; with the signal's default action, exited would
    // be false.
    EXPECT_EQ(end.exitCode, 0) << log();

    // Closing wrote a whole settings file in the user's folder, with the mode clamped.
    TSettingsData s;
    EXPECT_TRUE(SettingsFileIn(config / "tintora" / "tintora.dat", s));
    EXPECT_EQ(s.Colors.PrtColorMode, 2);
    EXPECT_EQ(s.Colors.PrtColors[1], 0);
    EXPECT_EQ(s.Colors.PrtColors[8], 0x0000FF) << "a missing line keeps its default";
    // "ZZ41" fails at its first pair, so nothing is decoded and the valid 41 behind it is not
    // used.
    EXPECT_EQ(s.OutputFolder, u"");
    EXPECT_FALSE(fs::exists(work));
}
#endif
