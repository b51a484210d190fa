#include <atomic>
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
#include "DisplayList.h"
#include "FileHelpers.h"
#include "JwwDocument.h"
#include "PdfWriter.h"
#include "TempFolder.h"
#include "TextCodec.h"
#include "BatchReport.h"
#include "BatchConversion.h"
#include "BatchConversionJobs.h"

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

// A drawing read and turned into what prints, or why it could not be.
struct TSheet {
    std::optional<TDisplayList> list;
    std::string error;
};

TSheet ReadSheet(const std::string& file, const fs::path& workFolder, const std::optional<TColorSettings>& colours) {
    TJwwData doc;
    doc.BindImageExp = doc.BindImageExr = true;
    doc.BindImageFolder = workFolder;
    const fs::path path = PathFromArgument(file);
    TSheet sheet;
    if (!doc.FileCheck(path) || !doc.FileIn(path)) {
        const TJwwError& e = doc.LastError();
        sheet.error = e.Text.empty() ? "cannot be read" : e.Text + " at byte " + std::to_string(e.Offset);
        return sheet;
    }
    // The sheet as the conversion would leave it: the same colour rule on this copy in memory.
    if (colours) PrtColorApply(doc, *colours);
    sheet.list = MakeDisplayList(doc);
    return sheet;
}

std::string NoteSuffix(const TPdfNotes& notes) {
    const std::u16string text = PdfNoteText(notes);
    return text.empty() ? std::string() : ": " + Utf16ToUtf8(text);
}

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

ExitCode Merge(const PdfOptions& o, const fs::path& work, const std::optional<TColorSettings>& colours) {
    const fs::path target = PathFromArgument(o.merge);
    ExitCode status = ExitCode::Ok;
    TProgress progress(o.files);
    std::size_t pages = 0;
    const std::error_code ec = WritePdfFile(target, [&](TPdfDocument& doc) {
        for (std::size_t i = 0; i < o.files.size(); ++i) {
            progress.Next(i);
            const TSheet sheet = ReadSheet(o.files[i], work, colours);
            progress.Clear();
            if (!sheet.list) {
                std::cout << "failed " << o.files[i] << ": " << sheet.error << "\n" << std::flush;
                status = ExitCode::FileFailed;
                continue;
            }
            const fs::path path = PathFromArgument(o.files[i]);
            const TPdfNotes notes = doc.AddPage(*sheet.list, TextFromPath(path.stem()));
            ++pages;
            std::cout << "page " << pages << " " << o.files[i] << NoteSuffix(notes) << "\n" << std::flush;
        }
        // A document without a page is no document: nothing is written.
        return pages > 0;
    });
    if (pages == 0) return ExitCode::FileFailed;
    if (ec) {
        std::cerr << "tintora-cli: " << o.merge << ": cannot be written (" << FileErrorText(ec) << ")\n";
        return ExitCode::FileFailed;
    }
    std::cout << "written " << o.merge << "\n";
    return status;
}

ExitCode PerDrawing(const PdfOptions& o, const fs::path& work, const std::optional<TColorSettings>& colours) {
    const fs::path outFolder = PathFromArgument(o.outdir);
    struct Slot {
        std::string line;
        bool ok = false;
        bool ready = false;
    };
    std::vector<Slot> slots(o.files.size());
    // Two drawings of one name in different folders would write one PDF: the second is refused.
    std::map<std::u16string, std::size_t> firstOfName;
    std::vector<fs::path> targets(o.files.size());
    for (std::size_t i = 0; i < o.files.size(); ++i) {
        const fs::path path = PathFromArgument(o.files[i]);
        targets[i] = outFolder / PathFromText(TextFromPath(path.stem()) + u".pdf");
        const auto [it, fresh] = firstOfName.try_emplace(UpperCaseText(TextFromPath(targets[i].filename())), i);
        if (!fresh) {
            slots[i].line = "skipped " + o.files[i] + ": " + o.files[it->second] + " writes " + Utf8(targets[i]) + " too";
            slots[i].ready = true;
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<std::size_t> next{0};
    auto worker = [&](const fs::path& folder) {
        for (std::size_t i = next++; i < o.files.size(); i = next++) {
            {
                const std::lock_guard lock(mutex);
                if (slots[i].ready) continue;
            }
            Slot result;
            try {
                const TSheet sheet = ReadSheet(o.files[i], folder, colours);
                if (!sheet.list) {
                    result.line = "failed " + o.files[i] + ": " + sheet.error;
                } else {
                    TPdfNotes notes;
                    const std::error_code ec =
                        WriteDrawingPdf(targets[i], *sheet.list, notes, TextFromPath(targets[i].stem()));
                    if (ec) {
                        result.line = "failed " + o.files[i] + ": " + Utf8(targets[i]) + " cannot be written (" +
                                      FileErrorText(ec) + ")";
                    } else {
                        result.line = "written " + o.files[i] + " -> " + Utf8(targets[i]) + NoteSuffix(notes);
                        result.ok = true;
                    }
                }
            } catch (const std::exception& e) {
                result.line = "failed " + o.files[i] + ": " + e.what();
            }
            result.ready = true;
            const std::lock_guard lock(mutex);
            slots[i] = std::move(result);
            changed.notify_all();
        }
    };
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
        changed.wait(lock, [&] { return slots[i].ready; });
        progress.Clear();
        std::cout << slots[i].line << "\n" << std::flush;
        if (!slots[i].ok) status = ExitCode::FileFailed;
    }
    for (std::thread& t : pool) t.join();
    return status;
}

ExitCode Pdf(const PdfOptions& o) {
    std::optional<TColorSettings> colours;
    if (o.colours.Given()) {
        colours.emplace();
        if (!o.colours.Resolve(*colours)) return ExitCode::Usage;
    }
    // The folder the PDFs go to must be there; beside the drawings is as good as anywhere.
    const fs::path folder = o.merge.empty() ? PathFromArgument(o.outdir)
                                            : fs::absolute(PathFromArgument(o.merge)).parent_path();
    const TBatchCheck check = BatchCheck(std::u16string(), TextFromPath(folder));
    if (check != TBatchCheck::Ok) {
        std::cerr << "tintora-cli: " << (o.merge.empty() ? o.outdir : o.merge) << ": "
                  << Utf16ToUtf8(BatchCheckMessage(check)) << "\n";
        return ExitCode::Usage;
    }
    TTempFolder work("tintora-cli");
    if (work.path().empty()) {
        std::cerr << "tintora-cli: no temporary folder for embedded images\n";
        return ExitCode::FileFailed;
    }
    return o.merge.empty() ? PerDrawing(o, work.path(), colours) : Merge(o, work.path(), colours);
}

} // namespace

void AddPdfCommand(CLI::App& app, ExitCode& status) {
    auto o = std::make_shared<PdfOptions>();
    auto* cmd = app.add_subcommand("pdf", "Write JWW drawings as PDF, a page of its sheet each, as they print; "
                                          "with --mode, --colors or --settings as they will print after that conversion");
    o->colours.Add(*cmd);
    auto* out = cmd->add_option("-o,--output", o->outdir, "Folder for the PDFs, one <drawing's name>.pdf each (must exist)");
    auto* merge = cmd->add_option("--merge", o->merge, "One PDF of all the drawings, a page and a bookmark each, in the order given");
    out->excludes(merge);
    merge->excludes(out);
    cmd->add_option("-j,--jobs", o->jobs, "Drawings written at the same time with -o (default: one per core)")
        ->check(CLI::Range(1, 256));
    cmd->add_option("FILE", o->files, "Drawings")->required();
    cmd->callback([o, out, merge, &status] {
        if (!*out && !*merge) throw CLI::RequiredError("-o or --merge");
        status = Pdf(*o);
    });
}
