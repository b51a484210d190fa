#pragma once

#include "MainWindow.h"

namespace tintora {

// Hands what the batch's thread reports to the window's thread, where the controls live.
class TMainWindow::TBatchRelay final : public TBatchRelayTo<TMainWindow> {
public:
    explicit TBatchRelay(TMainWindow& form) : form_(form), window_(form.Handle) {}

private:
    void Post(std::function<void(TMainWindow&)> call) override {
        bool wake = false;
        {
            std::lock_guard lock(form_.reportsMutex_);
            wake = form_.reports_.empty();
            form_.reports_.push_back(std::move(call));
        }
        // One message wakes the window for every report that waits; a window that has gone
        // takes none, and the reports go with it.
        if (wake) PostMessageW(window_, kBatchReportMessage, 0, 0);
    }
    TMainWindow& form_;
    const HWND window_; // read on the batch's thread: the handle the window had at the start
};

} // namespace tintora
