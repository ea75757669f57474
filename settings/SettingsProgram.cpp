/*
 * Sets up the application object, the message box sink and the exception backstop before the form
 * exists, then runs the event loop over the form.
 */
#include "settings/SettingsProgram.h"

#include <memory>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/QRBExceptionProcess.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/UiText.h"
#include "settings/MainFormUnit.h"

int RunSettingsProgram(int argc, char** argv) {
    std::unique_ptr<platform::ui::Application> app;
    if (QCoreApplication::instance() == nullptr) app = std::make_unique<platform::ui::Application>(argc, argv);
    // The application's title is the product-line name (the form's caption is its own).
    QApplication::setApplicationName(platform::ui::ToQ(kEventSourceName));
    platform::ui::InstallMessageBoxSink();
    platform::ui::SetExceptionBackstop([](const std::exception& e) { HandleApplicationException(nullptr, e); });

    std::unique_ptr<TMainForm> form;
    try {
        form = std::make_unique<TMainForm>();
    } catch (const std::exception& e) {
        HandleApplicationException(nullptr, e);
        // No loop has started yet, so a form that fails to build is reported once and ends the run
        // with -1.
        return -1;
    }
    form->show();
    QApplication::exec();
    // Destroyed while the application object still lives, which widgets require.
    form.reset();
    return 0;
}
