// The frame every list of the wizard is built on: a CStrArray of objects shown
// in a virtual tree-list, one node per object, with one column object per
// column that turns an object into a cell text, an image and an order. The
// frame sorts by header clicks, reports focus changes and double clicks to its
// owner, and saves and restores the column layout as a small blob.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "wizard/tree/VirtualTree.h"

class CStrArray;
class QLabel;
class QMenu;

class CCustomTreeColumn : public TVirtualTreeColumn {
public:
    CCustomTreeColumn() = default;

    // Options: allow click, enabled, resizable, visible, allow focus (no drag, not fixed).
    virtual void Setup();
    virtual void GetCellText(TreeObject object, QString& text);
    virtual void GetImageIndex(TreeObject object, int& imageIndex);
    // The cell texts of A and B without regard to case, in the user's locale.
    virtual int Compare(TreeObject a, TreeObject b);
    virtual bool CanEdit();
    virtual void SetCellText(TreeObject object, const QString& text);
    virtual void PaintText(TreeObject object, TTreeCanvas& canvas);
    virtual bool ShowInHeaderMenu();
    virtual bool CanHideInHeaderMenu();
};

class TCustomTreeFrame : public QWidget {
    Q_OBJECT
public:
    // Builds the tree and binds its events; a concrete frame calls SetupTree
    // at the end of its own constructor (a base constructor cannot reach it).
    explicit TCustomTreeFrame(QWidget* owner);
    ~TCustomTreeFrame() override;

    void Clear();
    // One root node per object of the list, in list order; then sorted, and
    // the first row selected when nothing is.
    void LoadObjects(const CStrArray& list);
    // One node under the parent object's node (the top level without one).
    void AddObject(TreeObject object, TreeObject parent = nullptr);
    void MoveObject(TreeObject object, TreeObject newParent = nullptr);
    TVirtualNode* FindNode(TreeObject object) const;
    // Clears the list, then adds the object of every selected node with an empty string.
    void GetSelectedObjects(CStrArray& list) const;
    // The object of the first selected node.
    TreeObject GetFocusedObject() const;
    // The object of the node that has the focus.
    TreeObject GetFocusedNodeObject() const;
    void SetMultiSelect(bool multi);
    void SetHeaderVisible(bool visible);
    CVirtualTree* GetColumns() const { return tree_; }
    void Resort();
    std::string SaveLayout() const;
    // Applies a layout blob; one that does not fit this frame's columns
    // exactly, or is damaged, is ignored whole.
    void RestoreLayout(const std::string& blob);

    // The header's popup menu: a check item per listed column.
    QMenu* MakeHeaderMenu(QWidget* parent);

    CVirtualTree* Tree() const { return tree_; }
    QLabel* Caption() const { return labCaption_; }
    CCustomTreeColumn* TreeColumn(int index) const;
    bool IsEnabledState() const { return enabled_; }

    // Set by the owner.
    std::function<void(QObject* sender)> OnFocusChanged;
    std::function<void(TCustomTreeFrame* frame)> OnDoubleClick;

    virtual void SetEnabledState(bool enabled);

protected:
    virtual void SetupTree() {}
    virtual void NodeAdded(TVirtualNode*) {}
    virtual void FocusChangedHook(TVirtualNode*) {}
    virtual void ReservedHook() {}
    virtual void PaintTextHook(TreeObject, TTreeCanvas&) {}

    // Column creation for SetupTree: the column gets the next index and is set up.
    template <class Column, class... Args>
    Column* AddColumn(Args&&... args) {
        Column* column = tree_->AddColumn<Column>(std::forward<Args>(args)...);
        column->Setup();
        return column;
    }

private:
    void HeaderClick(int column, Qt::MouseButton button);
    void SelectFirstWhenNone();

    QLabel* labCaption_;
    CVirtualTree* tree_;
    bool enabled_ = true;
};
