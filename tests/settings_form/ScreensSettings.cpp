// Pictures of the settings program's two pages and of the question a refresh
// asks before it adds a new root, over a sandboxed configuration made below the
// output folder: velt_screens_settings <folder>.
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/crypt/Objects.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Application.h"
#include "platform/win/System.h"
#include "settings/MainFormUnit.h"
#include "settings/RootQuestion.h"
#include "settings/VTPropertyTree.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: velt_screens_settings <output folder>\n");
        return 2;
    }
    const fs::path out = fs::absolute(argv[1]);
    const fs::path sandbox = out / "settings_sandbox";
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
    int status = 0;
    {
        TMainForm form;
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

        // The question before a new root goes into the cache (the test PKI's
        // root), pictured while it waits for the answer, then answered "No".
        std::ifstream in(VELT_TEST_PKI_DIR "/root_a.crt", std::ios::binary);
        const std::string der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        platform::crypt::CertRef certificate(platform::crypt::CertCreate(der));
        const RRootCandidate root{platform::crypt::CertDisplayName(certificate.get(), false),
                                  platform::crypt::CertDescribe(certificate.get())};
        bool pictured = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            poll.stop();
            saveWidget(box, "settings_root_question.png");
            pictured = true;
            box->button(QMessageBox::No)->click();
        });
        poll.start();
        CRootQuestion question(&form);
        if (!certificate || question.ConfirmRoot(root) || !pictured) {
            std::fprintf(stderr, "the root question (of the test PKI's root_a.crt) was not pictured and answered\n");
            status = 1;
        }
    }
    fs::remove_all(sandbox);
    return status;
}
