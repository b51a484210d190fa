#include "BatchConversionJobs.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>

#include "FileHelpers.h"
#include "Processors.h"

namespace tintora {

namespace fs = std::filesystem;

namespace {

// One thread's document, work folder and converter.
struct TJobDocument {
    explicit TJobDocument(const fs::path& workFolder, const TColorSettings& colors)
        : converter(JWW, colors, status, messages) {
        JWW.BindImageExp = JWW.BindImageExr = true;
        JWW.BindImageFolder = workFolder;
    }
    TJwwData JWW;
    TNullStatusSink status;
    TNullMessageSink messages; // ConvertItem shows no message; the caller reports each result
    TBatchConverter converter;
};

// Indexes of the files grouped by output name, groups in the order of their first file.
std::vector<std::vector<std::size_t>> OutputChains(const std::vector<TConvertJob>& files) {
    std::vector<std::vector<std::size_t>> chains;
    std::unordered_map<std::u16string, std::size_t> chainOf;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto [it, fresh] = chainOf.try_emplace(UpperCaseText(files[i].FileName), chains.size());
        if (fresh) chains.emplace_back();
        chains[it->second].push_back(i);
    }
    return chains;
}

} // namespace

int DefaultJobs() {
    return static_cast<int>(UsableProcessors());
}

void ConvertJobs(const std::vector<TConvertJob>& files, const std::u16string& outputFolder,
                 const TColorSettings& colors, const fs::path& workFolder, int jobs,
                 const std::function<void(std::size_t, const TConvertResult&)>& done) {
    const std::vector<std::vector<std::size_t>> chains = OutputChains(files);
    const std::size_t threads = std::min(static_cast<std::size_t>(std::max(jobs, 1)), chains.size());
    if (threads <= 1) {
        TJobDocument doc(workFolder, colors);
        std::size_t reported = 0;
        auto report = [&] {
            for (const TConvertResult& result : doc.converter.Commit())
                done(reported++, result);
        };
        for (std::size_t i = 0; i < files.size(); ++i) {
            try {
                doc.converter.ConvertPending(files[i].Folder, outputFolder, files[i].FileName);
            } catch (...) {
                // The batch ends here; the files before this one are finished and reported.
                report();
                throw;
            }
            if (i + 1 == files.size() || doc.converter.CommitDue()) report();
        }
        return;
    }

    // Documents and work folders are made before any thread starts, so a thread can fail only
    // inside a file, and the failure belongs to that file.
    std::vector<std::unique_ptr<TJobDocument>> docs;
    for (std::size_t k = 0; k < threads; ++k) {
        // A folder of its own: two drawings may hold images of the same name.
        const fs::path folder = workFolder / std::to_string(k + 1);
        ForceDirectories(folder);
        docs.push_back(std::make_unique<TJobDocument>(folder, colors));
    }

    struct Slot {
        TConvertResult result;
        std::exception_ptr error;
        bool ready = false;
    };
    std::vector<Slot> slots(files.size());
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t running = threads;
    std::atomic<std::size_t> nextChain{0};
    std::atomic<bool> stop{false};

    auto worker = [&](TJobDocument& doc) {
        // The files this thread converted whose results wait for their outputs to be committed.
        std::vector<std::size_t> waiting;
        auto settle = [&] {
            std::vector<TConvertResult> results;
            std::exception_ptr error;
            try {
                results = doc.converter.Commit();
            } catch (...) {
                error = std::current_exception();
                stop = true;
            }
            {
                const std::lock_guard lock(mutex);
                for (std::size_t k = 0; k < waiting.size(); ++k) {
                    Slot& slot = slots[waiting[k]];
                    if (k < results.size())
                        slot.result = std::move(results[k]);
                    else
                        slot.error = error
                                         ? error
                                         : std::make_exception_ptr(std::logic_error("a result went missing"));
                    slot.ready = true;
                }
            }
            waiting.clear();
            changed.notify_all();
        };
        for (std::size_t c = nextChain++; c < chains.size() && !stop; c = nextChain++) {
            for (const std::size_t i : chains[c]) {
                if (stop) break;
                try {
                    doc.converter.ConvertPending(files[i].Folder, outputFolder, files[i].FileName);
                    waiting.push_back(i);
                } catch (...) {
                    // A sequential batch would end here: no file starts after this one.
                    stop = true;
                    {
                        const std::lock_guard lock(mutex);
                        slots[i].error = std::current_exception();
                        slots[i].ready = true;
                    }
                    changed.notify_all();
                    break;
                }
                if (doc.converter.CommitDue()) settle();
            }
        }
        // The files converted before any failure or stop are finished and reported.
        settle();
        {
            const std::lock_guard lock(mutex);
            --running;
        }
        changed.notify_all();
    };

    std::vector<std::thread> pool;
    auto joinAll = [&] {
        stop = true;
        for (std::thread& t : pool)
            t.join();
    };
    try {
        for (std::size_t k = 0; k < threads; ++k)
            pool.emplace_back(worker, std::ref(*docs[k]));
        for (std::size_t i = 0; i < files.size(); ++i) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return slots[i].ready || running == 0; });
            lock.unlock();
            if (!slots[i].ready) {
                // Every thread has stopped after a failure in a file later in the list.
                for (const Slot& slot : slots)
                    if (slot.error) std::rethrow_exception(slot.error);
                throw std::logic_error("a file of the batch was never converted");
            }
            if (slots[i].error) std::rethrow_exception(slots[i].error);
            done(i, slots[i].result);
        }
    } catch (...) {
        joinAll();
        throw;
    }
    joinAll();
}

} // namespace tintora
