/*
 * Drives the wizard from tests: packages are copied under the sandbox's "in" folder, their paths
 * become selection entries, and Next starts the run from page 1. Modal dialogs block the test's
 * own code, so a timer polls for them and runs queued answers, one per dialog. Answers must
 * therefore be queued before the call that opens the dialog.
 */
#include "PagesTestUtil.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <filesystem>

#include "crypt_platform/TestPki.h"
#include "wizard/Page2FrameUnit.h"
#include "wizard/Page3FrameUnit.h"
#include "wizard/QRBDocument.h"
#include "wizard/QRBWizardDoc.h"

namespace fs = std::filesystem;

ModalAnswerer::ModalAnswerer() {
    // A zero interval fires on each pass of the event loop, including the nested loop of a modal
    // dialog, which is how Poll gets to run while the test is blocked.
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
}

ModalAnswerer::~ModalAnswerer() { timer_.stop(); }

void ModalAnswerer::Poll() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // A dialog is answered once; the next answer waits for the next dialog.
    if (dialog == nullptr || dialog == last_) return;
    // Set before any answer runs, because an answer may spin the event loop and re-enter Poll for
    // the same dialog.
    last_ = dialog;
    if (aside && aside(dialog)) return;
    if (answers_.empty()) {
        // Nobody expected it: a failure, and the dialog goes away.
        QString text;
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) text = box->text();
        ADD_FAILURE() << "unexpected dialog " << dialog->objectName().toStdString() << " \""
                      << dialog->windowTitle().toStdString() << "\" " << text.toStdString();
        dialog->reject();
        return;
    }
    seen_.push_back(dialog->objectName().toStdString());
    // Taken off the queue before it runs, so a second dialog opened by this answer gets the next
    // one.
    Answer answer = std::move(answers_.front());
    answers_.pop_front();
    answer(dialog);
}

void ModalAnswerer::Click(const char* button) {
    Add([name = std::string(button)](QDialog* dialog) {
        auto* target = dialog->findChild<QPushButton*>(QString::fromStdString(name));
        ASSERT_NE(target, nullptr) << name << " in " << dialog->objectName().toStdString();
        target->click();
    });
}

void ModalAnswerer::Escape() {
    Add([](QDialog* dialog) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &press);
    });
}

std::string PagesTest::CopyPackage(const std::string& name, const std::string& target) {
    const fs::path from = testpki::Path("packages/" + name);
    const fs::path to = In(target);
    if (fs::is_directory(from)) {
        fs::create_directories(to);
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    } else {
        fs::create_directories(to.parent_path());
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    }
    return to.string();
}

std::string PagesTest::MakeInFile(const std::string& relative, const std::string& bytes) {
    tmp.MakeFile("in/" + relative, bytes);
    return In(relative);
}

void PagesTest::Select(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        auto entry = std::make_unique<CQRBDocument>(config.get());
        entry->SetFileName(path);
        entry->SetIsFolder(fs::is_directory(path));
        // Read before release(): argument evaluation order is unspecified, and entry could already
        // be null inside the call.
        const std::string key = entry->FullPath();
        form->Document()->Selection().AddObject(key, static_cast<TObject*>(entry.release()));
    }
}

void PagesTest::RunFromPage1() {
    ASSERT_EQ(form->Page(), 1);
    form->btnNextClick();
    ASSERT_EQ(form->Page(), 2);
    ProcessEvents();
    ASSERT_FALSE(Page2()->IsRunning());
}

TPage2Frame* PagesTest::Page2() const { return form->findChild<TPage2Frame*>("Page2Frame"); }
TPage3Frame* PagesTest::Page3() const { return form->findChild<TPage3Frame*>("Page3Frame"); }

int PagesTest::LogCount(const std::string& line) const {
    const std::string log = LogText();
    int count = 0;
    // Counts non-overlapping substrings, so "aa" is found twice in "aaaa". The line must not be
    // empty, since the search advances by its length.
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + line.size())) ++count;
    return count;
}
