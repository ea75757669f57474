// The certificate viewer of the wizard: a dialog "Сертификат" with a general
// page (purposes, issued to, issued by, validity), the certificate's fields
// (serial number, algorithms, issuer, validity, subject, public key, the
// extensions decoded, thumbprint) and its chain up to the top issuer the store
// knows, with what the chain check says of it.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QTreeWidget;
class CCryptCertificate;

class TCertViewerForm : public QDialog {
public:
    TCertViewerForm(QWidget* owner, CCryptCertificate* certificate);

    QTreeWidget* Fields() const { return tvFields_; }
    QTreeWidget* Chain() const { return tvChain_; }
    QPlainTextEdit* Value() const { return memValue_; }
    QLabel* Purposes() const { return labPurposes_; }
    QLabel* IssuedTo() const { return labIssuedTo_; }
    QLabel* IssuedBy() const { return labIssuedBy_; }
    QLabel* Validity() const { return labValidity_; }
    QLabel* ChainStatus() const { return labChainStatus_; }

    // The certificate first, then its issuers upwards: the best trusted parent
    // where trust was propagated, else the first issuer candidate; a circle of
    // cross-certified issuers ends where it closes.
    static std::vector<CCryptCertificate*> ChainOf(CCryptCertificate* certificate);
    // The path page's status line: whether the chain check finds the
    // certificate's chain valid now, and if not, why (1251).
    static std::string ChainStatusText(CCryptCertificate* certificate);

private:
    void FillGeneral(CCryptCertificate* certificate);
    void FillFields(CCryptCertificate* certificate);
    void FillChain(CCryptCertificate* certificate);

    QLabel* labPurposes_ = nullptr;
    QLabel* labIssuedTo_ = nullptr;
    QLabel* labIssuedBy_ = nullptr;
    QLabel* labValidity_ = nullptr;
    QTreeWidget* tvFields_ = nullptr;
    QPlainTextEdit* memValue_ = nullptr;
    QTreeWidget* tvChain_ = nullptr;
    QLabel* labChainStatus_ = nullptr;
};

class CCryptUITool {
public:
    CCryptUITool() = delete;
    // Shows the viewer modally over the owner; nothing is returned.
    static void ShowCertificate(QWidget* owner, CCryptCertificate* certificate);
};
