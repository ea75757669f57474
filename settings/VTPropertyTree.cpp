#include "settings/VTPropertyTree.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys/IniFile.h"
#include "platform/text/CodePage.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/TreeLines.h"
#include "platform/ui/UiText.h"

using namespace platform::text::literals;
using platform::ui::FromQ;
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

// The value as a whole number, as a variant converts it; false when it holds none.
bool VariantToInt(const Variant& value, int64_t& out) {
    switch (value.GetType()) {
        case Variant::Type::Integer:
            out = value.AsInteger();
            return true;
        case Variant::Type::Boolean:
            out = value.AsBoolean() ? -1 : 0;
            return true;
        case Variant::Type::String: {
            int32_t number = 0;
            if (!CIniFile::TryStrToInt(value.AsString(), number)) return false;
            out = number;
            return true;
        }
        case Variant::Type::Empty:
            out = 0;
            return true;
    }
    return false;
}

// Logical not of a variant: a Boolean (or a Boolean text) flips, a number is
// complemented bit by bit; a text that is neither stays as it is.
Variant NotOf(const Variant& value) {
    if (value.GetType() == Variant::Type::Boolean) return Variant(!value.AsBoolean());
    if (value.GetType() == Variant::Type::String) {
        const std::string upper = platform::text::AnsiUpperCase(value.AsString());
        if (upper == "TRUE") return Variant(false);
        if (upper == "FALSE") return Variant(true);
    }
    int64_t number = 0;
    if (VariantToInt(value, number)) return Variant(~number);
    return value;
}

}  // namespace

// ---- Base editor ----------------------------------------------------------------------------

CVTCustomEditorBase::~CVTCustomEditorBase() {
    // The control may be in the middle of delivering the event that ended the edit.
    if (control_) control_->deleteLater();
}

RVTPropertyNode* CVTCustomEditorBase::Node() const { return tree_ ? tree_->GetPropertyNode(node_) : nullptr; }

bool CVTCustomEditorBase::PrepareEdit(CVTPropertyTree* tree, const QModelIndex& node, int column) {
    tree_ = tree;
    node_ = node;
    column_ = column;
    if (control_) control_->deleteLater();
    control_ = nullptr;
    RVTPropertyNode* row = Node();
    control_ = CreateEditorControl(row ? row->Value.ToString() : std::string());
    return control_ != nullptr;
}

void CVTCustomEditorBase::SetBounds(const QRect& rect) {
    if (!control_) return;
    QRect bounds = rect;
    // The control reaches to the right edge of the edited column.
    const int right = tree_->header()->sectionViewportPosition(column_) + tree_->header()->sectionSize(column_) - 1;
    bounds.setRight(right);
    control_->setGeometry(bounds);
}

bool CVTCustomEditorBase::BeginEdit() {
    if (!control_) return false;
    control_->show();
    control_->setFocus();
    return true;
}

bool CVTCustomEditorBase::EndEdit() {
    if (RVTPropertyNode* row = Node()) {
        row->Value = Variant(GetEditorValue().ToString());
        tree_->PropertyModel()->RowChanged(node_);
    }
    if (control_) control_->hide();
    if (tree_) tree_->setFocus();
    return true;
}

bool CVTCustomEditorBase::CancelEdit() {
    if (tree_) tree_->setFocus();
    if (control_) control_->hide();
    return true;
}

QRect CVTCustomEditorBase::GetBounds() const { return control_ ? control_->geometry() : QRect(); }

bool CVTCustomEditorBase::EditKeyDown(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            tree_->EndEditNode();
            return true;
        case Qt::Key_Escape:
            tree_->CancelEditNode();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if ((event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0 &&
                AllowArrowKeys()) {
                // The grid moves to the neighbour row, which ends the edit.
                QCoreApplication::postEvent(tree_, new QKeyEvent(QEvent::KeyPress, event->key(), Qt::NoModifier));
                return true;
            }
            return false;
        default:
            return false;
    }
}

void CVTCustomEditorBase::ExecuteDialog() {}

bool CVTCustomEditorBase::AllowArrowKeys() const { return true; }

Variant CVTCustomEditorBase::GetEditorValue() const { return Variant(std::string()); }

QWidget* CVTCustomEditorBase::CreateEditorControl(const std::string&) { return nullptr; }

// ---- Text -------------------------------------------------------------------------------------

Variant CVTCustomEditorText::GetEditorValue() const {
    const auto* edit = qobject_cast<QLineEdit*>(control_.data());
    return Variant(edit ? FromQ(edit->text()) : std::string());
}

QWidget* CVTCustomEditorText::CreateEditorControl(const std::string& valueText) {
    auto* edit = new QLineEdit(tree_->viewport());
    edit->setObjectName("VTEditorText");
    edit->hide();
    edit->setText(ToQ(valueText));
    return edit;
}

// ---- Drop-down list ----------------------------------------------------------------------------

CVTCustomEditorCombobox::CVTCustomEditorCombobox(std::unique_ptr<CVarArray> choices)
    : choices_(std::move(choices)) {}

bool CVTCustomEditorCombobox::AllowArrowKeys() const {
    const auto* box = qobject_cast<QComboBox*>(control_.data());
    return !(box && box->view() && box->view()->isVisible());
}

Variant CVTCustomEditorCombobox::GetEditorValue() const {
    const auto* box = qobject_cast<QComboBox*>(control_.data());
    RVTPropertyNode* row = Node();
    const Variant current = row ? row->Value : Variant();
    if (!box || box->currentIndex() < 0) return current;
    const Variant chosen = choices_->GetValue(box->currentData().toInt());
    int64_t number = 0;
    return VariantToInt(chosen, number) ? Variant(number) : chosen;
}

QWidget* CVTCustomEditorCombobox::CreateEditorControl(const std::string&) {
    auto* box = new QComboBox(tree_->viewport());
    box->setObjectName("VTEditorCombobox");
    box->setEditable(false);
    RVTPropertyNode* row = Node();
    int selected = -1;
    for (int32_t i = 0; i < choices_->Count(); ++i) {
        box->addItem(ToQ(choices_->GetString(i)), i);
        if (selected < 0 && row && choices_->GetValue(i) == row->Value) selected = i;
    }
    box->setCurrentIndex(selected);
    return box;
}

// ---- Toggle, folder dialog, file name ---------------------------------------------------------

Variant CVTCustomEditorCheckbox::GetEditorValue() const {
    RVTPropertyNode* row = Node();
    return row ? row->Value : Variant();
}

QWidget* CVTCustomEditorCheckbox::CreateEditorControl(const std::string&) {
    if (RVTPropertyNode* row = Node()) {
        row->Value = NotOf(row->Value);
        tree_->PropertyModel()->RowChanged(node_);
    }
    return nullptr;
}

void CVTCustomEditorSelectDirectory::ExecuteDialog() {
    RVTPropertyNode* row = Node();
    if (!row) return;
    platform::ui::FileDialogRequest request;
    request.kind = platform::ui::FileDialogKind::Folder;
    request.owner = tree_;
    request.title = "Выберите каталог"_cp;
    request.initialPath = row->Value.ToString();
    std::optional<std::string> folder;
    {
        CVTPropertyTree::DialogScope scope(tree_);
        folder = platform::ui::ExecuteFileDialog(request);
    }
    if (folder) {
        row->Value = Variant(*folder);
        tree_->PropertyModel()->RowChanged(node_);
        tree_->PostMessage(CVTPropertyTree::kWmEndEdit);
    } else {
        tree_->PostMessage(CVTPropertyTree::kWmCancelEdit);
    }
}

QWidget* CVTCustomEditorSelectDirectory::CreateEditorControl(const std::string&) {
    ExecuteDialog();
    return nullptr;
}

// ---- Folder with "..." button --------------------------------------------------------------------

CVTCustomEditorSelectDirEditLink::~CVTCustomEditorSelectDirEditLink() {
    if (button_) button_->deleteLater();
}

bool CVTCustomEditorSelectDirEditLink::PrepareEdit(CVTPropertyTree* tree, const QModelIndex& node, int column) {
    tree_ = tree;
    node_ = node;
    column_ = column;
    if (button_) button_->deleteLater();
    button_ = new QPushButton(tree_->viewport());
    button_->setObjectName("VTEditorSelectDir");
    button_->hide();
    QPalette palette = button_->palette();
    palette.setColor(QPalette::ButtonText, tree_->palette().color(QPalette::Dark));
    button_->setPalette(palette);
    QObject::connect(button_, &QPushButton::clicked, button_, [this] { ButtonClick(); });
    return true;
}

void CVTCustomEditorSelectDirEditLink::SetBounds(const QRect& rect) {
    if (!button_) return;
    QRect bounds = rect;
    bounds.setRight(tree_->header()->sectionViewportPosition(column_) + tree_->header()->sectionSize(column_) - 1);
    button_->setGeometry(bounds);
    if (begun_) PlaceButton();
}

void CVTCustomEditorSelectDirEditLink::PlaceButton() {
    // A narrow button at the right of the grid, on the row's line.
    const QRect row = button_->geometry();
    button_->setGeometry(tree_->width() - 50, row.top(), 40, row.height());
}

bool CVTCustomEditorSelectDirEditLink::BeginEdit() {
    if (!button_) return false;
    RVTPropertyNode* row = tree_->GetPropertyNode(node_);
    text_ = row ? row->Value.ToString() : std::string();
    button_->setText(QStringLiteral("..."));
    button_->setToolTip(ToQ("Выбрать папку: [Сейчас: "_cp + text_ + "]"));
    begun_ = true;
    PlaceButton();
    button_->show();
    button_->setFocus();
    return true;
}

void CVTCustomEditorSelectDirEditLink::ButtonClick() {
    if (!tree_) return;
    // Keys and clicks that arrived before the dialog must not act on it or after it.
    QCoreApplication::removePostedEvents(tree_, QEvent::KeyPress);
    RVTPropertyNode* row = tree_->GetPropertyNode(node_);
    platform::ui::FileDialogRequest request;
    request.kind = platform::ui::FileDialogKind::Folder;
    request.owner = tree_;
    request.title = platform::text::Format("Выберите каталог (%s)"_cp, {row ? row->Name : std::string()});
    request.initialPath = text_;
    std::optional<std::string> folder;
    {
        CVTPropertyTree::DialogScope scope(tree_);
        folder = platform::ui::ExecuteFileDialog(request);
    }
    if (folder) {
        text_ = *folder;
        tree_->PostMessage(CVTPropertyTree::kWmEndEdit);
    } else {
        tree_->PostMessage(CVTPropertyTree::kWmCancelEdit);
    }
    tree_->setFocus();
}

bool CVTCustomEditorSelectDirEditLink::EndEdit() {
    if (RVTPropertyNode* row = tree_->GetPropertyNode(node_)) {
        row->Value = Variant(text_);
        tree_->PropertyModel()->RowChanged(node_);
    }
    if (button_) button_->hide();
    tree_->setFocus();
    QCoreApplication::removePostedEvents(tree_, QEvent::KeyPress);
    return true;
}

bool CVTCustomEditorSelectDirEditLink::CancelEdit() {
    // The link's text (changed only by a confirmed dialog) is stored again.
    return EndEdit();
}

QWidget* CVTCustomEditorSelectDirEditLink::Control() const { return button_.data(); }

QRect CVTCustomEditorSelectDirEditLink::GetBounds() const { return button_ ? button_->geometry() : QRect(); }

// ---- Model ----------------------------------------------------------------------------------------

int CVTPropertyModel::Row::Position() const {
    if (!parent) return 0;
    for (size_t i = 0; i < parent->children.size(); ++i)
        if (parent->children[i].get() == this) return int(i);
    return 0;
}

CVTPropertyModel::CVTPropertyModel(CVTPropertyTree* tree) : QAbstractItemModel(tree), tree_(tree) {}

CVTPropertyModel::~CVTPropertyModel() = default;

CVTPropertyModel::Row* CVTPropertyModel::RowOf(const QModelIndex& index) const {
    if (!index.isValid()) return const_cast<Row*>(&root_);
    return static_cast<Row*>(index.internalPointer());
}

QModelIndex CVTPropertyModel::index(int row, int column, const QModelIndex& parent) const {
    if (column < 0 || column >= kColumns || row < 0) return QModelIndex();
    Row* owner = RowOf(parent);
    if (parent.isValid() && parent.column() != 0) return QModelIndex();
    if (size_t(row) >= owner->children.size()) return QModelIndex();
    return createIndex(row, column, owner->children[size_t(row)].get());
}

QModelIndex CVTPropertyModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return QModelIndex();
    Row* row = RowOf(child);
    Row* owner = row->parent;
    if (!owner || owner == &root_) return QModelIndex();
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
            return ToQ(tree_->DoGetText(index, index.column()));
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
    if (node && node->Kind != kVTCategory && index.column() == 1) flags |= Qt::ItemIsEditable;
    return flags;
}

RVTPropertyNode* CVTPropertyModel::NodeOf(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return nullptr;
    return RowOf(index)->node.get();
}

QModelIndex CVTPropertyModel::AppendRow(const QModelIndex& parent, std::unique_ptr<RVTPropertyNode> node) {
    Row* owner = RowOf(parent);
    const int position = int(owner->children.size());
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
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(kColumns - 1));
}

// ---- Delegate -----------------------------------------------------------------------------------

CVTPropertyDelegate::CVTPropertyDelegate(CVTPropertyTree* tree) : QStyledItemDelegate(tree), tree_(tree) {}

void CVTPropertyDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const RVTPropertyNode* node = tree_->GetPropertyNode(index);
    if (node && node->Kind == kVTCategory) painter->fillRect(option.rect, QColor(QRgb(CVTPropertyTree::kCategoryColour)));
    QStyledItemDelegate::paint(painter, option, index);
}

QWidget* CVTPropertyDelegate::createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const {
    const std::shared_ptr<IVTEditLink> link = tree_->EditLink();
    return link ? link->Control() : nullptr;
}

void CVTPropertyDelegate::destroyEditor(QWidget* editor, const QModelIndex&) const { tree_->EditorClosed(editor); }

void CVTPropertyDelegate::setEditorData(QWidget*, const QModelIndex&) const {
    // The link filled its control when it was prepared.
}

void CVTPropertyDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const {
    tree_->CommitEditor(editor);
}

void CVTPropertyDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex&) const {
    const std::shared_ptr<IVTEditLink> link = tree_->EditLink();
    if (link && link->Control() == editor) link->SetBounds(option.rect);
}

bool CVTPropertyDelegate::eventFilter(QObject* object, QEvent* event) {
    // Held here: ending the edit from a key drops the grid's reference.
    const std::shared_ptr<IVTEditLink> link = tree_->EditLink();
    if (!link || object != link->Control()) return QStyledItemDelegate::eventFilter(object, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (link->EditKeyDown(key)) return true;
        // Tab and the like go to the control, not to the view's own editor moves.
        return false;
    }
    // A modal dialog of the editor takes the focus; the edit goes on behind it.
    if (event->type() == QEvent::FocusOut && tree_->DialogRunning()) return false;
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
    rows_.emplace_back(row);
    optionIndex_.AddObject(caption, reinterpret_cast<CStrArray::Object>(intptr_t(rows_.size() - 1)));
}

void CVTPropertyTree::AddChoice(const std::string& caption, const Variant& value, const std::string& choiceCaption) {
    int32_t position = -1;
    CVarArray* choices = nullptr;
    if (choiceIndex_.Find(caption, position)) {
        choices = static_cast<CVarArray*>(choiceIndex_.GetObject(position));
    } else {
        choices = new CVarArray();
        choiceIndex_.AddObject(caption, choices);
    }
    choices->AddValue(choiceCaption, value);
}

void CVTPropertyTree::SetOptionHint(const std::string& caption, const std::string& hint) {
    RVTPropertyNode* node = NodeByCaption(caption);
    if (!node) RaiseErrorFmt("Параметр [%s] для установки значения подсказки не найден!"_cp, {caption});
    node->Hint = hint;
}

bool CVTPropertyTree::SetValue(const std::string& caption, const Variant& value) {
    QModelIndex index;
    RVTPropertyNode* node = NodeByCaption(caption, &index);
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
    target->Clear();
    int32_t position = -1;
    if (!choiceIndex_.Find(caption, position)) return;
    auto* choices = static_cast<CVarArray*>(choiceIndex_.GetObject(position));
    for (int32_t i = 0; i < choices->Count(); ++i) target->AddValue(choices->GetString(i), choices->GetValue(i));
}

std::string CVTPropertyTree::GetChoiceCaption(const std::string& caption, const Variant& value) {
    int32_t position = -1;
    if (choiceIndex_.Find(caption, position)) {
        auto* choices = static_cast<CVarArray*>(choiceIndex_.GetObject(position));
        for (int32_t i = 0; i < choices->Count(); ++i)
            if (choices->GetValue(i) == value) return choices->GetString(i);
    }
    return value.ToString();
}

std::string CVTPropertyTree::GetDisplayText(const QModelIndex& index) {
    const RVTPropertyNode* node = GetPropertyNode(index);
    if (!node) return std::string();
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
    EndEditNode();
    index = index.siblingAtColumn(column);
    std::shared_ptr<IVTEditLink> link = CreateEditor(index);
    if (!link) return;
    // Kinds without a control did their action here; no edit runs then.
    if (!link->PrepareEdit(this, index.siblingAtColumn(0), column)) return;
    link_ = link;
    linkOpen_ = true;
    linkCommitted_ = false;
    scrollTo(index);
    if (!QTreeView::edit(index, QAbstractItemView::AllEditTriggers, nullptr)) {
        link_.reset();
        linkOpen_ = false;
        return;
    }
    link->BeginEdit();
}

void CVTPropertyTree::CommitEditor(QWidget* editor) {
    if (!link_ || link_->Control() != editor || linkCommitted_) return;
    linkCommitted_ = true;
    link_->EndEdit();
}

void CVTPropertyTree::EditorClosed(QWidget* editor) {
    if (!link_ || link_->Control() != editor) return;
    // Keep the link alive until its own cancel has run.
    const std::shared_ptr<IVTEditLink> link = link_;
    if (!linkCommitted_) link->CancelEdit();
    linkOpen_ = false;
    link_.reset();
}

void CVTPropertyTree::EndEditNode() {
    if (!IsEditing()) return;
    QWidget* control = link_->Control();
    if (!control) {
        link_.reset();
        linkOpen_ = false;
        return;
    }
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
    closeEditor(control, QAbstractItemDelegate::RevertModelCache);
    if (link_ && link_->Control() == control) EditorClosed(control);
}

void CVTPropertyTree::WndProc(int message) {
    if (message == kWmEndEdit) EndEditNode();
    else if (message == kWmCancelEdit) CancelEditNode();
}

void CVTPropertyTree::PostMessage(int message) {
    QPointer<CVTPropertyTree> self(this);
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
            return std::make_shared<CVTCustomEditorText>();
    }
}

std::string CVTPropertyTree::DoGetText(const QModelIndex& index, int column) {
    const RVTPropertyNode* node = GetPropertyNode(index);
    if (!node) return std::string();
    if (column == 0) return node->Name;
    if (node->Kind == kVTCategory) return std::string();
    return GetDisplayText(index);
}

std::string CVTPropertyTree::DoGetHint(const QModelIndex& index, int column) {
    const RVTPropertyNode* node = GetPropertyNode(index);
    if (!node) return std::string();
    if (column == 0) {
        if (node->Kind == kVTCategory)
            return platform::text::Format("Категория:%s %s"_cp, {kLineBreak, node->Name});
        return platform::text::Format("Опция:%s %s. %s"_cp, {kLineBreak, node->Name, node->Hint});
    }
    return platform::text::Format("Значение:%s %s"_cp, {kLineBreak, GetDisplayText(index)});
}

void CVTPropertyTree::DoClick(const QModelIndex& index) {
    // A click in the value column edits the row it focused; a click on the caption only focuses.
    if (index.isValid() && index.column() == 1 && FocusedIsOption()) EditFocused();
}

bool CVTPropertyTree::KeyAction(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F2:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!currentIndex().isValid()) return false;
            EditFocused();
            return true;
        case Qt::Key_Delete: {
            RVTPropertyNode* node = FocusedPropertyNode();
            if (!node || node->Kind != kVTBrowseDir) return false;
            if (platform::ui::AskQuestion(this, "Очистить значение в поле?"_cp, kEventSourceName)) {
                node->Value = Variant(std::string());
                model_->RowChanged(currentIndex());
            }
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
    QTreeView::keyPressEvent(event);
}

void CVTPropertyTree::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (IsEditing() && current.siblingAtColumn(0) != previous.siblingAtColumn(0)) EndEditNode();
    QTreeView::currentChanged(current, previous);
}
