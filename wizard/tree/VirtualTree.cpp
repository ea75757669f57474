/*
 * Builds a multi-column tree control on QTreeView from a model that owns a hierarchy of nodes,
 * column objects tied to header sections, and a header with its own sort arrow. The model holds no
 * cell contents: requests for text, images and colours go to callbacks set on the tree. Changes to
 * nodes and columns go through the tree, which wraps them in the model's begin and end calls so
 * that views and selection follow. Widths pass both ways between columns and header, and
 * adjusting_ marks changes made by the code so that the section handlers ignore them. Sorting
 * happens when SortTree is called, not when the sort column is set.
 */
#include "wizard/tree/VirtualTree.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QStyleOptionHeader>
#include <algorithm>

#include "platform/ui/ImageList.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/TreeLines.h"

// ---- columns

void TVirtualTreeColumn::SetText(const QString& text) {
    text_ = text;
    if (tree_) emit tree_->Model()->headerDataChanged(Qt::Horizontal, index_, index_);
}

int TVirtualTreeColumn::Width() const {
    // A hidden section has no size of its own: it keeps the width it had.
    if (!tree_ || tree_->header()->isSectionHidden(index_)) return width_;
    return tree_->header()->sectionSize(index_);
}

void TVirtualTreeColumn::SetWidth(int width) {
    // An upper bound below the minimum is raised to it, since std::clamp needs ordered bounds, so
    // the minimum wins. With minimum 100 and maximum 50, a width of 150 becomes 100.
    width_ = std::clamp(width, minWidth_, std::max(minWidth_, maxWidth_));
    if (tree_) tree_->header()->resizeSection(index_, width_);
}

void TVirtualTreeColumn::SetMinWidth(int width) {
    minWidth_ = std::max(0, width);
    // Setting the current width again sends it through the clamp: 80 becomes 100 when the minimum
    // rises to 100.
    SetWidth(Width());
}

void TVirtualTreeColumn::SetMaxWidth(int width) {
    maxWidth_ = std::max(0, width);
    SetWidth(Width());
}

void TVirtualTreeColumn::SetOptions(unsigned options) {
    options_ = options;
    if (tree_) Apply();
}

bool TVirtualTreeColumn::Visible() const {
    return tree_ ? !tree_->header()->isSectionHidden(index_) : (options_ & coVisible) != 0;
}

void TVirtualTreeColumn::SetVisible(bool visible) {
    options_ = visible ? (options_ | coVisible) : (options_ & ~coVisible);
    if (!tree_) return;
    // Hiding reports the section shrunk to nothing; the column keeps its width.
    const bool was = tree_->adjusting_;
    tree_->adjusting_ = true;
    tree_->header()->setSectionHidden(index_, !visible);
    if (visible) tree_->header()->resizeSection(index_, width_);
    // The earlier value is put back rather than false, so a call made while the flag is up does
    // not lower it too soon.
    tree_->adjusting_ = was;
}

int TVirtualTreeColumn::Position() const { return tree_ ? tree_->header()->visualIndex(index_) : index_; }

void TVirtualTreeColumn::SetPosition(int position) {
    if (!tree_ || position < 0 || position >= tree_->ColumnCount()) return;
    QHeaderView* header = tree_->header();
    const bool was = tree_->adjusting_;
    tree_->adjusting_ = true;
    // index_ is the logical number and does not change, while moveSection wants places as shown.
    // Column 3 shown in place 1 and sent to 0 gives moveSection(1, 0). With adjusting_ up,
    // SectionMoved does not undo this for a column without coDraggable.
    header->moveSection(header->visualIndex(index_), position);
    tree_->adjusting_ = was;
}

// Puts the column's settings on its header section.
void TVirtualTreeColumn::Apply() {
    QHeaderView* header = tree_->header();
    const bool was = tree_->adjusting_;
    tree_->adjusting_ = true;
    const bool fixed = (options_ & coFixed) || !(options_ & coResizable);
    header->setSectionResizeMode(index_, fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
    header->resizeSection(index_, std::clamp(width_, minWidth_, std::max(minWidth_, maxWidth_)));
    header->setSectionHidden(index_, !(options_ & coVisible));
    tree_->adjusting_ = was;
}

// ---- model

CVirtualTreeModel::CVirtualTreeModel(CVirtualTree* tree) : QAbstractItemModel(tree), tree_(tree) {}

CVirtualTreeModel::~CVirtualTreeModel() = default;

TVirtualNode* CVirtualTreeModel::Node(const QModelIndex& index) const {
    // An invalid index stands for the hidden root, so the top level is handled like the children
    // of any other parent.
    if (!index.isValid()) return const_cast<TVirtualNode*>(&root_);
    return static_cast<TVirtualNode*>(index.internalPointer());
}

QModelIndex CVirtualTreeModel::IndexOf(const TVirtualNode* node, int column) const {
    if (!node || node == &root_) return {};
    // Relies on node->row being the node's present place among its siblings, which AddChildren and
    // Renumber keep up. A stale row would give the view a wrong index.
    return createIndex(node->row, column, const_cast<TVirtualNode*>(node));
}

QModelIndex CVirtualTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const TVirtualNode* p = Node(parent);
    if (row < 0 || column < 0 || column >= columnCount() || row >= static_cast<int>(p->children.size())) return {};
    return createIndex(row, column, p->children[static_cast<size_t>(row)].get());
}

QModelIndex CVirtualTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    // Parents are given in column 0, matching rowCount, which reports children for that column
    // alone. The parent of a top-level node is the root, so the result is then an invalid index.
    return IndexOf(Node(child)->parent, 0);
}

int CVirtualTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) return 0;
    return static_cast<int>(Node(parent)->children.size());
}

int CVirtualTreeModel::columnCount(const QModelIndex&) const { return static_cast<int>(columns_.size()); }

QVariant CVirtualTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    TVirtualNode* node = Node(index);
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::ToolTipRole: {
            // The hint of a cell is its text. A row stays one line and shows
            // what a name holds: control characters as escapes, markup in the
            // hint as its characters; an edit starts from the text itself.
            QString text;
            if (tree_->OnGetText) tree_->OnGetText(node, column, text);
            if (role == Qt::EditRole) return text;
            text = platform::ui::EscapeControls(text);
            return role == Qt::ToolTipRole ? platform::ui::PlainHint(text) : text;
        }
        case Qt::DecorationRole: {
            int image = -1;
            if (tree_->OnGetImageIndex) tree_->OnGetImageIndex(node, column, image);
            const platform::ui::ImageList* images = tree_->Images();
            if (image < 0 || !images || image >= images->Count()) return {};
            return images->Icon(image);
        }
        case Qt::ForegroundRole:
        case Qt::FontRole: {
            TTreeCanvas canvas{tree_->font(), tree_->palette().color(QPalette::Text)};
            const TTreeCanvas plain = canvas;
            if (tree_->OnPaintText) tree_->OnPaintText(node, column, canvas);
            // Only a departure from the tree's own colour or font is reported; otherwise the empty
            // variant leaves the choice to the view. OnPaintText runs separately for the two
            // roles, with a fresh canvas each time.
            if (role == Qt::ForegroundRole) return canvas.color != plain.color ? QVariant(canvas.color) : QVariant();
            return canvas.font != plain.font ? QVariant(canvas.font) : QVariant();
        }
        default:
            return {};
    }
}

bool CVirtualTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    // The model keeps no text: the new value goes to the callback, and dataChanged makes the view
    // ask OnGetText again. The node must survive OnNewText, because its index is used right after.
    if (tree_->OnNewText) tree_->OnNewText(Node(index), index.column(), value.toString());
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags CVirtualTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    TVirtualNode* node = Node(index);
    if (node->disabled) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (tree_->OnEditing && tree_->OnEditing(node, index.column())) flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant CVirtualTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return columns_[static_cast<size_t>(section)]->Text();
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

void CVirtualTreeModel::Renumber(TVirtualNode* parent) {
    for (size_t i = 0; i < parent->children.size(); ++i) parent->children[i]->row = static_cast<int>(i);
}

void CVirtualTreeModel::SortLevel(TVirtualNode* parent, int column, Qt::SortOrder direction) {
    auto& kids = parent->children;
    if (tree_->OnCompareNodes && kids.size() > 1) {
        std::stable_sort(kids.begin(), kids.end(), [&](const auto& a, const auto& b) {
            const int c = tree_->OnCompareNodes(a.get(), b.get(), column);
            // Descending order tests for c > 0 instead of reversing the sorted list, so nodes that
            // compare equal keep their order in both directions. OnCompareNodes must be
            // consistent, as std::stable_sort needs a strict weak ordering.
            return direction == Qt::AscendingOrder ? c < 0 : c > 0;
        });
    }
    Renumber(parent);
    for (auto& kid : kids) SortLevel(kid.get(), column, direction);
}

// ---- header

namespace {

// The sort arrow points up for ascending order and down for descending, as the
// operator is used to; the toolkit's styles draw it the other way round.
class CVirtualTreeHeader : public QHeaderView {
public:
    // Set up as the tree view's own header.
    explicit CVirtualTreeHeader(QWidget* owner) : QHeaderView(Qt::Horizontal, owner) {
        setSectionsMovable(true);
        setStretchLastSection(true);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        // The second test is an else, or an arrow just turned would be turned back. Sections
        // without an arrow match neither.
        if (option->sortIndicator == QStyleOptionHeader::SortDown)
            option->sortIndicator = QStyleOptionHeader::SortUp;
        else if (option->sortIndicator == QStyleOptionHeader::SortUp)
            option->sortIndicator = QStyleOptionHeader::SortDown;
    }
};

}  // namespace

// ---- tree

CVirtualTree::CVirtualTree(QWidget* owner) : QTreeView(owner), model_(new CVirtualTreeModel(this)) {
    setHeader(new CVirtualTreeHeader(this));
    setModel(model_);
    setUniformRowHeights(true);
    setSortingEnabled(false);  // header clicks are handled by the owner of the tree
    QHeaderView* head = header();
    head->setSectionsClickable(true);
    head->setSortIndicatorShown(true);
    head->setStretchLastSection(true);
    // Otherwise the style's own minimum could overrule a smaller minWidth_ of a column.
    head->setMinimumSectionSize(0);
    connect(head, &QHeaderView::sectionResized, this, &CVirtualTree::SectionResized);
    connect(head, &QHeaderView::sectionMoved, this, &CVirtualTree::SectionMoved);
    connect(head, &QHeaderView::sectionClicked, this, [this](int logical) {
        // The header reports clicks of the left button only.
        if (OnHeaderClick) OnHeaderClick(logical, Qt::LeftButton);
    });
    // setModel creates the selection model, so this connection has to come after it.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                if (current.isValid() && previous.isValid() && current.row() == previous.row() &&
                    current.parent() == previous.parent())
                    return;  // the same row, another cell
                if (OnFocusChanged) OnFocusChanged(current.isValid() ? NodeOf(current) : nullptr);
            });
}

CVirtualTree::~CVirtualTree() = default;

TVirtualNode* CVirtualTree::NodeOf(const QModelIndex& index) const {
    // Unlike the model's Node, an invalid index gives null here rather than the root, and so does
    // an index of another model.
    if (!index.isValid() || index.model() != model_) return nullptr;
    return model_->Node(index);
}

QModelIndex CVirtualTree::IndexOf(const TVirtualNode* node, int column) const { return model_->IndexOf(node, column); }

TVirtualNode* CVirtualTree::RootNode() const { return &model_->root_; }

void CVirtualTree::ForEachNode(const std::function<bool(TVirtualNode*)>& visit) const {
    // Visits parents before their children, and one false from visit ends the walk at all levels.
    // visit must not add, move or remove nodes, since the loops hold iterators into the child
    // lists.
    std::function<bool(TVirtualNode*)> walk = [&](TVirtualNode* parent) {
        for (auto& kid : parent->children) {
            if (!visit(kid.get())) return false;
            if (!walk(kid.get())) return false;
        }
        return true;
    };
    walk(RootNode());
}

TVirtualNode* CVirtualTree::AddChild(TVirtualNode* parent, TreeObject object) {
    return AddChildren(parent, {object}).front();
}

std::vector<TVirtualNode*> CVirtualTree::AddChildren(TVirtualNode* parent, const std::vector<TreeObject>& objects) {
    if (!parent) parent = RootNode();
    std::vector<TVirtualNode*> added;
    if (objects.empty()) return added;
    const int first = static_cast<int>(parent->children.size());
    // Nodes are appended: two added to three existing ones take rows 3 and 4. An empty list has
    // returned already, as the last row must not lie before the first. The returned pointers
    // survive later additions and sorts, because the child lists hold unique_ptrs.
    model_->beginInsertRows(IndexOf(parent), first, first + static_cast<int>(objects.size()) - 1);
    for (TreeObject object : objects) {
        auto node = std::make_unique<TVirtualNode>();
        node->object = object;
        node->parent = parent;
        node->row = static_cast<int>(parent->children.size());
        added.push_back(node.get());
        parent->children.push_back(std::move(node));
    }
    model_->endInsertRows();
    return added;
}

bool CVirtualTree::MoveNode(TVirtualNode* node, TVirtualNode* parent) {
    if (!parent) parent = RootNode();
    if (!node || node == RootNode()) return false;
    // Refuses a move under the node itself or one of its descendants, which would cut the branch
    // off from the root.
    for (TVirtualNode* up = parent; up; up = up->parent)
        if (up == node) return false;
    TVirtualNode* from = node->parent;
    const int last = static_cast<int>(parent->children.size());
    // The target row counts the children before the node is taken out. Within one parent, moving
    // row 1 of 4 passes 4 and ends at row 3. Row 3 is already last, so Qt refuses the move and the
    // result is false with nothing changed.
    if (!model_->beginMoveRows(IndexOf(from), node->row, node->row, IndexOf(parent), last)) return false;
    auto it = from->children.begin() + node->row;
    std::unique_ptr<TVirtualNode> owned = std::move(*it);
    from->children.erase(it);
    owned->parent = parent;
    parent->children.push_back(std::move(owned));
    // Both lists are renumbered before endMoveRows, since views build indexes from the rows as
    // soon as it signals.
    CVirtualTreeModel::Renumber(from);
    CVirtualTreeModel::Renumber(parent);
    model_->endMoveRows();
    return true;
}

void CVirtualTree::ClearNodes() {
    // Rows are removed rather than the model reset, which would also reset the
    // header's widths and order.
    const int count = static_cast<int>(model_->root_.children.size());
    if (count == 0) return;
    model_->beginRemoveRows({}, 0, count - 1);
    // Frees the nodes with their subtrees, so pointers handed out by AddChildren are dead
    // afterwards.
    model_->root_.children.clear();
    model_->endRemoveRows();
}

void CVirtualTree::SetNodeDisabled(TVirtualNode* node, bool disabled) {
    if (!node || node->disabled == disabled) return;
    node->disabled = disabled;
    emit model_->dataChanged(IndexOf(node, 0), IndexOf(node, std::max(0, ColumnCount() - 1)));
}

int CVirtualTree::NodeCount() const {
    int count = 0;
    ForEachNode([&](TVirtualNode*) {
        ++count;
        return true;
    });
    return count;
}

void CVirtualTree::AttachColumn(std::unique_ptr<TVirtualTreeColumn> column) {
    const int index = ColumnCount();
    // The column learns its tree and number before the insertion, while Apply waits for
    // endInsertColumns because the header has no such section until then.
    column->tree_ = this;
    column->index_ = index;
    model_->beginInsertColumns({}, index, index);
    model_->columns_.push_back(std::move(column));
    model_->endInsertColumns();
    model_->columns_.back()->Apply();
}

void CVirtualTree::ClearColumns() {
    if (ColumnCount() == 0) return;
    model_->beginRemoveColumns({}, 0, ColumnCount() - 1);
    model_->columns_.clear();
    model_->endRemoveColumns();
    // The old number could point at an unrelated column in the next set, so the sort column has to
    // be chosen again.
    sortColumn_ = -1;
}

int CVirtualTree::ColumnCount() const { return model_->columnCount(); }

TVirtualTreeColumn* CVirtualTree::Column(int index) const {
    if (index < 0 || index >= ColumnCount()) return nullptr;
    return model_->columns_[static_cast<size_t>(index)].get();
}

void CVirtualTree::SetSortColumn(int column) {
    sortColumn_ = column >= 0 && column < ColumnCount() ? column : -1;
    header()->setSortIndicator(sortColumn_, sortDirection_);
}

void CVirtualTree::SetSortDirection(Qt::SortOrder direction) {
    sortDirection_ = direction;
    header()->setSortIndicator(sortColumn_, sortDirection_);
}

void CVirtualTree::SortTree() {
    if (sortColumn_ < 0 || sortColumn_ >= ColumnCount()) return;
    // This signal comes first: views may take persistent indexes in response, and the list fetched
    // next must include them.
    emit model_->layoutAboutToBeChanged();
    const QModelIndexList before = model_->persistentIndexList();
    // Nodes keep their address while their rows change, so each old index is remembered as node
    // and column and rebuilt after the sort. A selected node that goes from row 4 to row 0
    // therefore stays selected.
    std::vector<std::pair<TVirtualNode*, int>> nodes;
    nodes.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& index : before) nodes.emplace_back(model_->Node(index), index.column());
    model_->SortLevel(RootNode(), sortColumn_, sortDirection_);
    QModelIndexList after;
    after.reserve(before.size());
    for (const auto& [node, column] : nodes) after.push_back(model_->IndexOf(node, column));
    model_->changePersistentIndexList(before, after);
    emit model_->layoutChanged();
}

void CVirtualTree::SetImages(const platform::ui::ImageList* images) {
    images_ = images;
    if (images_) setIconSize(QSize(images_->Width(), images_->Height()));
    viewport()->update();
}

void CVirtualTree::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    QTreeView::drawBranches(painter, rect, index);
    if (treeLines_) platform::ui::DrawTreeLines(painter, this, rect, index);
}

void CVirtualTree::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && OnDblClick) OnDblClick();
}

void CVirtualTree::SectionResized(int logical, int, int newSize) {
    TVirtualTreeColumn* column = Column(logical);
    if (adjusting_ || !column || header()->isSectionHidden(logical)) return;
    const int clamped = std::clamp(newSize, column->minWidth_, std::max(column->minWidth_, column->maxWidth_));
    column->width_ = clamped;
    // The last shown section fills the remaining space, so it keeps the size the header gave it.
    // Others return to their limits: with a minimum of 50, dragging to 30 stores 50 and resizes
    // the section to 50, while adjusting_ keeps the nested signal out.
    const bool stretched = header()->stretchLastSection() && header()->visualIndex(logical) == header()->count() - 1;
    if (clamped != newSize && !stretched) {
        adjusting_ = true;
        header()->resizeSection(logical, clamped);
        adjusting_ = false;
    }
}

void CVirtualTree::SectionMoved(int logical, int oldVisual, int newVisual) {
    TVirtualTreeColumn* column = Column(logical);
    if (adjusting_ || !column || (column->options_ & coDraggable)) return;
    // A column without the draggable option stays where it was.
    adjusting_ = true;
    // Swapping the two places undoes the move: a drag from 2 to 4 is answered by moveSection(4,
    // 2), whose own signal adjusting_ silences.
    header()->moveSection(newVisual, oldVisual);
    adjusting_ = false;
}
