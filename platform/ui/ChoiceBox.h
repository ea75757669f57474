// A message box whose answers stand in the order the caller gives them, as the
// boxes of the original platform do ("Прервать", "Повторить", "Пропустить"):
// the toolkit's own boxes order their buttons by role after the desktop's habit.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/MessageBoxes.h"

class QWidget;

namespace platform::ui {

// Shows the box modal to its owner (or to the application) and returns the
// index of the chosen answer; Esc and the close box give escapeAnswer. The
// default answer has the focus and answers Enter. Texts are 1251; the text is
// shown as plain text.
int AskChoice(QWidget* owner, const std::string& text1251, const std::string& caption1251, BoxKind kind,
              const std::vector<std::string>& answers1251, int defaultAnswer, int escapeAnswer);

}  // namespace platform::ui
