#include <algorithm>
#include <iterator>
#include <map>
#include <regex>

#include "AppTestSupport.h"
#include "JwwJson.h"
#include "FolderListing.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;

namespace {

void WriteMemoDrawing(const fs::path& file, const JwwString& memo, std::int32_t version = 600) {
    TJwwData doc;
    MakeEmptyDrawing(doc, version);
    doc.Enthd.strMemo = memo;
    ASSERT_TRUE(doc.FileOut(file, version)) << doc.LastError().Text;
}

// A JWC header whose comments are given, with empty number blocks.
void WriteJwc(const fs::path& file, const std::string& comment1, const std::string& comment2) {
    std::vector<unsigned char> b(800, 0);
    const std::string sig = "jw_cad(c)data.......";
    std::copy(sig.begin(), sig.end(), b.begin());
    std::copy(comment1.begin(), comment1.end(), b.begin() + 40);
    std::copy(comment2.begin(), comment2.end(), b.begin() + 72);
    for (std::size_t block = 1; block < 4; ++block)
        b[block * 200] = '0';
    WriteAll(file, b);
}

struct Listing {
    TempDir dir;
    TDocuments docs{fs::path()};
    TFileLister lister{docs};
    RecordingSinks sinks;
    std::map<std::u16string, TFileRow> rows;
    std::size_t count = 0;

    void Make(int kind = 0) {
        sinks.statusTexts.clear();
        rows.clear();
        const auto made = lister.FileListMake(PathText(dir.path()), kind, sinks);
        ASSERT_TRUE(made.has_value());
        count = made->size();
        for (const auto& r : *made)
            rows[r.Caption] = r;
    }
    // Version and memo of one listed file.
    std::pair<std::string, std::string> Probe(const std::u16string& name) {
        const auto it = rows.find(name);
        if (it == rows.end()) return {"(not listed)", ""};
        return {U8(it->second.SubItems[4]), U8(it->second.SubItems[1])};
    }
};

} // namespace

TEST(FileList, ExtensionRulesAndMemoCleaning) {
    Listing l;
    const fs::path& d = l.dir.path();
    WriteMemoDrawing(d / "memo.jww", u"  a^mb\\nc\u3000d\r\ne ");
    WriteMemoDrawing(d / "blank.jww", u"   ");
    for (const char* name : {"plan.bk1", "plan.bk9", "plan.BK3", "plan.jw$", "plan.bak", "plan.bk10",
                             "plan.bk5x", "plan.bk0", "plan.bkz", "plan.txt", "noext"})
        fs::copy_file(d / "memo.jww", d / name);
    WriteJwc(d / "old.jwc", "AB C", "^mDE\\nF");
    WriteText(d / "fake.jws", "JwwData.");
    l.Make();

    const std::map<std::string, std::pair<std::string, std::string>> expected = {
        {"memo.jww", {"600", "abcde"}},
        {"blank.jww", {"600", ""}},
        {"plan.bk1", {"600", "abcde"}},
        {"plan.bk9", {"600", "abcde"}},
        {"plan.BK3", {"600", "abcde"}},
        {"plan.jw$", {"600", "abcde"}},
        {"plan.bak", {"600", "abcde"}},
        {"plan.bk10", {"600", "abcde"}},
        {"plan.bk5x", {"600", "abcde"}},
        {"plan.bk0", {"", ""}},
        {"plan.bkz", {"", ""}},
        {"plan.txt", {"", ""}},
        {"noext", {"", ""}},
        {"old.jwc", {"DOS", "ABCDEF"}},
        {"fake.jws", {"", ""}},
    };
    EXPECT_EQ(l.count, expected.size());
    for (const auto& [name, probe] : expected)
        EXPECT_EQ(l.Probe(Utf8ToUtf16(name)), probe) << name;
    EXPECT_EQ(U8(l.rows[u"plan.BK3"].SubItems[0]), ".bk3");
    EXPECT_EQ(U8(l.rows[u"noext"].SubItems[0]), "");
    EXPECT_EQ(l.sinks.statusTexts, (std::vector<std::u16string>{u"ファイル検索中です",
                                                                u"ファイル検索しました（ファイル数：15）"}));
}

TEST(FileList, MemoBytesTheCodePageCannotDecodeShowAsMiddleDots) {
    // Each memo is written under a placeholder of its length, then given its bytes.
    const struct {
        std::string bytes;
        const char16_t* shown;
    } cases[] = {
        {"A\x85\x40"
         "B\xEB\x9F"
         "C\x81\xFD"
         "D\x9F",
         u"A・B・C・D・"},
        {"\x88 a\x81", u"・a・"},                // a lead byte before a space, and one at the end
        {"\x85\x40\r\n\xEB\x9F\xEB", u"・・・"}, // the line break goes, each piece keeps its dot
        {"\x85^m\xEB\x9F", u"・m・"},            // the circumflex is the trail of the first piece
    };
    Listing l;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const fs::path file = l.dir.path() / ("memo" + std::to_string(i) + ".jww");
        const std::string placeholder(cases[i].bytes.size(), '#');
        WriteMemoDrawing(file, Utf8ToUtf16(placeholder));
        auto bytes = ReadAll(file);
        const auto at = std::search(bytes.begin(), bytes.end(), placeholder.begin(), placeholder.end());
        ASSERT_NE(at, bytes.end());
        std::copy(cases[i].bytes.begin(), cases[i].bytes.end(), at);
        WriteAll(file, bytes);
    }
    l.Make();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(l.Probe(u"memo" + Utf8ToUtf16(std::to_string(i)) + u".jww"),
                  (std::pair<std::string, std::string>{"600", U8(cases[i].shown)}))
            << i;
}

TEST(FileList, SizesPast32BitsAreWholeAndSortAsNumbers) {
    Listing l;
    const fs::path& d = l.dir.path();
    // Sparse files: the sizes cost no disk.
    const std::pair<const char*, std::uintmax_t> files[] = {{"four.bin", (std::uintmax_t{4} << 30) + 1000},
                                                            {"three.bin", std::uintmax_t{3} << 30},
                                                            {"small.bin", 1000}};
    for (const auto& [name, size] : files) {
        WriteText(d / name, "");
        fs::resize_file(d / name, size);
    }
    l.Make();
    EXPECT_EQ(U8(l.rows[u"three.bin"].SubItems[3]), "3221225472");
    EXPECT_EQ(U8(l.rows[u"four.bin"].SubItems[3]), "4294968296");
    EXPECT_EQ(U8(l.rows[u"small.bin"].SubItems[3]), "1000");
    std::vector<TFileRow> rows;
    for (const auto& [name, row] : l.rows)
        rows.push_back(row);
    std::sort(rows.begin(), rows.end(),
              [](const TFileRow& a, const TFileRow& b) { return FileRowCompare(a, b, 4, 0) < 0; });
    std::vector<std::string> order;
    for (const TFileRow& row : rows)
        order.push_back(U8(row.Caption));
    EXPECT_EQ(order, (std::vector<std::string>{"small.bin", "three.bin", "four.bin"}));
}

TEST(FileList, RealSamplesOfEveryKind) {
    const fs::path samples = SamplesDir();
    if (!fs::is_directory(samples / "jww") || !fs::is_directory(samples / "jws") ||
        !fs::is_directory(samples / "jwk"))
        GTEST_SKIP() << "no samples in " << samples;
    Listing l;
    const fs::path& d = l.dir.path();
    fs::copy_file(samples / "jww" / "Test1.jww", d / "Test1.jww");
    fs::copy_file(samples / "jww" / "non_block.jww", d / "non_block.bk2");
    fs::copy_file(samples / "jws" / "IL40.jws", d / "IL40.jws");
    fs::copy_file(samples / "jwk" / "B-KIT.JWK", d / "B-KIT.JWK");
    l.Make();
    EXPECT_EQ(l.Probe(u"Test1.jww"),
              (std::pair<std::string, std::string>{"600", "日影図ＴＥＳＴ用データ（陸屋根）"}));
    EXPECT_EQ(l.Probe(u"non_block.bk2").first, "700");
    EXPECT_EQ(l.Probe(u"IL40.jws"), (std::pair<std::string, std::string>{"351", ""}));
    EXPECT_EQ(l.Probe(u"B-KIT.JWK"), (std::pair<std::string, std::string>{"DOS", "押入建具準備"}));

    const TFileRow& row = l.rows[u"Test1.jww"];
    EXPECT_EQ(U8(row.SubItems[0]), ".jww");
    EXPECT_EQ(U8(row.SubItems[3]), std::to_string(fs::file_size(d / "Test1.jww")));
    EXPECT_TRUE(std::regex_match(U8(row.SubItems[2]), std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d)")))
        << U8(row.SubItems[2]);
}

// The probe reads a drawing's first bytes once and goes back to the file only when the header
// runs past them: every header end around that read, and files cut inside the header, must
// list exactly what FileCheck and FileHeaderIn say of them.
TEST(FileList, HeadersAroundTheFirstReadProbeAsTheFileDoes) {
    Listing l;
    const fs::path& d = l.dir.path();
    // Where the header ends with an empty memo; each memo byte (under 255) moves it by one.
    WriteMemoDrawing(d / "empty.jww", u"", 700);
    // An empty version 700 drawing ends its header with the entity and block counts (two bytes
    // each) and the image count (four) after it; a long memo takes a 3-byte length.
    ASSERT_TRUE(TJwwData().FileHeaderIn(d / "empty.jww"));
    const std::size_t base = static_cast<std::size_t>(fs::file_size(d / "empty.jww")) - 8 + 2;
    ASSERT_LT(base, TFileLister::kHeadBytes);

    const std::size_t head = TFileLister::kHeadBytes;
    std::map<std::string, std::u16string> memos;
    for (const auto& [name, end] : std::vector<std::pair<std::string, std::size_t>>{
             {"before.jww", head - 1}, {"at.jww", head}, {"after.jww", head + 1}, {"far.jww", head + 20000}})
        memos[name] = std::u16string(end - base, u'm');
    memos["japanese.jww"] = std::u16string(20000, u'図'); // 40000 bytes in code page 932
    for (const auto& [name, memo] : memos) {
        TJwwData doc;
        MakeEmptyDrawing(doc, 700);
        doc.Enthd.strMemo = memo;
        // The header's last number, with a high byte that a partial read would lose.
        doc.Enthd.adMojiKijunZureY2 = 1.5;
        ASSERT_TRUE(doc.FileOut(d / name, 700)) << doc.LastError().Text;
    }
    // Cut inside the header: after the first read, and within it.
    auto cut = [&](const std::string& from, const std::string& to, std::size_t size) {
        std::vector<unsigned char> bytes = ReadAll(d / from);
        bytes.resize(size);
        WriteAll(d / to, bytes);
    };
    cut("far.jww", "cut-late.jww", head + 100);
    cut("before.jww", "cut-early.jww", head - 100);
    l.Make();

    for (const auto& [name, memo] : memos)
        EXPECT_EQ(l.Probe(Utf8ToUtf16(name)), (std::pair<std::string, std::string>{"700", U8(memo)})) << name;
    // The document keeps the whole header of the file probed, its last number too.
    for (const auto& [name, memo] : memos) {
        std::u16string version, memoText;
        l.lister.FileInfoGet(d / name, version, memoText);
        TJwwData direct;
        ASSERT_TRUE(direct.FileHeaderIn(d / name));
        EXPECT_EQ(DocumentToJson(l.docs.JWW), DocumentToJson(direct)) << name;
    }
    for (const char* name : {"cut-late.jww", "cut-early.jww"}) {
        TJwwData direct;
        EXPECT_FALSE(direct.FileCheck(d / name) && direct.FileHeaderIn(d / name)) << name;
        EXPECT_EQ(l.Probe(Utf8ToUtf16(name)), (std::pair<std::string, std::string>{"", ""})) << name;
    }
}

// Threads probe a large folder in runs of files, each with documents of its own: the rows,
// their order and the status texts must be those of one thread.
TEST(FileList, ThreadsGiveTheRowsOfOneThread) {
    Listing l;
    const fs::path& d = l.dir.path();
    WriteMemoDrawing(d / "a.jww", u"一階平面図", 600);
    WriteMemoDrawing(d / "b.jww", u"立面図 north", 700);
    WriteJwc(d / "c.jwc", "OLD", "PLAN");
    WriteText(d / "d.txt", "notes");
    const char* kinds[] = {"a.jww", "b.jww", "c.jwc", "d.txt"};
    for (int i = 0; i < 1200; ++i) {
        const std::string kind = kinds[i % 4];
        const std::string ext = i % 8 == 1 ? ".bk3" : kind.substr(1);
        fs::copy_file(d / kind, d / ("f" + std::to_string(i) + ext));
    }
    auto rowsOf = [&](int jobs, RecordingSinks& sinks) {
        std::vector<std::vector<std::u16string>> out;
        const auto made = l.lister.FileListMake(PathText(d), 0, sinks, jobs);
        for (const TFileRow& r : made.value()) {
            out.push_back({r.Caption});
            out.back().insert(out.back().end(), r.SubItems.begin(), r.SubItems.end());
        }
        return out;
    };
    RecordingSinks one, three;
    const auto rows = rowsOf(1, one);
    ASSERT_EQ(rows.size(), 1204u);
    EXPECT_EQ(rowsOf(3, three), rows);
    EXPECT_EQ(three.statusTexts, one.statusTexts);
    std::map<std::u16string, std::pair<std::u16string, std::u16string>> probes;
    for (const auto& r : rows)
        probes[r[0]] = {r[5], r[2]};
    EXPECT_EQ(probes[u"f8.jww"], (std::pair<std::u16string, std::u16string>{u"600", u"一階平面図"}));
    EXPECT_EQ(probes[u"f9.bk3"], (std::pair<std::u16string, std::u16string>{u"700", u"立面図north"}));
    EXPECT_EQ(probes[u"f10.jwc"], (std::pair<std::u16string, std::u16string>{u"DOS", u"OLDPLAN"}));
    EXPECT_EQ(probes[u"f11.txt"], (std::pair<std::u16string, std::u16string>{u"", u""}));
}

TEST(FileList, KindFilterMissingAndEmptyFolders) {
    Listing l;
    const fs::path& d = l.dir.path();
    WriteText(d / "a.jww", "");
    WriteText(d / "B.JWW", "");
    WriteText(d / ".hidden", "");
    WriteText(d / "c.jws", "");
    fs::create_directory(d / "sub.jww");
    l.Make(2);
    EXPECT_EQ(l.count, 2u);
    EXPECT_TRUE(l.rows.count(u"B.JWW"));
    l.Make(0);
    EXPECT_EQ(l.count, 4u);
    EXPECT_TRUE(l.rows.count(u".hidden"));
    EXPECT_FALSE(l.rows.count(u"sub.jww"));
    EXPECT_EQ(FileKindPattern(1), u"*.jw?");
    EXPECT_EQ(FileKindPattern(5), u"*.jwk");
    EXPECT_EQ(FileKindPattern(-1), u"*");
    EXPECT_EQ(FileKindPattern(6), u"*");

    RecordingSinks sinks;
    EXPECT_FALSE(l.lister.FileListMake(PathText(d / "missing"), 0, sinks).has_value());
    EXPECT_EQ(sinks.statusTexts, std::vector<std::u16string>{u"ファイル検索中です"});
    fs::create_directory(d / "empty");
    sinks.statusTexts.clear();
    const auto rows = l.lister.FileListMake(PathText(d / "empty"), 0, sinks);
    ASSERT_TRUE(rows.has_value());
    EXPECT_TRUE(rows->empty());
    EXPECT_EQ(sinks.statusTexts.back(), u"ファイル検索しました（ファイル数：0）");
}

TEST(FileList, SortComparison) {
    auto row = [](const char16_t* name, const char16_t* size, const char16_t* version) {
        TFileRow r;
        r.Caption = name;
        r.SubItems = {u".jww", u"", u"2024/01/02 03:04:05", size, version};
        return r;
    };
    const struct {
        TFileRow a, b;
        int column;
        int ascending; // sign of a against b ascending
    } cases[] = {
        {row(u"a", u"900", u""), row(u"b", u"1200", u""), 4, -1}, // sizes are padded to compare as numbers
        {row(u"a", u"", u"700"), row(u"b", u"", u"DOS"), 5, -1},  // versions compare as text
        {row(u"a", u"", u"1000"), row(u"b", u"", u"700"), 5, -1},
        {row(u"plan", u"", u""), row(u"PLAN", u"", u""), 0, 0}, // a to z fold
        {row(u"ab", u"", u""), row(u"abc", u"", u""), 0, -1},   // a prefix is smaller
        {row(u"_", u"", u""), row(u"a", u"", u""), 0, 1},       // '_' lies between 'Z' and 'a'
        {row(u"ｐ", u"", u""), row(u"Ｐ", u"", u""), 0, 1},     // no folding beyond ASCII
    };
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(FileRowCompare(c.a, c.b, c.column, 0)), c.ascending) << U8(c.a.Column(c.column));
        EXPECT_EQ(sign(FileRowCompare(c.a, c.b, c.column, 1)), -c.ascending) << U8(c.a.Column(c.column));
    }
}

TEST(FileList, HeaderClicksTurnTheDirection) {
    TSortState s;
    EXPECT_EQ(s.Sort1, -1);
    s.ColumnClick(2);
    EXPECT_EQ(s.Sort2, 1) << "the first click sorts descending";
    s.ColumnClick(2);
    EXPECT_EQ(s.Sort2, 0);
    s.ColumnClick(2);
    s.ColumnClick(4);
    EXPECT_EQ(s.Sort1, 4);
    EXPECT_EQ(s.Sort2, 0) << "another column after one click sorts ascending";
}

// Whatever order the directory gives, the rows come by name as Windows lists them: upper-cased
// as Windows folds case, then by code unit; names that differ only in case keep one order.
TEST(FileList, RowsComeInNameOrderAsWindowsListsThem) {
    TempDir dir;
    std::vector<std::u16string> expected = {u"A.txt", u"b.txt", u"Test1.jww", u"Test2.jww",
                                            u"_u.txt", u"ä.txt", u"Ａ.txt"};
    for (const char16_t* name : {u"Test2.jww", u"_u.txt", u"Ａ.txt", u"b.txt", u"Test1.jww", u"ä.txt", u"A.txt"})
        WriteText(dir.path() / PathFromText(name), "");
    // A second spelling, where the file system keeps it apart.
    WriteText(dir.path() / "test1.JWW", "x");
    if (ReadAll(dir.path() / "Test1.jww").empty()) expected.insert(expected.begin() + 3, u"test1.JWW");
    for (const int jobs : {1, 2}) {
        TDocuments documents{fs::path()};
        TFileLister lister(documents);
        RecordingSinks sinks;
        const auto rows = lister.FileListMake(PathText(dir.path()), 0, sinks, jobs);
        ASSERT_TRUE(rows.has_value());
        std::vector<std::u16string> names;
        for (const TFileRow& row : *rows)
            names.push_back(row.Caption);
        EXPECT_EQ(names, expected) << "jobs " << jobs;
    }
}
