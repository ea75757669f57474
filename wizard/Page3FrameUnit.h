// Page 3 of the wizard, the results and reports: the frame the main form
// shows. So far it holds only what the main form uses (the Back and Next
// buttons handed to it and the page's entry); the results are not built yet.
#pragma once

#include <QFrame>

class QPushButton;
class CQRBWizardDoc;

class TPage3Frame : public QFrame {
public:
    TPage3Frame(QWidget* owner, CQRBWizardDoc* document);

    void SetButtons(QPushButton* back, QPushButton* next);
    void Enter();

private:
    CQRBWizardDoc* document_;
    QPushButton* btnBack_ = nullptr;
    QPushButton* btnNext_ = nullptr;
};
