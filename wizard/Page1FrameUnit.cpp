#include "wizard/Page1FrameUnit.h"

#include <QPushButton>

#include "Velt.Sys/QRBAppConfig.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "platform/text/Cp1251Literal.h"
#include "wizard/QRBWizardDoc.h"

using namespace platform::text::literals;

TPage1Frame::TPage1Frame(QWidget* owner, CQRBWizardDoc* document) : QFrame(owner), document_(document) {
    setObjectName("Page1Frame");
}

void TPage1Frame::SetButtons(QPushButton* back, QPushButton* next) {
    btnBack_ = back;
    btnNext_ = next;
}

void TPage1Frame::Enter() {
    CQRBAppConfig* config = document_->Config();
    config->GetLog().Write("Открыта первая страница мастера"_cp);
    config->LoadSettings();
    document_->BatchCheck()->Verifier()->LoadStoreAsync();
    if (btnBack_) btnBack_->setEnabled(false);
}
