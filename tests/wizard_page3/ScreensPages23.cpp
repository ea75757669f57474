// velt_screens_wizard_pages23 <folder>: pictures of page 2 after a run over the
// bundled sample (build/sample, made when missing), page 3 with a focused
// document, the copy-or-move dialog and the file-exists question.
#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Velt.Sys/QRBAppConfig.h"
#include "Velt.Sys/SimpleThread.h"
#include "engine/check/MainQRBActorDoc.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "platform/ui/Application.h"
#include "platform/win/System.h"
#include "wizard/FileExistFormUnit.h"
#include "wizard/Page3FrameUnit.h"
#include "wizard/QRBCopyMoveFormUnit.h"
#include "wizard/QRBDocument.h"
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

// The sample's settings and documents copied into the sandbox (the run writes
// protocols beside the documents). The sample is made when missing.
bool CopySample(const fs::path& sample, const std::string& sandbox) {
    if (!fs::exists(sample / "data" / "ZQ" / "ZQ.ini") || !fs::exists(sample / "documents")) {
        const int made = QProcess::execute("bash", {QString(VELT_SOURCE_DIR) + "/scripts/make_sample.sh",
                                                    QString::fromStdString(sample.string())});
        if (made != 0) return false;
    }
    std::error_code ec;
    fs::create_directories(fs::path(sandbox) / "data", ec);
    fs::copy(sample / "data" / "ZQ", fs::path(sandbox) / "data" / "ZQ", fs::copy_options::recursive, ec);
    fs::copy(sample / "documents", fs::path(sandbox) / "documents", fs::copy_options::recursive, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: velt_screens_wizard_pages23 <folder>\n");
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
    if (!CopySample(fs::path(VELT_BUILD_DIR) / "sample", sandbox.path().toStdString())) {
        std::fprintf(stderr, "no sample\n");
        return 1;
    }
    const std::string documents = sandbox.path().toStdString() + "/documents";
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

        auto entry = std::make_unique<CQRBDocument>(config.get());
        entry->SetFileName(documents);
        entry->SetIsFolder(true);
        const std::string key = entry->FullPath();
        form->Document()->Selection().AddObject(key, static_cast<TObject*>(entry.release()));

        // Page 2 after the run (the posted run is delivered here).
        form->btnNextClick();
        QCoreApplication::processEvents();
        ok &= form->Page() == 2 && form->Document()->BatchCheck()->ResultCount() > 0;
        ok &= Save(form.get(), out, "wizard_page2_after_run.png");

        // Page 3 with a document that failed the check focused.
        form->btnNextClick();
        auto* page3 = form->findChild<TPage3Frame*>("Page3Frame");
        CVirtualTree* tree = page3->ListFrame()->Tree();
        TVirtualNode* chosen = nullptr;
        tree->ForEachNode([&](TVirtualNode* node) {
            CQRBDocument* document = DocumentOf(node->object);
            if (document && document->FullPath().find("04_document_changed") != std::string::npos) chosen = node;
            return chosen == nullptr;
        });
        if (chosen)
            tree->selectionModel()->setCurrentIndex(tree->IndexOf(chosen),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ok &= form->Page() == 3 && chosen != nullptr;
        ok &= Save(form.get(), out, "wizard_page3_focused.png");

        // The copy-or-move dialog for the authentic group, with a move chosen.
        {
            config->DirDone = documents + "/../authentic";
            TQRBCopyMoveForm dialog(form.get(), config.get());
            dialog.SetGroup(1);
            dialog.SetMove(true);
            dialog.SetKeepStructure(true);
            dialog.show();
            ok &= Save(&dialog, out, "wizard_copymove.png");
        }
        {
            TFileExistForm dialog(form.get());
            dialog.SetFileName(documents + "/01_authentic_declaration/a_long_name_of_a_document_in_a_deep_folder_"
                                           "that_wraps_in_the_memo.xml");
            dialog.show();
            ok &= Save(&dialog, out, "wizard_fileexist.png");
        }
        form.reset();
    }
    SetMainThreadPoster(nullptr);
    return ok ? 0 : 1;
}
