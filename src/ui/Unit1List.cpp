/*
 * Fills the file list and keeps the view and the model's selection in step. Rows, order and
 * selection live in the model: a new listing or a column click changes the model first and then
 * refreshes the view through one method. The user's own selection travels the other way, from the
 * view to the model and on to the preview. A double-click opens the file when the model's check
 * allows it.
 */
#include "Unit1.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>

#include "UiPrompts.h"
#include "Unit1ListModel.h"
#include "fOpen.h"

namespace tintora {

void TForm1::FileListMake(const QString& folder) {
    // The timer is off while the rows are replaced and starts again once they are shown.
    Timer1->stop();
    Model.FileKindIndex = ComboBox1->currentIndex();
    Model.FileListMake(folder.toStdU16String(), *this);
    ListShow();
    TimerStart();
}

void TForm1::ListShow() {
    // The selection model follows the rows; what it reports while they are put back is not the user's.
    listShowing_ = true;
    ListModel->RowsChanged();
    QItemSelection selection;
    const int columns = ListModel->columnCount();
    // Each selected row becomes one range across all columns. With rows 0 and 2 selected, two
    // ranges are built and applied in a single call, which also clears the old selection.
    for (std::size_t row = 0; row < Model.Rows().size(); ++row)
        if (Model.Selected(row))
            selection.select(ListModel->index(static_cast<int>(row), 0),
                             ListModel->index(static_cast<int>(row), columns - 1));
    ListView1->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    listShowing_ = false;
}

void TForm1::ListSelectionChanged() {
    if (listShowing_) return;
    std::vector<std::size_t> rows;
    for (const QModelIndex& index : ListView1->selectionModel()->selectedRows())
        rows.push_back(static_cast<std::size_t>(index.row()));
    Model.SelectRows(rows);
    PreviewShow();
}

void TForm1::ComboBox1Select() {
    FileListMake(preFolder());
}

void TForm1::ListView1ColumnClick(int column) {
    Model.ColumnClick(column);
    ListShow();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // A double-click anywhere in the list, on an item or not, asks to open the selected file.
    if (watched == ListView1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        ListView1DblClick();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::ListView1DblClick() {
    const TOpenRequest open = Model.OpenCheck();
    if (open.Beep) prompts_.Beep();
    if (!open.Message.empty())
        prompts_.MessageShow(this, QString::fromStdU16String(open.Message),
                             open.Beep ? QMessageBox::Critical : QMessageBox::NoIcon);
    if (open.Check == TOpenCheck::Ok) TMisc::Open(QString::fromStdU16String(open.Path));
    SetStatus(QString::fromStdU16String(open.Status));
}

} // namespace tintora
