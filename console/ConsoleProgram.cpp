#include "console/ConsoleProgram.h"

#include <memory>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "engine/check/MainConsoleActor.h"
#include "platform/text/Format.h"

namespace {

constexpr uint32_t kFatalEventId = 0;

// Event log, exit code -1 and the console line; the line is written also when
// silent, and a console that cannot take it changes nothing.
void ReportFatal(const std::exception& e) {
    const std::string message = ExceptionMessage(e);
    ReportEventError(message, kEventSourceName, kFatalEventId, 0);
    SetProcessExitCode(-1);
    try {
        WriteConsoleText(FormatEscaped("FATAL ERROR: %s", {message}));
    } catch (...) {
    }
}

}  // namespace

int RunConsoleProgram(const ConsoleDriverFactory& createDriver) {
    // Creating the configuration lies outside the guarded block; here its failure
    // ends the run the same way as a fatal error, instead of aborting the process.
    std::unique_ptr<CQRBAppConfig> config;
    try {
        config = std::make_unique<CQRBAppConfig>();
    } catch (const std::exception& e) {
        ReportFatal(e);
        return GetProcessExitCode();
    }

    try {
        std::unique_ptr<CMainConsoleActor> driver(createDriver ? createDriver(config.get())
                                                               : new CMainConsoleActor(config.get()));
        try {
            driver->Run();
        } catch (const std::exception& e) {
            driver->OnDocError(e);
        }
        // Freeing prints the final result; its failure is the block's to report.
        driver.release()->Destroy();
    } catch (const std::exception& e) {
        ReportFatal(e);
    }

    config.reset();
    return GetProcessExitCode();
}
