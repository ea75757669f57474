// A virtual tree-list over Qt's model/view: every node carries one reference to
// an object it does not own, and every cell's text, image, colour and order are
// asked of the tree's event handlers when the view needs them.
#pragma once

#include <QAbstractItemModel>
#include <QColor>
#include <QFont>
#include <QTreeView>
#include <functional>
#include <memory>
#include <vector>

namespace platform::ui {
class ImageList;
}

using TreeObject = void*;

class CVirtualTree;
class CVirtualTreeModel;

// One node: its object, its place and its children.
struct TVirtualNode {
    TreeObject object = nullptr;
    TVirtualNode* parent = nullptr;  // the hidden root for top-level nodes
    int row = 0;                     // place among the parent's children
    bool disabled = false;
    std::vector<std::unique_ptr<TVirtualNode>> children;
};

// The font and colour a cell's text is painted with; handlers may change them.
struct TTreeCanvas {
    QFont font;
    QColor color;
};

enum TColumnOption : unsigned {
    coAllowClick = 1u << 0,
    coDraggable = 1u << 1,
    coEnabled = 1u << 2,
    coResizable = 1u << 3,
    coVisible = 1u << 4,
    coAllowFocus = 1u << 5,
    coFixed = 1u << 6,
};

// A column of the header; the header's section of the same index shows it.
class TVirtualTreeColumn {
public:
    virtual ~TVirtualTreeColumn() = default;

    int Index() const { return index_; }
    QString Text() const { return text_; }
    void SetText(const QString& text);
    int Width() const;
    void SetWidth(int width);
    int MinWidth() const { return minWidth_; }
    void SetMinWidth(int width);
    int MaxWidth() const { return maxWidth_; }
    void SetMaxWidth(int width);
    unsigned Options() const { return options_; }
    void SetOptions(unsigned options);
    bool Visible() const;
    void SetVisible(bool visible);
    // Display position (visual index).
    int Position() const;
    void SetPosition(int position);

protected:
    TVirtualTreeColumn() = default;

private:
    friend class CVirtualTreeModel;
    friend class CVirtualTree;
    void Apply();

    CVirtualTree* tree_ = nullptr;
    int index_ = 0;
    QString text_;
    int width_ = 50;
    int minWidth_ = 10;
    int maxWidth_ = 10000;
    unsigned options_ = coAllowClick | coDraggable | coEnabled | coResizable | coVisible | coAllowFocus;
};

class CVirtualTree : public QTreeView {
    Q_OBJECT
public:
    explicit CVirtualTree(QWidget* owner);
    ~CVirtualTree() override;

    // The reference stored in the node; null for no node.
    static TreeObject GetNodeObject(const TVirtualNode* node) { return node ? node->object : nullptr; }
    TVirtualNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const TVirtualNode* node, int column = 0) const;
    TVirtualNode* RootNode() const;
    // Depth-first, in tree order.
    void ForEachNode(const std::function<bool(TVirtualNode*)>& visit) const;

    TVirtualNode* AddChild(TVirtualNode* parent, TreeObject object);
    // Many children at once (one insertion for the view); returns the new nodes.
    std::vector<TVirtualNode*> AddChildren(TVirtualNode* parent, const std::vector<TreeObject>& objects);
    // Moves a node to the last place under another (null: the top level); refused
    // when the target is the node itself or lies below it.
    bool MoveNode(TVirtualNode* node, TVirtualNode* parent);
    void ClearNodes();
    void SetNodeDisabled(TVirtualNode* node, bool disabled);
    int NodeCount() const;

    // Columns (owned): a new column gets the next index.
    template <class Column, class... Args>
    Column* AddColumn(Args&&... args) {
        auto column = std::make_unique<Column>(std::forward<Args>(args)...);
        Column* raw = column.get();
        AttachColumn(std::move(column));
        return raw;
    }
    void ClearColumns();
    int ColumnCount() const;
    TVirtualTreeColumn* Column(int index) const;

    int SortColumn() const { return sortColumn_; }
    Qt::SortOrder SortDirection() const { return sortDirection_; }
    void SetSortColumn(int column);
    void SetSortDirection(Qt::SortOrder direction);
    // Sorts every level by the sort column (nothing when it is below 0).
    void SortTree();

    void SetImages(const platform::ui::ImageList* images);
    const platform::ui::ImageList* Images() const { return images_; }

    // Event handlers, bound by the frame that owns the tree.
    std::function<void(TVirtualNode*, int column, QString& text)> OnGetText;
    std::function<void(TVirtualNode*, int column, int& imageIndex)> OnGetImageIndex;
    std::function<int(TVirtualNode*, TVirtualNode*, int column)> OnCompareNodes;
    std::function<bool(TVirtualNode*, int column)> OnEditing;
    std::function<void(TVirtualNode*, int column, const QString& text)> OnNewText;
    std::function<void(TVirtualNode*, int column, TTreeCanvas& canvas)> OnPaintText;
    std::function<void(TVirtualNode*)> OnFocusChanged;
    std::function<void()> OnDblClick;
    std::function<void(int column, Qt::MouseButton button)> OnHeaderClick;

    CVirtualTreeModel* Model() const { return model_; }

    // Dotted lines join the rows to their parents (a real tree; off for lists).
    void SetShowTreeLines(bool show) { treeLines_ = show; }
    bool ShowTreeLines() const { return treeLines_; }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    friend class TVirtualTreeColumn;
    friend class CVirtualTreeModel;
    void AttachColumn(std::unique_ptr<TVirtualTreeColumn> column);
    void SectionResized(int logical, int oldSize, int newSize);
    void SectionMoved(int logical, int oldVisual, int newVisual);

    CVirtualTreeModel* model_;
    const platform::ui::ImageList* images_ = nullptr;
    int sortColumn_ = -1;
    Qt::SortOrder sortDirection_ = Qt::AscendingOrder;
    bool adjusting_ = false;
    bool treeLines_ = false;
};

// The model the view reads: nodes and columns of one tree.
class CVirtualTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit CVirtualTreeModel(CVirtualTree* tree);
    ~CVirtualTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    friend class CVirtualTree;
    TVirtualNode* Node(const QModelIndex& index) const;
    QModelIndex IndexOf(const TVirtualNode* node, int column) const;
    static void Renumber(TVirtualNode* parent);
    void SortLevel(TVirtualNode* parent, int column, Qt::SortOrder direction);

    CVirtualTree* tree_;
    TVirtualNode root_;
    std::vector<std::unique_ptr<TVirtualTreeColumn>> columns_;
};
