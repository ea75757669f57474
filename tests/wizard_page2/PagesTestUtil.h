// The wizard's pages 2 and 3 over the forms fixture: test packages copied into
// the sandbox, a selection handed to the wizard document, the run started the
// way the main form starts it, and modal dialogs answered by object name.
#pragma once

#include <QPointer>
#include <QTreeWidget>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "wizard_forms/FormsTestUtil.h"

class QDialog;
class QTreeWidget;
class TPage2Frame;
class TPage3Frame;

// Answers modal dialogs as they open: each answer is run on the dialog that is
// modal at that moment, in order. An answer left over means a dialog that was
// expected never opened.
class ModalAnswerer {
public:
    using Answer = std::function<void(QDialog* dialog)>;
    ModalAnswerer();
    ~ModalAnswerer();
    void Add(Answer answer) { answers_.push_back(std::move(answer)); }
    // Clicks the button of that object name.
    void Click(const char* button);
    // Presses Escape on the dialog.
    void Escape();
    // Answers dialogs outside the queue: a dialog it returns true for is
    // taken care of and consumes no answer.
    std::function<bool(QDialog* dialog)> aside;
    // Object names of the dialogs answered, in order.
    const std::vector<std::string>& Seen() const { return seen_; }
    size_t Left() const { return answers_.size(); }

private:
    void Poll();
    QTimer timer_;
    std::deque<Answer> answers_;
    std::vector<std::string> seen_;
    QPointer<QWidget> last_;
};

class PagesTest : public FormsTest {
protected:
    std::string In(const std::string& relative) const { return tmp.Path() + "/in/" + relative; }
    // Copies packages/<name> of the test PKI (folder or file) to <sandbox>/in/<target>;
    // the copy's path.
    std::string CopyPackage(const std::string& name, const std::string& target);
    // A file of the given bytes below <sandbox>/in.
    std::string MakeInFile(const std::string& relative, const std::string& bytes);
    // Adds files and folders to the wizard document's selection.
    void Select(const std::vector<std::string>& paths);
    // Page 1 -> page 2 with the main form's Next; the posted run is delivered.
    void RunFromPage1();

    TPage2Frame* Page2() const;
    QTreeWidget* Progress() const { return Child<QTreeWidget>("lvProgress"); }
    TPage3Frame* Page3() const;
    // Count of a line (UTF-8) in today's work log.
    int LogCount(const std::string& line) const;
};
