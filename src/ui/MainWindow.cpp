/*
 * Builds the main window, carries settings between the settings file, the widgets and the window
 * model, and takes the window from its first showing to its end. The constructor creates the
 * widgets; the first show event then finds the folders, loads and clamps the settings and lists
 * the model's folder. After that a repeating timer compares the folder selected in the tree with
 * the listed one and lists again when they differ. Pane widths are computed from a remembered tree
 * width and preview share, which a splitter drag rewrites. Closing asks the model first, then
 * stops the timers and the model and saves the settings, and the destructor waits for the batch's
 * thread before the widgets go.
 */
#include "MainWindow.h"

#include <cstdio>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "PreviewPane.h"
#include "UiLook.h"
#include "UiPrompts.h"
#include "MainWindowBatchRelay.h"
#include "WindowLayout.h"
#include "FileListItemModel.h"
#include "SettingsFile.h"
#include "TextCodec.h"
#include "SettingsDialog.h"
#include "FolderTree.h"

namespace tintora {

namespace fs = std::filesystem;

namespace {

// Gives the widget back, so that it can be created, named and stored in one expression. The name
// is read as Latin-1.
template <class T> T* Named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QString Text(const std::u16string& s) {
    return QString::fromStdU16String(s);
}

// UTF-16 goes straight into the path, so Japanese folder names do not depend on a narrow character
// encoding.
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
        // primaryScreen() is null when no screen is present, and the prepend above puts that null
        // in the list. The result can then be empty.
        if (!screen) continue;
        const QRect r = screen->availableGeometry();
        screens.push_back({r.x(), r.y(), r.width(), r.height()});
    }
    return screens;
}

// The splitter of tree, list and preview, which shares out every new width itself.
class TPaneSplitter final : public QSplitter {
public:
    using QSplitter::QSplitter;
    std::function<void()> Resized;
    // True while the splitter lays its panes out itself: what it reports then is not a drag.
    bool Resizing = false;

protected:
    // The base class shares out the new width first, then Resized replaces that with the window's
    // own division. Resizing stays true over both steps, so PanesMoved takes neither for the
    // user's drag.
    void resizeEvent(QResizeEvent* event) override {
        Resizing = true;
        QSplitter::resizeEvent(event);
        if (Resized) Resized();
        Resizing = false;
    }
};

} // namespace

// prompts_ is a reference, so prompts given here must outlive the window; null selects the default
// ones.
TMainWindow::TMainWindow(TUiPrompts* prompts, const QString& exeFileName, QWidget* parent)
    : QMainWindow(parent), prompts_(prompts ? *prompts : DefaultUiPrompts()), exeFileName_(exeFileName) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Tintora Ver.1.10"));
    setWindowIcon(TintoraIcon());
    setFont(UiFont());
    BuildLayout();
    resize(773, 375);
    // ClientMinimum measures the finished widgets, so this has to follow BuildLayout.
    setMinimumSize(ClientMinimum());
    SettingsDialog = new TSettingsDialog(Model, &prompts_, this);
    OnCreate();
}

TMainWindow::~TMainWindow() {
    OnDestroy();
}

// The panes end up in the splitter as tree 0, list 1 and preview 2. PanesLayout and PanesMoved
// address them by these positions, so the order of the addWidget calls must hold.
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

    auto* splitter = new TPaneSplitter(Qt::Horizontal, central);
    splitter->Resized = [this] { PanesLayout(); };
    Splitter = Named(splitter, "splitter");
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
    Preview->setMinimumWidth(kPreviewMinWidth);
    Splitter->addWidget(Preview);
    // A narrow window gives the tree and the list their room first; the preview then folds away
    // (PanesLayout), and comes back as the window grows.
    Splitter->setCollapsible(0, false);
    Splitter->setCollapsible(1, false);
    Splitter->setCollapsible(2, true);
    connect(Splitter, &QSplitter::splitterMoved, this, &TMainWindow::PanesMoved);

    // The strip has no layout: its controls sit at fixed coordinates, and FilterWidthFit shifts
    // them by hand when the filter box needs more room.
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
    // Tab passes over the box, while a click still focuses it, so the path can be selected and
    // copied.
    OutputFolder->setFocusPolicy(Qt::ClickFocus);
    // Only "保存先フォルダ" changes it: it looks read-only, as a read-only edit box does on Windows.
    QPalette readOnly = OutputFolder->palette();
    readOnly.setColor(QPalette::Base, readOnly.color(QPalette::Window));
    OutputFolder->setPalette(readOnly);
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
    // "中止", "印刷" and "PDF出力" share the column beside "変換": the strip keeps its width, so the
    // window still fits a small screen.
    StopBatch->setGeometry(535, 2, 75, 23);
    StopBatch->setEnabled(false);
    StartPdf = Named(new QPushButton(QStringLiteral("PDF出力 (&P)"), ControlStrip), "startPdf");
    StartPdf->setGeometry(535, 52, 75, 24);
    StartPrint = Named(new QPushButton(QStringLiteral("印刷 (&I)"), ControlStrip), "startPrint");
    StartPrint->setGeometry(535, 27, 75, 23);
    for (QLabel* label : {FileKindLabel, TargetNoteLabel, TargetKindLabel})
        label->adjustSize();
    // Moves controls to the right of the filter box, so all of them must exist by now and the box
    // must hold its entries.
    FilterWidthFit();

    FileList = Named(new QTableView(ListPanel), "fileList");
    ListModel = new TFileListItemModel(Model, FileList);
    FileList->setModel(ListModel);
    FileList->verticalHeader()->hide();
    // The row height follows the font; ClientMinimum counts four such rows as the least the list
    // shows.
    FileList->verticalHeader()->setDefaultSectionSize(FileList->fontMetrics().height() + 4);
    FileList->horizontalHeader()->setMinimumSectionSize(0);
    FileList->horizontalHeader()->setHighlightSections(false);
    // The header emits sectionClicked only for clickable sections, and OnColumnClicked depends on
    // that signal.
    FileList->horizontalHeader()->setSectionsClickable(true);
    FileList->setShowGrid(true);
    FileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FileList->setWordWrap(false);
    FileList->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    FileList->setSortingEnabled(false);
    // The arrow shows the user's sort; the model, not the view, sorts.
    FileList->horizontalHeader()->setSortIndicatorShown(false);
    const int designed[6] = {100, 44, 100, 80, 80, 44};
    for (int i = 0; i < 6; ++i)
        FileList->setColumnWidth(i, designed[i]);
    // A table's mouse events arrive at its viewport, not at the view itself, so eventFilter has to
    // watch the viewport.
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
    FolderWatcher = Named(new QFileSystemWatcher(this), "folderWatcher");
    FolderWatchTimer = Named(new QTimer(this), "folderWatchTimer");
    // Each change in the folder starts the 500 ms again, so a burst gives one refresh: changes at
    // 0, 200 and 400 ms list the folder once, at about 900 ms.
    FolderWatchTimer->setSingleShot(true);
    FolderWatchTimer->setInterval(500);
    auto* refresh = Named(new QShortcut(QKeySequence(Qt::Key_F5), this), "listRefresh");
    connect(refresh, &QShortcut::activated, this, &TMainWindow::OnListRefresh);
    connect(FolderWatcher, &QFileSystemWatcher::directoryChanged, FolderWatchTimer,
            qOverload<>(&QTimer::start));
    connect(FolderWatchTimer, &QTimer::timeout, this, [this] {
        // A batch writing into the shown folder keeps its status text; the list follows after it.
        if (Model.BatchRunning())
            FolderWatchTimer->start();
        else
            OnListRefresh();
    });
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
    connect(StartPrint, &QPushButton::clicked, this, &TMainWindow::OnStartPrint);
    // setModel gives the view a new selection model, so this connection must come after it.
    connect(FileList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TMainWindow::ListSelectionChanged);
    // activated reports the user's choice alone; setCurrentIndex in SettingsFileIn does not raise
    // it and so starts no listing.
    connect(FileKindFilter, &QComboBox::activated, this, &TMainWindow::OnFileKindSelected);
    connect(FileList->horizontalHeader(), &QHeaderView::sectionClicked, this, &TMainWindow::OnColumnClicked);
    FileList->horizontalHeader()->viewport()->installEventFilter(this);
}

// The null test lets this run again after OnDestroy, which deletes the tree and clears the
// pointer.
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
        // Set before OnShow, so a show event arriving while it runs does not start it twice.
        // closeEvent reads the flag too: a window that was never shown closes without a question
        // and without saving settings.
        shown_ = true;
        OnShow();
    }
    QMainWindow::showEvent(event);
}

// The order matters: the places give the settings file's path, loading the settings fills the
// output folder that the chooser starts in, and the listing needs the filter index they set.
void TMainWindow::OnShow() {
    const fs::path exe = PathOf(exeFileName_.isEmpty() ? QApplication::applicationFilePath() : exeFileName_);
    Places = DesktopPlaces(exe, User);
    Model.WorkFolderSet(Places.WorkHome);
    SettingsFileIn(Places.SettingsRead);
    OutputFolderChooser->setDirectory(OutputFolder->text());
    Model.DocumentsCreate();
    FolderTree->SetSelectFolder(preFolder());
    Model.SortReset();
    SourceFolderLabel->setText(QStringLiteral("参照フォルダ：") + preFolder());
    FileListMake(preFolder());
    TimerStart();
}

// A refusal leaves the window as it was, with its timers still running. After a yes, closed_ is
// set before OnClose, so a further close event is accepted at once and nothing is saved twice.
void TMainWindow::closeEvent(QCloseEvent* event) {
    if (!closed_ && shown_) {
        if (!Model.LeaveAllowed([this](std::u16string_view question) {
                return prompts_.Ask(this, QString::fromStdU16String(std::u16string(question)));
            })) {
            event->ignore();
            return;
        }
        closed_ = true;
        OnClose();
    }
    event->accept();
}

void TMainWindow::CloseOnRequest() {
    // Nobody is there to answer: a running batch stops as "中止" stops it, then the window closes.
    unattended_ = true;
    // Stopping asks the batch to end and waiting blocks until it has, both before close(), so that
    // closeEvent puts its question to a model with no batch thread at work. unattended_ is already
    // set by then because OnClose reads it during close().
    Model.BatchStop();
    Model.BatchWait();
    close();
}

void TMainWindow::OnClose() {
    // With both timers stopped, a listing that was still pending does not start while the model
    // closes.
    FolderChangeTimer->stop();
    FolderWatchTimer->stop();
    // A running batch stops after the file it is writing; the rest of the closing follows.
    Model.Close();
    // Closing happens once, so this is said once; settings lost in silence would surprise the next start.
    if (const auto failure = SettingsFileOut(Places)) {
        if (unattended_)
            std::fprintf(stderr, "tintora: %s\n", Utf16ToUtf8(SettingsSaveFailureText(*failure)).c_str());
        else
            prompts_.MessageShow(this, Text(SettingsSaveFailureText(*failure)), QMessageBox::Warning);
    }
}

// Covers a window destroyed without a close event as well, where OnClose has not run. The wait
// comes before the tree is deleted, as a working batch thread may still report.
void TMainWindow::OnDestroy() {
    // The batch's thread reports to this window until it has ended.
    Model.BatchStop();
    Model.BatchWait();
    delete FolderTree;
    FolderTree = nullptr;
}

// Loads into s, corrects s as a whole, and only then touches the window, the model and the
// widgets, so that they do not see an unclamped position or size.
void TMainWindow::SettingsFileIn(const fs::path& FName) {
    TSettingsData s;
    s.OutputFolder = OutputFolder->text().toStdU16String();
    const bool firstStart = !fs::exists(FName);
    // The qualifier is needed: inside the class the plain name finds this member, which hides the
    // namespace's function of the same name.
    tintora::SettingsFileIn(FName, s);
    // This includes the strip's minimum width as FilterWidthFit enlarged it, so the calculations
    // below leave room for the whole strip.
    const int listMin = ListPanel->minimumSizeHint().width();
    // The first start makes room for the preview beside the tree and the list.
    if (firstStart) s.FormWidth = std::max(s.FormWidth, PanesFullWidth(s.PanelWidth, listMin));
    // A damaged or foreign file must not put the window off the screen or hide a control.
    const QRect outer = frameGeometry(), inner = geometry();
    const QSize minimum = ClientMinimum();
    LayoutClamp(s, AvailableScreens(),
                {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                 outer.bottom() - inner.bottom()},
                minimum.width(), minimum.height());
    // A stored tree that leaves no room for the preview beside the list gives it some. Set
    // before the window takes its size, which lays the panes out.
    const int roomy = s.FormWidth - 2 * kSplitterWidth - listMin - kPreviewMinWidth;
    treeWidth_ = roomy >= kPanelMinWidth ? std::clamp(s.PanelWidth, kPanelMinWidth, roomy) : s.PanelWidth;
    // The share is not taken from the settings: loading starts again from the default, whatever an
    // earlier drag left.
    previewPermille_ = kPreviewPermille;
    // Decided before the window is resized, because PanesLayout reads the flag and would otherwise
    // fit or keep the columns by its old value.
    columnsFit_ = s.ColumnWidths == TSettingsData{}.ColumnWidths;
    // move() places the frame while resize() sets the area inside it, so the clamping above needs
    // the frame's margins too.
    move(s.FormLeft, s.FormTop);
    resize(s.FormWidth, s.FormHeight);
    // Maximised over that place, which restoring brings back.
    if (s.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
    // A hidden window gets its resize events only when it is shown, so the panes are laid out here
    // directly; the splitter's own resize repeats it later.
    PanesLayout();
    Model.SettingsApply(s);
    OutputFolder->setText(Text(s.OutputFolder));
    FileKindFilter->setCurrentIndex(s.FileKindIndex);
    // Widths never stored (or stored as the defaults they were) fit the content and the list.
    if (columnsFit_)
        ColumnWidthsFitList(PaneWidths(s.FormWidth, s.PanelWidth, listMin, previewPermille_).List);
    else
        for (int i = 0; i < 6; ++i)
            FileList->setColumnWidth(i, s.ColumnWidths[static_cast<std::size_t>(i)]);
    SettingsDialog->move(s.SettingsDialogLeft, s.SettingsDialogTop);
}

// Widens the filter box to its longest entry and passes the growth on. With a box of 198 and a
// hint of 230, grow is 32: the settings button moves from x 311 to 343 and the strip's minimum
// rises by 32. A hint of 198 or less changes nothing.
void TMainWindow::FilterWidthFit() {
    FileKindFilter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const int grow = std::max(0, FileKindFilter->sizeHint().width() - FileKindFilter->width());
    if (grow == 0) return;
    FileKindFilter->resize(FileKindFilter->width() + grow, FileKindFilter->height());
    // Both boxes end at x 305 (107 + 198 and 2 + 303), and the same growth keeps their right edges
    // in line.
    OutputFolder->resize(OutputFolder->width() + grow, OutputFolder->height());
    for (QWidget* w : std::initializer_list<QWidget*>{OpenSettings, TargetNoteLabel, TargetKindLabel, StartBatch, Quit,
                                                      StopBatch, StartPdf, StartPrint})
        w->move(w->x() + grow, w->y());
    ControlStrip->setMinimumWidth(kControlStripWidth + grow);
}

QSize TMainWindow::ClientMinimum() const {
    // The list under the strip shows its header, a few rows and a scroll bar.
    const int list = FileList->horizontalHeader()->sizeHint().height() +
                     4 * FileList->verticalHeader()->defaultSectionSize() +
                     FileList->horizontalScrollBar()->sizeHint().height() + 2 * FileList->frameWidth();
    const int height = SourceFolderLabel->height() + ControlStrip->height() + list + StatusBar->height();
    // The preview counts for nothing here because it can fold away; its two handles' width stays.
    const int width = kPanelMinWidth + 2 * kSplitterWidth + ListPanel->minimumSizeHint().width();
    return {std::max(width, kMainWindowMinWidth), std::max(height, kMainWindowMinHeight)};
}

// Works from the remembered treeWidth_ and previewPermille_, not from the present sizes. A window
// made narrow and then wide again therefore gets the user's division back instead of the squeezed
// one.
void TMainWindow::PanesLayout() {
    // The splitter can be resized while it is still being filled, before the preview is in it.
    if (Splitter->count() < 3) return;
    const TPaneWidths w =
        PaneWidths(Splitter->width(), treeWidth_, ListPanel->minimumSizeHint().width(), previewPermille_);
    const QList<int> sizes{w.Tree, w.List, w.Preview};
    // While this is set, PanesMoved does not store the computed sizes as if the user had dragged
    // them.
    panesLaying_ = true;
    if (Splitter->sizes() != sizes) Splitter->setSizes(sizes);
    panesLaying_ = false;
    if (columnsFit_) ColumnWidthsFitList(w.List);
}

void TMainWindow::PanesMoved() {
    // The cast relies on BuildLayout having created Splitter as a TPaneSplitter.
    if (static_cast<TPaneSplitter*>(Splitter)->Resizing || panesLaying_) return;
    // The user's drag holds as the window changes size: the tree's width and the preview's share.
    const QList<int> sizes = Splitter->sizes();
    treeWidth_ = sizes.value(0);
    const int rest = sizes.value(1) + sizes.value(2);
    // The share is the preview's part of list and preview together, in thousandths: a list of 620
    // and a preview of 310 give 310000 / 930 = 333. The product is taken in 64 bits so that it
    // cannot overflow. A preview dragged shut stores 0; if both panes are 0 the old share stays,
    // which avoids dividing by zero.
    if (rest > 0) previewPermille_ = static_cast<int>(std::int64_t{sizes.value(2)} * 1000 / rest);
}

// Each column asks for the wider of its usual text and its caption, and ColumnWidthsFit divides
// the list's width among these wishes.
void TMainWindow::ColumnWidthsFitList(int listPanelWidth) {
    std::array<std::int32_t, 6> content{};
    const QFontMetrics text = FileList->fontMetrics();
    const QFontMetrics caption = FileList->horizontalHeader()->fontMetrics();
    // A cell's margins, and in the header room for the sort arrow.
    const int margins = 2 * (FileList->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, FileList) + 1) + 6;
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = std::max(text.horizontalAdvance(Text(std::u16string(kColumnUsualTexts[i]))) + margins,
                              caption.horizontalAdvance(Text(std::u16string(kFileColumnCaptions[i]))) + margins + 16);
    // What the viewport leaves once a vertical scroll bar appears.
    const int list = listPanelWidth - 2 * FileList->frameWidth() - FileList->verticalScrollBar()->sizeHint().width();
    const std::array<std::int32_t, 6> widths = ColumnWidthsFit(content, list);
    for (int i = 0; i < 6; ++i)
        FileList->setColumnWidth(i, widths[static_cast<std::size_t>(i)]);
}

std::optional<TSettingsSaveFailure> TMainWindow::SettingsFileOut(const TDesktopPlaces& places) {
    TSettingsData s;
    // A maximised window keeps the place it comes back to.
    s.Maximized = isMaximized();
    // pos() includes the frame and size() does not, matching the move() and resize() that
    // SettingsFileIn uses to restore them.
    const QRect normal = s.Maximized ? normalGeometry() : QRect(pos(), size());
    s.FormLeft = normal.x();
    s.FormTop = normal.y();
    s.FormWidth = normal.width();
    s.FormHeight = normal.height();
    // This is the width on screen, which can differ from treeWidth_ when the window had no room
    // for the remembered one.
    s.PanelWidth = TreePanel->width();
    Model.SettingsCollect(s);
    for (int i = 0; i < 6; ++i)
        s.ColumnWidths[static_cast<std::size_t>(i)] = FileList->columnWidth(i);
    s.SettingsDialogLeft = SettingsDialog->x();
    s.SettingsDialogTop = SettingsDialog->y();
    return DesktopSettingsSave(places, s);
}

// The timer repeats, and starting it while it runs begins the 200 ms afresh.
void TMainWindow::TimerStart() {
    FolderChangeTimer->start(200);
}

// Polls the tree's selection instead of following each change: moving quickly over several folders
// lists just the one selected at a tick. The timer rests during the listing, so a slow one is not
// entered again. An empty selection leaves the list as it is.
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
    // Set again on each opening, so browsing that ended in a cancel does not decide where the next
    // one starts.
    OutputFolderChooser->setDirectory(OutputFolder->text());
    if (prompts_.Exec(*OutputFolderChooser) == QDialog::Accepted) OnOutputFolderChosen();
}

void TMainWindow::OnOutputFolderChosen() {
    const QStringList chosen = OutputFolderChooser->selectedFiles();
    if (chosen.isEmpty()) return;
    // The dialog returns forward slashes; on Windows "C:/out" is shown as "C:\out", and the model
    // takes the same text as the box shows.
    OutputFolder->setText(QDir::toNativeSeparators(chosen.first()));
    Model.OutputFolder = OutputFolder->text().toStdU16String();
}

// Folder polling and the tree's idle work pause while the modal dialog is open, so the list does
// not change behind it. The dialog's result is not looked at: the preview is drawn again either
// way, with the model's present colours.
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
    // The current row and the selection are separate: a Ctrl+click can deselect a row that stays
    // current. The preview then gets an empty path, as it does when there is no current row.
    const bool shown = current.isValid() && FileList->selectionModel()->isRowSelected(current.row(), QModelIndex());
    Preview->ShowDrawing(shown ? Model.RowPath(static_cast<std::size_t>(current.row())) : std::filesystem::path(),
                          Model.Colors);
}

// Goes through closeEvent, so the button asks and saves exactly as the window's own close box
// does.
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

// The model's listing reports here, as FileListMake passes the window to it as the status sink.
void TMainWindow::StatusText(const std::u16string& text) {
    SetStatus(Text(text));
}

} // namespace tintora
