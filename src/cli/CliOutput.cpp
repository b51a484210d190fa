#include "CliOutput.h"

#include <iostream>

void ReportFileError(const std::string& file, const tintora::TJwwError& error) {
    std::cerr << "tintora-cli: " << file << ": ";
    if (error.Text.empty())
        std::cerr << "cannot be read";
    else
        std::cerr << error.Text << " at byte " << error.Offset;
    std::cerr << "\n";
}

std::filesystem::path PathFromArgument(const std::string& argument) {
    return std::filesystem::path(argument);
}
