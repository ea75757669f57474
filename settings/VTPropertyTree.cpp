/*
 * Keeps options in a two-level tree, categories above options, and shows them in a two-column grid
 * with in-place editing. AddOption appends rows to the model and indexes them by caption; the
 * model fetches cell texts and hints back through the grid, which knows the choice captions.
 * EditFocused prepares an edit link and opens it with QTreeView::edit, where the delegate hands
 * over the link's own control. A commit then runs through setModelData and CommitEditor to the
 * link's EndEdit, and a close through destroyEditor to EditorClosed, which cancels what was not
 * committed.
 */
#include "settings/VTPropertyTree.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "platform/text/CodePage.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/text/Format.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/TreeLines.h"
#include "platform/ui/UiText.h"
#include "settings/VTPropertyEditors.h"

using namespace platform::text::literals;
using platform::ui::ToQ;

namespace {

constexpr int kColumns = 2;
const std::string kLineBreak = "\r\n";

// A text of the system for Qt: line breaks as Qt shows them.
QString DisplayQ(const std::string& text1251) {
    QString text = ToQ(text1251);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

}  // namespace

// ---- Model ----------------------------------------------------------------------------------------

int CVTPropertyModel::Row::Position() const {
    // Found by scanning the siblings, so the cost grows with their number; the invisible root
    // counts as 0.
    if (!parent) return 0;
    for (size_t i = 0; i < parent->children.size(); ++i)
        if (parent->children[i].get() == this) return int(i);
    return 0;
}

CVTPropertyModel::CVTPropertyModel(CVTPropertyTree* tree) : QAbstractItemModel(tree), tree_(tree) {}

CVTPropertyModel::~CVTPropertyModel() = default;

CVTPropertyModel::Row* CVTPropertyModel::RowOf(const QModelIndex& index) const {
    // An invalid index stands for the invisible root, as is usual in Qt models. The const_cast is
    // needed because AppendRow adds children through the result.
    if (!index.isValid()) return const_cast<Row*>(&root_);
    // The pointer was put there by createIndex. It stays good while siblings are added, since each
    // Row is a heap object of its own and only the vector of pointers is reallocated.
    return static_cast<Row*>(index.internalPointer());
}

QModelIndex CVTPropertyModel::index(int row, int column, const QModelIndex& parent) const {
    if (column < 0 || column >= kColumns || row < 0) return QModelIndex();
    Row* owner = RowOf(parent);
    // Children hang from column 0 only; rowCount keeps the same rule, and the two must agree or
    // the view would ask for rows that do not exist.
    if (parent.isValid() && parent.column() != 0) return QModelIndex();
    // Negative rows were turned away above, so the cast to size_t cannot wrap round.
    if (size_t(row) >= owner->children.size()) return QModelIndex();
    return createIndex(row, column, owner->children[size_t(row)].get());
}

QModelIndex CVTPropertyModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return QModelIndex();
    Row* row = RowOf(child);
    Row* owner = row->parent;
    // Categories belong to root_, which the view must see as having no index, hence the invalid
    // one.
    if (!owner || owner == &root_) return QModelIndex();
    // The parent's index is in column 0 whichever column the child is in, to match index().
    return createIndex(owner->Position(), 0, owner);
}

int CVTPropertyModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) return 0;
    return int(RowOf(parent)->children.size());
}

int CVTPropertyModel::columnCount(const QModelIndex&) const { return kColumns; }

QVariant CVTPropertyModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return QVariant();
    switch (role) {
        case Qt::DisplayRole:
            // A value (a folder typed or read from the file) on its one row.
            return platform::ui::ToQValue(tree_->DoGetText(index, index.column()));
        case Qt::ToolTipRole:
            return DisplayQ(tree_->DoGetHint(index, index.column()));
        default:
            return QVariant();
    }
}

QVariant CVTPropertyModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
    if (section == 0) return ToQ("Наименование опции"_cp);
    if (section == 1) return ToQ("Значение"_cp);
    return QVariant();
}

Qt::ItemFlags CVTPropertyModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const RVTPropertyNode* node = NodeOf(index);
    // QTreeView::edit refuses a cell without this flag, so EditFocused depends on it. Categories
    // and the caption column stay read-only.
    if (node && node->Kind != kVTCategory && index.column() == 1) flags |= Qt::ItemIsEditable;
    return flags;
}

RVTPropertyNode* CVTPropertyModel::NodeOf(const QModelIndex& index) const {
    // Unlike RowOf, this gives null for an invalid index, not the root. An index of another model
    // is turned away before its internal pointer could be taken for a Row.
    if (!index.isValid() || index.model() != this) return nullptr;
    return RowOf(index)->node.get();
}

QModelIndex CVTPropertyModel::AppendRow(const QModelIndex& parent, std::unique_ptr<RVTPropertyNode> node) {
    Row* owner = RowOf(parent);
    const int position = int(owner->children.size());
    // One row goes in, so first and last are the same. The children may change only between this
    // call and endInsertRows, or the view and the persistent indexes in rows_ go out of step.
    beginInsertRows(parent, position, position);
    auto row = std::make_unique<Row>();
    row->node = std::move(node);
    row->parent = owner;
    owner->children.push_back(std::move(row));
    endInsertRows();
    return index(position, 0, parent);
}

void CVTPropertyModel::RowChanged(const QModelIndex& index) {
    if (!index.isValid()) return;
    // Both cells of the row are reported, whichever column the index is in.
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(kColumns - 1));
}

// ---- Delegate -----------------------------------------------------------------------------------

CVTPropertyDelegate::CVTPropertyDelegate(CVTPropertyTree* tree) : QStyledItemDelegate(tree), tree_(tree) {}

void CVTPropertyDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const RVTPropertyNode* node = tree_->GetPropertyNode(index);
    // Filled before the base call, so that the caption is drawn on top of the category colour.
    if (node && node->Kind == kVTCategory) painter->fillRect(option.rect, QColor(QRgb(CVTPropertyTree::kCategoryColour)));
    QStyledItemDelegate::paint(painter, option, index);
}

QWidget* CVTPropertyDelegate::createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const {
    const std::shared_ptr<IVTEditLink> link = tree_->EditLink();
    // The view asks for the editor from within QTreeView::edit, so link_ must be set by then. The
    // control already is a child of the viewport, which is why the parent argument is not used.
    return link ? link->Control() : nullptr;
}

// The default implementation would delete the widget; here the link owns it and releases it in its
// own destructor.
void CVTPropertyDelegate::destroyEditor(QWidget* editor, const QModelIndex&) const { tree_->EditorClosed(editor); }

void CVTPropertyDelegate::setEditorData(QWidget*, const QModelIndex&) const {
    // The link filled its control when it was prepared.
}

void CVTPropertyDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const {
    // The link writes into the row's node itself, so the model argument is not needed.
    tree_->CommitEditor(editor);
}

void CVTPropertyDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex&) const {
    const std::shared_ptr<IVTEditLink> link = tree_->EditLink();
    // Runs again when the view lays out its editors, after a resize for example. A widget left
    // from an earlier link is not moved.
    if (link && link->Control() == editor) link->SetBounds(option.rect);
}

bool CVTPropertyDelegate::eventFilter(QObject* object, QEvent* event) {
    // Held here: ending the edit from a key drops the grid's reference.
    const std::shared_ptr<IVTEditLink> link = tree_->EditLink();
    if (!link || object != link->Control()) return QStyledItemDelegate::eventFilter(object, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A key the link has dealt with, such as Enter or Esc, must not reach the control as well.
        if (link->EditKeyDown(key)) return true;
        // Tab and the like go to the control, not to the view's own editor moves.
        return false;
    }
    // A modal dialog of the editor takes the focus; the edit goes on behind it.
    if (event->type() == QEvent::FocusOut && tree_->DialogRunning()) return false;
    // A real loss of focus goes on to the base filter, which commits the editor and closes it.
    return QStyledItemDelegate::eventFilter(object, event);
}

// ---- Grid --------------------------------------------------------------------------------------

void CVTPropertyTree::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    QTreeView::drawBranches(painter, rect, index);
    platform::ui::DrawTreeLines(painter, this, rect, index);
}

CVTPropertyTree::CVTPropertyTree(QWidget* parent) : QTreeView(parent) {
    setObjectName("VTPropertyTree");
    model_ = new CVTPropertyModel(this);
    delegate_ = new CVTPropertyDelegate(this);
    setModel(model_);
    setItemDelegate(delegate_);
    // The lists that AddChoice allocates belong to this index. optionIndex_ must not own its
    // objects: they are row numbers cast to pointers.
    choiceIndex_.OwnershipMode = CStrArray::owObject;

    // The grid starts its edits itself (click in the value column, F2, Enter).
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAllColumnsShowFocus(true);
    setMouseTracking(true);
    setRootIsDecorated(true);
    setExpandsOnDoubleClick(true);
    setAnimated(true);
    // A long folder path keeps its start and its last folders; the hint holds it whole.
    setTextElideMode(Qt::ElideMiddle);

    QHeaderView* head = header();
    head->setMinimumSectionSize(200);
    head->setStretchLastSection(true);
    head->setSectionsClickable(true);
    head->resizeSection(0, 400);
    head->resizeSection(1, 350);
    head->setSectionResizeMode(QHeaderView::Interactive);

    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { DoClick(index); });

    // Fills its parent (the page it is created on); whatever the page adds
    // later (a label at its bottom) goes below the grid.
    if (parent) {
        // A page that already has a layout keeps it, and the grid is added to its end.
        if (!parent->layout()) {
            auto* layout = new QVBoxLayout(parent);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        parent->layout()->addWidget(this);
    }
}

CVTPropertyTree::~CVTPropertyTree() {
    // Drop a running edit's link before the rows go.
    link_.reset();
}

RVTPropertyNode* CVTPropertyTree::NodeByCaption(const std::string& caption, QModelIndex* index) {
    int32_t position = -1;
    if (!optionIndex_.Find(caption, position)) return nullptr;
    // The object slot holds the option's position in rows_, not an address: the third option added
    // has 2 there. On an unknown caption the function returns earlier and leaves *index untouched.
    const QPersistentModelIndex& row = rows_[size_t(reinterpret_cast<intptr_t>(optionIndex_.GetObject(position)))];
    if (index) *index = row;
    return model_->NodeOf(row);
}

QModelIndex CVTPropertyTree::OptionIndex(const std::string& caption) {
    QModelIndex index;
    return NodeByCaption(caption, &index) ? index : QModelIndex();
}

void CVTPropertyTree::AddOption(const std::string& category, uint8_t kind, const Variant& value,
                                const std::string& caption) {
    QModelIndex categoryRow;
    // Categories stand at the top level in the order of their first use, and a later option naming
    // one of them joins it.
    for (int i = 0; i < model_->rowCount(); ++i) {
        const QModelIndex top = model_->index(i, 0);
        const RVTPropertyNode* node = model_->NodeOf(top);
        // Exact comparison: names differing in letter case are different categories.
        if (node && node->Name == category) {
            categoryRow = top;
            break;
        }
    }
    if (!categoryRow.isValid()) {
        auto node = std::make_unique<RVTPropertyNode>();
        node->Kind = kVTCategory;
        node->Name = category;
        node->Value = Variant(std::string());
        categoryRow = model_->AppendRow(QModelIndex(), std::move(node));
        expand(categoryRow);
    }
    auto node = std::make_unique<RVTPropertyNode>();
    node->Kind = kind;
    node->Name = caption;
    node->Value = value;
    const QModelIndex row = model_->AppendRow(categoryRow, std::move(node));
    // Kept as a persistent index, which Qt updates when rows are inserted.
    rows_.emplace_back(row);
    // The number is that of the entry just added to rows_, so the two steps must stay in this
    // order. The first option gets 0, a null pointer in the slot, so only the result of Find tells
    // whether an option exists.
    optionIndex_.AddObject(caption, reinterpret_cast<CStrArray::Object>(intptr_t(rows_.size() - 1)));
}

void CVTPropertyTree::AddChoice(const std::string& caption, const Variant& value, const std::string& choiceCaption) {
    int32_t position = -1;
    CVarArray* choices = nullptr;
    // Choices are filed under the option's caption, apart from the rows, so they can be added
    // before or after the option itself.
    if (choiceIndex_.Find(caption, position)) {
        choices = static_cast<CVarArray*>(choiceIndex_.GetObject(position));
    } else {
        choices = new CVarArray();
        // From here on the index owns the list.
        choiceIndex_.AddObject(caption, choices);
    }
    choices->AddValue(choiceCaption, value);
}

void CVTPropertyTree::SetOptionHint(const std::string& caption, const std::string& hint) {
    RVTPropertyNode* node = NodeByCaption(caption);
    if (!node) RaiseErrorFmt("Параметр [%s] для установки значения подсказки не найден!"_cp, {caption});
    // The view need not be told: the hint is read each time a tip is asked for.
    node->Hint = hint;
}

bool CVTPropertyTree::SetValue(const std::string& caption, const Variant& value) {
    QModelIndex index;
    RVTPropertyNode* node = NodeByCaption(caption, &index);
    // The node is used right after this, so the call relies on RaiseErrorFmt not returning.
    if (!node) RaiseErrorFmt("Параметр [%s] для установки значения не найден!"_cp, {caption});
    node->Value = value;
    model_->RowChanged(index);
    return true;
}

Variant CVTPropertyTree::GetValue(const std::string& caption) {
    RVTPropertyNode* node = NodeByCaption(caption);
    if (!node) RaiseErrorFmt("Параметр [%s] для получения значения не найден!"_cp, {caption});
    return node->Value;
}

void CVTPropertyTree::GetChoices(const std::string& caption, CVarArray* target) {
    // Cleared first, so an option without choices gives an empty list and not the target's old
    // contents.
    target->Clear();
    int32_t position = -1;
    if (!choiceIndex_.Find(caption, position)) return;
    auto* choices = static_cast<CVarArray*>(choiceIndex_.GetObject(position));
    // Copied one by one, because the drop-down editor owns the list it gets while the grid keeps
    // its own.
    for (int32_t i = 0; i < choices->Count(); ++i) target->AddValue(choices->GetString(i), choices->GetValue(i));
}

std::string CVTPropertyTree::GetChoiceCaption(const std::string& caption, const Variant& value) {
    int32_t position = -1;
    if (choiceIndex_.Find(caption, position)) {
        auto* choices = static_cast<CVarArray*>(choiceIndex_.GetObject(position));
        for (int32_t i = 0; i < choices->Count(); ++i)
            if (choices->GetValue(i) == value) return choices->GetString(i);
    }
    // A value that equals none of the choices is shown as its own text, so that it stays visible
    // in the grid.
    return value.ToString();
}

std::string CVTPropertyTree::GetDisplayText(const QModelIndex& index) {
    const RVTPropertyNode* node = GetPropertyNode(index);
    if (!node) return std::string();
    // Tested before the Boolean case, so a Boolean in a list shows its choice's caption and not
    // "Да" or "Нет".
    if (node->Kind == kVTList) return GetChoiceCaption(node->Name, node->Value);
    if (node->Value.GetType() == Variant::Type::Boolean) return node->Value.AsBoolean() ? "Да"_cp : "Нет"_cp;
    return node->Value.ToString();
}

RVTPropertyNode* CVTPropertyTree::GetPropertyNode(const QModelIndex& index) const { return model_->NodeOf(index); }

RVTPropertyNode* CVTPropertyTree::FocusedPropertyNode() const { return GetPropertyNode(currentIndex()); }

bool CVTPropertyTree::FocusedIsOption() const {
    const RVTPropertyNode* node = FocusedPropertyNode();
    return node && node->Kind != kVTCategory;
}

void CVTPropertyTree::EditFocused() {
    if (!FocusedIsOption()) return;
    QModelIndex index = currentIndex();
    int column = 1;
    if (!DoEditing(index, column)) return;
    // A running edit is ended first, because link_ is about to be replaced. That changes values
    // but no rows, so index stays valid.
    EndEditNode();
    index = index.siblingAtColumn(column);
    std::shared_ptr<IVTEditLink> link = CreateEditor(index);
    if (!link) return;
    // Kinds without a control did their action here; no edit runs then.
    if (!link->PrepareEdit(this, index.siblingAtColumn(0), column)) return;
    // Set before QTreeView::edit, which calls back into createEditor and updateEditorGeometry;
    // both take the link from the grid.
    link_ = link;
    linkOpen_ = true;
    linkCommitted_ = false;
    // The row must be in view before the editor opens, since the editor is placed by the row's
    // visible rectangle.
    scrollTo(index);
    // AllEditTriggers forces the edit although the constructor switched the view's own triggers
    // off. When the view still refuses, the link is dropped, and its destructor disposes of the
    // control.
    if (!QTreeView::edit(index, QAbstractItemView::AllEditTriggers, nullptr)) {
        link_.reset();
        linkOpen_ = false;
        return;
    }
    // Last, when the view has placed the control. The local reference is used because a change of
    // focus may already have closed the edit and reset link_.
    link->BeginEdit();
}

void CVTPropertyTree::CommitEditor(QWidget* editor) {
    // Commits can come from EndEditNode and from a loss of focus alike; a foreign control or a
    // second commit of the same edit is ignored.
    if (!link_ || link_->Control() != editor || linkCommitted_) return;
    // Set before EndEdit, which hides the control and moves the focus. The loss of focus can ask
    // for a commit again, and the flag stops that one.
    linkCommitted_ = true;
    link_->EndEdit();
}

void CVTPropertyTree::EditorClosed(QWidget* editor) {
    if (!link_ || link_->Control() != editor) return;
    // Keep the link alive until its own cancel has run.
    const std::shared_ptr<IVTEditLink> link = link_;
    // Reached without a commit, after Esc for example, the link still has to give up its control
    // and return the focus.
    if (!linkCommitted_) link->CancelEdit();
    linkOpen_ = false;
    link_.reset();
}

void CVTPropertyTree::EndEditNode() {
    if (!IsEditing()) return;
    QWidget* control = link_->Control();
    // The control may have been destroyed on its own. The view then has nothing to commit or
    // close, and only the link is dropped.
    if (!control) {
        link_.reset();
        linkOpen_ = false;
        return;
    }
    // Commit, then close: commitData leads through the delegate to CommitEditor and the link's
    // EndEdit. In the reverse order EditorClosed would find the edit uncommitted and cancel it.
    commitData(control);
    closeEditor(control, QAbstractItemDelegate::NoHint);
    // An editor the view does not know any more is closed here.
    if (link_ && link_->Control() == control) EditorClosed(control);
}

void CVTPropertyTree::CancelEditNode() {
    if (!IsEditing()) return;
    QWidget* control = link_->Control();
    if (!control) {
        link_.reset();
        linkOpen_ = false;
        return;
    }
    // With no commitData before it, linkCommitted_ is still false, and EditorClosed calls the
    // link's CancelEdit.
    closeEditor(control, QAbstractItemDelegate::RevertModelCache);
    if (link_ && link_->Control() == control) EditorClosed(control);
}

void CVTPropertyTree::WndProc(int message) {
    // An editor's posted message may arrive after its edit was closed some other way; both calls
    // then return at once.
    if (message == kWmEndEdit) EndEditNode();
    else if (message == kWmCancelEdit) CancelEditNode();
}

void CVTPropertyTree::PostMessage(int message) {
    QPointer<CVTPropertyTree> self(this);
    // A zero timer fires only after the current event handler has returned, which lets an editor
    // ask for its own end from inside its button's click. With the grid as context the call is
    // dropped if the grid is destroyed first.
    QTimer::singleShot(0, this, [self, message] {
        if (self) self->WndProc(message);
    });
}

bool CVTPropertyTree::DoEditing(const QModelIndex& index, int& column) {
    const RVTPropertyNode* node = GetPropertyNode(index);
    if (!node || node->Kind == kVTCategory) return false;
    // Column 1 of an option is never edited: its value column is edited instead.
    column = 1;
    return true;
}

std::shared_ptr<IVTEditLink> CVTPropertyTree::CreateEditor(const QModelIndex& index) {
    const RVTPropertyNode* node = GetPropertyNode(index);
    if (!node) return nullptr;
    switch (node->Kind) {
        case kVTList: {
            auto choices = std::make_unique<CVarArray>();
            // The editor gets a copy, so choices added later do not change a list that is already
            // open.
            GetChoices(node->Name, choices.get());
            return std::make_shared<CVTCustomEditorCombobox>(std::move(choices));
        }
        case kVTBrowseDir:
            return std::make_shared<CVTCustomEditorSelectDirEditLink>();
        case kVTToggle:
            return std::make_shared<CVTCustomEditorCheckbox>();
        case kVTSelectDir:
            return std::make_shared<CVTCustomEditorSelectDirectory>();
        case kVTFileName:
            return std::make_shared<CVTCustomEditorSelectFileName>();
        default:
            // A kind not named above is edited as plain text.
            return std::make_shared<CVTCustomEditorText>();
    }
}

std::string CVTPropertyTree::DoGetText(const QModelIndex& index, int column) {
    const RVTPropertyNode* node = GetPropertyNode(index);
    if (!node) return std::string();
    if (column == 0) return node->Name;
    // A category's value cell stays blank.
    if (node->Kind == kVTCategory) return std::string();
    return GetDisplayText(index);
}

std::string CVTPropertyTree::DoGetHint(const QModelIndex& index, int column) {
    const RVTPropertyNode* node = GetPropertyNode(index);
    if (!node) return std::string();
    if (column == 0) {
        if (node->Kind == kVTCategory)
            return platform::text::Format("Категория:%s %s"_cp, {kLineBreak, node->Name});
        // An option "Path" with the hint "Folder" gives "Опция:", a line break and " Path.
        // Folder"; DisplayQ then turns the CR LF into the single line feed Qt expects.
        return platform::text::Format("Опция:%s %s. %s"_cp, {kLineBreak, node->Name, node->Hint});
    }
    return platform::text::Format("Значение:%s %s"_cp, {kLineBreak, GetDisplayText(index)});
}

void CVTPropertyTree::DoClick(const QModelIndex& index) {
    // A click in the value column edits the row it focused; a click on the caption only focuses.
    if (index.isValid() && index.column() == 1 && FocusedIsOption()) EditFocused();
}

// True means the key is used up and the tree view does not see it.
bool CVTPropertyTree::KeyAction(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F2:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!currentIndex().isValid()) return false;
            // On a category EditFocused does nothing, yet the key still counts as handled.
            EditFocused();
            return true;
        case Qt::Key_Delete: {
            RVTPropertyNode* node = FocusedPropertyNode();
            // Delete clears only the options with a browse button, whose editor has no text field
            // to empty; for other kinds the key goes on to the view.
            if (!node || node->Kind != kVTBrowseDir) return false;
            if (platform::ui::AskQuestion(this, "Очистить значение в поле?"_cp, kEventSourceName)) {
                node->Value = Variant(std::string());
                model_->RowChanged(currentIndex());
            }
            // Used up whichever answer was given.
            return true;
        }
        default:
            return false;
    }
}

void CVTPropertyTree::keyPressEvent(QKeyEvent* event) {
    // A key that reaches the grid while an edit runs (the editor's Up or Down)
    // first ends the edit, then moves as usual.
    if (IsEditing() && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) EndEditNode();
    if (KeyAction(event)) {
        event->accept();
        return;
    }
    // Up and Down fall through KeyAction to here, so after the edit has ended the current row
    // moves as in any tree view.
    QTreeView::keyPressEvent(event);
}

void CVTPropertyTree::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Compared by column 0, so moving between the two cells of one row keeps the edit open. The
    // link stores into the row it was prepared for, not the current one, so the old row gets the
    // value even though the selection has moved on.
    if (IsEditing() && current.siblingAtColumn(0) != previous.siblingAtColumn(0)) EndEditNode();
    QTreeView::currentChanged(current, previous);
}
