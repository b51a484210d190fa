// Paths past 260 characters: the extended form the Windows API is given, and the platform's file
// functions at that depth.

#include <algorithm>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "FileHelpers.h"
#include "LongPath.h"
#include "PlatformTestSupport.h"

using namespace tintora;
using namespace tintora::test;
namespace fs = std::filesystem;

#ifdef _WIN32
// ApiPath makes a path absolute, turns slashes round and resolves the dots before it adds the
// prefix, because Windows takes what follows the prefix literally. A share's two leading
// backslashes become "UNC\", and a closing backslash is kept.
TEST(LongPath, TheApiIsGivenTheExtendedFormOfEveryPath) {
    // Relative paths resolve against the current folder, set here to one every system has.
    wchar_t before[MAX_PATH * 4];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH * 4, before), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\windows"));
    const std::wstring deep = L"C:\\" + std::wstring(120, L'a') + L"\\" + std::wstring(120, L'b') + L"\\plan.jww";
    const struct {
        std::wstring given, api;
    } cases[] = {
        {L"C:\\a\\b.jww", L"\\\\?\\C:\\a\\b.jww"},
        {deep, L"\\\\?\\" + deep},
        {L"C:/a/b/c.jww", L"\\\\?\\C:\\a\\b\\c.jww"},
        {L"C:\\a\\.\\b\\..\\c.jww", L"\\\\?\\C:\\a\\c.jww"},
        {L"C:\\a\\b\\", L"\\\\?\\C:\\a\\b\\"},
        {L"\\\\server\\share\\x\\p.jww", L"\\\\?\\UNC\\server\\share\\x\\p.jww"},
        {L"//server/share/x/../p.jww", L"\\\\?\\UNC\\server\\share\\p.jww"},
        {L"plans\\a.jww", L"\\\\?\\C:\\windows\\plans\\a.jww"},
        {L"plans/./a.jww", L"\\\\?\\C:\\windows\\plans\\a.jww"},
        {L"..\\a.jww", L"\\\\?\\C:\\a.jww"},
        // Already in a form the system takes literally: left alone, ".." and all.
        {L"\\\\?\\C:\\a\\..\\b", L"\\\\?\\C:\\a\\..\\b"},
        {L"\\\\?\\UNC\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x"},
        {L"\\\\.\\COM1", L"\\\\.\\COM1"},
        {L"", L""},
    };
    // native() compares the exact text; comparing paths would let a slash pass for a backslash.
    for (const auto& c : cases)
        EXPECT_EQ(ApiPath(fs::path(c.given)).native(), c.api) << U8(std::u16string(c.given.begin(), c.given.end()));
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    SetCurrentDirectoryW(before);
}

TEST(LongPath, MessagesShowPathsWithoutThePrefix) {
    const struct {
        std::wstring given, shown;
    } cases[] = {
        {L"\\\\?\\C:\\a\\b.jww", L"C:\\a\\b.jww"},
        {L"\\\\?\\UNC\\server\\share\\x", L"\\\\server\\share\\x"},
        {L"C:\\a\\b.jww", L"C:\\a\\b.jww"},
        {L"\\\\server\\share\\x", L"\\\\server\\share\\x"},
        // A volume has no other name.
        {L"\\\\?\\Volume{0b1c}\\a", L"\\\\?\\Volume{0b1c}\\a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayPath(fs::path(c.given)).native(), c.shown);
    // Only the prefix is undone: the path comes back absolute and cleaned up, not as it was first
    // spelled.
    EXPECT_EQ(DisplayPath(ApiPath(L"C:/a/./b/../c.jww")).native(), L"C:\\a\\c.jww");
}
#else
// The dots and the doubled slash must survive too, hence the comparison of native text.
TEST(LongPath, PathsPassUnchangedOutsideWindows) {
    for (const char* p : {"/a/b.jww", "/a/./b/../c.jww", "plans/a.jww", "../a.jww", "//server/share/x", ""}) {
        EXPECT_EQ(ApiPath(p).native(), p);
        EXPECT_EQ(DisplayPath(p).native(), p);
    }
}
#endif

namespace {

// Three folders of 100 characters below base: everything in them is past 260 characters.
fs::path DeepFolder(const fs::path& base) {
    // The names are 100 times p, q and r. With separators they add 303 characters, so the result
    // is past 260 whatever the length of base.
    fs::path deep = base;
    for (int i = 0; i < 3; ++i)
        deep /= std::string(100, static_cast<char>('p' + i));
    return deep;
}

// The folders DeepFolder made, deepest first, removed by the platform's own means.
void RemoveDeepFolders(const fs::path& deep, const fs::path& base) {
    // deep must lie below base, since the walk up ends only on reaching it. Each folder is empty
    // by its turn because the one inside it has just gone.
    for (fs::path p = deep; p != base; p = p.parent_path())
        RemoveDirIfEmpty(p);
}

} // namespace

TEST(LongPath, FilesAndFoldersPast260CharactersAreMadeFoundCopiedAndRemoved) {
    TempDir dir;
    const fs::path deep = DeepFolder(dir.path());
    const fs::path plan = deep / "plan.jww", copy = deep / "plan.BAK";
    // Guards the test itself: with a shorter path the checks below would prove nothing about long
    // ones.
    ASSERT_GT(TextFromPath(plan).size(), 260u);

    // All three levels are missing and have to be made in one call.
    ASSERT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(DirectoryExists(deep));
    ASSERT_TRUE(WriteFileReplacing(plan, "JwwData."));
    EXPECT_TRUE(FileExists(plan));
    EXPECT_TRUE(PlainFileExists(plan));
    EXPECT_FALSE(FileExists(deep));

    unsigned char head[16];
    // The file is shorter than the buffer, so the result is the 8 bytes read, not the 16 asked
    // for.
    EXPECT_EQ(FileReadHead(plan, head, sizeof head), 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(head), 8), "JwwData.");

    ASSERT_TRUE(FileCopy(plan, copy));
    EXPECT_TRUE(SameFile(plan, plan));
    // The copy has the same bytes, so SameFile must go by the file and not by its content.
    EXPECT_FALSE(SameFile(plan, copy));
    std::vector<std::u16string> names;
    for (const TFileField& f : FileSearch(deep, u"*"))
        names.push_back(f.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"plan.BAK", u"plan.jww"})) << "no temporary file is left";

    const fs::path sub = deep / "sub";
    EXPECT_TRUE(CreateFolder(sub));
    EXPECT_FALSE(CreateFolder(sub)) << "an existing folder is never taken for a new one";
    RemoveDirIfEmpty(sub);
    EXPECT_FALSE(DirectoryExists(sub));

    RemoveDirIfEmpty(deep);
    EXPECT_TRUE(DirectoryExists(deep)) << "a folder with files stays";
    EXPECT_TRUE(RemoveFile(plan));
    EXPECT_TRUE(RemoveFile(copy));
    // Removing a file that is already gone reports failure.
    EXPECT_FALSE(RemoveFile(copy));
    EXPECT_FALSE(FileExists(plan));
    RemoveDeepFolders(deep, dir.path());
    // Two parents up is the topmost of the three folders; if that is gone, so are those inside it.
    EXPECT_FALSE(DirectoryExists(deep.parent_path().parent_path()));
}
