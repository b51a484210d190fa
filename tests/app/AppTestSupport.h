#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AppSinks.h"
#include "FileHelpers.h"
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

inline std::u16string PathText(const std::filesystem::path& p) {
    return TextFromPath(p);
}

} // namespace tintora::test
