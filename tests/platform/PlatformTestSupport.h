#pragma once

// What tests of every layer use: a private folder, whole files in and out, and fixed times.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TextCodec.h"

namespace tintora::test {

inline std::vector<unsigned char> ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::filesystem::path& p, const std::vector<unsigned char>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::filesystem::path& p, const std::string& text) {
    WriteAll(p, std::vector<unsigned char>(text.begin(), text.end()));
}

inline std::string U8(const std::u16string& s) {
    return Utf16ToUtf8(s);
}

// A fixed last-write time, to tell a copied file's times from a fresh one's. Whole seconds: the
// Windows C runtime that sets it for the test keeps no fraction.
inline std::filesystem::file_time_type OldTime() {
    return std::chrono::floor<std::chrono::seconds>(std::filesystem::file_time_type::clock::now() -
                                                    std::chrono::hours(24 * 400));
}

// A private folder for one test, removed afterwards.
class TempDir {
public:
    TempDir() {
        path_ = std::filesystem::temp_directory_path() /
                ("tintora-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace tintora::test
