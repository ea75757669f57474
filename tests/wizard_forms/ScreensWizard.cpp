// velt_screens_wizard <folder>: pictures of every page the wizard reaches on
// the bundled sample (build/sample, made when missing): page 1, the opened
// menus of the main form, the download-error question, the boxes of a missing
// manual and of a second instance, the processing error page 100, the About
// box; from a second run of this program without the GOST provider, the
// critical error page 101; from a third without the authority's root
// certificate in the cache, the red status line.
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/check/MainQRBActorDoc.h"
#include "platform/text/CodePage.h"
#include "ScreenCapture.h"
#include "wizard/AboutFormUnit.h"
#include "wizard/QRBDownloadErrorFormUnit.h"
#include "wizard/QRBWizardDoc.h"
#include "wizard_forms/WizardScreens.h"

using wizardscreens::Save;

namespace {

// The menu of the menu bar opened, pictured over the form.
bool SaveMenu(QMainWindow* form, const char* menuName, const std::string& path) {
    auto* menu = form->findChild<QMenu*>(menuName);
    if (!menu) return false;
    QMenuBar* bar = form->menuBar();
    const QPoint at = bar->mapToGlobal(bar->actionGeometry(menu->menuAction()).bottomLeft());
    menu->popup(at);
    return screencapture::SaveWithPopup(form, menu, at, path);
}

// The picture of the first modal window the call opens.
bool SaveModal(const std::function<void()>& call, const std::string& out, const char* name) {
    bool saved = false;
    screencapture::WhileModal(call, [&](QDialog* dialog) { saved = saved || Save(dialog, out, name); });
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    const bool noProvider = argc > 2 && std::string(argv[2]) == "--no-provider";
    const bool noRoot = argc > 2 && std::string(argv[2]) == "--no-root";
    if (noProvider) ::setenv("VELT_DISABLE_GOST", "1", 1);
    wizardscreens::ScreensProcess process(argc, argv, "velt_screens_wizard <folder> [--no-provider|--no-root]");
    if (process.Status() != 0) return process.Status();
    const std::string& out = process.Out();
    bool ok = true;
    if (noRoot) {
        // The cache without the authority's certificates: the status line says
        // in red that there is no root certificate.
        std::error_code ec;
        std::filesystem::remove_all(process.Sandbox() + "/data/ZQ/CACHE/crt", ec);
        wizardscreens::WizardSession session;
        return Save(session.form.get(), out, "wizard_status_no_root.png") ? 0 : 1;
    }
    {
        wizardscreens::WizardSession session;
        TQRBWizardForm* form = session.form.get();
        CQRBAppConfig* config = session.config.get();

        if (noProvider) {
            ok &= form->Page() == TQRBWizardForm::kPageCriticalError;
            ok &= Save(form, out, "wizard_page101_critical_error.png");
        } else {
            ok &= Save(form, out, "wizard_page1.png");
            ok &= SaveMenu(form, "mnuFile", out + "/wizard_menu_file.png");
            ok &= SaveMenu(form, "mnuHelp", out + "/wizard_menu_help.png");

            // The one question of a run: downloads failed.
            ok &= SaveModal([&] { TQRBDownloadErrorForm::Execute(form); }, out, "wizard_download_error.png");
            // The manual is not installed.
            ok &= SaveModal([&] { form->actHelpOpenExecute(); }, out, "wizard_box_no_manual.png");
            // A second instance: this process holds the instance lock, so a
            // second test of it is refused.
            CheckSingleInstance();
            ok &= SaveModal([] { CheckSingleInstance(); }, out, "wizard_box_second_instance.png");

            // A run that failed, as page 2 reports it.
            form->Document()->ErrorText = platform::text::Utf8ToCp1251(
                "Ошибка при обработке: [Ни одного подходящего пакета либо документа для обработки не найдено]");
            TQRBWizardForm::PostMessage(config->Owner, TQRBWizardForm::kWmProcessingError);
            QCoreApplication::processEvents();
            ok &= form->Page() == TQRBWizardForm::kPageProcessingError;
            ok &= Save(form, out, "wizard_page100_processing_error.png");

            TAboutForm about(form, config->ProductName, config->ProductVersion);
            about.show();
            QCoreApplication::processEvents();
            ok &= Save(&about, out, "wizard_about.png");
        }
    }
    if (!noProvider) {
        // The critical page needs a process that never had the provider.
        for (const char* mode : {"--no-provider", "--no-root"})
            ok &= QProcess::execute(QCoreApplication::applicationFilePath(), {QString::fromStdString(out), mode}) == 0;
    }
    return ok ? 0 : 1;
}
