// velt_screens_applet <output folder>: writes applet_host.png, the host's
// window with the settings applet's item, and the boxes of the item opened on
// a machine where the document workstation is not registered, and on one
// whose install folder lacks the settings program (applet_box_no_registry.png,
// applet_box_no_program.png).
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <QListWidget>
#include <QPixmap>
#include <QString>

#include <cstdio>

#include "ScreenCapture.h"
#include "platform/ui/Application.h"
#include "platform/win/Registry.h"
#include "settings_cpl/AppletHost.h"
#include "settings_cpl/AppletHostForm.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // A machine of its own: an empty registry, settings and temporary folders.
    QTemporaryDir machine;
    for (const char* name : {"VELT_REGISTRY_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMP"})
        setenv(name, (machine.path().toStdString() + "/" + name).c_str(), 1);
    platform::ui::Application application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: velt_screens_applet <output folder>\n");
        return 2;
    }
    CAppletHost host;
    if (!host.Load(VELT_APPLET_LIBRARY)) {
        std::fprintf(stderr, "the applet did not load: %s\n", host.Error().c_str());
        return 1;
    }
    bool saved = false;
    {
        TAppletHostForm form(host);
        form.show();
        application.processEvents();
        const QString file = QString::fromLocal8Bit(argv[1]) + "/applet_host.png";
        saved = form.grab().save(file, "PNG");
        std::printf("%s\n", file.toLocal8Bit().constData());

        // Opening the item without the workstation's registry entry, then with an
        // entry whose folder lacks the settings program: each shows its box and
        // starts nothing.
        const char* names[] = {"applet_box_no_registry.png", "applet_box_no_program.png"};
        int seen = 0;
        const auto open = [&] {
            screencapture::WhileModal([&] { host.Open(0); }, [&](QDialog* box) {
                if (seen >= 2) return;
                const QString picture = QString::fromLocal8Bit(argv[1]) + "/" + names[seen++];
                saved = box->grab().save(picture, "PNG") && saved;
                std::printf("%s\n", picture.toLocal8Bit().constData());
            });
        };
        open();
        const std::string folder = machine.path().toStdString() + "/workstation";
        QDir().mkpath(QString::fromStdString(folder));
        saved = platform::win::RegWriteString(platform::win::Hive::LocalMachine, "Software\\Lomax", "path", folder) &&
                saved;
        open();
        saved = saved && seen == 2;
    }
    host.Unload();
    return saved ? 0 : 1;
}
