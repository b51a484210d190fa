/*
 * Drives controls in place of a user, on a test thread prepared once for COM and the common
 * controls. Most actions send messages straight to a control or its parent and return once the
 * handler has run. KeyPress and MouseClick put events in the system's input queue instead, so
 * their effect shows only after the test pumps messages with PumpUntil or PumpFor.
 */
#include "WinTestSupport.h"

#include <commctrl.h>
#include <objbase.h>

#include <thread>
#include <vector>

#include "TextCodec.h"

namespace tintora::test {

namespace {

// The window code runs on a single-threaded apartment with the common controls of the manifest.
class TWindowEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
        ASSERT_TRUE(InitCommonControlsEx(&controls));
    }
    void TearDown() override { CoUninitialize(); }
};

// Registered during static initialisation, so SetUp runs before the first test; GoogleTest owns
// and deletes the object.
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new TWindowEnvironment);

void PumpWaiting() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
        PumpWaiting();
        // Wakes on new input or after 20 ms, so a condition that changes without a message, such
        // as one set by another thread, is still noticed.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    PumpWaiting();
    return done();
}

void PumpFor(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    // The extra second keeps the limit behind the predicate: for 200 ms the predicate ends the
    // loop, well before 1200.
    PumpUntil([end] { return std::chrono::steady_clock::now() >= end; }, time + std::chrono::seconds(1));
}

// Resolves a relative path against the current directory. Closing backslashes go, but three
// characters stay, so that a drive's root keeps its own.
std::u16string WinPath(const std::filesystem::path& path) {
    wchar_t full[MAX_PATH * 4] = {};
    GetFullPathNameW(path.wstring().c_str(), MAX_PATH * 4, full, nullptr);
    std::u16string text = U(full);
    while (text.size() > 3 && text.back() == u'\\') text.pop_back();
    return text;
}

std::u16string ControlText(HWND control) {
    return TextGet(control);
}

std::u16string ListCell(HWND list, int row, int column) {
    wchar_t text[1024] = {};
    ListView_GetItemText(list, row, column, text, 1024);
    return U(text);
}

int ListCount(HWND list) {
    return ListView_GetItemCount(list);
}

std::vector<int> ListSelectedRows(HWND list) {
    std::vector<int> rows;
    for (int i = ListView_GetNextItem(list, -1, LVNI_SELECTED); i >= 0; i = ListView_GetNextItem(list, i, LVNI_SELECTED))
        rows.push_back(i);
    return rows;
}

void ListSelect(HWND list, const std::vector<int>& rows) {
    // Index -1 addresses every row, so the old selection goes first. Rows {2, 5} end up both
    // selected with the focus on 5, the last one set.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    for (int row : rows) ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void ButtonClick(HWND button) {
    SendMessageW(button, BM_CLICK, 0, 0);
}

void HeaderClick(HWND list, int column) {
    HWND header = ListView_GetHeader(list);
    RECT r{};
    Header_GetItemRect(header, column, &r);
    // The middle of the item, in the header's own client coordinates, stays clear of the dividers
    // that resize columns: edges 100 and 180 give 140.
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(header, WM_LBUTTONUP, 0, at);
}

void ListDoubleClick(HWND list) {
    // What the list tells its parent of a double-click; the list's own mouse handling waits
    // for a real mouse.
    NMITEMACTIVATE activate{};
    activate.hdr.hwndFrom = list;
    activate.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(list));
    activate.hdr.code = NM_DBLCLK;
    activate.iItem = -1;
    SendMessageW(GetParent(list), WM_NOTIFY, activate.hdr.idFrom, reinterpret_cast<LPARAM>(&activate));
}

void ComboChoose(HWND combo, int index) {
    // CB_SETCURSEL does not notify the parent itself; the handler called next already finds the
    // new index.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // The list tells its parent, as a choice with the mouse or the keys does.
    SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
}

void KeyPress(WORD key, int repeats) {
    // One key down, the repeats and one key up: repeats = 3 makes five events, and only the last
    // carries the key-up flag.
    std::vector<INPUT> input(static_cast<std::size_t>(repeats) + 2);
    for (INPUT& i : input) {
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = key;
    }
    input.back().ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
}

// The click lands on whatever lies under the cursor, so the window must be visible and uncovered
// at its centre.
void MouseClick(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    INPUT input[2]{};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, input, sizeof(INPUT));
}

HWND OwnedDialog(HWND owner) {
    struct TSearch {
        HWND owner, found;
    } search{owner, nullptr};
    // Searches only the calling thread's windows and stops at the first match; without one, found
    // stays null.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM param) -> BOOL {
            auto& s = *reinterpret_cast<TSearch*>(param);
            wchar_t cls[16] = {};
            GetClassNameW(window, cls, 16);
            if (GetWindow(window, GW_OWNER) == s.owner && IsWindowVisible(window) && std::wstring(cls) == L"#32770") {
                s.found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string U8(const std::u16string& text) {
    return Utf16ToUtf8(text);
}

} // namespace tintora::test
