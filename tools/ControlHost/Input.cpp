#include "tools/ControlHost/Input.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QThread>
#include <iterator>

// Qt's own shortcut dispatch for a key about to be sent to an object: true when
// a shortcut took the key (exported by the toolkit's GUI library).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace controlhost {

namespace {

// Input events carry increasing times; two clicks stay apart unless they are
// meant as one double click.
ulong& EventTime() {
    static ulong time = 1;
    return time;
}

bool TakesClickFocus(QWidget* w) {
    QWidget* proxy = w;
    while (proxy->focusProxy()) proxy = proxy->focusProxy();
    auto accepts = [](QWidget* x) { return (x->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus; };
    return accepts(w) && (w == proxy || accepts(proxy));
}

// A press moves the focus to the innermost widget under it that takes the focus
// by a click, unless a widget on the way already has it.
void GiveClickFocus(QWidget* widget, QPoint local) {
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (w->isEnabled() && w->rect().contains(local) && TakesClickFocus(w)) {
            w->setFocus(Qt::MouseFocusReason);
            return;
        }
        if (w->isWindow()) return;
        QWidget* proxy = w->focusProxy() ? w->focusProxy() : w;
        if (proxy->hasFocus()) return;
        local += w->pos();
    }
}

void SendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint local) {
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, held, Qt::NoModifier);
    event.setTimestamp(++EventTime());
    QApplication::sendEvent(target, &event);
}

void SendKeyEvent(QWidget* target, bool press, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    const ulong time = ++EventTime();
    if (press && qt_sendShortcutOverrideEvent(target, time, key, modifiers, text, false, 1)) return;
    QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiers, text);
    event.setTimestamp(time);
    QApplication::sendEvent(target, &event);
}

// The modifier keys in the order a hand presses them, with their flags.
struct ModifierKey {
    Qt::KeyboardModifier flag;
    int key;
};
constexpr ModifierKey kModifierKeys[] = {{Qt::ShiftModifier, Qt::Key_Shift},
                                         {Qt::ControlModifier, Qt::Key_Control},
                                         {Qt::AltModifier, Qt::Key_Alt},
                                         {Qt::MetaModifier, Qt::Key_Meta}};

}  // namespace

bool WaitForActive(QWidget* window, int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (!window->isActiveWindow()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void SendClick(QWidget* target, Qt::MouseButton button, QPoint local, bool doubleClick) {
    QPointer<QWidget> to = target;
    GiveClickFocus(target, local);
    const QEvent::Type presses[] = {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick};
    for (int i = 0; i < (doubleClick ? 2 : 1); ++i) {
        if (!to) return;
        SendMouse(to, presses[i], button, button, local);
        if (!to) return;
        SendMouse(to, QEvent::MouseButtonRelease, button, Qt::NoButton, local);
    }
    // The next click is a click of its own.
    EventTime() += ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void SendKey(QWidget* target, const KeyStroke& stroke) {
    QPointer<QWidget> to = target;
    const auto modifiers = Qt::KeyboardModifiers::fromInt(stroke.modifiers);
    const QString text = QString::fromStdString(stroke.text);
    // Each modifier key goes down with the modifiers held before it, and up
    // with them still held, as the keyboard reports them.
    Qt::KeyboardModifiers held;
    for (const ModifierKey& m : kModifierKeys) {
        if (!(modifiers & m.flag) || m.key == stroke.key) continue;
        if (!to) return;
        SendKeyEvent(to, true, m.key, held, QString());
        held |= m.flag;
    }
    // The keypad flag belongs to the key itself, not to a key held before it.
    const Qt::KeyboardModifiers own = modifiers & Qt::KeypadModifier;
    if (!to) return;
    SendKeyEvent(to, true, stroke.key, held | own, text);
    // A modifier key alone is held at its own release.
    for (const ModifierKey& m : kModifierKeys)
        if (m.key == stroke.key) held |= m.flag;
    if (!to) return;
    SendKeyEvent(to, false, stroke.key, held | own, text);
    for (const ModifierKey& m : kModifierKeys)
        if (m.key == stroke.key) held &= ~m.flag;
    for (auto m = std::rbegin(kModifierKeys); m != std::rend(kModifierKeys); ++m) {
        if (!(modifiers & m->flag) || m->key == stroke.key) continue;
        if (!to) return;
        SendKeyEvent(to, false, m->key, held, QString());
        held &= ~m->flag;
    }
}

}  // namespace controlhost
