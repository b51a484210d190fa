#pragma once

// The result list after a batch in which some files were not converted: the counts, every
// such file with its reason, and a button that copies it all as text.

#include <QDialog>

#include "BatchReport.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace tintora {

class TBatchResultDialog : public QDialog {
    Q_OBJECT
public:
    explicit TBatchResultDialog(const TBatchSummary& summary, QWidget* parent = nullptr);

    QLabel* LabelCount = nullptr;
    QTableWidget* ListResult = nullptr;
    QPushButton* ButtonCopy = nullptr;
    QPushButton* ButtonClose = nullptr;

    // What "コピー" puts on the clipboard.
    const QString& ReportText() const { return text_; }

    void ButtonCopyClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The name column as wide as the longest name, giving way first so that the reason shows.
    void ColumnsFit();

    QString text_;
    int nameWanted_ = 0;
};

} // namespace tintora
