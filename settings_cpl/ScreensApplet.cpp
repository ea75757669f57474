// velt_screens_applet <output folder>: writes applet_host.png, the host's
// window with the settings applet's item.
#include <QApplication>
#include <QListWidget>
#include <QPixmap>
#include <QString>

#include <cstdio>

#include "settings_cpl/AppletHost.h"
#include "settings_cpl/AppletHostForm.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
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
    }
    host.Unload();
    return saved ? 0 : 1;
}
