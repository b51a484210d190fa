#include "Unit1.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

#include "Func_2.h"
#include "UiPrompts.h"
#include "fOpen.h"

namespace tintora {

namespace {

QString Text(const std::u16string& s) {
    return QString::fromStdU16String(s);
}

void SetRow(QTableWidget& list, int row, const TFileRow& file) {
    for (int column = 0; column < 6; ++column) {
        auto* item = new QTableWidgetItem(Text(file.Column(column)));
        if (column == 4) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        list.setItem(row, column, item);
    }
}

TFileRow GetRow(const QTableWidget& list, int row) {
    TFileRow file;
    const auto cell = [&](int column) {
        const QTableWidgetItem* item = list.item(row, column);
        return item ? item->text().toStdU16String() : std::u16string();
    };
    file.Caption = cell(0);
    for (int column = 1; column < 6; ++column)
        file.SubItems[static_cast<std::size_t>(column - 1)] = cell(column);
    return file;
}

bool RowSelected(const QTableWidget& list, int row) {
    return list.selectionModel()->isRowSelected(row, QModelIndex());
}

} // namespace

void TForm1::FileListMake(const QString& folder) {
    Timer1->stop();
    ListView1->clearSelection();
    ListView1->setRowCount(0);
    if (Documents) {
        TFileLister lister(*Documents);
        const auto rows = lister.FileListMake(folder.toStdU16String(), ComboBox1->currentIndex(), *this);
        if (rows) {
            ListView1->setRowCount(static_cast<int>(rows->size()));
            for (std::size_t i = 0; i < rows->size(); ++i)
                SetRow(*ListView1, static_cast<int>(i), (*rows)[i]);
        }
    }
    TimerStart();
}

void TForm1::ComboBox1Select() {
    FileListMake(preFolder);
}

void TForm1::ListView1ColumnClick(int column) {
    Sort.ColumnClick(column);
    struct Entry {
        TFileRow row;
        bool selected;
    };
    std::vector<Entry> entries;
    const int count = ListView1->rowCount();
    entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        entries.push_back({GetRow(*ListView1, i), RowSelected(*ListView1, i)});
    std::stable_sort(entries.begin(), entries.end(), [this](const Entry& a, const Entry& b) {
        return ListView1Compare(a.row, b.row, Sort.Sort1, Sort.Sort2) < 0;
    });
    ListView1->clearSelection();
    QItemSelection selection;
    for (int i = 0; i < count; ++i) {
        SetRow(*ListView1, i, entries[static_cast<std::size_t>(i)].row);
        if (entries[static_cast<std::size_t>(i)].selected)
            selection.select(ListView1->model()->index(i, 0), ListView1->model()->index(i, 5));
    }
    ListView1->selectionModel()->select(selection, QItemSelectionModel::Select);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // A double-click anywhere in the list, on an item or not, asks to open the selected file.
    if (watched == ListView1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        ListView1DblClick();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::ListView1DblClick() {
    if (TJwwData::StripBlanks(preFolder.toStdU16String()).empty()) {
        const QString text = QStringLiteral("参照フォルダを指定して下さい。");
        prompts_.Beep();
        prompts_.MessageShow(this, text, QMessageBox::Critical);
        SetStatus(text);
        return;
    }
    if (!DirectoryExists(PathFromText(preFolder.toStdU16String()))) {
        const QString text = QStringLiteral("参照フォルダが存在しません。");
        prompts_.MessageShow(this, text, QMessageBox::NoIcon);
        SetStatus(text);
        return;
    }
    int first = -1;
    for (int i = 0; i < ListView1->rowCount() && first < 0; ++i)
        if (RowSelected(*ListView1, i)) first = i;
    const QString none = QStringLiteral("ファイルを指示して下さい。");
    if (first < 0) {
        prompts_.MessageShow(this, none, QMessageBox::NoIcon);
        SetStatus(none);
        return;
    }
    const QTableWidgetItem* item = ListView1->item(first, 0);
    const QString caption = item ? item->text() : QString();
    if (caption.isEmpty()) {
        SetStatus(none);
        return;
    }
    const QString path =
        Text(TextFromPath(PathFromText(preFolder.toStdU16String()) / PathFromText(caption.toStdU16String())));
    TMisc::Open(path);
    SetStatus(QStringLiteral("ファイル「") + path + QStringLiteral("」"));
}

} // namespace tintora
