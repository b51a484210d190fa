/*
 * Answers Qt's questions about the file table straight from the window model's rows, with no copy
 * kept here. The views cannot notice a change by themselves, so RowsChanged has to follow each
 * replacement or reordering. The window model is held by reference and must outlive this object.
 */
#include "FileListItemModel.h"

#include "MainWindowModel.h"

namespace tintora {

namespace {

constexpr int kSizeColumn = 4;

} // namespace

TFileListItemModel::TFileListItemModel(const TMainWindowModel& model, QObject* parent)
    : QAbstractTableModel(parent), model_(model) {}

// A valid parent is a cell, and cells of a table have no children.
int TFileListItemModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(model_.Rows().size());
}

int TFileListItemModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kFileColumnCaptions.size());
}

QVariant TFileListItemModel::data(const QModelIndex& index, int role) const {
    // The count is read afresh, so an index from a longer listing gives an empty value instead of
    // reading past the end.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdU16String(
            model_.Rows()[static_cast<std::size_t>(index.row())].Column(index.column()));
    if (role == Qt::TextAlignmentRole && index.column() == kSizeColumn)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
}

QVariant TFileListItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdU16String(
            std::u16string(kFileColumnCaptions[static_cast<std::size_t>(section)]));
    if (role == Qt::TextAlignmentRole && section == kSizeColumn)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
}

// The rows have already changed when this runs; the empty reset makes the views drop their old
// indexes and read everything again.
void TFileListItemModel::RowsChanged() {
    beginResetModel();
    endResetModel();
}

} // namespace tintora
