#include "platform/ui/MessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "platform/ui/UiText.h"
#include "platform/win/MessageBox.h"

namespace platform::ui {

namespace {

BoxRecorder& Recorder() {
    static BoxRecorder recorder;
    return recorder;
}

QMessageBox::Icon IconOf(BoxKind kind) {
    switch (kind) {
        case BoxKind::Error: return QMessageBox::Critical;
        case BoxKind::Warning: return QMessageBox::Warning;
        case BoxKind::Question: return QMessageBox::Question;
        case BoxKind::Information: break;
    }
    return QMessageBox::Information;
}

bool Show(QWidget* owner, const std::string& text, const std::string& caption, BoxKind kind, bool defaultNo = false) {
    if (Recorder()) return Recorder()(BoxRecord{owner, text, caption, kind});
    const bool question = kind == BoxKind::Question;
    QMessageBox box(IconOf(kind), ToQ(caption), ToQ(text),
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner);
    if (question) {
        box.button(QMessageBox::Yes)->setText(QString::fromUtf8("Да"));
        box.button(QMessageBox::No)->setText(QString::fromUtf8("Нет"));
    }
    if (question && defaultNo) box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

BoxKind KindOf(win::BoxIcon icon) {
    switch (icon) {
        case win::BoxIcon::Error: return BoxKind::Error;
        case win::BoxIcon::Warning: return BoxKind::Warning;
        case win::BoxIcon::Question: return BoxKind::Question;
        case win::BoxIcon::Information: break;
    }
    return BoxKind::Information;
}

}  // namespace

void SetBoxRecorder(BoxRecorder recorder) { Recorder() = std::move(recorder); }

void ShowBox(QWidget* owner, const std::string& text1251, const std::string& caption1251, BoxKind kind) {
    Show(owner, text1251, caption1251, kind);
}

bool AskQuestion(QWidget* owner, const std::string& text1251, const std::string& caption1251, bool defaultNo) {
    return Show(owner, text1251, caption1251, BoxKind::Question, defaultNo);
}

void InstallMessageBoxSink() {
    win::SetMessageBoxSink([](void* owner, const std::string& text, const std::string& caption, win::BoxIcon icon) {
        Show(static_cast<QWidget*>(owner), text, caption, KindOf(icon));
    });
}

}  // namespace platform::ui
