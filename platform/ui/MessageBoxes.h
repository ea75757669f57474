// Message boxes of the window programs: the captions and icons the callers
// give, shown as Qt dialogs over their owner, their texts as plain text (a name
// that holds markup shows its characters). A recorder set by tests takes the
// boxes instead of showing them (and answers the questions).
#pragma once

#include <functional>
#include <string>
#include <vector>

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

// One paragraph of a question. A fixed-width paragraph holds what the
// operator compares character by character (thumbprints).
struct BoxParagraph {
    std::string text;  // 1251; CR LF between its lines
    bool fixedWidth = false;
};
// A question in paragraphs, one under the other, as plain text that can be
// selected and copied; the recorder gets them joined by an empty line. The box
// keeps within the screen and within 1024 by 768 with its buttons in view
// whatever the paragraphs hold: they wrap (inside a word too long for a line)
// and scroll when there are too many lines.
bool AskQuestion(QWidget* owner, const std::vector<BoxParagraph>& paragraphs, const std::string& caption1251,
                 bool defaultNo = false);

// Routes the common library's message boxes here. Their owner, where one is
// given, must be a QWidget of the program.
void InstallMessageBoxSink();

}  // namespace platform::ui
