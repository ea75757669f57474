// Pictures of the settings program's two pages, its running edits, the
// question before a folder is cleared, the boxes of the certificate update
// (the update's outcomes scripted) and the question a refresh asks before it
// adds a new root (also for a root with a forged name), over a sandboxed
// configuration made below the output folder: velt_screens_settings <folder>;
// with "--no-provider" as the second argument, the form with its warning that
// no GOST provider is installed.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QImage>
#include <QTabWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "ScreenCapture.h"
#include "crypt_platform/MadeCert.h"
#include "platform/crypt/Objects.h"
#include "platform/text/CodePage.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/Application.h"
#include "platform/win/System.h"
#include "settings/MainFormUnit.h"
#include "settings/RootQuestion.h"
#include "settings/VTPropertyTree.h"

namespace fs = std::filesystem;

namespace {

// The update's outcomes as the pictures need them: nothing is downloaded.
struct UpdateOutcome {
    bool roots = true;
};

class ScriptedUpdate : public ICertUpdate {
public:
    explicit ScriptedUpdate(const UpdateOutcome& outcome) : outcome_(outcome) {}
    bool InstallRootCertsFromUrls(const std::string&) override { return outcome_.roots; }
    bool InstallCrlsFromUrls(const std::string&) override { return true; }
    bool InstallCertListsFromUrls(const std::string&) override { return true; }
    void RefreshAllCrls() override {}
    std::string FailureText() const override {
        return outcome_.roots ? std::string() : "http://lurn.test.invalid/root.crt: 404";
    }
    std::string CrlRefreshSummary() const override {
        return platform::text::Utf8ToCp1251("Списки отозванных обновлены");
    }

private:
    UpdateOutcome outcome_;
};

class ScreensForm : public TMainForm {
public:
    UpdateOutcome outcome;

protected:
    std::unique_ptr<ICertUpdate> CreateCertUpdate() override { return std::make_unique<ScriptedUpdate>(outcome); }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: velt_screens_settings <output folder> [--no-provider]\n");
        return 2;
    }
    const bool noProvider = argc > 2 && std::string(argv[2]) == "--no-provider";
    if (noProvider) setenv("VELT_DISABLE_GOST", "1", 1);
    const fs::path out = fs::absolute(argv[1]);
    const fs::path sandbox = out / (noProvider ? "settings_sandbox_no_provider" : "settings_sandbox");
    fs::remove_all(sandbox);
    fs::create_directories(sandbox / "data" / "ZQ");
    fs::create_directories(sandbox / "run");
    fs::permissions(sandbox / "run", fs::perms::owner_all, fs::perm_options::replace);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_DATA_HOME", (sandbox / "data").c_str(), 1);
    setenv("TMP", (sandbox / "temp").c_str(), 1);
    setenv("VELT_REGISTRY_DIR", (sandbox / "reg").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (sandbox / "run").c_str(), 1);
    {
        const std::string work = (sandbox / "work").string() + "/";
        std::ofstream ini(sandbox / "data" / "ZQ" / "ZQ.ini", std::ios::binary);
        ini << "[ZQ]\r\nWorkDir=" << work << "\r\nDirDone=" << work
            << platform::text::Utf8ToCp1251("Подлинные/") << "\r\nDirError=" << work << "error/\r\n"
            << "ProcessUnzipped=1\r\nReportLevel=2\r\nStandAloneOperation=0\r\nCheckOnView=1\r\n";
    }
    platform::win::SetCommandLine(1, argv);
    platform::ui::Application app(argc, argv);
    platform::ui::InstallMessageBoxSink();
    int status = 0;
    if (noProvider) {
        // The form logs its end when it goes, so the sandbox goes after it.
        {
            TMainForm form;
            form.show();
            QApplication::processEvents();
            const fs::path file = out / "settings_no_provider.png";
            status = form.grab().save(QString::fromStdString(file.string())) ? 0 : 1;
            std::printf("%s\n", file.c_str());
        }
        fs::remove_all(sandbox);
        return status;
    }
    {
        ScreensForm form;
        form.show();
        QApplication::processEvents();
        auto* pages = form.findChild<QTabWidget*>("pcMain");
        const auto saveWidget = [&](QWidget* widget, const char* name) {
            const fs::path file = out / name;
            if (!widget->grab().save(QString::fromStdString(file.string()))) {
                std::fprintf(stderr, "cannot write %s\n", file.c_str());
                status = 1;
            } else {
                std::printf("%s\n", file.c_str());
            }
        };
        const auto save = [&](const char* name) { saveWidget(&form, name); };
        const char* names[] = {"settings_check_module.png", "settings_view_module.png"};
        for (int page = 0; page < 2; ++page) {
            pages->setCurrentIndex(page);
            QApplication::processEvents();
            save(names[page]);
        }
        // Running edits on page 1: the folder's "..." button, then the drop-down list.
        pages->setCurrentIndex(0);
        CVTPropertyTree* grid = form.Grid1();
        grid->setCurrentIndex(grid->OptionIndex(platform::text::Utf8ToCp1251("Неподлинные")));
        grid->EditFocused();
        QApplication::processEvents();
        save("settings_edit_folder.png");
        grid->EndEditNode();
        grid->setCurrentIndex(grid->OptionIndex(platform::text::Utf8ToCp1251("Информация о результатах проверки")));
        grid->EditFocused();
        QApplication::processEvents();
        save("settings_edit_list.png");
        grid->CancelEditNode();

        // The question before a new root goes into the cache, pictured while it
        // waits for the answer, then answered "No": for the test PKI's root,
        // and for a look-alike root whose name carries a line break, the
        // genuine root's thumbprint as a line of its own and 80 blank lines.
        const auto pictureQuestion = [&](const std::string& der, const char* name) {
            platform::crypt::CertRef certificate(platform::crypt::CertCreate(der));
            bool pictured = false, answer = true;
            if (certificate) {
                const RRootCandidate root{platform::crypt::CertDisplayName(certificate.get(), false),
                                          platform::crypt::CertDescribe(certificate.get())};
                CRootQuestion question(&form);
                screencapture::WhileModal([&] { answer = question.ConfirmRoot(root); }, [&](QDialog* box) {
                    auto* no = box->findChild<QPushButton*>("btnNo");
                    if (box->objectName() != "questionBox" || no == nullptr) return;
                    saveWidget(box, name);
                    pictured = true;
                    no->click();
                });
            }
            if (!pictured || answer) {
                std::fprintf(stderr, "the root question for %s was not pictured and answered\n", name);
                status = 1;
            }
        };
        std::ifstream in(VELT_TEST_PKI_DIR "/root_a.crt", std::ios::binary);
        const std::string genuine((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        pictureQuestion(genuine, "settings_root_question.png");
        platform::crypt::CertRef genuineCertificate(platform::crypt::CertCreate(genuine));
        std::string forged = "Test Root A\r\nОтпечаток SHA-1: " +
                             (genuineCertificate ? platform::crypt::CertDescribe(genuineCertificate.get()).sha1 : "");
        for (int i = 0; i < 80; ++i) forged += "\r\n";
        pictureQuestion(madecert::SelfSignedCa(forged), "settings_root_question_forged.png");
        // The boxes: each picture is of the first modal window the action opens.
        const auto saveBox = [&](const char* name, const std::function<void()>& action) {
            bool saved = false;
            screencapture::WhileModal(action, [&](QDialog* box) {
                const fs::path file = out / name;
                saved = saved || box->grab().save(QString::fromStdString(file.string()));
                std::printf("%s\n", file.c_str());
            });
            if (!saved) {
                std::fprintf(stderr, "no box for %s\n", name);
                status = 1;
            }
        };
        // Delete on a folder option asks first.
        grid->setFocus();
        grid->setCurrentIndex(grid->OptionIndex(platform::text::Utf8ToCp1251("Неподлинные")));
        saveBox("settings_box_clear_value.png", [&] {
            QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QApplication::sendEvent(grid, &del);
        });
        auto* update = form.findChild<QPushButton*>("btnCertCrl");
        form.outcome.roots = false;
        saveBox("settings_box_root_failed.png", [&] { update->click(); });
        form.outcome.roots = true;
        saveBox("settings_box_updated.png", [&] { update->click(); });
        // The right button with Ctrl and Alt refreshes every list.
        saveBox("settings_box_crls_refreshed.png", [&] { form.btnCertCrlMouseDown(Qt::RightButton, Qt::ControlModifier | Qt::AltModifier); });
    }
    fs::remove_all(sandbox);
    // The warning needs a process that never had the provider.
    if (QProcess::execute(QCoreApplication::applicationFilePath(),
                          {QString::fromStdString(out.string()), "--no-provider"}) != 0)
        status = 1;
    return status;
}
