#pragma once

// The main window: the folder tree, the file list, the output folder and the buttons that
// start and stop the conversion and open the settings dialog. Its state is the window
// model's; the widgets show it and pass the user's actions on.

#include <QMainWindow>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "AppSinks.h"
#include "MainWindowModel.h"
#include "SettingsFile.h"
#include "WindowLayout.h"

class QComboBox;
class QFileDialog;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPrinter;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTableView;
class QTimer;

namespace tintora {

class TFileListItemModel;
class TSettingsDialog;
class TPreviewPane;
class TFolderTree;
class TUiPrompts;

class TMainWindow : public QMainWindow, private TStatusSink {
    Q_OBJECT
public:
    // exeFileName stands for the executable's path (see DesktopPlaces); empty: the running executable.
    explicit TMainWindow(TUiPrompts* prompts = nullptr, const QString& exeFileName = QString(),
                    QWidget* parent = nullptr);
    ~TMainWindow() override;

    QLabel* SourceFolderLabel = nullptr;
    QWidget* TreePanel = nullptr;
    QSplitter* Splitter = nullptr;
    QStatusBar* StatusBar = nullptr;
    QProgressBar* Progress = nullptr;
    QWidget* ListPanel = nullptr;
    QWidget* ControlStrip = nullptr;
    QLabel* FileKindLabel = nullptr;
    QComboBox* FileKindFilter = nullptr;
    QPushButton* ChooseOutputFolder = nullptr;
    QLineEdit* OutputFolder = nullptr;
    QPushButton* OpenSettings = nullptr;
    QLabel* TargetNoteLabel = nullptr;
    QLabel* TargetKindLabel = nullptr;
    QPushButton* StartBatch = nullptr;
    QPushButton* StartPdf = nullptr; // "PDF出力": the selected drawings as PDF, the same way as "変換"
    QPushButton* StartPrint = nullptr; // "印刷": the selected drawings on a printer, the same way
    QPushButton* Quit = nullptr;
    QPushButton* StopBatch = nullptr;
    QTableView* FileList = nullptr;
    QTimer* FolderChangeTimer = nullptr;
    // The shown folder, watched: a change lists it again once the changes have settled.
    QFileSystemWatcher* FolderWatcher = nullptr;
    QTimer* FolderWatchTimer = nullptr;
    QFileDialog* OutputFolderChooser = nullptr;
    TFolderTree* FolderTree = nullptr;
    TSettingsDialog* SettingsDialog = nullptr;
    TPreviewPane* Preview = nullptr;

    // Everything the window shows: listing, sort, selection, folders, colours, the batch.
    TMainWindowModel Model;
    TFileListItemModel* ListModel = nullptr;

    // The user's folders for the settings file and the work folder: the user's own, unless a test
    // gives others before the window is first shown.
    TUserFolders User = UserFolders();
    // Where the settings file and the work folder are, settled at the first showing.
    TDesktopPlaces Places;

    QString preFolder() const { return QString::fromStdU16String(Model.preFolder()); }

    void OnCreate();
    void OnShow();
    void OnClose();
    // A request to end from outside the window (the session closing): closed without a question,
    // and what cannot be kept is said on standard error, as nobody is there to answer a message box.
    void CloseOnRequest();
    void OnDestroy();
    void SettingsFileIn(const std::filesystem::path& FName);
    // The window's settings kept in places; nothing when they were, else why not.
    std::optional<TSettingsSaveFailure> SettingsFileOut(const TDesktopPlaces& places);

    void OnFolderChangeSettled();
    void OnChooseOutputFolder();
    void OnOutputFolderChosen();
    void OnOpenSettings();
    void OnStartBatch();
    void OnStartPdf();
    // The print dialog once, then the selected drawings as one print job.
    void OnStartPrint();
    void OnStopBatch();
    void OnQuit();

    void FileListMake(const QString& folder);
    // The shown folder listed again (F5, or a change in it), keeping the selection, the
    // current row and the scroll position.
    void OnListRefresh();
    void OnFileKindSelected();
    void OnColumnClicked(int column);
    void OnOpenSelectedDrawing();
    // Shows the current row's drawing in the preview, as it prints now and after the conversion.
    void PreviewShow();

    // The status bar's text.
    QString StatusBarText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TBatchRelay;
    friend class TBatchRelayTo<TMainWindow>;

    void StatusText(const std::u16string& text) override;

    void BuildLayout();
    // The strip's controls moved right of a filter box that shows its longest entry.
    void FilterWidthFit();
    // The smallest client area at which no control is covered.
    QSize ClientMinimum() const;
    // The tree, the list and the preview in the splitter's width (see PaneWidths).
    void PanesLayout();
    void PanesMoved();
    // Column widths for the usual content, the memo column taking the rest of the list.
    void ColumnWidthsFitList(int listPanelWidth);
    void SortIndicatorShow();
    void SetStatus(const QString& text);
    void TimerStart();
    // The list view shows the model's rows and its selection again.
    void ListShow();
    void ListSelectionChanged();
    void BatchControls(bool running);
    // Starts a batch of the model's (the conversion, the PDF or the print batch) with its progress
    // and its end.
    void BatchBegin(const std::function<TBatchCheck(TBatchEvents&)>& start);
    void BatchFileStart(std::size_t index, std::size_t count);
    void BatchFileDone();
    void BatchDone(const TBatchSummary& summary);

    TUiPrompts& prompts_;
    QString exeFileName_;
    std::unique_ptr<TBatchRelay> relay_;
    // The printer as the print dialog left it last; the print batch's job paints on it until
    // the batch's thread has ended, which the window waits for before it goes.
    std::unique_ptr<QPrinter> printer_;
    bool shown_ = false;
    bool closed_ = false;
    bool unattended_ = false; // closed by a request to end, with nobody to answer a message
    bool listShowing_ = false;
    int treeWidth_ = 0;
    int previewPermille_ = kPreviewPermille;
    // The columns follow the list's width until the user sizes one.
    bool columnsFit_ = false;
    bool panesLaying_ = false;
};

} // namespace tintora
