/*
 * Builds the main window and joins its folder tree, file list, preview and settings dialog to
 * Model, which holds the data. The constructor only creates the controls; the first showEvent
 * loads the settings, lists the stored folder and starts a timer. Each tick compares the tree's
 * selection with the current folder and lists a new one. Closing stops the timer, closes the model
 * and saves the settings, and the destructor waits for the batch thread before anything it reports
 * to is destroyed.
 */
#include "Unit1.h"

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
#include "Unit1BatchRelay.h"
#include "Unit1Layout.h"
#include "Unit1ListModel.h"
#include "Unit1Settings.h"
#include "Unit2.h"
#include "plExplorerFolderTree.h"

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
    // Taken out before it is put in front, so that it is not listed twice: screens A and B with B
    // as primary become B, A.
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

// The order counts: BuildLayout makes Panel1 and its layout, into which FormCreate puts the tree.
// Settings are not read here but at the first show. A null prompts means the shared default; the
// same object is passed on to Form2, so both windows ask through one place.
TForm1::TForm1(TUiPrompts* prompts, const QString& exeFileName, QWidget* parent)
    : QMainWindow(parent), prompts_(prompts ? *prompts : DefaultUiPrompts()), exeFileName_(exeFileName) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tintora Ver.1.10"));
    setWindowIcon(TintoraIcon());
    setFont(UiFont());
    BuildLayout();
    resize(773, 375);
    setMinimumSize(kForm1MinWidth, kForm1MinHeight);
    Form2 = new TForm2(Model, &prompts_, this);
    FormCreate();
}

// The body runs before members and child widgets are destroyed, so Model and the window are still
// whole while FormDestroy waits for the thread.
TForm1::~TForm1() {
    FormDestroy();
}

void TForm1::BuildLayout() {
    auto* central = Named(new QWidget(this), "Form1Client");
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    Label1 = Named(new QLabel(QStringLiteral("参照フォルダ："), central), "Label1");
    Label1->setFixedHeight(16);
    // The white Window colour set below is painted only with this on.
    Label1->setAutoFillBackground(true);
    QPalette white = Label1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Label1->setPalette(white);
    column->addWidget(Label1);

    Splitter1 = Named(new QSplitter(Qt::Horizontal, central), "Splitter1");
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setHandleWidth(kSplitterWidth);
    column->addWidget(Splitter1, 1);

    Panel1 = Named(new QWidget(Splitter1), "Panel1");
    auto* treeLayout = new QVBoxLayout(Panel1);
    treeLayout->setContentsMargins(0, 0, 0, 0);

    Panel2 = Named(new QWidget(Splitter1), "Panel2");
    auto* right = new QVBoxLayout(Panel2);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    // This order fixes the splitter's indexes, used below and in SettingsFileIn: 0 is the tree
    // panel, 1 the list, 2 the preview.
    Splitter1->addWidget(Panel1);
    Splitter1->addWidget(Panel2);
    Preview1 = Named(new TPreviewPane(Splitter1), "Preview1");
    Splitter1->addWidget(Preview1);
    Splitter1->setStretchFactor(2, 1);
    // A narrow window gives the tree and the list their room first; the preview then folds away.
    Splitter1->setCollapsible(2, true);
    // A wider window widens the list, never the tree panel.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({233, 540});

    Panel3 = Named(new QWidget(Panel2), "Panel3");
    Panel3->setFixedHeight(80);
    Panel3->setMinimumWidth(kPanel3Width);
    Panel1->setMinimumWidth(kPanelMinWidth);
    right->addWidget(Panel3);

    Label2 = Named(new QLabel(QStringLiteral("ファイルの種類："), Panel3), "Label2");
    Label2->move(5, 5);
    ComboBox1 = Named(new QComboBox(Panel3), "ComboBox1");
    ComboBox1->setGeometry(107, 2, 198, 24);
    for (std::u16string_view entry : kFileKindEntries)
        ComboBox1->addItem(Text(std::u16string(entry)));
    ComboBox1->setCurrentIndex(0);
    Button1 = Named(new QPushButton(QStringLiteral("保存先フォルダ"), Panel3), "Button1");
    Button1->setGeometry(2, 27, 105, 25);
    Edit1 = Named(new QLineEdit(Panel3), "Edit1");
    Edit1->setGeometry(2, 52, 303, 24);
    Edit1->setReadOnly(true);
    // Keeps the read-only field out of the Tab order, while a click still allows its text to be
    // selected and copied.
    Edit1->setFocusPolicy(Qt::ClickFocus);
    Button2 = Named(new QPushButton(QStringLiteral("変換設定(&S)"), Panel3), "Button2");
    Button2->setGeometry(311, 2, 106, 36);
    Label3 = Named(new QLabel(QStringLiteral("※変換対象は"), Panel3), "Label3");
    Label3->move(312, 40);
    Label4 = Named(new QLabel(QStringLiteral("JWWのみ"), Panel3), "Label4");
    Label4->move(328, 60);
    ButtonT = Named(new QPushButton(QStringLiteral("変換 (&T)"), Panel3), "ButtonT");
    ButtonT->setGeometry(423, 2, 106, 46);
    ButtonX = Named(new QPushButton(QStringLiteral("終了 (&X)"), Panel3), "ButtonX");
    ButtonX->setGeometry(423, 51, 106, 25);
    ButtonStop = Named(new QPushButton(QStringLiteral("中止"), Panel3), "ButtonStop");
    ButtonStop->setGeometry(535, 2, 75, 46);
    ButtonStop->setEnabled(false);
    for (QLabel* label : {Label2, Label3, Label4})
        label->adjustSize();

    ListView1 = Named(new QTableView(Panel2), "ListView1");
    ListModel = new TFileListItemModel(Model, ListView1);
    ListView1->setModel(ListModel);
    ListView1->verticalHeader()->hide();
    // The vertical header sets the row height even while it is hidden.
    ListView1->verticalHeader()->setDefaultSectionSize(ListView1->fontMetrics().height() + 4);
    ListView1->horizontalHeader()->setMinimumSectionSize(0);
    ListView1->horizontalHeader()->setHighlightSections(false);
    ListView1->horizontalHeader()->setSectionsClickable(true);
    ListView1->setShowGrid(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setWordWrap(false);
    ListView1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Qt's own sorting stays off; a click on a header reaches ListView1ColumnClick through
    // sectionClicked, which is why the sections are made clickable above.
    ListView1->setSortingEnabled(false);
    const int designed[6] = {100, 44, 100, 80, 80, 44};
    for (int i = 0; i < 6; ++i)
        ListView1->setColumnWidth(i, designed[i]);
    // Mouse events of an item view arrive at its viewport, so a filter on the table itself would
    // miss them.
    ListView1->viewport()->installEventFilter(this);
    right->addWidget(ListView1, 1);

    setCentralWidget(central);

    StatusBar1 = Named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setFixedHeight(19);
    StatusBar1->setSizeGripEnabled(false);
    ProgressBar1 = Named(new QProgressBar(StatusBar1), "ProgressBar1");
    ProgressBar1->setMaximumHeight(15);
    ProgressBar1->setMaximumWidth(160);
    ProgressBar1->setTextVisible(false);
    StatusBar1->addPermanentWidget(ProgressBar1);
    ProgressBar1->hide();
    setStatusBar(StatusBar1);

    Timer1 = Named(new QTimer(this), "Timer1");
    BrowseForFolder1 = Named(new QFileDialog(this), "BrowseForFolder1");
    BrowseForFolder1->setWindowTitle(QStringLiteral("変換後のファイルを保存するフォルダを指定して下さい"));
    BrowseForFolder1->setFileMode(QFileDialog::Directory);
    BrowseForFolder1->setOption(QFileDialog::ShowDirsOnly, true);

    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(ButtonT, &QPushButton::clicked, this, &TForm1::ButtonTClick);
    connect(ButtonX, &QPushButton::clicked, this, &TForm1::ButtonXClick);
    connect(ButtonStop, &QPushButton::clicked, this, &TForm1::ButtonStopClick);
    // The view gets a new selection model with setModel, so this connection has to come after that
    // call and would have to be made again if the model were replaced.
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TForm1::ListSelectionChanged);
    // activated is sent when the user picks an entry, not by setCurrentIndex, so loading the
    // settings does not run ComboBox1Select.
    connect(ComboBox1, &QComboBox::activated, this, &TForm1::ComboBox1Select);
    connect(ListView1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TForm1::ListView1ColumnClick);
}

void TForm1::FormCreate() {
    if (!plExplorerFolderTree1) {
        plExplorerFolderTree1 = Named(new TplExplorerFolderTree(Panel1), "plExplorerFolderTree1");
        Panel1->layout()->addWidget(plExplorerFolderTree1);
    }
    plExplorerFolderTree1->SetRootFolder(QString());
    plExplorerFolderTree1->SetSelectFolder(QString());
}

void TForm1::showEvent(QShowEvent* event) {
    // The settings move and size the window, so they are applied before it appears, once.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    QMainWindow::showEvent(event);
}

// Steps depend on each other: the settings file is named after the executable, reading it fills
// Edit1, and the browse dialog then starts there. The tree is moved to the stored folder before
// the timer starts, since a tick with another folder selected would list that one instead.
void TForm1::FormShow() {
    const fs::path exe = PathOf(exeFileName_.isEmpty() ? QApplication::applicationFilePath() : exeFileName_);
    AppFolder = exe.parent_path();
    Model.WorkFolderSet(AppFolder);
    // The tintora:: is needed: inside the class the plain name finds the member, not the function.
    // The same goes for SettingsFileIn and SettingsFileOut.
    SettingsFileName = tintora::SettingsFileName(exe);
    SettingsFileIn(SettingsFileName);
    BrowseForFolder1->setDirectory(Edit1->text());
    Model.DocumentsCreate();
    plExplorerFolderTree1->SetSelectFolder(preFolder());
    Model.SortReset();
    Label1->setText(QStringLiteral("参照フォルダ：") + preFolder());
    FileListMake(preFolder());
    TimerStart();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The closing work runs once, and only for a window that has been shown: one that never was
    // has not read its settings, and saving would overwrite the file with the designed layout.
    if (!closed_ && shown_) {
        closed_ = true;
        FormClose();
    }
    event->accept();
}

void TForm1::FormClose() {
    Timer1->stop();
    // A running batch stops after the file it is writing; the rest of the closing follows.
    Model.Close();
    SettingsFileOut(SettingsFileName);
}

void TForm1::FormDestroy() {
    // The batch's thread reports to this window until it has ended.
    Model.BatchStop();
    Model.BatchWait();
    // Deleted by hand, ahead of Panel1, which would otherwise delete it as its child. A deleted
    // child leaves its parent, so it is not deleted twice.
    delete plExplorerFolderTree1;
    plExplorerFolderTree1 = nullptr;
}

void TForm1::SettingsFileIn(const fs::path& FName) {
    TSettingsData s;
    s.OutputFolder = Edit1->text().toStdU16String();
    tintora::SettingsFileIn(FName, s);
    // A damaged or foreign file must not put the window off the screen or hide a control.
    const QRect outer = frameGeometry(), inner = geometry();
    // The last argument is the frame's thickness at left, top, right and bottom: an outer left of
    // 100 and an inner left of 108 give 8. Clamping must come before the move, the resize and the
    // splitter sizes, which use the values as they stand.
    LayoutClamp(s, AvailableScreens(),
                {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                 outer.bottom() - inner.bottom()});
    move(s.FormLeft, s.FormTop);
    resize(s.FormWidth, s.FormHeight);
    // The list keeps at least the width its buttons need; the preview takes what is left of it.
    const int rest = s.FormWidth - s.PanelWidth - 2 * kSplitterWidth;
    // The list gets three fifths of what the tree and the two handles leave: of 1050 pixels it
    // takes 630 and the preview 420. If its minimum were 700, the preview would get 350; if it
    // exceeded the rest, max keeps the preview at 0 instead of a negative size.
    const int list = std::max(Panel2->minimumSizeHint().width(), rest * 3 / 5);
    Splitter1->setSizes({s.PanelWidth, list, std::max(0, rest - list)});
    Model.SettingsApply(s);
    Edit1->setText(Text(s.OutputFolder));
    ComboBox1->setCurrentIndex(s.FileKindIndex);
    for (int i = 0; i < 6; ++i)
        ListView1->setColumnWidth(i, s.ColumnWidths[static_cast<std::size_t>(i)]);
    Form2->move(s.Form2Left, s.Form2Top);
}

// x() and y() include the window frame while width() and height() do not, the same split that
// move() and resize() use in SettingsFileIn, so the values go back in as they came out. What is
// not read from a widget here is left to SettingsCollect.
void TForm1::SettingsFileOut(const fs::path& FName) {
    TSettingsData s;
    s.FormLeft = x();
    s.FormTop = y();
    s.FormWidth = width();
    s.FormHeight = height();
    s.PanelWidth = Panel1->width();
    Model.SettingsCollect(s);
    for (int i = 0; i < 6; ++i)
        s.ColumnWidths[static_cast<std::size_t>(i)] = ListView1->columnWidth(i);
    s.Form2Left = Form2->x();
    s.Form2Top = Form2->y();
    tintora::SettingsFileOut(FName, s);
}

void TForm1::TimerStart() {
    Timer1->start(200);
}

// The timer is stopped during the work and started again at the end, so the 200 ms count from when
// the listing is done and ticks cannot overlap it. An empty selection is ignored and keeps the
// current list.
void TForm1::Timer1Timer() {
    Timer1->stop();
    const QString folder = plExplorerFolderTree1->SelectFolder();
    if (!folder.isEmpty() && folder != preFolder()) {
        Label1->setText(QStringLiteral("参照フォルダ：") + folder);
        FileListMake(folder);
    }
    TimerStart();
}

void TForm1::Button1Click() {
    BrowseForFolder1->setDirectory(Edit1->text());
    if (prompts_.Exec(*BrowseForFolder1) == QDialog::Accepted) BrowseForFolder1Accept();
}

void TForm1::BrowseForFolder1Accept() {
    const QStringList chosen = BrowseForFolder1->selectedFiles();
    // Nothing chosen leaves both the field and the model as they were.
    if (chosen.isEmpty()) return;
    Edit1->setText(QDir::toNativeSeparators(chosen.first()));
    // Read back from Edit1, so the model holds exactly the text on display, with native
    // separators: on Windows C:/out is stored as C:\\out.
    Model.OutputFolder = Edit1->text().toStdU16String();
}

void TForm1::Button2Click() {
    // A modal dialog runs its own event loop, in which the timer would go on ticking and could
    // change the list behind it. The stop and restart calls must stay paired around Exec. The
    // preview is refreshed whatever the answer, as it is drawn with Model.Colors.
    Timer1->stop();
    plExplorerFolderTree1->IdleStop();
    Form2->SourceFolder = preFolder();
    prompts_.Exec(*Form2);
    PreviewShow();
    plExplorerFolderTree1->IdleRestart();
    TimerStart();
}

void TForm1::PreviewShow() {
    const QModelIndex current = ListView1->currentIndex();
    // The current row can be unselected, for example after a Ctrl+click on it, so being valid is
    // not enough. Without a selected current row the preview gets an empty path.
    const bool shown = current.isValid() && ListView1->selectionModel()->isRowSelected(current.row(), QModelIndex());
    Preview1->ShowDrawing(shown ? Model.RowPath(static_cast<std::size_t>(current.row())) : std::filesystem::path(),
                          Model.Colors);
}

void TForm1::ButtonXClick() {
    close();
}

QString TForm1::StatusBarText() const {
    return StatusBar1->currentMessage();
}

void TForm1::SetStatus(const QString& text) {
    StatusBar1->showMessage(text);
    // The text must be visible before the work that follows it, which holds the event loop.
    StatusBar1->repaint();
}

// Takes the text as UTF-16 and passes it to SetStatus, so it is painted at once like the window's
// own messages.
void TForm1::StatusText(const std::u16string& text) {
    SetStatus(Text(text));
}

} // namespace tintora
