/*
 * Shows one certificate in a modal dialog of three pages: a summary, a list of fields with the
 * chosen value in full, and the issuer chain with its status. The constructor builds the empty
 * widgets first and then fills them from the certificate, which is not kept afterwards. Field rows
 * carry their full text as item data, and the selection handler copies it into the box below. The
 * chain is collected from the certificate upwards and drawn from the top issuer down. Texts from
 * the crypt layer are 1251 with CR LF between lines, and they pass through small helpers that
 * convert them and escape control characters.
 */
#include "wizard/CertViewerUnit.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QPlainTextEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <ctime>
#include <memory>
#include <set>
#include <string>

#include "Velt.Sys.Rtl/Utils.h"
#include "engine/crypt/QRBChainEngine.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "platform/crypt/Objects.h"
#include "platform/crypt/ViewerTexts.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/ui/TreeLines.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/UiText.h"
#include "wizard/QRBCertListFrameUnit.h"
#include "wizard/QRBImagesDMUnit.h"

using namespace platform::text::literals;
using platform::ui::FromQ;
using platform::ui::ToQ;
namespace pc = platform::crypt;

namespace {

// A text of the layer (lines joined with CR LF) as one line for the list;
// a control character left inside a value shows as its escape.
QString OneLine(const std::string& text) {
    // The line breaks are replaced before escaping; the other way round they would themselves show
    // as escapes. "CN=A\r\nO=B" becomes "CN=A, O=B".
    return platform::ui::EscapeControls(ToQ(text).replace(QLatin1String("\r\n"), QLatin1String(", ")));
}

// The same text whole, a line of the layer a line of the field.
QString Lines(const std::string& text) {
    // Splitting comes first, so only a full CR LF starts a new line. A lone CR or LF inside a
    // value stays within its line and is escaped there, so it cannot pass for a line of its own.
    QStringList lines = ToQ(text).split(QLatin1String("\r\n"));
    for (QString& line : lines) line = platform::ui::EscapeControls(line);
    return lines.join(QLatin1Char('\n'));
}

// In this pattern mm is the month and nn the minutes.
QString DateText(TDateTime date) {
    return ToQ(FormatDateTime("dd.mm.yyyy hh:nn:ss", CryptDateToFields(date), RussianFormat));
}

// The certificate's picture as the certificate list shows it.
int ImageOf(CCryptCertificate* certificate) {
    if (auto* qrb = dynamic_cast<CQRBCert*>(certificate)) return CertImageIndex(qrb);
    const TDateTime now = CryptDateFromUnix(static_cast<int64_t>(std::time(nullptr)));
    // For a certificate that is not a CQRBCert the end date alone decides, and the instant of
    // NotAfter already counts as expired.
    return now >= certificate->NotAfter() ? TQRBImagesDM::imgCertExpired : TQRBImagesDM::imgCertValid;
}

// The chain with the dotted lines of a tree.
class TChainTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override {
        // The base class paints first, so the dotted lines end up on top of its branches.
        QTreeWidget::drawBranches(painter, rect, index);
        platform::ui::DrawTreeLines(painter, this, rect, index);
    }
};

// A CQRBCert has a display name of its own; others are named by their subject.
QString NameOf(CCryptCertificate* certificate) {
    if (auto* qrb = dynamic_cast<CQRBCert*>(certificate)) return platform::ui::ToQValue(qrb->GetDisplayName());
    return platform::ui::ToQValue(certificate->SubjectName());
}

}  // namespace

// A null certificate, or one without a context, still gives a complete dialog with its pages left
// empty. The certificate is read only during construction, so no pointer to it outlives this call.
TCertViewerForm::TCertViewerForm(QWidget* owner, CCryptCertificate* certificate) : QDialog(owner) {
    setObjectName("CertViewerForm");
    setWindowTitle(ToQ("Сертификат"_cp));
    resize(680, 480);
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("pcPages");
    layout->addWidget(tabs, 1);

    // General: what the certificate is for, whom it was issued to and by, and when.
    auto* tsGeneral = new QWidget(tabs);
    tsGeneral->setObjectName("tsGeneral");
    auto* general = new QVBoxLayout(tsGeneral);
    auto* labTitle = platform::ui::NewPlainLabel(ToQ("Сведения о сертификате"_cp), tsGeneral);
    labTitle->setObjectName("labTitle");
    QFont bold = labTitle->font();
    bold.setBold(true);
    labTitle->setFont(bold);
    general->addWidget(labTitle);
    auto* labPurposesCaption =
        platform::ui::NewPlainLabel(ToQ("Этот сертификат предназначается для:"_cp), tsGeneral);
    labPurposesCaption->setObjectName("labPurposesCaption");
    general->addWidget(labPurposesCaption);
    labPurposes_ = platform::ui::NewPlainLabel(tsGeneral);
    labPurposes_->setObjectName("labPurposes");
    labPurposes_->setWordWrap(true);
    labPurposes_->setIndent(16);
    general->addWidget(labPurposes_);
    auto* line = new QFrame(tsGeneral);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    general->addWidget(line);
    auto* who = new QGridLayout;
    who->setColumnStretch(1, 1);
    who->setVerticalSpacing(12);
    // Adds a row with a bold caption and an empty value, and returns the value label so that
    // FillGeneral can set it later. Capturing by reference is fine because the lambda is called
    // only inside this constructor.
    auto addRow = [&](int row, const std::string& caption, const char* name) {
        auto* labCaption = platform::ui::NewPlainLabel(ToQ(caption), tsGeneral);
        labCaption->setFont(bold);
        who->addWidget(labCaption, row, 0, Qt::AlignTop);
        auto* value = platform::ui::NewPlainLabel(tsGeneral);
        value->setObjectName(name);
        value->setWordWrap(true);
        // Lets the user select and copy the value with the mouse.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        who->addWidget(value, row, 1);
        return value;
    };
    labIssuedTo_ = addRow(0, "Кому выдан:"_cp, "labIssuedTo");
    labIssuedBy_ = addRow(1, "Кем выдан:"_cp, "labIssuedBy");
    labValidity_ = addRow(2, "Действителен:"_cp, "labValidity");
    general->addLayout(who);
    general->addStretch(1);
    tabs->addTab(tsGeneral, ToQ("Общие"_cp));

    // Fields: the list, and below it the whole value of the chosen field.
    auto* tsFields = new QWidget(tabs);
    tsFields->setObjectName("tsFields");
    auto* fields = new QVBoxLayout(tsFields);
    tvFields_ = new QTreeWidget(tsFields);
    tvFields_->setObjectName("tvFields");
    tvFields_->setColumnCount(2);
    tvFields_->setHeaderLabels({ToQ("Поле"_cp), ToQ("Значение"_cp)});
    tvFields_->setRootIsDecorated(false);
    fields->addWidget(tvFields_, 2);
    memValue_ = new QPlainTextEdit(tsFields);
    memValue_->setObjectName("memValue");
    memValue_->setReadOnly(true);
    fields->addWidget(memValue_, 1);
    // FillFields stores the full text under UserRole in column 1, and this must read the same
    // column and role. The item is null when nothing is current, which clears the box.
    connect(tvFields_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        memValue_->setPlainText(item ? item->data(1, Qt::UserRole).toString() : QString());
    });
    tabs->addTab(tsFields, ToQ("Состав"_cp));

    // Certification path: the chain as a tree with its lines, and what the
    // chain check says of the certificate.
    auto* tsPath = new QWidget(tabs);
    tsPath->setObjectName("tsPath");
    auto* path = new QVBoxLayout(tsPath);
    tvChain_ = new TChainTree(tsPath);
    tvChain_->setObjectName("tvChain");
    tvChain_->setHeaderHidden(true);
    // The image module may be absent; the tree then goes without icons, and FillChain makes the
    // same check.
    if (QRBImagesDM) tvChain_->setIconSize(QSize(QRBImagesDM->ilImages16.Width(), QRBImagesDM->ilImages16.Height()));
    path->addWidget(tvChain_, 1);
    auto* labStatusCaption = platform::ui::NewPlainLabel(ToQ("Состояние сертификата:"_cp), tsPath);
    labStatusCaption->setObjectName("labStatusCaption");
    path->addWidget(labStatusCaption);
    labChainStatus_ = platform::ui::NewPlainLabel(tsPath);
    labChainStatus_->setObjectName("labChainStatus");
    labChainStatus_->setWordWrap(true);
    labChainStatus_->setFrameShape(QFrame::StyledPanel);
    labChainStatus_->setFrameShadow(QFrame::Sunken);
    labChainStatus_->setMargin(6);
    path->addWidget(labChainStatus_);
    tabs->addTab(tsPath, ToQ("Путь сертификации"_cp));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName("btnsClose");
    buttons->button(QDialogButtonBox::Close)->setText(ToQ("Закрыть"_cp));
    // Close has the reject role, so the button box reports it through rejected and not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The fill methods use the certificate's context without checking it, so this test has to stay
    // ahead of them. They also need the widgets created above.
    if (certificate && certificate->HasContext()) {
        FillGeneral(certificate);
        FillFields(certificate);
        FillChain(certificate);
        labChainStatus_->setText(ToQ(ChainStatusText(certificate)));
    }
}

void TCertViewerForm::FillGeneral(CCryptCertificate* certificate) {
    QStringList purposes;
    for (const std::string& purpose : pc::CertPurposes(certificate->CertContext()))
        purposes << QString::fromUtf8("\u2022 ") + platform::ui::ToQValue(purpose);
    // One purpose to a line, each with a bullet; with no purposes the label is empty.
    labPurposes_->setText(purposes.join('\n'));
    // The flag picks whose name is read: false for the subject, true for the issuer.
    labIssuedTo_->setText(platform::ui::ToQValue(pc::CertDisplayName(certificate->CertContext(), false)));
    labIssuedBy_->setText(platform::ui::ToQValue(pc::CertDisplayName(certificate->CertContext(), true)));
    const QString from = ToQ(FormatDateTime("dd.mm.yyyy", CryptDateToFields(certificate->NotBefore()), RussianFormat));
    const QString to = ToQ(FormatDateTime("dd.mm.yyyy", CryptDateToFields(certificate->NotAfter()), RussianFormat));
    labValidity_->setText(ToQ("с "_cp) + from + ToQ(" по "_cp) + to);
}

// Rows appear in the order of the calls below. Plain texts go through addText, which derives both
// the short and the full form from one string; names are added directly because their two forms
// come from different sources.
void TCertViewerForm::FillFields(CCryptCertificate* certificate) {
    // A row shows the value on one line; the field below shows all its lines.
    auto add = [this](const QString& field, const QString& value, const QString& whole) {
        auto* item = new QTreeWidgetItem(tvFields_, {field, value});
        item->setToolTip(1, platform::ui::PlainHint(value));
        item->setData(1, Qt::UserRole, whole);
    };
    auto addText = [&](const std::string& field, const std::string& text) {
        add(ToQ(field), OneLine(text), Lines(text));
    };
    pc::CertContext* context = certificate->CertContext();
    addText("Серийный номер"_cp, certificate->SerialNumber());
    const std::string signature = certificate->SignatureAlgorithm();
    addText("Алгоритм подписи"_cp, pc::AlgorithmDisplayName(signature));
    // The row shows the issuer's one-line DN, while the full value is decoded from the DER name
    // and put on separate lines.
    add(ToQ("Издатель"_cp), platform::ui::ToQValue(certificate->IssuerDN()),
        Lines(pc::NameToDisplayLines(pc::CertIssuerNameDer(context))));
    // The date goes back to 1251 because addText takes text of the layer and converts it again.
    addText("Действителен с"_cp, FromQ(DateText(certificate->NotBefore())));
    addText("Действителен по"_cp, FromQ(DateText(certificate->NotAfter())));
    add(ToQ("Субъект"_cp), platform::ui::ToQValue(certificate->SubjectDN()),
        Lines(pc::NameToDisplayLines(pc::CertSubjectNameDer(context))));
    addText("Открытый ключ"_cp, pc::AlgorithmDisplayName(pc::CertPublicKeyAlgorithm(context)));
    for (const pc::Extension& extension : pc::CertExtensions(context)) {
        // An extension without a known name is listed by its OID, and a critical one gets a
        // suffix: an unnamed critical 1.2.3 appears as "1.2.3, критическое".
        std::string name = pc::ExtensionDisplayName(extension.oid);
        if (name.empty()) name = extension.oid;
        if (extension.critical) name += ", критическое"_cp.Str();
        addText(name, pc::ExtensionDisplayText(extension));
    }
    addText("Отпечаток (SHA-1)"_cp, certificate->Thumbprint());
    // The names are read whole; the values have the rest of the width.
    tvFields_->resizeColumnToContents(0);
}

// Null, or a certificate without a context, gives an empty chain. The pointers are borrowed from
// the certificates, so the result is good only as long as they live.
std::vector<CCryptCertificate*> TCertViewerForm::ChainOf(CCryptCertificate* certificate) {
    std::vector<CCryptCertificate*> chain;
    std::set<CCryptCertificate*> seen;
    // The insert fails for a certificate already visited, and that ends the walk. If A names B as
    // issuer and B names A, the steps are A, B, then A again, which is refused, leaving {A, B}.
    // Without the set this would never end.
    for (CCryptCertificate* at = certificate; at && at->HasContext() && seen.insert(at).second;) {
        chain.push_back(at);
        CCryptCertificate* next = nullptr;
        // A BestParent wins over the candidates. A CQRBCert without one is not finished yet: it
        // falls through to the candidate branch if it is also a chain certificate.
        if (auto* qrb = dynamic_cast<CQRBCert*>(at); qrb && qrb->BestParent) {
            next = qrb->BestParent;
        } else if (auto* chained = dynamic_cast<CCryptChainCertificate*>(at);
                   chained && !chained->SelfSigned && chained->CandidateCount() > 0) {
            // The first candidate is taken without comparing it with the others. Self-signed
            // certificates do not get here, so they end the chain unless a BestParent was set.
            next = chained->Candidate(0);
        }
        at = next;
    }
    return chain;
}

void TCertViewerForm::FillChain(CCryptCertificate* certificate) {
    const std::vector<CCryptCertificate*> chain = ChainOf(certificate);
    QTreeWidgetItem* parent = nullptr;
    // ChainOf puts the certificate first, but a tree has to start at its root, so the vector is
    // read backwards. For {user, CA, root} the root becomes the top item, CA its child and user
    // the child of CA.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        QTreeWidgetItem* item =
            parent ? new QTreeWidgetItem(parent, {NameOf(*it)}) : new QTreeWidgetItem(tvChain_, {NameOf(*it)});
        item->setToolTip(0, platform::ui::PlainHint(platform::ui::ToQValue((*it)->SubjectDN())));
        if (QRBImagesDM) item->setIcon(0, QRBImagesDM->ilImages16.Icon(ImageOf(*it)));
        parent = item;
    }
    tvChain_->expandAll();
    // After the loop parent is the last item made, the certificate being viewed, so that one is
    // selected. It is null only for an empty chain.
    if (parent) tvChain_->setCurrentItem(parent);
}

// The validity check uses the clock at the time of the call. The text is set once, when the dialog
// is built, and does not change while it stays open.
std::string TCertViewerForm::ChainStatusText(CCryptCertificate* certificate) {
    const TDateTime now = CryptDateFromUnix(static_cast<int64_t>(std::time(nullptr)));
    switch (CQRBCryptManager3Doc::GetChainState(dynamic_cast<CQRBCert*>(certificate), now)) {
        case CQRBCryptManager3Doc::csValid: return "Этот сертификат действителен."_cp;
        case CQRBCryptManager3Doc::csRevoked: return "Этот сертификат или один из сертификатов его цепочки отозван."_cp;
        case CQRBCryptManager3Doc::csOutsideValidity:
            return "Срок действия этого сертификата или одного из сертификатов его цепочки истёк или ещё не наступил."_cp;
        case CQRBCryptManager3Doc::csNoTrustedRoot:
            // Leaves the switch for the text at the end, which also serves any state not listed
            // here, so the function returns a message in every case.
            break;
    }
    return "Не удалось построить цепочку сертификатов до доверенного корневого сертификата."_cp;
}

void CCryptUITool::ShowCertificate(QWidget* owner, CCryptCertificate* certificate) {
    // The viewer lives on the stack and exec blocks until it is closed, so its widgets are gone
    // when this returns.
    TCertViewerForm viewer(owner, certificate);
    viewer.exec();
}
