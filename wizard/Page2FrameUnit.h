// Page 2 of the wizard, the run of the check with its progress: the frame the
// main form shows. So far it holds only what the main form uses (the Back,
// Next and Close buttons handed to it, the forward entry and the return from
// page 3); the run itself is not built yet.
#pragma once

#include <QFrame>

class QPushButton;
class CQRBWizardDoc;

class TPage2Frame : public QFrame {
public:
    TPage2Frame(QWidget* owner, CQRBWizardDoc* document);

    void SetButtons(QPushButton* back, QPushButton* next, QPushButton* close);
    // Entered forward from page 1.
    void Enter();
    // Shown again when coming back from page 3.
    void Show();

private:
    CQRBWizardDoc* document_;
    QPushButton* btnBack_ = nullptr;
    QPushButton* btnNext_ = nullptr;
    QPushButton* btnClose_ = nullptr;
};
