#pragma once

// The main window: the folder tree, the file list, the output folder and the buttons that
// start and stop the conversion and open the settings dialog. Its state is the window
// model's; the controls show it and pass the user's actions on.

#include "WinControls.h"

#include <commctrl.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <mutex>
#include <optional>
#include <string>

#include "AppSinks.h"
#include "FolderWatch.h"
#include "WindowLayout.h"
#include "MainWindowModel.h"
#include "SettingsFile.h"

namespace tintora {

class TSettingsDialog;
class TWinPrompts;
class TFolderTree;
class TPreviewPane;

// The control IDs of the main window, which its notifications carry and tests find them by.
enum TMainWindowControl : int {
    kSourceFolderLabel = 101,
    kTreePanel,
    kStatusBar,
    kProgress,
    kFileKindLabel,
    kFileKindFilter,
    kChooseOutputFolder,
    kOutputFolder,
    kOpenSettings,
    kTargetNoteLabel,
    kTargetKindLabel,
    kStartBatch,
    kQuit,
    kStopBatch,
    kFileList,
    kStartPdf,
    kStartPrint,
};

class TMainWindow : private TStatusSink {
public:
    // exeFileName stands for the executable's path (see DesktopPlaces); empty: the running executable.
    explicit TMainWindow(TWinPrompts* prompts = nullptr, std::filesystem::path exeFileName = {});
    ~TMainWindow() override;
    TMainWindow(const TMainWindow&) = delete;
    TMainWindow& operator=(const TMainWindow&) = delete;

    // Creates the window and its controls, hidden.
    HWND Create();
    // Applies the settings and lists the stored folder at the first showing, then shows it.
    void Show(int nCmdShow);
    // The program ends when its window has gone; a test's window does not end the test.
    bool QuitOnDestroy = false;

    HWND Handle = nullptr;
    HWND SourceFolderLabel = nullptr;
    HWND StatusBar = nullptr;
    HWND Progress = nullptr;
    HWND FileKindLabel = nullptr;
    HWND FileKindFilter = nullptr;
    HWND ChooseOutputFolder = nullptr;
    HWND OutputFolder = nullptr;
    HWND OpenSettings = nullptr;
    HWND TargetNoteLabel = nullptr;
    HWND TargetKindLabel = nullptr;
    HWND StartBatch = nullptr;
    HWND Quit = nullptr;
    HWND StopBatch = nullptr;
    HWND StartPdf = nullptr; // "PDF出力": the selected drawings as PDF, the same way as "変換"
    HWND StartPrint = nullptr; // "印刷": the selected drawings on a printer, the same way as "変換"
    HWND FileList = nullptr;
    std::unique_ptr<TFolderTree> FolderTree; // TreePanel
    std::unique_ptr<TSettingsDialog> SettingsDialog;
    std::unique_ptr<TPreviewPane> Preview;

    // Everything the window shows: listing, sort, selection, folders, colours, the batch.
    TMainWindowModel Model;

    // The user's folders for the settings file and the work folder: the user's own, unless a test
    // gives others before the window is first shown.
    TUserFolders User = UserFolders();
    // Where the settings file and the work folder are, settled at the first showing.
    TDesktopPlaces Places;

    // The width of the tree panel in pixels, which the splitter changes.
    int PanelWidth() const { return panelWidth_; }
    // The width of the strip of controls above the list in pixels: as designed, or wider where
    // the filter's longest entry needs it.
    int ControlStripWidth() const { return S(kControlStripWidth + stripExtra_); }
    // The DPI the window is laid out for: its monitor's.
    UINT Dpi() const { return dpi_; }
    // A length of the layout (96-DPI pixels) at the window's DPI.
    int S(int px) const { return Scale(px, dpi_); }

    void OnCreate();
    void OnShow();
    // Moved to a monitor of another DPI: the suggested rectangle taken, the window laid out again.
    void OnDpiChanged(UINT dpi, const RECT& suggested);
    void OnClose();
    void OnDestroy();
    void NormalPlaceRestore();
    void SettingsFileIn(const std::filesystem::path& FName);
    // The window's settings kept in places; nothing when they were, else why not.
    std::optional<TSettingsSaveFailure> SettingsFileOut(const TDesktopPlaces& places);

    void OnFolderChangeSettled();
    void OnChooseOutputFolder();
    void OnOutputFolderChosen(const std::u16string& folder);
    void OnOpenSettings();
    void OnStartBatch();
    void OnStartPdf();
    void OnStartPrint();
    void OnStopBatch();
    void OnQuit();

    void FileListMake(const std::u16string& folder);
    void OnFileKindSelected();
    void OnColumnClicked(int column);
    // F5, or a change in the shown folder or its parent once it has settled: the folder listed
    // again, the selection and the sort kept, and the tree's opened folders read again.
    void OnRefresh();
    void OnSelectAll();
    void OnOpenSelectedDrawing();

    // Shows the focused selected row's drawing in the preview, as it prints now and after the conversion.
    void PreviewShow();

    // The status bar's text.
    std::u16string StatusBarText() const;

private:
    class TBatchRelay;
    friend class TBatchRelayTo<TMainWindow>;
    // Posted by the batch's thread when reports wait in reports_.
    static constexpr UINT kBatchReportMessage = WM_APP + 1;
    // Posted by the folder watch's thread when the shown folder changed.
    static constexpr UINT kFolderChangedMessage = WM_APP + 2;
    // After a window started maximised is first restored, once the window manager has placed it.
    static constexpr UINT kNormalPlaceMessage = WM_APP + 3;

    friend LRESULT CALLBACK WindowProcOf<TMainWindow>(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Message(UINT msg, WPARAM wParam, LPARAM lParam);
    void Command(int id, int code);
    LRESULT Notify(NMHDR* header);
    void ControlsCreate();
    void Layout();
    // What the window system puts around the client area, as last measured.
    TFrameExtents Frame();
    // The filter's and its label's texts measured in the window's font.
    void StripMeasure();
    // Places the preview in the right of the room beside the tree; the list's width is returned.
    int PreviewPlace(const RECT& room);
    void StatusText(const std::u16string& text) override;
    void SetStatus(const std::u16string& text);
    void TimerStart();
    void TimerStop();
    // The list view shows the model's rows and its selection again.
    void ListShow();
    void SortArrowShow();
    // Column widths that fit their usual content, the memo taking what the list has left.
    void ColumnWidthsFit();
    // The memo column takes what the other columns leave of the list's width, whenever that changes.
    void MemoColumnFill();
    int ColumnTextWidth(std::u16string_view text) const;
    void ListSelectionChanged();
    void ListItemText(NMLVDISPINFOW* info);
    void SplitterDrag(int x);
    void BatchControls(bool running);
    // Starts a batch of the model's (the conversion or the PDF batch) with its progress and its end.
    void BatchBegin(const std::function<TBatchCheck(TBatchEvents&)>& start);
    void BatchFileStart(std::size_t index, std::size_t count);
    void BatchFileDone();
    void BatchDone(const TBatchSummary& summary);
    void BatchReports();

    TWinPrompts& prompts_;
    std::filesystem::path exeFileName_;
    std::unique_ptr<TBatchRelay> relay_;
    std::mutex reportsMutex_;
    std::deque<std::function<void(TMainWindow&)>> reports_; // from the batch's thread
    TFolderWatch watch_;
    TFolderWatch parentWatch_; // the shown folder's parent: its sub-folders in the tree
    bool maximized_ = false;   // as the settings file left it, until the first showing
    std::optional<TFrameExtents> frame_;
    std::optional<RECT> normalPlace_; // a window started maximised: where its first restoring goes
    UINT dpi_ = kLayoutDpi;
    int panelWidth_ = 200; // pixels
    int stripExtra_ = 0;   // layout pixels
    int filterShift_ = 0;
    bool columnsToFit_ = false;
    int progress_ = 0;
    bool shown_ = false;
    bool closed_ = false;
    bool listShowing_ = false;
    bool splitterDragging_ = false;
};

} // namespace tintora
