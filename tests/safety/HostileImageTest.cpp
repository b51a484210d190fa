// Drawings whose embedded images carry hostile names, converted by the batch: nothing
// outside the work folder and the output folder is created, read or deleted.

#include "SafetySupport.h"
#include "Documents.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;

namespace {

using O = TConvertOutcome;

// One stored image name and what the batch must make of it. Where the outcome is ImageLost no
// output is read back, so kept stays empty.
struct THostileCase {
    std::string name; // as stored in the drawing
    std::string kept; // as read back from the output
    O outcome;
};

// The position in this table ties a test together: case 3, "../x", becomes h3.jww, carries the
// bytes IMAGE-DATA-3 and is checked against outcome 3.
const std::vector<THostileCase>& HostileCases() {
    static const std::vector<THostileCase> cases = {
        {"..", "", O::ImageLost},
        {".", "", O::ImageLost},
        {"dir/", "", O::ImageLost},
        {"../x", "../x", O::Converted},
        {"a/../../x", "a/../../x", O::Converted},
        {"..\\..\\x", "..\\..\\x", O::Converted},
        {"C:\\x", "C:\\x", O::Converted},
        {"C:x", "C:x", O::Converted},
        {"\\\\server\\share\\x", "\\\\server\\share\\x", O::Converted},
        {"/etc/x", "/etc/x", O::Converted},
        {"/tmp/x", "/tmp/x", O::Converted},
        {"tab\tx", "tabx", O::Converted}, // control characters are dropped as the name is read
        {"del\x7fx", "", O::ImageLost},
        {"CON", "", O::ImageLost},
        {"nul.txt", "", O::ImageLost},
        {"COM1.png", "", O::ImageLost},
        {"lpt9", "", O::ImageLost},
        {"aux .gz", "", O::ImageLost},
    };
    return cases;
}

// The bytes differ from case to case, so an image delivered under another case's name shows up as
// wrong content.
Bytes ImageData(std::size_t i) {
    const std::string text = "IMAGE-DATA-" + std::to_string(i);
    return Bytes(text.begin(), text.end());
}

} // namespace

// Converts all the cases in one batch, then checks the outcomes, the whole folder tree and the
// files outside it, and last reads each converted drawing back to compare its image name and
// bytes.
TEST(HostileImageNames, NeverReachOutsideTheWorkAndOutputFolders) {
    TempDir dir;
    const fs::path src = dir.path() / "src", out = dir.path() / "out", work = dir.path() / "TEMP";
    fs::create_directories(src);
    fs::create_directories(out);
    // What a name taken as a path would reach from the work folder.
    WriteAll(dir.path() / "x", TextBytes("VICTIM"));
    // With a time two days back, a rewrite during the batch would stand out by its fresh
    // modification time, even if the bytes were the same.
    fs::last_write_time(dir.path() / "x", fs::file_time_type::clock::now() - std::chrono::hours(48));
    const TFileStamp victim = Stamp(dir.path() / "x");
    // These may already exist on the machine running the test, so their presence is recorded now
    // and compared afterwards instead of being expected to be absent.
    const std::vector<fs::path> outside = {"/etc/x", "/tmp/x", fs::temp_directory_path() / "x"};
    std::vector<bool> outsideBefore;
    for (const fs::path& p : outside)
        outsideBefore.push_back(fs::exists(p));

    const auto& cases = HostileCases();
    std::vector<std::u16string> names;
    std::vector<std::string> expectedTree = {"TEMP", "out", "src", "x"};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string file = "h" + std::to_string(i) + ".jww";
        // The drawing refers to its image by the same name it is stored under; case 3 gives
        // "^@BM%temp%../x,0,0,100,100,0".
        const JwwString ref = u"^@BM%temp%" + Utf8ToUtf16(cases[i].name) + u",0,0,100,100,0";
        WriteAll(src / file, DrawingBytes(700, 1, {ref}, {{cases[i].name, ImageData(i)}}));
        names.push_back(Utf8ToUtf16(file));
        expectedTree.push_back("src/" + file);
        // A drawing whose image is lost must leave no output file, so it adds just its source to
        // the expected tree.
        if (cases[i].outcome == O::Converted) expectedTree.push_back("out/" + file);
    }
    // The entries were added in case order, with sources and outputs mixed, and as text "h10.jww"
    // comes before "h2.jww".
    std::sort(expectedTree.begin(), expectedTree.end());

    TDocuments docs(WorkFolderMake(dir.path()));
    // The expected tree names the work folder TEMP, so the test stops here if images would be
    // unpacked anywhere else.
    ASSERT_EQ(docs.JWW.BindImageFolder, work);
    TColorSettings colors;
    TActingSinks sinks;
    TRecordingProgress progress;
    TBatchConverter converter(docs.JWW, colors, sinks, sinks, &progress);
    converter.Run(TextFromPath(src), TextFromPath(out), names);

    // Stops the test on a wrong count, since the loop below indexes outcomes by case number.
    ASSERT_EQ(progress.outcomes.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(progress.outcomes[i], cases[i].outcome) << cases[i].name;
    EXPECT_EQ(Tree(dir.path()), expectedTree) << "nothing created or deleted beside the two folders";
    EXPECT_EQ(Stamp(dir.path() / "x"), victim) << "neither written nor replaced";
    for (std::size_t k = 0; k < outside.size(); ++k)
        EXPECT_EQ(fs::exists(outside[k]), outsideBefore[k]) << outside[k];

    // Each image went out under its stored name with its own bytes, never the victim's.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].outcome != O::Converted) continue;
        SCOPED_TRACE(cases[i].name);
        // A fresh folder for each case keeps an image unpacked by an earlier one from being taken
        // for this one's.
        TempDir readBack;
        TJwwData result;
        result.BindImageExp = result.BindImageExr = true;
        result.BindImageFolder = readBack.path();
        ASSERT_TRUE(result.FileIn(out / ("h" + std::to_string(i) + ".jww"))) << result.LastError().Text;
        ASSERT_EQ(result.BindImage.size(), 1u);
        // Compared with kept rather than name because reading can change it: "tab\tx" comes back
        // as "tabx".
        EXPECT_EQ(result.BindImage[0].Fname, Utf8ToUtf16(cases[i].kept));
        const auto workFile = result.BindImageWorkFile(result.BindImage[0]);
        ASSERT_TRUE(workFile.has_value());
        // The image must lie directly in the folder: "../x" or "/etc/x" joined on as a path would
        // give a different parent.
        EXPECT_EQ(workFile->parent_path(), readBack.path());
        EXPECT_EQ(ReadAll(*workFile), ImageData(i));
        JwwDataFree(result);
    }
}
