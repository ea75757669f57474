#include "platform/gdi/Toolkit.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLibraryInfo>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QTranslator>
#include <QtGui/QGuiApplication>
#include <clocale>
#include <cstdlib>
#include <memory>

namespace platform::gdi {

std::string UserMessagesLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return "C";
}

void AdaptToolkitToUser() {
    // The application object's creation set the whole C library locale from
    // the environment; under a Russian one strtod would stop at "1.5"'s point
    // and printf would write "2,50".
    std::setlocale(LC_NUMERIC, "C");

    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    // Translators stay with the object they were installed into; a program
    // that makes a new application object gets them installed again.
    static QPointer<QCoreApplication> adapted;
    if (adapted == app) return;
    adapted = app;
    const QLocale locale(QString::fromLocal8Bit(UserMessagesLocale().c_str()));
    if (locale.language() == QLocale::C) return;
    // Owned by the application object: it lives exactly as long as the object.
    auto* translator = new QTranslator(app);
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char arg0[] = "velt";
    static char* argv[] = {arg0, nullptr};
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
    AdaptToolkitToUser();
}

}  // namespace platform::gdi
