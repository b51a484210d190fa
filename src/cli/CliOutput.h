#pragma once

#include <filesystem>
#include <string>

#include "JwwUnit.h"

// One line on standard error naming the file and why it failed.
void ReportFileError(const std::string& file, const tintora::TJwwError& error);
// A file name as given on the command line (UTF-8 on POSIX, the active code page on Windows).
std::filesystem::path PathFromArgument(const std::string& argument);
