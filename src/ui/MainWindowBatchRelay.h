#pragma once

#include <QMetaObject>

#include "MainWindow.h"

namespace tintora {

// Hands what the batch's thread reports to the window's thread, where the widgets live. A
// report that arrives after the window is gone is dropped with it.
class TMainWindow::TBatchRelay final : public TBatchRelayTo<TMainWindow> {
public:
    explicit TBatchRelay(TMainWindow& form) : form_(&form) {}

private:
    void Post(std::function<void(TMainWindow&)> call) override {
        QMetaObject::invokeMethod(
            form_, [form = form_, call = std::move(call)] { call(*form); }, Qt::QueuedConnection);
    }
    TMainWindow* form_;
};

} // namespace tintora
