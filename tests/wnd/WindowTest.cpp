/*
 * Drives the window layer with Qt events and Win32-style calls and checks what comes out:
 * messages, key state, scroll positions, pixels and the life of handles. The fixture shows a host
 * widget with one child window, whose procedure records a message in `got` and then hands it to
 * `onMessage` or, if that is empty, to DefWindowProc. A typical test clears `got`, acts on the
 * widget or the handle, and picks the messages it cares about with `Only`. The tests without the
 * fixture cover refused creation, subclassing a plain Qt widget and message boxes. A QApplication
 * must exist before any of them runs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <memory>
#include <vector>

#include "TestUtil.h"
#include "wnd/RussianKeys.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/wnd/Window.h"
#include "platform/wnd/WindowQt.h"

using namespace platform::wnd;

namespace {

struct Msg {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // Compares all three fields, so a test that expects a whole Msg also pins wParam and lParam,
    // not just the message number.
    bool operator==(const Msg&) const = default;
};

// Lets gtest print a Msg in a failure; it has to stay in Msg's own namespace to be found. The
// stream is put back to decimal because the hex setting would otherwise stick and change later
// numbers in the same output.
std::ostream& operator<<(std::ostream& os, const Msg& m) {
    return os << std::hex << "{0x" << m.message << ", 0x" << m.wParam << ", 0x" << m.lParam << "}" << std::dec;
}

// A host's top-level widget with a window of the layer inside it; the window
// records every message it gets.
class WindowFixture : public ::testing::Test {
protected:
    // The rectangle holds edges, not sizes: {10, 10, 210, 160} makes a window of 200 by 150. A
    // failed ASSERT here ends SetUp and keeps the test body from running with a null window.
    void SetUp() override {
        host = std::make_unique<QWidget>();
        host->resize(300, 200);
        host->show();
        window = CreateWindowEx(FromWidget(host.get()), Rect{10, 10, 210, 160}, WS_VISIBLE | WS_VSCROLL,
                                [this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                                    // Recorded before it is handled, so a message sent from inside
                                    // a handler stands after the one that caused it.
                                    got.push_back({m, wp, lp});
                                    // The comma makes both assignments part of the `if`. They are
                                    // read here because ToAscii knows the character only while the
                                    // key message is being handled. A later key-down overwrites
                                    // them, so after Ctrl and then B they describe B.
                                    if (m == WM_KEYDOWN) charDuringKey = ToAscii(int(wp), 0), ctrlDuringKey = GetKeyState(VK_CONTROL) < 0;
                                    if (onMessage) return onMessage(w, m, wp, lp);
                                    return DefWindowProc(w, m, wp, lp);
                                },
                                "wnd");
        ASSERT_NE(window, nullptr);
        widget = ToWidget(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        // Drops what creating and showing the window sent, so a test starts with an empty record.
        got.clear();
    }
    void TearDown() override {
        // Deleting the host deletes the child window, whose procedure still gets WM_DESTROY and
        // writes to `got`. Left to the destructor this would come too late: members die in reverse
        // order, and `got` and `onMessage` would be gone before `host`.
        host.reset();
        QApplication::processEvents();
    }
    // Keeps the order of arrival and returns copies, so a result stays usable after `got.clear()`.
    // A message number listed twice in the argument would put its messages in the result twice.
    std::vector<Msg> Only(std::initializer_list<UINT> messages) const {
        std::vector<Msg> out;
        for (const Msg& m : got)
            for (UINT wanted : messages)
                if (m.message == wanted) out.push_back(m);
        return out;
    }

    std::unique_ptr<QWidget> host;
    // `window` and `widget` are two views of the same child, which the host owns; neither may be
    // used as a live window once the host is reset.
    HWND window = nullptr;
    QWidget* widget = nullptr;
    std::vector<Msg> got;
    int charDuringKey = -1;
    bool ctrlDuringKey = false;
    // When set, it takes the place of DefWindowProc, so a handler must itself call DefWindowProc
    // for what it does not treat. Recording goes on either way.
    std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> onMessage;
};

TEST_F(WindowFixture, ChildWindowSitsInTheHostWithItsClientArea) {
    EXPECT_EQ(GetParent(window), FromWidget(host.get()));
    EXPECT_EQ(widget->parentWidget(), host.get());
    EXPECT_EQ(widget->objectName(), "wnd");
    Rect client;
    ASSERT_TRUE(GetClientRect(window, client));
    // The bar's width depends on the Qt style, so it is read from the widget and not written as a
    // number.
    const int barWidth = widget->findChild<QScrollBar*>("vscroll")->width();
    EXPECT_GT(barWidth, 0);
    EXPECT_EQ(client, (Rect{0, 0, 200 - barWidth, 150}));
    // Hiding the bar widens the client area and says so with WM_SIZE.
    ShowScrollBar(window, SB_VERT, false);
    ASSERT_TRUE(GetClientRect(window, client));
    EXPECT_EQ(client, (Rect{0, 0, 200, 150}));
    // The new client size is packed with the width in the low word and the height in the high one:
    // 200 and 150 give 0x009600C8.
    EXPECT_EQ(Only({WM_SIZE}), (std::vector<Msg>{{WM_SIZE, 0, MakeLParam(200, 150)}}));
}

TEST_F(WindowFixture, MouseInputArrivesWithTheWindowsArguments) {
    struct Case {
        const char* name;
        std::function<void()> act;
        Msg expected;
    };
    // The order matters: a release follows the press of its button. The wParam tells the state
    // after the event, so a press includes its own button and a release does not.
    const Case cases[] = {
        {.name = "move",
         .act = [&] { QTest::mouseMove(widget, QPoint(70, 80)); },
         .expected = {WM_MOUSEMOVE, 0, MakeLParam(70, 80)}},
        {.name = "left press",
         .act = [&] { QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(15, 25)); },
         .expected = {WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(15, 25)}},
        {.name = "left release",
         .act = [&] { QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(15, 25)); },
         .expected = {WM_LBUTTONUP, 0, MakeLParam(15, 25)}},
        {.name = "right press with Shift and Ctrl",
         .act = [&] { QTest::mousePress(widget, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(3, 4)); },
         .expected = {WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT | MK_CONTROL, MakeLParam(3, 4)}},
        {.name = "right release",
         .act = [&] { QTest::mouseRelease(widget, Qt::RightButton, {}, QPoint(3, 4)); },
         .expected = {WM_RBUTTONUP, 0, MakeLParam(3, 4)}},
        {.name = "double click",
         .act = [&] { QTest::mouseDClick(widget, Qt::LeftButton, {}, QPoint(40, 50)); },
         .expected = {WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(40, 50)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        got.clear();
        c.act();
        const auto mouse = Only({WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
                                 WM_RBUTTONUP});
        // Must be fatal, since the failure text below reads `mouse.front()`.
        ASSERT_FALSE(mouse.empty());
        bool found = false;
        // One match is enough, because an action can bring further mouse messages: a simulated
        // double click also sends ordinary presses and releases.
        for (const Msg& m : mouse) found = found || m == c.expected;
        EXPECT_TRUE(found) << "first: " << mouse.front();
    }
}

TEST_F(WindowFixture, WheelCarriesFlagsDeltaAndScreenPoint) {
    const QPoint local(20, 30);
    const QPoint global = widget->mapToGlobal(local);
    QWheelEvent wheel(local, global, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
    const auto wheels = Only({WM_MOUSEWHEEL});
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(LoWord(wheels[0].wParam), int(MK_CONTROL));
    // The delta sits in the high 16 bits of wParam, where -120 is stored as 0xFF88. Without the
    // cast to a signed 16-bit value it could read as 65416.
    EXPECT_EQ(std::int16_t(HiWord(wheels[0].wParam)), -120);
    // Unlike the button and move messages, the wheel message carries screen coordinates.
    EXPECT_EQ(wheels[0].lParam, MakeLParam(global.x(), global.y()));
    EXPECT_EQ(WindowFromPoint({global.x(), global.y()}), window);
    // (250, 190) is inside the 300 by 200 host but beyond the window, which ends at (210, 160).
    const QPoint outside = host->mapToGlobal(QPoint(250, 190));
    EXPECT_NE(WindowFromPoint({outside.x(), outside.y()}), window);
}

TEST_F(WindowFixture, KeysGiveVirtualKeyCharacterAndState) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int vk;
        int ch;           // ToAscii during WM_KEYDOWN
        bool ctrl;
        bool charMessage;
    };
    // Ctrl with a letter gives the letter's place in the alphabet, so B gives 2. Tab has a
    // character during the key-down and yet brings no WM_CHAR.
    const Case cases[] = {
        {"letter", Qt::Key_A, {}, 'A', 'a', false, true},
        {"digit", Qt::Key_5, {}, '5', '5', false, true},
        {"ctrl letter gives its control character", Qt::Key_B, Qt::ControlModifier, 'B', 2, true, false},
        {"page down", Qt::Key_PageDown, {}, VK_NEXT, 0, false, false},
        {"tab stays with the window", Qt::Key_Tab, {}, VK_TAB, '\t', false, false},
        {"left arrow", Qt::Key_Left, {}, VK_LEFT, 0, false, false},
    };
    // Another focusable widget: Tab must not move the focus to it.
    QLineEdit other(host.get());
    // Placed to the right of the window, which ends at x = 210. Being a local, it is destroyed
    // before TearDown deletes the host and so is not deleted a second time as its child.
    other.move(220, 10);
    other.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        widget->setFocus();
        got.clear();
        charDuringKey = -1;
        QTest::keyClick(widget, c.key, c.modifiers);
        // Modifier keys come as key messages of their own.
        auto downs = Only({WM_KEYDOWN});
        ASSERT_FALSE(downs.empty());
        // Ctrl+B records the key-down of Ctrl and then that of B, so the last one belongs to the
        // key under test.
        EXPECT_EQ(int(downs.back().wParam), c.vk);
        EXPECT_EQ(charDuringKey, c.ch);
        EXPECT_EQ(ctrlDuringKey, c.ctrl);
        EXPECT_EQ(Only({WM_KEYUP}).size(), downs.size());
        EXPECT_EQ(Only({WM_CHAR}).size(), c.charMessage ? 1u : 0u);
        EXPECT_EQ(QApplication::focusWidget(), widget);
    }
    // Outside a key message no character is known.
    EXPECT_EQ(ToAscii('A', 0), 0);
}

// Each key of the Russian layout gives the key message of its place on the
// keyboard, with the character and the modifier state during the key-down,
// and its key-up; a native scan code is passed on as the Linux input code.
TEST_F(WindowFixture, RussianLayoutKeysGiveTheVirtualKeysOfTheirPlaces) {
    // -1 matches no value in the key table, and the loop resets both fields for each key, so a
    // key-down that never came cannot pass on the values of the key before.
    struct During {
        int ch = -1;
        int shift = -1;
    } during;
    onMessage = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        // Bits 16 to 23 of lParam hold the scan code, which is handed back to ToAscii. The sum
        // uses the same bits as `RealKey::shift`: Ctrl and Alt together give 2 + 4 = 6.
        if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN)
            during = {ToAscii(int(wp), int((lp >> 16) & 0xFF)), (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) +
                                                                     (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) +
                                                                     (GetKeyState(VK_MENU) < 0 ? 4 : 0)};
        return DefWindowProc(w, m, wp, lp);
    };
    for (const wndkeys::RealKey& k : wndkeys::RussianLayoutKeys()) {
        SCOPED_TRACE(k.name);
        widget->setFocus();
        got.clear();
        during = {};
        wndkeys::SendKey(widget, k, QEvent::KeyPress);
        const UINT down = k.system ? WM_SYSKEYDOWN : WM_KEYDOWN;
        const auto downs = Only({WM_KEYDOWN, WM_SYSKEYDOWN});
        ASSERT_EQ(downs.size(), 1u);
        EXPECT_EQ(downs[0].message, down);
        EXPECT_EQ(int(downs[0].wParam), k.vk);
        EXPECT_EQ(int(downs[0].lParam & 0xFFFF), 1);  // the repeat count
        // X11 keycodes are the Linux input codes plus 8, so keycode 38 for ф must arrive as 30.
        // Synthesised keys carry 0 and have no code to compare.
        if (k.nativeScanCode != 0) {
            EXPECT_EQ(int((downs[0].lParam >> 16) & 0xFF), int(k.nativeScanCode - 8));
        }
        EXPECT_EQ((downs[0].lParam >> 29) & 1, (k.shift & 4) ? 1 : 0);  // Alt held
        EXPECT_EQ(during.shift, k.shift);
        // The key's character; a character message follows a printable one typed without Ctrl and Alt.
        EXPECT_EQ(during.ch, k.ch);
        // The mask 6 covers Ctrl and Alt but not Shift, so Shift+ф still brings a WM_CHAR. Numpad
        // Enter has the character 13, below 0x20, and brings none.
        EXPECT_EQ(Only({WM_CHAR}).size(), k.ch >= 0x20 && (k.shift & 6) == 0 ? 1u : 0u);
        got.clear();
        wndkeys::SendKey(widget, k, QEvent::KeyRelease);
        const auto ups = Only({WM_KEYUP, WM_SYSKEYUP});
        ASSERT_EQ(ups.size(), 1u);
        EXPECT_EQ(ups[0].message, k.system ? WM_SYSKEYUP : WM_KEYUP);
        EXPECT_EQ(int(ups[0].wParam), k.vk);
        // The cast to unsigned comes before the shift so that the set top bit is not spread as a
        // sign; bits 30 and 31 together then read as 3.
        EXPECT_EQ(std::uint32_t(ups[0].lParam) >> 30, 3u);  // previously down, being released
    }
    // A key with neither a virtual key nor a text gives nothing.
    got.clear();
    // The event does carry a scan code, 123, so a scan code alone is not enough to produce a
    // message.
    QKeyEvent volume(QEvent::KeyPress, Qt::Key_VolumeUp, Qt::NoModifier, 123, 0, 0);
    QApplication::sendEvent(widget, &volume);
    EXPECT_TRUE(got.empty());
}

// Shift, Ctrl and Alt are down from their own key-down on and up at their
// key-up, though Qt reports the modifiers held before each key event; Alt is a
// system key, and with Ctrl held it is not.
TEST_F(WindowFixture, ModifierKeysAreDownFromTheirKeyDownToTheirKeyUp) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers before;  // held before the press
        UINT down, up;
        int vk;
        int heldAtDown, heldAtUp;  // 1 Shift, 2 Ctrl, 4 Alt
    };
    const Case cases[] = {
        {"Shift", Qt::Key_Shift, Qt::NoModifier, WM_KEYDOWN, WM_KEYUP, VK_SHIFT, 1, 0},
        {"Ctrl", Qt::Key_Control, Qt::NoModifier, WM_KEYDOWN, WM_KEYUP, VK_CONTROL, 2, 0},
        {"Alt", Qt::Key_Alt, Qt::NoModifier, WM_SYSKEYDOWN, WM_SYSKEYUP, VK_MENU, 4, 0},
        {"Ctrl with Shift held", Qt::Key_Control, Qt::ShiftModifier, WM_KEYDOWN, WM_KEYUP, VK_CONTROL, 3, 1},
        {"Alt with Ctrl held", Qt::Key_Alt, Qt::ControlModifier, WM_KEYDOWN, WM_KEYUP, VK_MENU, 6, 2},
    };
    int held = -1;
    onMessage = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        held = (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) + (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) +
               (GetKeyState(VK_MENU) < 0 ? 4 : 0);
        return DefWindowProc(w, m, wp, lp);
    };
    const auto own = [](Qt::Key key) {
        return key == Qt::Key_Shift ? Qt::ShiftModifier : key == Qt::Key_Control ? Qt::ControlModifier : Qt::AltModifier;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        widget->setFocus();
        got.clear();
        QKeyEvent press(QEvent::KeyPress, c.key, c.before);
        QApplication::sendEvent(widget, &press);
        // The single message makes sure that `held` was read during the key message itself.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].message, c.down);
        EXPECT_EQ(int(got[0].wParam), c.vk);
        EXPECT_EQ(held, c.heldAtDown);
        got.clear();
        // The release carries the key's own modifier, as Qt reports the state before the event,
        // and the window has to take it out. For Ctrl with Shift held the event says Shift and
        // Ctrl, and the key-up must see 1, Shift alone.
        QKeyEvent release(QEvent::KeyRelease, c.key, c.before | own(c.key));
        QApplication::sendEvent(widget, &release);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].message, c.up);
        EXPECT_EQ(int(got[0].wParam), c.vk);
        EXPECT_EQ(held, c.heldAtUp);
    }
}

TEST_F(WindowFixture, ScrollBarActionsBecomeScrollMessagesAndThePositionIsTheWindows) {
    SetScrollRange(window, SB_VERT, 0, 50, true);
    SetScrollPos(window, SB_VERT, 10, true);
    auto* bar = widget->findChild<QScrollBar*>("vscroll");
    ASSERT_NE(bar, nullptr);
    struct Case {
        QAbstractSlider::SliderAction action;
        int code;
    };
    // Position 10 in the range 0 to 50 leaves room for a step both ways, so a bar that moved by
    // itself would show in the value.
    const Case cases[] = {{QAbstractSlider::SliderSingleStepAdd, SB_LINEDOWN},
                          {QAbstractSlider::SliderSingleStepSub, SB_LINEUP},
                          {QAbstractSlider::SliderPageStepAdd, SB_PAGEDOWN},
                          {QAbstractSlider::SliderPageStepSub, SB_PAGEUP},
                          {QAbstractSlider::SliderToMaximum, SB_BOTTOM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        got.clear();
        bar->triggerAction(c.action);
        const auto scrolls = Only({WM_VSCROLL});
        // One action gives its own code and then SB_ENDSCROLL.
        ASSERT_EQ(scrolls.size(), 2u);
        EXPECT_EQ(LoWord(scrolls[0].wParam), c.code);
        EXPECT_EQ(LoWord(scrolls[1].wParam), int(SB_ENDSCROLL));
        // The window did not move the bar: it stays where the window put it.
        EXPECT_EQ(bar->value(), 10);
        EXPECT_EQ(GetScrollPos(window, SB_VERT), 10);
    }
    // A window that follows the line code moves its bar itself.
    onMessage = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        // The scroll code is in the low word only. The SB_ENDSCROLL that follows does not match,
        // so one action moves the position once, from 10 to 11.
        if (m == WM_VSCROLL && LoWord(wp) == SB_LINEDOWN) SetScrollPos(w, SB_VERT, GetScrollPos(w, SB_VERT) + 1, true);
        return DefWindowProc(w, m, wp, lp);
    };
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 11);
    EXPECT_EQ(bar->value(), 11);
    // Positions are kept inside the range; set by the code they send no scroll message.
    got.clear();
    // Returns the position before the call, 11, while the requested 99 is cut to the maximum, 50.
    // Narrowing the range to 20 afterwards pulls the position down again.
    EXPECT_EQ(SetScrollPos(window, SB_VERT, 99, true), 11);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 50);
    EXPECT_EQ(bar->value(), 50);
    SetScrollRange(window, SB_VERT, 0, 20, true);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 20);
    EXPECT_TRUE(Only({WM_VSCROLL}).empty());
}

TEST_F(WindowFixture, PaintingGoesThroughTheBackBuffer) {
    const auto red = platform::gdi::Rgb(255, 0, 0);
    onMessage = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m != WM_PAINT) return DefWindowProc(w, m, wp, lp);
        PaintStruct ps;
        platform::gdi::Dc* dc = BeginPaint(w, ps);
        EXPECT_NE(dc, nullptr);
        if (dc) dc->FillSolidRect(ps.rcPaint, red);
        EndPaint(w, ps);
        return 0;
    };
    // Withdraws any paint request still pending, so the one WM_PAINT counted below comes from the
    // InvalidateRect that follows.
    ValidateRect(window, nullptr);
    got.clear();
    const Rect area{5, 5, 25, 25};
    InvalidateRect(window, &area, true);
    // Sends WM_PAINT at once, without the event loop; the count is checked directly after it.
    UpdateWindow(window);
    ASSERT_EQ(Only({WM_PAINT}).size(), 1u);
    const QImage shot = widget->grab().toImage();
    EXPECT_EQ(shot.pixelColor(10, 10), QColor(Qt::red));
    // The handler fills the whole of `rcPaint`, so a red pixel at (40, 40) would mean that more
    // than the invalid square, 5 to 25, had been painted.
    EXPECT_NE(shot.pixelColor(40, 40), QColor(Qt::red));
    // Nothing invalid: no paint message; a withdrawn request: none either.
    got.clear();
    UpdateWindow(window);
    InvalidateRect(window, nullptr, false);
    ValidateRect(window, nullptr);
    UpdateWindow(window);
    EXPECT_TRUE(Only({WM_PAINT}).empty());
    // Drawing outside a paint: the released context is shown.
    platform::gdi::Dc* dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    dc->FillSolidRect(Rect{50, 50, 60, 60}, platform::gdi::Rgb(0, 0, 255));
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    // (55, 55) lies in the square just filled, and the grab comes after the release because that
    // is what brings the drawing to the widget.
    EXPECT_EQ(widget->grab().toImage().pixelColor(55, 55), QColor(Qt::blue));
}

TEST_F(WindowFixture, SendAndPostReachTheProcedure) {
    onMessage = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        return m == WM_USER + 1 ? LRESULT(wp + lp) : DefWindowProc(w, m, wp, lp);
    };
    // Runs the procedure directly and returns its result, 2 + 3.
    EXPECT_EQ(SendMessage(window, WM_USER + 1, 2, 3), 5);
    got.clear();
    EXPECT_TRUE(PostMessage(window, WM_USER + 2, 7, 8));
    // A posted message waits for the event loop, so nothing is recorded until `processEvents`
    // runs.
    EXPECT_TRUE(got.empty());
    QApplication::processEvents();
    EXPECT_EQ(got, (std::vector<Msg>{{WM_USER + 2, 7, 8}}));
}

TEST_F(WindowFixture, DestroyingSendsDestroyOnceAndTheHandleGoes) {
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_EQ(Only({WM_DESTROY}).size(), 1u);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(DestroyWindow(window));
    // A message to the dead handle returns 0 and does not reach the procedure.
    EXPECT_EQ(SendMessage(window, WM_USER, 0, 0), 0);
    QApplication::processEvents();
    // Deferred deletions are asked for by type, because `processEvents` can leave them waiting.
    // The count after it shows that the widget's own end sends no second WM_DESTROY.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Only({WM_DESTROY}).size(), 1u);
}

TEST_F(WindowFixture, ClosingTheHostDestroysTheChildWindow) {
    // Qt deletes the child along with its parent, without DestroyWindow being called. TearDown's
    // reset then finds a null pointer and does nothing.
    host.reset();
    EXPECT_EQ(Only({WM_DESTROY}).size(), 1u);
    EXPECT_FALSE(IsWindow(window));
}

TEST(WindowCreation, RefusedCreateGivesNoWindow) {
    int destroys = 0;
    HWND w = CreateWindowEx(nullptr, Rect{0, 0, 10, 10}, 0, [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        // Returning -1 refuses the creation: the half-made window still gets one WM_DESTROY, and
        // the caller gets null.
        if (m == WM_CREATE) return -1;
        if (m == WM_DESTROY) ++destroys;
        return DefWindowProc(h, m, wp, lp);
    });
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(destroys, 1);
    // The parent handle here is a bare number and no procedure is given; the call must answer
    // null.
    EXPECT_EQ(CreateWindowEx(reinterpret_cast<HWND>(std::uintptr_t(4)), Rect{}, 0, nullptr), nullptr);
}

TEST(Subclassing, AHostWidgetsKeysCanBeWatchedAndEaten) {
    QLineEdit edit;
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    HWND h = FromWidget(&edit);
    std::vector<int> chars;
    // Declared ahead of the call and captured by reference, because the lambda is built before
    // SubclassWindow returns the procedure it has to pass messages on to.
    WndProc previous;
    previous = SubclassWindow(h, [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_CHAR) {
            chars.push_back(int(wp));
            // Returning without calling `previous` keeps the character from the edit. The x is
            // noted in `chars` but never reaches the text, hence "ab" from "axb".
            if (wp == 'x') return 0;  // eaten
        }
        return CallWindowProc(previous, w, m, wp, lp);
    });
    ASSERT_TRUE(previous);
    QTest::keyClicks(&edit, "axb");
    EXPECT_EQ(edit.text(), "ab");
    EXPECT_EQ(chars, (std::vector<int>{'a', 'x', 'b'}));
    // The previous procedure back: keys pass untouched.
    SubclassWindow(h, previous);
    // The edit is declared first and so outlives `chars` and `previous`; the watcher that refers
    // to both has to be off before the test ends. The count staying at 3 shows that it is no
    // longer called.
    QTest::keyClicks(&edit, "x");
    EXPECT_EQ(edit.text(), "abx");
    EXPECT_EQ(chars.size(), 3u);
}

TEST(MessageBoxes, GoToTheBoxesWithCaptionAndAnswer) {
    std::vector<platform::ui::BoxRecord> boxes;
    // The answer false turns into IDNO for a yes/no box, while a box with just OK gives IDOK
    // regardless.
    platform::ui::SetBoxRecorder([&](const platform::ui::BoxRecord& box) {
        boxes.push_back(box);
        return false;
    });
    QWidget owner;
    const std::string caption = W("Ошибка в KvelCtl");
    EXPECT_EQ(MessageBox(FromWidget(&owner), W("Неверный слот"), caption, MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(MessageBox(nullptr, "?", caption, MB_YESNO | MB_ICONQUESTION), IDNO);
    // The recorder refers to the local `boxes`, so it is removed before that vector goes away.
    platform::ui::SetBoxRecorder(nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].owner, &owner);
    EXPECT_EQ(boxes[0].caption, caption);
    EXPECT_EQ(boxes[0].text, W("Неверный слот"));
    EXPECT_EQ(boxes[0].kind, platform::ui::BoxKind::Error);
    EXPECT_EQ(boxes[1].kind, platform::ui::BoxKind::Question);
}

}  // namespace

namespace {

// Showing a scroll bar while the window's context is held (a document call that
// draws and shows its bars) must not free the context under the caller.
TEST_F(WindowFixture, AContextSurvivesASizeChangeUntilReleased) {
    // Hides the bar first, so that showing both bars later really changes the client size while
    // the context is held.
    ShowScrollBar(window, SB_VERT, false);
    platform::gdi::Dc* dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    got.clear();
    ShowScrollBar(window, SB_VERT, true);
    ShowScrollBar(window, SB_HORZ, true);
    dc->FillSolidRect(Rect{0, 0, 10, 10}, platform::gdi::Rgb(0, 255, 0));
    // A second GetDC hands out the same context and counts as another hold, so two releases are
    // needed. After the first one the size change is still held back and no WM_SIZE has come.
    EXPECT_EQ(GetDC(window), dc);
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    EXPECT_TRUE(Only({WM_SIZE}).empty());
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    // The last release takes the new size.
    Rect client;
    GetClientRect(window, client);
    // Two bars were shown, yet the changes arrive as one WM_SIZE with the final size.
    ASSERT_EQ(Only({WM_SIZE}).size(), 1u);
    EXPECT_EQ(got.back(), (Msg{WM_SIZE, 0, MakeLParam(client.right, client.bottom)}));
    // The context is asked for anew after the last release, since it must now have the new client
    // size.
    platform::gdi::Dc* resized = GetDC(window);
    EXPECT_EQ(resized->Width(), client.right);
    EXPECT_EQ(resized->Height(), client.bottom);
    ReleaseDC(window, resized);
    EXPECT_EQ(ReleaseDC(window, resized), 0);  // nothing left to release
}

}  // namespace
