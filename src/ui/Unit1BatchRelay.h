#pragma once

#include <QMetaObject>

#include "Unit1.h"

namespace tintora {

// Hands what the batch's thread reports to the window's thread, where the widgets live. A
// report that arrives after the window is gone is dropped with it.
class TForm1::TBatchRelay final : public TBatchEvents {
public:
    explicit TBatchRelay(TForm1& form) : form_(&form) {}

    void StatusText(const std::u16string& text) override {
        Post([text](TForm1& f) { f.SetStatus(QString::fromStdU16String(text)); });
    }
    void FileStart(std::size_t index, std::size_t count, const std::u16string&) override {
        Post([index, count](TForm1& f) { f.BatchFileStart(index, count); });
    }
    void FileDone(const TConvertResult&) override {
        Post([](TForm1& f) { f.BatchFileDone(); });
    }
    void BatchDone(const TBatchSummary& summary) override {
        Post([summary](TForm1& f) { f.BatchDone(summary); });
    }

private:
    template <class F> void Post(F&& call) {
        QMetaObject::invokeMethod(
            form_, [form = form_, call = std::forward<F>(call)] { call(*form); }, Qt::QueuedConnection);
    }
    TForm1* form_;
};

} // namespace tintora
