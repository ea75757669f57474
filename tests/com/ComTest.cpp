/*
 * Exercises the COM layer's value types and object lifetime in isolation: GUID text, strings
 * between code page 1251 and UTF-16, variant conversion, and reference counting with interface
 * queries. The GUID and variant tests walk tables of cases, with a trace naming the row that
 * failed. The object test measures the module's object count against its own starting value.
 */
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "platform/com/Com.h"
#include "platform/com/Variant.h"

using namespace platform::com;

TEST(Guid, ParsesAndFormatsTheBracedForm) {
    struct Case {
        const char* text;
        bool ok;
        const char* formatted;
    };
    // Lower-case digits are accepted but come back in upper case. The rejected rows lack the
    // braces, are one digit short, hold a non-hex digit, use a wrong separator or are empty.
    const Case cases[] = {
        {.text = "{5DA1FD6D-105F-495E-8F99-5B881F962A85}", .ok = true, .formatted = "{5DA1FD6D-105F-495E-8F99-5B881F962A85}"},
        {.text = "{5da1fd6d-105f-495e-8f99-5b881f962a85}", .ok = true, .formatted = "{5DA1FD6D-105F-495E-8F99-5B881F962A85}"},
        {.text = "5DA1FD6D-105F-495E-8F99-5B881F962A85", .ok = false, .formatted = ""},
        {.text = "{5DA1FD6D-105F-495E-8F99-5B881F962A8}", .ok = false, .formatted = ""},
        {.text = "{5DA1FD6D-105F-495E-8F99-5B881F962A8G}", .ok = false, .formatted = ""},
        {.text = "{5DA1FD6D+105F-495E-8F99-5B881F962A85}", .ok = false, .formatted = ""},
        {.text = "", .ok = false, .formatted = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Guid g;
        ASSERT_EQ(Guid::Parse(c.text, g), c.ok);
        if (c.ok) {
            EXPECT_EQ(g.ToString(), c.formatted);
        }
    }
    Guid g = Guid::From("{0CB77749-88B8-4439-85CB-C24FF391B614}");
    EXPECT_EQ(g.data1, 0x0CB77749u);
    EXPECT_EQ(g.data2, 0x88B8);
    // The last two groups are kept as bytes in text order, so 85CB-C24FF391B614 starts with 0x85
    // and ends with 0x14.
    EXPECT_EQ(g.data4[0], 0x85);
    EXPECT_EQ(g.data4[7], 0x14);
    EXPECT_FALSE(g.IsNull());
}

TEST(Bstr, ConvertsCodePage1251BothWays) {
    // In 1251 the letters Ё, ё and the sign № lie outside the contiguous А-я block, so converting
    // by a fixed offset alone would fail here.
    std::string text = W("Лист №1 ёЁ");
    Bstr wide = ToBstr(text);
    EXPECT_EQ(wide, u"Лист №1 ёЁ");
    EXPECT_EQ(FromBstr(wide), text);
    // A character 1251 lacks comes back as '?'.
    EXPECT_EQ(FromBstr(u"a\u4E2Db"), "a?b");
}

TEST(Variant, ChangeTypeFollowsTheBoundaryRules) {
    struct Case {
        const char* name;
        Variant in;
        VarType to;
        HResult hr;
        Variant out;
    };
    // 40000 exceeds the I2 maximum of 32767, hence overflow. True becomes -1, not 1, while any
    // non-zero number such as 2 becomes true. An empty variant converts to 0 or to empty text, but
    // Null and empty text do not convert to a number.
    const Case cases[] = {
        {.name = "I4 to I2", .in = Variant::I4(-5), .to = VarType::I2, .hr = kOk, .out = Variant::I2(-5)},
        {.name = "I4 overflows I2", .in = Variant::I4(40000), .to = VarType::I2, .hr = kOverflow, .out = {}},
        {.name = "I2 to I4", .in = Variant::I2(7), .to = VarType::I4, .hr = kOk, .out = Variant::I4(7)},
        {.name = "non-zero to true", .in = Variant::I4(2), .to = VarType::Bool, .hr = kOk, .out = Variant::Bool(true)},
        {.name = "true to I4", .in = Variant::Bool(true), .to = VarType::I4, .hr = kOk, .out = Variant::I4(-1)},
        {.name = "text to I2", .in = Variant::Str(u" 12 "), .to = VarType::I2, .hr = kOk, .out = Variant::I2(12)},
        {.name = "bad text", .in = Variant::Str(u"12a"), .to = VarType::I4, .hr = kTypeMismatch, .out = {}},
        {.name = "empty text", .in = Variant::Str(u""), .to = VarType::I4, .hr = kTypeMismatch, .out = {}},
        {.name = "number to text", .in = Variant::I4(-42), .to = VarType::Bstr, .hr = kOk, .out = Variant::Str(u"-42")},
        {.name = "empty to text", .in = {}, .to = VarType::Bstr, .hr = kOk, .out = Variant::Str(u"")},
        {.name = "empty to I4", .in = {}, .to = VarType::I4, .hr = kOk, .out = Variant::I4(0)},
        {.name = "null to I4", .in = {VarType::Null, 0, {}}, .to = VarType::I4, .hr = kTypeMismatch, .out = {}},
        {.name = "null to text", .in = {VarType::Null, 0, {}}, .to = VarType::Bstr, .hr = kTypeMismatch, .out = {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Variant out;
        EXPECT_EQ(ChangeType(c.in, c.to, out), c.hr);
        // After a failure the output is not compared, so its content is left open.
        if (c.hr == kOk) {
            EXPECT_EQ(out, c.out);
        }
    }
}

TEST(Object, RefCountsAndQueriesInterfaces) {
    // Static because a member of a local class cannot use the function's automatic variables; it
    // is therefore zeroed below for repeated runs.
    static int destroyed = 0;
    struct Probe : Object {
        ~Probe() override { ++destroyed; }
    };
    destroyed = 0;
    long before = ModuleCounter::Count();
    {
        Ref<Probe> a = MakeRef<Probe>();
        EXPECT_EQ(ModuleCounter::Count(), before + 1);
        Object* other = nullptr;
        EXPECT_EQ(a->QueryInterface(kIidDispatch, &other), kNoInterface);
        EXPECT_EQ(other, nullptr);
        ASSERT_EQ(a->QueryInterface(kIidUnknown, &other), kOk);
        // The successful query handed over a counted reference. Adopt takes it without adding
        // another, so the object outlives a.reset() and dies when the block ends.
        Ref<Object> held = Ref<Object>::Adopt(other);
        a.reset();
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(ModuleCounter::Count(), before);
}
