/*
 * Provides a Win32-style window interface on top of Qt widgets. Each handle leads to a record
 * holding a widget and a window procedure. Qt events enter through the overrides of WndWidget or,
 * for a host's widget, through an event filter, become messages and reach the procedure by
 * SendMessage. A procedure draws into a back buffer, which paintEvent copies to the screen. The
 * window tables and the input state are plain globals without locking, so the calls belong on the
 * GUI thread.
 */
#include "platform/wnd/Window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "platform/text/CodePage.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/wnd/WindowQt.h"

namespace platform::wnd {
namespace {

class WndWidget;

// What a handle stands for. A null own marks a host's widget, which has no back buffer, invalid
// region or scroll bars here.
struct WindowData {
    // Turns null by itself when the widget is deleted, so Data treats the handle as dead even
    // while the record is still in the table.
    QPointer<QWidget> widget;
    WndWidget* own = nullptr;  // set for windows of this layer
    // Empty until somebody subclasses a host's widget; SendMessage then goes straight to
    // DefWindowProc.
    WndProc proc;
    bool passToQt = false;     // a host's widget: the default handling was reached
    // The SubclassFilter of a host's widget, owned here, so it goes away with the record.
    std::unique_ptr<QObject> filter;
};

// The records are held by pointer, so a WindowData* stays valid while other windows are added; it
// ends when its own record is erased.
std::unordered_map<HWND, std::unique_ptr<WindowData>>& Windows() {
    static std::unordered_map<HWND, std::unique_ptr<WindowData>> windows;
    return windows;
}
// The way back from a widget to its handle, which lets FromWidget give the same widget the same
// handle again.
std::unordered_map<const QWidget*, HWND>& ByWidget() {
    static std::unordered_map<const QWidget*, HWND> byWidget;
    return byWidget;
}
// Handles are counted up in steps of 4 (0x10000, 0x10004, ...) and are not reused, so an old
// handle kept by a caller does not come to mean a newer window.
std::uintptr_t nextHandle = 0x10000;

// Gives null both for an unknown handle and for one whose widget is gone, so callers have one test
// for a dead window. The pointer must be fetched again after sending a message, because the
// procedure may have destroyed the window.
WindowData* Data(HWND window) {
    auto it = Windows().find(window);
    if (it == Windows().end() || !it->second->widget) return nullptr;
    return it->second.get();
}

void Forget(HWND window) {
    auto it = Windows().find(window);
    if (it == Windows().end()) return;
    ByWidget().erase(it->second->widget.data());
    Windows().erase(it);
}

// Enters the widget in both tables without looking for an earlier handle; FromWidget makes that
// check before calling. The widget is not owned by the record.
HWND Register(QWidget* widget, WndWidget* own, WndProc proc) {
    HWND handle = reinterpret_cast<HWND>(nextHandle);
    nextHandle += 4;
    auto data = std::make_unique<WindowData>();
    data->widget = widget;
    data->own = own;
    data->proc = std::move(proc);
    Windows()[handle] = std::move(data);
    ByWidget()[widget] = handle;
    return handle;
}

// The state of the input event being handled, for GetKeyState and ToAscii.
struct InputState {
    Qt::KeyboardModifiers modifiers;  // as Qt gives them: held before the key event
    Qt::MouseButtons buttons;
    int keyDown = 0;         // the virtual key of a key press being handled
    int keyUp = 0;           // the virtual key of a key release being handled
    std::string keyText;     // the press's text (1251)
} input;

// A key of the main block: its place (the Linux input code, which is also its
// scan code), its virtual key, its characters in the US layout without and
// with Shift, and its letter in the Russian layout.
struct KeyPlace {
    int code;
    int vk;
    char16_t us, usShifted, russian;
};
// A zero means the place has no such character. Letters stand in upper case only, so a character
// must be upper-cased before the search: both Q and Й lead to the row with code 16 and virtual key
// 'Q'.
constexpr KeyPlace kKeyPlaces[] = {
    {2, '1', u'1', u'!', 0},   {3, '2', u'2', u'@', 0},   {4, '3', u'3', u'#', 0},   {5, '4', u'4', u'$', 0},
    {6, '5', u'5', u'%', 0},   {7, '6', u'6', u'^', 0},   {8, '7', u'7', u'&', 0},   {9, '8', u'8', u'*', 0},
    {10, '9', u'9', u'(', 0},  {11, '0', u'0', u')', 0},  {12, VK_OEM_MINUS, u'-', u'_', 0},
    {13, VK_OEM_PLUS, u'=', u'+', 0},
    {16, 'Q', u'Q', 0, u'Й'},  {17, 'W', u'W', 0, u'Ц'},  {18, 'E', u'E', 0, u'У'},  {19, 'R', u'R', 0, u'К'},
    {20, 'T', u'T', 0, u'Е'},  {21, 'Y', u'Y', 0, u'Н'},  {22, 'U', u'U', 0, u'Г'},  {23, 'I', u'I', 0, u'Ш'},
    {24, 'O', u'O', 0, u'Щ'},  {25, 'P', u'P', 0, u'З'},  {26, VK_OEM_4, u'[', u'{', u'Х'},
    {27, VK_OEM_6, u']', u'}', u'Ъ'},
    {30, 'A', u'A', 0, u'Ф'},  {31, 'S', u'S', 0, u'Ы'},  {32, 'D', u'D', 0, u'В'},  {33, 'F', u'F', 0, u'А'},
    {34, 'G', u'G', 0, u'П'},  {35, 'H', u'H', 0, u'Р'},  {36, 'J', u'J', 0, u'О'},  {37, 'K', u'K', 0, u'Л'},
    {38, 'L', u'L', 0, u'Д'},  {39, VK_OEM_1, u';', u':', u'Ж'}, {40, VK_OEM_7, u'\'', u'"', u'Э'},
    {41, VK_OEM_3, u'`', u'~', u'Ё'}, {43, VK_OEM_5, u'\\', u'|', 0},
    {44, 'Z', u'Z', 0, u'Я'},  {45, 'X', u'X', 0, u'Ч'},  {46, 'C', u'C', 0, u'С'},  {47, 'V', u'V', 0, u'М'},
    {48, 'B', u'B', 0, u'И'},  {49, 'N', u'N', 0, u'Т'},  {50, 'M', u'M', 0, u'Ь'},
    {51, VK_OEM_COMMA, u',', u'<', u'Б'}, {52, VK_OEM_PERIOD, u'.', u'>', u'Ю'}, {53, VK_OEM_2, u'/', u'?', 0},
    {86, VK_OEM_102, 0, 0, 0},
};

// Code 0, which InputCode gives for an event without a scan code, is in no row and yields null.
const KeyPlace* PlaceOfCode(int code) {
    for (const KeyPlace& p : kKeyPlaces)
        if (p.code == code) return &p;
    return nullptr;
}
const KeyPlace* PlaceOfCharacter(char16_t upper) {
    // Without this test a 0 would match the first row, whose Russian letter is 0, and pass for the
    // key '1'.
    if (upper == 0) return nullptr;
    for (const KeyPlace& p : kKeyPlaces)
        if (p.us == upper || p.usShifted == upper || p.russian == upper) return &p;
    return nullptr;
}
// The reverse search, used to find a scan code for key events that come without a native one.
const KeyPlace* PlaceOfKey(int vk) {
    for (const KeyPlace& p : kKeyPlaces)
        if (p.vk == vk) return &p;
    return nullptr;
}

// Keys of the numeric keypad: the digits (with Num Lock on) and the operators;
// the others are the named keys they stand for (Home, Clear, Enter, ...).
int KeypadKey(int key) {
    // Both digit ranges are contiguous, so Key_7 gives VK_NUMPAD0 + 7.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return VK_NUMPAD0 + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    // The decimal key of the keypad yields a point or a comma depending on the layout; both are
    // the same key.
    case Qt::Key_Period: case Qt::Key_Comma: return VK_DECIMAL;
    case Qt::Key_Slash: return VK_DIVIDE;
    // Zero lets VirtualKeyOf go on to NamedKey, so Home pressed on the keypad still becomes
    // VK_HOME.
    default: return 0;
    }
}

// Keys that are the same in every layout.
int NamedKey(int key) {
    // Contiguous on both sides as well: F5 is VK_F1 + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    // Qt reports Shift+Tab as a key of its own, Backtab. Here it is Tab again, and the procedure
    // learns of the Shift from GetKeyState.
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Meta: return VK_LWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    default: return 0;
    }
}

// The Linux input code of a native scan code (an X11 keycode), 0 for none.
int InputCode(std::uint32_t nativeScanCode) { return nativeScanCode > 8 ? int(nativeScanCode - 8) : 0; }

// Sends a message made from a Qt event. On a host's widget, a message that does
// not reach the default handling means the event is eaten.
bool eatenByProcedure = false;
// Clears the mark that DefWindowProc sets, sends the message and looks whether the mark came back.
// The global flag is only ever raised here and is cleared by SubclassFilter before each event; so
// when a key press gives both WM_KEYDOWN and WM_CHAR, one of them kept from the default handling
// is enough to eat the event.
void Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (WindowData* data = Data(window)) data->passToQt = false;
    SendMessage(window, message, wParam, lParam);
    // The window is looked up a second time because the procedure may have destroyed it, and the
    // first pointer with it.
    if (WindowData* data = Data(window); data && !data->own && !data->passToQt) eatenByProcedure = true;
}

// Builds the key flags of a mouse message. Qt's buttons() already contains the button on its press
// and no longer contains it on its release, which is also what the Windows messages report.
UINT MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    UINT keys = 0;
    if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) keys |= MK_CONTROL;
    return keys;
}

// Turns a Qt input event of a window into its message and sends it. Returns
// whether the event was translated.
bool TranslateInput(HWND window, QEvent* e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        // Kept before the message goes out, so that GetKeyState answers for this event while the
        // procedure runs.
        input.modifiers = me->modifiers();
        input.buttons = me->buttons();
        const QPoint p = me->position().toPoint();
        UINT message = WM_MOUSEMOVE;
        if (e->type() != QEvent::MouseMove) {
            UINT base = 0;
            if (me->button() == Qt::LeftButton) base = WM_LBUTTONDOWN;
            else if (me->button() == Qt::RightButton) base = WM_RBUTTONDOWN;
            else if (me->button() == Qt::MiddleButton) base = WM_MBUTTONDOWN;
            // Other buttons, such as the side buttons, have no message; on a host's widget the
            // event then goes on to Qt.
            if (base == 0) return false;
            // The messages of a button follow one another as down, up, double click, so a left
            // release is WM_LBUTTONDOWN + 1, which is WM_LBUTTONUP.
            message = base + (e->type() == QEvent::MouseButtonPress     ? 0
                              : e->type() == QEvent::MouseButtonRelease ? 1
                                                                        : 2);
        }
        Deliver(window, message, MouseKeys(me->buttons(), me->modifiers()), MakeLParam(p.x(), p.y()));
        return true;
    }
    case QEvent::Wheel: {
        auto* we = static_cast<QWheelEvent*>(e);
        input.modifiers = we->modifiers();
        input.buttons = we->buttons();
        // Unlike the other mouse messages, WM_MOUSEWHEEL carries screen coordinates, not those of
        // the client area.
        const QPoint global = we->globalPosition().toPoint();
        // Qt counts in eighths of a degree, so a usual notch of 15 degrees is 120, the same as
        // WHEEL_DELTA; no scaling is needed.
        int delta = we->angleDelta().y();
        // A purely sideways turn is reported through the same message instead of being lost.
        if (delta == 0) delta = we->angleDelta().x();
        Deliver(window, WM_MOUSEWHEEL, MakeWParam(int(MouseKeys(we->buttons(), we->modifiers())), delta),
                    MakeLParam(global.x(), global.y()));
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(e);
        input.modifiers = ke->modifiers();
        const KeyMessage key = KeyMessageOf(*ke);
        // Neither a virtual key nor text: there is nothing to send. A key with text but no virtual
        // key goes on and can still give WM_CHAR.
        if (key.message == 0 && ke->text().isEmpty()) return false;
        const bool press = e->type() == QEvent::KeyPress;
        // The procedure may run a nested event loop, for example a message box, in which other
        // keys are handled. Restoring the key fields afterwards gives the outer event its own
        // state back; modifiers and buttons keep their latest values.
        const InputState saved = input;
        input.keyDown = press ? key.virtualKey : 0;
        input.keyUp = press ? 0 : key.virtualKey;
        // A release carries no text, so ToAscii gives 0 while one is handled.
        input.keyText = press ? platform::text::Utf8ToCp1251(ke->text().toStdString()) : std::string();
        if (key.message != 0) Deliver(window, key.message, WPARAM(key.virtualKey), key.flags);
        // Only the first byte is sent, and only if it is printable: Enter (0x0D) and Backspace
        // (0x08) arrive as key messages alone. The cast matters for Cyrillic, since Я is 0xDF in
        // 1251 and negative as a signed char. IsWindow is asked because the key message may have
        // closed the window.
        if (press && !input.keyText.empty() && static_cast<unsigned char>(input.keyText[0]) >= 0x20 &&
            !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && IsWindow(window))
            Deliver(window, WM_CHAR, WPARAM(static_cast<unsigned char>(input.keyText[0])), key.flags);
        input.keyDown = saved.keyDown;
        input.keyUp = saved.keyUp;
        input.keyText = saved.keyText;
        return true;
    }
    case QEvent::FocusIn:
        // The parameter that names the other window on Windows is 0 here, so a procedure can't
        // learn from it who had the focus.
        Deliver(window, WM_SETFOCUS, 0, 0);
        return true;
    case QEvent::FocusOut:
        Deliver(window, WM_KILLFOCUS, 0, 0);
        return true;
    default:
        return false;
    }
}

// A window of this layer: its client area with a back buffer and two scroll
// bars along the right and bottom edges.
class WndWidget : public QWidget {
public:
    // Null until CreateWindowEx has registered the widget; until then events take Qt's ordinary
    // way and no messages are sent.
    HWND handle = nullptr;
    // The picture of the client area. It outlives a paint, so when Qt merely needs the widget
    // redrawn, it is copied again without a WM_PAINT.
    std::unique_ptr<platform::gdi::Dc> back;
    // The part still to be painted, in client coordinates. SendPaint sends WM_PAINT only while
    // this is not empty.
    QRegion invalid;
    // Indexed by SB_HORZ and SB_VERT. Both bars exist from the constructor on and are only shown
    // or hidden; as children they are deleted with the widget.
    QScrollBar* bars[2] = {};
    // The positions set by the code, which GetScrollPos returns. During a drag the slider runs
    // ahead of them until the procedure calls SetScrollPos.
    int positions[2] = {0, 0};
    // Set before WM_DESTROY is sent, so the message goes out once although both DestroyWindow and
    // the destructor ask for it.
    bool destroyed = false;
    // Contexts handed out by GetDC and BeginPaint: the back buffer is not
    // replaced under them; a size change waits for the last release.
    int contexts = 0;
    bool resizePending = false;
    // Positions set by the code move the bar without a scroll message (a Qt
    // slider reports a tracked move for them).
    bool settingBar = false;

    // Moves the thumb while OnBarAction is muted. The earlier value of the flag is put back, not
    // false, so a call made inside an already muted stretch doesn't end it early.
    void SetBarPosition(int bar, int position) {
        const bool was = settingBar;
        settingBar = true;
        bars[bar]->setSliderPosition(position);
        settingBar = was;
    }

    explicit WndWidget(QWidget* parent) : QWidget(parent) {
        setFocusPolicy(Qt::StrongFocus);
        // Without tracking, Qt reports moves only while a button is held, and WM_MOUSEMOVE would
        // be missing the rest of the time.
        setMouseTracking(true);
        // Tells Qt not to clear the background first. paintEvent must therefore cover everything
        // itself: the client area from the back buffer and the corner between the bars.
        setAttribute(Qt::WA_OpaquePaintEvent);
        for (int bar : {SB_HORZ, SB_VERT}) {
            auto* sb = new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, this);
            sb->setObjectName(bar == SB_HORZ ? "hscroll" : "vscroll");
            sb->setFocusPolicy(Qt::NoFocus);
            // A range set without a page size shows a small thumb, as a Windows bar
            // does; Qt's default page of 10 would make the thumb of a short range
            // fill most of the bar. Page actions still reach the window.
            sb->setPageStep(0);
            sb->hide();
            connect(sb, &QScrollBar::actionTriggered, this, [this, bar](int action) { OnBarAction(bar, action); });
            // The end of a drag: first the final position, then SB_ENDSCROLL. Scroll puts the
            // thumb back to the stored position after each, so it jumps back if the procedure did
            // not take over the new one.
            connect(sb, &QScrollBar::sliderReleased, this, [this, bar] {
                Scroll(bar, SB_THUMBPOSITION, bars[bar]->sliderPosition());
                Scroll(bar, SB_ENDSCROLL, 0);
            });
            bars[bar] = sb;
        }
    }
    // Reached also for children deleted along with their parent. The QWidget part still exists
    // here, so the procedure can still use the window during WM_DESTROY.
    ~WndWidget() override { SendDestroy(); }

    void SendDestroy() {
        if (destroyed || !handle) return;
        destroyed = true;
        SendMessage(handle, WM_DESTROY, 0, 0);
        // Only after the message: the handle has to work while the procedure cleans up, and is
        // dead from here on.
        Forget(handle);
    }

    // The widget without its visible bars: 200 by 100 with a vertical bar whose hint is 16 wide
    // gives {0, 0, 184, 100}. isVisibleTo counts a bar as shown even while the window itself is
    // still hidden, and the size hints make the result independent of whether Layout has run.
    Rect Client() const {
        int w = width(), h = height();
        if (bars[SB_VERT]->isVisibleTo(this)) w -= bars[SB_VERT]->sizeHint().width();
        if (bars[SB_HORZ]->isVisibleTo(this)) h -= bars[SB_HORZ]->sizeHint().height();
        return Rect{0, 0, std::max(0, w), std::max(0, h)};
    }

    // Places the bars around the client area and, if that area changed its size, replaces the back
    // buffer and sends WM_SIZE. Calling it without a change only places the bars and asks for a
    // redraw, so it may be called after anything that could alter the size.
    void Layout() {
        const Rect c = Client();
        const bool v = bars[SB_VERT]->isVisibleTo(this), hz = bars[SB_HORZ]->isVisibleTo(this);
        if (v) bars[SB_VERT]->setGeometry(c.right, 0, width() - c.right, c.bottom);
        if (hz) bars[SB_HORZ]->setGeometry(0, c.bottom, c.right, height() - c.bottom);
        // A client side of 0 is compared as 1, so an empty client area matches a buffer one pixel
        // wide or high.
        const bool resized = !back || back->Width() != std::max(1, c.right) || back->Height() != std::max(1, c.bottom);
        // Somebody still holds a pointer to the present buffer, and replacing it would leave that
        // pointer dangling. ReleaseDC calls Layout again when the last one is given back.
        if (resized && contexts > 0) {
            resizePending = true;
        } else if (resized) {
            resizePending = false;
            back = platform::gdi::Dc::CreateImage(c.right, c.bottom, ScreenDpi(), ScreenDpi());
            // The new buffer holds nothing of the old picture, so the whole area is due for
            // painting. Buffer and region are set before WM_SIZE, so a procedure that calls GetDC
            // or ValidateRect there already works on the new ones.
            invalid = QRegion(0, 0, c.right, c.bottom);
            if (handle) SendMessage(handle, WM_SIZE, 0, MakeLParam(c.right, c.bottom));
        }
        update();
    }

    // Sends one scroll message, then sets the thumb to the position the procedure has stored.
    // During SB_THUMBTRACK the thumb is left alone, since it has to follow the pointer.
    void Scroll(int bar, int code, int position) {
        if (!handle) return;
        SendMessage(handle, bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, MakeWParam(code, position), 0);
        // The bar shows the position the window gives it, as a Windows bar does.
        if (IsWindow(handle) && code != SB_THUMBTRACK) SetBarPosition(bar, positions[bar]);
    }

    void OnBarAction(int bar, int action) {
        // The move came from SetBarPosition or SetScrollRange, not from the user.
        if (settingBar) return;
        QScrollBar* sb = bars[bar];
        int code = -1;
        switch (action) {
        // The vertical names serve both bars: on Windows SB_LINEDOWN and SB_LINERIGHT, for
        // instance, have the same value.
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
        case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
        default: return;
        }
        // When Qt announces an action, the slider has moved but value() has not yet, hence
        // sliderPosition().
        Scroll(bar, code, code == SB_THUMBTRACK ? sb->sliderPosition() : 0);
        // A click on an arrow or the trough is finished at once. For a drag, SB_ENDSCROLL comes
        // from sliderReleased instead.
        if (code != SB_THUMBTRACK && IsWindow(handle)) Scroll(bar, SB_ENDSCROLL, 0);
    }

    // The one place that sends WM_PAINT, reached from paintEvent and from UpdateWindow.
    void SendPaint() {
        if (invalid.isEmpty() || !handle) return;
        SendMessage(handle, WM_PAINT, 0, 0);
        invalid = QRegion();  // what the procedure left unvalidated counts as done
    }

protected:
    bool event(QEvent* e) override {
        // Tab is a key of the window, not the dialog's focus chain.
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease || e->type() == QEvent::ShortcutOverride) {
            auto* ke = static_cast<QKeyEvent*>(e);
            // Left to Qt unchanged: it is a question about shortcuts that precedes the key press,
            // and translating it too would give the key twice.
            if (e->type() == QEvent::ShortcutOverride) return QWidget::event(e);
            if (handle && TranslateInput(handle, e)) {
                ke->accept();
                return true;
            }
        }
        // Once WM_DESTROY has been sent, the widget may live on until its deferred deletion; its
        // events are then plain Qt events.
        if (handle && !destroyed) {
            switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::FocusIn:
            case QEvent::FocusOut:
                // The result is ignored: even an event without a message is accepted, so that Qt
                // doesn't offer it to the parent widget.
                TranslateInput(handle, e);
                e->accept();
                return true;
            default:
                break;
            }
        }
        return QWidget::event(e);
    }
    void resizeEvent(QResizeEvent*) override { Layout(); }
    void paintEvent(QPaintEvent*) override {
        // Before the painter is opened, because the procedure draws into the back buffer that is
        // copied just below.
        SendPaint();
        QPainter p(this);
        if (back)
            if (const QImage* image = platform::gdi::BackBufferImage(*back)) p.drawImage(0, 0, *image);
        const Rect c = Client();
        // With both bars visible, the corner between them belongs to neither bar nor client area
        // and is filled here.
        if (c.right < width() && c.bottom < height())
            p.fillRect(c.right, c.bottom, width() - c.right, height() - c.bottom, palette().window());
    }
};

// Watches a host's widget for a subclass procedure: its input events become
// messages; those the procedure leaves to the default handling go on to Qt.
class SubclassFilter : public QObject {
public:
    explicit SubclassFilter(HWND window) : window_(window) {}
    bool eventFilter(QObject*, QEvent* e) override {
        WindowData* data = Data(window_);
        // The window is already forgotten, so the event passes untouched.
        if (!data) return false;
        if (e->type() == QEvent::Resize) {
            const QSize s = static_cast<QResizeEvent*>(e)->size();
            data->passToQt = false;
            SendMessage(window_, WM_SIZE, 0, MakeLParam(s.width(), s.height()));
            return false;  // Qt always lays out the widget
        }
        // Cleared for every event, since Deliver only raises it.
        eatenByProcedure = false;
        if (!TranslateInput(window_, e)) return false;
        return eatenByProcedure;
    }

private:
    HWND window_;
};

// Null for a dead handle and for a host's widget alike. The painting and scrolling functions use
// it to turn away windows that have no buffer or bars of their own.
WndWidget* Own(HWND window) {
    WindowData* data = Data(window);
    return data ? data->own : nullptr;
}

}  // namespace

// Any widget gets a handle the first time it is asked for, without a procedure, and keeps it. This
// is how widgets created by the host take part in calls such as GetParent, GetFocus and
// WindowFromPoint.
HWND FromWidget(QWidget* widget) {
    if (!widget) return nullptr;
    auto it = ByWidget().find(widget);
    if (it != ByWidget().end()) return it->second;
    HWND handle = Register(widget, nullptr, nullptr);
    QObject::connect(widget, &QObject::destroyed, [handle] { Forget(handle); });
    return handle;
}

QWidget* ToWidget(HWND window) {
    WindowData* data = Data(window);
    return data ? data->widget.data() : nullptr;
}

// Tries the keypad, the named keys, the physical place and last the character. The place goes
// before the character so that the layout doesn't matter: with the Russian layout Й arrives with
// X11 keycode 24, which is input code 16 and thus 'Q', just as in the US layout.
int VirtualKeyOf(int qtKey, bool keypad, std::uint32_t nativeScanCode) {
    if (keypad)
        if (const int vk = KeypadKey(qtKey)) return vk;
    if (const int vk = NamedKey(qtKey)) return vk;
    // The place of a character key, whatever the layout puts on it.
    if (const KeyPlace* p = PlaceOfCode(InputCode(nativeScanCode))) return p->vk;
    // For events without a usable scan code, such as made-up ones. Qt gives character keys their
    // Unicode value, so 0x0419 (Й) still leads to 'Q'; its special keys lie above 0xFFFF.
    if (qtKey > 0 && qtKey <= 0xFFFF)
        if (const KeyPlace* p = PlaceOfCharacter(QChar(char16_t(qtKey)).toUpper().unicode())) return p->vk;
    return 0;
}

KeyMessage KeyMessageOf(const QKeyEvent& event) {
    const Qt::KeyboardModifiers held = event.modifiers();
    KeyMessage key;
    key.virtualKey = VirtualKeyOf(event.key(), held & Qt::KeypadModifier, event.nativeScanCode());
    // The message stays 0, by which TranslateInput recognises a key without a virtual key.
    if (key.virtualKey == 0) return key;
    const bool press = event.type() == QEvent::KeyPress;
    // Qt gives the modifiers held before the event; the system decides on the
    // state after it, in which a released Alt still makes a system key.
    const bool alt = (held & Qt::AltModifier) || key.virtualKey == VK_MENU;
    // The state after the event: pressing Ctrl already counts as held, releasing it no longer
    // does.
    const bool ctrl = press ? (held & Qt::ControlModifier) || key.virtualKey == VK_CONTROL
                            : (held & Qt::ControlModifier) && key.virtualKey != VK_CONTROL;
    // Alt+A and F10 alone are system keys; with Ctrl held as well, as in Ctrl+Alt+A, the ordinary
    // messages are used.
    const bool system = (alt || key.virtualKey == VK_F10) && !ctrl;
    key.message = system ? (press ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (press ? WM_KEYDOWN : WM_KEYUP);
    int scan = InputCode(event.nativeScanCode());
    if (scan == 0)
        if (const KeyPlace* p = PlaceOfKey(key.virtualKey)) scan = p->code;
    // The lParam of a key message: repeat count 1 in the low word, scan code in bits 16 to 23, Alt
    // in bit 29, "was down before" in bit 30 and "released" in bit 31. Pressing Q (code 16) gives
    // 0x00100001, releasing it 0xC0100001.
    std::uint32_t flags = 1u | (std::uint32_t(scan & 0xFF) << 16);
    if (alt) flags |= 1u << 29;
    if (!press) flags |= 0xC0000000u;
    else if (event.isAutoRepeat()) flags |= 1u << 30;
    // Goes through a signed 32-bit value, so a release gives a negative lParam also where LPARAM
    // is 64 bits wide, and tests for "less than zero" work.
    key.flags = LPARAM(std::int32_t(flags));
    return key;
}

// A null parent makes a top-level window, while a parent handle that is no longer valid makes the
// call fail. The procedure sees WM_CREATE first, then WM_SIZE from Layout.
HWND CreateWindowEx(HWND parent, const Rect& rect, std::uint32_t style, WndProc proc, const std::string& name) {
    QWidget* parentWidget = nullptr;
    if (parent && !(parentWidget = ToWidget(parent))) return nullptr;
    auto* widget = new WndWidget(parentWidget);
    if (!name.empty()) widget->setObjectName(QString::fromStdString(name));
    HWND handle = Register(widget, widget, std::move(proc));
    widget->handle = handle;
    // Before WM_CREATE, so that GetClientRect already leaves room for the bars there.
    widget->bars[SB_HORZ]->setVisible((style & WS_HSCROLL) != 0);
    widget->bars[SB_VERT]->setVisible((style & WS_VSCROLL) != 0);
    widget->setGeometry(rect.left, rect.top, std::max(0, rect.Width()), std::max(0, rect.Height()));
    // With -1 the procedure refuses the window. It still gets WM_DESTROY, through DestroyWindow.
    if (SendMessage(handle, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    // Qt holds back the resize event of a hidden widget until it is shown, so the buffer is
    // created here explicitly.
    widget->Layout();
    if (style & WS_VISIBLE) widget->show();
    return handle;
}

// Works only on windows of this layer; a host's widget belongs to the host and is refused.
bool DestroyWindow(HWND window) {
    WndWidget* own = Own(window);
    if (!own) return false;
    // Children first get their own WM_DESTROY when the widget tree goes.
    own->hide();
    own->SendDestroy();
    // Deferred because the call may come from one of this widget's own event handlers, which still
    // has to return into it. Child windows are deleted along with it, so their WM_DESTROY follows
    // after this function has returned.
    own->deleteLater();
    own->setParent(nullptr);
    return true;
}

bool IsWindow(HWND window) { return Data(window) != nullptr; }

HWND GetParent(HWND window) {
    QWidget* w = ToWidget(window);
    return w && w->parentWidget() ? FromWidget(w->parentWidget()) : nullptr;
}

// Calls the procedure directly and returns its result; a dead window gives 0.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowData* data = Data(window);
    if (!data) return 0;
    // A copy: the procedure may replace itself or destroy the window.
    WndProc proc = data->proc;
    if (!proc) return DefWindowProc(window, message, wParam, lParam);
    return proc(window, message, wParam, lParam);
}

// True means only that the message was queued. The window is checked again on delivery, as it may
// be gone by then, and whatever lParam points to must live until that time.
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(window)) return false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [=] {
            if (IsWindow(window)) SendMessage(window, message, wParam, lParam);
        },
        Qt::QueuedConnection);
    return true;
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM, LPARAM) {
    WindowData* data = Data(window);
    if (!data) return 0;
    if (!data->own) {
        // Tells Deliver that the procedure left the message to the default handling, so the Qt
        // event goes on to the host's widget.
        data->passToQt = true;
        return 0;
    }
    // Unpainted parts count as done, as with a WM_PAINT left to the system.
    if (message == WM_PAINT) data->own->invalid = QRegion();
    return 0;
}

// Returns the procedure to pass unhandled messages to. For a live window it is not empty: where
// there was none, a call of DefWindowProc stands in, and setting that back later restores the
// default behaviour.
WndProc SubclassWindow(HWND window, WndProc proc) {
    WindowData* data = Data(window);
    if (!data) return nullptr;
    WndProc previous = data->proc;
    if (!previous) previous = [](HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); };
    // The filter is installed once per host widget and reads the current procedure through the
    // handle, so further subclassing only exchanges proc. Windows of this layer translate their
    // events themselves.
    if (!data->own && !data->filter) {
        data->filter = std::make_unique<SubclassFilter>(window);
        data->widget->installEventFilter(data->filter.get());
    }
    data->proc = std::move(proc);
    return previous;
}

LRESULT CallWindowProc(const WndProc& previous, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!previous) return DefWindowProc(window, message, wParam, lParam);
    return previous(window, message, wParam, lParam);
}

bool GetClientRect(HWND window, Rect& rect) {
    WindowData* data = Data(window);
    if (!data) return false;
    // A host's widget counts as client area in full.
    rect = data->own ? data->own->Client() : Rect{0, 0, data->widget->width(), data->widget->height()};
    return true;
}

bool GetWindowRect(HWND window, Rect& rect) {
    QWidget* w = ToWidget(window);
    if (!w) return false;
    const QPoint topLeft = w->mapToGlobal(QPoint(0, 0));
    // Right and bottom are exclusive: a widget of 100 by 50 at (10, 20) gives {10, 20, 110, 70}.
    rect = Rect{topLeft.x(), topLeft.y(), topLeft.x() + w->width(), topLeft.y() + w->height()};
    return true;
}

bool MoveWindow(HWND window, const Rect& rect, bool repaint) {
    QWidget* w = ToWidget(window);
    if (!w) return false;
    w->setGeometry(rect.left, rect.top, std::max(0, rect.Width()), std::max(0, rect.Height()));
    if (WndWidget* own = Own(window)) {
        // A hidden widget gets no resize event yet. If one has already come, the size matches and
        // no second WM_SIZE is sent.
        own->Layout();
        if (repaint) InvalidateRect(window, nullptr, true);
    }
    return true;
}

// Returns whether the window was visible before, not whether the call succeeded.
bool ShowWindow(HWND window, bool show) {
    QWidget* w = ToWidget(window);
    if (!w) return false;
    const bool was = w->isVisible();
    w->setVisible(show);
    return was;
}

bool IsWindowVisible(HWND window) {
    QWidget* w = ToWidget(window);
    return w && w->isVisible();
}

// Returns true if the window was disabled before the call, so false can mean either "was enabled"
// or "no such window".
bool EnableWindow(HWND window, bool enable) {
    QWidget* w = ToWidget(window);
    if (!w) return false;
    const bool wasDisabled = !w->isEnabled();
    w->setEnabled(enable);
    return wasDisabled;
}

bool IsWindowEnabled(HWND window) {
    QWidget* w = ToWidget(window);
    return w && w->isEnabled();
}

// For a dead window the point comes back unchanged, as in ScreenToClient.
Point ClientToScreen(HWND window, Point p) {
    QWidget* w = ToWidget(window);
    if (!w) return p;
    const QPoint g = w->mapToGlobal(QPoint(p.x, p.y));
    return {g.x(), g.y()};
}

Point ScreenToClient(HWND window, Point p) {
    QWidget* w = ToWidget(window);
    if (!w) return p;
    const QPoint c = w->mapFromGlobal(QPoint(p.x, p.y));
    return {c.x(), c.y()};
}

HWND WindowFromPoint(Point screen) {
    QWidget* w = QApplication::widgetAt(QPoint(screen.x, screen.y));
    if (!w) return nullptr;
    // A window's scroll bars belong to it.
    if (auto* bar = qobject_cast<QScrollBar*>(w))
        if (auto* owner = dynamic_cast<WndWidget*>(bar->parentWidget())) return owner->handle;
    return FromWidget(w);
}

HWND SetFocus(HWND window) {
    // Asked before the focus moves, since the result is the window that had it.
    HWND previous = GetFocus();
    if (QWidget* w = ToWidget(window)) w->setFocus(Qt::OtherFocusReason);
    return previous;
}

HWND GetFocus() {
    QWidget* w = QApplication::focusWidget();
    return w ? FromWidget(w) : nullptr;
}

// Only collects the area and asks Qt for a repaint; WM_PAINT follows from the event loop, or at
// once through UpdateWindow. The erase flag has no effect.
bool InvalidateRect(HWND window, const Rect* rect, bool) {
    WndWidget* own = Own(window);
    if (!own) {
        if (QWidget* w = ToWidget(window)) w->update();
        return IsWindow(window);
    }
    const Rect c = own->Client();
    // Clipped to the client area: with a rectangle lying wholly outside it nothing is added, so no
    // WM_PAINT results from it.
    const Rect r = rect ? platform::gdi::Intersect(*rect, c) : c;
    if (!r.IsEmpty()) own->invalid += QRect(r.left, r.top, r.Width(), r.Height());
    own->update();
    return true;
}

bool ValidateRect(HWND window, const Rect* rect) {
    WndWidget* own = Own(window);
    if (!own) return IsWindow(window);
    if (!rect)
        own->invalid = QRegion();
    else
        own->invalid -= QRect(rect->left, rect->top, rect->Width(), rect->Height());
    return true;
}

bool UpdateWindow(HWND window) {
    WndWidget* own = Own(window);
    if (!own) return IsWindow(window);
    // Sends WM_PAINT now if anything is invalid; the update that follows brings the buffer to the
    // screen later.
    own->SendPaint();
    own->update();
    return true;
}

platform::gdi::Dc* BeginPaint(HWND window, PaintStruct& paint) {
    WndWidget* own = Own(window);
    if (!own) return nullptr;
    const QRect r = own->invalid.boundingRect();
    // Computed from width and height, because QRect::right() is the last pixel inside and would
    // make the rectangle one too small.
    paint.rcPaint = Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    paint.dc = own->back.get();
    own->invalid = QRegion();
    // Keeps the buffer from being replaced while it is painted on; every BeginPaint needs its
    // EndPaint, or size changes stay pending.
    ++own->contexts;
    return paint.dc;
}

void EndPaint(HWND window, const PaintStruct& paint) {
    if (paint.dc) ReleaseDC(window, paint.dc);
}

// Hands out the window's one back buffer, not a new context. What is drawn shows after ReleaseDC,
// which asks for the repaint.
platform::gdi::Dc* GetDC(HWND window) {
    WndWidget* own = Own(window);
    if (!own) return nullptr;
    ++own->contexts;
    return own->back.get();
}

int ReleaseDC(HWND window, platform::gdi::Dc* dc) {
    WndWidget* own = Own(window);
    // Rejects a context that is not this window's buffer and a release without a matching GetDC,
    // so the count can't fall below zero.
    if (!own || !dc || dc != own->back.get() || own->contexts == 0) return 0;
    // The last holder is gone, so the size change that Layout put off is carried out now.
    if (--own->contexts == 0 && own->resizePending) own->Layout();
    own->update();
    return 1;
}

int ScreenDpi() {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* screen = app->primaryScreen()) return int(std::lround(screen->logicalDotsPerInch()));
    // The usual Windows value, for programs running without a GUI application or a screen.
    return 96;
}

std::int16_t GetKeyState(int virtualKey) {
    // A modifier is down from its own key press on and up from its release on,
    // while Qt's modifiers are those held before the key event.
    auto modifier = [](int vk, Qt::KeyboardModifier flag) {
        // Qt still lists the modifier during its own release, so the release has to be tested
        // first.
        if (input.keyUp == vk) return false;
        return input.keyDown == vk || (input.modifiers & flag);
    };
    bool held = false;
    switch (virtualKey) {
    case VK_SHIFT: held = modifier(VK_SHIFT, Qt::ShiftModifier); break;
    case VK_CONTROL: held = modifier(VK_CONTROL, Qt::ControlModifier); break;
    case VK_MENU: held = modifier(VK_MENU, Qt::AltModifier); break;
    case VK_LBUTTON: held = input.buttons & Qt::LeftButton; break;
    case VK_RBUTTON: held = input.buttons & Qt::RightButton; break;
    case VK_MBUTTON: held = input.buttons & Qt::MiddleButton; break;
    // Other keys are known only while their own press is being handled; at other times they count
    // as up.
    default: held = virtualKey != 0 && virtualKey == input.keyDown; break;
    }
    // -128 sets the high bit, which callers test for "down". The low bit, the toggle state on
    // Windows, stays 0 also for Caps Lock.
    return held ? std::int16_t(-128) : std::int16_t(0);
}

int ToAscii(int virtualKey, int) {
    // Answers only for the key press being handled, whose text is at hand; for any other key the
    // result is 0.
    if (virtualKey == 0 || virtualKey != input.keyDown || input.keyText.empty()) return 0;
    // Only the first character counts. With Ctrl, a text of "c" (0x63) gives 0x63 & 0x1F, which is
    // 3.
    const unsigned char ch = static_cast<unsigned char>(input.keyText[0]);
    // With Ctrl a Latin letter gives its control character, as on Windows.
    if ((input.modifiers & Qt::ControlModifier) && std::isalpha(ch) && ch < 0x80) return ch & 0x1F;
    return ch;
}

bool ShowScrollBar(HWND window, int bar, bool show) {
    WndWidget* own = Own(window);
    if (!own) return false;
    for (int b : {SB_HORZ, SB_VERT})
        if (bar == b || bar == SB_BOTH) own->bars[b]->setVisible(show);
    // The client area has changed, so the buffer is rebuilt and the procedure gets WM_SIZE before
    // this returns, unless a context is still out.
    own->Layout();
    return true;
}

bool SetScrollRange(HWND window, int bar, int minimum, int maximum, bool) {
    WndWidget* own = Own(window);
    if (!own || (bar != SB_HORZ && bar != SB_VERT)) return false;
    // Changing the range can make Qt move the slider, which must not reach the procedure as a
    // scroll message.
    own->settingBar = true;
    own->bars[bar]->setRange(minimum, std::max(minimum, maximum));
    own->settingBar = false;
    // A position outside the new range moves to its nearest end: 50 becomes 20 when the range is
    // now 0 to 20. A maximum below the minimum counts as equal to it.
    own->positions[bar] = std::clamp(own->positions[bar], minimum, std::max(minimum, maximum));
    own->SetBarPosition(bar, own->positions[bar]);
    return true;
}

bool GetScrollRange(HWND window, int bar, int& minimum, int& maximum) {
    WndWidget* own = Own(window);
    if (!own || (bar != SB_HORZ && bar != SB_VERT)) return false;
    minimum = own->bars[bar]->minimum();
    maximum = own->bars[bar]->maximum();
    return true;
}

// Returns the position before the call. The new one is kept within the bar's range, and no scroll
// message is sent.
int SetScrollPos(HWND window, int bar, int position, bool) {
    WndWidget* own = Own(window);
    if (!own || (bar != SB_HORZ && bar != SB_VERT)) return 0;
    const int previous = own->positions[bar];
    QScrollBar* sb = own->bars[bar];
    own->positions[bar] = std::clamp(position, sb->minimum(), sb->maximum());
    own->SetBarPosition(bar, own->positions[bar]);
    return previous;
}

int GetScrollPos(HWND window, int bar) {
    WndWidget* own = Own(window);
    if (!own || (bar != SB_HORZ && bar != SB_VERT)) return 0;
    return own->positions[bar];
}

bool IsScrollBarVisible(HWND window, int bar) {
    WndWidget* own = Own(window);
    // Tells whether the bar is switched on, even while the window itself is hidden.
    return own && (bar == SB_HORZ || bar == SB_VERT) && own->bars[bar]->isVisibleTo(own);
}

// Titles are 1251 on this side and Unicode in Qt; GetWindowText converts back.
bool SetWindowText(HWND window, const std::string& text) {
    QWidget* w = ToWidget(window);
    if (!w) return false;
    w->setWindowTitle(QString::fromStdString(platform::text::Cp1251ToUtf8(text)));
    return true;
}

std::string GetWindowText(HWND window) {
    QWidget* w = ToWidget(window);
    return w ? platform::text::Utf8ToCp1251(w->windowTitle().toStdString()) : std::string();
}

// Of the button sets only MB_YESNO is told apart; with the others a plain box is shown and the
// answer is IDOK. A null or dead owner gives a box without an owner.
int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    QWidget* ownerWidget = ToWidget(owner);
    if ((type & 0x0F) == MB_YESNO)
        return platform::ui::AskQuestion(ownerWidget, text, caption) ? IDYES : IDNO;
    platform::ui::BoxKind kind = platform::ui::BoxKind::Information;
    // These bits choose the icon; a type without one of the three is shown as information.
    switch (type & 0xF0) {
    case MB_ICONERROR: kind = platform::ui::BoxKind::Error; break;
    case MB_ICONWARNING: kind = platform::ui::BoxKind::Warning; break;
    case MB_ICONQUESTION: kind = platform::ui::BoxKind::Question; break;
    default: break;
    }
    platform::ui::ShowBox(ownerWidget, text, caption, kind);
    return IDOK;
}

}  // namespace platform::wnd
