/*
 * Runs the generator program once per drawing name and afterwards hands out the path from a map,
 * with the files in a static folder object that lives until the program ends.
 */
#include "BenchInputs.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>

#include "TempFolder.h"

namespace tintora::bench {

namespace {
TTempFolder& Folder() {
    static TTempFolder folder("tintora-bench");
    return folder;
}
} // namespace

const std::filesystem::path& InputFolder() {
    if (Folder().path().empty()) throw std::runtime_error("no temporary folder for the inputs");
    return Folder().path();
}

std::filesystem::path Drawing(const std::string& name, const std::string& generatorArguments) {
    static std::mutex mutex;
    static std::map<std::string, std::filesystem::path> made;
    const std::lock_guard lock(mutex);
    // The name alone is the key, so other arguments under a known name still give the first
    // drawing. A failed generator throws before the emplace, and a later call tries again.
    if (const auto it = made.find(name); it != made.end()) return it->second;
    const std::filesystem::path file = InputFolder() / name;
    const std::string command =
        std::string("\"") + TINTORA_GEN_DRAWING + "\" " + generatorArguments + " \"" + file.string() + "\"";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("generator failed: " + command);
    made.emplace(name, file);
    return file;
}

} // namespace tintora::bench
