#include "FolderTree.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace tintora {

const QColor& TFolderTreeItemDelegate::FocusTextColor() {
    static const QColor colour(200, 0, 0);
    return colour;
}

void TFolderTreeItemDelegate::LightHighlight(QPalette& palette) {
    static const QColor focused(204, 232, 255), unfocused(217, 217, 217);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, group == QPalette::Active ? focused : unfocused);
        palette.setColor(group, QPalette::HighlightedText, palette.color(group, QPalette::Text));
    }
}

void TFolderTreeItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // A light highlight, as the desktop's own folder tree draws it, under dark text: the dark
    // red of the focused item cannot be read on the style's dark blue.
    LightHighlight(option->palette);
    if (option->state & QStyle::State_HasFocus) {
        option->palette.setColor(QPalette::Text, FocusTextColor());
        option->palette.setColor(QPalette::HighlightedText, FocusTextColor());
    }
}

TFolderTree::TFolderTree(QWidget* AOwner) : QWidget(AOwner) {
    resize(250, 300);
    FModel = new QFileSystemModel(this);
    // Folders only, as the desktop's own folder tree shows them: no files, no hidden ones.
    FModel->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    FModel->setReadOnly(true);

    FhwndTree = new QTreeView(this);
    FhwndTree->setObjectName(QStringLiteral("hwndTree"));
    FhwndTree->setModel(FModel);
    FhwndTree->setItemDelegate(new TFolderTreeItemDelegate(FhwndTree));
    // The row beside the item (the branch lines) is highlighted alike.
    QPalette light = FhwndTree->palette();
    TFolderTreeItemDelegate::LightHighlight(light);
    FhwndTree->setPalette(light);
    FhwndTree->setHeaderHidden(true);
    for (int column = 1; column < FModel->columnCount(); ++column)
        FhwndTree->hideColumn(column);
    FhwndTree->setSelectionMode(QAbstractItemView::SingleSelection);
    FhwndTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FhwndTree->setUniformRowHeights(true);
    FhwndTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    FhwndTree->header()->setStretchLastSection(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FhwndTree);

    connect(FhwndTree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { SelectionChanged(); });
    // Folders load and sort in the background: a folder selected through SelectFolder is
    // brought into view again until the folder holding it has been read and sorted.
    connect(FModel, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
        if (!FScrollPending) return;
        const QModelIndex current = FhwndTree->currentIndex();
        if (current.isValid() && FModel->filePath(current.parent()) == path) FParentLoaded = true;
        ScrollToSelected();
    });
    connect(FModel, &QAbstractItemModel::layoutChanged, this, [this] {
        if (!FScrollPending) return;
        ScrollToSelected();
        if (FParentLoaded) FScrollPending = false;
    });
    SetRootFolder(QString());
}

TFolderTree::~TFolderTree() = default;

void TFolderTree::SetRootFolder(const QString& value) {
    if (!value.isEmpty() && value == FRootFolder) return;
    QString pidl;
    QModelIndex rootIndex;
    if (!value.isEmpty()) {
        const QFileInfo info(value);
        if (!info.isDir()) return;
        FModel->setRootPath(info.absoluteFilePath());
        rootIndex = FModel->index(info.absoluteFilePath());
        if (!rootIndex.isValid()) return;
        pidl = FModel->filePath(rootIndex);
    } else {
        FModel->setRootPath(QString());
    }
    FhwndTree->setRootIndex(rootIndex);
    if (value.isEmpty()) {
        // The top shows expanded with its folders, as the root of the desktop's tree does.
        const QModelIndex top = FModel->index(QDir::rootPath());
        if (top.isValid() && FModel->rowCount(QModelIndex()) <= 1) FhwndTree->expand(top);
    }
    FRootFolder = value;
    FpidlRootFolder = pidl;
    emit OnRootFolderChanged(this, FpidlRootFolder, FRootFolder);
}

bool TFolderTree::UnderRoot(const QString& pidl) const {
    if (FpidlRootFolder.isEmpty()) return true;
    const QString prefix =
        FpidlRootFolder.endsWith(QLatin1Char('/')) ? FpidlRootFolder : FpidlRootFolder + QLatin1Char('/');
    return pidl.startsWith(prefix);
}

void TFolderTree::SetSelectFolder(const QString& value) {
    if (value.isEmpty()) return;
    const QFileInfo info(value);
    if (!info.isDir()) return;
    const QModelIndex index = FModel->index(info.absoluteFilePath());
    if (!index.isValid()) return;
    const QString pidl = FModel->filePath(index);
    if (pidl != FpidlSelectFolder) SetpidlSelectFolder(pidl);
}

void TFolderTree::SetpidlSelectFolder(const QString& value) {
    if (value.isEmpty() || value == FpidlSelectFolder || !UnderRoot(value)) return;
    const QModelIndex index = FModel->index(value);
    if (!index.isValid()) return;
    // Stored before the tree selects it, so that the selection is not taken for the user's.
    FpidlSelectFolder = value;
    FhwndTree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    FScrollPending = true;
    FParentLoaded = false;
    ScrollToSelected();
}

void TFolderTree::ScrollToSelected() {
    const QModelIndex current = FhwndTree->currentIndex();
    if (!current.isValid()) return;
    FhwndTree->scrollTo(current, QAbstractItemView::PositionAtCenter);
    // Brought into view down the tree, but never sideways: names and expand arrows start at the left edge.
    FhwndTree->horizontalScrollBar()->setValue(FhwndTree->horizontalScrollBar()->minimum());
}

void TFolderTree::SelectionChanged() {
    const QModelIndexList selected = FhwndTree->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) return;
    const QString pidl = FModel->filePath(selected.first());
    if (pidl == FpidlSelectFolder) return;
    FScrollPending = false;
    const QFileInfo info(pidl);
    FpidlSelectFolder = pidl;
    FSelectFolder = info.isDir() ? QDir::toNativeSeparators(info.absoluteFilePath()) : QString();
    emit OnSelectFolderChanged(this, FpidlSelectFolder, FSelectFolder);
}

void TFolderTree::SetCaption(const QString& caption) {
    FCaption = caption;
    update();
}

void TFolderTree::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!FCaption.isEmpty()) p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, FCaption);
}

} // namespace tintora
