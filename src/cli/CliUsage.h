#pragma once

#include <string>

#include <CLI/CLI.hpp>

// The parser's words in Japanese: the help's headings and labels, and every usage error as one line.

// Headings, labels and the help flag's description in Japanese; call before any command or option is added.
void UseJapaneseHelp(CLI::App& app);
// Gives each command's heading in the help; call once every command has been added.
void NameCommandGroups(CLI::App& app);

// The parser's error as one line of Japanese, without the program's name.
std::string UsageErrorText(const CLI::ParseError& error);
