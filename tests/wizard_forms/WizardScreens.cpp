#include "wizard_forms/WizardScreens.h"

#include <QCoreApplication>
#include <QProcess>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "Velt.Sys/SimpleThread.h"
#include "engine/check/MainQRBActorDoc.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/win/System.h"
#include "wizard/QRBWizardDoc.h"

namespace fs = std::filesystem;

namespace wizardscreens {

namespace {

// The sandbox's folders for the configuration and the lock, set before the
// application object reads any of them.
void SetSandboxEnvironment(const std::string& sandbox) {
    std::error_code ec;
    fs::create_directories(fs::path(sandbox) / "run", ec);
    fs::permissions(fs::path(sandbox) / "run", fs::perms::owner_all, fs::perm_options::replace, ec);
    for (const auto& [name, sub] : {std::pair{"XDG_DATA_HOME", "data"}, std::pair{"TMP", "tmp"},
                                    std::pair{"VELT_REGISTRY_DIR", "reg"}, std::pair{"XDG_RUNTIME_DIR", "run"}})
        ::setenv(name, (sandbox + "/" + sub).c_str(), 1);
}

// The sample's settings folder copied into the sandbox, so the pictures' runs
// leave the sample's own log alone. The sample is made when missing.
bool CopySampleSettings(const fs::path& sample, const std::string& sandbox) {
    if (!fs::exists(sample / "data" / "ZQ" / "ZQ.ini") || !fs::exists(sample / "documents")) {
        const int made = QProcess::execute("bash", {QString(VELT_SOURCE_DIR) + "/scripts/make_sample.sh",
                                                    QString::fromStdString(sample.string())});
        if (made != 0) return false;
    }
    std::error_code ec;
    fs::create_directories(fs::path(sandbox) / "data", ec);
    fs::copy(sample / "data" / "ZQ", fs::path(sandbox) / "data" / "ZQ", fs::copy_options::recursive, ec);
    return !ec;
}

}  // namespace

bool Save(QWidget* widget, const std::string& folder, const char* name) {
    QCoreApplication::processEvents();
    const std::string path = folder + "/" + name;
    const bool saved = widget->grab().save(QString::fromStdString(path), "PNG");
    std::printf("%s %s\n", saved ? "wrote" : "could not write", path.c_str());
    return saved;
}

ScreensProcess::ScreensProcess(int& argc, char** argv, const char* usage) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s\n", usage);
        status_ = 2;
        return;
    }
    out_ = fs::absolute(argv[1]).string();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    fs::create_directories(out_);
    if (!sandbox_.isValid()) {
        status_ = 1;
        return;
    }
    SetSandboxEnvironment(Sandbox());
    app_ = std::make_unique<platform::ui::Application>(argc, argv);
    // The common library's boxes are shown as the program shows them.
    platform::ui::InstallMessageBoxSink();
    SetMainThreadPoster([](std::function<void()> task) { platform::ui::PostToMainThread(std::move(task)); });
    if (!CopySampleSettings(Sample(), Sandbox())) {
        std::fprintf(stderr, "no sample\n");
        status_ = 1;
        return;
    }
    platform::win::SetParams({"VeltZQSignCheckWizard"});
}

ScreensProcess::~ScreensProcess() {
    if (app_) SetMainThreadPoster(nullptr);
}

fs::path ScreensProcess::Sample() { return fs::path(VELT_BUILD_DIR) / "sample"; }

WizardSession::WizardSession() : config(std::make_unique<CQRBAppConfig>()), form(std::make_unique<TQRBWizardForm>()) {
    form->Setup(config.get());
    form->show();
    CQRBCryptManager3Doc* verifier = Verifier();
    if (verifier->IsLoaderRunning()) verifier->WaitForLoader();
    QCoreApplication::processEvents();
}

// The form goes first: it holds the configuration and the image module.
WizardSession::~WizardSession() { form.reset(); }

CQRBCryptManager3Doc* WizardSession::Verifier() const { return form->Document()->BatchCheck()->Verifier(); }

}  // namespace wizardscreens
