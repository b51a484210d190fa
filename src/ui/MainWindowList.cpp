#include "MainWindow.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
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
    Model.FileListMake(folder.toStdU16String(), *this);
    ListShow();
    TimerStart();
}

void TMainWindow::ListShow() {
    // The selection model follows the rows; what it reports while they are put back is not the user's.
    listShowing_ = true;
    ListModel->RowsChanged();
    QItemSelection selection;
    const int columns = ListModel->columnCount();
    for (std::size_t row = 0; row < Model.Rows().size(); ++row)
        if (Model.Selected(row))
            selection.select(ListModel->index(static_cast<int>(row), 0),
                             ListModel->index(static_cast<int>(row), columns - 1));
    FileList->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    listShowing_ = false;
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
    // A double-click anywhere in the list, on an item or not, asks to open the selected file.
    if (watched == FileList->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        OnOpenSelectedDrawing();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainWindow::OnOpenSelectedDrawing() {
    const TOpenRequest open = Model.OpenCheck();
    if (open.Beep) prompts_.Beep();
    if (!open.Message.empty())
        prompts_.MessageShow(this, QString::fromStdU16String(open.Message),
                             open.Beep ? QMessageBox::Critical : QMessageBox::NoIcon);
    if (open.Check == TOpenCheck::Ok) OpenWithAssociatedProgram(QString::fromStdU16String(open.Path));
    SetStatus(QString::fromStdU16String(open.Status));
}

} // namespace tintora
