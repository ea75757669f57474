/*
 * Tests of calls by member id or name, and of event delivery to sinks. Sample and Sink supply a
 * member table through GetTypeInfo and a handler through Call, so the tests see what happens to a
 * request between Invoke and Call: lookup, checks of kind and count, conversion of arguments.
 * Invoke is run through a table of good and bad requests, and a property is written and read back
 * by name. The last test takes a ConnectionPoint through Advise, Fire and Unadvise while one sink
 * detaches another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/Dispatch.h"

using namespace platform::com;

namespace {

const Guid kTestIid = Guid::From("{11111111-2222-3333-4444-555555555555}");

// A member table with each kind of member; Call records what arrived.
class Sample : public Dispatch {
public:
    const TypeInfo& GetTypeInfo() const override {
        // One table serves every instance and is returned by reference, so it is static and must
        // not depend on an object's state. The last flag on Version makes it read-only, and a put
        // to it ends in kSetNotSupported.
        static const TypeInfo info(kTestIid, "_DSample",
                                   {
                                       {1, "Width", true, VarType::I2, {}},
                                       {2, "Version", true, VarType::Bstr, {}, true},
                                       {3, "Join", false, VarType::Bstr, {{"a", VarType::Bstr}, {"n", VarType::I4}}},
                                       {4, "Reset", false, VarType::Void, {}},
                                   });
        return info;
    }
    int16_t width = 3;
    int resets = 0;
    std::vector<std::pair<int32_t, int>> bad;

protected:
    // Arguments arrive in table order and already converted to the table's types, so each case
    // reads num or str without checking. Join called with I4(7) and "3" gets "7" and 3 here and
    // returns "777".
    HResult Call(const MemberInfo& m, bool put, const std::vector<Variant>& args, Variant& result) override {
        switch (m.dispid) {
            case 1:
                // The narrowing loses nothing, because the value was converted to I2 beforehand:
                // 70000 is refused with kOverflow and does not get this far.
                if (put) width = int16_t(args[0].num);
                else result = Variant::I2(width);
                return kOk;
            case 2: result = Variant::Str(u"1.0"); return kOk;
            case 3: {
                Bstr s;
                // A count of zero or less skips the loop and returns an empty string.
                for (int i = 0; i < args[1].num; ++i) s += args[0].str;
                result = Variant::Str(s);
                return kOk;
            }
            case 4: ++resets; return kOk;
        }
        return kMemberNotFound;
    }
    // The index counts from zero, so a bad second argument of Join is recorded as {3, 1}.
    void OnBadArgument(const MemberInfo& m, int index) override { bad.emplace_back(m.dispid, index); }
};

}  // namespace

TEST(Dispatch, NamesMapToTheTableIgnoringCase) {
    Ref<Sample> s = MakeRef<Sample>();
    int32_t id = 0;
    EXPECT_EQ(s->GetIDsOfNames(u"join", id), kOk);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(s->GetIDsOfNames(u"WIDTH", id), kOk);
    EXPECT_EQ(id, 1);
    // A prefix is not a match, and a failed lookup sets the id to -1 instead of leaving the 1
    // found before.
    EXPECT_EQ(s->GetIDsOfNames(u"Widt", id), kUnknownName);
    EXPECT_EQ(id, -1);
    Object* q = nullptr;
    ASSERT_EQ(s->QueryInterface(kTestIid, &q), kOk);
    // QueryInterface hands out a reference that the caller owns. The temporary Ref takes it over
    // and releases it at once, so the object does not leak.
    Ref<Object>::Adopt(q);
    ASSERT_EQ(s->QueryInterface(kIidDispatch, &q), kOk);
    Ref<Object>::Adopt(q);
}

TEST(Dispatch, InvokeChecksKindCountAndTypes) {
    struct Case {
        const char* name;
        int32_t dispid;
        uint16_t flags;
        std::vector<Variant> args;
        HResult hr;
        Variant result;
        int badArgument;
    };
    // A read of Width succeeds with kMethod added to the flags, but Reset cannot be called with
    // kPropertyGet alone. A put on a method reports kMemberNotFound, unlike a put on a read-only
    // property.
    const Case cases[] = {
        {.name = "get", .dispid = 1, .flags = kPropertyGet, .args = {}, .hr = kOk, .result = Variant::I2(3), .badArgument = -1},
        {.name = "get as method too", .dispid = 1, .flags = kPropertyGet | kMethod, .args = {}, .hr = kOk,
         .result = Variant::I2(3), .badArgument = -1},
        {.name = "put read-only", .dispid = 2, .flags = kPropertyPut, .args = {Variant::Str(u"x")}, .hr = kSetNotSupported,
         .result = {}, .badArgument = -1},
        {.name = "put on a method", .dispid = 4, .flags = kPropertyPut, .args = {Variant::I4(1)}, .hr = kMemberNotFound,
         .result = {}, .badArgument = -1},
        {.name = "method called as get", .dispid = 4, .flags = kPropertyGet, .args = {}, .hr = kMemberNotFound,
         .result = {}, .badArgument = -1},
        {.name = "unknown id", .dispid = 99, .flags = kMethod, .args = {}, .hr = kMemberNotFound, .result = {},
         .badArgument = -1},
        {.name = "too few", .dispid = 3, .flags = kMethod, .args = {Variant::Str(u"a")}, .hr = kBadParamCount,
         .result = {}, .badArgument = -1},
        {.name = "converted args", .dispid = 3, .flags = kMethod, .args = {Variant::I4(7), Variant::Str(u"3")}, .hr = kOk,
         .result = Variant::Str(u"777"), .badArgument = -1},
        {.name = "bad second arg", .dispid = 3, .flags = kMethod, .args = {Variant::Str(u"a"), Variant::Str(u"x")},
         .hr = kTypeMismatch, .result = Variant::Str(u""), .badArgument = 1},
        {.name = "void method", .dispid = 4, .flags = kMethod, .args = {}, .hr = kOk, .result = {}, .badArgument = -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Sample> s = MakeRef<Sample>();
        // No case expects this value, so a leftover 12345 shows up where Invoke should have set or
        // cleared the result, as for the void method.
        Variant result = Variant::I4(12345);
        InvokeError error;
        EXPECT_EQ(s->Invoke(c.dispid, c.flags, c.args, &result, &error), c.hr);
        EXPECT_EQ(error.badArgument, c.badArgument);
        // For the other failures the test makes no demand on the result.
        if (c.hr == kOk || c.hr == kTypeMismatch) {
            EXPECT_EQ(result, c.result);
        }
        if (c.badArgument >= 0) {
            // The Sample is new for each case, so bad holds only what this call reported.
            ASSERT_EQ(s->bad.size(), 1u);
            EXPECT_EQ(s->bad[0], std::make_pair(c.dispid, c.badArgument));
        }
    }
}

TEST(Dispatch, PutConvertsTheValueAndGetReadsItBack) {
    Ref<Sample> s = MakeRef<Sample>();
    EXPECT_EQ(s->InvokeName(u"Width", kPropertyPut, {Variant::Str(u"250")}, nullptr), kOk);
    Variant v;
    EXPECT_EQ(s->InvokeName(u"Width", kPropertyGet, {}, &v), kOk);
    EXPECT_EQ(v, Variant::I2(250));
    // Out of range for I2: refused, the value stays.
    EXPECT_EQ(s->InvokeName(u"Width", kPropertyPut, {Variant::I4(70000)}, nullptr), kOverflow);
    EXPECT_EQ(s->width, 250);
}

namespace {
// A sink that records its calls and may detach a connection while called.
class Sink : public Dispatch {
public:
    const TypeInfo& GetTypeInfo() const override {
        static const TypeInfo info(Guid::From("{11111111-2222-3333-4444-555555555556}"), "_DSampleEvents",
                                   {{1, "OnChange", false, VarType::Void, {{"what", VarType::I4}}}});
        return info;
    }
    std::vector<int32_t> got;
    // Not owned: the connection point must outlive the calls made while this is set. Null means
    // the sink only records.
    ConnectionPoint* detachFrom = nullptr;
    uint32_t detachCookie = 0;

protected:
    HResult Call(const MemberInfo&, bool, const std::vector<Variant>& args, Variant&) override {
        got.push_back(args[0].num);
        // This runs inside Fire, so the connection point's list of sinks changes while an event is
        // being delivered.
        if (detachFrom) detachFrom->Unadvise(detachCookie);
        return kOk;
    }
};
}  // namespace

TEST(ConnectionPoint, FiresToEverySinkEvenWhenOneDetaches) {
    ConnectionPoint cp(Guid::From("{11111111-2222-3333-4444-555555555556}"));
    Ref<Sink> a = MakeRef<Sink>(), b = MakeRef<Sink>();
    uint32_t ca = 0, cb = 0;
    // The order matters: a has to be called before b, or the detaching would come after b was
    // served and prove nothing.
    ASSERT_EQ(cp.Advise(a, ca), kOk);
    ASSERT_EQ(cp.Advise(b, cb), kOk);
    EXPECT_NE(ca, cb);
    // The first sink detaches the second during the call; the second still
    // gets this event (it was attached when the call started), not the next.
    a->detachFrom = &cp;
    a->detachCookie = cb;
    cp.Fire(1, {Variant::I4(5)});
    EXPECT_EQ(b->got, (std::vector<int32_t>{5}));
    EXPECT_EQ(cp.SinkCount(), 1u);
    // Left set, this would make the second Fire call Unadvise again with a cookie that is already
    // gone.
    a->detachFrom = nullptr;
    cp.Fire(1, {Variant::I4(6)});
    EXPECT_EQ(a->got, (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(b->got, (std::vector<int32_t>{5}));
    EXPECT_EQ(cp.Unadvise(cb), kConnectNoConnection);
    EXPECT_EQ(cp.Unadvise(ca), kOk);
    EXPECT_EQ(cp.SinkCount(), 0u);
    // Starting from 9 shows that a refused Advise sets the cookie to 0.
    uint32_t none = 9;
    EXPECT_EQ(cp.Advise(Ref<Dispatch>(), none), kPointer);
    EXPECT_EQ(none, 0u);
}
