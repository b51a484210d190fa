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
#include <mutex>
#include <string>

#include "AppSinks.h"
#include "Unit1Model.h"

namespace tintora {

class TForm2;
class TWinPrompts;
class TplExplorerFolderTree;

// The control IDs of the main window, which its notifications carry and tests find them by.
enum TForm1Id : int {
    kLabel1 = 101,
    kPanel1,
    kStatusBar1,
    kProgressBar1,
    kLabel2,
    kComboBox1,
    kButton1,
    kEdit1,
    kButton2,
    kLabel3,
    kLabel4,
    kButtonT,
    kButtonX,
    kButtonStop,
    kListView1,
};

class TForm1 : private TStatusSink {
public:
    // exeFileName stands for the executable's path (settings file and work folder beside it);
    // empty: the running executable.
    explicit TForm1(TWinPrompts* prompts = nullptr, std::filesystem::path exeFileName = {});
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Creates the window and its controls, hidden.
    HWND Create();
    // Applies the settings and lists the stored folder at the first showing, then shows it.
    void Show(int nCmdShow);
    // The program ends when its window has gone; a test's window does not end the test.
    bool QuitOnDestroy = false;

    HWND Handle = nullptr;
    HWND Label1 = nullptr;
    HWND StatusBar1 = nullptr;
    HWND ProgressBar1 = nullptr;
    HWND Label2 = nullptr;
    HWND ComboBox1 = nullptr;
    HWND Button1 = nullptr;
    HWND Edit1 = nullptr;
    HWND Button2 = nullptr;
    HWND Label3 = nullptr;
    HWND Label4 = nullptr;
    HWND ButtonT = nullptr;
    HWND ButtonX = nullptr;
    HWND ButtonStop = nullptr;
    HWND ListView1 = nullptr;
    std::unique_ptr<TplExplorerFolderTree> plExplorerFolderTree1; // Panel1
    std::unique_ptr<TForm2> Form2;

    // Everything the window shows: listing, sort, selection, folders, colours, the batch.
    TForm1Model Model;

    std::filesystem::path AppFolder;
    std::filesystem::path SettingsFileName;

    // The width of the tree panel, which the splitter changes.
    int PanelWidth() const { return panelWidth_; }

    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    void SettingsFileIn(const std::filesystem::path& FName);
    void SettingsFileOut(const std::filesystem::path& FName);

    void Timer1Timer();
    void Button1Click();
    void BrowseForFolder1Accept(const std::u16string& folder);
    void Button2Click();
    void ButtonTClick();
    void ButtonStopClick();
    void ButtonXClick();

    void FileListMake(const std::u16string& folder);
    void ComboBox1Select();
    void ListView1ColumnClick(int column);
    void ListView1DblClick();

    // The status bar's text.
    std::u16string StatusBarText() const;

private:
    class TBatchRelay;
    friend class TBatchRelayTo<TForm1>;
    // Posted by the batch's thread when reports wait in reports_.
    static constexpr UINT kBatchReportMessage = WM_APP + 1;

    friend LRESULT CALLBACK WindowProcOf<TForm1>(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Message(UINT msg, WPARAM wParam, LPARAM lParam);
    void Command(int id, int code);
    LRESULT Notify(NMHDR* header);
    void ControlsCreate();
    void Layout();
    void StatusText(const std::u16string& text) override;
    void SetStatus(const std::u16string& text);
    void TimerStart();
    void TimerStop();
    // The list view shows the model's rows and its selection again.
    void ListShow();
    void ListSelectionChanged();
    void ListItemText(NMLVDISPINFOW* info);
    void SplitterDrag(int x);
    void BatchControls(bool running);
    void BatchFileStart(std::size_t index, std::size_t count);
    void BatchFileDone();
    void BatchDone(const TBatchSummary& summary);
    void BatchReports();

    TWinPrompts& prompts_;
    std::filesystem::path exeFileName_;
    std::unique_ptr<TBatchRelay> relay_;
    std::mutex reportsMutex_;
    std::deque<std::function<void(TForm1&)>> reports_; // from the batch's thread
    int panelWidth_ = 200;
    int progress_ = 0;
    bool shown_ = false;
    bool closed_ = false;
    bool listShowing_ = false;
    bool splitterDragging_ = false;
};

} // namespace tintora
