// KvelWnd, the window-host control of the ATL kind: its own registration by
// the two registrar scripts, creation by ProgID (through CurVer too), the HWND
// property, the Universal event for every wheel message, painting, and a host
// whose window goes first.
#include <QApplication>
#include <fstream>
#include <QFrame>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include "HostControlFixture.h"
#include "controls/wnd/KvelWndControl.h"
#include "controls/wnd/KvelWndModule.h"
#include "platform/com/Control.h"
#include "platform/wnd/WindowQt.h"

using namespace platform::com;
using namespace wndtest;

namespace {

// The ids and key paths are written out as literals instead of being taken from the module, so a
// changed id in the registration fails these tests.
const std::string kClsid = "{7146136D-9DF9-4FA3-A839-2A1B6BDD7ADE}";
// Besides its rows in the registration table, this id serves as a well-formed GUID that is not a
// class of the library.
const std::string kAppId = "{75A9109D-36B6-497E-8679-B3AF01713A99}";
const std::string kLib = "TypeLib\\{4FC6819D-E5C1-4E73-A11C-6F5DEA811553}\\1.0";

// The library is opened but not registered, so each test here calls lib.reg() itself where it
// needs the entries and can first put its own keys into the hive.
class KvelWndLibrary : public LibraryFixture {
protected:
    KvelWndLibrary() : LibraryFixture(KVELWND_ATL_LIBRARY) {}
};

// A registered control created by ProgID and activated in a shown host window.
class KvelWndHosted : public HostedFixture {
protected:
    KvelWndHosted() : HostedFixture(KVELWND_ATL_LIBRARY) {}
    void SetUp() override {
        // An ASSERT that fails inside a called function leaves just that function. The wrapper
        // ends this SetUp as well, before a control or widget that was not made is used.
        ASSERT_NO_FATAL_FAILURE(HostedFixture::SetUp());
        // The site is left, top, right, bottom: 220 - 20 = 200 wide and 160 - 10 = 150 high. Its
        // offset from the host's corner keeps host and control coordinates apart.
        ASSERT_NO_FATAL_FAILURE(Embed(CKvelWndModule::kProgId, SiteRect{20, 10, 220, 160}));
        client = widget->findChild<QWidget*>(CKvelWndControl::kClientName);
        ASSERT_NE(client, nullptr);
    }
    // A new sink on the control's events.
    Ref<Sink> Connect() {
        // The sink needs the type information of the event interface, not that of the control's
        // own interface. Both must fit the IID given to Advise.
        Ref<Sink> sink = MakeRef<Sink>(KvelWndControlEventsTypeInfo());
        Advise(sink, CKvelWndModule::kEventsIid);
        return sink;
    }
    // Reading the handle is expected to succeed even while the control has no window; the value is
    // then 0, not an error.
    Variant Hwnd(HResult expected = kOk) { return Get(u"HWND", expected); }
    // Not owned: the client window belongs to the Qt parent chain under the host. The pointer
    // dangles once the host is destroyed or the control is deactivated, so tests that do either go
    // on through the control alone.
    QWidget* client = nullptr;
};

// A wheel turn over the client window at a point, as the platform delivers it.
void Wheel(QWidget* w, QPoint at, QPoint angle) {
    // The global point is mapped from the same local point, so the position the control reports
    // can be worked out again by the test. The pixel delta stays empty and the turn is carried by
    // the angle alone.
    QWheelEvent e(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // sendEvent delivers before it returns, so a test can look at what the sinks recorded right
    // after this call, without running the event loop.
    QApplication::sendEvent(w, &e);
}

// Counts the wheel events that reach a widget.
class WheelCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Wheel) ++count;
        // False lets the event continue to the watched widget, so counting does not change the
        // delivery under test.
        return false;
    }
};

}  // namespace

TEST_F(KvelWndLibrary, RegistrationWritesBothScriptsAndTheTypeLibrary) {
    // A class and an application of someone else, which removal must leave.
    ASSERT_TRUE(platform::win::RegWriteString(platform::win::Hive::LocalMachine,
                                              std::string(kClassesRoot) + "\\CLSID\\{00000000-0000-0000-0000-0000000000AA}",
                                              kDefaultValue, "Other"));
    ASSERT_TRUE(platform::win::RegWriteString(platform::win::Hive::LocalMachine,
                                              std::string(kClassesRoot) + "\\AppID\\Other.DLL", "AppID", "x"));
    // The two foreign entries above were written first, so this registration and the later removal
    // both run over a hive that already holds other content.
    ASSERT_EQ(lib.reg(), kOk);
    const std::string cls = "CLSID\\" + kClsid;
    // Keys are relative to the classes root. The table is used twice: each row's value must be
    // there after registration, and each row's key must be gone after removal.
    struct Case {
        std::string key, value, expected;
    };
    const std::vector<Case> cases = {
        {.key = "AppID\\" + kAppId, .value = kDefaultValue, .expected = "KvelWnd"},
        {.key = "AppID\\KvelWnd.DLL", .value = "AppID", .expected = kAppId},
        {.key = "KvelWnd.KvelWndControl.1", .value = kDefaultValue, .expected = "KvelWnd"},
        {.key = "KvelWnd.KvelWndControl.1\\CLSID", .value = kDefaultValue, .expected = kClsid},
        {.key = "KvelWnd.KvelWndControl", .value = kDefaultValue, .expected = "KvelWnd"},
        {.key = "KvelWnd.KvelWndControl\\CLSID", .value = kDefaultValue, .expected = kClsid},
        {.key = "KvelWnd.KvelWndControl\\CurVer", .value = kDefaultValue, .expected = "KvelWnd.KvelWndControl.1"},
        {.key = cls, .value = kDefaultValue, .expected = "KvelWnd"},
        {.key = cls, .value = "AppID", .expected = kAppId},
        {.key = cls + "\\ProgID", .value = kDefaultValue, .expected = "KvelWnd.KvelWndControl.1"},
        {.key = cls + "\\VersionIndependentProgID", .value = kDefaultValue, .expected = "KvelWnd.KvelWndControl"},
        {.key = cls + "\\InprocServer32", .value = kDefaultValue, .expected = path},
        {.key = cls + "\\InprocServer32", .value = "ThreadingModel", .expected = "Apartment"},
        {.key = cls + "\\ToolboxBitmap32", .value = kDefaultValue, .expected = path + ", 102"},
        {.key = cls + "\\MiscStatus", .value = kDefaultValue, .expected = "0"},
        {.key = cls + "\\MiscStatus\\1", .value = kDefaultValue, .expected = "131473"},
        {.key = cls + "\\TypeLib", .value = kDefaultValue, .expected = "{4FC6819D-E5C1-4E73-A11C-6F5DEA811553}"},
        {.key = cls + "\\Version", .value = kDefaultValue, .expected = "1.0"},
        {.key = kLib, .value = kDefaultValue, .expected = "KvelWndLib"},
        {.key = kLib + "\\0\\linux", .value = kDefaultValue, .expected = path},
        {.key = "Interface\\{B7CEEAC9-0CB7-4824-BBF8-18C8550CB461}", .value = kDefaultValue,
         .expected = "IKvelWndControl"},
        {.key = "Interface\\{0788DF85-5DB4-4F06-8281-C27321F118E8}", .value = kDefaultValue,
         .expected = "_IKvelWndControlEvents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " " + c.value);
        EXPECT_EQ(Read(c.key, c.value), c.expected);
    }
    // These two keys mark the class by merely existing, so no value is compared.
    for (const char* key : {"Programmable", "Control"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(KeyExists(cls + "\\" + key));
    }
    // Registering twice must leave the hive as registering once did. The whole content is
    // compared, so an added or doubled entry outside the table shows up too.
    const HiveContent once = Content(Hive());
    ASSERT_EQ(lib.reg(), kOk);
    EXPECT_EQ(Content(Hive()), once);

    ASSERT_EQ(lib.unreg(), kOk);
    // Several rows share a key, such as the class key with its default value and its AppID.
    // Checking that key again does no harm.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_FALSE(KeyExists(c.key));
    }
    EXPECT_FALSE(KeyExists(cls + "\\Programmable"));
    // The roots stay, and so does what others put there.
    EXPECT_TRUE(KeyExists("AppID"));
    EXPECT_TRUE(KeyExists("CLSID"));
    EXPECT_EQ(Read("CLSID\\{00000000-0000-0000-0000-0000000000AA}"), "Other");
    EXPECT_EQ(Read("AppID\\Other.DLL", "AppID"), "x");
    // A second removal finds no type library.
    EXPECT_EQ(lib.unreg(), kLibNotRegistered);
}

TEST_F(KvelWndLibrary, AHiveThatCannotBeWrittenFailsTheRegistration) {
    // The hive's folder would have to be made below a plain file.
    const std::string file = folder_.Path() + "/plain";
    { std::ofstream(file) << "x"; }
    ::setenv("VELT_REGISTRY_DIR", (file + "/hive").c_str(), 1);
    // The path runs through a plain file, so no folder can be made there. Registration must report
    // exactly kFail, while for removal any failure code will do.
    EXPECT_EQ(lib.reg(), kFail);
    EXPECT_TRUE(Failed(lib.unreg()));
}

TEST_F(KvelWndLibrary, RegisteringClearsAStaleClassKeyFirst) {
    const std::string cls = std::string(kClassesRoot) + "\\CLSID\\" + kClsid;
    // Insertable is not among the keys the control registers. Writing values over the old class
    // key would leave it in place, so its absence below shows that the key was removed before
    // being written anew.
    ASSERT_TRUE(platform::win::RegWriteString(platform::win::Hive::LocalMachine, cls + "\\Insertable", kDefaultValue, ""));
    ASSERT_EQ(lib.reg(), kOk);
    EXPECT_FALSE(KeyExists("CLSID\\" + kClsid + "\\Insertable"));
    EXPECT_EQ(Read("CLSID\\" + kClsid), "KvelWnd");
}

TEST_F(KvelWndLibrary, BothProgIdsResolveToTheControlClass) {
    ASSERT_EQ(lib.reg(), kOk);
    for (const char* progId : {"KvelWnd.KvelWndControl.1", "KvelWnd.KvelWndControl"}) {
        SCOPED_TRACE(progId);
        Guid clsid;
        ASSERT_EQ(ClsidFromProgId(progId, clsid), kOk);
        EXPECT_EQ(clsid.ToString(), kClsid);
        Object* raw = nullptr;
        // The type information's name proves that creation led to this control's interface; a
        // matching CLSID alone would show no more than a correct registry entry.
        ASSERT_EQ(CreateInstance(progId, kIidDispatch, &raw), kOk);
        Ref<Dispatch> object = Ref<Dispatch>::Adopt(static_cast<Dispatch*>(raw));
        EXPECT_EQ(object->GetTypeInfo().Name(), "IKvelWndControl");
    }
    // The version-independent name leads to the current version's name.
    EXPECT_EQ(Read("KvelWnd.KvelWndControl\\CurVer"), "KvelWnd.KvelWndControl.1");
}

TEST_F(KvelWndLibrary, OneClassObjectAndTheModulesLockCount) {
    Object* out = nullptr;
    // The application id is a valid GUID but no class, so asking for it must give
    // kClassNotAvailable and leave the output pointer null.
    const Guid control = Guid::From(kClsid), other = Guid::From(kAppId);
    EXPECT_EQ(lib.get(&other, &kIidClassFactory, &out), kClassNotAvailable);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(lib.get(nullptr, &kIidClassFactory, &out), kPointer);
    EXPECT_EQ(lib.canUnload(), kOk);
    ASSERT_EQ(lib.get(&control, &kIidClassFactory, &out), kOk);
    Ref<ClassFactory> factory = Ref<ClassFactory>::Adopt(static_cast<ClassFactory*>(out));
    EXPECT_EQ(lib.canUnload(), kOk);  // a factory alone does not hold the library
    {
        Object* raw = nullptr;
        // A living object holds the library in memory. The inner scope ends its reference, and
        // canUnload must answer kOk again straight after it.
        ASSERT_EQ(factory->CreateInstance(kIidConnectionPointContainer, &raw), kOk);
        Ref<Object> object = Ref<Object>::Adopt(raw);
        EXPECT_EQ(lib.canUnload(), kFalse);
    }
    EXPECT_EQ(lib.canUnload(), kOk);
    // LockServer holds the library without any object, and one unlock must balance one lock.
    factory->LockServer(true);
    EXPECT_EQ(lib.canUnload(), kFalse);
    factory->LockServer(false);
    EXPECT_EQ(lib.canUnload(), kOk);
}

TEST_F(KvelWndHosted, TheDispatchMembersByName) {
    // The handle of the client window inside the edge, from the one window
    // layer of the process.
    const Variant expected = Variant::I8(int64_t(reinterpret_cast<std::intptr_t>(platform::wnd::FromWidget(client))));
    ExpectMembers({
        {.name = u"HWND", .flags = kPropertyGet, .args = {}, .hr = kOk, .result = expected},
        {.name = u"hwnd", .flags = kPropertyGet, .args = {}, .hr = kOk, .result = expected},
        {.name = u"HWND", .flags = kPropertyPut, .args = {Variant::I8(1)}, .hr = kSetNotSupported, .result = {}},
        {.name = u"HWND", .flags = kMethod, .args = {}, .hr = kMemberNotFound, .result = {}},
        {.name = u"HWND", .flags = kPropertyGet, .args = {Variant::I4(1)}, .hr = kBadParamCount, .result = {}},
        {.name = u"Universal", .flags = kMethod, .args = {Variant::I4(1)}, .hr = kUnknownName, .result = {}},
    });
    // A caller that keeps the id instead of the name depends on this number, so it has to stay as
    // it is.
    int32_t dispid = 0;
    EXPECT_EQ(control->GetIDsOfNames(u"HWND", dispid), kOk);
    EXPECT_EQ(dispid, -515);
    // The value is a handle the host uses as it is: the client window, whose
    // parent is the control's widget with the edge.
    const auto handle = reinterpret_cast<platform::wnd::HWND>(std::intptr_t(Hwnd().wide));
    // The round trip through the window layer shows that the number read from the property is a
    // usable handle, not merely an equal value.
    EXPECT_EQ(platform::wnd::ToWidget(handle), client);
    EXPECT_EQ(platform::wnd::ToWidget(platform::wnd::GetParent(handle)), widget);
    EXPECT_EQ(widget->parentWidget(), host.get());
}

TEST_F(KvelWndHosted, UniversalOncePerWheelMessageWithThePointersScreenPosition) {
    // Two sinks are attached so that each case also checks that one wheel message reaches every
    // connected listener once.
    Ref<Sink> first = Connect();
    Ref<Sink> second = Connect();
    WheelCounter atHost;
    // Qt offers a wheel event that a widget does not accept to its parent. The filters on the
    // control's widget and on the host would count such a pass.
    host->installEventFilter(&atHost);
    widget->installEventFilter(&atHost);
    struct Case {
        const char* name;
        QPoint at, angle;
    };
    const Case cases[] = {
        {.name = "away", .at = {10, 20}, .angle = {0, 120}},
        {.name = "towards", .at = {150, 100}, .angle = {0, -120}},
        {.name = "sideways", .at = {1, 1}, .angle = {120, 0}},
        {.name = "a fine step", .at = {60, 5}, .angle = {0, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both records are emptied for each case, so the comparison below also catches a second
        // event for the same turn, as with the fine step of 15 or the sideways turn.
        first->got.clear();
        second->got.clear();
        Wheel(client, c.at, c.angle);
        const QPoint screen = client->mapToGlobal(c.at);
        // The position is packed as in a wheel message, x in the low 16 bits and y in the high 16.
        // Screen point (32, 52) gives 52 * 65536 + 32 = 3407904. The mask matters for negative
        // coordinates: x = -5 becomes 65531 and does not spill into the half that holds y.
        const int32_t lParam = int32_t(uint32_t(screen.x() & 0xFFFF) | (uint32_t(screen.y() & 0xFFFF) << 16));
        const std::vector<std::string> expected{"Universal " + std::to_string(lParam)};
        EXPECT_EQ(first->got, expected);
        EXPECT_EQ(second->got, expected);
    }
    // The wheel is not passed on to the windows around the control.
    EXPECT_EQ(atHost.count, 0);
    host->removeEventFilter(&atHost);
    widget->removeEventFilter(&atHost);
}

TEST_F(KvelWndHosted, TheWindowHasASunkenEdgeAroundAWhiteClientArea) {
    auto* frame = qobject_cast<QFrame*>(widget);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->frameStyle(), QFrame::WinPanel | QFrame::Sunken);
    EXPECT_EQ(widget->geometry(), QRect(20, 10, 200, 150));
    QApplication::processEvents();
    // The edge takes 2 pixels on each side, so 200 by 150 leaves 200 - 4 = 196 by 150 - 4 = 146,
    // in coordinates of the control's widget.
    EXPECT_EQ(client->geometry(), QRect(2, 2, 196, 146));
    // Moving the control moves the edge and the client area with it.
    ASSERT_EQ(control->SetObjectRect(SiteRect{0, 0, 100, 80}), kOk);
    QApplication::processEvents();
    EXPECT_EQ(widget->geometry(), QRect(0, 0, 100, 80));
    EXPECT_EQ(client->geometry(), QRect(2, 2, 96, 76));
    // The grab draws the widget with its children, so one picture holds both the client area, at
    // its middle (50, 40), and the edge, at its leftmost column.
    const QImage shot = widget->grab().toImage();
    EXPECT_EQ(shot.pixelColor(50, 40), QColor(Qt::white));
    EXPECT_NE(shot.pixelColor(0, 40), QColor(Qt::white));  // the edge
}

TEST_F(KvelWndHosted, AHostWhoseWindowGoesFirstLeavesAControlThatAnswersSafely) {
    Ref<Sink> sink = Connect();
    // Destroying the host also destroys the control's window as its Qt child, while the control
    // itself lives on through the test's reference. From here on widget and client must not be
    // used.
    host.reset();
    QApplication::processEvents();
    EXPECT_EQ(control->ControlWidget(), nullptr);
    EXPECT_EQ(Hwnd(), Variant::I8(0));
    EXPECT_EQ(control->SetObjectRect(SiteRect{0, 0, 10, 10}), kFail);
    EXPECT_EQ(control->DoVerb(kVerbShow, nullptr), kFail);
    // Deactivating is still a success when the window has already gone, so a host may clean up in
    // either order.
    EXPECT_EQ(control->InPlaceDeactivate(), kOk);
    EXPECT_TRUE(sink->got.empty());
    // Another host may take the control in again.
    QWidget again;
    again.resize(100, 100);
    // The new host has not been shown; activation does not depend on a visible window.
    ASSERT_EQ(control->InPlaceActivate(&again, SiteRect{0, 0, 50, 50}), kOk);
    ASSERT_NE(control->ControlWidget(), nullptr);
    const auto handle = reinterpret_cast<platform::wnd::HWND>(std::intptr_t(Hwnd().wide));
    ASSERT_NE(platform::wnd::ToWidget(handle), nullptr);
    EXPECT_EQ(platform::wnd::ToWidget(handle)->parentWidget(), control->ControlWidget());
    control.reset();  // released while active: its window goes with it
    // No events are processed in between, so the window must have left the host by the time the
    // last release returns.
    EXPECT_TRUE(again.findChildren<QWidget*>().isEmpty());
}

TEST_F(KvelWndHosted, AHostReleasingTheControlInsideItsHandler) {
    Ref<ReleasingSink> releasing = MakeRef<ReleasingSink>(KvelWndControlEventsTypeInfo());
    // The sink resets the fixture's own reference in the middle of the event. The control must
    // stay alive until the event has been delivered to the sink attached after this one.
    releasing->holder = &control;
    ASSERT_NO_FATAL_FAILURE(Advise(releasing, CKvelWndModule::kEventsIid));
    Ref<Sink> after = Connect();  // a second sink still hears the event
    Wheel(client, QPoint(3, 4), QPoint(0, 120));
    // An empty reference proves that the handler really ran and let go, so the checks below cover
    // the case meant.
    EXPECT_FALSE(control);
    EXPECT_EQ(releasing->Starting("Universal").size(), 1u);
    EXPECT_EQ(after->Starting("Universal").size(), 1u);
    // Pending events run first, so a window whose deletion was put off until the wheel handler had
    // returned is gone before the search.
    QApplication::processEvents();
    EXPECT_TRUE(host->findChildren<QWidget*>(CKvelWndControl::kWidgetName).isEmpty());
}

TEST_F(KvelWndHosted, DeactivationDropsTheWindowAndActivationBringsItBack) {
    EXPECT_EQ(control->DoVerb(kVerbShow, nullptr), kOk);
    EXPECT_EQ(control->DoVerb(kVerbProperties, nullptr), kNotImpl);  // the control has no page
    ASSERT_EQ(control->InPlaceDeactivate(), kOk);
    EXPECT_EQ(control->ControlWidget(), nullptr);
    EXPECT_EQ(Hwnd(), Variant::I8(0));
    // The host is searched at once, without processing events: the window must be out of it when
    // InPlaceDeactivate returns.
    EXPECT_TRUE(host->findChildren<QFrame*>(CKvelWndControl::kWidgetName).isEmpty());
    ASSERT_EQ(control->InPlaceActivate(host.get(), SiteRect{0, 0, 60, 60}), kOk);
    EXPECT_EQ(host->findChildren<QFrame*>(CKvelWndControl::kWidgetName).size(), 1);
    // Activating again in the same host only moves it.
    ASSERT_EQ(control->InPlaceActivate(host.get(), SiteRect{5, 5, 65, 65}), kOk);
    EXPECT_EQ(host->findChildren<QFrame*>(CKvelWndControl::kWidgetName).size(), 1);
    EXPECT_EQ(static_cast<QWidget*>(control->ControlWidget())->pos(), QPoint(5, 5));
    // Activation needs a host window; a null one is refused with kFail.
    EXPECT_EQ(control->InPlaceActivate(nullptr, SiteRect{}), kFail);
}

// The control linked in directly: its painting fills the client area white over
// whatever was drawn there.
TEST(KvelWndPainting, TheClientAreaIsPaintedWhite) {
    LinkedControl<CKvelWndControl> linked;
    // The helper activates the control in its constructor, where the result can only be stored, so
    // it is checked here before the window is used.
    ASSERT_EQ(linked.activated, kOk);
    using namespace platform::wnd;
    HWND window = linked.control->Window();
    ASSERT_NE(window, nullptr);
    platform::gdi::Dc* dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    // Red is laid where the control should paint white. Reading it back at (10, 10) shows that the
    // drawing took effect, so the white found later must come from the repaint.
    dc->FillSolidRect(platform::gdi::Rect{0, 0, 50, 50}, platform::gdi::Rgb(200, 0, 0));
    // SetBkColor returns the colour it replaces. That one is kept to be put back at the end, and
    // the odd value (1, 2, 3) makes any change left behind by the control's painting visible.
    const platform::gdi::ColorRef before = dc->SetBkColor(platform::gdi::Rgb(1, 2, 3));
    ASSERT_EQ(dc->GetPixel(10, 10), platform::gdi::Rgb(200, 0, 0));
    ReleaseDC(window, dc);
    // A null rectangle marks the whole client area, and false asks for no erasing of the
    // background, so the white has to come from the control's own painting.
    ASSERT_TRUE(InvalidateRect(window, nullptr, false));
    // UpdateWindow paints at once instead of waiting for the event loop, so the pixel can be read
    // next.
    ASSERT_TRUE(UpdateWindow(window));
    dc = GetDC(window);
    EXPECT_EQ(dc->GetPixel(10, 10), platform::gdi::Rgb(255, 255, 255));
    // The background colour is given back as it was.
    EXPECT_EQ(dc->SetBkColor(before), platform::gdi::Rgb(1, 2, 3));
    ReleaseDC(window, dc);
}
