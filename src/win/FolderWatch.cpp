#include "FolderWatch.h"

namespace tintora {

TFolderWatch::~TFolderWatch() {
    Stop();
}

void TFolderWatch::Start(const std::u16string& folder, HWND window, UINT message, DWORD changes) {
    Stop();
    folder_ = folder;
    if (folder.empty()) return;
    HANDLE change = FindFirstChangeNotificationW(W(folder), FALSE, changes);
    if (change == INVALID_HANDLE_VALUE) return;
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([change, stop = stop_, window, message] {
        const HANDLE waits[2] = {stop, change};
        while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
            PostMessageW(window, message, 0, 0);
            if (!FindNextChangeNotification(change)) break;
        }
        FindCloseChangeNotification(change);
    });
}

void TFolderWatch::Stop() {
    if (thread_.joinable()) {
        SetEvent(stop_);
        thread_.join();
    }
    if (stop_) CloseHandle(stop_);
    stop_ = nullptr;
    folder_.clear();
}

} // namespace tintora
