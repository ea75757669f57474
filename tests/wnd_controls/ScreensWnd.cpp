// Pictures of the two window-host controls, each in a host's window.
// Usage: velt_screens_wnd <output folder>
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "controls/wnd/KvelWndControl.h"
#include "controls/wnd/KvelwndCtrl.h"
#include "platform/ui/Application.h"

using namespace platform::com;

namespace {

// Shows the control inside a temporary host window and grabs the host, so the label and the
// control come out in one PNG. Returns false without a file or a printed line when activation
// fails.
bool Shoot(ControlObject& control, const char* title, const std::string& path) {
    QWidget host;
    host.setWindowTitle(title);
    host.resize(320, 220);
    host.setAutoFillBackground(true);
    auto* label = new QLabel(QString("%1 in a host window").arg(title), &host);
    label->setGeometry(12, 8, 296, 20);
    host.show();
    if (Failed(control.InPlaceActivate(&host, SiteRect{12, 36, 308, 208}))) return false;
    QApplication::processEvents();
    const bool ok = host.grab().save(QString::fromStdString(path), "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "could not write", path.c_str());
    // The host is a local of this function, so the control leaves its window before the host is
    // destroyed at the return.
    control.InPlaceDeactivate();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: velt_screens_wnd <output folder>\n");
        return 2;
    }
    // Must precede the application object, as Qt chooses its platform when it starts. The last
    // argument 0 keeps a platform already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::ui::Application app(argc, argv);
    const std::string out = argv[1];
    int status = 0;
    {
        Ref<CKvelwndCtrl> control = MakeRef<CKvelwndCtrl>();
        // With |= the second picture is still tried after the first fails, and either failure
        // gives exit status 1.
        status |= Shoot(*control, "kvelwnd", out + "/kvelwnd_host.png") ? 0 : 1;
    }
    {
        Ref<CKvelWndControl> control = MakeRef<CKvelWndControl>();
        status |= Shoot(*control, "KvelWnd", out + "/KvelWnd_host.png") ? 0 : 1;
    }
    return status;
}
