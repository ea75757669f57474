// velt_screens_wizard_pages23 <folder>: pictures of page 2 after a run over the
// bundled sample (build/sample, made when missing), page 3 with a focused
// document, its opened menus, the copy-or-move dialog for copy and for move,
// the count of saved documents, the file-exists question and the boxes of a
// failed delete, copy and move.
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "ScreenCapture.h"
#include "engine/check/CheckResult.h"
#include "engine/check/MainQRBActorDoc.h"
#include "platform/win/LastError.h"
#include "platform/win/System.h"
#include "wizard/FileExistFormUnit.h"
#include "wizard/Page3FrameUnit.h"
#include "wizard/QRBCopyMoveFormUnit.h"
#include "wizard/QRBDocument.h"
#include "wizard/QRBWizardDoc.h"
#include "wizard/tree/QRBDocumentListFrameUnit.h"
#include "wizard_forms/WizardScreens.h"

namespace fs = std::filesystem;
using wizardscreens::Save;

int main(int argc, char** argv) {
    wizardscreens::ScreensProcess process(argc, argv, "velt_screens_wizard_pages23 <folder>");
    if (process.Status() != 0) return process.Status();
    // The sample's documents copied into the sandbox: the run writes protocols
    // beside them.
    const std::string documents = process.Sandbox() + "/documents";
    std::error_code ec;
    fs::copy(wizardscreens::ScreensProcess::Sample() / "documents", documents, fs::copy_options::recursive, ec);
    if (ec) {
        std::fprintf(stderr, "no sample\n");
        return 1;
    }
    const std::string& out = process.Out();
    bool ok = true;
    {
        wizardscreens::WizardSession session;
        TQRBWizardForm* form = session.form.get();
        CQRBAppConfig* config = session.config.get();

        auto entry = std::make_unique<CQRBDocument>(config);
        entry->SetFileName(documents);
        entry->SetIsFolder(true);
        const std::string key = entry->FullPath();
        form->Document()->Selection().AddObject(key, static_cast<TObject*>(entry.release()));

        // Page 2 after the run (the posted run is delivered here).
        form->btnNextClick();
        QCoreApplication::processEvents();
        ok &= form->Page() == 2 && form->Document()->BatchCheck()->ResultCount() > 0;
        ok &= Save(form, out, "wizard_page2_after_run.png");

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
        ok &= Save(form, out, "wizard_page3_focused.png");

        // The result list's context menu at the focused row, and the menus of
        // the three drop-down buttons as they open under their buttons.
        if (chosen) {
            auto* menu = page3->findChild<QMenu*>("pmResults");
            const QPoint at = tree->viewport()->mapToGlobal(tree->visualRect(tree->IndexOf(chosen, 1)).center());
            menu->popup(at);
            ok &= screencapture::SaveWithPopup(form, menu, at, out + "/wizard_page3_menu_results.png");
        }
        for (const auto& [button, menu, name] :
             {std::tuple{"btnFiles", "pmFiles", "/wizard_page3_menu_files.png"},
              std::tuple{"btnSaveReports", "pmBtnSaveReports", "/wizard_page3_menu_save_reports.png"},
              std::tuple{"btnViewReport", "pmBtnViewReport", "/wizard_page3_menu_view_reports.png"}}) {
            auto* pushButton = page3->findChild<QPushButton*>(button);
            page3->OnButtonClick(pushButton);
            // The menu opens with its top left corner at the button's lower left one.
            ok &= screencapture::SaveWithPopup(form, page3->findChild<QMenu*>(menu),
                                               pushButton->mapToGlobal(QPoint(0, pushButton->height())), out + name);
        }

        // The authentic documents copied into a folder of the sandbox: the
        // dialog as the group's action opens it, then the count.
        config->DirDone = process.Sandbox() + "/authentic";
        config->WriteSettings();
        int seen = 0;
        screencapture::WhileModal([&] { page3->actSaveSuccessExecute(); }, [&](QDialog* dialog) {
            if (++seen == 1) {
                ok &= Save(dialog, out, "wizard_copymove_copy.png");
                dialog->accept();
            } else {
                ok &= Save(dialog, out, "wizard_box_saved_documents.png");
            }
        });
        ok &= seen == 2;

        // A file step that failed: the question of each kind.
        for (const auto& [kind, name] : {std::pair{0, "wizard_box_delete_error.png"},
                                         std::pair{1, "wizard_box_copy_error.png"},
                                         std::pair{2, "wizard_box_move_error.png"}}) {
            bool skip = false, stop = false, saved = false;
            const std::string target = documents + "/01_authentic_declaration/declaration.xml";
            screencapture::WhileModal(
                [&] {
                    platform::win::SetLastError(5);  // access denied
                    if (kind == 0) page3->OnDeleteError(nullptr, target, skip, stop);
                    if (kind == 1) page3->OnCopyError(nullptr, target, skip, stop);
                    if (kind == 2) page3->OnMoveError(nullptr, target, skip, stop);
                },
                [&](QDialog* dialog) { saved = Save(dialog, out, name); });
            ok &= saved;
        }

        // The copy-or-move dialog for the authentic group, with a move chosen.
        {
            config->DirDone = documents + "/../authentic";
            TQRBCopyMoveForm dialog(form, config);
            dialog.SetGroup(1);
            dialog.SetMove(true);
            dialog.SetKeepStructure(true);
            dialog.show();
            ok &= Save(&dialog, out, "wizard_copymove.png");
        }
        {
            TFileExistForm dialog(form);
            dialog.SetFileName(documents + "/01_authentic_declaration/a_long_name_of_a_document_in_a_deep_folder_"
                                           "that_wraps_in_the_memo.xml");
            dialog.show();
            ok &= Save(&dialog, out, "wizard_fileexist.png");
        }
    }
    // Started with a package on the command line: page 2 after its run, with
    // the publication date of the root's revocation list in the status line.
    {
        platform::win::SetParams({"VeltZQSignCheckWizard", "/f:" + documents + "/01_authentic_declaration"});
        wizardscreens::WizardSession session;
        TQRBWizardForm* form = session.form.get();
        QCoreApplication::processEvents();
        const CMainQRBActorDoc* batch = form->Document()->BatchCheck();
        ok &= form->Page() == 2 && batch->ResultCount() == 1 && batch->GetResult(0)->GetResultCode2() == 101;
        ok &= Save(form, out, "wizard_page2_command_line.png");
        platform::win::SetParams({"VeltZQSignCheckWizard"});
    }
    return ok ? 0 : 1;
}
