/*
 * Builds the whole dialog in the constructor from one batch summary, which is not kept: the report
 * text is stored first, then the label, the table and the buttons are made from the same summary.
 * Afterwards two events matter. A resize of the table's viewport refits the name column through
 * the event filter, and the copy button puts the stored text on the clipboard.
 */
#include "BatchResultWindow.h"

#include "WindowLayout.h"

#include <QApplication>
#include <QEvent>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tintora {

namespace {

QString Text(const std::u16string& s) {
    return QString::fromStdU16String(s);
}

// The least widths of the two columns: the name gives way down to its least before the reason does.
constexpr int kNameMinWidth = 120, kReasonMinWidth = 240;

} // namespace

TBatchResultDialog::TBatchResultDialog(const TBatchSummary& summary, QWidget* parent)
    : QDialog(parent), text_(Text(BatchReportText(summary))) {
    setObjectName(QStringLiteral("BatchResult"));
    setWindowTitle(Text(std::u16string(BatchResultTitle(summary.Kind))));
    resize(620, 320);

    auto* column = new QVBoxLayout(this);
    LabelCount = new QLabel(Text(BatchStatusText(summary)), this);
    LabelCount->setObjectName(QStringLiteral("LabelCount"));
    column->addWidget(LabelCount);

    const std::vector<TBatchReportRow> rows = BatchReportRows(summary);
    ListResult = new QTableWidget(static_cast<int>(rows.size()), 2, this);
    ListResult->setObjectName(QStringLiteral("ListResult"));
    ListResult->setHorizontalHeaderLabels({QStringLiteral("ファイル名"), QStringLiteral("理由")});
    ListResult->verticalHeader()->hide();
    ListResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListResult->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows keep the one-line height set below, so a long text is cut short in its cell instead of
    // wrapping.
    ListResult->setWordWrap(false);
    ListResult->horizontalHeader()->setStretchLastSection(true);
    ListResult->verticalHeader()->setDefaultSectionSize(ListResult->fontMetrics().height() + 6);
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const TBatchReportRow& r = rows[static_cast<std::size_t>(row)];
        ListResult->setItem(row, 0, new QTableWidgetItem(Text(r.FileName)));
        ListResult->setItem(row, 1, new QTableWidgetItem(Text(r.Reason)));
    }
    // Measured once the rows are filled, as the width comes from their texts. The filter goes in
    // after nameWanted_ is set, so ColumnsFit does not run with a wanted width of 0.
    ListResult->resizeColumnToContents(0);
    nameWanted_ = ListResult->columnWidth(0);
    ListResult->viewport()->installEventFilter(this);
    column->addWidget(ListResult, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonCopy = new QPushButton(QStringLiteral("コピー(&C)"), this);
    ButtonCopy->setObjectName(QStringLiteral("ButtonCopy"));
    // Without this the copy button would become the default while it has the focus, and Enter
    // would copy instead of closing.
    ButtonCopy->setAutoDefault(false);
    ButtonClose = new QPushButton(QStringLiteral("閉じる"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    ButtonClose->setDefault(true);
    buttons->addWidget(ButtonCopy);
    buttons->addWidget(ButtonClose);
    column->addLayout(buttons);

    connect(ButtonCopy, &QPushButton::clicked, this, &TBatchResultDialog::ButtonCopyClick);
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::accept);
}

// The viewport is watched rather than the dialog, because its width also changes when a vertical
// scroll bar comes or goes. The event is passed on, so the table still handles its own resize.
bool TBatchResultDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListResult->viewport() && event->type() == QEvent::Resize) ColumnsFit();
    return QDialog::eventFilter(watched, event);
}

void TBatchResultDialog::ColumnsFit() {
    const TResultColumns widths =
        ResultColumnWidths(ListResult->viewport()->width(), nameWanted_, kNameMinWidth, kReasonMinWidth);
    // The reason, the last column, stretches over the rest.
    ListResult->setColumnWidth(0, widths.Name);
}

// Copies the full report made in the constructor, whatever rows are selected or cut short in the
// table.
void TBatchResultDialog::ButtonCopyClick() {
    QApplication::clipboard()->setText(text_);
}

} // namespace tintora
