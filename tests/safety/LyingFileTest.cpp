// Small drawings that announce far more than they hold, converted by the real command-line
// program in a child process whose peak memory is measured.

#include <fstream>
#include <iostream>

#include "SafetySupport.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;

#ifdef _WIN32
// Each case runs the real program in a child process whose peak memory wait4 reports.
TEST(LyingFiles, FailOrSucceedWithinTheMemoryTheFileCouldHold) {
    GTEST_SKIP() << "measures a child's peak memory with fork and wait4 (POSIX)";
}
#else
namespace {

constexpr long kMemoryLimitKiB = 64 * 1024;

// The escaped form of a count: u16 0xFFFF, then the u32.
Bytes BigCount(std::uint32_t n) {
    Bytes b{0xFF, 0xFF};
    unsigned char raw[4];
    std::memcpy(raw, &n, 4);
    b.insert(b.end(), raw, raw + 4);
    return b;
}

// Replaces the two-byte count at offset by the escaped form of n.
void PatchCount(Bytes& bytes, std::size_t offset, std::uint16_t expected, std::uint32_t n) {
    ASSERT_LE(offset + 2, bytes.size());
    std::uint16_t old;
    std::memcpy(&old, bytes.data() + offset, 2);
    ASSERT_EQ(old, expected) << "the count is where the layout puts it";
    const Bytes big = BigCount(n);
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                bytes.begin() + static_cast<std::ptrdiff_t>(offset + 2));
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(offset), big.begin(), big.end());
}

// Where the main entity count of a version 700 drawing of these settings begins: after the
// header, which an empty drawing follows with two counts and the image count.
std::size_t EntityCountOffset() {
    return DrawingBytes(700, 0).size() - 8;
}

std::size_t Find(const Bytes& bytes, const std::string& marker) {
    const auto it = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
    return it == bytes.end() ? std::string::npos : static_cast<std::size_t>(it - bytes.begin());
}

// A drawing with one block definition, named marker, that holds lines, placed once.
Bytes DrawingWithDefinition(const std::string& marker, int lines) {
    TJwwData doc;
    MakeEmptyDrawing(doc, 700);
    TEntJwwBlockDef& def = Define(doc, 1, JwwString(marker.begin(), marker.end()));
    for (int i = 0; i < lines; ++i)
        Add(def, Line(i, 0, i, 5));
    Add(doc, Insert(1));
    doc.MakeBlockTree();
    return WriteToBytes(doc, 700);
}

// Definitions 0 .. depth-1, each placing the next fanOut times: fanOut^depth instances.
Bytes DrawingOfNestedBlocks(int depth, int fanOut, std::size_t nameLength) {
    TJwwData doc;
    MakeEmptyDrawing(doc, 700);
    for (int d = 0; d < depth; ++d) {
        JwwString name(nameLength, u'B');
        name += Utf8ToUtf16(std::to_string(d));
        TEntJwwBlockDef& def = Define(doc, static_cast<std::uint32_t>(d), name);
        if (d + 1 < depth) {
            for (int k = 0; k < fanOut; ++k)
                Add(def, Insert(static_cast<std::uint32_t>(d + 1), k, k));
        } else {
            Add(def, Line(0, 0, 1, 1));
        }
    }
    for (int k = 0; k < fanOut; ++k)
        Add(doc, Insert(0, k, 0));
    doc.MakeBlockTree();
    return WriteToBytes(doc, 700);
}

struct TLyingCase {
    const char* name;
    Bytes bytes;
    int exitCode; // 1: refused, 0: converted
};

std::vector<TLyingCase> LyingCases() {
    std::vector<TLyingCase> cases;
    const std::size_t at = EntityCountOffset();
    {
        // Ten thousand real lines behind a count of two billion.
        Bytes b = DrawingBytes(700, 10000);
        PatchCount(b, at, 10000, 0x7FFFFFFF);
        cases.push_back({"entities", b, 1});
    }
    {
        // Two billion definitions announced; almost a megabyte of the smallest ones follows.
        Bytes b = DrawingBytes(700, 0);
        PatchCount(b, at + 2, 0, 0x7FFFFFFF);
        b.resize(b.size() + 900 * 1024, 0);
        cases.push_back({"definitions", b, 1});
    }
    {
        // A definition whose own list announces two billion objects and holds ten thousand lines.
        Bytes b = DrawingWithDefinition("NESTEDCOUNT", 10000);
        const std::size_t name = Find(b, "NESTEDCOUNT");
        EXPECT_NE(name, std::string::npos);
        if (name != std::string::npos) PatchCount(b, name + 11, 10000, 0x7FFFFFFF);
        cases.push_back({"nested objects", b, 1});
    }
    {
        // Two billion images announced, then the smallest image records to the end.
        Bytes b = DrawingBytes(700, 0);
        b.resize(b.size() - 4);
        PutI32(b, 0x7FFFFFFF);
        b.resize(b.size() + 900 * 1024, 0);
        cases.push_back({"images", b, 1});
    }
    {
        Bytes b = DrawingBytes(700, 0);
        b.resize(b.size() - 4);
        PutI32(b, 1);
        b.insert(b.end(), {5, 'a', '.', 'b', 'm', 'p'});
        PutI32(b, 0x7FFFFFFF);
        b.resize(b.size() + 1000, 0x42);
        cases.push_back({"image bytes", b, 1});
    }
    {
        // The memo announces the longest UTF-16 string there is, and the file ends.
        Bytes b = DrawingBytes(700, 0);
        b.resize(12); // signature and version
        b.insert(b.end(), {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF});
        cases.push_back({"string bytes", b, 1});
    }
    return cases;
}

class LyingFiles : public ::testing::Test {
protected:
    LyingFiles() {
        fs::create_directories(src);
        fs::create_directories(out);
    }
    // tintora-cli convert of one file, with the colours given so that no settings file is read;
    // how it ended and its peak memory come from the measuring helper.
    TChildEnd Convert(const fs::path& file, const std::string& tag) {
        const fs::path result = dir.path() / (tag + ".result");
        const pid_t pid =
            StartProgram({TINTORA_PEAK_MEMORY, result.string(), TINTORA_CLI, "convert", "--mode", "1",
                          "--colors", "0,0,0,0,0,0,0,0", "-o", out.string(), file.string()},
                         {}, dir.path() / (tag + ".log"));
        TChildEnd end = WaitChild(pid, std::chrono::seconds(120));
        if (end.timedOut || !end.exited || end.exitCode != 0) {
            end.exited = false;
            return end;
        }
        std::ifstream in(result);
        in >> end.exitCode >> end.signal >> end.maxRssKiB;
        end.exited = in && end.exitCode >= 0;
        return end;
    }
    // The bound on peak memory. The sanitizers' own shadow memory and quarantine come on top
    // of what the program holds; there the bound applies to the growth over a tiny drawing.
    long Allowed() {
        long allowed = kMemoryLimitKiB;
#ifdef TINTORA_SANITIZED
        WriteAll(src / "tiny.jww", DrawingBytes(700, 3));
        const TChildEnd tiny = Convert(src / "tiny.jww", "tiny");
        EXPECT_TRUE(tiny.exited && tiny.exitCode == 0) << Log("tiny");
        allowed += tiny.maxRssKiB;
        fs::remove(out / "tiny.jww");
#endif
        return allowed;
    }
    void ExpectBounded(const TLyingCase& c, const std::string& tag, long allowed) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 1024u * 1024u) << "a small file";
        const fs::path file = src / (tag + ".jww");
        WriteAll(file, c.bytes);
        const TChildEnd end = Convert(file, tag);
        EXPECT_FALSE(end.timedOut);
        ASSERT_TRUE(end.exited) << "signal " << end.signal << "\n" << Log(tag);
        EXPECT_EQ(end.exitCode, c.exitCode) << Log(tag);
        EXPECT_LT(end.maxRssKiB, allowed) << "peak resident memory in KiB";
        std::cout << c.name << ": " << c.bytes.size() << " bytes, peak " << end.maxRssKiB << " KiB\n";
        EXPECT_EQ(fs::exists(out / (tag + ".jww")), c.exitCode == 0);
        fs::remove(out / (tag + ".jww"));
        EXPECT_TRUE(fs::is_empty(out)) << "nothing else is written";
    }
    std::string Log(const std::string& tag) {
        const Bytes b = ReadAll(dir.path() / (tag + ".log"));
        return std::string(b.begin(), b.end());
    }
    TempDir dir;
    fs::path src = dir.path() / "src", out = dir.path() / "out";
};

} // namespace

TEST_F(LyingFiles, FailOrSucceedWithinTheMemoryTheFileCouldHold) {
    const long allowed = Allowed();
    int i = 0;
    for (const TLyingCase& c : LyingCases())
        ExpectBounded(c, "case" + std::to_string(i++), allowed);
}

TEST_F(LyingFiles, DeeplyNestedBlocksStayWithinTheBound) {
    // Twelve levels of four placements each: 4^12 instances described in a few kilobytes,
    // under definition names long enough to need memory of their own.
    ExpectBounded({"nested instances", DrawingOfNestedBlocks(12, 4, 200), 0}, "nested", Allowed());
}

TEST_F(LyingFiles, BlocksNestedInACycleAreWrittenWithoutHanging) {
    // Definition 1 places 2, 2 places 3 and 3 places 1 again; the drawing places 1.
    TJwwData doc;
    MakeEmptyDrawing(doc, 600);
    for (std::uint32_t n = 1; n <= 3; ++n) {
        TEntJwwBlockDef& def = Define(doc, n, u"cycle" + Utf8ToUtf16(std::to_string(n)));
        Add(def, Line(0, 0, n, n));
        Add(def, Insert(n % 3 + 1, 1, 1));
    }
    Add(doc, Insert(1));
    doc.MakeBlockTree();
    WriteAll(src / "cycle.jww", WriteToBytes(doc, 600));

    const TChildEnd end = Convert(src / "cycle.jww", "cycle");
    ASSERT_FALSE(end.timedOut);
    ASSERT_TRUE(end.exited) << "signal " << end.signal << "\n" << Log("cycle");
    EXPECT_EQ(end.exitCode, 0) << Log("cycle");

    TJwwData result;
    ASSERT_TRUE(result.FileIn(out / "cycle.jww")) << result.LastError().Text;
    ASSERT_EQ(result.EntBlockDefN, 3) << "every definition of the cycle is used and kept";
    for (const TEntJwwBlockDef& def : result.EntBlockDef) {
        EXPECT_EQ(def.mLineN, 1);
        ASSERT_EQ(def.mBlockN, 1);
        // Renumbered 0, 1, 2 in list order, each still placing the next around the cycle.
        const std::uint32_t number = def.nNumber, placed = def.mBlock[0].nNumber; // packed fields
        EXPECT_EQ(placed, (number + 1) % 3);
    }
    for (int pen = 1; pen <= 8; ++pen)
        EXPECT_EQ(result.EntCol[static_cast<std::size_t>(pen)].aPrtPenColor, 0);
}
#endif
