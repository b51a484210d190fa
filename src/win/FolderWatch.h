#pragma once

// Watches the folder the list shows, or its parent for the tree: a thread waits for the
// system's change notification and posts a message to the window, which lists the folder and
// reads the tree again once the changes have settled.

#include "WinControls.h"

#include <string>
#include <thread>

namespace tintora {

class TFolderWatch {
public:
    TFolderWatch() = default;
    ~TFolderWatch();
    TFolderWatch(const TFolderWatch&) = delete;
    TFolderWatch& operator=(const TFolderWatch&) = delete;

    // Watches folder for the changes given (FILE_NOTIFY_CHANGE_...; by default files and folders
    // added, removed, renamed, files written) and posts message to window on each change; the
    // folder watched before is let go. An empty or missing folder: no watch.
    void Start(const std::u16string& folder, HWND window, UINT message,
               DWORD changes = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_SIZE |
                               FILE_NOTIFY_CHANGE_LAST_WRITE);
    void Stop();
    const std::u16string& Folder() const { return folder_; }

private:
    std::u16string folder_;
    HANDLE stop_ = nullptr;
    std::thread thread_;
};

} // namespace tintora
