#pragma once

// The file list's rows as Qt sees them: a read-only table over the window model's rows,
// which stay the only copy of the listing.

#include <QAbstractTableModel>

namespace tintora {

class TMainWindowModel;

class TFileListItemModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TFileListItemModel(const TMainWindowModel& model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The window model's rows were replaced or reordered.
    void RowsChanged();

private:
    const TMainWindowModel& model_;
};

} // namespace tintora
