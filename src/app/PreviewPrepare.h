#pragma once

// The preview of a drawing: its sheet as it prints now and as it will print after the conversion
// with the current colour settings, prepared on a worker thread so that no window waits for it.
// A newer request overtakes an older one: only the latest request is ever delivered.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DisplayList.h"
#include "DisplayListSvg.h"
#include "ColourSettings.h"

namespace tintora {

struct TPreview {
    std::uint64_t Generation = 0; // the request it answers
    std::filesystem::path File;
    bool Ok = false;
    std::u16string Error; // why there is nothing to show
    TDisplayList Before;  // as it prints now
    TDisplayList After;   // as it will print after the conversion
    // The plain bytes of each of Before.Images (After places the same images), read while the
    // drawing's work files still exist.
    std::vector<std::optional<TImageBytes>> ImageBytes;
};

// Prepares the drawing (read, display lists before and after PrtColorApply) alone in memory:
// the window's own documents and work folder are never touched. It stops early, unfinished, once
// stillWanted says no; afterRead runs when the drawing has been read.
TPreview PreparePreview(const std::filesystem::path& file, const TColorSettings& colours,
                        const std::filesystem::path& workFolder, const std::function<bool()>& stillWanted = {},
                        const std::function<void(const std::filesystem::path&)>& afterRead = {});

class TPreviewPreparer {
public:
    using TDeliver = std::function<void(std::shared_ptr<const TPreview>)>;

    // deliver runs on the worker thread, once for each request that nothing newer overtook.
    explicit TPreviewPreparer(TDeliver deliver);
    ~TPreviewPreparer();
    TPreviewPreparer(const TPreviewPreparer&) = delete;
    TPreviewPreparer& operator=(const TPreviewPreparer&) = delete;

    // Asks for the preview of a drawing; returns the request's generation.
    std::uint64_t Request(const std::filesystem::path& file, const TColorSettings& colours);
    // Nothing asked so far is delivered any more.
    void Cancel();
    std::uint64_t Latest() const { return latest_.load(); }

    // Runs on the worker after a drawing is read, before its lists are made: lets a test hold a
    // preparation back while a newer request comes in.
    std::function<void(const std::filesystem::path&)> AfterRead;

private:
    struct TJob {
        std::uint64_t Generation;
        std::filesystem::path File;
        TColorSettings Colours;
    };
    void Run();

    TDeliver deliver_;
    std::atomic<std::uint64_t> latest_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<TJob> pending_;
    bool stop_ = false;
    std::filesystem::path workFolder_;
    std::shared_ptr<void> workFolderOwner_;
    std::thread worker_;
};

} // namespace tintora
