#pragma once

// Drawings for the benchmarks, written by tintora-gen-drawing into a temporary folder on
// first use and removed when the program ends.

#include <filesystem>
#include <string>

namespace tintora::bench {

// The folder that holds every input.
const std::filesystem::path& InputFolder();
// A drawing written by the generator with these arguments, made once and kept for the run.
std::filesystem::path Drawing(const std::string& name, const std::string& generatorArguments);

} // namespace tintora::bench
