/*
 * Builds the sandbox in which the form tests run and replaces the program's outward effects with
 * recorders. SetUp installs hooks that append to the fixture's vectors; a test then calls
 * MakeSettings to write the settings and the cache, and MakeForm to create the form over them. The
 * hooks are process-wide and capture the fixture, so TearDown has to remove them.
 */
#include "FormsTestUtil.h"

#include <QCoreApplication>
#include <filesystem>

#include "TempFolder.h"
#include "crypt_platform/TestPki.h"
#include "engine/check/MainQRBActorDoc.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Shell.h"
#include "wizard/QRBWizardDoc.h"

namespace fs = std::filesystem;

// The delay is cleared before the base opening runs, so that the loader does not start with it.
// With a failure text the base is not called at all.
void TestForm::OpenWizardDocument() {
    Document()->BatchCheck()->Verifier()->LoaderDelayMs = 0;
    if (!openFailure.empty()) throw platform::Exception(openFailure);
    TQRBWizardForm::OpenWizardDocument();
}

std::string U8(const QString& text) { return text.toStdString(); }

void FormsTest::SetUp() {
    ConfigTest::SetUp();
    // The returned false is the answer to a question box, so questions are answered No unless a
    // test installs its own recorder.
    platform::ui::SetBoxRecorder([this](const platform::ui::BoxRecord& box) {
        boxes.push_back(box);
        return false;
    });
    platform::ui::InstallMessageBoxSink();
    platform::ui::SetProgramStarter([this](const std::string& program, const std::vector<std::string>& args) {
        started.push_back({program, args});
        return true;
    });
    // dialogAnswer is read when a dialog is requested, so a test may set it at any time before
    // that; left empty, nothing is chosen.
    platform::ui::SetFileDialogAnswerer([this](const platform::ui::FileDialogRequest& request) {
        dialogs.push_back(request);
        return dialogAnswer;
    });
    platform::win::SetEventSinkForTests([this](const platform::win::EventRecord& record) { events.push_back(record); });
}

// The form goes first because it holds a plain pointer to the configuration given to Setup.
void FormsTest::TearDown() {
    form.reset();
    config.reset();
    images.reset();
    platform::ui::SetBoxRecorder(nullptr);
    platform::ui::SetProgramStarter(nullptr);
    platform::ui::SetFileDialogAnswerer(nullptr);
    platform::win::SetEventSinkForTests(nullptr);
    ConfigTest::TearDown();
}

// With the default arguments the file gets "0100=Test CA 1" under [CertLurn]; an empty list leaves
// that section out.
void FormsTest::MakeSettings(const std::vector<std::pair<std::string, std::string>>& lurnRoots,
                             const std::vector<std::string>& crls) {
    std::string ini = "[ZQ]\r\nStandAloneOperation=1\r\nProcessUnzipped=1\r\n";
    if (!lurnRoots.empty()) {
        ini += "[CertLurn]\r\n";
        for (const auto& [serial, name] : lurnRoots) ini += serial + "=" + name + "\r\n";
    }
    ini += "[CertKorvel]\r\n01=Test Root A\r\n";
    WriteIni(ini);
    const fs::path cache = fs::path(SettingsDir()) / "CACHE";
    fs::create_directories(cache / "crt");
    fs::create_directories(cache / "crl");
    for (const char* name : {"root_a.crt", "ca1.crt"})
        fs::copy_file(testpki::Path(name), cache / "crt" / name, fs::copy_options::overwrite_existing);
    for (const std::string& name : crls)
        fs::copy_file(testpki::Path(name), cache / "crl" / name, fs::copy_options::overwrite_existing);
}

TestForm* FormsTest::MakeForm(const std::vector<std::string>& switches, const std::string& openFailure) {
    if (!images) images = std::make_unique<TQRBImagesDM>();
    config = Make(switches);
    form = std::make_unique<TestForm>();
    // Has to be set before Setup, or the opening would not see the failure text.
    form->openFailure = openFailure;
    form->Setup(config.get());
    form->show();
    if (form->Document()->BatchCheck()->Verifier()->IsLoaderRunning())
        form->Document()->BatchCheck()->Verifier()->WaitForLoader();
    return form.get();
}

void FormsTest::ProcessEvents() { QCoreApplication::processEvents(); }

std::string FormsTest::LogText() const {
    return platform::text::Cp1251ToUtf8(TempFolder::ReadFile(config->GetLogFileName()));
}
