/*
 * Carries text between the command line and the program, with UTF-8 as the common form on both
 * sides. Arguments become strings through Utf8Arguments and paths through PathFromArgument, while
 * failure reasons are converted from UTF-16 for the messages. On Windows, UseUtf8Output changes
 * how standard output and error deliver their bytes, so it affects only what is written after it.
 */
#include "CliOutput.h"

#include <iostream>
#include <streambuf>

#include "FileHelpers.h"
#include "OutputVersions.h"
#include "TextCodec.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#else
#include <unistd.h>
#endif

void ReportFileFailure(const std::string& file, const std::u16string& reason) {
    std::cerr << "tintora-cli: " << file << ": " << tintora::Utf16ToUtf8(reason) << "\n";
}

void ReportFileFailure(const std::string& file, const tintora::TFileFailure& failure) {
    ReportFileFailure(file, tintora::FileFailureText(failure));
}

bool WorkFolderMade(const tintora::TTempFolder& work) {
    // An empty path is the sign that the folder could not be made.
    if (!work.path().empty()) return true;
    std::cerr << "tintora-cli: 埋め込み画像の作業フォルダを作れません\n";
    return false;
}

// The reason depends on the offset of doc's last error, so doc must still hold the failed read.
// The message shows the name as it was typed, not the converted path.
void ReportDrawingReadFailure(const std::string& file, const tintora::TJwwData& doc) {
    ReportFileFailure(file, tintora::DrawingReadFailure(PathFromArgument(file), doc.LastError().Offset));
}

std::string BatchFileReason(const tintora::TConvertResult& result) {
    return tintora::Utf16ToUtf8(tintora::ConvertReason(result));
}

const char* BatchFileWord(const tintora::TConvertResult& result) {
    using tintora::TConvertOutcome;
    switch (result.Outcome) {
    case TConvertOutcome::Refused:
    case TConvertOutcome::NotDrawing:
    case TConvertOutcome::SameFile:
    case TConvertOutcome::SameName:
    case TConvertOutcome::OutputRefused:
    case TConvertOutcome::Stopped:
        return "skipped";
    // Any outcome not listed above lands here, including one added to the enum later, so a new
    // reason for leaving a file alone needs its own case.
    default:
        return "failed";
    }
}

std::string BatchFileLine(const std::string& file, const tintora::TConvertResult& result) {
    return std::string(BatchFileWord(result)) + " " + file + ": " + BatchFileReason(result);
}

std::filesystem::path PathFromArgument(const std::string& argument) {
#ifdef _WIN32
    return tintora::PathFromText(tintora::Utf8ToUtf16(argument));
#else
    // The bytes as they are: a name that is not UTF-8 still reaches its file.
    return std::filesystem::path(argument);
#endif
}

std::optional<std::int32_t> VersionArgument(const std::string& text) {
    const auto version = tintora::OutputVersionFromText(text);
    if (!version)
        std::cerr << "tintora-cli: --version " << text
                  << ": バージョンではありません（220〜700、または 6.00、4.2、7 のようなプログラムのバージョン）\n";
    return version;
}

const CLI::Validator& NonEmptyArgument() {
    // For CLI11 an empty string from a check means the value is accepted, and any other text is
    // the error. The static keeps the returned reference valid.
    static const CLI::Validator check(
        [](const std::string& text) { return text.empty() ? std::string("空の値は指定できません") : std::string(); },
        "");
    return check;
}

const CLI::Validator& ExistingFolderArgument() {
    static const CLI::Validator check(
        [](const std::string& text) {
            const auto failure = tintora::FolderFailure(PathFromArgument(text));
            return failure ? text + ": " + tintora::Utf16ToUtf8(tintora::FileFailureText(*failure)) : std::string();
        },
        "DIR");
    return check;
}

#ifdef _WIN32
namespace {

// Collects UTF-8 bytes and hands whole characters to the console as UTF-16.
class TConsoleBuf final : public std::streambuf {
public:
    explicit TConsoleBuf(HANDLE console) : console_(console) {}

protected:
    // No put area is set, so single characters arrive here one by one. Text is held until a
    // newline, 4096 bytes or an explicit flush, and not_eof reports success even when ch is eof.
    int_type overflow(int_type ch) override {
        if (ch != traits_type::eof()) pending_ += static_cast<char>(ch);
        if (ch == '\n' || pending_.size() >= 4096) Flush();
        return traits_type::not_eof(ch);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        pending_.append(s, static_cast<std::size_t>(n));
        if (pending_.find('\n') != std::string::npos || pending_.size() >= 4096) Flush();
        return n;
    }
    int sync() override {
        Flush();
        return 0;
    }

private:
    void Flush() {
        // A character cut at the end waits for its other bytes.
        std::size_t whole = pending_.size();
        std::size_t back = 0;
        // Counts the continuation bytes at the end, at most three, to find the byte that leads the
        // last character.
        while (back < 3 && back < whole && (static_cast<unsigned char>(pending_[whole - 1 - back]) & 0xC0) == 0x80)
            ++back;
        if (back < whole) {
            const auto lead = static_cast<unsigned char>(pending_[whole - 1 - back]);
            // The lead byte tells the character's length. If the text ends in E6 97, back is 1 and
            // need is 3, more than the 2 bytes present, so both stay behind; once A5 follows, all
            // three go out.
            const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (need > back + 1) whole -= back + 1;
        }
        const std::u16string text = tintora::Utf8ToUtf16(std::string_view(pending_).substr(0, whole));
        // On Windows wchar_t is a 16-bit unit like char16_t, so the text passes without another
        // copy.
        const wchar_t* p = reinterpret_cast<const wchar_t*>(text.data());
        DWORD left = static_cast<DWORD>(text.size());
        // WriteConsoleW may take only part of the text, so the rest is offered again; a call that
        // writes nothing ends the loop, which would otherwise never finish.
        while (left > 0) {
            DWORD written = 0;
            if (!WriteConsoleW(console_, p, left, &written, nullptr) || written == 0) break;
            p += written;
            left -= written;
        }
        // The converted bytes go even if the console refused them, so a failing console cannot
        // make the buffer grow; only the cut character remains.
        pending_.erase(0, whole);
    }

    HANDLE console_;
    std::string pending_;
};

void Redirect(std::ostream& stream, DWORD which, FILE* file) {
    const HANDLE h = GetStdHandle(which);
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console, which is how a pipe or a file is told apart and
    // sent to the binary branch.
    if (h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode)) {
        static TConsoleBuf* bufs[2] = {};
        TConsoleBuf*& buf = bufs[which == STD_OUTPUT_HANDLE ? 0 : 1];
        buf = new TConsoleBuf(h); // lives as long as the program
        stream.rdbuf(buf);
    } else {
        // Bytes as they are, "\n" without a "\r": the same output as on Linux.
        _setmode(_fileno(file), _O_BINARY);
    }
}

} // namespace
#endif

bool StandardErrorIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

void UseUtf8Output() {
#ifdef _WIN32
    Redirect(std::cout, STD_OUTPUT_HANDLE, stdout);
    Redirect(std::cerr, STD_ERROR_HANDLE, stderr);
#endif
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    std::vector<std::string> args;
#ifdef _WIN32
    // The ANSI argv has already lost every character outside the code page.
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // Starts at 1 to leave out the program's name. If the split failed, wide is null, the loop
    // does not run and the result is empty.
    for (int i = 1; wide && i < count; ++i) {
        const std::wstring_view w(wide[i]);
        args.push_back(tintora::Utf16ToUtf8(std::u16string(w.begin(), w.end())));
    }
    // The array and its strings are one block from the system, freed only after each argument has
    // been copied; LocalFree accepts null.
    LocalFree(wide);
#else
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
#endif
    return args;
}
