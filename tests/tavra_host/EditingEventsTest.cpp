// The in-place editor's end reaches the host as OnFocusDone with the typed
// text and the key, through the control object's connection point.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempFolder.h"
#include "controls/tavra/com/TavraObject.h"

using namespace platform::com;

namespace {

// An event sink that turns each call into one line of text, so a test can compare name, arguments,
// order and number of events as plain strings.
class Recorder : public Dispatch {
public:
    // Names the events interface as its own, the same one whose identifier is used to find the
    // connection point.
    const TypeInfo& GetTypeInfo() const override { return TavraEventsTypeInfo(); }
    std::vector<std::string> got;

protected:
    // Joins the member's name and its arguments with spaces. An empty text still adds its space,
    // which is why the case with key 27 expects two spaces before the number.
    HResult Call(const MemberInfo& m, bool, const std::vector<Variant>& args, Variant&) override {
        std::string line = m.name;
        for (const Variant& a : args)
            line += ' ' + (a.type == VarType::Bstr ? U(FromBstr(a.str)) : std::to_string(a.num));
        got.push_back(line);
        return kOk;
    }
};

}  // namespace

TEST(TavraEditing, TheEditorsEndKeyAndTextReachTheHost) {
    TempFolder folder("tavra_edit");
    const std::string path = folder.Path() + "/one.txt";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the control loads it.
    std::ofstream(path, std::ios::binary) << W("</S/>\n28;28;28;28;0\n20\n100;100\n"
                                               "0000000000;000000000000;11;A\n0;10;\n"
                                               "0000000000;000000000000;11;B\n0;10;\n</end/>\n");
    struct Case {
        const char* typed;
        int key;
        std::string expected;
    };
    const Case cases[] = {
        {.typed = "Сумма", .key = 13, .expected = "OnFocusDone Сумма 13 0"},
        {.typed = "x", .key = 9, .expected = "OnFocusDone x 9 0"},
        {.typed = "", .key = 27, .expected = "OnFocusDone  27 0"},
    };
    // Control and sink are new in each round, so an editor or event left from one key cannot
    // affect the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Ref<TavraObject> control = MakeRef<TavraObject>();
        Ref<Recorder> sink = MakeRef<Recorder>();
        uint32_t cookie = 0;
        ASSERT_EQ(control->FindConnectionPoint(TavraEventsTypeInfo().Iid())->Advise(sink, cookie), kOk);
        Variant v;
        ASSERT_EQ(control->InvokeName(u"Load", kMethod, {Variant::Text(W(path.c_str())), Variant::I2(100)}, &v), kOk);
        // The call's status and its returned value are separate: kOk says that the method ran, the
        // value says whether the load succeeded.
        ASSERT_TRUE(v.num);
        control->InvokeName(u"SetState", kMethod, {Variant::I2(1), Variant::Text("")}, nullptr);
        ASSERT_EQ(control->InvokeName(u"LvActivate", kMethod,
                                      {Variant::Text("S"), Variant::I4(-1), Variant::I4(0), Variant::I2(1)}, &v),
                  kOk);
        ASSERT_TRUE(v.num);
        ASSERT_EQ(control->InvokeName(u"FocusEdit", kMethod, {Variant::Text(""), Variant::I4(256), Variant::Text("")}, &v),
                  kOk);
        ASSERT_TRUE(v.num);
        // Drops whatever was recorded while the sheet was loaded, activated and opened for
        // editing, so the comparison below sees just what typing and the key send.
        sink->got.clear();
        control->TypeIntoEditor(W(c.typed));
        control->EditorKey(c.key);
        // Comparing the whole list also proves that typing by itself sends nothing and that the
        // key sends exactly one event.
        EXPECT_EQ(sink->got, std::vector<std::string>{c.expected});
        // The control never writes the edited text into the cell itself.
        ASSERT_EQ(control->InvokeName(u"FocusText", kPropertyGet, {}, &v), kOk);
        EXPECT_EQ(v, Variant::Text(""));
        // The editor is closed: a second key sends nothing.
        control->EditorKey(c.key);
        EXPECT_EQ(sink->got.size(), 1u);
    }
}
