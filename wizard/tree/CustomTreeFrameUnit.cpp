/*
 * Puts column objects behind a virtual tree: the tree's callbacks carry a node and a column index,
 * TreeColumn turns the index into a column object, and that object supplies text, image, order and
 * edit rights. The constructor binds these callbacks to the frame and the destructor unbinds them.
 * Nodes enter through LoadObjects or AddObject, which call NodeAdded before sorting, so a derived
 * frame can finish a node first. SaveLayout and RestoreLayout share one byte format and must be
 * changed together.
 */
#include "wizard/tree/CustomTreeFrameUnit.h"

#include <QCollator>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "Velt.Sys.Rtl/StrArray.h"
#include "platform/ui/PlainText.h"

namespace {

// Stands first in the blob; RestoreLayout ignores a blob that starts with another number.
constexpr int32_t kLayoutVersion = 1;

// Four bytes, lowest first: 300 becomes 2C 01 00 00. The shifts work on the unsigned value, so
// negative numbers are written bit for bit.
void PutInt(std::string& out, int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// The inverse of PutInt. Each byte passes through uint8_t, or one of 0x80 and above would be
// sign-extended and spoil the higher bits. There is no range check: the caller makes sure four
// bytes follow the offset.
int32_t IntAt(const std::string& bytes, size_t offset) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
    return static_cast<int32_t>(u);
}

// Keeps a widget from repainting until the end of a bulk change, also when an exception passes.
class UpdateBlock {
public:
    // The earlier state is remembered, so a block inside another one does not switch repainting on
    // too soon.
    explicit UpdateBlock(QWidget* widget) : widget_(widget), was_(widget->updatesEnabled()) {
        widget_->setUpdatesEnabled(false);
    }
    ~UpdateBlock() { widget_->setUpdatesEnabled(was_); }
    UpdateBlock(const UpdateBlock&) = delete;
    UpdateBlock& operator=(const UpdateBlock&) = delete;

private:
    QWidget* widget_;
    bool was_;
};

}  // namespace

// ---- columns

void CCustomTreeColumn::Setup() { SetOptions(coAllowClick | coEnabled | coResizable | coVisible | coAllowFocus); }

void CCustomTreeColumn::GetCellText(TreeObject, QString& text) { text.clear(); }

// Leaves the index as the caller set it, so a column without images need not override this.
void CCustomTreeColumn::GetImageIndex(TreeObject, int&) {}

// Works through the virtual GetCellText, so a column that supplies just its text already sorts by
// what it shows. The order is that of text: "10" comes before "9". A column of numbers or dates
// needs its own Compare.
int CCustomTreeColumn::Compare(TreeObject a, TreeObject b) {
    QString ta, tb;
    GetCellText(a, ta);
    GetCellText(b, tb);
    // One collator for every comparison of a sort (making one is not cheap).
    static thread_local const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(ta, tb);
}

bool CCustomTreeColumn::CanEdit() { return false; }

void CCustomTreeColumn::SetCellText(TreeObject, const QString&) {}

void CCustomTreeColumn::PaintText(TreeObject, TTreeCanvas&) {}

bool CCustomTreeColumn::ShowInHeaderMenu() { return true; }

bool CCustomTreeColumn::CanHideInHeaderMenu() { return true; }

// ---- frame

TCustomTreeFrame::TCustomTreeFrame(QWidget* owner) : QWidget(owner) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    labCaption_ = platform::ui::NewPlainLabel(this);
    labCaption_->setObjectName("labCaption");
    // Takes no room in the layout until an owner shows it through Caption().
    labCaption_->hide();
    layout->addWidget(labCaption_);
    tree_ = new CVirtualTree(this);
    tree_->setObjectName("Tree");
    // The stretch factor gives the tree the height the caption does not use.
    layout->addWidget(tree_, 1);

    tree_->setRootIsDecorated(true);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    // No click or key starts editing by itself; code has to start it, and OnEditing asks the
    // column whether it allows that.
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Keeps a double click free for the owner's OnDoubleClick; otherwise it would also open or
    // close the node.
    tree_->setExpandsOnDoubleClick(false);
    tree_->setAllColumnsShowFocus(true);
    tree_->header()->hide();

    // The text stays as it came in when the column is of another class or the node carries no
    // object.
    tree_->OnGetText = [this](TVirtualNode* node, int column, QString& text) {
        CCustomTreeColumn* c = TreeColumn(column);
        if (c && node && node->object) c->GetCellText(node->object, text);
    };
    tree_->OnGetImageIndex = [this](TVirtualNode* node, int column, int& image) {
        CCustomTreeColumn* c = TreeColumn(column);
        if (c && node) c->GetImageIndex(node->object, image);
    };
    // Nodes that cannot be compared count as equal, so columns receive two non-null objects here.
    tree_->OnCompareNodes = [this](TVirtualNode* a, TVirtualNode* b, int column) {
        CCustomTreeColumn* c = TreeColumn(column);
        if (!c || !a->object || !b->object) return 0;
        return c->Compare(a->object, b->object);
    };
    tree_->OnEditing = [this](TVirtualNode*, int column) {
        CCustomTreeColumn* c = TreeColumn(column);
        return c && c->CanEdit();
    };
    tree_->OnNewText = [this](TVirtualNode* node, int column, const QString& text) {
        CCustomTreeColumn* c = TreeColumn(column);
        if (c && node) c->SetCellText(node->object, text);
    };
    // The frame's hook runs first, so a column can still replace what the hook put on the canvas.
    tree_->OnPaintText = [this](TVirtualNode* node, int column, TTreeCanvas& canvas) {
        PaintTextHook(node->object, canvas);
        if (CCustomTreeColumn* c = TreeColumn(column)) c->PaintText(node->object, canvas);
    };
    // The derived frame reacts before the owner is told, so the owner's handler finds the frame
    // already up to date.
    tree_->OnFocusChanged = [this](TVirtualNode* node) {
        FocusChangedHook(node);
        if (OnFocusChanged) OnFocusChanged(this);
    };
    // Silent while the frame is disabled, though the tree itself still receives the mouse.
    tree_->OnDblClick = [this] {
        if (OnDoubleClick && enabled_) OnDoubleClick(this);
    };
    tree_->OnHeaderClick = [this](int column, Qt::MouseButton button) { HeaderClick(column, button); };

    QHeaderView* header = tree_->header();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& at) {
        QMenu* menu = MakeHeaderMenu(this);
        // popup() returns at once while the menu is still open, so the menu lives on the heap and
        // deletes itself when closed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(header->mapToGlobal(at));
    });
    enabled_ = true;
}

TCustomTreeFrame::~TCustomTreeFrame() {
    // The tree outlives this part of the frame while its widgets are torn
    // down: it must not call hooks of a frame that is gone.
    tree_->OnGetText = nullptr;
    tree_->OnGetImageIndex = nullptr;
    tree_->OnCompareNodes = nullptr;
    tree_->OnEditing = nullptr;
    tree_->OnNewText = nullptr;
    tree_->OnPaintText = nullptr;
    tree_->OnFocusChanged = nullptr;
    tree_->OnDblClick = nullptr;
    tree_->OnHeaderClick = nullptr;
}

// Gives null for a column that is not a CCustomTreeColumn as well as for a missing one, so callers
// test the result before using it.
CCustomTreeColumn* TCustomTreeFrame::TreeColumn(int index) const {
    return dynamic_cast<CCustomTreeColumn*>(tree_->Column(index));
}

void TCustomTreeFrame::Clear() { tree_->ClearNodes(); }

// Adds to what the tree already holds; call Clear first to replace the list. Repainting stays off
// until the end, so the unsorted rows are not drawn in between.
void TCustomTreeFrame::LoadObjects(const CStrArray& list) {
    UpdateBlock block(tree_);
    std::vector<TreeObject> objects;
    // A negative count cast to size_t would ask for a huge block, hence the lower bound of zero.
    objects.reserve(static_cast<size_t>(std::max(0, list.Count())));
    for (int32_t i = 0; i < list.Count(); ++i) objects.push_back(list.GetObject(i));
    for (TVirtualNode* node : tree_->AddChildren(nullptr, objects)) NodeAdded(node);
    // A negative sort column means that no order was chosen, and the nodes stay in list order.
    if (tree_->SortColumn() >= 0) tree_->SortTree();
    // Comes after the sort, so the row chosen is the first one in the sorted order.
    SelectFirstWhenNone();
}

// A parent that is not in the tree is treated like none: the object lands at the top level.
void TCustomTreeFrame::AddObject(TreeObject object, TreeObject parent) {
    UpdateBlock block(tree_);
    TVirtualNode* parentNode = parent ? FindNode(parent) : nullptr;
    TVirtualNode* node = tree_->AddChild(parentNode, object);
    NodeAdded(node);
    // Only a tree without a selection gets one here, so adding objects does not take the
    // operator's row away. The new node is selected even if sorting then moves it from the first
    // place.
    if (!tree_->selectionModel()->hasSelection()) {
        const QModelIndex index = tree_->IndexOf(node);
        tree_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    if (tree_->SortColumn() >= 0) tree_->SortTree();
}

// Does nothing for an object the tree does not hold; an unknown new parent means the top level.
// The tree is not sorted again here, so call Resort when the order matters.
void TCustomTreeFrame::MoveObject(TreeObject object, TreeObject newParent) {
    TVirtualNode* node = FindNode(object);
    if (!node) return;
    TVirtualNode* parentNode = newParent ? FindNode(newParent) : nullptr;
    // A null parentNode stands for the top level, but top-level nodes have the root node as their
    // parent. The comparison needs that real pointer, or a node already at the top would be moved
    // again.
    const TVirtualNode* target = parentNode ? parentNode : tree_->RootNode();
    if (node->parent != target) tree_->MoveNode(node, parentNode);
    if (parentNode) tree_->expand(tree_->IndexOf(parentNode));
}

// Walks the tree until the callback returns false, so the cost grows with the number of nodes. If
// an object is present twice, the first node met is returned.
TVirtualNode* TCustomTreeFrame::FindNode(TreeObject object) const {
    TVirtualNode* found = nullptr;
    tree_->ForEachNode([&](TVirtualNode* node) {
        if (node->object != object) return true;
        found = node;
        return false;
    });
    return found;
}

void TCustomTreeFrame::GetSelectedObjects(CStrArray& list) const {
    list.Clear();
    // Asking for column 0 gives one index per selected row instead of one per cell. The rows come
    // in the selection model's order, which need not be the order on screen.
    for (const QModelIndex& index : tree_->selectionModel()->selectedRows(0))
        if (TVirtualNode* node = tree_->NodeOf(index)) list.AddObject(std::string(), node->object);
}

// Goes by selection, not by keyboard focus: of several selected rows the first met in the walk
// counts. Null when nothing is selected.
TreeObject TCustomTreeFrame::GetFocusedObject() const {
    TreeObject first = nullptr;
    QItemSelectionModel* selection = tree_->selectionModel();
    tree_->ForEachNode([&](TVirtualNode* node) {
        // Row numbers count within one parent, so the parent's index is needed to tell row 0 of
        // one branch from row 0 of another.
        if (!selection->isRowSelected(node->row, tree_->IndexOf(node->parent))) return true;
        first = node->object;
        return false;
    });
    return first;
}

// Follows the current index, which in a multiple selection can rest on a row that is not selected,
// so the result may differ from GetFocusedObject.
TreeObject TCustomTreeFrame::GetFocusedNodeObject() const {
    return CVirtualTree::GetNodeObject(tree_->NodeOf(tree_->currentIndex()));
}

void TCustomTreeFrame::SetMultiSelect(bool multi) {
    tree_->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TCustomTreeFrame::SetHeaderVisible(bool visible) { tree_->header()->setVisible(visible); }

void TCustomTreeFrame::Resort() {
    if (tree_->SortColumn() >= 0) tree_->SortTree();
}

// Marks the nodes present at the time of the call; nodes added later are not touched by it. The
// stored flag also holds back OnDoubleClick.
void TCustomTreeFrame::SetEnabledState(bool enabled) {
    enabled_ = enabled;
    tree_->ForEachNode([&](TVirtualNode* node) {
        tree_->SetNodeDisabled(node, !enabled);
        return true;
    });
}

void TCustomTreeFrame::HeaderClick(int column, Qt::MouseButton button) {
    if (button != Qt::LeftButton) return;
    TVirtualTreeColumn* c = tree_->Column(column);
    // Setup grants this option by default; a column that drops it keeps its header but cannot be
    // sorted by a click.
    if (!c || !(c->Options() & coAllowClick)) return;
    tree_->SetSortColumn(column);
    // The direction flips with each accepted click, also when the column changes: after an
    // ascending sort by column 0, a click on column 1 sorts descending.
    tree_->SetSortDirection(tree_->SortDirection() == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder);
    tree_->SortTree();
}

void TCustomTreeFrame::SelectFirstWhenNone() {
    TVirtualNode* root = tree_->RootNode();
    if (root->children.empty() || tree_->selectionModel()->hasSelection()) return;
    tree_->selectionModel()->setCurrentIndex(tree_->IndexOf(root->children.front().get()),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The menu belongs to the given parent unless the caller arranges its end earlier, as the header's
// handler does.
QMenu* TCustomTreeFrame::MakeHeaderMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName("pmHeader");
    QHeaderView* header = tree_->header();
    // Columns in display order, as the header shows them.
    for (int visual = 0; visual < header->count(); ++visual) {
        // The display place and the column index differ once columns have moved: with column 2
        // dragged to the front, place 0 gives index 2.
        const int logical = header->logicalIndex(visual);
        CCustomTreeColumn* column = TreeColumn(logical);
        if (!column || !column->ShowInHeaderMenu()) continue;
        QAction* action = menu->addAction(column->Text());
        action->setCheckable(true);
        action->setChecked(column->Visible());
        // A column that may not be hidden is still listed, but greyed out.
        action->setEnabled(column->CanHideInHeaderMenu());
        // Keeps the index and looks the column up again when toggled, so no column pointer is held
        // while the menu is open.
        connect(action, &QAction::toggled, this, [this, logical](bool shown) {
            if (TVirtualTreeColumn* c = tree_->Column(logical)) c->SetVisible(shown);
        });
    }
    return menu;
}

// Eight bytes of head (version, column count), then four per column in index order: width in two
// bytes with the low one first, visibility, display position. Three columns give 8 + 4 * 3 = 20
// bytes. Widths up to 65535 and positions up to 255 fit.
std::string TCustomTreeFrame::SaveLayout() const {
    std::string out;
    const int count = tree_->ColumnCount();
    PutInt(out, kLayoutVersion);
    PutInt(out, count);
    for (int i = 0; i < count; ++i) {
        const TVirtualTreeColumn* column = tree_->Column(i);
        const auto width = static_cast<uint16_t>(column->Width() & 0xFFFF);
        out.push_back(static_cast<char>(width & 0xFF));
        out.push_back(static_cast<char>(width >> 8));
        out.push_back(column->Visible() ? '\x01' : '\x00');
        out.push_back(static_cast<char>(column->Position() & 0xFF));
    }
    return out;
}

void TCustomTreeFrame::RestoreLayout(const std::string& blob) {
    // The size is tested first, so both IntAt calls stay inside the blob.
    if (blob.size() < 8 || IntAt(blob, 0) != kLayoutVersion) return;
    const int32_t count = IntAt(blob, 4);
    if (count != tree_->ColumnCount()) return;
    // The blob comes from a file the operator can edit: it must hold every
    // column and name each display position once, else it is ignored whole.
    if (blob.size() < 8 + 4 * static_cast<size_t>(count)) return;
    struct Saved {
        int width;
        bool visible;
        int position;
    };
    std::vector<Saved> saved;
    std::vector<bool> taken(static_cast<size_t>(count), false);
    for (int32_t i = 0; i < count; ++i) {
        const size_t at = 8 + 4 * static_cast<size_t>(i);
        // Bytes 2C 01 give 0x2C + 256 = 300.
        const int width = static_cast<uint8_t>(blob[at]) | (static_cast<uint8_t>(blob[at + 1]) << 8);
        const int position = static_cast<uint8_t>(blob[at + 3]);
        // Positions 2, 0, 0 for three columns are refused at the third. Since nothing has been
        // applied yet, the current layout stays whole.
        if (position >= count || taken[static_cast<size_t>(position)]) return;
        taken[static_cast<size_t>(position)] = true;
        saved.push_back({width, blob[at + 2] != 0, position});
    }
    QScreen* screen = tree_->screen() ? tree_->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 4096;
    for (int32_t i = 0; i < count; ++i) {
        TVirtualTreeColumn* column = tree_->Column(i);
        // A layout saved on a wider screen cannot make one column wider than the present screen.
        column->SetWidth(std::min(saved[static_cast<size_t>(i)].width, screenWidth));
        column->SetVisible(saved[static_cast<size_t>(i)].visible);
    }
    // Positions from the first display place on, so earlier moves are not undone.
    for (int position = 0; position < count; ++position)
        for (int32_t i = 0; i < count; ++i)
            if (saved[static_cast<size_t>(i)].position == position) tree_->Column(i)->SetPosition(position);
}
