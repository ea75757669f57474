/*
 * Builds the wizard's error page in code and fills it for one of two kinds of failure. The
 * constructor lays out a picture strip, a caption and a group box of labels, and keeps pointers to
 * the labels that change. SetButtons lends the page the wizard's Back and Next buttons. ShowError
 * then reads the error text from the wizard document, logs it, writes the labels and switches the
 * buttons, so the document must hold its text before that call.
 */
#include "wizard/PageErrorFrameUnit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/UiText.h"
#include "wizard/QRBWizardDoc.h"

using namespace platform::text::literals;
using platform::ui::DesignFont;
using platform::ui::ToQ;

namespace {

const char* const kFace = "Tahoma";

// Makes a wrapped label with its own font. The hint serves as both tooltip and status tip, and an
// empty one sets neither.
QLabel* NewLabel(QWidget* parent, const char* name, int height, bool bold, const std::string& hint) {
    auto* label = platform::ui::NewPlainLabel(parent);
    label->setObjectName(name);
    label->setFont(DesignFont(kFace, height, bold));
    label->setWordWrap(true);
    if (!hint.empty()) {
        label->setToolTip(ToQ(hint));
        label->setStatusTip(ToQ(hint));
    }
    return label;
}

// Qt does not paint a plain child widget's Window colour unless autoFillBackground is on, so the
// palette change alone would leave the parent showing through. The palette is copied, changed in
// one role and set back, which keeps its other colours.
void SetWhite(QWidget* widget) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget->setPalette(palette);
}

}  // namespace

// The layouts nest from the outside in: the picture strip beside a right-hand column, which holds
// the caption above the body. Every widget has a Qt parent and is deleted with the page. The
// document is only borrowed and must outlive the page.
TPageErrorFrame::TPageErrorFrame(QWidget* owner, CQRBWizardDoc* document) : QFrame(owner), document_(document) {
    setObjectName("PageErrorFrame");
    resize(622, 345);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The picture strip on the left.
    auto* panel1 = new QFrame(this);
    panel1->setObjectName("Panel1");
    panel1->setFixedWidth(177);
    // The "#Panel1" selector limits the gradient to this one widget. A rule without a selector
    // would also apply to its child widgets.
    panel1->setStyleSheet("#Panel1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                          "stop:0 #2f5f9f, stop:1 #9fc4ee); }");
    auto* image2 = platform::ui::NewPlainLabel(panel1);
    image2->setObjectName("Image2");
    image2->setScaledContents(true);
    layout->addWidget(panel1);

    auto* panel2 = new QWidget(this);
    panel2->setObjectName("Panel2");
    SetWhite(panel2);
    auto* right = new QVBoxLayout(panel2);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    // Stretch 1 gives this panel all the width the fixed strip leaves: 622 - 177 = 445 at the
    // initial size.
    layout->addWidget(panel2, 1);

    labCaption_ = platform::ui::NewPlainLabel(ToQ("Тарвелика"_cp), panel2);
    labCaption_->setObjectName("labCaption");
    labCaption_->setFixedHeight(48);
    labCaption_->setFont(DesignFont(kFace, -16, true));
    labCaption_->setContentsMargins(12, 0, 12, 0);
    SetWhite(labCaption_);
    right->addWidget(labCaption_);

    auto* panel4 = new QWidget(panel2);
    panel4->setObjectName("Panel4");
    SetWhite(panel4);
    auto* body = new QVBoxLayout(panel4);
    body->setContentsMargins(12, 8, 12, 12);
    right->addWidget(panel4, 1);

    gbError_ = new QGroupBox(panel4);
    gbError_->setObjectName("gbError");
    gbError_->setFont(DesignFont(kFace, -11, true));
    auto* box = new QGridLayout(gbError_);
    auto* image1 = platform::ui::NewPlainLabel(gbError_);
    image1->setObjectName("Image1");
    image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    image1->setAlignment(Qt::AlignTop);
    // The icon spans rows 0 and 1 of column 0, so the error caption and the additional text stack
    // beside it in column 1.
    box->addWidget(image1, 0, 0, 2, 1);
    labErrCaption_ = NewLabel(gbError_, "labErrCaption", -16, true, "Основной текст критической ошибки"_cp);
    labErrCaption_->setAlignment(Qt::AlignCenter);
    labErrCaption_->setStyleSheet("color: red;");
    box->addWidget(labErrCaption_, 0, 1);
    labAdditionalMainText_ = NewLabel(gbError_, "labAdditionalMainText", -13, false,
                                      "Дополнительный текст критической ошибки"_cp);
    box->addWidget(labAdditionalMainText_, 1, 1);
    // Spare width goes to the text column, and the icon column stays as narrow as its contents.
    box->setColumnStretch(1, 1);
    body->addWidget(gbError_);

    LabAdditionalNextStep_ =
        NewLabel(panel4, "LabAdditionalNextStep", -13, false,
                 "Дополнительный текст к сообщению об ошибки с информацией о предлагаемых дальнейших "
                 "действиях пользователя"_cp);
    body->addWidget(LabAdditionalNextStep_);
    // The trailing stretch takes the spare height, which keeps the group box and the next-step
    // text together at the top.
    body->addStretch(1);
}

// The page does not own these buttons. Either may be null, because ShowError checks each one
// before use; until this is called, ShowError changes just the texts.
void TPageErrorFrame::SetButtons(QPushButton* back, QPushButton* next) {
    btnBack_ = back;
    btnNext_ = next;
}

CQRBAppConfig* TPageErrorFrame::GetConfig() const { return document_->Config(); }

// May be called repeatedly: both branches set the same four texts, so nothing from an earlier
// error stays on the page. Next is disabled in both cases, and Back depends on the kind of error.
void TPageErrorFrame::ShowError(bool critical) {
    if (btnNext_) btnNext_->setEnabled(false);
    // This is a reference to the document's own string, read during this call. A later change to
    // ErrorText does not reach the page until ShowError runs again.
    const std::string& error = document_->ErrorText;
    CLog& log = GetConfig()->GetLog();
    if (critical) {
        // The letter after "страница" is a Latin "c" in both log texts.
        log.WriteFmt("Открыта страница c информацией о критической ошибке [%s]"_cp, {error});
        // For a critical error the error text itself becomes the heading, and the two labels
        // around it get fixed explanations.
        gbError_->setTitle(ToQ(error));
        labErrCaption_->setText(ToQ(error));
        LabAdditionalNextStep_->setText(
            ToQ("Продолжение работы мастера проверки ЭЦП невозможно. Нажмите кнопку \"Закрыть\" для закрытия "
                "приложения. Без установленного средства криптографической защиты информации Вы можете "
                "использовать функционал просмотра и печати документов."_cp));
        labAdditionalMainText_->setText(
            ToQ("На этом компьютере не установлено средство криптографической защиты информации КриптоПро или "
                "VipNet CSP. "_cp));
        if (btnBack_) btnBack_->setEnabled(false);
    } else {
        log.WriteFmt("Открыта страница c информацией об ошибке обработки [%s]"_cp, {error});
        // Here the roles are swapped: the headings are fixed, and the error text goes into the
        // smaller label below them.
        gbError_->setTitle(ToQ("Ошибка обработки"_cp));
        labErrCaption_->setText(ToQ("Ошибка обработки"_cp));
        labAdditionalMainText_->setText(ToQ(error));
        LabAdditionalNextStep_->setText(
            ToQ("Проверка завершена неуспешно. \r\nПроизошло некорректное завершение мастера проверки ЭЦП. "
                "Нажмите кнопку \"Закрыть\" для закрытия приложения либо \"Начать заново\" для проверки другого "
                "набора документов."_cp));
        // Back is enabled explicitly because an earlier critical error may have disabled it.
        if (btnBack_) btnBack_->setEnabled(true);
    }
}
