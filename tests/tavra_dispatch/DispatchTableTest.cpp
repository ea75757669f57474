// The control created by its ProgID through the registry and driven only by
// name through Invoke, as a host does: before any activation (the control
// works without a window), and, built with TAVRA_TABLE_IN_WIDGET, activated in
// place in a host's widget of 800 by 600 pixels.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "CupsServer.h"
#include "com/RegistryFixture.h"
#include "controls/tavra/com/TavraDispatch.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Registration.h"
#ifdef TAVRA_TABLE_IN_WIDGET
#include <QApplication>
#include <QScrollBar>
#include <QWidget>

#include "platform/com/Control.h"
// The fixture's name is also the suite's name in the test report, so this build's tests run as
// TavraHostInWidget and can be told from those without a window. The macro has to stand before the
// fixture and before every TEST_F that uses it.
#define TavraHost TavraHostInWidget
#endif

using namespace platform::com;

namespace {

// Two sheets: FIRST with dynamic cells NAME (editable), AGE and CITY (editable),
// SECOND with one dynamic cell ONLY.
const char* const kTemplate =
    "</fonts/>\n"
    "Arial\n"
    "</FIRST/>\n"
    "28;28;28;28;0\n"
    "20;20;20\n"
    "100;100\n"
    "0000000000;000000000000;00;\n"
    "0;10;Заголовок\n"
    "0000000000;000000000000;11;NAME\n"
    "0;10;Иван\n"
    "0000000000;000000000000;10;AGE\n"
    "0;10;42\n"
    "0000000000;000000000000;00;\n"
    "0;10;\n"
    "0000000000;000000000000;11;CITY\n"
    "0;10;\n"
    "0000000000;000000000000;00;\n"
    "0;10;\n"
    "</SECOND/>\n"
    "28;28;28;28;1\n"
    "20\n"
    "100\n"
    "0000000000;000000000000;11;ONLY\n"
    "0;10;x\n"
    "</end/>\n";

// Records every event with its arguments as text.
class Sink : public Dispatch {
public:
    // Must be the same events interface whose identifier SetUp uses to find the connection point:
    // its members are what give Call the names it records.
    const TypeInfo& GetTypeInfo() const override { return TavraEventsTypeInfo(); }
    // Grows for the whole test and is not cleared between calls. A test that wants the events of
    // one call has to remember how many lines were there before it.
    std::vector<std::string> got;

protected:
    // Builds one line per event: the member's name, then each argument after a space. Text is put
    // in quotes so that an empty one stays visible, and any other kind is written as its number.
    // An OnFocusDone with an empty text, 26 and 0 becomes: OnFocusDone "" 26 0.
    HResult Call(const MemberInfo& m, bool, const std::vector<Variant>& args, Variant&) override {
        std::string line = m.name;
        for (const Variant& a : args) {
            line += ' ';
            line += a.type == VarType::Bstr ? "\"" + platform::text::Cp1251ToUtf8(FromBstr(a.str)) + "\""
                                             : std::to_string(a.num);
        }
        got.push_back(line);
        return kOk;
    }
};

// Lets a unique_ptr own the handle from dlopen. A unique_ptr does not call its deleter for null,
// so a failed load never reaches dlclose.
struct Closer {
    void operator()(void* h) const { ::dlclose(h); }
};

}  // namespace

// Gives each test a freshly created control with a sink listening to its events, and a template
// file that is written but not yet loaded. If an ASSERT stops SetUp half way, TearDown still runs,
// so what it does has to work on members that were never filled.
class TavraHost : public RegistryFixture {
protected:
    // The steps depend on each other: the base fixture first, then TMP, the library, its
    // registration, the object, the sink, and last the in-place activation where it is built in.
    // The sink is connected before the activation so that it would also hear events fired by that.
    void SetUp() override {
        RegistryFixture::SetUp();
        const char* tmp = std::getenv("TMP");
        // Keeps an unset variable apart from an empty one. TearDown removes TMP again if it was
        // absent, where putting back an empty text would leave it defined.
        savedTmp_ = tmp ? std::optional<std::string>(tmp) : std::nullopt;
        ::setenv("TMP", folder_.Path().c_str(), 1);
        // RTLD_NOW resolves every function symbol at once, so a missing one fails here and not in
        // the middle of a test. RTLD_LOCAL keeps the library's names to itself, which is why the
        // entry point below is fetched with dlsym.
        lib_.reset(::dlopen(TAVRA_LIBRARY, RTLD_NOW | RTLD_LOCAL));
        ASSERT_TRUE(lib_);
        auto reg = reinterpret_cast<DllRegisterServerFn>(::dlsym(lib_.get(), "DllRegisterServer"));
        // Registration has to come before CreateInstance, which is given only the ProgID and needs
        // the registry to find the class.
        ASSERT_EQ(reg(), kOk);
        Object* raw = nullptr;
        ASSERT_EQ(CreateInstance("TAVRA.TavraCtrl.1", kIidDispatch, &raw), kOk);
        // By the COM rule an interface pointer handed out already carries a reference for the
        // caller. Adopt takes that one over, so the object goes when obj_ lets go of it. The cast
        // fits because the Dispatch interface was asked for by its identifier.
        obj_ = Ref<Dispatch>::Adopt(static_cast<Dispatch*>(raw));
        ASSERT_EQ(obj_->QueryInterface(kIidConnectionPointContainer, &raw), kOk);
        Ref<ConnectableDispatch> container = Ref<ConnectableDispatch>::Adopt(static_cast<ConnectableDispatch*>(raw));
        ConnectionPoint* cp = container->FindConnectionPoint(TavraEventsTypeInfo().Iid());
        ASSERT_NE(cp, nullptr);
        sink_ = MakeRef<Sink>();
        uint32_t cookie = 0;
        // The cookie would only be needed to disconnect the sink, which no test does: the
        // connection is left in place until the control goes.
        ASSERT_EQ(cp->Advise(sink_, cookie), kOk);
#ifdef TAVRA_TABLE_IN_WIDGET
        host_ = std::make_unique<QWidget>();
        // The site leaves room for both scroll bars, which a sheet of several
        // rows and columns shows: the client area is then 800 by 600 pixels, as
        // without a window.
        const int barWidth = QScrollBar(Qt::Vertical).sizeHint().width();
        const int barHeight = QScrollBar(Qt::Horizontal).sizeHint().height();
        host_->resize(820 + barWidth, 620 + barHeight);
        host_->show();
        ASSERT_EQ(obj_->QueryInterface(kIidOleObject, &raw), kOk);
        Ref<ControlObject> control = Ref<ControlObject>::Adopt(static_cast<ControlObject*>(raw));
        // The rectangle is left, top, right, bottom. Its width is 810 + barWidth - 10, and without
        // the vertical bar that leaves 800; the height is 610 + barHeight - 10, leaving 600. The
        // table test expects exactly these two numbers from GetDrawAreaSize. The host is 10 pixels
        // larger on each side.
        ASSERT_EQ(control->InPlaceActivate(host_.get(), SiteRect{10, 10, 810 + barWidth, 610 + barHeight}), kOk);
        ASSERT_NE(control->ControlWidget(), nullptr);
#endif
        templatePath_ = folder_.Path() + "/form.txt";
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before a test loads it.
        std::ofstream(templatePath_, std::ios::binary) << W(kTemplate);
    }
    // Takes things down from the user to the used: the control goes first, while the print server
    // and the host widget still exist for whatever it does on release. The base fixture is last,
    // after TMP has its old value back.
    void TearDown() override {
        obj_.reset();
        printServer_.reset();
#ifdef TAVRA_TABLE_IN_WIDGET
        host_.reset();
        // Runs what the closed widgets left in the event queue now, while the library is still
        // loaded. It is unloaded only when lib_ is destroyed, after TearDown.
        QApplication::processEvents();
#endif
        if (savedTmp_) ::setenv("TMP", savedTmp_->c_str(), 1);
        else ::unsetenv("TMP");
        RegistryFixture::TearDown();
    }
    // A failed call is recorded but does not stop the test; the caller then gets whatever the
    // variant holds, so its own comparison usually fails as well.
    Variant Get(const char16_t* name) {
        Variant v;
        EXPECT_EQ(obj_->InvokeName(name, kPropertyGet, {}, &v), kOk);
        return v;
    }
    // Checks only that the call was dispatched. A method that refuses its work still gives kOk
    // here and says so in its returned value, so callers look at .num and then at Err().
    Variant Do(const char16_t* name, std::vector<Variant> args = {}) {
        Variant v;
        EXPECT_EQ(obj_->InvokeName(name, kMethod, args, &v), kOk);
        return v;
    }
    // This is itself a call on the control, so it belongs right after the call whose error text is
    // wanted.
    std::string Err() { return U(FromBstr(Do(u"GetErr").str)); }
    // A print server of the test's own whose default queue "pdf" prints into a PDF file.
    void StartPrintServer() {
        // Called only by tests that print, and before their PrintBegin. An ASSERT in a helper
        // leaves the helper and not the test, so a server that fails to start is followed by
        // failures in the printing steps.
        printServer_ = std::make_unique<CupsServer>();
        ASSERT_TRUE(printServer_->Ready()) << printServer_->Log();
        ASSERT_TRUE(printServer_->AddQueue("pdf", true)) << printServer_->Log();
    }
    // Goes through Load by name like any other call. The path is converted because the control
    // takes its texts in code page 1251.
    bool Load() { return Do(u"Load", {Variant::Text(platform::text::Utf8ToCp1251(templatePath_)), Variant::I2(100)}).num != 0; }

    // Declared first so that it is destroyed last: members go in reverse order, and obj_ and sink_
    // may still run code of this library when they are released. Moving it below them would unload
    // that code too early.
    std::unique_ptr<void, Closer> lib_;
    Ref<Dispatch> obj_;
    Ref<Sink> sink_;
    std::string templatePath_;
    std::optional<std::string> savedTmp_;
    // Null in tests that do not print.
    std::unique_ptr<CupsServer> printServer_;
#ifdef TAVRA_TABLE_IN_WIDGET
    std::unique_ptr<QWidget> host_;
#endif
};

// Every member before a template is loaded: no crash, the member's kind of
// result, and a read-only property refuses a put.
TEST_F(TavraHost, EveryMemberBeforeLoadGivesItsNeutralKind) {
    // Walks the type information instead of a list of names, so a member added to the control is
    // covered without a change here.
    for (const MemberInfo& m : TavraTypeInfo().Members()) {
        SCOPED_TRACE(m.name);
        // A marker that no call should leave behind. If Invoke did not touch the result, a text
        // member or a method without a result would still show an I4 and fail the type check.
        Variant v = Variant::I4(999);
        if (m.isProperty) {
            ASSERT_EQ(obj_->Invoke(m.dispid, kPropertyGet, {}, &v), kOk);
            EXPECT_EQ(v.type, m.type);
            // The value put has the property's own type, so a refusal can only come from the
            // property being read-only and not from a mismatch.
            EXPECT_EQ(obj_->Invoke(m.dispid, kPropertyPut, {Neutral(m.type)}, nullptr),
                      m.readOnly ? kSetNotSupported : kOk);
        } else {
            std::vector<Variant> args;
            for (const ParamInfo& p : m.params) args.push_back(Neutral(p.type));
            ASSERT_EQ(obj_->Invoke(m.dispid, kMethod, args, &v), kOk);
            EXPECT_EQ(v.type, m.type == VarType::Void ? VarType::Empty : m.type);
        }
    }
    // The values a host relies on while nothing is loaded.
    struct Case {
        const char16_t* name;
        std::vector<Variant> args;
        Variant expected;
    };
    // These are checked after the loop above, so they hold even though every member has by then
    // been called once with neutral arguments and every writable property has been put.
    const Case cases[] = {
        {.name = u"LvLeftTop", .args = {}, .expected = Variant::I4(-1)},
        {.name = u"LvsCount", .args = {}, .expected = Variant::I2(0)},
        {.name = u"ActiveLvIndex", .args = {}, .expected = Variant::I4(1)},
        {.name = u"Version", .args = {}, .expected = Variant::Text("1.19")},
        {.name = u"SaveXlsCount", .args = {}, .expected = Variant::I2(17)},
        {.name = u"XlsMaxLvCount", .args = {}, .expected = Variant::I4(4094)},
        {.name = u"FocusText", .args = {}, .expected = Variant::Text("")},
        {.name = u"GetSubLvCount", .args = {Variant::I4(1)}, .expected = Variant::I4(1)},
        {.name = u"GetMnRowCount", .args = {Variant::I4(1), Variant::Text("A")}, .expected = Variant::I4(1)},
        {.name = u"GetActiveSubLvIndex", .args = {Variant::I4(1)}, .expected = Variant::I4(1)},
        {.name = u"GetSubLvForMnRow", .args = {Variant::I4(1), Variant::Text("A"), Variant::I4(1)}, .expected = Variant::I4(1)},
        {.name = u"Focus2Cell", .args = {Variant::I4(1)}, .expected = Variant::Bool(false)},
        {.name = u"LvActivate", .args = {Variant::Text("FIRST"), Variant::I4(-1), Variant::I4(-1), Variant::I2(1)},
         .expected = Variant::Bool(false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U(FromBstr(c.name)));
        Variant v;
        // The table does not say whether a name is a property or a method, so a case without
        // arguments allows both: LvsCount is read as a property, while a method without parameters
        // would be called. Cases with arguments, such as GetSubLvCount, are methods only.
        uint16_t flags = c.args.empty() ? uint16_t(kPropertyGet | kMethod) : uint16_t(kMethod);
        ASSERT_EQ(obj_->InvokeName(c.name, flags, c.args, &v), kOk);
        EXPECT_EQ(v, c.expected);
    }
    // With no sheet there is nothing to move on, so the move has to leave an error text. Err()
    // must be the very next call to read it.
    Do(u"FocusMove", {Variant::I2(55)});  // down
    EXPECT_FALSE(Err().empty());
}

// An argument of the wrong kind (a null, or text that is no number) gives the
// type-mismatch code, the member's neutral result and a text naming the member.
TEST_F(TavraHost, WrongArgumentKindsGiveNeutralResultsAndAText) {
    // A loaded template rules out that a call fails merely because there is no document.
    ASSERT_TRUE(Load());
    for (const MemberInfo& m : TavraTypeInfo().Members()) {
        // A put to these is refused with a code of its own, checked in the test above, so the kind
        // of the value would not be what is tested.
        if (m.isProperty && m.readOnly) continue;
        // A property put takes one value. A method without parameters gives 0, and the loop below
        // then does nothing for it.
        size_t count = m.isProperty ? 1 : m.params.size();
        for (size_t bad = 0; bad < count; ++bad) {
            SCOPED_TRACE(std::string(m.name) + " argument " + std::to_string(bad + 1));
            std::vector<Variant> args;
            for (size_t i = 0; i < count; ++i) {
                VarType t = m.isProperty ? m.type : m.params[i].type;
                // Exactly one argument is wrong in each round. A method with three parameters is
                // called three times, with the first, the second and then the third spoilt and the
                // other two neutral. A text parameter gets a null, since a number could be
                // converted to text; the rest get "abc", which cannot be converted to a number.
                args.push_back(i != bad ? Neutral(t) : t == VarType::Bstr ? Variant{VarType::Null, 0, {}}
                                                                           : Variant::Str(u"abc"));
            }
            Variant v = Variant::I4(999);
            InvokeError error;
            EXPECT_EQ(obj_->Invoke(m.dispid, m.isProperty ? kPropertyPut : kMethod, args, &v, &error), kTypeMismatch);
            // The position counts from 0 here but from 1 in the message below: a wrong first
            // argument gives badArgument 0 and the text "Параметр 1".
            EXPECT_EQ(error.badArgument, int(bad));
            // The marker must be gone in both cases: a put leaves an empty variant, a method the
            // neutral value of its result type.
            EXPECT_EQ(v, m.isProperty ? Variant{} : Neutral(m.type));
            EXPECT_EQ(Err(), "Параметр " + std::to_string(bad + 1) + " члена " + m.name + " имеет недопустимый тип");
        }
    }
    // Checked once for all the calls above: an argument of the wrong kind has to be refused before
    // the member does anything a host could hear of.
    EXPECT_TRUE(sink_->got.empty());
}

namespace {

enum class Op { Get, Put, Call };

// One step of a host's session: a member, what it returns, the text GetErr
// gives afterwards (nullptr: not checked) and the events fired by it.
struct Step {
    Op op;
    const char16_t* name;
    std::vector<Variant> args;
    // Left out means that the result is not compared. Variant{} is a real expectation, namely that
    // the call returns an empty variant, as SetState must.
    std::optional<Variant> result = std::nullopt;
    const char* err = nullptr;
    // Always compared. Leaving it out therefore states that the step fires no event at all.
    std::vector<std::string> events = {};
};

// The literals in this source are UTF-8, while the control takes and returns text in code page
// 1251, so both arguments and expected results go through this conversion.
Variant T(const char* utf8) { return Variant::Text(platform::text::Utf8ToCp1251(utf8)); }
Variant I2(int v) { return Variant::I2(int16_t(v)); }
// The table writes the smallest value as -2147483647 - 1, because 2147483648 on its own does not
// fit an int.
Variant I4(int32_t v) { return Variant::I4(v); }
Variant B(bool v) { return Variant::Bool(v); }

}  // namespace

// Plays one long session of a host, from Load to Unload. Each step starts from the state the
// earlier ones left, so adding, removing or moving a step can change what later steps must expect.
// The print server is started first because the table prints near its end.
TEST_F(TavraHost, EveryMemberByNameAfterLoad) {
    StartPrintServer();
    // One character more than the 262143 the error texts name, so it is the shortest text that
    // must be refused. The steps after such a put check that the old text is still there.
    const std::string longText(262144, 'a');
    // An identifier of 32 characters that no sheet has. Activating it gives false without an error
    // text, and putting it into LvId leaves the current sheet in place.
    const std::string id32(32, 'F');
    // Handed to the control in code page 1251, while the reader at the end opens the same file by
    // its UTF-8 name. The Cyrillic file name thus also checks that the control converts paths.
    const std::string xlsPath = platform::text::Utf8ToCp1251(folder_.Path() + "/вывод.xls");
// One save step of the export. An initializer list cannot loop, so the step is repeated seventeen
// times below, the number that SaveXlsCount reports.
#define SAVE {Op::Call, u"SaveXls", {}, B(true), ""}
    // A position holds the row in its high half and the column in its low half, both from 0: in
    // FIRST, 1 is row 0, column 1, which is NAME, and 0x00010000 is row 1, column 0, which is AGE.
    // In LvActivate the third argument is the focus and the fourth the enabled state, and -1
    // leaves a position as it is. Before the export and the printing, SetState puts the control
    // back to state 0.
    const Step steps[] = {
        {Op::Call, u"Load", {Variant::Text(platform::text::Utf8ToCp1251(templatePath_)), I2(100)}, B(true), ""},
        {Op::Get, u"LvsCount", {}, I2(2)},
        {Op::Call, u"SetState", {I2(1), T("")}, Variant{}},
        // Activating a sheet with a focus position fires one focus move.
        {Op::Call, u"LvActivate", {T("FIRST"), I4(-1), I4(1), I2(1)}, B(true), "", {"OnFocusMove 0 0 0 0"}},
        {Op::Get, u"LvId", {}, T("FIRST")},
        {Op::Get, u"ActiveLvIndex", {}, I4(1)},
        {Op::Get, u"LvFocus", {}, I4(1)},
        {Op::Get, u"LvEnable", {}, I2(1)},
        {Op::Call, u"LvActivate", {Variant::Text(id32), I4(-1), I4(-1), I2(-1)}, B(false), ""},
        {Op::Get, u"FocusId", {}, T("NAME")},
        {Op::Get, u"FocusText", {}, T("Иван")},
        {Op::Put, u"FocusText", {T("Пётр")}},
        {Op::Get, u"FocusText", {}, T("Пётр")},
        {Op::Put, u"FocusText", {Variant::Text(longText)}, std::nullopt,
         "Попытка записать в динамическую ячейку текст с длиной превышающей 262143"},
        {Op::Get, u"FocusText", {}, T("Пётр")},
        {Op::Put, u"FocusForeColor", {I2(3)}, std::nullopt, ""},
        {Op::Get, u"FocusForeColor", {}, I2(3)},
        {Op::Put, u"FocusForeColor", {I2(40)}, std::nullopt, "Попытка задать недопустимое значение свойству FocusForeColor"},
        {Op::Get, u"FocusForeColor", {}, I2(3)},
        {Op::Put, u"FocusBackColor", {I2(7)}, std::nullopt, ""},
        {Op::Get, u"FocusBackColor", {}, I2(7)},
        {Op::Put, u"FocusBackColor", {I2(-1)}, std::nullopt, "Попытка задать недопустимое значение свойству FocusBackColor"},
        {Op::Get, u"FocusCanEdit", {}, B(true)},
        {Op::Put, u"FocusCanEdit", {B(false)}},
        {Op::Get, u"FocusCanEdit", {}, B(false)},
        {Op::Put, u"FocusCanEdit", {B(true)}},
        // Putting FocusId moves the focus onto the cell of that identifier; the
        // host hears of a focus move whatever the outcome.
        {Op::Put, u"FocusId", {T("NONE")}, std::nullopt, "Ид. ячейки отсутствует", {"OnFocusMove 0 0 0 0"}},
        {Op::Get, u"FocusId", {}, T("NAME")},
        {Op::Put, u"FocusId", {T("AGE")}, std::nullopt, "", {"OnFocusMove 0 0 0 0"}},
        {Op::Get, u"FocusId", {}, T("AGE")},
        {Op::Put, u"FocusId", {T("NAME")}, std::nullopt, "", {"OnFocusMove 0 0 0 0"}},
        // The current cell onto the focus cell, without an event.
        {Op::Call, u"Focus2Cell", {I4(0)}, B(true), ""},
        {Op::Get, u"CellId", {}, T("NAME")},
        {Op::Get, u"CellText", {}, T("Пётр")},
        {Op::Put, u"CellText", {T("Павел")}},
        {Op::Get, u"FocusText", {}, T("Павел")},
        {Op::Put, u"CellText", {Variant::Text(longText)}, std::nullopt,
         "Попытка записать в динамическую ячейку текст с длиной превышающей 262143"},
        {Op::Put, u"CellBackColor", {I2(12)}},
        {Op::Get, u"CellBackColor", {}, I2(12)},
        {Op::Put, u"CellBackColor", {I2(40)}, std::nullopt, "Попытка задать недопустимое значение свойству CellBackColor"},
        {Op::Put, u"CellForeColor", {I2(39)}},
        {Op::Get, u"CellForeColor", {}, I2(39)},
        {Op::Put, u"CellForeColor", {I2(40)}, std::nullopt, "Попытка задать недопустимое значение свойству CellForeColor"},
        {Op::Get, u"CellForeColor", {}, I2(39)},
        {Op::Get, u"CellCanEdit", {}, B(true)},
        {Op::Put, u"CellCanEdit", {B(false)}},
        {Op::Get, u"FocusCanEdit", {}, B(false)},
        {Op::Put, u"CellCanEdit", {B(true)}},
        {Op::Put, u"CellStrikeOut", {B(true)}},
        {Op::Get, u"CellStrikeOut", {}, B(true)},
        {Op::Get, u"FocusStrikeOut", {}, B(true)},
        {Op::Put, u"FocusStrikeOut", {B(false)}},
        {Op::Get, u"CellStrikeOut", {}, B(false)},
        {Op::Put, u"CellUnderline", {B(true)}},
        {Op::Get, u"FocusUnderline", {}, B(true)},
        {Op::Put, u"FocusUnderline", {B(false)}},
        {Op::Get, u"CellUnderline", {}, B(false)},
        {Op::Put, u"CellTag", {I4(77)}},
        {Op::Get, u"FocusTag", {}, I4(77)},
        {Op::Put, u"FocusTag", {I4(-5)}},
        {Op::Get, u"CellTag", {}, I4(-5)},
        {Op::Put, u"CellTriangle", {B(true)}},
        {Op::Get, u"FocusTriangle", {}, B(true)},
        {Op::Put, u"FocusTriangle", {B(false)}},
        {Op::Get, u"CellTriangle", {}, B(false)},
        {Op::Put, u"FocusNumRazd", {B(true)}},
        {Op::Get, u"CellNumRazd", {}, B(true)},
        {Op::Put, u"CellNumRazd", {B(false)}},
        {Op::Get, u"FocusNumRazd", {}, B(false)},
        // Only the low byte of the bisection kind is kept.
        {Op::Put, u"CellBisection", {I2(0x102)}},
        {Op::Get, u"CellBisection", {}, I2(2)},
        {Op::Put, u"CanRedraw", {B(false)}},
        {Op::Get, u"CanRedraw", {}, B(false)},
        {Op::Put, u"CanRedraw", {B(true)}},
        {Op::Put, u"SkipRedraw", {B(true)}},
        {Op::Get, u"SkipRedraw", {}, B(true)},
        {Op::Put, u"Version", {T("2.0")}},
        {Op::Get, u"Version", {}, T("1.19")},
        {Op::Put, u"LvTag", {T("метка")}},
        {Op::Get, u"LvTag", {}, T("метка")},
        {Op::Get, u"IsFocusPrevId", {}, B(false)},
        {Op::Get, u"FocusPrevId", {}, T("")},
        {Op::Get, u"FreezeOnMouseMove", {}, B(true)},
        {Op::Put, u"FreezeOnMouseMove", {B(false)}},
        {Op::Get, u"FreezeOnMouseMove", {}, B(false)},
        {Op::Get, u"ViewEanKorvel", {}, B(true)},
        {Op::Put, u"ViewEanKorvel", {B(false)}},
        {Op::Get, u"ViewEanKorvel", {}, B(false)},
        {Op::Get, u"PrintEanKorvel", {}, B(true)},
        {Op::Put, u"PrintEanKorvel", {B(false)}},
        {Op::Get, u"PrintEanKorvel", {}, B(false)},
        {Op::Put, u"EanKorvelViewReplaceText", {T("штрихкод")}},
        {Op::Get, u"EanKorvelViewReplaceText", {}, T("штрихкод")},
        {Op::Put, u"EanKorvelPrintReplaceText", {T("код")}},
        {Op::Get, u"EanKorvelPrintReplaceText", {}, T("код")},
        // One place: the count byte 1 and no unjoined places.
        {Op::Get, u"CellCharacterPlaces", {}, Variant::Str(u"\x01")},
        // Cell setter: mask 0 changes nothing, mask 1 the text only.
        {Op::Call, u"CellSet", {I2(0), I4(0), I4(0), I4(0), I4(0), I4(0), I4(0), I2(0), I2(0), T("x"), I2(0)}, B(true), ""},
        {Op::Get, u"CellText", {}, T("Павел")},
        {Op::Call, u"CellSet", {I2(0), I4(0), I4(0), I4(0), I4(0), I4(0), I4(0), I2(0), I2(0), T("новый"), I2(1)}, B(true), ""},
        {Op::Get, u"CellText", {}, T("новый")},
        {Op::Get, u"CellTag", {}, I4(-5)},
        {Op::Call, u"CellSet", {I2(0), I4(0), I4(0), I4(0), I4(0), I4(0), I4(0), I2(0), I2(0), Variant::Text(longText), I2(1)},
         B(false), "Длина текста не должна превышать 262143"},
        // Moves: range checks first, then the document.
        {Op::Call, u"FocusMove", {I2(256)}, B(false), "Метод FocusMove был вызван с неверным параметром"},
        {Op::Call, u"FocusMove", {I2(-1)}, B(false), "Метод FocusMove был вызван с неверным параметром"},
        {Op::Call, u"CellMove", {I2(256)}, B(false), "Метод CellMove был вызван с неверным параметром"},
        {Op::Call, u"ExCellMove", {I2(-1), I4(0), I4(0)}, B(false), "Метод ExCellMove был вызван с неверным параметром"},
        {Op::Call, u"ExFocusMove", {I2(300), I4(0), I4(0)}, B(false), "Метод ExFocusMove был вызван с неверным параметром"},
        {Op::Call, u"MaskCellMove", {I2(256), T("*")}, B(false), "Метод MaskCellMove был вызван с неверным параметром"},
        {Op::Call, u"ExMaskFocusMove", {I2(256), T("*"), I4(0), I4(0)}, B(false),
         "Метод ExtExMaskFocusMove был вызван с неверными параметрами"},
        // From NAME to the next editable cell in row order: CITY, with an event.
        {Op::Call, u"FocusMove", {I2(50)}, B(true), "", {"OnFocusMove 0 0 0 0"}},
        {Op::Get, u"FocusId", {}, T("CITY")},
        {Op::Call, u"CellMove", {I2(55)}, B(true), ""},
        {Op::Call, u"FocusEnsureVisible", {}, B(true), ""},
        // In-place editing: a second start is refused; a move ends it with an empty text.
        {Op::Call, u"FocusEdit", {T("ввод"), I4(256), T("_")}, B(true), ""},
        {Op::Call, u"FocusEdit", {T("ввод"), I4(256), T("_")}, B(false), "Ячейка уже редактируется"},
        {Op::Call, u"FocusMove", {I2(256)}, B(false), "Метод FocusMove был вызван с неверным параметром",
         {"OnFocusDone \"\" 26 0"}},
        {Op::Call, u"FocusEdit", {T(""), I4(256), T("")}, B(true), ""},
        {Op::Call, u"HideEdit", {}, Variant{}},
        {Op::Call, u"FocusEdit", {T(""), I4(256), T("")}, B(true), ""},
        // Scale and area.
        {Op::Call, u"GetLvScale", {}, I2(100)},
        {Op::Call, u"SetLvScale", {I2(150), I4(-1), I4(-1)}, Variant{}, "", {"OnFocusDone \"\" 26 0"}},
        {Op::Call, u"GetLvScale", {}, I2(150)},
        {Op::Call, u"GetDrawAreaSize", {I4(1)}, I4(800)},
        {Op::Call, u"GetDrawAreaSize", {I4(0)}, I4(600)},
        {Op::Call, u"FocusRedraw", {}, Variant{}},
        {Op::Call, u"SendMouseWheel", {I4(-120 << 16), I4(0)}, Variant{}},
        {Op::Call, u"Export2Xml", {T("x.xml")}, Variant{}},
        {Op::Call, u"Test", {}, Variant{}},
        // Sub-sheets and replicated rows of a sheet without bands.
        {Op::Call, u"GetSubLvCount", {I4(1)}, I4(1)},
        {Op::Call, u"GetSubLvCount", {I4(3)}, I4(1), "Запрошенный лист не существует"},
        {Op::Call, u"GetSubLvCount", {I4(0)}, I4(1), "Запрошенный лист не существует"},
        {Op::Call, u"GetActiveSubLvIndex", {I4(1)}, I4(1)},
        {Op::Call, u"GetActiveSubLvIndex", {I4(-2147483647 - 1)}, I4(1),
         "Запрошенный лист не существует или неверные параметры"},
        {Op::Call, u"GetMnRowCount", {I4(1), T("NAME")}, I4(1)},
        {Op::Call, u"SetActiveSubLvIndex", {I4(9), I4(1), I2(100)}, B(false),
         "Запрошенный лист не существует или неверные параметры"},
        {Op::Call, u"SetMnRowCount", {I4(9), T("NAME"), I4(2)}, B(false), "Запрошенный лист не существует"},
        {Op::Call, u"Cell2Replicator", {I4(9), T("NAME")}, B(false), "Запрошенный лист не существует"},
        {Op::Call, u"GetSubLvForMnRow", {I4(9), T("NAME"), I4(1)}, I4(1), "Запрошенный лист не существует"},
        // Properties of the view.
        {Op::Put, u"LvLeftTop", {I4(0)}},
        {Op::Get, u"LvLeftTop", {}, I4(0)},
        {Op::Put, u"LvFocus", {I4(0x00010000)}, std::nullopt, "", {"OnFocusMove 0 0 0 0"}},
        {Op::Get, u"LvFocus", {}, I4(0x00010000)},
        {Op::Get, u"FocusId", {}, T("AGE")},
        {Op::Put, u"LvEnable", {I2(0)}},
        {Op::Get, u"LvEnable", {}, I2(0)},
        {Op::Put, u"LvEnable", {I2(1)}},
        {Op::Get, u"LvEnable", {}, I2(1)},
        {Op::Put, u"LvId", {T("SECOND")}, std::nullopt, "", {"OnFocusMove 0 0 0 0"}},
        {Op::Get, u"LvId", {}, T("SECOND")},
        {Op::Get, u"ActiveLvIndex", {}, I4(2)},
        {Op::Put, u"LvId", {Variant::Text(id32)}},
        {Op::Get, u"LvId", {}, T("SECOND")},
        // An empty id with no positions keeps the sheet and fires nothing.
        {Op::Call, u"LvActivate", {T(""), I4(-1), I4(-1), I2(0)}, B(true), ""},
        {Op::Get, u"LvEnable", {}, I2(0)},
        {Op::Get, u"LvId", {}, T("SECOND")},
        {Op::Call, u"SetState", {I2(0), T("Нет данных")}, Variant{}},
        {Op::Call, u"LvClear", {}, B(true), ""},
        // Export of both sheets.
        {Op::Call, u"BeginExport2Xls", {Variant::Text(xlsPath), T("prog"), T("автор"), I2(1), I2(0)}, B(true), ""},
        {Op::Call, u"ExportLv2Xls", {I4(1), T("Первый")}, B(true), ""},
        // The export needs its seventeen save steps before it can end.
        {Op::Call, u"EndExport2Xls", {}, B(false), "Выполнено недостаточное количество тактов сохранения"},
        {Op::Call, u"BeginExport2Xls", {Variant::Text(xlsPath), T("prog"), T("автор"), I2(1), I2(0)}, B(true), ""},
        {Op::Call, u"ExportLv2Xls", {I4(1), T("Первый")}, B(true), ""},
        {Op::Call, u"ExportLv2Xls", {I4(2), T("Второй")}, B(true), ""},
        SAVE, SAVE, SAVE, SAVE, SAVE, SAVE, SAVE, SAVE, SAVE, SAVE, SAVE, SAVE, SAVE, SAVE, SAVE, SAVE, SAVE,
        {Op::Call, u"EndExport2Xls", {}, B(true), ""},
        // Printing the first sheet on the default print queue.
        {Op::Call, u"LvPrint", {}, B(false)},
        {Op::Call, u"PrintBegin", {I4(1)}, B(true), ""},
        {Op::Call, u"LvActivate", {T("FIRST"), I4(-1), I4(-1), I2(-1)}, B(true), "", {"OnFocusMove 0 0 0 0"}},
        {Op::Call, u"LvPrintBegin", {}, B(true), ""},
        {Op::Call, u"LvPrint", {}, B(true), ""},
        {Op::Call, u"LvPrintEnd", {}, B(true), ""},
        {Op::Call, u"EndDoc", {}, B(true), ""},
        // A second document on the same printer.
        {Op::Call, u"StartDoc", {}, B(true), ""},
        {Op::Call, u"LvPrintBegin", {}, B(true), ""},
        {Op::Call, u"LvPrint", {}, B(true), ""},
        {Op::Call, u"LvPrintEnd", {}, B(true), ""},
        {Op::Call, u"EndDoc", {}, B(true), ""},
        {Op::Call, u"PrintEnd", {I4(0)}, B(true), ""},
        {Op::Call, u"Unload", {}, B(true), ""},
        {Op::Get, u"LvsCount", {}, I2(0)},
    };
    // How many of the sink's lines belong to the steps already checked.
    size_t seen = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(U(FromBstr(s.name)) + (s.op == Op::Put ? " put" : s.op == Op::Get ? " get" : " call"));
        Variant v;
        // Exactly one kind of access is asked for, so a name that exists only as a method fails
        // when it is read as a property.
        uint16_t flags = s.op == Op::Put ? kPropertyPut : s.op == Op::Get ? kPropertyGet : kMethod;
        // Stops the whole session on a failed dispatch, since the later steps build on this one.
        // Wrong values further down are only recorded, so one run can show several of them.
        ASSERT_EQ(obj_->InvokeName(s.name, flags, s.args, &v), kOk);
        if (s.result) {
            EXPECT_EQ(v, *s.result) << "type " << int(v.type) << " num " << v.num << " text \"" << U(FromBstr(v.str))
                                    << "\" length " << v.str.size();
        }
        // Copied before Err() makes its own call on the control, and seen is moved on after it, so
        // a step answers only for the events of its own call.
        std::vector<std::string> events(sink_->got.begin() + long(seen), sink_->got.end());
        if (s.err) {
            EXPECT_EQ(Err(), s.err);
        }
        // The whole list is compared, in order, so an event too many fails just as a missing one
        // does.
        EXPECT_EQ(events, s.events);
        seen = sink_->got.size();
    }
#undef SAVE
    // The queue works in a process of its own and the control's calls return before it is done, so
    // the output is looked at only once the server is idle.
    ASSERT_TRUE(printServer_->WaitUntilIdle());
    EXPECT_GT(std::filesystem::file_size(printServer_->Output("pdf")), 0u);
    // The workbook, read back by an independent reader: both sheets by name.
    const std::string command = "/usr/bin/python3 -c \"import sys, xlrd; b = xlrd.open_workbook(sys.argv[1]); "
                                "print('|'.join(b.sheet_names()))\" '" + folder_.Path() + "/вывод.xls' 2>&1";
    // A stream from popen has to be closed with pclose, which also waits for the command; hence
    // the deleter given by hand. The command sends its error output to the same pipe, so if Python
    // or its module fails, the message shows up in the comparison below.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    ASSERT_TRUE(pipe);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, pipe.get()), nullptr);
    // fgets keeps the line end, so it is part of the expected text. The order of the names is the
    // order of the two ExportLv2Xls calls.
    EXPECT_EQ(std::string(line), "Первый|Второй\n");
}

// Compares sizes and not positions, since the scale also moves the cell within the view.
TEST_F(TavraHost, FocusRectangleFollowsTheScale) {
    ASSERT_TRUE(Load());
    Do(u"SetState", {I2(1), T("")});
    // Focus position 1 is row 0, column 1, the cell NAME. Without an active sheet and a focus
    // there would be no rectangle to measure.
    ASSERT_TRUE(Do(u"LvActivate", {T("FIRST"), I4(0), I4(1), I2(1)}).num);
    // Reads the rectangle from its text form, left,top,right,bottom. It uses EXPECT because an
    // ASSERT cannot leave a function that returns a value; if the text does not parse, the numbers
    // it could not read stay 0.
    auto rect = [&] {
        std::string text = FromBstr(Do(u"GetFocusRect", {I4(0)}).str);
        int l = 0, t = 0, r = 0, b = 0;
        EXPECT_EQ(std::sscanf(text.c_str(), "%d,%d,%d,%d", &l, &t, &r, &b), 4) << text;
        return std::array<int, 4>{l, t, r, b};
    };
    std::array<int, 4> at100 = rect();
    // Without these two checks an empty rectangle would pass the test, as twice 0 is still 0.
    EXPECT_GT(at100[2], at100[0]);
    EXPECT_GT(at100[3], at100[1]);
    Do(u"SetLvScale", {I2(200), I4(-1), I4(-1)});
    // The tolerance of 2 below covers rounding that doubles along with the size: a width of 75.4
    // pixels read as 75 gives 150, while the doubled width of 150.8 is read as 151.
    std::array<int, 4> at200 = rect();
    // Twice the scale, twice the cell (within rounding of the pixel grid).
    EXPECT_NEAR(at200[2] - at200[0], 2 * (at100[2] - at100[0]), 2);
    EXPECT_NEAR(at200[3] - at200[1], 2 * (at100[3] - at100[1]), 2);
    // Nothing loaded: an empty text, not a rectangle.
    Do(u"SetState", {I2(0), T("")});
    // The control is put back to state 0 first, the same order as at the end of the table test.
    ASSERT_TRUE(Do(u"Unload").num) << Err();
    Variant after = Do(u"GetFocusRect", {I4(0)});
    EXPECT_EQ(after, T("")) << U(FromBstr(after.str)) << " / " << Err();
}

// Releasing the control with an export or a print job open ends them: no
// half-written workbook or PDF is left behind.
TEST_F(TavraHost, ReleasingTheControlEndsOpenJobsAndRemovesPartialFiles) {
    ASSERT_TRUE(Load());
    Do(u"SetState", {I2(1), T("")});
    ASSERT_TRUE(Do(u"LvActivate", {T("FIRST"), I4(-1), I4(-1), I2(1)}).num);
    // Kept in UTF-8 for the file system checks and converted only for the call.
    const std::string xls = folder_.Path() + "/partial.xls";
    ASSERT_TRUE(Do(u"BeginExport2Xls", {Variant::Text(platform::text::Utf8ToCp1251(xls)), T("p"), T("a"), I2(1), I2(0)}).num);
    ASSERT_TRUE(Do(u"ExportLv2Xls", {I4(1), T("Лист")}).num);
    // One step of the seventeen: enough for the file to exist, too few for EndExport2Xls to accept
    // the workbook. This is the half-written state the test needs.
    ASSERT_TRUE(Do(u"SaveXls").num);
    EXPECT_TRUE(std::filesystem::exists(xls));  // the export has begun its file
    Do(u"SetState", {I2(0), T("")});  // pages print in state 0
    StartPrintServer();
    // The argument 1 prints on the default queue; with 0 the control would show its print dialog
    // and wait for an answer.
    ASSERT_TRUE(Do(u"PrintBegin", {I4(1)}).num) << Err();
    ASSERT_TRUE(Do(u"LvActivate", {T("FIRST"), I4(-1), I4(-1), I2(1)}).num);
    ASSERT_TRUE(Do(u"LvPrintBegin").num) << Err();
    ASSERT_TRUE(Do(u"LvPrint").num) << Err();  // a page is on the open document
    // Releases the control with both jobs open: EndExport2Xls, LvPrintEnd, EndDoc and PrintEnd
    // have not been called. The other references SetUp took to the object were local to it and are
    // already gone. TearDown resets obj_ again, which does nothing then.
    obj_.reset();
    EXPECT_FALSE(std::filesystem::exists(xls));
    // The abandoned document never reached the queue.
    ASSERT_TRUE(printServer_->WaitUntilIdle());
    // Only meaningful after the wait above: before the queue is idle, a missing file could just
    // mean that it had not been printed yet.
    EXPECT_FALSE(std::filesystem::exists(printServer_->Output("pdf")));
}

// A print job the host ended keeps its document when the control goes.
TEST_F(TavraHost, AFinishedPrintJobKeepsItsDocumentWhenTheControlGoes) {
    ASSERT_TRUE(Load());
    StartPrintServer();
    ASSERT_TRUE(Do(u"PrintBegin", {I4(1)}).num) << Err();
    ASSERT_TRUE(Do(u"LvActivate", {T("FIRST"), I4(-1), I4(-1), I2(1)}).num);
    ASSERT_TRUE(Do(u"LvPrintBegin").num) << Err();
    ASSERT_TRUE(Do(u"LvPrint").num) << Err();
    ASSERT_TRUE(Do(u"LvPrintEnd").num) << Err();
    // EndDoc is left out on purpose of the check: PrintEnd alone has to finish the open document
    // and hand it to the queue, so that the release below has nothing left to abandon.
    ASSERT_TRUE(Do(u"PrintEnd", {I4(0)}).num) << Err();
    obj_.reset();
    ASSERT_TRUE(printServer_->WaitUntilIdle());
    std::ifstream in(printServer_->Output("pdf"), std::ios::binary);
    // Starts as four zero bytes, so a file that is missing or too short cannot match the mark that
    // a PDF file begins with.
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
}
