// The dialog "Сертификаты": the verifier's loaded certificates as a tree under
// the issuers they were linked through, placeholders for issuers the store
// lacks, install of certificate and revocation-list files into the cache (and
// into the loaded store), reload, and the certificate viewer on double click.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

class QPushButton;
class CCryptCollection;
class CQRBAppConfig;
class CQRBCert;
class CQRBCryptManager3Doc;
class CStrArray;
class TQRBCertListFrame;

class TQRBCertListForm : public QDialog {
public:
    // Creates the dialog, reloads it, shows it modally and frees it.
    static void Execute(QWidget* owner, CQRBCryptManager3Doc* verifier);

    TQRBCertListForm(QWidget* owner, CQRBCryptManager3Doc* verifier);
    // Stores the layouts; errors on the way are logged and passed over.
    ~TQRBCertListForm() override;

    // Waits for a running loader, then the filter and the tree anew.
    void Reload();
    // The lines of "Root.txt" when it has any.
    void LoadFilter();
    void FillTree();
    // The viewer for the first selected certificate with a context.
    void ShowCertificate();
    void btnAddClick();
    void btnRefreshClick();
    void panButtonsDblClick();

    TQRBCertListFrame* Frame() const { return frame_; }
    // The placeholders of the issuers the store lacks (owned by the dialog).
    CCryptCollection* Placeholders() const { return placeholders_.get(); }
    // The placeholder for the issuer's display name; made (and put at the top
    // level of the tree) the first time it is asked for.
    CQRBCert* PlaceholderFor(const std::string& displayName, const std::string& distinguishedName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CQRBAppConfig* config_;
    CQRBCryptManager3Doc* verifier_;
    TQRBCertListFrame* frame_ = nullptr;
    std::unique_ptr<CCryptCollection> placeholders_;
    std::unique_ptr<CStrArray> filter_;
    QWidget* panButtons_ = nullptr;
};
