#include "wizard/Page3FrameUnit.h"

TPage3Frame::TPage3Frame(QWidget* owner, CQRBWizardDoc* document) : QFrame(owner), document_(document) {
    setObjectName("Page3Frame");
}

void TPage3Frame::SetButtons(QPushButton* back, QPushButton* next) {
    btnBack_ = back;
    btnNext_ = next;
}

void TPage3Frame::Enter() {}
