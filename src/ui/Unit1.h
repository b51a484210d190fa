#pragma once

// The main window: the folder tree, the file list, the output folder and the buttons that
// start and stop the conversion and open the settings dialog. Its state is the window
// model's; the widgets show it and pass the user's actions on.

#include <QMainWindow>
#include <QString>

#include <filesystem>
#include <memory>

#include "AppSinks.h"
#include "Unit1Model.h"

class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTableView;
class QTimer;

namespace tintora {

class TFileListItemModel;
class TForm2;
class TPreviewPane;
class TplExplorerFolderTree;
class TUiPrompts;

class TForm1 : public QMainWindow, private TStatusSink {
    Q_OBJECT
public:
    // exeFileName stands for the executable's path (settings file and work folder beside it);
    // empty: the running executable.
    explicit TForm1(TUiPrompts* prompts = nullptr, const QString& exeFileName = QString(),
                    QWidget* parent = nullptr);
    ~TForm1() override;

    QLabel* Label1 = nullptr;
    QWidget* Panel1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QWidget* Panel2 = nullptr;
    QWidget* Panel3 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* ButtonT = nullptr;
    QPushButton* ButtonX = nullptr;
    QPushButton* ButtonStop = nullptr;
    QTableView* ListView1 = nullptr;
    QTimer* Timer1 = nullptr;
    QFileDialog* BrowseForFolder1 = nullptr;
    TplExplorerFolderTree* plExplorerFolderTree1 = nullptr;
    TForm2* Form2 = nullptr;
    TPreviewPane* Preview1 = nullptr;

    // Everything the window shows: listing, sort, selection, folders, colours, the batch.
    TForm1Model Model;
    TFileListItemModel* ListModel = nullptr;

    std::filesystem::path AppFolder;
    std::filesystem::path SettingsFileName;

    QString preFolder() const { return QString::fromStdU16String(Model.preFolder()); }

    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    void SettingsFileIn(const std::filesystem::path& FName);
    void SettingsFileOut(const std::filesystem::path& FName);

    void Timer1Timer();
    void Button1Click();
    void BrowseForFolder1Accept();
    void Button2Click();
    void ButtonTClick();
    void ButtonStopClick();
    void ButtonXClick();

    void FileListMake(const QString& folder);
    void ComboBox1Select();
    void ListView1ColumnClick(int column);
    void ListView1DblClick();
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
    friend class TBatchRelayTo<TForm1>;

    void StatusText(const std::u16string& text) override;

    void BuildLayout();
    void SetStatus(const QString& text);
    void TimerStart();
    // The list view shows the model's rows and its selection again.
    void ListShow();
    void ListSelectionChanged();
    void BatchControls(bool running);
    void BatchFileStart(std::size_t index, std::size_t count);
    void BatchFileDone();
    void BatchDone(const TBatchSummary& summary);

    TUiPrompts& prompts_;
    QString exeFileName_;
    std::unique_ptr<TBatchRelay> relay_;
    bool shown_ = false;
    bool closed_ = false;
    bool listShowing_ = false;
};

} // namespace tintora
