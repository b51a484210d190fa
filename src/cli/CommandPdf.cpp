/*
 * Writes drawings as PDF, either as pages of one merged document or as a file per drawing. Pdf
 * resolves the colours, checks the destination and makes the work folder before either way is
 * taken. Merge reads the drawings one after another into a single document. PerDrawing starts
 * threads that take drawings by index and fill a slot for each, while the calling thread waits for
 * the slots in order and prints them. One mutex guards the slots once the threads run, and a
 * drawing's success is reported only after its file has been committed.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CliColours.h"
#include "CliOutput.h"
#include "Commands.h"
#include "BatchConversion.h"
#include "BatchConversionJobs.h"
#include "BatchReport.h"
#include "FileHelpers.h"
#include "JwwDocument.h"
#include "PdfBatch.h"
#include "PdfWriter.h"
#include "TempFolder.h"
#include "TextCodec.h"

namespace {

using namespace tintora;
namespace fs = std::filesystem;

struct PdfOptions {
    TColourOptions colours;
    std::string outdir, merge;
    std::vector<std::string> files;
    int jobs = DefaultJobs();
};

std::string Utf8(const fs::path& path) {
    return Utf16ToUtf8(TextFromPath(path));
}

// A drawing of the batch with its paths, before anything is done with it.
TConvertResult PdfResultOf(const std::string& file, const fs::path& output) {
    // Starts every result from the same fields, so that a drawing which fails early still has its
    // source, name and target for the failure line.
    TConvertResult result;
    result.Kind = TBatchKind::Pdf;
    result.Source = PathFromArgument(file);
    result.FileName = TextFromPath(result.Source.filename());
    result.Output = output;
    return result;
}

// The document a thread reads its drawings into, its embedded images in a folder of its own.
void BindImages(TJwwData& doc, const fs::path& workFolder) {
    doc.BindImageExp = doc.BindImageExr = true;
    doc.BindImageFolder = workFolder;
}

std::string NoteSuffix(const TConvertResult& result) {
    const std::u16string note = ConvertNote(result);
    return note.empty() ? std::string() : ": " + Utf16ToUtf8(note);
}

// The "[2/5] name" line on standard error, silent when that is not a terminal. It keeps a
// reference to the list of files, which has to outlive it.
class TProgress {
public:
    TProgress(const std::vector<std::string>& files) : files_(files), shown_(StandardErrorIsTerminal()) {}
    void Next(std::size_t next) {
        if (shown_ && next < files_.size())
            std::cerr << "\r\033[K[" << next + 1 << "/" << files_.size() << "] " << files_[next] << std::flush;
    }
    void Clear() {
        if (shown_) std::cerr << "\r\033[K" << std::flush;
    }

private:
    const std::vector<std::string>& files_;
    bool shown_;
};

// Puts the drawings into one PDF in the order given. A drawing that fails is reported and left
// out, and the rest are still written, with a failure status at the end.
ExitCode Merge(const PdfOptions& o, const fs::path& work, const std::optional<TColorSettings>& colours) {
    const fs::path target = PathFromArgument(o.merge);
    ExitCode status = ExitCode::Ok;
    TProgress progress(o.files);
    std::size_t pages = 0;
    // Set as soon as the callback runs. It tells a document that ended up without pages, whose
    // drawings have already given their reasons, from a target that could not be opened at all.
    bool begun = false;
    TJwwData doc;
    BindImages(doc, work);
    const std::error_code ec = WritePdfFile(target, [&](TPdfDocument& pdf) {
        begun = true;
        pdf.SetTitle(TextFromPath(target.stem()));
        for (std::size_t i = 0; i < o.files.size(); ++i) {
            progress.Next(i);
            TConvertResult result = PdfResultOf(o.files[i], target);
            // A null pointer in place of the colours asks for the drawing's own; empty colours
            // reach here when Resolve succeeds without settings.
            PdfAddDrawing(doc, colours ? &*colours : nullptr, pdf, result);
            progress.Clear();
            if (result.Outcome != TConvertOutcome::Converted) {
                std::cout << BatchFileLine(o.files[i], result) << "\n" << std::flush;
                status = ExitCode::FileFailed;
                continue;
            }
            // Counts pages, not files: if the second of three drawings fails, the third is
            // reported as "page 2".
            ++pages;
            std::cout << "page " << pages << " " << o.files[i] << NoteSuffix(result) << "\n" << std::flush;
        }
        // A document without a page is no document: nothing is written.
        return pages > 0;
    });
    // Without a page nothing was to be written; a document that could not even be begun (the
    // name taken by a folder, a read-only drive) read no drawing and says why.
    if (pages == 0 && begun) return ExitCode::FileFailed;
    // A write error outweighs the pages already reported, as the document they went into did not
    // get in place.
    if (ec) {
        ReportFileFailure(o.merge, TFileFailure::Unwritable(ec));
        return ExitCode::FileFailed;
    }
    std::cout << "written " << o.merge << "\n";
    return status;
}

// Writes one PDF per drawing on several threads. The names are settled first on the calling
// thread, which later prints the results while the workers fill them in.
ExitCode PerDrawing(const PdfOptions& o, const fs::path& work, const std::optional<TColorSettings>& colours) {
    const fs::path outFolder = PathFromArgument(o.outdir);
    struct Slot {
        std::string line;
        bool ok = false;
        bool ready = false;
    };
    // Sized once and never resized, so workers can refer to slots by index. The name check below
    // fills some before any thread exists and needs no lock; from then on access goes through the
    // mutex.
    std::vector<Slot> slots(o.files.size());
    // Two drawings of one name in different folders would write one PDF: the second is refused.
    std::map<std::u16string, std::size_t> firstOfName;
    std::vector<fs::path> targets(o.files.size());
    for (std::size_t i = 0; i < o.files.size(); ++i) {
        targets[i] = PdfOutputPath(TextFromPath(outFolder), TextFromPath(PathFromArgument(o.files[i]).filename()));
        // Names are compared in upper case, so a/Plan.jww and b/PLAN.jww count as the same PDF.
        // The map keeps the index of the first, which is the one written and the one named in the
        // refusal.
        const auto [it, fresh] = firstOfName.try_emplace(UpperCaseText(TextFromPath(targets[i].filename())), i);
        if (!fresh) {
            slots[i].line = "skipped " + o.files[i] + ": " + o.files[it->second] + "と同じ名前のPDF（" +
                            Utf8(targets[i]) + "）になるため、書き出しません";
            slots[i].ready = true;
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    // Hands out the drawings: each fetch gives a different index, so no two threads take the same
    // one. A thread stops when its index is past the end.
    std::atomic<std::size_t> next{0};
    auto slotOf = [&](std::size_t i, const TConvertResult& written) {
        Slot slot;
        if (written.Outcome == TConvertOutcome::Converted) {
            slot.line = "written " + o.files[i] + " -> " + Utf8(targets[i]) + NoteSuffix(written);
            slot.ok = true;
        } else {
            slot.line = BatchFileLine(o.files[i], written);
        }
        slot.ready = true;
        return slot;
    };
    auto worker = [&](const fs::path& folder) {
        TJwwData doc;
        BindImages(doc, folder);
        // The PDFs wait complete beside their names and are flushed to disk together, as a
        // conversion's outputs are: one flush per small file would cost more than writing it.
        TFileReplacements batch;
        // Runs parallel to the batch: entry k here belongs to error k of Commit. An entry may
        // therefore be added only when the batch has grown by a file.
        std::vector<std::pair<std::size_t, TConvertResult>> waiting;
        auto firstWaiting = std::chrono::steady_clock::now();
        auto settle = [&] {
            // The commit comes before the lock, so the slow flush to disk does not hold up the
            // other threads or the printing.
            const std::vector<std::error_code> errors = batch.Commit();
            const std::lock_guard lock(mutex);
            for (std::size_t k = 0; k < waiting.size(); ++k) {
                TConvertResult& written = waiting[k].second;
                // A missing error entry counts as a failure, so a drawing is not called written
                // without a commit result to show for it.
                if (k >= errors.size() || errors[k]) {
                    written.Outcome = TConvertOutcome::WriteFailed;
                    written.Note.clear();
                }
                slots[waiting[k].first] = slotOf(waiting[k].first, written);
            }
            waiting.clear();
            changed.notify_all();
        };
        for (std::size_t i = next++; i < o.files.size(); i = next++) {
            {
                const std::lock_guard lock(mutex);
                // Already refused for its name, so the slot's line is final and the drawing is not
                // read.
                if (slots[i].ready) continue;
            }
            TConvertResult written = PdfResultOf(o.files[i], targets[i]);
            const std::size_t before = batch.Count();
            PdfWriteDrawing(doc, colours ? &*colours : nullptr, written, &batch);
            // Growth of the batch shows that a complete PDF is waiting for its commit. Without it
            // the drawing failed, and its slot can be filled at once. The comparison is with the
            // count before this drawing, as earlier ones may be waiting too.
            if (batch.Count() > before) {
                // The half second runs from the oldest waiting PDF, so the clock is set only when
                // the list was empty.
                if (waiting.empty()) firstWaiting = std::chrono::steady_clock::now();
                waiting.emplace_back(i, std::move(written));
            } else {
                const std::lock_guard lock(mutex);
                slots[i] = slotOf(i, written);
                changed.notify_all();
            }
            // A user watching still sees the drawings done twice a second.
            if (waiting.size() >= 256 || (!waiting.empty() && std::chrono::steady_clock::now() - firstWaiting >=
                                                                   std::chrono::milliseconds(500)))
                settle();
        }
        // Commits what is left below both limits: 600 quick drawings on one thread could settle at
        // 256 and 512, leaving 88 for here. Without this call their slots would never be ready and
        // the printing loop would wait forever.
        settle();
    };
    // No more threads than drawings: 8 jobs for 3 files start 3 threads.
    const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(std::max(o.jobs, 1)), o.files.size());
    std::vector<std::thread> pool;
    for (std::size_t k = 0; k < threads; ++k) {
        // A work folder of its own: two drawings may hold images of the same name.
        const fs::path folder = work / std::to_string(k + 1);
        ForceDirectories(folder);
        pool.emplace_back(worker, folder);
    }
    TProgress progress(o.files);
    ExitCode status = ExitCode::Ok;
    // Lines come in the order of the files given, whatever order the threads finish in.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        progress.Next(i);
        std::unique_lock lock(mutex);
        // The predicate is tested before sleeping, so a slot filled earlier is not missed. If the
        // third drawing finishes first, its line stays in its slot until the first two are
        // printed.
        changed.wait(lock, [&] { return slots[i].ready; });
        progress.Clear();
        std::cout << slots[i].line << "\n" << std::flush;
        // A drawing refused for its name is not ok either, so it also makes the run end as failed.
        if (!slots[i].ok) status = ExitCode::FileFailed;
    }
    // The workers use this function's locals by reference, so they have to be joined before it
    // returns.
    for (std::thread& t : pool) t.join();
    return status;
}

ExitCode Pdf(const PdfOptions& o) {
    std::optional<TColorSettings> colours;
    if (!o.colours.Resolve(colours, u"出力")) return ExitCode::Usage;
    if (!o.merge.empty()) {
        std::vector<fs::path> inputs;
        for (const std::string& file : o.files) inputs.push_back(PathFromArgument(file));
        // Checks the merged file's name against the drawings and the .pdf extension before any
        // work, since this output is a file named by the user.
        if (const auto refused = OutputFailure(PathFromArgument(o.merge), inputs, u".pdf")) {
            ReportFileFailure(o.merge, *refused);
            return ExitCode::Usage;
        }
    }
    // The folder the PDFs go to must be there; beside the drawings is as good as anywhere.
    const fs::path folder = o.merge.empty() ? PathFromArgument(o.outdir)
                                            : fs::absolute(PathFromArgument(o.merge)).parent_path();
    // The source folder is left empty, so just the destination is checked. For --merge the path
    // was made absolute first: a bare "all.pdf" has no parent, while its absolute path has the
    // current folder.
    const TBatchCheck check = BatchCheck(std::u16string(), TextFromPath(folder));
    if (check != TBatchCheck::Ok) {
        std::cerr << "tintora-cli: " << (o.merge.empty() ? o.outdir : o.merge) << ": "
                  << Utf16ToUtf8(BatchCheckMessage(check)) << "\n";
        return ExitCode::Usage;
    }
    TTempFolder work("tintora-cli");
    if (!WorkFolderMade(work)) return ExitCode::FileFailed;
    return o.merge.empty() ? PerDrawing(o, work.path(), colours) : Merge(o, work.path(), colours);
}

} // namespace

void AddPdfCommand(CLI::App& app, ExitCode& status) {
    auto o = std::make_shared<PdfOptions>();
    auto* cmd = app.add_subcommand("pdf", "JWW図面を1枚1ページのPDFに書き出す（既定はデスクトップアプリケーションの設定の色で変換したあとの印刷色）");
    o->colours.Add(*cmd);
    auto* out = cmd->add_option("-o,--output", o->outdir, "PDFの保存先フォルダ（図面ごとに <図面の名前>.pdf。あるフォルダ）")
                    ->check(NonEmptyArgument());
    auto* merge = cmd->add_option("--merge", o->merge, "すべての図面を1つのPDF（拡張子 .pdf）に、指定の順に1枚1ページとしおりで")
                      ->check(NonEmptyArgument());
    out->excludes(merge);
    merge->excludes(out);
    cmd->add_option("-j,--jobs", o->jobs, "-o で同時に書き出す図面の数（既定：プロセッサの数）")
        ->check(CLI::Range(1, 256));
    cmd->add_option("FILE", o->files, "図面")->required();
    // CLI11 refuses both options together, but having neither has to be caught here. The exception
    // reads "-o か --merge is required", which UsageErrorText turns into "-o か --merge を指定して下さい".
    cmd->callback([o, out, merge, &status] {
        if (!*out && !*merge) throw CLI::RequiredError("-o か --merge");
        status = Pdf(*o);
    });
}
