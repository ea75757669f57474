// VeltControlHost: the test container of the controls.
#include <QApplication>
#include <cstdlib>
#include <iostream>

#include "platform/ui/Application.h"
#include "tools/ControlHost/ControlHost.h"

int main(int argc, char** argv) {
    using namespace controlhost;
    std::vector<std::string> args(argv + 1, argv + argc);
    Options options;
    std::string error;
    if (!ParseArguments(args, options, error)) {
        std::cerr << "VeltControlHost: " << error << "\n" << Usage();
        return kExitUsage;
    }
    if (options.help) {
        std::cout << Usage();
        return kExitOk;
    }
    // Without a display the container works off screen rather than failing.
    bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    // Qt picks its platform when the application object is built, so the variable has to be set
    // before that. The off-screen option replaces a value already there; a missing display sets
    // one only when there is none.
    if (options.offscreen || (!display && !std::getenv("QT_QPA_PLATFORM"))) setenv("QT_QPA_PLATFORM", "offscreen", 1);

    platform::ui::Application app(argc, argv);
    ControlHost host(std::cout, std::cerr);
    int code = host.Register(options.registrations);
    // Without a progId the run ends after the registrations, with their code.
    if (code != kExitOk || options.progId.empty()) return code;
    code = host.Create(options.progId, options.width, options.height);
    if (code != kExitOk) return code;
    bool offscreen = QGuiApplication::platformName() == "offscreen";
    host.Start(std::move(options.commands), offscreen);
    app.exec();
    // The code is taken before Close, so closing cannot change what the process returns.
    code = host.ExitCode();
    host.Close();
    return code;
}
