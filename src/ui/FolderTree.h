#pragma once

// A panel that shows the folders of the file system as a tree and tells which folder the
// user selected. A folder is identified by its path in the model (the "ID list" of the
// item); SelectFolder is the folder's file-system path in the platform's own spelling.

#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>

class QFileSystemModel;
class QItemSelection;
class QTreeView;

namespace tintora {

class TFolderTree : public QWidget {
    Q_OBJECT
public:
    explicit TFolderTree(QWidget* AOwner = nullptr);
    ~TFolderTree() override;

    // Empty: the top of the file system (the drives on Windows).
    QString RootFolder() const { return FRootFolder; }
    void SetRootFolder(const QString& value);

    // Reading gives the folder the user selected last; setting selects a folder in the tree
    // without changing what reading gives. Empty or missing folders are ignored.
    QString SelectFolder() const { return FSelectFolder; }
    void SetSelectFolder(const QString& value);

    QString pidlRootFolder() const { return FpidlRootFolder; }
    QString pidlSelectFolder() const { return FpidlSelectFolder; }
    void SetpidlSelectFolder(const QString& value);

    QTreeView* hwndTree() const { return FhwndTree; }
    QFileSystemModel* Model() const { return FModel; }

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption);

    // Qt needs no idle message pump of ours; the pair keeps its place around modal dialogs.
    void IdleStop() { FIdlePumping = false; }
    void IdleRestart() { FIdlePumping = true; }
    bool IdlePumping() const { return FIdlePumping; }

signals:
    void OnRootFolderChanged(tintora::TFolderTree* Sender, const QString& pidlFolder,
                             const QString& AFullPath);
    void OnSelectFolderChanged(tintora::TFolderTree* Sender, const QString& pidlFolder,
                               const QString& AFullPath);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void SelectionChanged();
    bool UnderRoot(const QString& pidl) const;
    void ScrollToSelected();

    QString FRootFolder;
    QString FSelectFolder;
    QString FpidlRootFolder;
    QString FpidlSelectFolder;
    QString FCaption;
    QTreeView* FhwndTree = nullptr;
    QFileSystemModel* FModel = nullptr;
    bool FIdlePumping = true;
    bool FScrollPending = false;
    bool FParentLoaded = false;
};

// Draws the focused folder's name in dark red, on a light highlight.
class TFolderTreeItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static const QColor& FocusTextColor();
    // The light highlight the desktop's own folder tree uses, with dark text on it.
    static void LightHighlight(QPalette& palette);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace tintora
