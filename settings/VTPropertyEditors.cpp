/*
 * Implements the in-place editors that the property grid opens on an option's value. The grid
 * calls PrepareEdit, which remembers the tree, row and column and builds a control; the view sets
 * its bounds, BeginEdit shows it, and EndEdit writes the value into the row's node. The toggle and
 * the plain folder dialog act during PrepareEdit and give no control, so no edit follows for them.
 * Rows are held as persistent indexes and controls as guarded pointers, and both are checked again
 * at each step because they may be gone.
 */
#include "settings/VTPropertyEditors.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QFontInfo>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>
#include <optional>

#include "Velt.Sys/IniFile.h"
#include "platform/text/CodePage.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/text/Format.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/UiText.h"

using namespace platform::text::literals;
using platform::ui::FromQ;
using platform::ui::ToQ;

namespace {

// The browse button. Its caption "..." is painted as three solid dots across
// the middle of the face, as large as the font's own: the glyphs of a small
// font come out as faint specks at the bottom of a button as low as a row.
class TDotsButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // With the text cleared the style draws only the face; the dots are then painted over it.
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        // Three dots and the two gaps between them are each one side wide, hence 5 * side. A
        // 13-pixel font gives (13 + 2) / 5 = 3; in a button 40 wide x is (40 - 15) / 2 = 12 and
        // the dots start at 12, 18 and 24.
        const int side = std::max(2, (QFontInfo(font()).pixelSize() + 2) / 5);
        int x = (width() - 5 * side) / 2;
        int y = (height() - side) / 2;
        if (isDown()) {
            x += style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this);
            y += style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this);
        }
        const QColor colour = palette().color(QPalette::ButtonText);
        for (int i = 0; i < 3; ++i) painter.fillRect(x + 2 * i * side, y, side, side, colour);
    }
};

// The value as a whole number, as a variant converts it; false when it holds none.
bool VariantToInt(const Variant& value, int64_t& out) {
    switch (value.GetType()) {
        case Variant::Type::Integer:
            out = value.AsInteger();
            return true;
        case Variant::Type::Boolean:
            // True is -1, all bits set, so that its bitwise complement is 0.
            out = value.AsBoolean() ? -1 : 0;
            return true;
        case Variant::Type::String: {
            int32_t number = 0;
            // On failure out keeps what the caller put there.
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
    // Integer 0 becomes -1 and -1 becomes 0, while 1 becomes -2 and returns to 1 on the next flip.
    // An empty value counts as 0 and so turns into -1.
    if (VariantToInt(value, number)) return Variant(~number);
    return value;
}

}  // namespace

// ---- Base editor ----------------------------------------------------------------------------

CVTCustomEditorBase::~CVTCustomEditorBase() {
    // The control may be in the middle of delivering the event that ended the edit.
    if (control_) control_->deleteLater();
}

// Null before an edit was prepared or when the row has left the model, so callers test it each
// time.
RVTPropertyNode* CVTCustomEditorBase::Node() const { return tree_ ? tree_->GetPropertyNode(node_) : nullptr; }

// The tree and the row are set first because the CreateEditorControl overrides read them. False
// means there is no control: the grid then drops the link without calling BeginEdit or EndEdit.
bool CVTCustomEditorBase::PrepareEdit(CVTPropertyTree* tree, const QModelIndex& node, int column) {
    tree_ = tree;
    node_ = node;
    column_ = column;
    if (control_) control_->deleteLater();
    // deleteLater leaves the guarded pointer set until the event loop runs, so it is cleared by
    // hand.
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
    // The right edge of a QRect is inclusive, hence the - 1 above: a column at 400 that is 350
    // wide ends at 749.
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
        // The value goes in as text whatever type the editor gives, so a drop-down's Integer 3 is
        // stored as the string "3".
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

// The delegate's event filter asks here before the control sees the key: true swallows it, false
// lets the control have it.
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
            // The key is posted, not sent, so the control is done with its own event before the
            // grid ends the edit and moves. The posted copy carries no modifiers, not even the
            // keypad flag that this test lets through.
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

// An editor without a control never reaches EndEdit, so this empty text does not overwrite its
// row.
Variant CVTCustomEditorBase::GetEditorValue() const { return Variant(std::string()); }

QWidget* CVTCustomEditorBase::CreateEditorControl(const std::string&) { return nullptr; }

// ---- Text -------------------------------------------------------------------------------------

Variant CVTCustomEditorText::GetEditorValue() const {
    // A control that is already destroyed casts to null and reads as an empty text.
    const auto* edit = qobject_cast<QLineEdit*>(control_.data());
    return Variant(edit ? FromQ(edit->text()) : std::string());
}

QWidget* CVTCustomEditorText::CreateEditorControl(const std::string& valueText) {
    // A child of the viewport, because SetBounds gives viewport coordinates; hidden until it has
    // been placed.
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
    // While the list is open, Up and Down must move through its items, so EditKeyDown leaves them
    // to the box.
    return !(box && box->view() && box->view()->isVisible());
}

Variant CVTCustomEditorCombobox::GetEditorValue() const {
    const auto* box = qobject_cast<QComboBox*>(control_.data());
    RVTPropertyNode* row = Node();
    const Variant current = row ? row->Value : Variant();
    // Index -1 means the stored value matched no choice and none was picked; handing back the
    // current value keeps it from being lost.
    if (!box || box->currentIndex() < 0) return current;
    // The item data is the choice's position in choices_, put there by CreateEditorControl.
    const Variant chosen = choices_->GetValue(box->currentData().toInt());
    int64_t number = 0;
    // A choice that holds a whole number comes back as an Integer: the text "2" as 2, Boolean true
    // as -1. Other texts pass unchanged.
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
        // The first match wins when several choices have the same value.
        if (selected < 0 && row && choices_->GetValue(i) == row->Value) selected = i;
    }
    // A combo box selects its first item as soon as one is added. Without this call a value
    // outside the list would be shown, and stored by EndEdit, as the first choice.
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
        // The flip itself is the edit. A Boolean stays a Boolean here, because EndEdit and its
        // conversion to text do not run for this kind.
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
        // Written here directly: this runs inside PrepareEdit, and no EndEdit of this link
        // follows.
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
    button_ = new TDotsButton(tree_->viewport());
    button_->setObjectName("VTEditorSelectDir");
    button_->hide();
    // The caption at the grid's font size, whatever the toolkit gives buttons.
    button_->setFont(tree_->font());
    QPalette palette = button_->palette();
    // TDotsButton paints its dots in this palette colour. QColor ignores the alpha byte of a QRgb,
    // so 0xA0A0A0 comes out opaque.
    palette.setColor(QPalette::ButtonText, QColor(QRgb(kCaptionColour)));
    button_->setPalette(palette);
    QObject::connect(button_, &QPushButton::clicked, button_, [this] { ButtonClick(); });
    return true;
}

void CVTCustomEditorSelectDirEditLink::SetBounds(const QRect& rect) {
    if (!button_) return;
    QRect bounds = rect;
    bounds.setRight(tree_->header()->sectionViewportPosition(column_) + tree_->header()->sectionSize(column_) - 1);
    button_->setGeometry(bounds);
    // The view calls SetBounds again when it lays out its editors; once the edit has begun, the
    // column-wide rectangle must give way to the narrow button each time.
    if (begun_) PlaceButton();
}

void CVTCustomEditorSelectDirEditLink::PlaceButton() {
    // A narrow button at the right of the grid, as tall as the row.
    QRect row = tree_->visualRect(node_);
    // A row that is not visible has no rectangle; the button then keeps its present top and
    // height.
    if (!row.isValid()) row = button_->geometry();
    // In a grid 750 wide the button starts at 700 and leaves ten pixels free on its right.
    button_->setGeometry(tree_->width() - 50, row.top(), 40, row.height());
}

bool CVTCustomEditorSelectDirEditLink::BeginEdit() {
    if (!button_) return false;
    RVTPropertyNode* row = tree_->GetPropertyNode(node_);
    // The edit's working copy: ButtonClick changes it, and the row keeps its old value until
    // EndEdit writes it back.
    text_ = row ? row->Value.ToString() : std::string();
    button_->setText(QStringLiteral("..."));
    button_->setToolTip(
        platform::ui::PlainHint(ToQ("Выбрать папку: [Сейчас: "_cp + platform::text::EscapeControls(text_) + "]")));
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
        // Posted, not called: ending the edit here could destroy this link while its button's
        // click is still being handled.
        tree_->PostMessage(CVTPropertyTree::kWmEndEdit);
    } else {
        tree_->PostMessage(CVTPropertyTree::kWmCancelEdit);
    }
    // Comes last, because taking the focus off the button can already make the delegate commit and
    // close the edit; text_ has its final value by then.
    tree_->setFocus();
}

bool CVTCustomEditorSelectDirEditLink::EndEdit() {
    if (RVTPropertyNode* row = tree_->GetPropertyNode(node_)) {
        row->Value = Variant(text_);
        tree_->PropertyModel()->RowChanged(node_);
    }
    if (button_) button_->hide();
    tree_->setFocus();
    // An Enter still queued for the grid would open the editor again through KeyAction.
    QCoreApplication::removePostedEvents(tree_, QEvent::KeyPress);
    return true;
}

bool CVTCustomEditorSelectDirEditLink::CancelEdit() {
    // The link's text (changed only by a confirmed dialog) is stored again.
    return EndEdit();
}

QWidget* CVTCustomEditorSelectDirEditLink::Control() const { return button_.data(); }

QRect CVTCustomEditorSelectDirEditLink::GetBounds() const { return button_ ? button_->geometry() : QRect(); }
