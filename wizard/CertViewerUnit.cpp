#include "wizard/CertViewerUnit.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>
#include <set>
#include <string>

#include "Velt.Sys.Rtl/Utils.h"
#include "engine/crypt/QRBChainEngine.h"
#include "platform/crypt/Objects.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/ui/UiText.h"

using namespace platform::text::literals;
using platform::ui::ToQ;
namespace pc = platform::crypt;

namespace {

struct KnownExtension {
    const char* oid;
    const char* name;
};
const KnownExtension kExtensions[] = {
    {"2.5.29.14", "Идентификатор ключа субъекта"},
    {"2.5.29.35", "Идентификатор ключа центра сертификатов"},
    {"2.5.29.15", "Использование ключа"},
    {"2.5.29.16", "Период использования закрытого ключа"},
    {"2.5.29.17", "Альтернативное имя субъекта"},
    {"2.5.29.19", "Основные ограничения"},
    {"2.5.29.31", "Точки распространения списков отзыва"},
    {"2.5.29.32", "Политики сертификата"},
    {"2.5.29.37", "Улучшенный ключ"},
    {"1.3.6.1.5.5.7.1.1", "Доступ к информации о центрах сертификации"},
    {"1.2.643.100.111", "Средство электронной подписи владельца"},
    {"1.2.643.100.112", "Средства электронной подписи и УЦ издателя"},
};

QString ExtensionName(const std::string& oid) {
    for (const KnownExtension& known : kExtensions)
        if (oid == known.oid) return QString::fromUtf8(known.name) + " (" + QString::fromStdString(oid) + ")";
    return QString::fromStdString(oid);
}

QString Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    QString text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (i) text += ' ';
        text += QChar(digits[b >> 4]);
        text += QChar(digits[b & 15]);
    }
    return text;
}

// The extension's value as a reader wants it: addresses and key identifiers
// decoded, the rest as bytes.
QString ExtensionValue(const pc::Extension& extension) {
    std::string keyId;
    if (extension.oid == "2.5.29.14" && pc::DecodeSubjectKeyId(extension.value, keyId)) return Hex(keyId);
    if (extension.oid == "2.5.29.35" && pc::DecodeAuthorityKeyId(extension.value, keyId)) return Hex(keyId);
    if (extension.oid == "2.5.29.31") {
        std::vector<pc::DistributionPoint> points;
        if (pc::DecodeCrlDistributionPoints(extension.value, points)) {
            QStringList urls;
            for (const pc::DistributionPoint& point : points)
                for (const pc::GeneralName& name : point.fullName)
                    if (name.choice == 7) urls << ToQ(name.text);
            if (!urls.isEmpty()) return urls.join("; ");
        }
    }
    if (extension.oid == "1.3.6.1.5.5.7.1.1") {
        std::vector<pc::AccessDescription> access;
        if (pc::DecodeAuthorityInfoAccess(extension.value, access)) {
            QStringList urls;
            for (const pc::AccessDescription& item : access)
                if (item.location.choice == 7) urls << ToQ(item.location.text);
            if (!urls.isEmpty()) return urls.join("; ");
        }
    }
    if (extension.oid == "2.5.29.32") {
        std::vector<std::string> policies;
        if (pc::DecodeCertificatePolicies(extension.value, policies)) {
            QStringList list;
            for (const std::string& policy : policies) list << QString::fromStdString(policy);
            return list.join("; ");
        }
    }
    return Hex(extension.value);
}

QString DateText(TDateTime date) {
    return ToQ(FormatDateTime("dd.mm.yyyy hh:nn:ss", CryptDateToFields(date), RussianFormat));
}

QString NameOf(CCryptCertificate* certificate) {
    if (auto* qrb = dynamic_cast<CQRBCert*>(certificate)) return ToQ(qrb->GetDisplayName());
    return ToQ(certificate->SubjectName());
}

}  // namespace

TCertViewerForm::TCertViewerForm(QWidget* owner, CCryptCertificate* certificate) : QDialog(owner) {
    setObjectName("CertViewerForm");
    setWindowTitle(ToQ("Сертификат"_cp));
    resize(680, 440);
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("pcPages");
    layout->addWidget(tabs, 1);

    tvFields_ = new QTreeWidget(tabs);
    tvFields_->setObjectName("tvFields");
    tvFields_->setColumnCount(2);
    tvFields_->setHeaderLabels({ToQ("Поле"_cp), ToQ("Значение"_cp)});
    tvFields_->setRootIsDecorated(false);
    tvFields_->setWordWrap(true);
    tvFields_->header()->resizeSection(0, 300);
    tabs->addTab(tvFields_, ToQ("Состав"_cp));

    tvChain_ = new QTreeWidget(tabs);
    tvChain_->setObjectName("tvChain");
    tvChain_->setHeaderHidden(true);
    tabs->addTab(tvChain_, ToQ("Путь сертификации"_cp));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName("btnsClose");
    buttons->button(QDialogButtonBox::Close)->setText(ToQ("Закрыть"_cp));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    if (certificate && certificate->HasContext()) {
        FillFields(certificate);
        FillChain(certificate);
    }
}

void TCertViewerForm::FillFields(CCryptCertificate* certificate) {
    auto add = [this](const QString& field, const QString& value) {
        auto* item = new QTreeWidgetItem(tvFields_, {field, value});
        item->setToolTip(1, value);
    };
    add(ToQ("Субъект"_cp), ToQ(certificate->SubjectDN()));
    add(ToQ("Издатель"_cp), ToQ(certificate->IssuerDN()));
    add(ToQ("Серийный номер"_cp), QString::fromStdString(certificate->SerialNumber()));
    add(ToQ("Действителен с"_cp), DateText(certificate->NotBefore()));
    add(ToQ("Действителен по"_cp), DateText(certificate->NotAfter()));
    add(ToQ("Отпечаток (SHA-1)"_cp), QString::fromStdString(certificate->Thumbprint()));
    add(ToQ("Алгоритм подписи"_cp), QString::fromStdString(certificate->SignatureAlgorithm()));
    for (const pc::Extension& extension : pc::CertExtensions(certificate->CertContext())) {
        QString name = ExtensionName(extension.oid);
        if (extension.critical) name += ToQ(", критическое"_cp);
        add(name, ExtensionValue(extension));
    }
}

std::vector<CCryptCertificate*> TCertViewerForm::ChainOf(CCryptCertificate* certificate) {
    std::vector<CCryptCertificate*> chain;
    std::set<CCryptCertificate*> seen;
    for (CCryptCertificate* at = certificate; at && at->HasContext() && seen.insert(at).second;) {
        chain.push_back(at);
        CCryptCertificate* next = nullptr;
        if (auto* qrb = dynamic_cast<CQRBCert*>(at); qrb && qrb->BestParent) {
            next = qrb->BestParent;
        } else if (auto* chained = dynamic_cast<CCryptChainCertificate*>(at);
                   chained && !chained->SelfSigned && chained->CandidateCount() > 0) {
            next = chained->Candidate(0);
        }
        at = next;
    }
    return chain;
}

void TCertViewerForm::FillChain(CCryptCertificate* certificate) {
    const std::vector<CCryptCertificate*> chain = ChainOf(certificate);
    QTreeWidgetItem* parent = nullptr;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        QTreeWidgetItem* item =
            parent ? new QTreeWidgetItem(parent, {NameOf(*it)}) : new QTreeWidgetItem(tvChain_, {NameOf(*it)});
        item->setToolTip(0, ToQ((*it)->SubjectDN()));
        parent = item;
    }
    tvChain_->expandAll();
    if (parent) tvChain_->setCurrentItem(parent);
}

void CCryptUITool::ShowCertificate(QWidget* owner, CCryptCertificate* certificate) {
    TCertViewerForm viewer(owner, certificate);
    viewer.exec();
}
