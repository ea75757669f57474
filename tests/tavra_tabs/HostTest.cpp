// The control library as a host meets it: registered into a temporary
// registry, created by its ProgID, activated in an offscreen host window,
// driven by name through Invoke, clicked with QTest, its events received by
// the host's sink. No box recorder is set here, so the library's message
// boxes are real dialogs, read and closed as they appear.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>

#include "TabsTestUtil.h"
#include "com/HostedControlFixture.h"
#include "controls/tabs/TavraTabsDispatch.h"
#include "platform/com/Control.h"
#include "platform/com/ControlModule.h"
#include "platform/com/Registration.h"
#include "platform/win/Registry.h"
#include "platform/wnd/Window.h"

using namespace platform::com;
using namespace hosttest;

namespace {

// Reads one value below the classes root of the temporary registry. A failed read gives
// "<absent>", which keeps a missing key apart from one that exists with an empty default value, as
// the control's "Control" key does.
std::string Read(const std::string& key, const std::string& value = kDefaultValue) {
    std::string out;
    if (!platform::win::RegReadString(platform::win::Hive::LocalMachine, std::string(kClassesRoot) + "\\" + key, value,
                                      out))
        return "<absent>";
    return out;
}

// An event's arguments as the sink writes them: in brackets, separated by
// commas; nothing for none.
std::string BracketedArguments(const std::vector<Variant>& args) {
    // The opening bracket takes the place of the first comma, so four numbers give "(1,0,83,10)"
    // and an empty list gives "", which is why a plain "TabDblClick" is expected below. Only the
    // num field is printed, so this suits events with numeric arguments.
    std::string out;
    for (size_t i = 0; i < args.size(); ++i) out += (i ? "," : "(") + std::to_string(args[i].num);
    if (!args.empty()) out += ")";
    return out;
}

// Builds the line the sink records for a mouse event, so its format must stay in step with
// BracketedArguments. In the cases below button is 1 for left and 2 for right, and shift is 1 for
// Shift and 2 for Ctrl. The coordinates are the widget's own.
std::string Mouse(const char* event, int button, int shift, QPoint p) {
    return std::string(event) + "(" + std::to_string(button) + "," + std::to_string(shift) + "," +
           std::to_string(p.x()) + "," + std::to_string(p.y()) + ")";
}

// The width the control gives a caption: measured with the strip's font, plus 2 x 3.
int TabWidth(const std::string& caption1251) {
    // Measures on an image context at the screen's resolution, so no window is needed. The caption
    // must already be in the 1251 code page: one byte is one character there, and the byte count
    // passed as the length is then right. A text extent of 40 gives a width of 46.
    auto dc = platform::gdi::Dc::CreateImage(10, 10, platform::wnd::ScreenDpi(), platform::wnd::ScreenDpi());
    auto font = platform::gdi::Font::Create(CTabPaintContext::StripFont(platform::wnd::ScreenDpi()));
    dc->SelectFont(font.get());
    const int w = dc->GetTextExtent(caption1251.data(), int(caption1251.size())).cx + 6;
    // Locals are destroyed in reverse order, so the font goes before the context. It is deselected
    // first so that the context is not left holding it.
    dc->SelectFont(nullptr);
    return w;
}

// Key paths relative to the classes root, in the form Read expects: the control's class, its
// property page's class and version 1.0 of the type library.
const char* const kControl = "CLSID\\{25B68EE2-FD5E-4D6D-8EB4-9BE0839E6815}";
const char* const kPage = "CLSID\\{4A1196CC-2C0C-4283-9A09-1258A7B17D5A}";
const char* const kLib = "TypeLib\\{4BC4D4F9-9DD9-4938-8C43-766C969E99AB}\\1.0";

// Opens the library but does not register it, so that a test can watch registration itself. Tests
// at this level call reg_ on their own before they create anything.
class TavraTabsLibrary : public HostedControlFixture {
protected:
    void SetUp() override {
        HostedControlFixture::SetUp();
        // An ASSERT inside Open leaves only Open. The wrapper makes the failure end this SetUp as
        // well, and the derived fixture repeats the pattern at each of its stages.
        ASSERT_NO_FATAL_FAILURE(Open(TAVRATABS_LIBRARY));
    }
};

// The control created by its ProgID and activated in a host window.
class TavraTabsHost : public TavraTabsLibrary {
protected:
    // The control's rectangle in the host window. The window is 60 high, so the control fills its
    // top 20 rows; y = 10 is the middle of the strip and x = 395 is still inside it.
    static constexpr int kWidth = 400, kHeight = 20;

    void SetUp() override {
        // The order is fixed: the library must be open before reg_ can be called, the ProgID is
        // resolved through the keys reg_ writes, and only a created object can be activated.
        ASSERT_NO_FATAL_FAILURE(TavraTabsLibrary::SetUp());
        ASSERT_EQ(reg_(), kOk);
        ASSERT_NO_FATAL_FAILURE(Create("TAVRATABS.TavraTabsCtrl.1", TavraTabsEventsTypeInfo(), BracketedArguments));
        ASSERT_NO_FATAL_FAILURE(Activate(QSize(kWidth, 60), SiteRect{0, 0, kWidth, kHeight}));
        // The tests send their clicks straight to widget_, so it must be the very window that sits
        // inside the host.
        ASSERT_EQ(host_->findChild<QWidget*>("TavraTabs"), widget_);
    }
    // For calls that are meant to succeed. A failure is recorded with the member's name but does
    // not stop the test, and the caller then gets whatever v holds. Calls expected to be refused
    // go to InvokeName directly.
    Variant Call(const char16_t* name, uint16_t flags, std::vector<Variant> args = {}) {
        Variant v;
        EXPECT_EQ(obj_->InvokeName(name, flags, args, &v), kOk) << U(FromBstr(name));
        return v;
    }
    // Adds a plain tab and returns its index, counted from 1, or 0 if the control refused. The
    // mask says which arguments count: 0x10 is the key and 0x08 the caption, as the refusals in
    // the member table show, so 0x18 leaves the tag, tip and highlight unset.
    int32_t Add(int index, const char* key, const char* captionUtf8) {
        return Call(u"TabsAdd", kMethod,
                    {Variant::I4(index), Variant::Text(key), Variant::Text(W(captionUtf8)), Variant::Text(""),
                     Variant::Text(""), Variant::I4(0), Variant::I2(0x18)})
            .num;
    }
    // The middle of a tab's body; tabs laid out from the first one.
    QPoint TabPoint(const std::vector<const char*>& captionsUtf8, int index) {
        // Each tab takes 9 pixels of lead plus its body. With bodies of 40 and 50, the second tab
        // starts at x = 49 and its middle is 49 + 9 + 25 = 83. The index counts from 1, and
        // captions are converted with W because TabWidth measures 1251 text.
        int x = 0;
        for (int i = 1; i < index; ++i) x += 9 + TabWidth(W(captionsUtf8[i - 1]));
        return QPoint(x + 9 + TabWidth(W(captionsUtf8[index - 1])) / 2, 10);
    }

    // Closes the control's message boxes as they open; a modal box would otherwise hold up the
    // call that raised it. It is a fixture member so that it watches for the whole of the test.
    DialogWatcher dialogs_;
};

}  // namespace

TEST_F(TavraTabsLibrary, RegistrationWritesTheKeysAndUnregistrationRemovesThem) {
    ASSERT_EQ(reg_(), kOk);
    // The keys hold the resolved absolute path, while the build's constant may be relative or pass
    // through a link, so it is resolved before comparing. realpath allocates the result here,
    // hence the copy into a string and the free.
    char* real = ::realpath(TAVRATABS_LIBRARY, nullptr);
    ASSERT_NE(real, nullptr);
    const std::string path = real;
    ::free(real);
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "TavraTabs.so");
    const std::string control = kControl, page = kPage, lib = kLib;
    struct Case {
        std::string key, value, expected;
    };
    // The table serves twice: after registration each value must match, and after unregistration
    // each must be absent. A key added to the registration needs a row here to be covered both
    // ways.
    const Case cases[] = {
        {.key = control, .value = kDefaultValue, .expected = "TavraTabs 1.03"},
        {.key = control + "\\InprocServer32", .value = kDefaultValue, .expected = path},
        {.key = control + "\\InprocServer32", .value = "ThreadingModel", .expected = "Apartment"},
        {.key = control + "\\ProgID", .value = kDefaultValue, .expected = "TAVRATABS.TavraTabsCtrl.1"},
        {.key = control + "\\Control", .value = kDefaultValue, .expected = ""},
        {.key = control + "\\ToolboxBitmap32", .value = kDefaultValue, .expected = path + ", 1"},
        {.key = control + "\\MiscStatus\\1", .value = kDefaultValue, .expected = "131473"},
        {.key = control + "\\TypeLib", .value = kDefaultValue, .expected = "{4BC4D4F9-9DD9-4938-8C43-766C969E99AB}"},
        {.key = control + "\\Version", .value = kDefaultValue, .expected = "1.0"},
        {.key = "TAVRATABS.TavraTabsCtrl.1\\CLSID", .value = kDefaultValue,
         .expected = "{25B68EE2-FD5E-4D6D-8EB4-9BE0839E6815}"},
        {.key = page, .value = kDefaultValue, .expected = "TavraTabs Property Page"},
        {.key = page + "\\InprocServer32", .value = kDefaultValue, .expected = path},
        {.key = lib, .value = kDefaultValue, .expected = "TAVRATABSLib"},
        {.key = lib + "\\409\\linux", .value = kDefaultValue, .expected = path},
        {.key = "Interface\\{D5C1D771-4BF6-4049-B383-925BE7F2C075}", .value = kDefaultValue, .expected = "_DTavraTabs"},
        {.key = "Interface\\{E36280E5-F21F-4C26-A6BF-1EC68BC4C230}", .value = kDefaultValue,
         .expected = "_DTavraTabsEvents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " " + c.value);
        EXPECT_EQ(Read(c.key, c.value), c.expected);
    }
    // A key that must not be written; the table can only check for those that must.
    EXPECT_EQ(Read(control + "\\Insertable"), "<absent>");
    // A snapshot of the whole registry content catches keys that a second registration would add
    // outside the table.
    const std::string once = Hive();
    ASSERT_EQ(reg_(), kOk);
    EXPECT_EQ(Hive(), once);  // registering again rewrites the same keys

    ASSERT_EQ(unreg_(), kOk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Read(c.key, c.value), "<absent>");
    }
    // With the keys already removed, a second unregistration reports an error code instead of kOk.
    EXPECT_EQ(unreg_(), kSelfRegTypeLib);
    Object* raw = nullptr;
    EXPECT_EQ(CreateInstance("TAVRATABS.TavraTabsCtrl.1", kIidDispatch, &raw), kInvalidClassString);  // ProgID gone
}

TEST_F(TavraTabsLibrary, ThePropertyPageClassGivesThePage) {
    ASSERT_EQ(reg_(), kOk);
    Object* raw = nullptr;
    ASSERT_EQ(CreateInstance("{4A1196CC-2C0C-4283-9A09-1258A7B17D5A}", kIidUnknown, &raw), kOk);
    // The downcast holds because the class id just used creates this page class. Adopt takes over
    // the reference CreateInstance returned, so nothing else has to release it.
    auto page = Ref<PropertyPageObject>::Adopt(static_cast<PropertyPageObject*>(raw));
    EXPECT_EQ(page->Caption(), "General");
    EXPECT_EQ(page->Text(), "TODO: Place controls to manipulate properties of TavraTabs Control on this dialog.");
}

// Every member by name, in one host session: results, the boxes the control
// shows, and the values read back after each change.
TEST_F(TavraTabsHost, EveryMemberByNameThroughInvoke) {
    const uint16_t G = kPropertyGet, P = kPropertyPut, M = kMethod;
    auto I4 = Variant::I4;
    auto I2 = Variant::I2;
    // Literals in this file are UTF-8 and the control works with 1251 text, so both arguments and
    // expected strings pass through W.
    auto S = [](const char* utf8) { return Variant::Text(W(utf8)); };
    // Hides the fixture's Add on purpose of the table: it only builds the argument list, with tag,
    // tip, highlight and mask free to vary, and the call itself is made later by the step loop.
    auto Add = [&](int index, const char* key, const char* caption, const char* tag, const char* tip, int hl,
                   int mask) {
        return std::vector<Variant>{I4(index), S(key), S(caption), S(tag), S(tip), I4(hl), I2(int16_t(mask))};
    };
    const Variant none{};
    // One call and all that must come of it. The result is compared only when hr is kOk or
    // kTypeMismatch; the box is checked in every step.
    struct Step {
        const char* name;
        const char16_t* member;
        uint16_t flags;
        std::vector<Variant> args;
        Variant result;
        const char* box = "";  // the text of the box shown, "" for none
        HResult hr = kOk;
    };
    // The steps share one control, so each relies on those before it and cannot be moved alone. An
    // add may go up to count + 1: with two tabs index 3 works and 4 is refused. Keys differ by
    // case, so "B" joins "b". Before the removals the keys are a1, bb, B with bb current at 2;
    // removing 2 makes B current at 2, and removing 2 again leaves a1 at 1.
    const Step steps[] = {
        {"empty: count", u"TabsCount", G, {}, I4(0)},
        {"empty: current key without a box", u"SiKey", G, {}, S("")},
        {"empty: current caption", u"SiCaption", G, {}, S("")},
        {"empty: current index", u"SiIndex", G, {}, I4(0)},
        {"empty: current highlight", u"SiHlight", G, {}, Variant::Bool(false)},
        {"version", u"Version", G, {}, S("1.03.0000")},
        {"version written", u"Version", P, {S("9.99")}, none},
        {"version unchanged", u"Version", G, {}, S("1.03.0000")},
        {"count is read-only", u"TabsCount", P, {I4(5)}, none, "", kSetNotSupported},
        {"empty: set the current key", u"SiKey", P, {S("x")}, none,
         "TabSet: попытка установить параметры текущей закладки при количестве закладок 0"},
        {"add the first", u"TabsAdd", M, Add(1, "a", "Первая", "tagA", "tipA", 0, 0x1F), I4(1)},
        {"add a highlighted one without tag and tip", u"TabsAdd", M, Add(2, "b", "Вторая", "t", "t", 1, 0x19), I4(2)},
        {"add past the end", u"TabsAdd", M, Add(4, "c", "Третья", "", "", 0, 0x18), I4(0),
         "TabsAdd: неверный индекс"},
        {"add a key differing in case", u"TabsAdd", M, Add(3, "B", "Третья", "", "", 0, 0x18), I4(3)},
        {"add a used key", u"TabsAdd", M, Add(1, "a", "x", "", "", 0, 0x18), I4(0),
         "TabsAdd: закладка с указанным ключем уже существует"},
        {"add with the key bit clear", u"TabsAdd", M, Add(1, "q", "x", "", "", 0, 0x0F), I4(0),
         "TabsAdd: не указан ключ"},
        {"add without caption", u"TabsAdd", M, Add(1, "q", "x", "", "", 0, 0x10), I4(0),
         "TabsAdd: не указана надпись"},
        {"add with too few arguments", u"TabsAdd", M, {I4(1)}, none, "", kBadParamCount},
        {"count", u"TabsCount", G, {}, I4(3)},
        {"current index", u"SiIndex", G, {}, I4(1)},
        {"current key", u"SiKey", G, {}, S("a")},
        {"current caption", u"SiCaption", G, {}, S("Первая")},
        {"current tag", u"SiTag", G, {}, S("tagA")},
        {"current tip", u"SiTip", G, {}, S("tipA")},
        {"current highlight", u"SiHlight", G, {}, Variant::Bool(false)},
        {"key 2", u"TabKey", G, {I4(2)}, S("b")},
        {"caption 2", u"TabCaption", G, {I4(2)}, S("Вторая")},
        {"tag 2 never set", u"TabTag", G, {I4(2)}, S("")},
        {"tip 2 never set", u"TabTip", G, {I4(2)}, S("")},
        {"highlight 2", u"TabHlight", G, {I4(2)}, Variant::Bool(true)},
        {"key 3", u"TabKey", G, {I4(3)}, S("B")},
        {"key 4: bad index", u"TabKey", G, {I4(4)}, S(""), "TabGet: неверный индекс"},
        {"highlight 0: bad index", u"TabHlight", G, {I4(0)}, Variant::Bool(false), "TabGet: неверный индекс"},
        {"key with an index that is no number", u"TabKey", G, {S("два")}, S(""), "", kTypeMismatch},
        {"select the second", u"SiIndex", P, {I4(2)}, none},
        {"current index now", u"SiIndex", G, {}, I4(2)},
        {"current key now", u"SiKey", G, {}, S("b")},
        {"select index 0", u"SiIndex", P, {I4(0)}, none, "TabSet: неверный индекс"},
        {"select past the end", u"SiIndex", P, {I4(4)}, none, "TabSet: неверный индекс"},
        {"current kept", u"SiIndex", G, {}, I4(2)},
        {"current key set to its own", u"SiKey", P, {S("b")}, none,
         "TabSet: закладка с указанным ключем уже существует"},
        {"current key set", u"SiKey", P, {S("bb")}, none},
        {"key read back", u"TabKey", G, {I4(2)}, S("bb")},
        {"current caption set", u"SiCaption", P, {S("Вторая!")}, none},
        {"current tag set", u"SiTag", P, {S("метка")}, none},
        {"current tip set", u"SiTip", P, {S("подсказка")}, none},
        {"current highlight cleared", u"SiHlight", P, {Variant::Bool(false)}, none},
        {"caption read back", u"TabCaption", G, {I4(2)}, S("Вторая!")},
        {"tag read back", u"TabTag", G, {I4(2)}, S("метка")},
        {"tip read back", u"TabTip", G, {I4(2)}, S("подсказка")},
        {"highlight read back", u"TabHlight", G, {I4(2)}, Variant::Bool(false)},
        {"caption 3 set", u"TabCaption", P, {I4(3), S("Третья")}, none},
        {"caption 3 read back", u"TabCaption", G, {I4(3)}, S("Третья")},
        {"tag 3 set", u"TabTag", P, {I4(3), S("t3")}, none},
        {"tip 3 set", u"TabTip", P, {I4(3), S("p3")}, none},
        {"highlight 1 set", u"TabHlight", P, {I4(1), Variant::Bool(true)}, none},
        {"highlight 1 read back", u"TabHlight", G, {I4(1)}, Variant::Bool(true)},
        {"tag 3 read back", u"TabTag", G, {I4(3)}, S("t3")},
        {"tip 3 read back", u"TabTip", G, {I4(3)}, S("p3")},
        {"key 1 set to a used key", u"TabKey", P, {I4(1), S("bb")}, none,
         "TabSet: закладка с указанным ключем уже существует"},
        {"tag 5: bad index", u"TabTag", P, {I4(5), S("x")}, none, "TabSet: неверный индекс"},
        {"key 1 set", u"TabKey", P, {I4(1), S("a1")}, none},
        {"key 1 read back", u"TabKey", G, {I4(1)}, S("a1")},
        {"scroll right", u"Scroll", M, {I2(1)}, none},
        {"scroll left", u"Scroll", M, {I2(-1)}, none},
        {"scroll to the first", u"Scroll", M, {I2(-2)}, none},
        {"scroll to the last", u"Scroll", M, {I2(7)}, none},
        {"current unchanged by scrolling", u"SiIndex", G, {}, I4(2)},
        {"remove: bad index", u"TabsRemove", M, {I4(7)}, none, "TabsRemove: неверный индекс"},
        {"remove: index 0", u"TabsRemove", M, {I4(0)}, none, "TabsRemove: неверный индекс"},
        {"count after failed removes", u"TabsCount", G, {}, I4(3)},
        {"remove the current", u"TabsRemove", M, {I4(2)}, none},
        {"its right neighbour is current", u"SiKey", G, {}, S("B")},
        {"at index 2", u"SiIndex", G, {}, I4(2)},
        {"remove the current last one", u"TabsRemove", M, {I4(2)}, none},
        {"its left neighbour is current", u"SiKey", G, {}, S("a1")},
        {"at index 1", u"SiIndex", G, {}, I4(1)},
        {"remove all", u"RemoveAll", M, {}, none},
        {"count after remove all", u"TabsCount", G, {}, I4(0)},
        {"current key after remove all", u"SiKey", G, {}, S("")},
        {"key 1 after remove all", u"TabKey", G, {I4(1)}, S(""), "TabGet: неверный индекс"},
        {"remove from the empty strip", u"TabsRemove", M, {I4(1)}, none, "TabsRemove: неверный индекс"},
        {"add again", u"TabsAdd", M, Add(1, "z", "Снова", "", "", 0, 0x18), I4(1)},
        {"current index after adding again", u"SiIndex", G, {}, I4(1)},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // An odd starting value shows that Invoke really writes the result: a property put expects
        // an empty Variant, so a v left untouched would fail the comparison.
        Variant v = Variant::I4(-12345);
        // An argument of the wrong type still sets the result, to the empty value of the member's
        // type: TabKey with a text index returns kTypeMismatch and an empty string.
        EXPECT_EQ(obj_->InvokeName(s.member, s.flags, s.args, &v), s.hr);
        // A call refused before it ran leaves the result alone.
        if (s.hr == kOk || s.hr == kTypeMismatch) { EXPECT_EQ(v, s.result); }
        // Taken after every step, so that a box is charged to the call that raised it and an
        // unexpected one fails the right step.
        const std::vector<std::string> shown = dialogs_.Take();
        if (*s.box) { EXPECT_EQ(shown, std::vector<std::string>{Box(s.box)}); }
        else { EXPECT_TRUE(shown.empty()) << shown.front(); }
    }
    // Every member of the table was called.
    for (const MemberInfo& m : TavraTabsTypeInfo().Members()) {
        // Compares addresses, which works because FindName and Members refer to entries of the
        // same table. A new member without a step fails here. The flags are not looked at, so a
        // step that only reads a property is enough.
        bool called = false;
        for (const Step& s : steps)
            called |= TavraTabsTypeInfo().FindName(s.member) == &m;
        EXPECT_TRUE(called) << m.name;
    }
    // Events come from the user's mouse alone: selecting, adding, removing and scrolling through
    // Invoke fired none.
    EXPECT_TRUE(sink_->got.empty());
}

TEST_F(TavraTabsHost, ClicksSelectTabsAndFireTheirEvents) {
    const std::vector<const char*> captions = {"Баланс", "Отчёт", "Примечания"};
    // An ASSERT, because TabPoint assumes that all three tabs are in the strip. The keys are "0"
    // to "2" while the indexes run from 1 to 3.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Add(i + 1, std::to_string(i).c_str(), captions[i]), i + 1);
    const QPoint p1 = TabPoint(captions, 1), p2 = TabPoint(captions, 2), p3 = TabPoint(captions, 3);
    // The field current is the index after the action. It carries over between cases, so the last
    // two expect 2 because the double click before them selected the second tab.
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> events;
        int current;
    };
    // Left and right clicks both select, and the event comes with the selection. The double click
    // starts from tab 1, so ending at 2 shows that it selects too. Right of the last tab, TabClick
    // and MouseUp still fire though no tab is hit.
    const Case cases[] = {
        {"left click on the second", [&] { QTest::mouseClick(widget_, Qt::LeftButton, {}, p2); },
         {Mouse("TabClick", 1, 0, p2), Mouse("MouseUp", 1, 0, p2)}, 2},
        {"right click with Shift on the third",
         [&] { QTest::mouseClick(widget_, Qt::RightButton, Qt::ShiftModifier, p3); },
         {Mouse("TabClick", 2, 1, p3), Mouse("MouseUp", 2, 1, p3)}, 3},
        {"left click with Ctrl on the first", [&] { QTest::mouseClick(widget_, Qt::LeftButton, Qt::ControlModifier, p1); },
         {Mouse("TabClick", 1, 2, p1), Mouse("MouseUp", 1, 2, p1)}, 1},
        {"double click on the second", [&] { QTest::mouseDClick(widget_, Qt::LeftButton, {}, p2); },
         {"TabDblClick"}, 2},
        {"click right of the last tab changes nothing", [&] { QTest::mouseClick(widget_, Qt::LeftButton, {}, QPoint(395, 10)); },
         {Mouse("TabClick", 1, 0, QPoint(395, 10)), Mouse("MouseUp", 1, 0, QPoint(395, 10))}, 2},
        {"middle button fires nothing", [&] { QTest::mouseClick(widget_, Qt::MiddleButton, {}, p3); }, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is compared with the full list of events, so what earlier cases recorded has
        // to go first.
        sink_->got.clear();
        c.act();
        EXPECT_EQ(sink_->got, c.events);
        EXPECT_EQ(Call(u"SiIndex", kPropertyGet), Variant::I4(c.current));
    }
}

// A click that reaches the control while the host handles an event waits until
// the handler has returned, and is then handled with its own coordinates.
TEST_F(TavraTabsHost, ClicksDuringAnEventHandlerAreDeliveredAfterItInOrder) {
    const std::vector<const char*> captions = {"Один", "Два", "Три"};
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Add(i + 1, std::to_string(i).c_str(), captions[i]), i + 1);
    const QPoint p1 = TabPoint(captions, 1), p2 = TabPoint(captions, 2), p3 = TabPoint(captions, 3);
    std::vector<std::string> seenInHandler;
    // Stays -1 if the handler never ran, which the check for 1 below would report.
    int indexInHandler = -1;
    bool once = false;
    sink_->inHandler = [&](const std::string& line) {
        if (once || line.rfind("TabClick", 0) != 0) return;
        // Set before the nested clicks. Those clicks fire TabClick too and come back to this
        // handler, and without the flag each would send two more.
        once = true;
        // QTest hands the events to the widget at once, so the control has already received both
        // clicks when the next lines run. That nothing new is in the sink then shows that it held
        // them back.
        QTest::mouseClick(widget_, Qt::LeftButton, {}, p3);
        QTest::mouseClick(widget_, Qt::RightButton, Qt::ShiftModifier, p2);
        seenInHandler = sink_->got;
        // Still 1, the tab clicked first. Had the held click on the third tab been handled
        // already, this would read 3.
        indexInHandler = Call(u"SiIndex", kPropertyGet).num;
    };
    QTest::mouseClick(widget_, Qt::LeftButton, {}, p1);
    EXPECT_EQ(seenInHandler, std::vector<std::string>{Mouse("TabClick", 1, 0, p1)});
    EXPECT_EQ(indexInHandler, 1);
    // The held clicks run as soon as the first TabClick handler returns, while the outer
    // mouseClick has yet to send its release. The first click's MouseUp therefore comes last, and
    // the current tab ends at 2, where the last press landed.
    const std::vector<std::string> expected = {
        Mouse("TabClick", 1, 0, p1),
        Mouse("TabClick", 1, 0, p3), Mouse("MouseUp", 1, 0, p3),
        Mouse("TabClick", 2, 1, p2), Mouse("MouseUp", 2, 1, p2),
        Mouse("MouseUp", 1, 0, p1),
    };
    EXPECT_EQ(sink_->got, expected);
    EXPECT_EQ(Call(u"SiIndex", kPropertyGet), Variant::I4(2));
}

TEST_F(TavraTabsHost, AHostThatDestroysItsWindowKeepsAUsableObject) {
    ASSERT_EQ(Add(1, "a", "Первая"), 1);
    ASSERT_EQ(Add(2, "b", "Вторая"), 2);
    host_.reset();  // the control's window goes with it
    // Cleared so that nothing later in the test reaches for the destroyed window.
    widget_ = nullptr;
    EXPECT_EQ(control_->ControlWidget(), nullptr);
    // Without a window, adding is refused with 0 and no box, although index 3 would be valid for
    // two tabs. Reading the stored tabs goes on working.
    EXPECT_EQ(Add(3, "c", "Третья"), 0);
    EXPECT_EQ(Call(u"TabsCount", kPropertyGet), Variant::I4(2));
    EXPECT_EQ(Call(u"TabKey", kPropertyGet, {Variant::I4(2)}), Variant::Text("b"));
    // These changes report kOk through Call yet do nothing: the count stays 2 and the current
    // index stays 1, as the checks below confirm.
    Call(u"TabsRemove", kMethod, {Variant::I4(1)});
    Call(u"Scroll", kMethod, {Variant::I2(1)});
    Call(u"SiIndex", kPropertyPut, {Variant::I4(2)});
    EXPECT_EQ(Call(u"SiIndex", kPropertyGet), Variant::I4(1));
    EXPECT_EQ(Call(u"TabsCount", kPropertyGet), Variant::I4(2));
    // Placement is the one request here that fails openly, since there is no window to move.
    EXPECT_EQ(control_->SetObjectRect(SiteRect{0, 0, 10, 10}), kFail);
    EXPECT_TRUE(dialogs_.Take().empty());
    EXPECT_TRUE(sink_->got.empty());
    // The host releases the object last.
    control_.reset();
    obj_.reset();
}

// A host may let the object go from inside its event handler; the click that
// fired the event ends safely and the rest of the click reaches nobody.
TEST_F(TavraTabsHost, AHostThatReleasesTheObjectInAHandler) {
    const std::vector<const char*> captions = {"Один", "Два"};
    for (int i = 0; i < 2; ++i) ASSERT_EQ(Add(i + 1, std::to_string(i).c_str(), captions[i]), i + 1);
    // A QPointer turns null when its widget is destroyed, so the end of the window can be checked
    // without touching freed memory.
    QPointer<QWidget> window = widget_;
    sink_->inHandler = [&](const std::string& line) {
        if (line.rfind("TabClick", 0) != 0) return;
        // Both of the host's references go while the control is still inside the code that fired
        // the event, so it has to keep itself alive until that code returns.
        control_.reset();
        obj_.reset();
    };
    QTest::mouseClick(widget_, Qt::LeftButton, {}, TabPoint(captions, 2));
    // Only TabClick is recorded. The release that mouseClick sends afterwards finds no object to
    // report a MouseUp.
    EXPECT_EQ(sink_->got, std::vector<std::string>{Mouse("TabClick", 1, 0, TabPoint(captions, 2))});
    QApplication::processEvents();
    // processEvents does not carry out deleteLater requests made outside a running event loop, so
    // the deferred deletions are sent explicitly before the window is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());  // the object took its window with it
    EXPECT_EQ(host_->findChild<QWidget*>("TavraTabs"), nullptr);
}

// The properties verb opens the frame with the control's one page, which shows
// only its static text.
TEST_F(TavraTabsHost, ThePropertiesVerbOpensTheFrameWithThePage) {
    PropertyFrameSeen seen;
    QWidget* parent = nullptr;
    // Queued before DoVerb because that call blocks in the modal frame. The timer fires inside the
    // frame's own event loop, which is the only time the frame can be read.
    QTimer::singleShot(0, [&] {
        auto* frame = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NO_FATAL_FAILURE(ReadPropertyFrame(frame, seen));
        parent = frame->parentWidget();
        // Cancel ends the modal loop and lets DoVerb return. The parent is read before this, while
        // the frame still exists.
        QTest::mouseClick(frame->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    });
    // Cancelling the frame is no failure: the verb returns kOk once the frame has been shown and
    // closed.
    EXPECT_EQ(control_->DoVerb(kVerbProperties, host_.get()), kOk);
    EXPECT_EQ(parent, host_.get());
    EXPECT_EQ(seen.title, "TavraTabs 1.03 Properties");
    EXPECT_EQ(seen.tab, "General");
    EXPECT_EQ(seen.text, "TODO: Place controls to manipulate properties of TavraTabs Control on this dialog.");
    // The page has nothing to edit, so there is never a change to apply.
    EXPECT_FALSE(seen.applyEnabled);
    // A verb number the control does not know is refused with kNotImpl, here without any parent
    // window.
    EXPECT_EQ(control_->DoVerb(12345, nullptr), kNotImpl);
}
