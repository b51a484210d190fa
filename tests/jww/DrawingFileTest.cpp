#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "JwwTestSupport.h"
#include "JwwJson.h"

using namespace tintora;
using namespace tintora::test;
using Bytes = std::vector<unsigned char>;

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The key a dump line belongs to: its own, or that of the array it stands in.
std::string KeyOf(const std::vector<std::string>& lines, std::size_t i) {
    for (std::size_t k = i + 1; k-- > 0;) {
        const std::string& line = lines[k];
        const auto q = line.find('"');
        const bool opensArray = !line.empty() && line.back() == '[';
        if (q != std::string::npos && (k == i || opensArray) && line.find("\": ") != std::string::npos)
            return line.substr(q + 1, line.find('"', q + 1) - q - 1);
    }
    return "";
}

// Settings the writer is documented to clamp or substitute; nothing else may change.
const std::set<std::string> kAdjusted = {
    "aPenColor",       "anPenWidth",       "aPrtPenColor",        "anPrtPenWidth",    "adPrtTenHankei",
    "astrUDColorName", "alLType",          "anTokushuSenUintDot", "anTokushuSenPich", "anPrtTokushuSenPich",
    "astrUDLTypeName", "anUDLTypeSegment", "aadUDLTypePitch",     "nMaxDrawWid",      "nPrtDpi",
    "adMojiX",         "adMojiY",          "dMojiSizeX",          "dMojiSizeY",
};

TEST(DrawingFile, EveryRealDrawingSurvivesAWriteAndRead) {
    const auto samples = SampleDrawings();
    SKIP_WITHOUT_SAMPLES(samples);
    TempDir dir;
    for (const auto& path : samples) {
        SCOPED_TRACE(path.filename().string());
        TJwwData doc;
        doc.BindImageExp = doc.BindImageExr = true;
        doc.BindImageFolder = dir.path();
        ASSERT_TRUE(doc.FileIn(path)) << doc.LastError().Text << " at " << doc.LastError().Offset;
        EXPECT_GT(doc.EntNo.size(), 0u);
        const std::string before = DocumentToJson(doc);
        doc.SetFileOutOption(doc.MojiEncode ? 0x20 : 0);
        const auto first = dir.path() / "first.jww";
        ASSERT_TRUE(doc.FileOut(first, doc.Enthd.jwVer));

        TJwwData back;
        back.BindImageExp = back.BindImageExr = true;
        back.BindImageFolder = dir.path();
        ASSERT_TRUE(back.FileIn(first)) << back.LastError().Text;
        EXPECT_EQ(back.Enthd.jwVer, doc.Enthd.jwVer);
        EXPECT_EQ(back.MojiEncode, doc.MojiEncode);
        const auto a = Lines(before), b = Lines(DocumentToJson(back));
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i]) {
                EXPECT_TRUE(kAdjusted.count(KeyOf(a, i))) << a[i] << " became " << b[i];
            }
        }

        const auto second = dir.path() / "second.jww";
        back.SetFileOutOption(back.MojiEncode ? 0x20 : 0);
        ASSERT_TRUE(back.FileOut(second, back.Enthd.jwVer));
        EXPECT_EQ(ReadAll(first), ReadAll(second));
    }
}

// A drawing kept with the project (a fuzz seed: every kind of entity, nested block definitions,
// version 700), so that the sweep runs wherever the tests do.
TEST(DrawingFile, EveryCutOfADrawingFailsCleanly) {
    const Bytes file = ReadAll(std::filesystem::path(TINTORA_FUZZ_SEEDS_DIR) / "gen-v700-blocks.jww");
    TJwwData doc;
    ASSERT_TRUE(ReadFromBytes(doc, file));
    ASSERT_EQ(doc.Enthd.jwVer, 700);
    ASSERT_GT(doc.EntBlockDefN, 0);
    ASSERT_EQ(doc.BindImageN, 0);
    // However short, a cut drawing is never taken for a whole one: not even when only the last
    // entity of the last definition, or the image count, is missing.
    doc.BindImageExr = true;
    for (std::size_t cut = 0; cut < file.size(); ++cut) {
        const Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(ReadFromBytes(doc, prefix)) << "cut at " << cut;
    }
    EXPECT_TRUE(ReadFromBytes(doc, file));
}

TEST(DrawingFile, CutEntityListKeepsWhatWasRead) {
    const auto samples = SampleDrawings();
    SKIP_WITHOUT_SAMPLES(samples);
    const Bytes file = ReadAll(SamplesDir() / "jww" / "Test1.jww");
    TJwwData doc;
    ASSERT_TRUE(
        ReadFromBytes(doc, Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size()))));
    const auto all = doc.EntLineN;
    TempDir dir;
    WriteAll(dir.path() / "cut.jww",
             Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2)));
    EXPECT_TRUE(doc.FileCheck(dir.path() / "cut.jww"));
    EXPECT_FALSE(doc.FileIn(dir.path() / "cut.jww"));
    EXPECT_GT(doc.EntLineN, 0);
    EXPECT_LT(doc.EntLineN, all);
}

TEST(DrawingFile, FailedWritesLeaveNoFileAndKeepAnOldOne) {
    TempDir dir;
    TJwwData doc;
    MakeEmptyDrawing(doc, 600);
    Add(doc, Line(0, 0, 1, 1));
    EXPECT_FALSE(doc.FileOut(dir.path() / "missing" / "out.jww", 600));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
    // A write that fails halfway (a string no length can hold) leaves the previous file as it was.
    const auto target = dir.path() / "out.jww";
    WriteAll(target, Bytes{'o', 'l', 'd'});
    Add(doc, Text(JwwString(70000, u'a')));
    EXPECT_FALSE(doc.FileOut(target, 600));
    EXPECT_EQ(ReadAll(target), Bytes({'o', 'l', 'd'}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    EXPECT_FALSE(doc.FileOut(target, 219));
    EXPECT_FALSE(doc.FileOut(target, 701));
}

TEST(DrawingFile, MissingFilesFailAndBuildAnEmptyTree) {
    TempDir dir;
    TJwwData doc;
    EXPECT_FALSE(doc.FileIn(dir.path() / "none.jww"));
    EXPECT_EQ(doc.EntBlockTreeN, 0);
    EXPECT_FALSE(doc.FileIn(dir.path()));
}

} // namespace
