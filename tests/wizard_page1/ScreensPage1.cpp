// velt_screens_wizard_page1 <folder>: pictures of page 1 with a selection and
// its two menus, the document browser in folders of the bundled sample
// (build/sample, made when missing) with a loaded package and with one that
// failed to load, the certificate list over the sample's cache with the box of
// an installation, and the certificate viewer's three pages.
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <fstream>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ScreenCapture.h"
#include "Velt.Sys.Rtl/StrArray.h"
#include "platform/ui/OpenFilesDialog.h"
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
            // A package that is no archive: red in the list, its error in red below.
            ok &= browser.Frame()->ShellTree()->SetPath(documents + "/07_not_a_zip");
            SelectFirstPackage(browser.Frame()->ListFrame());
            // Focused but not selected, so that the row shows its red text.
            browser.Frame()->ListFrame()->Tree()->selectionModel()->clearSelection();
            ok &= Save(&browser, out, "wizard_browser_failed_package.png");
            ok &= browser.Frame()->ShellTree()->SetPath(documents + "/03_authentic_zip");
            SelectFirstPackage(browser.Frame()->ListFrame());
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
        {
            // The list's context menu over its first row, and the menu of "Удалить".
            CVirtualTree* tree = page1->findChild<TQRBDocumentListFrame*>()->Tree();
            auto* menu = page1->findChild<QMenu*>("mnuFiles");
            const QPoint at = tree->viewport()->mapToGlobal(tree->visualRect(tree->model()->index(1, 1)).center());
            menu->popup(at);
            ok &= screencapture::SaveWithPopup(form, menu, at, out + "/wizard_page1_menu_files.png");
            auto* btnDelete = page1->findChild<QPushButton*>("btnDelete");
            page1->DropDownButtonMenu(btnDelete);
            ok &= screencapture::SaveWithPopup(form, page1->findChild<QMenu*>("pmBtnDel"),
                                               btnDelete->mapToGlobal(QPoint(0, btnDelete->height())),
                                               out + "/wizard_page1_menu_delete.png");
        }

        // The certificate list over the sample's cache, and the viewer of a signer.
        {
            TQRBCertListForm list(form, verifier);
            list.Reload();
            list.resize(900, 300);
            list.Frame()->Tree()->expandAll();
            list.show();
            ok &= list.Frame()->Tree()->NodeCount() > 0;
            ok &= Save(&list, out, "wizard_certlist.png");

            // Installing a file that is no certificate: the box with the counts and the error.
            const std::string bad = process.Sandbox() + "/not_a_certificate.crt";
            std::ofstream(bad) << "no certificate";
            platform::ui::SetOpenFilesAnswerer([&](const platform::ui::FileDialogRequest&) {
                return std::optional<std::vector<std::string>>({bad});
            });
            bool installed = false;
            screencapture::WhileModal([&] { list.btnAddClick(); },
                                      [&](QDialog* box) { installed = Save(box, out, "wizard_certlist_installed.png"); });
            platform::ui::SetOpenFilesAnswerer(nullptr);
            ok &= installed;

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
                auto* pages = viewer.findChild<QTabWidget*>("pcPages");
                ok &= Save(&viewer, out, "wizard_certviewer_general.png");
                // The fields with the subject chosen: its attributes below the list.
                pages->setCurrentIndex(1);
                for (int i = 0; i < viewer.Fields()->topLevelItemCount(); ++i)
                    if (viewer.Fields()->topLevelItem(i)->text(0) == QString::fromUtf8("Субъект"))
                        viewer.Fields()->setCurrentItem(viewer.Fields()->topLevelItem(i));
                ok &= Save(&viewer, out, "wizard_certviewer.png");
                // The extensions scrolled into view, key usage chosen.
                for (int i = 0; i < viewer.Fields()->topLevelItemCount(); ++i)
                    if (viewer.Fields()->topLevelItem(i)->text(0).startsWith(QString::fromUtf8("Основные ограничения")))
                        viewer.Fields()->setCurrentItem(viewer.Fields()->topLevelItem(i));
                viewer.Fields()->scrollToItem(viewer.Fields()->currentItem());
                ok &= Save(&viewer, out, "wizard_certviewer_extensions.png");
                pages->setCurrentIndex(2);
                ok &= Save(&viewer, out, "wizard_certviewer_path.png");
            }
        }
    }
    return ok ? 0 : 1;
}
