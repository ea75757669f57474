// kvelwnd, the window-host control of the MFC kind: registration through the
// shared control glue, creation by ProgID, the hWnd property, the mouse and key
// events with shift states and character codes, the pre-translation of Tab and
// the arrow keys, the property page, painting, and a host whose window goes
// first.
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "HostControlFixture.h"
#include "controls/wnd/KvelwndCtrl.h"
#include "controls/wnd/KvelwndIdentity.h"
#include "platform/wnd/WindowQt.h"
#include "wnd/RussianKeys.h"

using namespace platform::com;
using namespace wndtest;

namespace {

// Spelled out here rather than read from KvelwndIdentityRecord(), so a control that registers
// under another identifier fails the registration test instead of changing both sides of the
// comparison together.
const std::string kClsid = "{95567F03-E7EB-4CF1-AE75-38BFA4A3EB3C}";
const std::string kPageClsid = "{9E9A1F73-051E-4D86-8B66-AF0221B18414}";
// The key ends in the version, so a library registered under any number but 1.0 is not found here.
// The language and platform keys hang below it, as in the "\\409\\linux" case.
const std::string kLib = "TypeLib\\{130AF3EF-0DD6-4BE3-B6D2-C2F0BF61924E}\\1.0";

// Works on the built library through its entry points, with no window and no control embedded. The
// base fixture supplies lib, path and the registry readers; this class only names the library.
class KvelwndLibrary : public LibraryFixture {
protected:
    KvelwndLibrary() : LibraryFixture(KVELWND_LIBRARY) {}
};

// A registered control created by ProgID, activated in a shown host window
// beside an edit box that would take the focus on Tab, with a sink attached.
class KvelwndHosted : public HostedFixture {
protected:
    KvelwndHosted() : HostedFixture(KVELWND_LIBRARY) {}
    // The order matters: the base makes the host that the edit box and the control are placed in,
    // Embed gives the control and its widget, and only then can the sink be advised and the focus
    // set. The fatal-failure checks stop the setup at the first broken step, so later lines do not
    // work on a missing host or widget.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HostedFixture::SetUp());
        auto* edit = new QLineEdit(host.get());
        edit->setObjectName("otherField");
        edit->setGeometry(250, 10, 100, 24);
        // SiteRect holds edges, not a size: 10, 10, 210, 160 gives a window of 200 by 150. It ends
        // at x = 210, clear of the edit box that starts at 250. The mouse cases rely on this size.
        ASSERT_NO_FATAL_FAILURE(Embed(KvelwndIdentityRecord().controlProgId, SiteRect{10, 10, 210, 160}));
        EXPECT_EQ(widget->objectName(), CKvelwndCtrl::kWindowName);
        sink = MakeRef<Sink>(KvelwndEventsTypeInfo());
        ASSERT_NO_FATAL_FAILURE(Advise(sink, KvelwndIdentityRecord().eventsIid));
        widget->setFocus();
        // Lets the focus change take effect before a test body runs; the Tab and arrow test
        // asserts at its start that the control already has the focus.
        QApplication::processEvents();
    }
    // Reads the property through the dispatch interface on every call, so it shows the window the
    // control has now, or 0 when it has none.
    Variant Hwnd() { return Get(u"hWnd"); }
    Ref<Sink> sink;
};

}  // namespace

TEST_F(KvelwndLibrary, RegistrationOfTheControlThePageAndTheTypeLibrary) {
    ASSERT_EQ(lib.reg(), kOk);
    const std::string control = "CLSID\\" + kClsid, page = "CLSID\\" + kPageClsid;
    struct Case {
        std::string key, value, expected;
    };
    // The expected paths are the path of the loaded library itself, so a registration that wrote a
    // relative or fixed path fails. ToolboxBitmap32 takes the path, a comma and a resource number,
    // here path + ", 1".
    const std::vector<Case> cases = {
        {.key = control, .value = kDefaultValue, .expected = "Kvelwnd"},
        {.key = control + "\\InprocServer32", .value = kDefaultValue, .expected = path},
        {.key = control + "\\InprocServer32", .value = "ThreadingModel", .expected = "Apartment"},
        {.key = control + "\\ProgID", .value = kDefaultValue, .expected = "KVELWND.KvelwndCtrl.1"},
        {.key = control + "\\ToolboxBitmap32", .value = kDefaultValue, .expected = path + ", 1"},
        {.key = control + "\\MiscStatus\\1", .value = kDefaultValue, .expected = "131473"},
        {.key = control + "\\TypeLib", .value = kDefaultValue, .expected = "{130AF3EF-0DD6-4BE3-B6D2-C2F0BF61924E}"},
        {.key = control + "\\Version", .value = kDefaultValue, .expected = "1.0"},
        {.key = "KVELWND.KvelwndCtrl.1\\CLSID", .value = kDefaultValue, .expected = kClsid},
        {.key = page, .value = kDefaultValue, .expected = "Kvelwnd Property Page"},
        {.key = page + "\\InprocServer32", .value = kDefaultValue, .expected = path},
        {.key = kLib, .value = kDefaultValue, .expected = "KVELWNDLib"},
        {.key = kLib + "\\409\\linux", .value = kDefaultValue, .expected = path},
        {.key = "Interface\\{1859C488-79C5-45C1-9320-AAFB6DEA69D3}", .value = kDefaultValue, .expected = "_DKvelwnd"},
        {.key = "Interface\\{B477BF31-086A-4423-B975-5A10B53CFBE5}", .value = kDefaultValue,
         .expected = "_DKvelwndEvents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " " + c.value);
        EXPECT_EQ(Read(c.key, c.value), c.expected);
    }
    // These two are marker keys that count by being there, so their existence is tested and not a
    // value. Control tells containers that the class is a control; Insertable would offer it in
    // lists of insertable objects.
    EXPECT_TRUE(KeyExists(control + "\\Control"));
    EXPECT_FALSE(KeyExists(control + "\\Insertable"));
    // Registering over an existing registration must leave the hive text exactly as it was, with
    // nothing doubled or reordered.
    const std::string once = Hive();
    ASSERT_EQ(lib.reg(), kOk);
    EXPECT_EQ(Hive(), once);

    ASSERT_EQ(lib.unreg(), kOk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Tests the keys and not just their values, so an empty key left behind by the removal
        // also fails.
        EXPECT_FALSE(KeyExists(c.key));
    }
    // The second removal finds no type library registered and reports that as an error, so callers
    // cannot treat unregistering as repeatable without looking at the result.
    EXPECT_EQ(lib.unreg(), kSelfRegTypeLib);
}

TEST_F(KvelwndLibrary, ClassObjectsOfTheControlAndThePage) {
    Object* out = nullptr;
    const Guid control = Guid::From(kClsid), page = Guid::From(kPageClsid);
    // The library identifier is a well-formed Guid that names no class, so the refusal comes from
    // the class lookup and not from a malformed argument.
    const Guid other = KvelwndIdentityRecord().libid;
    EXPECT_EQ(lib.get(&other, &kIidClassFactory, &out), kClassNotAvailable);
    ASSERT_EQ(lib.get(&page, &kIidClassFactory, &out), kOk);
    // The adopted reference is a temporary and is released at the end of this statement. The
    // page's factory is therefore gone before the unload checks below.
    Ref<ClassFactory>::Adopt(static_cast<ClassFactory*>(out));
    ASSERT_EQ(lib.get(&control, &kIidClassFactory, &out), kOk);
    Ref<ClassFactory> factory = Ref<ClassFactory>::Adopt(static_cast<ClassFactory*>(out));
    // The factory is still held here, yet the library says it may unload: a class factory alone
    // does not keep it loaded, only an object made from it does. A caller that holds just a
    // factory must not rely on the library staying.
    EXPECT_EQ(lib.canUnload(), kOk);
    {
        // The inner block ends the object's life before the last check. CreateInstance hands over
        // a reference, Adopt takes it without adding another, and leaving the block drops it,
        // which turns canUnload from kFalse back to kOk.
        Object* raw = nullptr;
        ASSERT_EQ(factory->CreateInstance(kIidDispatch, &raw), kOk);
        Ref<Dispatch> object = Ref<Dispatch>::Adopt(static_cast<Dispatch*>(raw));
        EXPECT_EQ(object->GetTypeInfo().Name(), "_DKvelwnd");
        EXPECT_EQ(lib.canUnload(), kFalse);
    }
    EXPECT_EQ(lib.canUnload(), kOk);
}

TEST_F(KvelwndHosted, TheDispatchMembersByName) {
    // The window layer is one per process: the test's handle of the control's
    // widget is the one the control made for its window.
    const platform::wnd::HWND window = platform::wnd::FromWidget(widget);
    // The handle travels as a 64-bit integer, since a pointer does not fit the 32-bit type.
    const Variant expected = Variant::I8(int64_t(reinterpret_cast<std::intptr_t>(window)));
    // The two spellings give the same result because member names are matched without regard to
    // case. Writing the property and calling it as a method fail with different codes, and
    // OnMouseDown is unknown here because it belongs to the events interface, not to the control's
    // own.
    ExpectMembers({
        {.name = u"hWnd", .flags = kPropertyGet, .args = {}, .hr = kOk, .result = expected},
        {.name = u"HWND", .flags = kPropertyGet, .args = {}, .hr = kOk, .result = expected},
        {.name = u"hWnd", .flags = kPropertyPut, .args = {Variant::I8(7)}, .hr = kSetNotSupported, .result = {}},
        {.name = u"hWnd", .flags = kMethod, .args = {}, .hr = kMemberNotFound, .result = {}},
        {.name = u"OnMouseDown", .flags = kMethod, .args = {}, .hr = kUnknownName, .result = {}},
    });
    int32_t dispid = 0;
    EXPECT_EQ(control->GetIDsOfNames(u"hWnd", dispid), kOk);
    // This is the standard dispatch identifier of a control's window handle, which containers may
    // use directly without asking by name, so it must not change.
    EXPECT_EQ(dispid, -515);
    // Goes the other way round: the number from the property is turned back into a handle and must
    // lead to the same widget, with the host's window as its parent.
    const auto handle = reinterpret_cast<platform::wnd::HWND>(std::intptr_t(Hwnd().wide));
    EXPECT_EQ(platform::wnd::ToWidget(handle), widget);
    EXPECT_EQ(platform::wnd::GetParent(handle), platform::wnd::FromWidget(host.get()));
}

TEST_F(KvelwndHosted, MouseButtonsWithTheirShiftStatesAndPoints) {
    struct Case {
        const char* name;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        QPoint at;
        std::string args;  // button shift x y
    };
    // The button is 1 for left and 2 for right. The shift state is a sum of 1 for Shift, 2 for
    // Ctrl and 4 for Alt, so Shift with Ctrl gives 3. Points count from the control's own corner,
    // not the host's: 199, 149 is the last pixel of the 200 by 150 window.
    const Case cases[] = {
        {.name = "left", .button = Qt::LeftButton, .modifiers = Qt::NoModifier, .at = {5, 7}, .args = " 1 0 5 7"},
        {.name = "right", .button = Qt::RightButton, .modifiers = Qt::NoModifier, .at = {150, 90},
         .args = " 2 0 150 90"},
        {.name = "left with Shift", .button = Qt::LeftButton, .modifiers = Qt::ShiftModifier, .at = {1, 0},
         .args = " 1 1 1 0"},
        {.name = "right with Ctrl", .button = Qt::RightButton, .modifiers = Qt::ControlModifier, .at = {30, 40},
         .args = " 2 2 30 40"},
        {.name = "left with Shift and Ctrl", .button = Qt::LeftButton,
         .modifiers = Qt::ShiftModifier | Qt::ControlModifier, .at = {199, 149}, .args = " 1 3 199 149"},
        {.name = "right with Alt", .button = Qt::RightButton, .modifiers = Qt::AltModifier, .at = {12, 3},
         .args = " 2 4 12 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink->got.clear();
        QTest::mouseClick(widget, c.button, c.modifiers, c.at);
        // The whole list is compared, so a click must give one down and one up, in this order, and
        // nothing else.
        EXPECT_EQ(sink->got, (std::vector<std::string>{"OnMouseDown" + c.args, "OnMouseUp" + c.args}));
    }
    // The middle button is none of the control's.
    sink->got.clear();
    QTest::mouseClick(widget, Qt::MiddleButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_TRUE(sink->got.empty());
}

TEST_F(KvelwndHosted, ADoubleClickFiresOnDblClickOnce) {
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    // Comparing the whole list also rules out an OnMouseDown or OnMouseUp fired for the
    // double-click message itself.
    EXPECT_EQ(sink->got, std::vector<std::string>{"OnDblClick"});
    // The right button's double click is none of the control's.
    sink->got.clear();
    QTest::mouseDClick(widget, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    // Looks for OnDblClick alone; other events from the right button are left open by this check.
    EXPECT_TRUE(sink->Starting("OnDblClick").empty());
}

TEST_F(KvelwndHosted, KeysWithTheirShiftStatesAndCharacterCodes) {
    struct Case {
        const char* name;
        Qt::Key key;
        char text;  // the character the key types, when the platform gives one
        Qt::KeyboardModifiers modifiers;
        int keyCode;
        std::string down, up;
    };
    // A key-down carries the key code, the shift state and the character; a key-up has no
    // character. Shift+A thus gives 65 1 65 where plain A gives 65 0 97. With Ctrl held the
    // character is 0, even though the key event brings a text.
    const Case cases[] = {
        {.name = "A", .key = Qt::Key_A, .text = 'a', .modifiers = Qt::NoModifier, .keyCode = 0x41,
         .down = "OnKeyDown 65 0 97", .up = "OnKeyUp 65 0"},
        {.name = "Shift+A", .key = Qt::Key_A, .text = 'A', .modifiers = Qt::ShiftModifier, .keyCode = 0x41,
         .down = "OnKeyDown 65 1 65", .up = "OnKeyUp 65 1"},
        {.name = "Ctrl+A", .key = Qt::Key_A, .text = 'a', .modifiers = Qt::ControlModifier, .keyCode = 0x41,
         .down = "OnKeyDown 65 2 0", .up = "OnKeyUp 65 2"},
        {.name = "digit 5", .key = Qt::Key_5, .text = '5', .modifiers = Qt::NoModifier, .keyCode = 0x35,
         .down = "OnKeyDown 53 0 53", .up = "OnKeyUp 53 0"},
        {.name = "Space", .key = Qt::Key_Space, .text = ' ', .modifiers = Qt::NoModifier, .keyCode = 0x20,
         .down = "OnKeyDown 32 0 32", .up = "OnKeyUp 32 0"},
        {.name = "Enter", .key = Qt::Key_Return, .text = 0, .modifiers = Qt::NoModifier, .keyCode = 0x0D,
         .down = "OnKeyDown 13 0 0", .up = "OnKeyUp 13 0"},
        {.name = "Esc", .key = Qt::Key_Escape, .text = 0, .modifiers = Qt::NoModifier, .keyCode = 0x1B,
         .down = "OnKeyDown 27 0 0", .up = "OnKeyUp 27 0"},
        {.name = "Backspace", .key = Qt::Key_Backspace, .text = 0, .modifiers = Qt::NoModifier, .keyCode = 0x08,
         .down = "OnKeyDown 8 0 0", .up = "OnKeyUp 8 0"},
        {.name = "F1", .key = Qt::Key_F1, .text = 0, .modifiers = Qt::NoModifier, .keyCode = 0x70,
         .down = "OnKeyDown 112 0 0", .up = "OnKeyUp 112 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink->got.clear();
        // The character overload sends an event that carries text, which the character code is
        // taken from. The key overload serves the keys whose expected character is 0.
        if (c.text != 0)
            QTest::keyClick(widget, c.text, c.modifiers);
        else
            QTest::keyClick(widget, c.key, c.modifiers);
        // Modifier keys come as keys of their own; the key itself gives one of each.
        const std::string code = " " + std::to_string(c.keyCode) + " ";
        // The code has a space on both sides, so the search for key 8 does not also pick up a code
        // such as 80. The presses of Shift or Ctrl that QTest sends around the key have codes 16
        // and 17 and drop out the same way.
        EXPECT_EQ(sink->Starting("OnKeyDown" + code), std::vector<std::string>{c.down});
        EXPECT_EQ(sink->Starting("OnKeyUp" + code), std::vector<std::string>{c.up});
    }
    // Enter and Esc have their own characters, which the control does not report.
    sink->got.clear();
    // Built by hand so that the event surely carries the text "\r", character 13. The expected
    // third number stays 0, which shows that the control drops the character rather than never
    // receiving one.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(widget, &enter);
    EXPECT_EQ(sink->got, std::vector<std::string>{"OnKeyDown 13 0 0"});
}

// With the Russian layout on, a key reports the virtual key of its place
// (the "ф" key is the A key), its 1251 character and the shift state; Ctrl+С is
// the C key with Ctrl; system keys (Alt, Alt with a key, F10) fire nothing.
TEST_F(KvelwndHosted, RussianLayoutKeysReportTheirPlacesAndCharacters) {
    for (const wndkeys::RealKey& k : wndkeys::RussianLayoutKeys()) {
        SCOPED_TRACE(k.name);
        sink->got.clear();
        wndkeys::SendKey(widget, k, QEvent::KeyPress);
        wndkeys::SendKey(widget, k, QEvent::KeyRelease);
        const std::string code = " " + std::to_string(k.vk) + " " + std::to_string(k.shift);
        std::vector<std::string> expected;
        // For a system key the list stays empty, and the comparison below then demands that
        // neither the press nor the release fires anything.
        if (!k.system)
            expected = {"OnKeyDown" + code + " " + std::to_string(wndkeys::ReportedCharCode(k)), "OnKeyUp" + code};
        EXPECT_EQ(sink->got, expected);
    }
}

// Shift and Ctrl alone fire their keys with themselves held at the key-down
// and no longer at the key-up; Alt alone is a system key and fires nothing.
TEST_F(KvelwndHosted, ModifierKeysAloneAsTheSystemReportsThem) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifier own;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {.name = "Shift", .key = Qt::Key_Shift, .own = Qt::ShiftModifier, .events = {"OnKeyDown 16 1 0", "OnKeyUp 16 0"}},
        {.name = "Ctrl", .key = Qt::Key_Control, .own = Qt::ControlModifier,
         .events = {"OnKeyDown 17 2 0", "OnKeyUp 17 0"}},
        {.name = "Alt", .key = Qt::Key_Alt, .own = Qt::AltModifier, .events = {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink->got.clear();
        // Qt gives the modifiers held before each event: none at the press, the key's own at the release.
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, c.key, c.own);
        QApplication::sendEvent(widget, &release);
        EXPECT_EQ(sink->got, c.events);
    }
}

// Tab and the arrows would normally move the focus in a dialog, and the edit box in the host
// stands ready to receive it. Each key must fire one down and one up: a key both taken before
// translation and handled again by the window would show twice in the list.
TEST_F(KvelwndHosted, TabAndArrowKeysFireOnceAndKeepTheFocus) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {.name = "Tab", .key = Qt::Key_Tab, .modifiers = Qt::NoModifier,
         .events = {"OnKeyDown 9 0 0", "OnKeyUp 9 0"}},
        {.name = "Left", .key = Qt::Key_Left, .modifiers = Qt::NoModifier,
         .events = {"OnKeyDown 37 0 0", "OnKeyUp 37 0"}},
        {.name = "Up", .key = Qt::Key_Up, .modifiers = Qt::NoModifier, .events = {"OnKeyDown 38 0 0", "OnKeyUp 38 0"}},
        {.name = "Right", .key = Qt::Key_Right, .modifiers = Qt::NoModifier,
         .events = {"OnKeyDown 39 0 0", "OnKeyUp 39 0"}},
        {.name = "Down", .key = Qt::Key_Down, .modifiers = Qt::NoModifier,
         .events = {"OnKeyDown 40 0 0", "OnKeyUp 40 0"}},
    };
    // Without the focus at the start, the check that it stays would prove nothing.
    ASSERT_EQ(QApplication::focusWidget(), widget);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink->got.clear();
        QTest::keyClick(widget, c.key, c.modifiers);
        EXPECT_EQ(sink->got, c.events);
        EXPECT_EQ(QApplication::focusWidget(), widget);
    }
}

TEST_F(KvelwndHosted, ThePropertiesVerbOpensThePage) {
    // The frame is modal: it is read and closed from inside its own loop.
    QString title, tab, text;
    bool seen = false;
    // Must be queued before DoVerb, which does not return until the frame closes; the timer then
    // fires inside the frame's own loop. The texts are copied out there, since the frame is
    // dismissed by the same function.
    QTimer::singleShot(0, [&] {
        auto* frame = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!frame) return;
        seen = true;
        title = frame->windowTitle();
        // The tab text is taken only when there is exactly one page, so a second page leaves it
        // empty and fails the comparison with "General".
        if (auto* tabs = frame->findChild<QTabWidget*>("pages"); tabs && tabs->count() == 1) tab = tabs->tabText(0);
        if (auto* label = frame->findChild<QLabel*>("pageText")) text = label->text();
        frame->reject();
    });
    ASSERT_EQ(control->DoVerb(kVerbProperties, host.get()), kOk);
    // Stays false when no modal dialog was up as the timer fired, which separates a frame that
    // never opened from one with wrong texts.
    ASSERT_TRUE(seen);
    EXPECT_EQ(title, "Kvelwnd Properties");
    EXPECT_EQ(tab, "General");
    EXPECT_EQ(text, "TODO: Place controls to manipulate properties of Kvelwnd on this dialog.");
    // Showing needs no parent window when the control is already active, and a verb the control
    // does not know is answered with kNotImpl rather than kFail.
    EXPECT_EQ(control->DoVerb(kVerbShow, nullptr), kOk);
    EXPECT_EQ(control->DoVerb(12345, nullptr), kNotImpl);
}

// Destroying the host takes the child window with it while the control object lives on through its
// reference. From then on the handle reads 0, calls that need a window fail, and deactivating
// succeeds because there is nothing left to do.
TEST_F(KvelwndHosted, AHostWhoseWindowGoesFirstLeavesAControlThatAnswersSafely) {
    host.reset();
    QApplication::processEvents();
    EXPECT_EQ(control->ControlWidget(), nullptr);
    EXPECT_EQ(Hwnd(), Variant::I8(0));
    EXPECT_EQ(control->SetObjectRect(SiteRect{0, 0, 10, 10}), kFail);
    EXPECT_EQ(control->DoVerb(kVerbInPlaceActivate, nullptr), kFail);
    EXPECT_EQ(control->InPlaceDeactivate(), kOk);
    EXPECT_TRUE(sink->got.empty());
    // The same object can be activated again in a new host, which need not be shown. This host is
    // a local, so it too goes before the control that the fixture holds.
    QWidget again;
    again.resize(100, 100);
    ASSERT_EQ(control->InPlaceActivate(&again, SiteRect{0, 0, 50, 50}), kOk);
    const auto handle = reinterpret_cast<platform::wnd::HWND>(std::intptr_t(Hwnd().wide));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(platform::wnd::ToWidget(handle), control->ControlWidget());
}

// The sink's list is not cleared anywhere in this test, so the comparison after the click also
// shows that moving, sizing and changing hosts fire no events.
TEST_F(KvelwndHosted, MovingSizingAndTakingTheControlToAnotherHost) {
    ASSERT_EQ(control->SetObjectRect(SiteRect{30, 40, 130, 90}), kOk);
    // The site gives edges and QRect a size: 30, 40, 130, 90 becomes a window at 30, 40 of 100 by
    // 50.
    EXPECT_EQ(widget->geometry(), QRect(30, 40, 100, 50));
    // Activating again in the same host only moves it.
    ASSERT_EQ(control->InPlaceActivate(host.get(), SiteRect{0, 0, 60, 60}), kOk);
    EXPECT_EQ(control->ControlWidget(), widget);
    EXPECT_EQ(widget->geometry(), QRect(0, 0, 60, 60));
    QWidget other;
    other.resize(200, 200);
    other.show();
    ASSERT_EQ(control->InPlaceActivate(&other, SiteRect{5, 5, 105, 55}), kOk);
    // Asked for anew, because taking the control to another host may give it another window; the
    // fixture's widget must not be used past this point.
    auto* moved = static_cast<QWidget*>(control->ControlWidget());
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->parentWidget(), &other);
    QApplication::processEvents();
    EXPECT_TRUE(host->findChildren<QWidget*>(CKvelwndCtrl::kWindowName).isEmpty());
    QTest::mouseClick(moved, Qt::LeftButton, Qt::NoModifier, QPoint(2, 3));
    // The sink was advised before the move and still hears the click: the connection belongs to
    // the control, not to its window.
    EXPECT_EQ(sink->got, (std::vector<std::string>{"OnMouseDown 1 0 2 3", "OnMouseUp 1 0 2 3"}));
    // A failed activation without a host must still leave the control in a state that deactivates
    // properly.
    EXPECT_EQ(control->InPlaceActivate(nullptr, SiteRect{}), kFail);
    ASSERT_EQ(control->InPlaceDeactivate(), kOk);
    EXPECT_EQ(control->ControlWidget(), nullptr);
}

TEST_F(KvelwndHosted, AHostReleasingTheControlInsideItsHandler) {
    // The sink lets go of the host's last reference while the event is fired.
    Ref<ReleasingSink> releasing = MakeRef<ReleasingSink>(KvelwndEventsTypeInfo());
    // Points at the fixture's own reference, so clearing it inside the handler drops what the host
    // holds while the control is still firing. The control must keep itself alive until the event
    // call has returned.
    releasing->holder = &control;
    ASSERT_NO_FATAL_FAILURE(Advise(releasing, KvelwndIdentityRecord().eventsIid));
    // Only a press is sent, since a full click would send its release to a window that the handler
    // has already done away with.
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    EXPECT_FALSE(control);
    QApplication::processEvents();
    EXPECT_TRUE(host->findChildren<QWidget*>(CKvelwndCtrl::kWindowName).isEmpty());
    EXPECT_EQ(releasing->Starting("OnMouseDown"), std::vector<std::string>{"OnMouseDown 1 0 4 4"});
}

// The control linked in directly: its pre-translation and its painting.
TEST(KvelwndWindow, PreTranslationTakesTabAndTheArrowKeysOnly) {
    using namespace platform::wnd;
    // No host and no window are made: pre-translation and event firing have to work on the bare
    // object.
    Ref<CKvelwndCtrl> control = MakeRef<CKvelwndCtrl>();
    Ref<Sink> sink = MakeRef<Sink>(KvelwndEventsTypeInfo());
    uint32_t cookie = 0;
    ASSERT_EQ(control->FindConnectionPoint(KvelwndIdentityRecord().eventsIid)->Advise(sink, cookie), kOk);
    struct Case {
        UINT message;
        WPARAM key;
        bool taken;
    };
    // VK_HOME is 0x24 and the arrows run from 0x25 to 0x28, so VK_HOME and 0x29 test the range
    // just outside both ends. WM_CHAR and WM_SYSKEYDOWN with the Tab code show that the message is
    // checked as well as the key.
    const Case cases[] = {
        {.message = WM_KEYDOWN, .key = VK_TAB, .taken = true},   {.message = WM_KEYUP, .key = VK_TAB, .taken = true},
        {.message = WM_KEYDOWN, .key = VK_LEFT, .taken = true},  {.message = WM_KEYDOWN, .key = VK_UP, .taken = true},
        {.message = WM_KEYDOWN, .key = VK_RIGHT, .taken = true}, {.message = WM_KEYUP, .key = VK_DOWN, .taken = true},
        {.message = WM_KEYDOWN, .key = VK_HOME, .taken = false}, {.message = WM_KEYDOWN, .key = 0x29, .taken = false},
        {.message = WM_KEYDOWN, .key = VK_RETURN, .taken = false},
        {.message = WM_CHAR, .key = VK_TAB, .taken = false},
        {.message = WM_SYSKEYDOWN, .key = VK_TAB, .taken = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.message) + " " + std::to_string(c.key));
        sink->got.clear();
        EXPECT_EQ(control->PreTranslateMessage(c.message, c.key, 0), c.taken);
        // A taken message fires its event at once, because it goes no further. One that is not
        // taken must fire nothing here, or it would fire twice when the window handles it.
        EXPECT_EQ(sink->got.size(), c.taken ? 1u : 0u);
    }
}

TEST(KvelwndWindow, TheWindowIsPaintedWhite) {
    using namespace platform::wnd;
    LinkedControl<CKvelwndCtrl> linked;
    ASSERT_EQ(linked.activated, kOk);
    HWND window = linked.control->Window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(UpdateWindow(window));  // the first paint of the whole window
    platform::gdi::Dc* dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    // Covers the white window with a dark blue, so that any pixel painted afterwards stands out
    // from those left alone.
    dc->FillSolidRect(platform::gdi::Rect{0, 0, 120, 100}, platform::gdi::Rgb(0, 0, 90));
    ReleaseDC(window, dc);
    const platform::gdi::Rect part{10, 10, 30, 30};
    // Only the square from 10 to 30 is marked for painting: the pixel at 15, 15 must turn white
    // and the one at 50, 50 stay blue. The full paint above has to come first, or its pending area
    // would be painted here too.
    ASSERT_TRUE(InvalidateRect(window, &part, false));
    ASSERT_TRUE(UpdateWindow(window));
    dc = GetDC(window);
    EXPECT_EQ(dc->GetPixel(15, 15), platform::gdi::Rgb(255, 255, 255));
    EXPECT_EQ(dc->GetPixel(50, 50), platform::gdi::Rgb(0, 0, 90));  // only what was invalid
    ReleaseDC(window, dc);
}
