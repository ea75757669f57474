#include "platform/gdi/Printers.h"

#include <QtGui/QGuiApplication>
#include <QtPrintSupport/QPrinterInfo>

#include "platform/text/CodePage.h"

namespace platform::gdi {

namespace {

// The printer plug-in needs a GUI application; a program without one gets an off-screen one.
void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char arg0[] = "velt";
    static char* argv[] = {arg0, nullptr};
    static QGuiApplication app(argc, argv);
}

}  // namespace

std::string DefaultPrintQueue() {
    EnsureApplication();
    return platform::text::Utf8ToCp1251(QPrinterInfo::defaultPrinterName().toStdString());
}

std::vector<std::string> PrintQueues() {
    EnsureApplication();
    std::vector<std::string> out;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        out.push_back(platform::text::Utf8ToCp1251(name.toStdString()));
    return out;
}

}  // namespace platform::gdi
