// velt_screens_wizard_page1 <folder>: pictures of page 1 with a selection, the
// document browser in a folder of the bundled sample (build/sample, made when
// missing), the certificate list over the sample's cache and the certificate
// viewer.
#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Velt.Sys.Rtl/StrArray.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "Velt.Sys/SimpleThread.h"
#include "engine/check/MainQRBActorDoc.h"
#include "engine/crypt/QRBChainEngine.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "platform/ui/Application.h"
#include "platform/win/System.h"
#include "wizard/CertViewerUnit.h"
#include "wizard/Page1FrameUnit.h"
#include "wizard/QRBBrowserFormUnit.h"
#include "wizard/QRBBrowserFrameUnit.h"
#include "wizard/QRBCertListFormUnit.h"
#include "wizard/QRBCertListFrameUnit.h"
#include "wizard/QRBImagesDMUnit.h"
#include "wizard/QRBWizardDoc.h"
#include "wizard/QRBWizardFormUnit.h"
#include "wizard/tree/QRBDocumentListFrameUnit.h"

namespace fs = std::filesystem;

namespace {

bool Save(QWidget* widget, const std::string& folder, const char* name) {
    QCoreApplication::processEvents();
    const std::string path = folder + "/" + name;
    const bool saved = widget->grab().save(QString::fromStdString(path), "PNG");
    std::printf("%s %s\n", saved ? "wrote" : "could not write", path.c_str());
    return saved;
}

void SetSandboxEnvironment(const std::string& sandbox) {
    std::error_code ec;
    fs::create_directories(fs::path(sandbox) / "run", ec);
    fs::permissions(fs::path(sandbox) / "run", fs::perms::owner_all, fs::perm_options::replace, ec);
    for (const auto& [name, sub] : {std::pair{"XDG_DATA_HOME", "data"}, std::pair{"TMP", "tmp"},
                                    std::pair{"VELT_REGISTRY_DIR", "reg"}, std::pair{"XDG_RUNTIME_DIR", "run"}})
        ::setenv(name, (sandbox + "/" + sub).c_str(), 1);
}

// The sample's settings folder copied into the sandbox, so these runs leave
// the sample's own log alone. The sample is made when missing.
bool CopySampleSettings(const fs::path& sample, const std::string& sandbox) {
    if (!fs::exists(sample / "data" / "ZQ" / "ZQ.ini") || !fs::exists(sample / "documents")) {
        const int made = QProcess::execute("bash", {QString(VELT_SOURCE_DIR) + "/scripts/make_sample.sh",
                                                    QString::fromStdString(sample.string())});
        if (made != 0) return false;
    }
    std::error_code ec;
    fs::create_directories(fs::path(sandbox) / "data", ec);
    fs::copy(sample / "data" / "ZQ", fs::path(sandbox) / "data" / "ZQ", fs::copy_options::recursive, ec);
    // More of the sample's certificates for the list's picture: signers in
    // each state, and one whose issuer is absent (shown under a placeholder).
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
    if (argc < 2) {
        std::fprintf(stderr, "usage: velt_screens_wizard_page1 <folder>\n");
        return 2;
    }
    const std::string out = fs::absolute(argv[1]).string();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    fs::create_directories(out);

    QTemporaryDir sandbox;
    if (!sandbox.isValid()) return 1;
    SetSandboxEnvironment(sandbox.path().toStdString());
    platform::ui::Application app(argc, argv);
    SetMainThreadPoster([](std::function<void()> task) { platform::ui::PostToMainThread(std::move(task)); });
    const fs::path sample = fs::path(VELT_BUILD_DIR) / "sample";
    if (!CopySampleSettings(sample, sandbox.path().toStdString())) {
        std::fprintf(stderr, "no sample\n");
        return 1;
    }
    const std::string documents = (sample / "documents").string();
    platform::win::SetParams({"VeltZQSignCheckWizard"});
    bool ok = true;
    {
        TQRBImagesDM images;
        auto config = std::make_unique<CQRBAppConfig>();
        auto form = std::make_unique<TQRBWizardForm>();
        form->Setup(config.get());
        form->show();
        CQRBCryptManager3Doc* verifier = form->Document()->BatchCheck()->Verifier();
        if (verifier->IsLoaderRunning()) verifier->WaitForLoader();
        QCoreApplication::processEvents();

        // The browser in the sample's zip folder, its package focused.
        {
            TQRBBrowserForm browser(form.get(), config.get());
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
        ok &= Save(form.get(), out, "wizard_page1_selection.png");

        // The certificate list over the sample's cache, and the viewer of a signer.
        {
            TQRBCertListForm list(form.get(), verifier);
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
        form.reset();
    }
    SetMainThreadPoster(nullptr);
    return ok ? 0 : 1;
}
