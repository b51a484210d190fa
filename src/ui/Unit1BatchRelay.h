#pragma once

#include <QMetaObject>

#include "Unit1.h"

namespace tintora {

// Hands what the batch's thread reports to the window's thread, where the widgets live. A
// report that arrives after the window is gone is dropped with it.
class TForm1::TBatchRelay final : public TBatchRelayTo<TForm1> {
public:
    explicit TBatchRelay(TForm1& form) : form_(&form) {}

private:
    void Post(std::function<void(TForm1&)> call) override {
        QMetaObject::invokeMethod(
            form_, [form = form_, call = std::move(call)] { call(*form); }, Qt::QueuedConnection);
    }
    TForm1* form_;
};

} // namespace tintora
