/*
 * Keeps the rows, their selection flags and the sort in step, and runs one batch at a time on a
 * second thread. A window sets the work folder, creates the documents, lists a folder and then
 * sorts, selects or starts a batch from what was listed. The three batch starts copy their input
 * into a body that BatchThreadStart runs with a document of its own, so the listing and the dialog
 * can go on using docs_ meanwhile. Reports arrive on the batch's thread, while batch_ is set and
 * cleared only by the thread that calls the model.
 */
#include "MainWindowModel.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <thread>

#include "FileHelpers.h"
#include "TextCodec.h"
#include "BatchConversion.h"
#include "Documents.h"
#include "FileFailures.h"
#include "FolderListing.h"
#include "PdfBatch.h"
#include "PrintBatch.h"

namespace tintora {

namespace fs = std::filesystem;

// The running thread holds a pointer to stop, so this object may be destroyed only after the join
// in BatchWait. Destroying a thread that is still joinable would also end the program.
struct TMainWindowModel::TBatchThread {
    std::thread thread;
    TBatchStop stop;
};

TMainWindowModel::TMainWindowModel() = default;

TMainWindowModel::~TMainWindowModel() {
    BatchStop();
    BatchWait();
}

void TMainWindowModel::WorkFolderSet(const fs::path& home) {
    workFolder_ = WorkFolderMake(home);
}

// The documents are given the work folder when they are constructed, so WorkFolderSet has to come
// first.
void TMainWindowModel::DocumentsCreate() {
    docs_ = std::make_unique<TDocuments>(workFolder_);
}

bool TMainWindowModel::HasDocuments() const {
    return docs_ != nullptr;
}

// The order matters: the join lets the batch remove its "BATCH" subfolder, and freeing the
// documents removes their work files. Until both are done the work folder is not empty and would
// stay.
void TMainWindowModel::Close() {
    BatchStop();
    BatchWait();
    docs_.reset();
    WorkFolderRemove(workFolder_);
}

bool TMainWindowModel::FileListMake(const std::u16string& folder, TStatusSink& status) {
    // The names are gathered before the rows are cleared, and by name because row numbers can
    // change between two listings.
    std::set<std::u16string> keep;
    if (folder == preFolder_)
        for (std::u16string& name : SelectedNames())
            keep.insert(std::move(name));
    rows_.clear();
    selected_.clear();
    // Set before the checks below, so a folder that cannot be listed is still the current one and
    // OpenCheck reports on it.
    preFolder_ = folder;
    if (TJwwData::StripBlanks(folder).empty()) {
        status.StatusText(std::u16string(kNoFolderChosenStatus));
        return false;
    }
    if (!docs_) return false;
    TFileLister lister(*docs_);
    auto rows = lister.FileListMake(folder, FileKindIndex, status);
    if (!rows) {
        // The search text would otherwise stay for ever.
        if (!folder.empty()) status.StatusText(u"参照フォルダが存在しません。");
        return false;
    }
    rows_ = std::move(*rows);
    // selected_ runs parallel to rows_, one flag per row; the other methods index both with the
    // same number.
    selected_.assign(rows_.size(), 0);
    for (std::size_t i = 0; i < rows_.size(); ++i)
        selected_[i] = keep.count(rows_[i].Caption) ? 1 : 0;
    // The order the user chose holds for the next folder and the next listing of this one.
    if (sort_.Sort1 >= 0) SortRows();
    return true;
}

// The direction turns on each click, even on another column. It starts at 0, so the first click
// sorts descending (1) and the next one, on whichever column, ascending (0).
void TMainWindowModel::ColumnClick(int column) {
    sort_.ColumnClick(column);
    SortRows();
}

void TMainWindowModel::SortRows() {
    // Row numbers are sorted instead of the rows, so that one order can be applied to both rows_
    // and selected_. With the order 2, 0, 1 the old row 2 and its flag both move to the front.
    std::vector<std::size_t> order(rows_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return FileRowCompare(rows_[a], rows_[b], sort_.Sort1, sort_.Sort2) < 0;
    });
    std::vector<TFileRow> rows;
    std::vector<char> selected;
    rows.reserve(rows_.size());
    selected.reserve(rows_.size());
    for (const std::size_t i : order) {
        rows.push_back(std::move(rows_[i]));
        selected.push_back(selected_[i]);
    }
    rows_ = std::move(rows);
    selected_ = std::move(selected);
}

// With three rows, the input 0 and 5 leaves the flags 1, 0, 0.
void TMainWindowModel::SelectRows(const std::vector<std::size_t>& rows) {
    std::fill(selected_.begin(), selected_.end(), 0);
    for (const std::size_t row : rows)
        if (row < selected_.size()) selected_[row] = 1;
}

std::vector<std::u16string> TMainWindowModel::SelectedNames() const {
    std::vector<std::u16string> names;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (selected_[i]) names.push_back(rows_[i].Caption);
    return names;
}

std::filesystem::path TMainWindowModel::RowPath(std::size_t row) const {
    if (row >= rows_.size()) return {};
    return PathFromText(preFolder_) / PathFromText(rows_[row].Caption);
}

TOpenRequest TMainWindowModel::OpenCheck() const {
    TOpenRequest r;
    // Fills r and returns a copy of it. Status is copied from text before Message takes it by
    // move.
    auto fail = [&r](TOpenCheck check, std::u16string text, bool box) {
        r.Check = check;
        r.Status = text;
        if (box) r.Message = std::move(text);
        return r;
    };
    if (TJwwData::StripBlanks(preFolder_).empty()) {
        r.Beep = true;
        return fail(TOpenCheck::NoFolder, u"参照フォルダを指定して下さい。", true);
    }
    if (!DirectoryExists(PathFromText(preFolder_)))
        return fail(TOpenCheck::FolderMissing, u"参照フォルダが存在しません。", true);
    // Looks for exactly 1, the value FileListMake and SelectRows store for a selected row. The
    // distance from the start is the row number.
    const auto first = std::find(selected_.begin(), selected_.end(), 1);
    if (first == selected_.end()) return fail(TOpenCheck::NoSelection, u"ファイルを指示して下さい。", true);
    const std::u16string& name = rows_[static_cast<std::size_t>(first - selected_.begin())].Caption;
    if (name.empty()) return fail(TOpenCheck::NoName, u"ファイルを指示して下さい。", false);
    r.Path = TextFromPath(PathFromText(preFolder_) / PathFromText(name));
    r.Status = u"ファイル「" + r.Path + u"」";
    r.NoProgramStatus = r.Status + u"を開くプログラムが見つかりません";
    return r;
}

TDrawingColors TMainWindowModel::ColorsFromDrawing(const fs::path& file) {
    TDrawingColors result;
    if (!docs_) {
        result.Reason = u"図面を読む準備ができていません";
        return result;
    }
    TJwwData& JWW = docs_->JWW;
    const bool checked = JWW.FileCheck(file);
    // FileIn runs only on a file that passed FileCheck. The reason is put into words here, while
    // LastError still belongs to this attempt.
    if (!checked || !JWW.FileIn(file)) {
        result.Reason = FileFailureText(DrawingReadFailure(file, JWW.LastError().Offset));
    } else if (JWW.EntCol.size() <= 8) {
        // Pens are indexed 1 to 8, so the table needs nine entries; with eight the last index
        // would be 7.
        result.Reason = FileFailureText({TFileFailureKind::Damaged, {}, JWW.LastError().Offset});
    } else {
        // Only the colour bytes are taken: a damaged table gives no value outside 0 to 0xFFFFFF.
        for (std::size_t k = 1; k <= 8; ++k)
            result.PrtColors[k] = JWW.EntCol[k].aPrtPenColor & kPrtColorMax;
    }
    // Reached after success and after failure alike, so no drawing stays in the shared document.
    // The colours are already copied into result.
    JwwDataFree(JWW);
    return result;
}

void TMainWindowModel::SettingsApply(const TSettingsData& settings) {
    preFolder_ = settings.preFolder;
    OutputFolder = settings.OutputFolder;
    FileKindIndex = settings.FileKindIndex;
    Colors = settings.Colors;
}

void TMainWindowModel::SettingsCollect(TSettingsData& settings) const {
    settings.preFolder = preFolder_;
    settings.OutputFolder = OutputFolder;
    settings.FileKindIndex = FileKindIndex;
    settings.Colors = Colors;
}

// BatchCheck and SelectedNames are evaluated on the caller's thread, before the new one exists.
// The events object serves as both status sink and progress sink, hence reports and &reports.
TBatchCheck TMainWindowModel::BatchStart(TBatchEvents& events) {
    // The thread gets copies: the listing may change while it runs.
    return BatchThreadStart(events, BatchCheck(preFolder_, OutputFolder),
                            [folder = preFolder_, outputFolder = OutputFolder, colors = Colors,
                             names = SelectedNames()](TJwwData& JWW, TBatchEvents& reports, const TBatchStop* stop) {
        TNullMessageSink messages; // the folder checks were answered on the window's thread
        TBatchConverter converter(JWW, colors, reports, messages, &reports);
        return converter.Run(folder, outputFolder, names, stop);
    });
}

TBatchCheck TMainWindowModel::PdfBatchStart(TBatchEvents& events) {
    return BatchThreadStart(events, BatchCheck(preFolder_, OutputFolder),
                            [folder = preFolder_, outputFolder = OutputFolder, colors = Colors,
                             names = SelectedNames()](TJwwData& JWW, TBatchEvents& reports, const TBatchStop* stop) {
        TNullMessageSink messages;
        TPdfBatch batch(JWW, colors, reports, messages, &reports);
        return batch.Run(folder, outputFolder, names, stop);
    });
}

// The body shares ownership of the target, so the print job lives on even if the window lets go of
// its pointer.
TBatchCheck TMainWindowModel::PrintBatchStart(TBatchEvents& events, std::shared_ptr<TPrintTarget> target) {
    // Only the source folder matters, and a missing one lists each drawing as missing.
    return BatchThreadStart(events, TBatchCheck::Ok,
                            [folder = preFolder_, colors = Colors, names = SelectedNames(),
                             target = std::move(target)](TJwwData& JWW, TBatchEvents& reports, const TBatchStop* stop) {
        TPrintBatch batch(JWW, colors, *target, reports, &reports);
        return batch.Run(folder, names, stop);
    });
}

// A failed check returns before BatchWait and leaves a running batch alone. Otherwise the caller
// blocks until the earlier batch has ended by itself, as no stop is requested here. The events
// object is captured by reference and must live until BatchDone has returned.
TBatchCheck TMainWindowModel::BatchThreadStart(TBatchEvents& events, TBatchCheck check, TBatchBody body) {
    if (check != TBatchCheck::Ok) return check;
    BatchWait();
    batch_ = std::make_unique<TBatchThread>();
    // The batch's drawings keep their images in a folder of their own, so that a drawing read
    // for the settings dialog meanwhile never meets one of the same name.
    const fs::path work = workFolder_.empty() ? fs::path() : workFolder_ / "BATCH";
    if (!work.empty()) ForceDirectories(work);
    batch_->thread = std::thread([body = std::move(body), work, &events, stop = &batch_->stop] {
        TBatchSummary summary;
        {
            // The inner scope destroys the document before the folder is removed and BatchDone is
            // sent.
            TJwwData JWW;
            JWW.BindImageExp = JWW.BindImageExr = true;
            JWW.BindImageFolder = work;
            try {
                // If body throws, summary keeps its default values and BatchDone is still called,
                // so the window is not left waiting.
                summary = body(JWW, events, stop);
            } catch (const std::exception&) {
                // The codec catches its own failures inside a file; whatever else might throw
                // must end the batch, not the program.
            }
            JwwDataFree(JWW);
        }
        if (!work.empty()) RemoveDirIfEmpty(work);
        // This still runs on the batch's thread. BatchWait must not be called directly from it,
        // since a thread cannot join itself.
        events.BatchDone(summary);
    });
    return check;
}

bool TMainWindowModel::LeaveAllowed(const std::function<bool(std::u16string_view question)>& ask) {
    if (!BatchRunning()) return true;
    if (!ask(kLeaveDuringBatchQuestion)) return false;
    // Only requests the stop and does not wait; the join follows in Close or the destructor.
    BatchStop();
    return true;
}

void TMainWindowModel::BatchStop() {
    if (batch_) batch_->stop.Request();
}

// Does nothing without a batch, so Close followed by the destructor is harmless.
void TMainWindowModel::BatchWait() {
    if (batch_ && batch_->thread.joinable()) batch_->thread.join();
    batch_.reset();
}

bool TMainWindowModel::BatchRunning() const {
    // Stays true after the thread has finished, until BatchWait clears batch_.
    return batch_ != nullptr;
}

} // namespace tintora
