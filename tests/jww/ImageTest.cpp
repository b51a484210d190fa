/*
 * Checks how images travel inside a version 700 drawing and how their work files are created,
 * named, packed and removed. A drawing lists its images in BindImage, while their bytes lie as
 * files in BindImageFolder; writing gathers the files of images that a text refers to, and reading
 * puts them into the reader's folder. The folder and the two switches therefore have to be set
 * before a read. Several tests replace the image section at the end of the written bytes with one
 * built by hand, to reach counts, names and sizes that the writer does not produce.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include "JwwTestSupport.h"

using namespace tintora;
using namespace tintora::test;
using Bytes = std::vector<unsigned char>;

namespace {

// Gives the same bytes on each run, so files can be compared exactly. With seed 3 the first bytes
// are 3 >> 3 = 0, 34 >> 3 = 4 and 65 >> 3 = 8.
Bytes Pattern(std::size_t n, unsigned seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>((i * 31 + seed) >> 3);
    return b;
}

// A version 700 drawing carrying images whose work files are in `folder`.
struct ImageDrawing {
    TJwwData doc;
    explicit ImageDrawing(const std::filesystem::path& folder) {
        MakeEmptyDrawing(doc, 700);
        doc.BindImageExp = doc.BindImageExr = true;
        doc.BindImageFolder = folder;
    }
    // Adds the list entry and the work file behind it, and keeps BindImageN equal to the list
    // size. The folder must be set by then, because the work path is built from it. Without data
    // or a usable name only the entry is made.
    void Carry(const JwwString& name, const Bytes& data) {
        doc.BindImage.push_back({name, static_cast<std::int32_t>(data.size()), false});
        doc.BindImageN = static_cast<std::int32_t>(doc.BindImage.size());
        if (auto work = doc.BindImageWorkFile(doc.BindImage.back()); work && !data.empty())
            WriteAll(*work, data);
    }
};

TEST(Images, OnlyReferencedImagesTravelAndTheirBytesStayExact) {
    TempDir a, b;
    ImageDrawing in(a.path());
    const Bytes inBlock = Pattern(5000, 1), unused = Pattern(3000, 2), main = Pattern(2048 * 3, 3);
    in.Carry(u"inblock.png.gz", inBlock);
    in.Carry(u"unused.jpg.gz", unused);
    in.Carry(u"PHOTO.JPG.GZ", main);
    in.Carry(u"empty.png", {});
    // One image is referred to only from a definition that nothing uses: it still travels.
    Add(Define(in.doc, 1, u"dropped"), Text(u"^@BM%temp%inblock.png,0,0,10,10"));
    Add(in.doc, Text(u"^@BM%temp%photo.jpg,0,0,100,100")); // case and the ".gz" tail do not matter
    Add(in.doc, Text(u"^@BM%temp%empty.png,1"));           // no data: no work file, not written
    Add(in.doc, Text(u"^@BM%temp%unused.jpg"));            // no comma: marks nothing
    in.doc.MakeBlockTree();
    const Bytes bytes = WriteToBytes(in.doc, 700);

    TJwwData back;
    back.BindImageExp = back.BindImageExr = true;
    back.BindImageFolder = b.path();
    ASSERT_TRUE(ReadFromBytes(back, bytes)) << back.LastError().Text;
    // Two of the four entries remain, in list order. Their stored names keep the capitals and the
    // .gz tail, though the texts name them without.
    ASSERT_EQ(back.BindImageN, 2);
    EXPECT_EQ(back.BindImage[0].Fname, u"inblock.png.gz");
    EXPECT_EQ(back.BindImage[1].Fname, u"PHOTO.JPG.GZ");
    EXPECT_EQ(back.BindImage[1].Fsize, static_cast<std::int32_t>(main.size()));
    EXPECT_EQ(ReadAll(b.path() / "inblock.png.gz"), inBlock);
    EXPECT_EQ(ReadAll(b.path() / "PHOTO.JPG.GZ"), main);
    EXPECT_FALSE(std::filesystem::exists(b.path() / "unused.jpg.gz"));
    // The unused definition itself was not written, although the image its text names was.
    EXPECT_EQ(back.EntBlockDefN, 0);

    // Removing the work files leaves the folder empty.
    back.BindImageDeleteGzFile();
    back.BindImageDeleteNonGzFile();
    EXPECT_TRUE(std::filesystem::is_empty(b.path()));
}

TEST(Images, SectionFollowsTheVersionAndTheSwitches) {
    TempDir a, b;
    ImageDrawing in(a.path());
    in.Carry(u"p.png", Pattern(100, 4));
    Add(in.doc, Text(u"^@BM%temp%p.png,1"));
    in.doc.MakeBlockTree();
    const Bytes v700 = WriteToBytes(in.doc, 700);
    const Bytes v699 = WriteToBytes(in.doc, 699);
    // The section adds 114 bytes: the name p.png takes a length byte and five characters, which
    // makes the 6.
    EXPECT_EQ(v700.size(), v699.size() + 4 + 6 + 4 + 100); // count, name, size and data
    // Neither switch: the section is not read, and it is written with the count 0.
    TJwwData plain;
    ASSERT_TRUE(ReadFromBytes(plain, v700));
    EXPECT_EQ(plain.BindImageN, 0);
    // The section is the last part of the file, so its count is the last four bytes. An image
    // skipped on reading is thus lost when the drawing is saved again.
    const Bytes rewritten = WriteToBytes(plain, 700);
    EXPECT_EQ(Bytes(rewritten.end() - 4, rewritten.end()), Bytes({0, 0, 0, 0}));
    // Only the list: names and sizes, no work files.
    TJwwData listed;
    // BindImageExr alone fills the list; the work files need BindImageExp as well.
    listed.BindImageExr = true;
    listed.BindImageFolder = b.path();
    ASSERT_TRUE(ReadFromBytes(listed, v700));
    ASSERT_EQ(listed.BindImageN, 1);
    EXPECT_EQ(listed.BindImage[0].Fsize, 100);
    EXPECT_TRUE(std::filesystem::is_empty(b.path()));
}

TEST(Images, WorkFilesStayInsideTheWorkFolder) {
    TempDir dir;
    TJwwData doc;
    doc.BindImageFolder = dir.path();
    // Only the part after the last slash, backslash or drive colon is used, and nullptr marks
    // names that must give no path. Device names are refused in either case and with an extension,
    // but only as whole names: COM1.png is refused and COM10.png is not.
    const std::pair<JwwString, const char*> cases[] = {
        {u"photo.jpg.gz", "photo.jpg.gz"},
        {u"../x", "x"},
        {u"a/../../x", "x"},
        {u"C:\\x", "x"},
        {u"\\\\server\\share\\x", "x"},
        {u"/etc/x", "x"},
        {u"C:x", "x"},
        {u"..", nullptr},
        {u"a/..", nullptr},
        {u".", nullptr},
        {u"", nullptr},
        {u"dir/", nullptr},
        {u"a\u0001b", nullptr},
        {u"CON", nullptr},
        {u"nul.txt", nullptr},
        {u"COM1.png", nullptr},
        {u"lpt9", nullptr},
        {u"CONSOLE.png", "CONSOLE.png"},
        {u"COM10.png", "COM10.png"},
    };
    for (const auto& [name, expected] : cases) {
        const auto work = doc.BindImageWorkFile({name, 1, false});
        if (!expected) {
            EXPECT_FALSE(work.has_value()) << std::string(name.begin(), name.end());
        } else {
            ASSERT_TRUE(work.has_value()) << expected;
            EXPECT_EQ(*work, dir.path() / expected);
        }
    }
    // Joined to an empty folder, even a good name would point into the current directory, so no
    // path is given.
    doc.BindImageFolder.clear();
    EXPECT_FALSE(doc.BindImageWorkFile({u"photo.jpg", 1, false}).has_value());
}

TEST(Images, HostileNamesInAFileNeverLeaveTheWorkFolder) {
    TempDir outside;
    // The work folder lies one level below the victim file, so a name like ../victim taken
    // literally would hit that file.
    const std::filesystem::path work = outside.path() / "work";
    std::filesystem::create_directories(work);
    WriteAll(outside.path() / "victim", Bytes{'o', 'k'});
    // Build the section by hand: names a writer would never produce.
    TJwwData doc;
    MakeEmptyDrawing(doc, 700);
    Bytes bytes = WriteToBytes(doc, 700);
    // Cuts off the zero count that ends a drawing without images, so that a new section can take
    // its place.
    bytes.resize(bytes.size() - 4);
    const std::vector<std::string> names{"../victim", "..", "CON", "x/../../victim"};
    const std::int32_t count = static_cast<std::int32_t>(names.size());
    bytes.insert(bytes.end(), reinterpret_cast<const unsigned char*>(&count),
                 reinterpret_cast<const unsigned char*>(&count) + 4);
    for (const auto& name : names) {
        // A name is stored as one length byte and its characters, followed by a four-byte size and
        // the data.
        bytes.push_back(static_cast<unsigned char>(name.size()));
        bytes.insert(bytes.end(), name.begin(), name.end());
        const std::int32_t size = 3;
        bytes.insert(bytes.end(), reinterpret_cast<const unsigned char*>(&size),
                     reinterpret_cast<const unsigned char*>(&size) + 4);
        bytes.insert(bytes.end(), {'b', 'a', 'd'});
    }
    TJwwData back;
    back.BindImageExp = back.BindImageExr = true;
    back.BindImageFolder = work;
    ASSERT_TRUE(ReadFromBytes(back, bytes));
    // Entries whose name gives no work file stay in the list, and their three bytes are passed
    // over, or the next record would be read from the wrong place.
    EXPECT_EQ(back.BindImageN, 4);
    EXPECT_EQ(ReadAll(outside.path() / "victim"), Bytes({'o', 'k'}));
    // The first and the last name both reduce to victim, so they share this one file.
    EXPECT_EQ(ReadAll(work / "victim"), Bytes({'b', 'a', 'd'}));
    back.BindImageDeleteGzFile();
    back.BindImageDeleteNonGzFile();
    // Deleting has to reduce the names in the same way as reading, or it would remove the file
    // outside.
    EXPECT_TRUE(std::filesystem::exists(outside.path() / "victim"));
}

TEST(Images, LyingCountEndsWithTheFile) {
    TJwwData doc;
    MakeEmptyDrawing(doc, 700);
    Bytes bytes = WriteToBytes(doc, 700);
    bytes.resize(bytes.size() - 4);
    bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0x7F}); // two billion images, none there
    TempDir dir;
    TJwwData back;
    back.BindImageExp = back.BindImageExr = true;
    back.BindImageFolder = dir.path();
    EXPECT_FALSE(ReadFromBytes(back, bytes));
    // The list must not keep the claimed count of 2147483647 after the failed read, since later
    // loops would run over entries that do not exist.
    EXPECT_EQ(back.BindImageN, 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Images, ANegativeSizeReferredToIsWrittenBackWithSizeZero) {
    TJwwData doc;
    MakeEmptyDrawing(doc, 700);
    Add(doc, Text(u"^@BM%temp%neg.png,0,0,10,10"));
    doc.MakeBlockTree();
    Bytes bytes = WriteToBytes(doc, 700);
    bytes.resize(bytes.size() - 4);
    // neg.png with size -5 and no bytes, then p.png with three bytes that no text refers to.
    bytes.insert(bytes.end(), {2, 0, 0, 0, 7, 'n', 'e', 'g', '.', 'p', 'n', 'g', 0xFB, 0xFF, 0xFF, 0xFF});
    bytes.insert(bytes.end(), {5, 'p', '.', 'p', 'n', 'g', 3, 0, 0, 0, 'a', 'b', 'c'});
    TempDir a, b;
    TJwwData in;
    in.BindImageExp = in.BindImageExr = true;
    in.BindImageFolder = a.path();
    ASSERT_TRUE(ReadFromBytes(in, bytes)) << in.LastError().Text;
    ASSERT_EQ(in.BindImageN, 2);
    EXPECT_EQ(in.BindImage[0].Fsize, -5);
    EXPECT_EQ(ReadAll(a.path() / "p.png"), Bytes({'a', 'b', 'c'})); // the next record is read in place
    const Bytes written = WriteToBytes(in, 700);
    // The 16 bytes are the count 1, the length 7 with seven characters, and the size 0. The entry
    // p.png is gone because no text names it.
    EXPECT_EQ(Bytes(written.end() - 16, written.end()),
              Bytes({1, 0, 0, 0, 7, 'n', 'e', 'g', '.', 'p', 'n', 'g', 0, 0, 0, 0}));
    TJwwData back;
    back.BindImageExp = back.BindImageExr = true;
    back.BindImageFolder = b.path();
    ASSERT_TRUE(ReadFromBytes(back, written));
    ASSERT_EQ(back.BindImageN, 1);
    EXPECT_EQ(back.BindImage[0].Fname, u"neg.png");
    EXPECT_EQ(back.BindImage[0].Fsize, 0);
}

TEST(Images, ExplodeAndPackAreInverse) {
    TempDir dir;
    ImageDrawing in(dir.path());
    const Bytes plain = Pattern(10000, 5);
    // A gzip file made by zlib directly.
    const std::filesystem::path gz = dir.path() / "a.png.gz";
#ifdef _WIN32
    gzFile f = gzopen_w(gz.c_str(), "wb");
#else
    gzFile f = gzopen(gz.c_str(), "wb");
#endif
    ASSERT_NE(f, nullptr);
    gzwrite(f, plain.data(), static_cast<unsigned>(plain.size()));
    gzclose(f);
    // The file already exists, so the entry is added directly; Carry would overwrite it. The Carry
    // call that follows sets BindImageN to 2, which covers this entry too.
    in.doc.BindImage.push_back({u"a.png.gz", 1, false});
    in.Carry(u"b.png", plain);
    in.doc.BindImageExplode();
    EXPECT_EQ(ReadAll(dir.path() / "a.png"), plain);
    in.doc.BindImagePack();
    EXPECT_EQ(in.doc.BindImage[1].Fname, u"b.png.gz");
    // Without the plain file the next BindImageExplode has to rebuild it from the packed one;
    // otherwise the last check could pass on the file that Carry wrote.
    std::filesystem::remove(dir.path() / "b.png");
    in.doc.BindImageExplode();
    EXPECT_EQ(ReadAll(dir.path() / "b.png"), plain);
}

} // namespace
