// The member table of _DTavra is also what hosts read as its type information:
// its numbering, kinds and read-only members must hold as published.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "controls/tavra/com/TavraDispatch.h"

using namespace platform::com;

// Exactly 84 members, every id from 1 to 84 found and no name repeated together mean that no
// member lies outside the numbering.
TEST(TavraTypeInfo, PropertiesThenMethodsNumberedWithoutGaps) {
    const TypeInfo& info = TavraTypeInfo();
    EXPECT_EQ(info.Name(), "_DTavra");
    EXPECT_EQ(info.Iid().ToString(), "{B1BA197E-7B39-44F0-8C85-2A3493256C98}");
    ASSERT_EQ(info.Members().size(), 84u);
    std::set<std::string> names;
    for (int32_t id = 1; id <= 84; ++id) {
        SCOPED_TRACE(id);
        const MemberInfo* m = info.FindId(id);
        ASSERT_NE(m, nullptr);
        // Ids 1 to 41 are properties and 42 to 84 are methods, so inserting a property in the
        // middle would shift every id after it.
        EXPECT_EQ(m->isProperty, id <= 41);
        EXPECT_TRUE(names.insert(m->name).second) << m->name;
        // The name is widened character by character, which is correct only for plain ASCII names.
        // Comparing pointers shows that lookup by name and lookup by id reach the same table
        // entry.
        EXPECT_EQ(info.FindName(std::u16string(m->name, m->name + std::char_traits<char>::length(m->name))), m);
    }
    std::set<std::string> readOnly;
    for (const MemberInfo& m : info.Members())
        if (m.readOnly) readOnly.insert(m.name);
    // The whole set is compared, so a member that becomes read-only by mistake fails just as one
    // that stops being so.
    EXPECT_EQ(readOnly, (std::set<std::string>{"IsFocusPrevId", "FocusPrevId", "LvsCount", "ActiveLvIndex",
                                                "SaveXlsCount", "XlsMaxLvCount", "CellCharacterPlaces"}));
}

TEST(TavraTypeInfo, SignaturesOfSelectedMembers) {
    struct Case {
        const char16_t* name;
        int32_t dispid;
        VarType type;
        std::vector<VarType> params;
    };
    const VarType S = VarType::Bstr, I2 = VarType::I2, I4 = VarType::I4, B = VarType::Bool, V = VarType::Void;
    const Case cases[] = {
        {.name = u"LvLeftTop", .dispid = 1, .type = I4, .params = {}},
        {.name = u"LvEnable", .dispid = 2, .type = I2, .params = {}},
        {.name = u"FocusText", .dispid = 5, .type = S, .params = {}},
        {.name = u"CellBisection", .dispid = 32, .type = I2, .params = {}},
        {.name = u"CellCharacterPlaces", .dispid = 41, .type = S, .params = {}},
        {.name = u"Load", .dispid = 42, .type = B, .params = {S, I2}},
        {.name = u"SetState", .dispid = 45, .type = V, .params = {I2, S}},
        {.name = u"LvActivate", .dispid = 46, .type = B, .params = {S, I4, I4, I2}},
        {.name = u"ExMaskFocusMove", .dispid = 62, .type = B, .params = {I2, S, I4, I4}},
        {.name = u"GetFocusRect", .dispid = 69, .type = S, .params = {I4}},
        {.name = u"CellSet", .dispid = 73, .type = B, .params = {I2, I4, I4, I4, I4, I4, I4, I2, I2, S, I2}},
        {.name = u"BeginExport2Xls", .dispid = 84, .type = B, .params = {S, S, S, I2, I2}},
    };
    for (const Case& c : cases) {
        const MemberInfo* m = TavraTypeInfo().FindName(c.name);
        // This has to stop the test before the trace below reads the name through the pointer.
        ASSERT_NE(m, nullptr);
        SCOPED_TRACE(m->name);
        EXPECT_EQ(m->dispid, c.dispid);
        EXPECT_EQ(m->type, c.type);
        // Collecting the types into a vector lets one comparison cover the number, order and type
        // of the parameters; LvActivate, for example, must give S, I4, I4, I2.
        std::vector<VarType> params;
        for (const ParamInfo& p : m->params) params.push_back(p.type);
        EXPECT_EQ(params, c.params);
    }
}

TEST(TavraTypeInfo, EventsOfTheControl) {
    const TypeInfo& info = TavraEventsTypeInfo();
    EXPECT_EQ(info.Iid().ToString(), "{D39BB69E-D5B5-437C-AEDE-55A5761B1751}");
    struct Case {
        const char* name;
        int32_t dispid;
        size_t params;
    };
    // The control's own events count up from 1, while double-click and mouse-up use the negative
    // ids that the OLE standard reserves for stock events.
    const Case cases[] = {{"OnFocusDone", 1, 3}, {"OnFocusMove", 2, 4}, {"OnKeyDown", 3, 3}, {"OnOutMouseWheel", 4, 2},
                          {"OnMouseMove", 5, 0}, {"DblClick", -601, 0}, {"MouseUp", -607, 4}};
    // The ids in the table are distinct, so an equal count plus a successful lookup of each leaves
    // no room for an extra event.
    ASSERT_EQ(info.Members().size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MemberInfo* m = info.FindId(c.dispid);
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(m->name, c.name);
        EXPECT_EQ(m->params.size(), c.params);
    }
}
