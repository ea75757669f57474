// The in-place editors of the property grid, one per kind of option: each is
// an edit link (see VTPropertyTree.h) that the grid creates for the focused
// option and drives through prepare, set bounds, begin, end or cancel.
#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <memory>
#include <string>

#include "Velt.Sys.Rtl/VarArray.h"
#include "Velt.Sys.Rtl/Variant.h"
#include "settings/VTPropertyTree.h"

class QPushButton;

// Base of the editors with one control (or an immediate action).
class CVTCustomEditorBase : public IVTEditLink {
public:
    ~CVTCustomEditorBase() override;

    bool PrepareEdit(CVTPropertyTree* tree, const QModelIndex& node, int column) override;
    void SetBounds(const QRect& rect) override;
    bool BeginEdit() override;
    bool EndEdit() override;
    bool CancelEdit() override;
    QRect GetBounds() const override;
    QWidget* Control() const override { return control_; }
    // Enter (any modifiers) commits, Esc cancels, Up and Down without
    // modifiers leave for the neighbour row while AllowArrowKeys holds.
    bool EditKeyDown(QKeyEvent* event) override;

    // Runs a modal dialog for editors without a control; the base does nothing.
    virtual void ExecuteDialog();
    virtual bool AllowArrowKeys() const;
    // The value to be stored; the base gives an empty text.
    virtual Variant GetEditorValue() const;
    // Creates the control, or does the kind's immediate action and gives none.
    virtual QWidget* CreateEditorControl(const std::string& valueText);

protected:
    RVTPropertyNode* Node() const;

    QPointer<QWidget> control_;
    CVTPropertyTree* tree_ = nullptr;
    QPersistentModelIndex node_;
    int column_ = 1;
};

class CVTCustomEditorText : public CVTCustomEditorBase {
public:
    Variant GetEditorValue() const override;
    QWidget* CreateEditorControl(const std::string& valueText) override;
};

class CVTCustomEditorCombobox : public CVTCustomEditorBase {
public:
    // Owns the choices (caption, value) it offers.
    explicit CVTCustomEditorCombobox(std::unique_ptr<CVarArray> choices);
    bool AllowArrowKeys() const override;  // only while the list is closed
    Variant GetEditorValue() const override;
    QWidget* CreateEditorControl(const std::string& valueText) override;

private:
    std::unique_ptr<CVarArray> choices_;
};

class CVTCustomEditorCheckbox : public CVTCustomEditorBase {
public:
    Variant GetEditorValue() const override;
    QWidget* CreateEditorControl(const std::string& valueText) override;
};

class CVTCustomEditorSelectDirectory : public CVTCustomEditorBase {
public:
    void ExecuteDialog() override;
    QWidget* CreateEditorControl(const std::string& valueText) override;
};

class CVTCustomEditorSelectFileName : public CVTCustomEditorBase {};

// The folder option's "..." button: the folder dialog runs when it is pressed.
class CVTCustomEditorSelectDirEditLink : public IVTEditLink {
public:
    ~CVTCustomEditorSelectDirEditLink() override;

    bool PrepareEdit(CVTPropertyTree* tree, const QModelIndex& node, int column) override;
    void SetBounds(const QRect& rect) override;
    bool BeginEdit() override;
    bool EndEdit() override;
    bool CancelEdit() override;
    QRect GetBounds() const override;
    QWidget* Control() const override;

    // The button's action: the folder dialog, then WM_USER+1 (chosen) or
    // WM_USER+2 (cancelled) posted to the grid.
    void ButtonClick();

    // The caption's colour: the grid's header hot colour, which is the system
    // button-shadow colour, taken as the original platform's.
    static constexpr unsigned kCaptionColour = 0xA0A0A0;  // RGB 160, 160, 160

private:
    void PlaceButton();

    QPointer<QPushButton> button_;
    CVTPropertyTree* tree_ = nullptr;
    QPersistentModelIndex node_;
    int column_ = 1;
    std::string text_;
    bool begun_ = false;
};
