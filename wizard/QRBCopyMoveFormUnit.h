// The dialog that starts a copy or move of one result group's documents: the
// target folder (the group's default folder from the settings at first), copy
// or move, and whether each package keeps its folder.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CQRBAppConfig;

class TQRBCopyMoveForm : public QDialog {
public:
    TQRBCopyMoveForm(QWidget* owner, CQRBAppConfig* config);

    // On OK: folder, move and keep structure take the dialog's choices and the
    // result is true. Otherwise false, and only the folder (emptied) changed.
    static bool Execute(QWidget* owner, CQRBAppConfig* config, bool& keepStructure, bool& move, std::string& folder,
                        uint8_t group);

    // Group 1 authentic, 2 not authentic, 3 authenticity cannot be established;
    // any other raises "Неизвестная группа документов".
    void SetGroup(uint8_t group);
    void SetMove(bool move);
    bool GetMove() const;
    void SetKeepStructure(bool keep);
    bool GetKeepStructure() const;
    std::string GetFolder() const;

    void cbActionChange();
    void btnSelectDirClick();
    // The folder dialog; false when the operator cancelled.
    bool SelectFolder(const std::string& caption, std::string& folder);
    void UpdateOkButton();

private:
    void FitHeight();

    CQRBAppConfig* config_;
    uint8_t group_ = 0;
    QLabel* labMessage_;
    QComboBox* cbAction_;
    QLineEdit* edDir_;
    QPushButton* btnSelectDir_;
    QCheckBox* chbSaveStructure_;
    QLabel* labWarning_;
    QPushButton* btnOk_;
    QPushButton* btnCancel_;
};
