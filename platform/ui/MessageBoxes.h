// Message boxes of the window programs: the captions and icons the callers
// give, shown as Qt dialogs over their owner. A recorder set by tests takes the
// boxes instead of showing them (and answers the questions).
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace platform::ui {

enum class BoxKind { Information, Error, Warning, Question };

struct BoxRecord {
    QWidget* owner = nullptr;
    std::string text;     // 1251
    std::string caption;  // 1251
    BoxKind kind = BoxKind::Information;
};

// Returns the answer to a question (true = yes); ignored for the other kinds.
using BoxRecorder = std::function<bool(const BoxRecord& box)>;
// nullptr shows the boxes again.
void SetBoxRecorder(BoxRecorder recorder);

// Shows a box with an OK button, modal to its owner (or to the application).
void ShowBox(QWidget* owner, const std::string& text1251, const std::string& caption1251, BoxKind kind);
// A question with the buttons Yes and No; true for Yes. With defaultNo the
// Enter key answers No (for questions whose Yes is the risky answer).
bool AskQuestion(QWidget* owner, const std::string& text1251, const std::string& caption1251, bool defaultNo = false);

// Routes the common library's message boxes here. Their owner, where one is
// given, must be a QWidget of the program.
void InstallMessageBoxSink();

}  // namespace platform::ui
