/*
 * Lists a folder through the window model and keeps the table, its sort arrow, its selection and
 * the folder watch in step with the result. The rows, the sort and the selection belong to the
 * model: ListShow copies them to the view, and ListSelectionChanged carries the user's selection
 * back. listShowing_ keeps these two directions apart, as selection signals are ignored while it
 * is set. Refreshing and choosing a file kind go through FileListMake, while a header click sorts
 * the model's rows and just shows them again.
 */
#include "MainWindow.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>

#include "UiPrompts.h"
#include "FileListItemModel.h"
#include "AssociatedProgram.h"

namespace tintora {

void TMainWindow::FileListMake(const QString& folder) {
    FolderChangeTimer->stop();
    Model.FileKindIndex = FileKindFilter->currentIndex();
    // Compared before the model lists, because listing can change what preFolder() returns.
    const bool another = folder != preFolder();
    Model.FileListMake(folder.toStdU16String(), *this);
    ListShow();
    // Another folder's listing selects nothing: the last folder's drawing and caption go with it.
    if (another) PreviewShow();
    // Only the shown folder is watched.
    const QStringList watched = FolderWatcher->directories();
    if (watched != QStringList{folder}) {
        if (!watched.isEmpty()) FolderWatcher->removePaths(watched);
        // An unchanged folder keeps its watch; a missing one is not added, so it is listed without
        // being watched.
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) FolderWatcher->addPath(folder);
    }
    TimerStart();
}

void TMainWindow::OnListRefresh() {
    // A refresh by F5 also serves a change still waiting for the timer, so the folder is not
    // listed twice.
    FolderWatchTimer->stop();
    if (preFolder().isEmpty()) return;
    const QModelIndex current = FileList->currentIndex();
    // Remembered by name because rows can shift: if a new file sorts above it, the drawing in row
    // 1 is found again in row 2.
    const std::u16string currentName =
        current.isValid() && static_cast<std::size_t>(current.row()) < Model.Rows().size()
            ? Model.Rows()[static_cast<std::size_t>(current.row())].Caption
            : std::u16string();
    const int scrolledDown = FileList->verticalScrollBar()->value();
    const int scrolledRight = FileList->horizontalScrollBar()->value();
    FileListMake(preFolder());
    for (std::size_t row = 0; row < Model.Rows().size() && !currentName.empty(); ++row)
        if (Model.Rows()[row].Caption == currentName) {
            listShowing_ = true;
            // NoUpdate moves the current row alone and leaves the selection that ListShow has just
            // restored.
            FileList->selectionModel()->setCurrentIndex(ListModel->index(static_cast<int>(row), current.column()),
                                                        QItemSelectionModel::NoUpdate);
            listShowing_ = false;
            break;
        }
    // Comes last, since changing the current row can scroll the view; a value past the new end is
    // limited by the scroll bar.
    FileList->verticalScrollBar()->setValue(scrolledDown);
    FileList->horizontalScrollBar()->setValue(scrolledRight);
}

void TMainWindow::ListShow() {
    // The selection model follows the rows; what it reports while they are put back is not the user's.
    listShowing_ = true;
    ListModel->RowsChanged();
    SortIndicatorShow();
    QItemSelection selection;
    const int columns = ListModel->columnCount();
    // Each range spans every column, because selectedRows() in ListSelectionChanged returns only
    // rows selected in full.
    for (std::size_t row = 0; row < Model.Rows().size(); ++row)
        if (Model.Selected(row))
            selection.select(ListModel->index(static_cast<int>(row), 0),
                             ListModel->index(static_cast<int>(row), columns - 1));
    FileList->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    listShowing_ = false;
}

void TMainWindow::SortIndicatorShow() {
    QHeaderView* header = FileList->horizontalHeader();
    const TSortState& sort = Model.Sort();
    // A negative Sort1 means no sort, so no arrow; otherwise it is the column, and a Sort2 of 1
    // means descending.
    header->setSortIndicatorShown(sort.Sort1 >= 0);
    if (sort.Sort1 >= 0)
        header->setSortIndicator(sort.Sort1, sort.Sort2 == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TMainWindow::ListSelectionChanged() {
    if (listShowing_) return;
    std::vector<std::size_t> rows;
    for (const QModelIndex& index : FileList->selectionModel()->selectedRows())
        rows.push_back(static_cast<std::size_t>(index.row()));
    Model.SelectRows(rows);
    PreviewShow();
}

void TMainWindow::OnFileKindSelected() {
    FileListMake(preFolder());
}

void TMainWindow::OnColumnClicked(int column) {
    Model.ColumnClick(column);
    ListShow();
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Once the user takes a column's edge, the widths are the user's.
    if (watched == FileList->horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonPress)
        columnsFit_ = false;
    // A double-click anywhere in the list, on an item or not, asks to open the selected file.
    if (watched == FileList->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        OnOpenSelectedDrawing();
    }
    // The event is passed on, so a header press still sorts or resizes.
    return QMainWindow::eventFilter(watched, event);
}

void TMainWindow::OnOpenSelectedDrawing() {
    const TOpenRequest open = Model.OpenCheck();
    if (open.Beep) prompts_.Beep();
    if (!open.Message.empty())
        prompts_.MessageShow(this, QString::fromStdU16String(open.Message),
                             open.Beep ? QMessageBox::Critical : QMessageBox::NoIcon);
    // The program is started only after an Ok check. A failed check skips it and shows Status; an
    // Ok check whose program does not start shows NoProgramStatus.
    const bool opened = open.Check != TOpenCheck::Ok || OpenWithAssociatedProgram(QString::fromStdU16String(open.Path));
    SetStatus(QString::fromStdU16String(opened ? open.Status : open.NoProgramStatus));
}

} // namespace tintora
