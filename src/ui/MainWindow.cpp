#include "MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

#include "PreviewPane.h"
#include "UiLook.h"
#include "UiPrompts.h"
#include "MainWindowBatchRelay.h"
#include "WindowLayout.h"
#include "FileListItemModel.h"
#include "SettingsFile.h"
#include "SettingsDialog.h"
#include "FolderTree.h"

namespace tintora {

namespace fs = std::filesystem;

namespace {

template <class T> T* Named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QString Text(const std::u16string& s) {
    return QString::fromStdU16String(s);
}

fs::path PathOf(const QString& text) {
    return fs::path(text.toStdU16String());
}

std::vector<TScreenRect> AvailableScreens() {
    std::vector<TScreenRect> screens;
    // The primary screen first: a window on no screen goes there.
    QList<QScreen*> all = QGuiApplication::screens();
    all.removeOne(QGuiApplication::primaryScreen());
    all.prepend(QGuiApplication::primaryScreen());
    for (const QScreen* screen : all) {
        if (!screen) continue;
        const QRect r = screen->availableGeometry();
        screens.push_back({r.x(), r.y(), r.width(), r.height()});
    }
    return screens;
}

} // namespace

TMainWindow::TMainWindow(TUiPrompts* prompts, const QString& exeFileName, QWidget* parent)
    : QMainWindow(parent), prompts_(prompts ? *prompts : DefaultUiPrompts()), exeFileName_(exeFileName) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Tintora Ver.1.10"));
    setWindowIcon(TintoraIcon());
    setFont(UiFont());
    BuildLayout();
    resize(773, 375);
    setMinimumSize(kMainWindowMinWidth, kMainWindowMinHeight);
    SettingsDialog = new TSettingsDialog(Model, &prompts_, this);
    OnCreate();
}

TMainWindow::~TMainWindow() {
    OnDestroy();
}

void TMainWindow::BuildLayout() {
    auto* central = Named(new QWidget(this), "mainWindowClient");
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    SourceFolderLabel = Named(new QLabel(QStringLiteral("参照フォルダ："), central), "sourceFolderLabel");
    SourceFolderLabel->setFixedHeight(16);
    SourceFolderLabel->setAutoFillBackground(true);
    QPalette white = SourceFolderLabel->palette();
    white.setColor(QPalette::Window, Qt::white);
    SourceFolderLabel->setPalette(white);
    column->addWidget(SourceFolderLabel);

    Splitter = Named(new QSplitter(Qt::Horizontal, central), "splitter");
    Splitter->setChildrenCollapsible(false);
    Splitter->setHandleWidth(kSplitterWidth);
    column->addWidget(Splitter, 1);

    TreePanel = Named(new QWidget(Splitter), "treePanel");
    auto* treeLayout = new QVBoxLayout(TreePanel);
    treeLayout->setContentsMargins(0, 0, 0, 0);

    ListPanel = Named(new QWidget(Splitter), "listPanel");
    auto* right = new QVBoxLayout(ListPanel);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    Splitter->addWidget(TreePanel);
    Splitter->addWidget(ListPanel);
    Preview = Named(new TPreviewPane(Splitter), "preview");
    Splitter->addWidget(Preview);
    Splitter->setStretchFactor(2, 1);
    // A narrow window gives the tree and the list their room first; the preview then folds away.
    Splitter->setCollapsible(2, true);
    // A wider window widens the list, never the tree panel.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({233, 540});

    ControlStrip = Named(new QWidget(ListPanel), "controlStrip");
    ControlStrip->setFixedHeight(80);
    ControlStrip->setMinimumWidth(kControlStripWidth);
    TreePanel->setMinimumWidth(kPanelMinWidth);
    right->addWidget(ControlStrip);

    FileKindLabel = Named(new QLabel(QStringLiteral("ファイルの種類："), ControlStrip), "fileKindLabel");
    FileKindLabel->move(5, 5);
    FileKindFilter = Named(new QComboBox(ControlStrip), "fileKindFilter");
    FileKindFilter->setGeometry(107, 2, 198, 24);
    for (std::u16string_view entry : kFileKindEntries)
        FileKindFilter->addItem(Text(std::u16string(entry)));
    FileKindFilter->setCurrentIndex(0);
    ChooseOutputFolder = Named(new QPushButton(QStringLiteral("保存先フォルダ"), ControlStrip), "chooseOutputFolder");
    ChooseOutputFolder->setGeometry(2, 27, 105, 25);
    OutputFolder = Named(new QLineEdit(ControlStrip), "outputFolder");
    OutputFolder->setGeometry(2, 52, 303, 24);
    OutputFolder->setReadOnly(true);
    OutputFolder->setFocusPolicy(Qt::ClickFocus);
    OpenSettings = Named(new QPushButton(QStringLiteral("変換設定(&S)"), ControlStrip), "openSettings");
    OpenSettings->setGeometry(311, 2, 106, 36);
    TargetNoteLabel = Named(new QLabel(QStringLiteral("※変換対象は"), ControlStrip), "targetNoteLabel");
    TargetNoteLabel->move(312, 40);
    TargetKindLabel = Named(new QLabel(QStringLiteral("JWWのみ"), ControlStrip), "targetKindLabel");
    TargetKindLabel->move(328, 60);
    StartBatch = Named(new QPushButton(QStringLiteral("変換 (&T)"), ControlStrip), "startBatch");
    StartBatch->setGeometry(423, 2, 106, 46);
    Quit = Named(new QPushButton(QStringLiteral("終了 (&X)"), ControlStrip), "quit");
    Quit->setGeometry(423, 51, 106, 25);
    StopBatch = Named(new QPushButton(QStringLiteral("中止"), ControlStrip), "stopBatch");
    StopBatch->setGeometry(535, 2, 75, 46);
    StopBatch->setEnabled(false);
    StartPdf = Named(new QPushButton(QStringLiteral("PDF出力 (&P)"), ControlStrip), "startPdf");
    StartPdf->setGeometry(535, 51, 75, 25);
    for (QLabel* label : {FileKindLabel, TargetNoteLabel, TargetKindLabel})
        label->adjustSize();

    FileList = Named(new QTableView(ListPanel), "fileList");
    ListModel = new TFileListItemModel(Model, FileList);
    FileList->setModel(ListModel);
    FileList->verticalHeader()->hide();
    FileList->verticalHeader()->setDefaultSectionSize(FileList->fontMetrics().height() + 4);
    FileList->horizontalHeader()->setMinimumSectionSize(0);
    FileList->horizontalHeader()->setHighlightSections(false);
    FileList->horizontalHeader()->setSectionsClickable(true);
    FileList->setShowGrid(true);
    FileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FileList->setWordWrap(false);
    FileList->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    FileList->setSortingEnabled(false);
    const int designed[6] = {100, 44, 100, 80, 80, 44};
    for (int i = 0; i < 6; ++i)
        FileList->setColumnWidth(i, designed[i]);
    FileList->viewport()->installEventFilter(this);
    right->addWidget(FileList, 1);

    setCentralWidget(central);

    StatusBar = Named(new QStatusBar(this), "statusBar");
    StatusBar->setFixedHeight(19);
    StatusBar->setSizeGripEnabled(false);
    Progress = Named(new QProgressBar(StatusBar), "progress");
    Progress->setMaximumHeight(15);
    Progress->setMaximumWidth(160);
    Progress->setTextVisible(false);
    StatusBar->addPermanentWidget(Progress);
    Progress->hide();
    setStatusBar(StatusBar);

    FolderChangeTimer = Named(new QTimer(this), "folderChangeTimer");
    OutputFolderChooser = Named(new QFileDialog(this), "outputFolderChooser");
    OutputFolderChooser->setWindowTitle(QStringLiteral("変換後のファイルを保存するフォルダを指定して下さい"));
    OutputFolderChooser->setFileMode(QFileDialog::Directory);
    OutputFolderChooser->setOption(QFileDialog::ShowDirsOnly, true);

    connect(FolderChangeTimer, &QTimer::timeout, this, &TMainWindow::OnFolderChangeSettled);
    connect(ChooseOutputFolder, &QPushButton::clicked, this, &TMainWindow::OnChooseOutputFolder);
    connect(OpenSettings, &QPushButton::clicked, this, &TMainWindow::OnOpenSettings);
    connect(StartBatch, &QPushButton::clicked, this, &TMainWindow::OnStartBatch);
    connect(Quit, &QPushButton::clicked, this, &TMainWindow::OnQuit);
    connect(StopBatch, &QPushButton::clicked, this, &TMainWindow::OnStopBatch);
    connect(StartPdf, &QPushButton::clicked, this, &TMainWindow::OnStartPdf);
    connect(FileList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TMainWindow::ListSelectionChanged);
    connect(FileKindFilter, &QComboBox::activated, this, &TMainWindow::OnFileKindSelected);
    connect(FileList->horizontalHeader(), &QHeaderView::sectionClicked, this, &TMainWindow::OnColumnClicked);
}

void TMainWindow::OnCreate() {
    if (!FolderTree) {
        FolderTree = Named(new TFolderTree(TreePanel), "folderTree");
        TreePanel->layout()->addWidget(FolderTree);
    }
    FolderTree->SetRootFolder(QString());
    FolderTree->SetSelectFolder(QString());
}

void TMainWindow::showEvent(QShowEvent* event) {
    // The settings move and size the window, so they are applied before it appears, once.
    if (!shown_) {
        shown_ = true;
        OnShow();
    }
    QMainWindow::showEvent(event);
}

void TMainWindow::OnShow() {
    const fs::path exe = PathOf(exeFileName_.isEmpty() ? QApplication::applicationFilePath() : exeFileName_);
    AppFolder = exe.parent_path();
    Model.WorkFolderSet(AppFolder);
    SettingsFileName = tintora::SettingsFileName(exe);
    SettingsFileIn(SettingsFileName);
    OutputFolderChooser->setDirectory(OutputFolder->text());
    Model.DocumentsCreate();
    FolderTree->SetSelectFolder(preFolder());
    Model.SortReset();
    SourceFolderLabel->setText(QStringLiteral("参照フォルダ：") + preFolder());
    FileListMake(preFolder());
    TimerStart();
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    if (!closed_ && shown_) {
        closed_ = true;
        OnClose();
    }
    event->accept();
}

void TMainWindow::OnClose() {
    FolderChangeTimer->stop();
    // A running batch stops after the file it is writing; the rest of the closing follows.
    Model.Close();
    SettingsFileOut(SettingsFileName);
}

void TMainWindow::OnDestroy() {
    // The batch's thread reports to this window until it has ended.
    Model.BatchStop();
    Model.BatchWait();
    delete FolderTree;
    FolderTree = nullptr;
}

void TMainWindow::SettingsFileIn(const fs::path& FName) {
    TSettingsData s;
    s.OutputFolder = OutputFolder->text().toStdU16String();
    tintora::SettingsFileIn(FName, s);
    // A damaged or foreign file must not put the window off the screen or hide a control.
    const QRect outer = frameGeometry(), inner = geometry();
    LayoutClamp(s, AvailableScreens(),
                {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                 outer.bottom() - inner.bottom()});
    move(s.FormLeft, s.FormTop);
    resize(s.FormWidth, s.FormHeight);
    // The list keeps at least the width its buttons need; the preview takes what is left of it.
    const int rest = s.FormWidth - s.PanelWidth - 2 * kSplitterWidth;
    const int list = std::max(ListPanel->minimumSizeHint().width(), rest * 3 / 5);
    Splitter->setSizes({s.PanelWidth, list, std::max(0, rest - list)});
    Model.SettingsApply(s);
    OutputFolder->setText(Text(s.OutputFolder));
    FileKindFilter->setCurrentIndex(s.FileKindIndex);
    for (int i = 0; i < 6; ++i)
        FileList->setColumnWidth(i, s.ColumnWidths[static_cast<std::size_t>(i)]);
    SettingsDialog->move(s.SettingsDialogLeft, s.SettingsDialogTop);
}

void TMainWindow::SettingsFileOut(const fs::path& FName) {
    TSettingsData s;
    s.FormLeft = x();
    s.FormTop = y();
    s.FormWidth = width();
    s.FormHeight = height();
    s.PanelWidth = TreePanel->width();
    Model.SettingsCollect(s);
    for (int i = 0; i < 6; ++i)
        s.ColumnWidths[static_cast<std::size_t>(i)] = FileList->columnWidth(i);
    s.SettingsDialogLeft = SettingsDialog->x();
    s.SettingsDialogTop = SettingsDialog->y();
    tintora::SettingsFileOut(FName, s);
}

void TMainWindow::TimerStart() {
    FolderChangeTimer->start(200);
}

void TMainWindow::OnFolderChangeSettled() {
    FolderChangeTimer->stop();
    const QString folder = FolderTree->SelectFolder();
    if (!folder.isEmpty() && folder != preFolder()) {
        SourceFolderLabel->setText(QStringLiteral("参照フォルダ：") + folder);
        FileListMake(folder);
    }
    TimerStart();
}

void TMainWindow::OnChooseOutputFolder() {
    OutputFolderChooser->setDirectory(OutputFolder->text());
    if (prompts_.Exec(*OutputFolderChooser) == QDialog::Accepted) OnOutputFolderChosen();
}

void TMainWindow::OnOutputFolderChosen() {
    const QStringList chosen = OutputFolderChooser->selectedFiles();
    if (chosen.isEmpty()) return;
    OutputFolder->setText(QDir::toNativeSeparators(chosen.first()));
    Model.OutputFolder = OutputFolder->text().toStdU16String();
}

void TMainWindow::OnOpenSettings() {
    FolderChangeTimer->stop();
    FolderTree->IdleStop();
    SettingsDialog->SourceFolder = preFolder();
    prompts_.Exec(*SettingsDialog);
    PreviewShow();
    FolderTree->IdleRestart();
    TimerStart();
}

void TMainWindow::PreviewShow() {
    const QModelIndex current = FileList->currentIndex();
    const bool shown = current.isValid() && FileList->selectionModel()->isRowSelected(current.row(), QModelIndex());
    Preview->ShowDrawing(shown ? Model.RowPath(static_cast<std::size_t>(current.row())) : std::filesystem::path(),
                          Model.Colors);
}

void TMainWindow::OnQuit() {
    close();
}

QString TMainWindow::StatusBarText() const {
    return StatusBar->currentMessage();
}

void TMainWindow::SetStatus(const QString& text) {
    StatusBar->showMessage(text);
    // The text must be visible before the work that follows it, which holds the event loop.
    StatusBar->repaint();
}

void TMainWindow::StatusText(const std::u16string& text) {
    SetStatus(Text(text));
}

} // namespace tintora
