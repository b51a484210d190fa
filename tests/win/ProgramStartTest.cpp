/*
 * Runs the real executable as a separate process in a temporary folder and judges it from outside,
 * by its window, its exit code and the settings file it leaves. The settings are written before
 * the launch and read back after the process has ended. In between, an enumeration callback finds
 * the main window by process id and class name, and the test polls for it while pumping messages.
 */
#include "WinTestSupport.h"

#include <commctrl.h>

#include "TempFolder.h"
#include "SettingsFile.h"

namespace tintora::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct TFound {
    DWORD process = 0;
    HWND window = nullptr;
};

// EnumWindows stops when the callback returns FALSE, so the first match stays in the struct.
// Comparing the process id keeps the window of another running copy from being taken.
BOOL CALLBACK WindowOfProcess(HWND window, LPARAM found) {
    auto& f = *reinterpret_cast<TFound*>(found);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t cls[64] = {};
    GetClassNameW(window, cls, 64);
    if (process == f.process && IsWindowVisible(window) && std::wstring(cls) == L"TMainWindow") {
        f.window = window;
        return FALSE;
    }
    return TRUE;
}

// tintora.exe on its own in a fresh folder: it starts, shows its window with the stored folder
// listed, and on WM_CLOSE ends, keeping its settings and leaving no work folder.
TEST(WinProgram, StartsShowsItsWindowAndEndsOnClose) {
    const fs::path samples = fs::path(TINTORA_SAMPLES_DIR) / "jww";
    TTempFolder temp("tintora-exe");
    ASSERT_FALSE(temp.path().empty());
    const fs::path exe = temp.path() / "tintora.exe";
    fs::copy_file(fs::path(TINTORA_EXE), exe);
    TSettingsData stored;
    stored.preFolder = WinPath(samples);
    ASSERT_TRUE(SettingsFileOut(temp.path() / "tintora.dat", stored));
    int files = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(samples, ec)) files += entry.is_regular_file() ? 1 : 0;

    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION info{};
    // The quotes keep a folder name with spaces in one piece, and the string is a writable local
    // because CreateProcessW may change its command line buffer.
    std::wstring command = L"\"" + exe.wstring() + L"\"";
    ASSERT_TRUE(CreateProcessW(exe.wstring().c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               temp.path().wstring().c_str(), &start, &info));
    TFound found{info.dwProcessId, nullptr};
    const bool shown = PumpUntil(
        [&] {
            EnumWindows(WindowOfProcess, reinterpret_cast<LPARAM>(&found));
            return found.window != nullptr;
        },
        30s);
    EXPECT_TRUE(shown);
    if (shown) {
        wchar_t title[64] = {};
        GetWindowTextW(found.window, title, 64);
        EXPECT_EQ(U8(U(title)), "Tintora Ver.1.10");
        HWND list = FindWindowExW(found.window, nullptr, WC_LISTVIEWW, nullptr);
        EXPECT_EQ(ListView_GetItemCount(list), files);
        PostMessageW(found.window, WM_CLOSE, 0, 0);
    }
    // A process still running after 20 s is killed, and both handles are closed before the fatal
    // assertion, which would otherwise leave the test early.
    const bool ended = WaitForSingleObject(info.hProcess, 20000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(info.hProcess, 1);
    DWORD exitCode = 1;
    GetExitCodeProcess(info.hProcess, &exitCode);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    ASSERT_TRUE(ended);
    EXPECT_EQ(exitCode, 0u);

    TSettingsData kept;
    EXPECT_TRUE(SettingsFileIn(temp.path() / "tintora.dat", kept));
    EXPECT_EQ(U8(kept.preFolder), U8(WinPath(samples)));
    EXPECT_FALSE(fs::exists(temp.path() / "TEMP"));
}

} // namespace
} // namespace tintora::test
