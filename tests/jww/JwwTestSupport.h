#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "JwwUnit.h"

namespace tintora::test {

inline std::filesystem::path SamplesDir() { return std::filesystem::path(TINTORA_SAMPLES_DIR); }

// The real drawings, or an empty list when the samples are not on this machine.
inline std::vector<std::filesystem::path> SampleDrawings() {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(SamplesDir() / "jww", ec))
        if (e.path().extension() == ".jww") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

#define SKIP_WITHOUT_SAMPLES(list)                                                                  \
    if (!(list).empty()) {                                                                          \
    } else                                                                                          \
        GTEST_SKIP() << "no sample drawings in " << ::tintora::test::SamplesDir()

inline std::vector<unsigned char> ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::filesystem::path& p, const std::vector<unsigned char>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A document in the state a successful read leaves, with empty settings and no entities.
inline void MakeEmptyDrawing(TJwwData& doc, std::int32_t version) {
    doc.DataInit();
    doc.EntLgrp.assign(16, {});
    doc.EntLay.assign(256, {});
    doc.EntCol.assign(10, {});
    doc.EntLtp1.assign(8, {});
    doc.EntLtp2.assign(5, {});
    doc.EntLtp3.assign(4, {});
    doc.EntColS.assign(257, {});
    doc.EntLtpS.assign(33, {});
    doc.EntMoj.assign(10, {});
    doc.Enthd.jwVer = version;
}

inline std::vector<unsigned char> WriteToBytes(TJwwData& doc, std::int32_t version) {
    TMemoryStream s;
    EXPECT_TRUE(doc.WriteTo(s, version)) << doc.LastError().Text;
    return s.Bytes();
}

inline bool ReadFromBytes(TJwwData& doc, const std::vector<unsigned char>& bytes) {
    TMemoryStream s(bytes);
    return doc.ReadFrom(s);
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
