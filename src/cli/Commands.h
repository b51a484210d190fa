#pragma once

#include <CLI/CLI.hpp>

// The exit status of tintora-cli, which scripts test.
enum class ExitCode : int {
    Ok = 0,         // every file was handled
    FileFailed = 1, // a file could not be handled
    Usage = 2,      // the command line is wrong
};

// Each command adds itself to the application; its callback stores the exit status
// (usage errors that the parser finds are answered in main).
void AddInfoCommand(CLI::App& app, ExitCode& status);
void AddResaveCommand(CLI::App& app, ExitCode& status);
void AddConvertCommand(CLI::App& app, ExitCode& status);
void AddListCommand(CLI::App& app, ExitCode& status);
void AddRenderCommand(CLI::App& app, ExitCode& status);
void AddPdfCommand(CLI::App& app, ExitCode& status);
// Where the command line can print (TINTORA_CLI_PRINT).
void AddPrintCommand(CLI::App& app, ExitCode& status);
