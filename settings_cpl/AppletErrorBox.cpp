/*
 * Shows a modal error message through Qt when the process runs a QApplication, and through
 * ShowErrorBox otherwise; Qt gets the 1251 texts converted to UTF-8.
 */
#include "settings_cpl/AppletErrorBox.h"

#include <QApplication>
#include <QMessageBox>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "platform/text/CodePage.h"
#include "platform/text/Cp1251Literal.h"

using namespace platform::text::literals;

namespace applet {

void ShowAppletError(const std::string& text) {
    const std::string& caption = "Ошибка"_cp.Str();
    // The cast yields null both without an application object and with a bare QCoreApplication,
    // where widgets cannot be created.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        ShowErrorBox(text, caption);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(platform::text::Cp1251ToUtf8(caption)),
                    QString::fromStdString(platform::text::Cp1251ToUtf8(text)), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName("appletErrorBox");
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace applet
