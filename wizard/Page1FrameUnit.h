// Page 1 of the wizard, "Выбор документов": the frame the main form shows and
// enters. So far it holds only what the main form uses: the Back and Next
// buttons handed to it and the page's entry, which starts the background
// loading of the certificate store (its end updates the form's status line).
// The selection list and its buttons are not built yet.
#pragma once

#include <QFrame>

class QPushButton;
class CQRBWizardDoc;

class TPage1Frame : public QFrame {
public:
    TPage1Frame(QWidget* owner, CQRBWizardDoc* document);

    void SetButtons(QPushButton* back, QPushButton* next);
    // Page entry: the log line, the settings read anew, the store loading
    // started, Back disabled.
    void Enter();

private:
    CQRBWizardDoc* document_;
    QPushButton* btnBack_ = nullptr;
    QPushButton* btnNext_ = nullptr;
};
