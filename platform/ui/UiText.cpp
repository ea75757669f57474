/*
 * Converts text between code page 1251 and QString by way of UTF-8, and builds form fonts from the
 * mapped face name.
 */
#include "platform/ui/UiText.h"

#include <cstdlib>

#include "platform/gdi/Gdi.h"
#include "platform/text/CodePage.h"

namespace platform::ui {

QString ToQ(const std::string& text1251) { return QString::fromStdString(text::Cp1251ToUtf8(text1251)); }

std::string FromQ(const QString& text) { return text::Utf8ToCp1251(text.toStdString()); }

QFont DesignFont(const std::string& face1251, int height, bool bold) {
    QFont font(ToQ(gdi::MapFaceName(face1251)));
    // The sign is dropped, so -11 and 11 both give 11 pixels.
    font.setPixelSize(std::abs(height));
    font.setBold(bold);
    return font;
}

}  // namespace platform::ui
