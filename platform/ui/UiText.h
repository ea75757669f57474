// Text and fonts at the edge between the system (code page 1251) and Qt.
#pragma once

#include <QFont>
#include <QString>
#include <string>

namespace platform::ui {

QString ToQ(const std::string& text1251);
std::string FromQ(const QString& text);

// The font a form's design names ("Tahoma" and the like) as the Debian font of
// similar width, with the design's height: a negative height is the character
// height in pixels (-11 gives 11 pixels).
QFont DesignFont(const std::string& face1251, int height, bool bold = false);

}  // namespace platform::ui
