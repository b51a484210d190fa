/*
 * Builds a drawing's before and after display lists on one worker thread. Request and Cancel raise
 * latest_, and Run compares it with its job's generation between steps and before delivery, so an
 * overtaken preparation ends early. pending_ and stop_ are shared under mutex_, while the
 * preparation itself runs unlocked.
 */
#include "PreviewPrepare.h"

#include "JwwDocument.h"
#include "TempFolder.h"
#include "BatchConversion.h"

namespace tintora {

TPreview PreparePreview(const std::filesystem::path& file, const TColorSettings& colours,
                        const std::filesystem::path& workFolder, const std::function<bool()>& stillWanted,
                        const std::function<void(const std::filesystem::path&)>& afterRead) {
    TPreview preview;
    preview.File = file;
    TJwwData doc;
    // Images go to the preview's own work folder; without one the drawing is shown without them.
    doc.BindImageExp = !workFolder.empty();
    doc.BindImageExr = true;
    doc.BindImageFolder = workFolder;
    if (!doc.FileCheck(file)) {
        preview.Error = u"JWW図面ではありません。";
        return preview;
    }
    if (!doc.FileIn(file)) {
        preview.Error = u"図面を読めません。";
        JwwDataFree(doc);
        return preview;
    }
    if (afterRead) afterRead(file);
    auto wanted = [&] { return !stillWanted || stillWanted(); };
    // The texts' print-time macros are replaced, as a print preview shows them.
    const TDrawingFileFacts facts = DrawingFileFactsOf(file);
    if (wanted()) {
        preview.Before = MakeDisplayList(doc, facts);
        for (const TDisplayImage& image : preview.Before.Images) preview.ImageBytes.push_back(ImageFileBytes(image));
    }
    // PrtColorApply changes doc in place, so Before has to be complete by now. A preparation given
    // up here returns with Ok false and an empty Error.
    if (wanted()) {
        PrtColorApply(doc, colours);
        preview.After = MakeDisplayList(doc, facts);
        preview.Ok = true;
    }
    JwwDataFree(doc);
    return preview;
}

TPreviewPreparer::TPreviewPreparer(TDeliver deliver) : deliver_(std::move(deliver)) {
    auto folder = std::make_shared<TTempFolder>("tintora-preview");
    workFolder_ = folder->path();
    // Keeps the temporary folder's object alive until the members are destroyed, after the
    // destructor has joined the worker.
    workFolderOwner_ = folder;
    worker_ = std::thread([this] { Run(); });
}

TPreviewPreparer::~TPreviewPreparer() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
        // Makes a preparation under way unwanted, so the join does not wait for its remaining
        // lists.
        latest_++;
    }
    wake_.notify_all();
    worker_.join();
}

std::uint64_t TPreviewPreparer::Request(const std::filesystem::path& file, const TColorSettings& colours) {
    std::uint64_t generation;
    {
        const std::lock_guard lock(mutex_);
        generation = ++latest_;
        // Replaces a job not yet started: if 5 and 6 are requested while 4 is being prepared, only
        // 6 remains, and 4 is dropped undelivered.
        pending_ = TJob{generation, file, colours};
    }
    wake_.notify_all();
    return generation;
}

void TPreviewPreparer::Cancel() {
    const std::lock_guard lock(mutex_);
    ++latest_;
    pending_.reset();
}

void TPreviewPreparer::Run() {
    for (;;) {
        TJob job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || pending_; });
            if (stop_) return;
            job = std::move(*pending_);
            // A moved-from optional still holds a value; without the reset the next wait would
            // return at once with an emptied job.
            pending_.reset();
        }
        auto wanted = [&] { return latest_.load() == job.Generation; };
        auto preview = std::make_shared<TPreview>(PreparePreview(job.File, job.Colours, workFolder_, wanted, AfterRead));
        preview->Generation = job.Generation;
        // mutex_ is not held here, so deliver_ may itself call Request or Cancel.
        if (wanted()) deliver_(std::move(preview));
    }
}

} // namespace tintora
