#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "JwwDocument.h"

// One line on standard error naming the file and why it failed.
void ReportFileError(const std::string& file, const tintora::TJwwError& error);
// A file name as given on the command line, which arrives as UTF-8 on every platform (on Windows
// main makes it so from the UTF-16 command line).
std::filesystem::path PathFromArgument(const std::string& argument);
// CLI11's file checks read a name in the ANSI code page on Windows; these read it as UTF-8.
const CLI::Validator& ExistingFileArgument();
const CLI::Validator& ExistingFolderArgument();

// Standard output and error as UTF-8 bytes to a pipe or a file; on a Windows console, as
// characters the console shows (Japanese included).
void UseUtf8Output();
// The command line as UTF-8, without the program's name (Windows: read as UTF-16 from the system).
std::vector<std::string> Utf8Arguments(int argc, char** argv);
