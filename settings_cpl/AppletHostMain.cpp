// VeltZQAppletHost: shows the settings applet's item like the desktop's
// control panel does and lets the applet start the settings program.
//   VeltZQAppletHost [applet library]
// Without an argument the library is looked for beside the program and beside
// the project's shared libraries (the installed tree's private library folder,
// the build tree's "lib").
#include <QApplication>
#include <QMessageBox>

#include "Velt.Sys.Rtl/Utils.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Application.h"
#include "platform/ui/PlainText.h"
#include "platform/win/Files.h"
#include "platform/win/System.h"
#include "settings_cpl/AppletHost.h"
#include "settings_cpl/AppletHostForm.h"

namespace {

constexpr const char* kLibrary = "libVeltZQSettingsCPL.so";

std::string FindLibrary() {
    const std::string program = platform::win::GetProgramFileName();
    const std::string folder = program.substr(0, program.rfind('/') + 1);
    for (const std::string& candidate : {CombinePath(folder, kLibrary), CombinePath(platform::win::GetLibraryFolder(), kLibrary)})
        if (platform::win::FileExists(candidate)) return candidate;
    return CombinePath(folder, kLibrary);
}

}  // namespace

int main(int argc, char** argv) {
    platform::ui::Application application(argc, argv);
    platform::win::SetCommandLine(argc, argv);
    const std::string library = platform::win::ParamCount() >= 1 ? platform::win::ParamStr(1) : FindLibrary();
    CAppletHost host;
    if (!host.Load(library)) {
        QMessageBox box(QMessageBox::Critical, QString::fromUtf8("Ошибка"),
                        QString::fromUtf8("Не удалось загрузить апплет [%1]: [%2]")
                            .arg(platform::ui::ToQValue(library), platform::ui::ToQValue(host.Error())),
                        QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 1;
    }
    int status = 0;
    {
        TAppletHostForm form(host);
        form.show();
        status = application.exec();
    }
    host.Unload();
    return status;
}
