// The property grid of the settings program: a two-column tree (option
// captions, option values) with categories as top-level rows and options as
// their children. Each option names the editor that changes its value in
// place; the form addresses options by their captions.
//
// The view is a QTreeView over a model of RVTPropertyNode rows; a delegate
// paints the category rows and hands the view the control of the running edit
// link. An edit link follows the grid's protocol: prepare (create the control
// or do the kind's immediate action), set bounds, begin, then end (commit) or
// cancel. Kinds without a control (check box, folder dialog, file name) never
// open an in-place editor. The editors of the kinds are in VTPropertyEditors.h.
#pragma once

#include <QAbstractItemModel>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Velt.Sys.Rtl/StrArray.h"
#include "Velt.Sys.Rtl/VarArray.h"
#include "Velt.Sys.Rtl/Variant.h"

class QKeyEvent;
class CVTPropertyTree;

// Kinds of grid rows.
enum : uint8_t {
    kVTCategory = 0,
    kVTText = 1,
    kVTList = 5,         // drop-down list of the option's choices
    kVTBrowseDir = 6,    // folder, with a "..." button that opens the folder dialog
    kVTToggle = 7,       // Boolean, flipped at once
    kVTSelectDir = 8,    // folder, dialog opened at once
    kVTFileName = 9,     // no editor
};

// One grid row.
struct RVTPropertyNode {
    uint8_t Kind = kVTCategory;
    std::string Name;   // category name or option caption (column 1; the option's key)
    std::string Hint;   // option hint; empty for categories
    Variant Value;      // option value; an empty text for categories
};

// The editing protocol between the grid and an editor.
class IVTEditLink {
public:
    virtual ~IVTEditLink() = default;
    // False when no in-place edit starts (the kind did its action, if any).
    virtual bool PrepareEdit(CVTPropertyTree* tree, const QModelIndex& node, int column) = 0;
    virtual void SetBounds(const QRect& rect) = 0;
    virtual bool BeginEdit() = 0;
    // Stores the edited value into the row.
    virtual bool EndEdit() = 0;
    virtual bool CancelEdit() = 0;
    virtual QRect GetBounds() const = 0;
    // The widget the view shows while the edit runs.
    virtual QWidget* Control() const = 0;
    // A key pressed in the control; true when consumed.
    virtual bool EditKeyDown(QKeyEvent* event) { (void)event; return false; }
};

// The rows of the grid as a Qt model: column 0 the name, column 1 the display text.
class CVTPropertyModel : public QAbstractItemModel {
public:
    explicit CVTPropertyModel(CVTPropertyTree* tree);
    ~CVTPropertyModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    RVTPropertyNode* NodeOf(const QModelIndex& index) const;
    // Appends a row under the parent (the invisible root for an invalid index).
    QModelIndex AppendRow(const QModelIndex& parent, std::unique_ptr<RVTPropertyNode> node);
    // Tells the view that the row's texts changed.
    void RowChanged(const QModelIndex& index);

private:
    struct Row {
        std::unique_ptr<RVTPropertyNode> node;
        Row* parent = nullptr;
        std::vector<std::unique_ptr<Row>> children;
        int Position() const;
    };
    Row* RowOf(const QModelIndex& index) const;

    CVTPropertyTree* tree_;
    Row root_;
};

// Paints the category rows and connects the view's editor handling with the edit link.
class CVTPropertyDelegate : public QStyledItemDelegate {
public:
    explicit CVTPropertyDelegate(CVTPropertyTree* tree);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    CVTPropertyTree* tree_;
};

class CVTPropertyTree : public QTreeView {
public:
    // The messages the grid handles: end and cancel the running edit.
    enum : int { kWmEndEdit = 0x400 + 1, kWmCancelEdit = 0x400 + 2 };
    static constexpr uint32_t kCategoryColour = 0xE6E6E6;

    // Fills its parent (the page it is created on).
    explicit CVTPropertyTree(QWidget* parent);
    ~CVTPropertyTree() override;

    // ---- Options, addressed by caption ----------------------------------------------------
    void AddOption(const std::string& category, uint8_t kind, const Variant& value, const std::string& caption);
    void AddChoice(const std::string& caption, const Variant& value, const std::string& choiceCaption);
    // Raise "Параметр [%s] ... не найден!" for a caption the grid does not hold.
    void SetOptionHint(const std::string& caption, const std::string& hint);
    bool SetValue(const std::string& caption, const Variant& value);
    Variant GetValue(const std::string& caption);
    void GetChoices(const std::string& caption, CVarArray* target);
    // The caption of the first choice equal to the value, else the value as text.
    std::string GetChoiceCaption(const std::string& caption, const Variant& value);
    // Kind 5: the choice caption; a Boolean: "Да"/"Нет"; else the value as text.
    std::string GetDisplayText(const QModelIndex& index);

    // ---- Rows and the focus -----------------------------------------------------------------
    RVTPropertyNode* GetPropertyNode(const QModelIndex& index) const;
    RVTPropertyNode* FocusedPropertyNode() const;
    bool FocusedIsOption() const;
    void EditFocused();
    // The row of an option, invalid when there is none.
    QModelIndex OptionIndex(const std::string& caption);

    // ---- Edits ----------------------------------------------------------------------------------
    bool IsEditing() const { return bool(link_) && linkOpen_; }
    std::shared_ptr<IVTEditLink> EditLink() const { return link_; }
    // Commits the running edit; nothing when none runs.
    void EndEditNode();
    // Cancels the running edit; nothing when none runs.
    void CancelEditNode();
    // The grid's messages (kWmEndEdit, kWmCancelEdit).
    void WndProc(int message);
    // Queues WndProc(message): handled after the caller has returned.
    void PostMessage(int message);

    // ---- Handlers -----------------------------------------------------------------------------
    // Options may be edited in the value column only; categories never.
    bool DoEditing(const QModelIndex& index, int& column);
    std::shared_ptr<IVTEditLink> CreateEditor(const QModelIndex& index);
    std::string DoGetText(const QModelIndex& index, int column);
    std::string DoGetHint(const QModelIndex& index, int column);
    void DoClick(const QModelIndex& index);
    // F2/Enter start editing, Delete clears a folder after asking; true when handled.
    bool KeyAction(QKeyEvent* event);

    // While a modal dialog of an editor runs, the editor keeps its edit.
    bool DialogRunning() const { return dialogRunning_ > 0; }
    struct DialogScope {
        explicit DialogScope(CVTPropertyTree* tree) : tree_(tree) { ++tree_->dialogRunning_; }
        ~DialogScope() { --tree_->dialogRunning_; }
        CVTPropertyTree* tree_;
    };

    CVTPropertyModel* PropertyModel() const { return model_; }

    // Called by the delegate.
    void CommitEditor(QWidget* editor);
    void EditorClosed(QWidget* editor);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // The grid shows its tree lines.
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    friend class CVTPropertyModel;
    RVTPropertyNode* NodeByCaption(const std::string& caption, QModelIndex* index = nullptr);

    CVTPropertyModel* model_;
    CVTPropertyDelegate* delegate_;
    CStrArray optionIndex_;   // caption -> row number in rows_ (no ownership)
    CStrArray choiceIndex_;   // caption -> CVarArray of choices (owned)
    std::vector<QPersistentModelIndex> rows_;
    std::shared_ptr<IVTEditLink> link_;
    bool linkOpen_ = false;
    bool linkCommitted_ = false;
    int dialogRunning_ = 0;
};
