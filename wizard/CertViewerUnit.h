// The certificate viewer of the wizard: a dialog "Сертификат" with the
// certificate's fields (subject, issuer, serial number, validity, thumbprint,
// the extensions) and its chain up to the top issuer the store knows.
#pragma once

#include <QDialog>
#include <vector>

class QTreeWidget;
class CCryptCertificate;

class TCertViewerForm : public QDialog {
public:
    TCertViewerForm(QWidget* owner, CCryptCertificate* certificate);

    QTreeWidget* Fields() const { return tvFields_; }
    QTreeWidget* Chain() const { return tvChain_; }

    // The certificate first, then its issuers upwards: the best trusted parent
    // where trust was propagated, else the first issuer candidate; a circle of
    // cross-certified issuers ends where it closes.
    static std::vector<CCryptCertificate*> ChainOf(CCryptCertificate* certificate);

private:
    void FillFields(CCryptCertificate* certificate);
    void FillChain(CCryptCertificate* certificate);

    QTreeWidget* tvFields_ = nullptr;
    QTreeWidget* tvChain_ = nullptr;
};

class CCryptUITool {
public:
    CCryptUITool() = delete;
    // Shows the viewer modally over the owner; nothing is returned.
    static void ShowCertificate(QWidget* owner, CCryptCertificate* certificate);
};
