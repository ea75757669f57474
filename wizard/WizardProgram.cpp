/*
 * Reads the silent switch before the configuration exists, because even an early refusal or a
 * failed configuration has to be reported in the right place: the event log for a silent run, a
 * box for a run with windows. After that both kinds of run share one path: create the
 * configuration, log the start, run, log the end, free the configuration. RunWizardProgram owns
 * the configuration and lends it as a plain pointer to RunSilent or RunWindows, so neither may
 * keep it past its return.
 */
#include "wizard/WizardProgram.h"

#include <memory>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/QRBExceptionProcess.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "Velt.Sys/SimpleThread.h"
#include "engine/check/MainConsoleActor.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/UiText.h"
#include "platform/win/MessageBox.h"
#include "wizard/QRBImagesDMUnit.h"
#include "wizard/QRBWizardFormUnit.h"

using namespace platform::text::literals;

namespace {

constexpr uint32_t kProgramEventId = 0;

void LogStart(CQRBAppConfig& config) {
    CLog& log = config.GetLog();
    log.WriteFmt("Приложение %s %s (модуль проверки ЭЦП) запущено"_cp, {config.ProductName, config.ProductVersion});
    log.WriteFmt("Версия приложения: %s"_cp, {config.FileVersion});
    log.WriteFmt("Версия ОС: %s"_cp, {GetWindowsVersion()});
    config.LogSettings();
}

// A log that cannot be written at the end is ignored, so it does not change the exit code of a
// finished run.
void LogEnd(CQRBAppConfig& config) {
    try {
        config.GetLog().Write("Приложение "_cp + config.ProductName + " (модуль проверки ЭЦП) завершено"_cp);
    } catch (...) {
    }
}

// Freeing the configuration empties the temporary folder; its failure is no
// reason to end otherwise.
void FreeConfig(std::unique_ptr<CQRBAppConfig>& config) {
    try {
        config.reset();
    } catch (...) {
        (void)config.release();
    }
}

// The command-line driver once, as the console checker runs it, without a
// console: its results reach the caller through files and the exit code.
int RunSilent(CQRBAppConfig* config) {
    try {
        std::unique_ptr<CMainConsoleActor> driver(new CMainConsoleActor(config));
        try {
            driver->Run();
        } catch (const std::exception& e) {
            // An exception from the run goes to the driver itself. The outer handler, which sets
            // the code to -1, gets what the constructor, OnDocError or Destroy throws.
            driver->OnDocError(e);
        }
        // Ownership is given up before Destroy, so the unique_ptr does not delete the object as
        // well. If OnDocError throws, this line is skipped and the unique_ptr deletes the driver.
        driver.release()->Destroy();
    } catch (const std::exception& e) {
        ReportEventError(ExceptionMessage(e), kEventSourceName, kProgramEventId, 0);
        SetProcessExitCode(-1);
    }
    return GetProcessExitCode();
}

int RunWindows(CQRBAppConfig* config) {
    QApplication::setApplicationName(platform::ui::ToQ(config->ProductName));
    // Declared before the form is made and destroyed on return, so the images outlive the form
    // deleted below.
    TQRBImagesDM images;
    auto* form = new TQRBWizardForm();
    form->Setup(config);
    form->show();
    QApplication::exec();
    try {
        delete form;
    } catch (const std::exception& e) {
        try {
            config->GetLog().WriteFmt("Exception: [%s]", {ExceptionMessage(e)});
        } catch (...) {
        }
    }
    return 0;
}

}  // namespace

bool SilentSwitchGiven() {
    std::string value;
    return GetSwitchValue("s:", "-/", value, true) && value != "0";
}

void InstallWindowServices() {
    platform::ui::InstallMessageBoxSink();
    platform::ui::SetExceptionBackstop([](const std::exception& e) { HandleApplicationException(nullptr, e); });
    SetMainThreadPoster([](std::function<void()> task) { platform::ui::PostToMainThread(std::move(task)); });
}

int RunWizardProgram(int argc, char** argv) {
    const bool silent = SilentSwitchGiven();
    std::unique_ptr<platform::ui::Application> app;
    if (silent) {
        // Nobody would see a box: the refusal goes to the event log instead.
        platform::win::SetMessageBoxSink([](void*, const std::string& text, const std::string&, platform::win::BoxIcon) {
            ReportEventError(text, kEventSourceName, kProgramEventId, 0);
        });
        if (!CheckSingleInstance()) return kSecondSilentInstanceExit;
    } else {
        // Declared ahead of the configuration, so on return it is destroyed after it. It stays
        // empty when the process already has an application object.
        if (QCoreApplication::instance() == nullptr) app = std::make_unique<platform::ui::Application>(argc, argv);
        InstallWindowServices();
        if (!CheckSingleInstance()) return 0;
    }

    std::unique_ptr<CQRBAppConfig> config;
    try {
        config = std::make_unique<CQRBAppConfig>();
    } catch (const std::exception& e) {
        // The log belongs to the configuration that just failed to build, so the event log takes
        // the message.
        ReportEventError(ExceptionMessage(e), kEventSourceName, kProgramEventId, 0);
        if (!silent) ShowExceptionMessage(e);
        return -1;
    }
    LogStart(*config);

    int exitCode = 0;
    // RunWindows needs the application object created above, so this flag has to agree with the
    // local one read from the raw parameters.
    if (config->Silent) {
        exitCode = RunSilent(config.get());
    } else {
        exitCode = RunWindows(config.get());
    }
    // Has to come before FreeConfig, since the log is reached through the configuration.
    LogEnd(*config);
    FreeConfig(config);
    // Withdrawn while the application object still exists; that object goes when this function
    // returns.
    if (!silent) SetMainThreadPoster(nullptr);
    return exitCode;
}
