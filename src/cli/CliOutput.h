#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "BatchReport.h"
#include "FileFailures.h"
#include "JwwDocument.h"
#include "TempFolder.h"

// One line on standard error naming the file or folder and why it failed, in the words of the
// batch's reasons.
void ReportFileFailure(const std::string& file, const tintora::TFileFailure& failure);
void ReportFileFailure(const std::string& file, const std::u16string& reason);
// Whether the work folder a command needs for the images of the drawings it reads was made;
// when not, says so on standard error.
bool WorkFolderMade(const tintora::TTempFolder& work);
// Why the drawing named on the command line could not be read by doc, reported as above.
void ReportDrawingReadFailure(const std::string& file, const tintora::TJwwData& doc);
// Why a file of a batch was not written, in the words of the window's result list.
std::string BatchFileReason(const tintora::TConvertResult& result);
// "skipped" for a file the batch leaves alone by what it is (another kind, not a drawing, a name
// taken), "failed" for one it could not do (missing, damaged, not written): one word per cause
// in every command.
const char* BatchFileWord(const tintora::TConvertResult& result);
// "<word> <file>: <reason>", the line every command prints for a file it did not do.
std::string BatchFileLine(const std::string& file, const tintora::TConvertResult& result);
// A file name as given on the command line, which arrives as UTF-8 on every platform (on Windows
// main makes it so from the UTF-16 command line).
std::filesystem::path PathFromArgument(const std::string& argument);
// The value of --version: a file-format or program version, as OutputVersionFromText reads it;
// nothing, with a message on standard error, for any other text.
std::optional<std::int32_t> VersionArgument(const std::string& text);

// CLI11's folder check reads a name in the ANSI code page on Windows; this reads it as UTF-8
// and says what is wrong in the words of the other reasons.
const CLI::Validator& ExistingFolderArgument();
// An option given with an empty value, such as --printer '', is refused rather than taken as not given.
const CLI::Validator& NonEmptyArgument();

// Standard output and error as UTF-8 bytes to a pipe or a file; on a Windows console, as
// characters the console shows (Japanese included).
void UseUtf8Output();
// Whether standard error is a terminal, where progress lines are shown.
bool StandardErrorIsTerminal();
// The command line as UTF-8, without the program's name (Windows: read as UTF-16 from the system).
std::vector<std::string> Utf8Arguments(int argc, char** argv);
