// Page 1 of the wizard, "Выбор документов": the operator's selection of files,
// ".zip" packages and folders for the next run. Entries are added through the
// document browser and removed one by one or all at once; the page also sets
// the level of detail of the result texts and opens the certificate list.
// Entering the page starts the background loading of the certificate store.
#pragma once

#include <QFrame>

class QAction;
class QButtonGroup;
class QGroupBox;
class QMenu;
class QPushButton;
class CQRBAppConfig;
class CQRBWizardDoc;
class TQRBDocumentListFrame;

class TPage1Frame : public QFrame {
public:
    TPage1Frame(QWidget* owner, CQRBWizardDoc* document);
    // Stores the list's column layout under tree state "Page1".
    ~TPage1Frame() override;

    void SetButtons(QPushButton* back, QPushButton* next);
    // Page entry: the log line, the settings read anew, the store loading
    // started, the list refreshed, the report level shown, Back disabled.
    void Enter();
    // The list from the selection; "Удалить все" and Next enabled with a
    // selection, "Удалить" with a selected row.
    void RefreshList();
    // The shell opens the selected entry's path.
    void OpenFocused();

    void actAddFileExecute();
    void actDeleteExecute();
    void actDeleteAllExecute();
    void btnDeleteClick();
    // Pops the button's menu up at its lower left corner.
    void DropDownButtonMenu(QPushButton* sender);
    void btnCertListClick();
    void rgReportLevelClick();

    CQRBAppConfig* GetConfig() const;
    TQRBDocumentListFrame* ListFrame() const { return list_; }
    // Item index of the report-level group: 0..2, -1 with none chosen.
    int ReportLevelIndex() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void SetReportLevelIndex(int index);

    TQRBDocumentListFrame* list_ = nullptr;
    CQRBWizardDoc* document_;
    QPushButton* btnBack_ = nullptr;
    QPushButton* btnNext_ = nullptr;

    QPushButton* btnAddFile_ = nullptr;
    QPushButton* btnDelete_ = nullptr;
    QPushButton* btnCertList_ = nullptr;
    QGroupBox* rgReportLevel_ = nullptr;
    QButtonGroup* reportLevels_ = nullptr;
    QAction* actAddFile_ = nullptr;
    QAction* actDelete_ = nullptr;
    QAction* actDeleteAll_ = nullptr;
    QMenu* mnuFiles_ = nullptr;
    QMenu* pmBtnDel_ = nullptr;
};
