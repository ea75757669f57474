// velt_screens_wizard <folder>: pictures of every page the wizard reaches on
// the bundled sample (build/sample, made when missing): page 1, the processing
// error page 100, the About box and, from a second run of this program
// without the GOST provider, the critical error page 101.
#include <QCoreApplication>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/check/MainQRBActorDoc.h"
#include "platform/text/CodePage.h"
#include "wizard/AboutFormUnit.h"
#include "wizard/QRBWizardDoc.h"
#include "wizard_forms/WizardScreens.h"

using wizardscreens::Save;

int main(int argc, char** argv) {
    const bool noProvider = argc > 2 && std::string(argv[2]) == "--no-provider";
    if (noProvider) ::setenv("VELT_DISABLE_GOST", "1", 1);
    wizardscreens::ScreensProcess process(argc, argv, "velt_screens_wizard <folder> [--no-provider]");
    if (process.Status() != 0) return process.Status();
    const std::string& out = process.Out();
    bool ok = true;
    {
        wizardscreens::WizardSession session;
        TQRBWizardForm* form = session.form.get();
        CQRBAppConfig* config = session.config.get();

        if (noProvider) {
            ok &= form->Page() == TQRBWizardForm::kPageCriticalError;
            ok &= Save(form, out, "wizard_page101_critical_error.png");
        } else {
            ok &= Save(form, out, "wizard_page1.png");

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
        ok &= QProcess::execute(QCoreApplication::applicationFilePath(),
                                {QString::fromStdString(out), "--no-provider"}) == 0;
    }
    return ok ? 0 : 1;
}
