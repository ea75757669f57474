/*
 * Puts a Qt line edit behind the edit window interface that the cell editor works with. Calls from
 * the editor become calls on the line edit, with text converted between code page 1251 and Qt's
 * Unicode strings. In the other direction, an event filter offers key strokes to the editor before
 * the line edit sees them, and typing is reported through OnUpdate.
 */
#include "controls/tavra/ctl/QtPorts.h"

#include <QKeyEvent>
#include <QPalette>

#include "controls/tavra/document/CellEditor.h"
#include "platform/text/CodePage.h"
#include "platform/wnd/WindowQt.h"

namespace {

QString FromCp1251(const std::string& text) { return QString::fromStdString(platform::text::Cp1251ToUtf8(text)); }
std::string ToCp1251(const QString& text) { return platform::text::Utf8ToCp1251(text.toStdString()); }
QColor ToColor(platform::gdi::ColorRef c) {
    return QColor(int(platform::gdi::GetRValue(c)), int(platform::gdi::GetGValue(c)), int(platform::gdi::GetBValue(c)));
}

}  // namespace

// The parent widget owns the line edit, which starts hidden until Show is called.
QtEditorPort::QtEditorPort(QWidget* parent, CCellEditor* editor) : edit_(new QLineEdit(parent)), editor_(editor) {
    edit_->setObjectName("cellEditor");
    edit_->setFrame(false);
    edit_->hide();
    edit_->installEventFilter(this);
    // textEdited comes from the user's typing and not from setText, so SetText does not call back
    // into the editor.
    QObject::connect(edit_, &QLineEdit::textEdited, this, [this] { editor_->OnUpdate(); });
}

QtEditorPort::~QtEditorPort() {
    if (edit_) edit_->removeEventFilter(this);
}

bool QtEditorPort::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    // The editor sees the key messages of any key, as the system sends them;
    // system keys (Alt) are not among them.
    const platform::wnd::KeyMessage key = platform::wnd::KeyMessageOf(*ke);
    // Repeats of a held key skip the cell editor and go straight to the line edit, so holding a
    // key cannot end editing several times over.
    if (ke->isAutoRepeat()) return false;
    // A true result from the editor consumes the key, and the line edit never sees it; false lets
    // it through.
    if (key.message == platform::wnd::WM_KEYDOWN)
        return editor_->OnKeyDown(key.virtualKey, ke->modifiers() & Qt::ShiftModifier,
                                  ke->modifiers() & Qt::ControlModifier);
    if (key.message == platform::wnd::WM_KEYUP) return editor_->OnKeyUp(key.virtualKey);
    return false;
}

void QtEditorPort::SetFont(const platform::gdi::LogFont* font) {
    if (!font) {
        // Without a font of its own the edit window takes the parent's.
        edit_->setFont(edit_->parentWidget() ? edit_->parentWidget()->font() : QFont());
        return;
    }
    QFont f(FromCp1251(font->faceName));
    // The height may be negative, so its size alone counts: -13 gives 13 pixels. Zero becomes 1,
    // since Qt wants a pixel size above zero.
    f.setPixelSize(std::max(1, std::abs(int(font->height))));
    f.setBold(font->weight >= 600);
    f.setItalic(font->italic != 0);
    f.setUnderline(font->underline != 0);
    f.setStrikeOut(font->strikeOut != 0);
    edit_->setFont(f);
}

void QtEditorPort::SetColors(platform::gdi::ColorRef background, platform::gdi::ColorRef text) {
    QPalette p = edit_->palette();
    p.setColor(QPalette::Base, ToColor(background));
    p.setColor(QPalette::Text, ToColor(text));
    edit_->setPalette(p);
}

void QtEditorPort::SetLimitText(int limit) { edit_->setMaxLength(std::max(1, limit)); }
void QtEditorPort::SetMargins(int left, int right) { edit_->setTextMargins(left, 0, right, 0); }
void QtEditorPort::MoveTo(const platform::gdi::Rect& rect) {
    edit_->setGeometry(rect.left, rect.top, std::max(0, rect.Width()), std::max(0, rect.Height()));
}
// Counts the converted bytes, so the length agrees with what GetText returns.
int QtEditorPort::GetTextLength() const { return int(GetText().size()); }
std::string QtEditorPort::GetText() const { return ToCp1251(edit_->text()); }
// Qt clears the modified mark on setText, so a caller that wants it set must call SetModify
// afterwards.
void QtEditorPort::SetText(const std::string& text) { edit_->setText(FromCp1251(text)); }
void QtEditorPort::Show(bool show) { edit_->setVisible(show); }
// Shown as the window's own style says, whether or not the host's window is on the screen.
bool QtEditorPort::IsVisible() const { return !edit_->isHidden(); }
void QtEditorPort::TakeFocus() { edit_->setFocus(Qt::OtherFocusReason); }
void QtEditorPort::GetSel(int& start, int& end) const {
    // Code page 1251 has one byte per character, so character offsets are byte offsets.
    if (edit_->hasSelectedText()) {
        start = edit_->selectionStart();
        end = edit_->selectionEnd();
    } else {
        start = end = edit_->cursorPosition();
    }
}
void QtEditorPort::SetSel(int start, int end) {
    if (start < 0) {
        edit_->deselect();
        return;
    }
    const int length = int(edit_->text().size());
    // A negative end means the end of the text, so 0 and -1 select everything.
    if (end < 0 || end > length) end = length;
    // Qt takes a length instead of an end: 2 and 5 become start 2, length 3.
    edit_->setSelection(start, end - start);
}
bool QtEditorPort::GetModify() const { return edit_->isModified(); }
void QtEditorPort::SetModify(bool modified) { edit_->setModified(modified); }
