// The settings file on any bytes: reading never fails hard, and what is read writes back
// to a file that reads the same.

#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "TempFolder.h"
#include "SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tintora;
    static TTempFolder folder("tintora-fuzz");
    const auto path = folder.path() / "tintora.dat";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    TSettingsData first;
    SettingsFileIn(path, first);
    const std::string text = SettingsFileText(first);
    if (!SettingsFileOut(path, first)) std::abort();
    TSettingsData second;
    if (!SettingsFileIn(path, second)) std::abort();
    if (SettingsFileText(second) != text) std::abort();
    return 0;
}
