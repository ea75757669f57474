// What the wizard's screens programs share: the process set up over a sandbox
// with the bundled sample's settings (build/sample, made when missing), the
// main form shown with its store loaded, and the writing of a picture.
#pragma once

#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <string>

#include "Velt.Sys/QRBAppConfig.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "platform/ui/Application.h"
#include "wizard/QRBImagesDMUnit.h"
#include "wizard/QRBWizardFormUnit.h"

class QWidget;

namespace wizardscreens {

// Writes the widget's picture to <folder>/<name> once pending events are
// handled, and says on stdout whether it did.
bool Save(QWidget* widget, const std::string& folder, const char* name);

// A screens program's process, set up in this order: the output folder of the
// first argument (made, absolute), the offscreen platform, a sandbox for the
// settings, temporary files, registry and lock, the application object with
// the main-thread poster, the sample (made when missing) with its settings
// folder copied into the sandbox, and the wizard's program name. Status() is
// 0 when all of it succeeded, else the exit code (2 usage, 1 other) with the
// reason on stderr.
class ScreensProcess {
public:
    ScreensProcess(int& argc, char** argv, const char* usage);
    ~ScreensProcess();
    ScreensProcess(const ScreensProcess&) = delete;
    ScreensProcess& operator=(const ScreensProcess&) = delete;

    int Status() const { return status_; }
    const std::string& Out() const { return out_; }
    std::string Sandbox() const { return sandbox_.path().toStdString(); }
    static std::filesystem::path Sample();

private:
    int status_ = 0;
    std::string out_;
    QTemporaryDir sandbox_;
    std::unique_ptr<platform::ui::Application> app_;
};

// The wizard's main form over the sandbox's configuration, shown, with the
// verifier's loader finished and the events it posted handled.
struct WizardSession {
    WizardSession();
    ~WizardSession();
    CQRBCryptManager3Doc* Verifier() const;

    TQRBImagesDM images;
    std::unique_ptr<CQRBAppConfig> config;
    std::unique_ptr<TQRBWizardForm> form;
};

}  // namespace wizardscreens
