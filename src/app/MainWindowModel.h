#pragma once

// The main window's state without widgets, the one model every front-end shows: the work
// folder and the documents, the source folder and its rows with their probe results, the
// file-kind filter, the sort, the selection by file name, the checks before opening a file,
// the colours of a drawing for the settings dialog, and the batch running beside the window.
// A window reads its controls, calls this, and shows the result.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "AppSinks.h"
#include "BatchReport.h"
#include "FileRows.h"
#include "SettingsFile.h"
#include "ColourSettings.h"

namespace tintora {

struct TDocuments;
class TJwwData;
class TPrintTarget;

// The status text while no source folder is chosen (the first start): what to do.
inline constexpr std::u16string_view kNoFolderChosenStatus = u"左のツリーでフォルダを選んでください";

// The question before a window closes while a batch runs.
inline constexpr std::u16string_view kLeaveDuringBatchQuestion = u"処理中です。中止して終了しますか？";

// The checks before opening the selected file, in their order.
enum class TOpenCheck { Ok, NoFolder, FolderMissing, NoSelection, NoName };

// What the window does for a double-click: a beep with an error-style box, a plain box, or
// none; the status text; and for Ok the file to open.
struct TOpenRequest {
    TOpenCheck Check = TOpenCheck::Ok;
    std::u16string Path;    // Ok: the file to open
    std::u16string Message; // the text of the message box; empty: no box
    bool Beep = false;      // a beep and the error icon with the box
    std::u16string Status;  // the status bar's text afterwards
    // Ok: the status bar's text when no program is associated with the file.
    std::u16string NoProgramStatus;
};

// The eight printer colours of a drawing, or why it has none to give.
struct TDrawingColors {
    std::array<std::int32_t, 9> PrtColors{}; // pens 1 to 8, as EntCol; entry 0 unused
    std::u16string Reason;                   // empty when the colours were read
    bool Ok() const { return Reason.empty(); }
};

// What a batch reports as it runs. The calls come from the batch's own thread; a window
// hands them to its own thread before it touches a widget.
class TBatchEvents : public TStatusSink, public TProgressSink {
public:
    // The last call of a batch, after its status text.
    virtual void BatchDone(const TBatchSummary& summary) = 0;
};

// A batch's reports as calls on a main window (Window), made on the window's own thread: each front-end
// says in Post how a call crosses to it. Window declares this class a friend.
template <class Window> class TBatchRelayTo : public TBatchEvents {
public:
    void StatusText(const std::u16string& text) override {
        Post([text](Window& f) { f.StatusText(text); });
    }
    void FileStart(std::size_t index, std::size_t count, const std::u16string&) override {
        Post([index, count](Window& f) { f.BatchFileStart(index, count); });
    }
    void FileDone(const TConvertResult&) override {
        Post([](Window& f) { f.BatchFileDone(); });
    }
    void BatchDone(const TBatchSummary& summary) override {
        Post([summary](Window& f) { f.BatchDone(summary); });
    }

protected:
    virtual void Post(std::function<void(Window&)> call) = 0;
};

class TMainWindowModel {
public:
    TMainWindowModel();
    ~TMainWindowModel(); // stops a running batch and waits for it
    TMainWindowModel(const TMainWindowModel&) = delete;
    TMainWindowModel& operator=(const TMainWindowModel&) = delete;

    // The work folder for embedded images, made in home (see WorkFolderMake).
    void WorkFolderSet(const std::filesystem::path& home);
    const std::filesystem::path& WorkFolder() const { return workFolder_; }
    // One document of each kind, for the listing and the dialog.
    void DocumentsCreate();
    bool HasDocuments() const;
    // Stops a running batch, frees the documents (with the last drawing's work files) and
    // removes the work folder if it is empty.
    void Close();

    // The listing: rows of the folder by name (as TFileLister gives them) or, once a column is
    // chosen, in that column's sort, with the status texts. The folder becomes preFolder; the
    // selection keeps the names still listed when the same folder is listed again, and is cleared
    // for another folder. A folder that does not exist gives no rows and "参照フォルダが存在しません。",
    // no folder kNoFolderChosenStatus. False when nothing was listed.
    bool FileListMake(const std::u16string& folder, TStatusSink& status);
    const std::u16string& preFolder() const { return preFolder_; }
    // The stored source folder at start-up, before it is listed.
    void preFolderSet(const std::u16string& folder) { preFolder_ = folder; }
    int FileKindIndex = 0; // the filter, an index into kFileKindEntries

    const std::vector<TFileRow>& Rows() const { return rows_; }

    // A header click: the column and the turned direction; the rows (with their selection)
    // are sorted by the listing's comparison, equal rows keeping their order. The sort holds for
    // later listings until SortReset.
    void ColumnClick(int column);
    const TSortState& Sort() const { return sort_; }
    void SortReset() { sort_ = TSortState{}; }

    bool Selected(std::size_t row) const { return row < selected_.size() && selected_[row]; }
    // The selected rows, replacing the previous selection; rows beyond the list are ignored.
    void SelectRows(const std::vector<std::size_t>& rows);
    // The names of the selected rows in list order: what "変換" converts.
    std::vector<std::u16string> SelectedNames() const;
    // The file of a listed row (preFolder and its name); empty for a row beyond the list.
    std::filesystem::path RowPath(std::size_t row) const;

    // The checks before opening the first selected file.
    TOpenRequest OpenCheck() const;

    // The printer colours of pens 1 to 8 of a drawing, read with the JWW document, which is
    // empty again afterwards.
    TDrawingColors ColorsFromDrawing(const std::filesystem::path& file);

    // The output folder the window shows, and the colour settings of the whole program
    // (PrtColorMode and PrtColors), which only the settings dialog changes.
    std::u16string OutputFolder;
    TColorSettings Colors;

    // The model's part of the settings file: the two folders, the filter and the colours. The
    // source folder is listed afterwards, by the window, once its documents exist.
    void SettingsApply(const TSettingsData& settings);
    void SettingsCollect(TSettingsData& settings) const;

    // The batch of the selected files into OutputFolder with Colors, on a thread of its own.
    // The folder checks run first, here: when one fails, nothing starts and its check is
    // returned (the window shows BatchCheckMessage). A batch still running is waited for first.
    TBatchCheck BatchStart(TBatchEvents& events);
    // The PDF batch of the selected files into OutputFolder with Colors ("PDF出力"), the same way:
    // one PDF each, or one merged PDF when Colors.PdfMerged.
    TBatchCheck PdfBatchStart(TBatchEvents& events);
    // The print batch of the selected files with Colors ("印刷") into the job the window opened
    // (its print dialog answered), the same way but without the output folder's checks: nothing
    // is written. The target is used on the batch's thread until BatchDone.
    TBatchCheck PrintBatchStart(TBatchEvents& events, std::shared_ptr<TPrintTarget> target);
    // Whether the window may close now: at once without a batch; while one runs, only when ask
    // (given kLeaveDuringBatchQuestion) answers yes, and then the batch is asked to stop as "中止"
    // does (Close waits for the file being written). No: the batch goes on.
    bool LeaveAllowed(const std::function<bool(std::u16string_view question)>& ask);
    // Asks the batch to stop after the file it is converting.
    void BatchStop();
    // Waits until the batch's thread has ended; call it when BatchDone has arrived.
    void BatchWait();
    bool BatchRunning() const;

private:
    struct TBatchThread;
    void SortRows(); // by sort_, equal rows keeping their order
    // What a batch's thread does with the batch's document, its reports and the stop request.
    using TBatchBody = std::function<TBatchSummary(TJwwData& JWW, TBatchEvents& events, const TBatchStop* stop)>;
    // The check (failed: nothing starts), then body on a thread of its own, then BatchDone with
    // its summary.
    TBatchCheck BatchThreadStart(TBatchEvents& events, TBatchCheck check, TBatchBody body);

    std::filesystem::path workFolder_;
    std::unique_ptr<TDocuments> docs_;
    std::unique_ptr<TBatchThread> batch_;

    std::u16string preFolder_;
    std::vector<TFileRow> rows_;
    std::vector<char> selected_;
    TSortState sort_;
};

} // namespace tintora
