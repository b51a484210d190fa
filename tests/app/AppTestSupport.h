#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "AppSinks.h"
#include "Func_2.h"
#include "TextCodec.h"
#include "jww/JwwTestSupport.h"

namespace tintora::test {

// Every status text in order, and every message shown.
struct RecordingSinks final : TStatusSink, TMessageSink {
    std::vector<std::u16string> statusTexts;
    std::vector<std::u16string> messages;
    void StatusText(const std::u16string& text) override { statusTexts.push_back(text); }
    void MessageShow(const std::u16string& text) override { messages.push_back(text); }
};

inline std::string U8(const std::u16string& s) {
    return Utf16ToUtf8(s);
}
inline std::u16string PathText(const std::filesystem::path& p) {
    return TextFromPath(p);
}

inline void WriteText(const std::filesystem::path& p, const std::string& text) {
    WriteAll(p, std::vector<unsigned char>(text.begin(), text.end()));
}

// A fixed last-write time, to tell a copied file's times from a fresh one's. Whole seconds: the
// Windows C runtime that sets it for the test keeps no fraction.
inline std::filesystem::file_time_type OldTime() {
    return std::chrono::floor<std::chrono::seconds>(std::filesystem::file_time_type::clock::now() -
                                                    std::chrono::hours(24 * 400));
}

} // namespace tintora::test
