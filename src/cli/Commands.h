#pragma once

#include <CLI/CLI.hpp>

// Each command adds itself to the application; its callback stores the exit status
// (0 all went well, 1 a file could not be handled; usage errors give 2 in main).
void AddInfoCommand(CLI::App& app, int& status);
void AddResaveCommand(CLI::App& app, int& status);
void AddConvertCommand(CLI::App& app, int& status);
void AddListCommand(CLI::App& app, int& status);
void AddRenderCommand(CLI::App& app, int& status);
