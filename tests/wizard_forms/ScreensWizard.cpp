// velt_screens_wizard <folder>: pictures of every page the wizard reaches on
// the bundled sample (build/sample, made when missing): page 1, the processing
// error page 100, the About box and, from a second run of this program
// without the GOST provider, the critical error page 101.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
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
#include "platform/text/CodePage.h"
#include "platform/ui/Application.h"
#include "platform/win/System.h"
#include "wizard/AboutFormUnit.h"
#include "wizard/QRBImagesDMUnit.h"
#include "wizard/QRBWizardDoc.h"
#include "wizard/QRBWizardFormUnit.h"

namespace fs = std::filesystem;

namespace {

bool Save(QWidget* widget, const std::string& folder, const char* name) {
    const std::string path = folder + "/" + name;
    const bool saved = widget->grab().save(QString::fromStdString(path), "PNG");
    std::printf("%s %s\n", saved ? "wrote" : "could not write", path.c_str());
    return saved;
}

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

// The sample's settings folder copied into the sandbox, so the pictures'
// runs leave the sample's own log alone. The sample is made when missing.
bool CopySampleSettings(const std::string& sandbox) {
    const fs::path sample = fs::path(VELT_BUILD_DIR) / "sample";
    if (!fs::exists(sample / "data" / "ZQ" / "ZQ.ini")) {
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

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: velt_screens_wizard <folder> [--no-provider]\n");
        return 2;
    }
    const std::string out = fs::absolute(argv[1]).string();
    const bool noProvider = argc > 2 && std::string(argv[2]) == "--no-provider";
    if (noProvider) ::setenv("VELT_DISABLE_GOST", "1", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    fs::create_directories(out);

    QTemporaryDir sandbox;
    if (!sandbox.isValid()) return 1;
    SetSandboxEnvironment(sandbox.path().toStdString());
    platform::ui::Application app(argc, argv);
    SetMainThreadPoster([](std::function<void()> task) { platform::ui::PostToMainThread(std::move(task)); });
    if (!CopySampleSettings(sandbox.path().toStdString())) {
        std::fprintf(stderr, "no sample settings\n");
        return 1;
    }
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

        if (noProvider) {
            ok &= form->Page() == TQRBWizardForm::kPageCriticalError;
            ok &= Save(form.get(), out, "wizard_page101_critical_error.png");
        } else {
            ok &= Save(form.get(), out, "wizard_page1.png");

            // A run that failed, as page 2 reports it.
            form->Document()->ErrorText = platform::text::Utf8ToCp1251(
                "Ошибка при обработке: [Ни одного подходящего пакета либо документа для обработки не найдено]");
            TQRBWizardForm::PostMessage(config->Owner, TQRBWizardForm::kWmProcessingError);
            QCoreApplication::processEvents();
            ok &= form->Page() == TQRBWizardForm::kPageProcessingError;
            ok &= Save(form.get(), out, "wizard_page100_processing_error.png");

            TAboutForm about(form.get(), config->ProductName, config->ProductVersion);
            about.show();
            QCoreApplication::processEvents();
            ok &= Save(&about, out, "wizard_about.png");
        }
        form.reset();
    }
    SetMainThreadPoster(nullptr);
    if (!noProvider) {
        // The critical page needs a process that never had the provider.
        ok &= QProcess::execute(QCoreApplication::applicationFilePath(),
                                {QString::fromStdString(out), "--no-provider"}) == 0;
    }
    return ok ? 0 : 1;
}
