#include "Unit1.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

#include "Unit1Convert.h"

namespace tintora {

namespace {

// Below this many files a batch is over before a bar could say anything.
constexpr std::size_t kProgressMinFiles = 3;

} // namespace

void TForm1::ButtonTClick() {
    if (!Documents) return;
    std::vector<std::u16string> names;
    const int count = ListView1->rowCount();
    for (int i = 0; i < count; ++i) {
        if (!ListView1->selectionModel()->isRowSelected(i, QModelIndex())) continue;
        const QTableWidgetItem* item = ListView1->item(i, 0);
        names.push_back(item ? item->text().toStdU16String() : std::u16string());
    }
    // A tick inside a message box of the batch must not list another folder under it.
    const bool polling = Timer1->isActive();
    Timer1->stop();
    TBatchConverter converter(Documents->JWW, Colors, *this, *this, this);
    const TBatchSummary summary =
        converter.Run(preFolder.toStdU16String(), Edit1->text().toStdU16String(), names);
    ProgressBar1->hide();
    if (summary.Check != TBatchCheck::Ok) Button1->setFocus();
    if (polling) TimerStart();
}

void TForm1::FileStart(std::size_t index, std::size_t count, const std::u16string&) {
    if (count < kProgressMinFiles) return;
    if (index == 0) {
        ProgressBar1->setRange(0, static_cast<int>(count));
        ProgressBar1->setValue(0);
        ProgressBar1->show();
    }
}

void TForm1::FileDone(const TConvertResult&) {
    if (ProgressBar1->isHidden()) return;
    ProgressBar1->setValue(ProgressBar1->value() + 1);
    StatusBar1->repaint();
}

} // namespace tintora
