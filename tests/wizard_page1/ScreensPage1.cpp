// velt_screens_wizard_page1 <folder>: pictures of page 1 with a selection, the
// document browser in a folder of the bundled sample (build/sample, made when
// missing), the certificate list over the sample's cache and the certificate
// viewer.
#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Velt.Sys.Rtl/StrArray.h"
#include "engine/crypt/QRBChainEngine.h"
#include "wizard/CertViewerUnit.h"
#include "wizard/Page1FrameUnit.h"
#include "wizard/QRBBrowserFormUnit.h"
#include "wizard/QRBBrowserFrameUnit.h"
#include "wizard/QRBCertListFormUnit.h"
#include "wizard/QRBCertListFrameUnit.h"
#include "wizard/QRBWizardDoc.h"
#include "wizard/tree/QRBDocumentListFrameUnit.h"
#include "wizard_forms/WizardScreens.h"

namespace fs = std::filesystem;
using wizardscreens::Save;

namespace {

// More of the sample's certificates for the list's picture: signers in each
// state, and one whose issuer is absent (shown under a placeholder).
bool CopyMoreCertificates(const fs::path& sample, const std::string& sandbox) {
    std::error_code ec;
    for (const char* name : {"signer.crt", "signer_revoked.crt", "signer_expired.crt", "cross_y_by_x.crt"})
        fs::copy_file(sample / "pki" / name, fs::path(sandbox) / "data" / "ZQ" / "CACHE" / "crt" / name,
                      fs::copy_options::overwrite_existing, ec);
    return !ec;
}

// Selects the list's first row whose entry is not a folder.
void SelectFirstPackage(TQRBDocumentListFrame* list) {
    CVirtualTree* tree = list->Tree();
    tree->ForEachNode([&](TVirtualNode* node) {
        CQRBDocument* entry = DocumentOf(node->object);
        if (!entry || entry->IsFolder()) return true;
        tree->selectionModel()->setCurrentIndex(tree->IndexOf(node),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return false;
    });
}

}  // namespace

int main(int argc, char** argv) {
    wizardscreens::ScreensProcess process(argc, argv, "velt_screens_wizard_page1 <folder>");
    if (process.Status() != 0) return process.Status();
    const fs::path sample = wizardscreens::ScreensProcess::Sample();
    if (!CopyMoreCertificates(sample, process.Sandbox())) {
        std::fprintf(stderr, "no sample\n");
        return 1;
    }
    const std::string& out = process.Out();
    const std::string documents = (sample / "documents").string();
    bool ok = true;
    {
        wizardscreens::WizardSession session;
        TQRBWizardForm* form = session.form.get();
        CQRBAppConfig* config = session.config.get();
        CQRBCryptManager3Doc* verifier = session.Verifier();

        // The browser in the sample's zip folder, its package focused.
        {
            TQRBBrowserForm browser(form, config);
            browser.show();
            ok &= browser.Frame()->ShellTree()->SetPath(documents + "/03_authentic_zip");
            SelectFirstPackage(browser.Frame()->ListFrame());
            ok &= Save(&browser, out, "wizard_browser.png");
            // The package, then the documents folder from the tree, go into the selection.
            browser.Frame()->AddSelection(form->Document()->Selection());
            ok &= browser.Frame()->ShellTree()->SetPath(documents + "/01_authentic_declaration");
            SelectFirstPackage(browser.Frame()->ListFrame());
            browser.Frame()->AddSelection(form->Document()->Selection());
            ok &= browser.Frame()->ShellTree()->SetPath(documents);
            browser.Frame()->SetFolderTreeFocused(true);
            browser.Frame()->AddSelection(form->Document()->Selection());
        }
        auto* page1 = form->findChild<TPage1Frame*>("Page1Frame");
        page1->RefreshList();
        ok &= form->Document()->Selection().Count() == 3;
        ok &= Save(form, out, "wizard_page1_selection.png");

        // The certificate list over the sample's cache, and the viewer of a signer.
        {
            TQRBCertListForm list(form, verifier);
            list.Reload();
            list.resize(900, 300);
            list.Frame()->Tree()->expandAll();
            list.show();
            ok &= list.Frame()->Tree()->NodeCount() > 0;
            ok &= Save(&list, out, "wizard_certlist.png");

            CCryptCollection* certificates = verifier->Certificates();
            CQRBCert* deepest = nullptr;
            size_t depth = 0;
            for (int32_t i = 0; i < certificates->Count(); ++i) {
                auto* certificate = static_cast<CQRBCert*>(certificates->Item(i));
                const size_t length = TCertViewerForm::ChainOf(certificate).size();
                if (length > depth) {
                    depth = length;
                    deepest = certificate;
                }
            }
            if (deepest) {
                TCertViewerForm viewer(&list, deepest);
                viewer.show();
                ok &= Save(&viewer, out, "wizard_certviewer.png");
            }
        }
    }
    return ok ? 0 : 1;
}
