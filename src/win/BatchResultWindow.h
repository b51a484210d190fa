#pragma once

// The result list after a batch in which some files were not converted: the counts, every
// such file with its reason, and a button that copies it all as text.

#include "WinControls.h"

#include <string>

#include "BatchReport.h"

namespace tintora {

class TBatchResultWindow {
public:
    explicit TBatchResultWindow(const TBatchSummary& summary);
    ~TBatchResultWindow();
    TBatchResultWindow(const TBatchResultWindow&) = delete;
    TBatchResultWindow& operator=(const TBatchResultWindow&) = delete;

    // Creates the window over owner, shown; ShowModal also waits until it is closed.
    HWND Create(HWND owner);
    void ShowModal(HWND owner);

    HWND Handle = nullptr;
    HWND LabelCount = nullptr;
    HWND ListResult = nullptr;
    HWND ButtonCopy = nullptr;
    HWND ButtonClose = nullptr;

    // What "コピー" puts on the clipboard.
    const std::u16string& ReportText() const { return text_; }

    void ButtonCopyClick();
    void ButtonCloseClick();

private:
    friend LRESULT CALLBACK WindowProcOf<TBatchResultWindow>(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Message(UINT msg, WPARAM wParam, LPARAM lParam);
    void ControlsCreate();
    void Layout();
    // The name column as wide as the longest name, giving way first so that the reason shows.
    void ColumnsFit();
    int S(int px) const { return Scale(px, dpi_); }

    TBatchSummary summary_;
    std::u16string text_;
    int nameWanted_ = 0; // layout pixels
    bool closed_ = false;
    UINT dpi_ = kLayoutDpi; // the DPI the window is laid out for
};

} // namespace tintora
