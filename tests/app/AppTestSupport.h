#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AppSinks.h"
#include "BatchReport.h"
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

// Each file of a batch as it starts and ends; a stop request as file stopAt starts.
struct ProgressRecorder final : TProgressSink {
    std::vector<std::u16string> started;
    std::vector<TConvertResult> done;
    TBatchStop stop;
    std::size_t stopAt = static_cast<std::size_t>(-1);
    void FileStart(std::size_t index, std::size_t, const std::u16string& name) override {
        started.push_back(name);
        if (index == stopAt) stop.Request();
    }
    void FileDone(const TConvertResult& r) override { done.push_back(r); }
};

} // namespace tintora::test
