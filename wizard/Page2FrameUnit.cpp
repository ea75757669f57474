#include "wizard/Page2FrameUnit.h"

TPage2Frame::TPage2Frame(QWidget* owner, CQRBWizardDoc* document) : QFrame(owner), document_(document) {
    setObjectName("Page2Frame");
}

void TPage2Frame::SetButtons(QPushButton* back, QPushButton* next, QPushButton* close) {
    btnBack_ = back;
    btnNext_ = next;
    btnClose_ = close;
}

void TPage2Frame::Enter() {}

void TPage2Frame::Show() {}
