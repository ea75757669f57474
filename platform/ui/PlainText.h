// Outside text (a certificate name, a file name, a document field) in the
// windows: shown as the characters it holds, never as markup, and on one line
// where a value goes into a list row or a line of a label. Labels are plain
// text; a value's control characters show as escapes; a hint (tooltip), which
// Qt would take as markup when it looks like some, shows its text as it is.
#pragma once

#include <QString>
#include <string>

class QLabel;
class QWidget;

namespace platform::ui {

// A value (1251) for a widget: its control bytes escaped (text::EscapeControls:
// "\r", "\n", "\x1B"), so a line break, ESC or NUL in a name shows as such and
// the value stays on its line.
QString ToQValue(const std::string& value1251);

// The same escape for a value that is already a QString (a list cell): the
// control characters U+0000-U+001F but TAB, U+007F and U+0098 (how 1251's
// unassigned byte comes across), plus the line and paragraph separators
// U+2028 and U+2029, which Qt also breaks lines at ("\u2028").
QString EscapeControls(const QString& text);

// A hint shown as the characters it holds: a hint that Qt would take as rich
// text (markup before its first line break) comes back as markup that shows
// exactly that text; any other comes back unchanged.
QString PlainHint(const QString& text);

// A label that shows its text as plain text: markup in a name shows as its
// characters, and a word-wrapped label still keeps the program's own line breaks.
QLabel* NewPlainLabel(const QString& text, QWidget* parent);
QLabel* NewPlainLabel(QWidget* parent);

}  // namespace platform::ui
