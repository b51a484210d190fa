// The streamed conversion against the whole-document read and write: the same bytes for every
// drawing, or the same failure, and memory that does not follow the number of entities.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#ifdef __linux__
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "JwwTestSupport.h"

using namespace tintora;
using namespace tintora::test;
using Bytes = std::vector<unsigned char>;

namespace {

// What the batch does once the header is read: new printer colours, then the version (0: the
// drawing's own) and the string form the drawing asks for, with `extra` output bits.
struct TChoice {
    std::int32_t version = 0;
    std::int32_t extra = 0;
};

std::int32_t Prepare(TJwwData& doc, const TChoice& choice) {
    for (int pen = 1; pen <= 8; ++pen)
        doc.EntCol[static_cast<std::size_t>(pen)].aPrtPenColor = 0x010203 * pen;
    doc.SetFileOutOption((doc.MojiEncode ? 0x20 : 0) | choice.extra);
    return choice.version ? choice.version : doc.Enthd.jwVer;
}

// The document's settings for images: a work folder when there is one, else the list alone.
void UseImages(TJwwData& doc, const std::filesystem::path& folder) {
    doc.BindImageExr = true;
    doc.BindImageExp = !folder.empty();
    doc.BindImageFolder = folder;
}

std::optional<Bytes> Whole(const Bytes& in, const TChoice& choice, const std::filesystem::path& images = {}) {
    TJwwData doc;
    UseImages(doc, images);
    TMemoryStream s(in);
    if (!doc.ReadFrom(s)) return std::nullopt;
    const std::int32_t version = Prepare(doc, choice);
    TMemoryStream out;
    if (!doc.WriteTo(out, version)) return std::nullopt;
    return out.Bytes();
}

std::optional<Bytes> Streamed(const Bytes& in, const TChoice& choice, const std::filesystem::path& images = {}) {
    TJwwData doc;
    UseImages(doc, images);
    TJwwConvertHooks hooks;
    hooks.Prepare = [&](TJwwData& d) { return Prepare(d, choice); };
    Bytes out;
    const TJwwConvertEnd end = doc.ConvertBytes(in, out, hooks);
    if (end != TJwwConvertEnd::Written) {
        EXPECT_TRUE(out.empty());
        return std::nullopt;
    }
    return out;
}

// Both paths on one input: equal bytes, or both failing. Returns the output.
std::optional<Bytes> ExpectSameOutput(const Bytes& in, const TChoice& choice = {},
                                      const std::filesystem::path& images = {}) {
    const auto whole = Whole(in, choice, images);
    const auto streamed = Streamed(in, choice, images);
    EXPECT_EQ(whole.has_value(), streamed.has_value());
    if (whole && streamed) {
        EXPECT_EQ(whole->size(), streamed->size());
        EXPECT_TRUE(*whole == *streamed) << "first difference at byte "
                                         << std::mismatch(whole->begin(), whole->end(), streamed->begin(),
                                                          streamed->end())
                                                    .first -
                                                whole->begin();
    }
    return streamed;
}

Bytes Written(TJwwData& doc, std::int32_t version, std::int32_t option = 0) {
    doc.MakeBlockTree();
    doc.SetFileOutOption(option);
    return WriteToBytes(doc, version);
}

TEntJwwBlockDef& DefineWith(TJwwData& doc, std::uint32_t number, std::initializer_list<std::uint32_t> inserts) {
    TEntJwwBlockDef& def = Define(doc, number, u"部品" + JwwString(1, static_cast<char16_t>(u'0' + number % 10)));
    Add(def, Line(0, 0, number, 1));
    for (std::uint32_t n : inserts)
        Add(def, Insert(n, 1, 2));
    return def;
}

// Every kind of entity with the attributes the writer adjusts, SXF dimensions, texts that need
// the UTF-16 form, image references, and nested, cyclic, unused and duplicate definitions.
void AddMixed(TJwwData& doc, int copies) {
    for (int i = 0; i < copies; ++i) {
        const double x = i * 10.0;
        Add(doc, Line(x, 0, x + 5, 5, Attr(44, 200)));
        Add(doc, TEntJwwEnko{Attr(2, 3), x, 1, 4, 0, 3.14, 0.1, 1, 0});
        Add(doc, TEntJwwTen{Attr(100, 2), x, 2, 0, 7, 0.5, 2.0});
        Add(doc, TEntJwwTen{Attr(7, 2), x, 3, 1, 0, 0, 1});
        Add(doc, Text(u"平面図 ^mNo." + JwwString(1, static_cast<char16_t>(u'0' + i % 10)), Attr(0, 120)));
        Add(doc, Text(u"Ω≒①㈱ 𠮷", Attr(3, 4)));
        Add(doc, Text(u"^@BM%temp%photo.jpg,0,0,100,100,0"));
        TEntJwwSunpo d;
        d.att = Attr(1, 105);
        d.Sen = Line(x, 4, x + 100, 4, Attr(1, 105));
        d.Moji = Text(u"1,000");
        d.bSxfMode = static_cast<std::uint16_t>(i % 2);
        d.Ho1 = Line(x, 4, x, 0);
        d.Ho2 = Line(x + 100, 4, x + 100, 0);
        d.Te1 = TEntJwwTen{Attr(), x, 4, 0, 0, 0, 1};
        d.Kt2 = TEntJwwTen{Attr(100), x, 5, 0, 3, 0, 1};
        Add(doc, d);
        TEntJwwSolid solid{Attr(1, 10), x, 6, x + 1, 6, x + 1, 7, x, 7, 0x00AABBCC};
        Add(doc, solid);
        Add(doc, TEntJwwSolid{Attr(1, 300), x, 8, x + 1, 8, x + 1, 9, x, 9, 0});
        Add(doc, Insert(i % 2 ? 12 : 9, x, 10));
        Add(doc, Insert(77, x, 11)); // no definition: written as 0
    }
    DefineWith(doc, 5, {});       // unused
    DefineWith(doc, 9, {30});     // inserts a definition that comes later
    DefineWith(doc, 9, {});       // a duplicate number: never used
    DefineWith(doc, 12, {40});    // a cycle through 40
    DefineWith(doc, 30, {});
    DefineWith(doc, 40, {12});
    Add(doc.EntBlockDef.back(), Text(u"^@BM%temp%inner.png,0,0,1,1,0"));
}

Bytes MixedDrawing(std::int32_t version, std::int32_t option, int copies = 3) {
    TJwwData doc;
    MakeEmptyDrawing(doc, version);
    AddMixed(doc, copies);
    return Written(doc, version, option);
}

TEST(StreamConvert, EverySampleDrawingGivesTheWholeDocumentsBytes) {
    const auto samples = SampleDrawings();
    SKIP_WITHOUT_SAMPLES(samples);
    TempDir dir;
    for (const auto& path : samples) {
        const Bytes in = ReadAll(path);
        for (std::int32_t version : {0, 300, 351, 419, 600, 700}) {
            for (std::int32_t extra : {0, 0x09}) {
                SCOPED_TRACE(path.filename().string() + " as " + std::to_string(version) + " bits " +
                             std::to_string(extra));
                EXPECT_TRUE(ExpectSameOutput(in, {version, extra}, dir.path()).has_value());
            }
        }
    }
}

TEST(StreamConvert, GeneratedDrawingsOfEveryVersionAndStringForm) {
    for (std::int32_t version : {220, 230, 300, 350, 351, 419, 420, 600, 700}) {
        for (std::int32_t option : {0, 0x20}) {
            const Bytes in = MixedDrawing(version, option);
            for (std::int32_t out : {0, 350, 419, 700}) {
                SCOPED_TRACE("version " + std::to_string(version) + " option " + std::to_string(option) +
                             " written as " + std::to_string(out));
                EXPECT_TRUE(ExpectSameOutput(in, {out, 0}).has_value());
            }
        }
    }
}

// The insertions' numbers of a written drawing, main list first, then each definition's.
std::vector<std::uint32_t> InsertNumbers(const Bytes& bytes) {
    TJwwData doc;
    EXPECT_TRUE(ReadFromBytes(doc, bytes)) << doc.LastError().Text;
    std::vector<std::uint32_t> out;
    for (const auto& b : doc.EntBlock)
        out.push_back(Val(b.nNumber));
    for (const auto& def : doc.EntBlockDef) {
        out.push_back(1000 + Val(def.nNumber));
        for (const auto& b : def.mBlock)
            out.push_back(Val(b.nNumber));
    }
    return out;
}

TEST(StreamConvert, InsertionNumbersArePatchedToTheRenumberedDefinitions) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> mainInserts;
        std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> defs;
        std::vector<std::uint32_t> expected; // as InsertNumbers gives them
    };
    const std::vector<Case> cases = {
        {"all used, in order: nothing to patch", {0, 1}, {{0, {}}, {1, {}}}, {0, 1, 1000, 1001}},
        {"unused and duplicate numbers", {12, 9}, {{5, {}}, {9, {}}, {9, {}}, {12, {}}}, {1, 0, 1000, 1001}},
        {"nested, the inner one defined later", {7}, {{7, {3}}, {3, {}}}, {0, 1000, 1, 1001}},
        {"cyclic", {20}, {{4, {}}, {10, {20}}, {20, {10}}}, {1, 1000, 1, 1001, 0}},
        {"no definition matches", {55, 2}, {{2, {}}}, {0, 0, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TJwwData doc;
        MakeEmptyDrawing(doc, 600);
        Add(doc, Line(0, 0, 1, 1));
        for (std::uint32_t n : c.mainInserts)
            Add(doc, Insert(n));
        for (const auto& [number, inserts] : c.defs) {
            TEntJwwBlockDef& def = Define(doc, number, u"b");
            for (std::uint32_t n : inserts)
                Add(def, Insert(n));
        }
        const auto out = ExpectSameOutput(Written(doc, 600));
        ASSERT_TRUE(out);
        EXPECT_EQ(InsertNumbers(*out), c.expected);
    }
}

// Header and main list in the byte form, then the definitions with their strings in UTF-16:
// the form of the output's first strings depends on what comes last.
TEST(StreamConvert, AStringInTheUtf16FormMetLateGivesTheUtf16FormThroughout) {
    TJwwData doc;
    MakeEmptyDrawing(doc, 600);
    AddMixed(doc, 2);
    doc.MakeBlockTree();
    TMemoryStream s;
    TJwwWriter writer(doc);
    TJwwTagState tags;
    writer.WriteHeaderSection(s, 600);
    writer.WriteEntityList(s, 600, tags);
    doc.SetFileOutOption(0x20);
    writer.WriteBlockDefList(s, 600, tags);

    TJwwData check;
    ASSERT_TRUE(ReadFromBytes(check, s.Bytes()));
    ASSERT_TRUE(check.MojiEncode);
    const auto out = ExpectSameOutput(s.Bytes());
    ASSERT_TRUE(out);
    const unsigned char marker[] = {0xFF, 0xFE, 0xFF};
    const auto firstUtf16 = std::search(out->begin(), out->end(), std::begin(marker), std::end(marker));
    EXPECT_LT(firstUtf16 - out->begin(), 2000) << "the memo, near the start, is in the UTF-16 form";
}

// Dimensions of a drawing of version 420 or later written for an older version become seven
// objects each, after the list's count word has gone out.
TEST(StreamConvert, ListCountPatchedOrRewrittenWhenDimensionsSplit) {
    struct Case {
        const char* name;
        int lines;
        int sxfDimensions;
    };
    for (const Case& c : {Case{"the count keeps its width", 100, 2}, Case{"the count needs a wider form", 65530, 1},
                          Case{"the wide form from the start", 70000, 3}}) {
        SCOPED_TRACE(c.name);
        TJwwData doc;
        MakeEmptyDrawing(doc, 600);
        for (int i = 0; i < c.lines; ++i)
            Add(doc, Line(i, 0, i, 1));
        for (int i = 0; i < c.sxfDimensions; ++i) {
            TEntJwwSunpo d;
            d.Moji = Text(u"10");
            d.bSxfMode = 1;
            Add(doc, d);
        }
        const auto out = ExpectSameOutput(Written(doc, 600), {419, 0});
        ASSERT_TRUE(out);
        TJwwData back;
        ASSERT_TRUE(ReadFromBytes(back, *out));
        EXPECT_EQ(back.Enthd.n1, c.lines + 7 * c.sxfDimensions);
    }
}

// Past 32,766 objects a class first met takes the long tag; past 65,534 the count its long form.
TEST(StreamConvert, MoreThan65535EntitiesAndTheLongTagForms) {
    TJwwData doc;
    MakeEmptyDrawing(doc, 700);
    for (int i = 0; i < 90000; ++i)
        Add(doc, Line(i, 0, i, 1));
    Add(doc, Text(u"後の文字"));
    Add(doc, TEntJwwEnko{Attr(), 0, 0, 1, 0, 1, 0, 1, 0});
    Add(doc, Insert(8));
    DefineWith(doc, 8, {});
    const Bytes in = Written(doc, 700);
    const auto out = ExpectSameOutput(in);
    ASSERT_TRUE(out);
    TJwwData back;
    ASSERT_TRUE(ReadFromBytes(back, *out));
    EXPECT_EQ(back.Enthd.n1, 90003);
    EXPECT_EQ(Val(back.EntBlock[0].nNumber), 0u);

    // The same through files: the number patched in a file of several megabytes, written
    // partly by the second thread, and no temporary file left beside the output.
    TempDir dir;
    WriteAll(dir.path() / "in.jww", in);
    TJwwData conv;
    TJwwConvertHooks hooks;
    hooks.Prepare = [](TJwwData& d) { return Prepare(d, {}); };
    ASSERT_EQ(conv.FileConvert(dir.path() / "in.jww", dir.path() / "out.jww", hooks), TJwwConvertEnd::Written)
        << conv.LastError().Text;
    EXPECT_TRUE(ReadAll(dir.path() / "out.jww") == *out);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2);
}

TEST(StreamConvert, ADrawingCutShortFailsAsTheWholeReadAndLeavesNoOutput) {
    TJwwData doc;
    MakeEmptyDrawing(doc, 600);
    AddMixed(doc, 20);
    const Bytes in = Written(doc, 600);
    // Where the definitions begin: the size of the same drawing without them.
    TJwwData noDefs;
    MakeEmptyDrawing(noDefs, 600);
    AddMixed(noDefs, 20);
    noDefs.EntBlockDef.clear();
    noDefs.EntBlockDefN = noDefs.Enthd.n2 = 0;
    const std::size_t defsAt = Written(noDefs, 600).size() - 2;
    ASSERT_LT(defsAt, in.size());

    TempDir dir;
    const std::vector<unsigned char> previous = {'o', 'l', 'd'};
    WriteAll(dir.path() / "out.jww", previous);
    for (std::size_t cut : {defsAt / 2, defsAt - 1, defsAt + 10, in.size() - 1}) {
        SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(in.size()));
        const Bytes damaged(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(Whole(damaged, {}));
        EXPECT_FALSE(Streamed(damaged, {}));

        WriteAll(dir.path() / "in.jww", damaged);
        TJwwData conv;
        TJwwData whole;
        EXPECT_EQ(conv.FileConvert(dir.path() / "in.jww", dir.path() / "out.jww", {}), TJwwConvertEnd::ReadFailed);
        EXPECT_FALSE(whole.FileIn(dir.path() / "in.jww"));
        EXPECT_EQ(conv.LastError().Text, whole.LastError().Text);
        EXPECT_EQ(conv.LastError().Offset, whole.LastError().Offset);
        EXPECT_TRUE(ReadAll(dir.path() / "out.jww") == previous) << "the output before stays as it was";
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2) << "no temporary file";
    }
}

TEST(StreamConvert, ImagesGoOutAsTheWholeDocumentWritesThemOrNotAtAll) {
    TempDir source;
    TJwwData doc;
    MakeEmptyDrawing(doc, 700);
    AddMixed(doc, 2); // inner.png is referred to only from a definition
    UseImages(doc, source.path());
    for (const char* name : {"photo.jpg.gz", "inner.png", "unused.png"}) {
        WriteAll(source.path() / name, Bytes(5000, static_cast<unsigned char>(name[0])));
        doc.BindImage.push_back({JwwString(name, name + std::strlen(name)), 5000, false});
    }
    doc.BindImageN = 3;
    const Bytes in = Written(doc, 700);

    TempDir work;
    const auto out = ExpectSameOutput(in, {}, work.path());
    ASSERT_TRUE(out);
    TJwwData back;
    UseImages(back, {});
    ASSERT_TRUE(ReadFromBytes(back, *out));
    ASSERT_EQ(back.BindImageN, 2) << "the images a text refers to, from the main list or a definition";

    // A caller that finds the images wanting stops the conversion: nothing comes out.
    TempDir dir;
    WriteAll(dir.path() / "in.jww", in);
    TJwwData conv;
    UseImages(conv, work.path());
    TJwwConvertHooks hooks;
    hooks.Finish = [](TJwwData& d) { return d.BindImageReferenced() == std::vector<bool>{true, true, true}; };
    EXPECT_EQ(conv.FileConvert(dir.path() / "in.jww", dir.path() / "out.jww", hooks), TJwwConvertEnd::Declined);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.jww"));
}

#ifdef __linux__
// The peak resident memory of converting a drawing file in a child process, beyond what the
// child held when it began.
long PeakGrowthKb(const std::filesystem::path& in, const std::filesystem::path& out, bool streamed) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        auto status = [](const char* key) {
            std::ifstream f("/proc/self/status");
            for (std::string line; std::getline(f, line);)
                if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
            return -1L;
        };
        // Resets the peak to what is resident now.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long start = status("VmRSS:");
        long growth = -1;
        {
            TJwwData doc;
            const bool ok = streamed ? doc.FileConvert(in, out, {}) == TJwwConvertEnd::Written
                                     : doc.FileIn(in) && doc.FileOut(out, doc.Enthd.jwVer);
            if (ok) growth = status("VmHWM:") - start;
        }
        (void)!write(pipeEnds[1], &growth, sizeof growth);
        _exit(0);
    }
    close(pipeEnds[1]);
    long growth = -1;
    if (pid < 0 || read(pipeEnds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    close(pipeEnds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return growth;
}

TEST(StreamConvertMemory, PeakGrowsLittleWhenTheEntitiesGrowTenfold) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer keeps freed memory in quarantine: resident memory follows what was freed";
#endif
    TempDir dir;
    for (int copies : {1500, 15000}) {
        TJwwData doc;
        MakeEmptyDrawing(doc, 700);
        AddMixed(doc, copies); // 13 objects each
        WriteAll(dir.path() / ("in" + std::to_string(copies) + ".jww"), Written(doc, 700));
    }
    const long small = PeakGrowthKb(dir.path() / "in1500.jww", dir.path() / "out.jww", true);
    const long large = PeakGrowthKb(dir.path() / "in15000.jww", dir.path() / "out.jww", true);
    const long largeWhole = PeakGrowthKb(dir.path() / "in15000.jww", dir.path() / "out.jww", false);
    ASSERT_GE(small, 0);
    ASSERT_GE(large, 0);
    ASSERT_GE(largeWhole, 0);
    EXPECT_LT(large - small, 3 * 1024) << small << " KiB for 19,500 entities, " << large << " KiB for 195,000";
    // The measure sees a drawing held whole: it is not blind to growth.
    EXPECT_GT(largeWhole - large, 10 * 1024) << largeWhole << " KiB held whole";
    std::printf("peak growth: %ld KiB, %ld KiB streamed, %ld KiB whole\n", small, large, largeWhole);
}
#endif

} // namespace
