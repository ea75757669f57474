// The document browser's frame: the folder tree of the file system on the left
// (from "/" and from the user's home folder; ".zip" packages count as folders),
// the chosen folder's subfolders and packages with their taxpayer and document
// data on the right, and an information box about the focused package. Every
// folder's entries are kept while the browser is open, so going back to a
// folder only adds new files and drops vanished ones.
#pragma once

#include <QFrame>
#include <QTreeView>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStandardItem;
class QStandardItemModel;
class CQRBAppConfig;
class CStrArray;
class TQRBDocumentListFrame;

// The folder tree: two roots ("/" and the home folder), children read when a
// node is first expanded: subfolders, then ".zip" packages, each in the common
// library's listing order.
class TShellTreeView : public QTreeView {
public:
    explicit TShellTreeView(QWidget* owner);

    // The selected node's path; empty with none.
    std::string Path() const;
    // Goes to the path's node, reading the folders on the way; false when the
    // path lies outside both roots or a part of it is not in the tree.
    bool SetPath(const std::string& path);
    // Reads the selected node's children again.
    void RefreshSelected();
    // The selected node has a parent node (it is not one of the roots).
    bool SelectedHasParent() const;
    // The path of the selected node's parent folder, by the path's text.
    std::string ParentPath() const;

    // Called with the new path (empty for none) whenever the selection changes.
    std::function<void(const std::string& path)> OnChange;

    // Also sideways: the node's whole name comes into view.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

private:
    QStandardItem* NewNode(const std::string& path, const std::string& caption, bool package);
    void Populate(QStandardItem* node, bool again);
    QStandardItem* SelectedNode() const;
    // Lays the tree out anew and scrolls the node into view.
    void ShowWhole(const QModelIndex& index);

    QStandardItemModel* model_;
};

class TQRBBrowserFrame : public QFrame {
public:
    // The OK button and the status label belong to the form.
    TQRBBrowserFrame(QWidget* owner, CQRBAppConfig* config, QPushButton* ok, QLabel* status);
    ~TQRBBrowserFrame() override;

    // Shows the folder's entries (none for an empty path).
    void OnFolderChange(const std::string& path);
    // The cached entry list of the folder, made empty when new.
    CStrArray* GetFolderEntries(const std::string& folder);
    // Fills the entry list from the folder, or refreshes it.
    void ListFolder(const std::string& path, CStrArray* entries);
    void ShowInfo();
    void UpdateButtons();
    // Double click or Enter in the list.
    void OkPressed();
    // After the dialog closed with OK: the chosen folder or entries go into
    // the selection, each path once.
    void AddSelection(CStrArray& selection);

    TShellTreeView* ShellTree() const { return tree_; }
    TQRBDocumentListFrame* ListFrame() const { return list_; }
    QPlainTextEdit* Info() const { return memInfo_; }
    bool FolderTreeFocused() const { return treeFocused_; }
    // Sets the flag as the focus would, then updates the buttons.
    void SetFolderTreeFocused(bool focused);

    // Set by the form: closes the dialog with OK.
    std::function<void()> OnAccept;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CQRBAppConfig* config_;
    QPushButton* btnOk_;
    QLabel* labStatus_;
    TShellTreeView* tree_ = nullptr;
    TQRBDocumentListFrame* list_ = nullptr;
    QPlainTextEdit* memInfo_ = nullptr;
    std::unique_ptr<CStrArray> cache_;
    CStrArray* current_ = nullptr;  // the entry list shown, in the cache
    bool treeFocused_ = false;
};
