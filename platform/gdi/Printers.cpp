/*
 * Asks Qt for the system's printer names and returns them converted from UTF-8 to code page 1251;
 * both functions first ensure an application object, which the printer plug-in needs.
 */
#include "platform/gdi/Printers.h"

#include <QtPrintSupport/QPrinterInfo>

#include "platform/gdi/Toolkit.h"
#include "platform/text/CodePage.h"

namespace platform::gdi {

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
