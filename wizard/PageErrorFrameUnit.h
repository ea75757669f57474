// The wizard's error page: page 101 for a critical error (no GOST provider, or
// the crypto layer could not be opened at start; the wizard cannot go on) and
// page 100 for a processing error (a run that failed; the operator may start
// again). The texts come from the wizard document's error text.
#pragma once

#include <QFrame>

class QGroupBox;
class QLabel;
class QPushButton;
class CQRBAppConfig;
class CQRBWizardDoc;

class TPageErrorFrame : public QFrame {
public:
    TPageErrorFrame(QWidget* owner, CQRBWizardDoc* document);

    void SetButtons(QPushButton* back, QPushButton* next);
    // Fills the page for a critical error (true) or a processing error (false).
    void ShowError(bool critical);
    CQRBAppConfig* GetConfig() const;

private:
    CQRBWizardDoc* document_;
    QPushButton* btnBack_ = nullptr;
    QPushButton* btnNext_ = nullptr;
    QLabel* labCaption_;
    QGroupBox* gbError_;
    QLabel* labErrCaption_;
    QLabel* labAdditionalMainText_;
    QLabel* LabAdditionalNextStep_;
};
