#pragma once

// How the workflow reports to whoever drives it: the window, the command line or a test.

#include <atomic>
#include <cstddef>
#include <string>

namespace tintora {

// The status bar's single text. Each call replaces the text and shows it at once,
// before the work that follows.
class TStatusSink {
public:
    virtual ~TStatusSink() = default;
    virtual void StatusText(const std::u16string& text) = 0;
};

// A modal message to the user; returns when the user has closed it.
class TMessageSink {
public:
    virtual ~TMessageSink() = default;
    virtual void MessageShow(const std::u16string& text) = 0;
};

struct TConvertResult;

// Each file of a batch as it starts and as it ends.
class TProgressSink {
public:
    virtual ~TProgressSink() = default;
    // index counts from 0 over the files handed to the batch.
    virtual void FileStart(std::size_t index, std::size_t count, const std::u16string& name) = 0;
    virtual void FileDone(const TConvertResult& result) = 0;
};

// A request to stop a batch, made from any thread; the batch looks at it between two files,
// so a file being written is always finished or left out whole.
class TBatchStop {
public:
    void Request() { requested_ = true; }
    bool Requested() const { return requested_; }

private:
    std::atomic<bool> requested_{false};
};

// Sinks that drop everything, for callers that do not show a report.
class TNullStatusSink final : public TStatusSink {
public:
    void StatusText(const std::u16string&) override {}
};
class TNullMessageSink final : public TMessageSink {
public:
    void MessageShow(const std::u16string&) override {}
};

} // namespace tintora
