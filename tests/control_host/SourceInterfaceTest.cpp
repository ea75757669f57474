// What the container relies on below it: the keys listed from the registry
// file, the source interface found for an object, and calls a sink's table
// does not list.
#include <gtest/gtest.h>

#include "com/RegistryFixture.h"
#include "platform/com/Registration.h"
#include "platform/com/SourceInterface.h"
#include "platform/win/Registry.h"
#include "platform/win/RegistryKeys.h"

using namespace platform::com;
using platform::win::Hive;

namespace {

// These tests cover how a control's events interface is found and how calls outside a sink's table
// are handled. FindSourceInterface takes the type information an object publishes, or else goes
// from the class's registration to its type library and looks for a listed interface the object
// has a connection point for. SourceObject can play either case, and the fixture writes the
// registrations the second one needs. The remaining tests look at the listing of registry subkeys
// and at two sinks that differ only in having a handler for unlisted calls.
const Guid kClsid = Guid::From("{4C672440-3472-46DB-96CD-A81D51F4432A}");
const Guid kLibid = Guid::From("{2A246D62-61BF-4E70-87DF-43F626357691}");
const Guid kDispatchIid = Guid::From("{11111111-0000-0000-0000-000000000001}");
const Guid kEventsIid = Guid::From("{11111111-0000-0000-0000-000000000002}");
const Guid kOtherIid = Guid::From("{11111111-0000-0000-0000-000000000003}");

// The static object gives one address for the whole run, which the test of the published source
// relies on when it compares pointers.
const TypeInfo& Events() {
    static const TypeInfo info(kEventsIid, "Events", {{1, "Ping", false, VarType::Void, {{"n", VarType::I4}}}});
    return info;
}

class SourceObject : public ConnectableDispatch {
public:
    // publish decides whether the object hands out its events' type information, and pointIid is
    // the one interface it has a connection point for. Changing the two separately gives each case
    // of the search.
    SourceObject(bool publish, Guid pointIid) : publish_(publish), point_(pointIid) {}
    const TypeInfo& GetTypeInfo() const override {
        static const TypeInfo info(kDispatchIid, "Main", {});
        return info;
    }
    // The point is a member of the object, so a pointer returned here is valid only as long as the
    // object lives.
    ConnectionPoint* FindConnectionPoint(const Guid& iid) override { return iid == point_.Iid() ? &point_ : nullptr; }
    const TypeInfo* DefaultSourceTypeInfo() const override { return publish_ ? &Events() : nullptr; }
    ConnectionPoint& Point() { return point_; }

protected:
    HResult Call(const MemberInfo&, bool, const std::vector<Variant>&, Variant&) override { return kOk; }

private:
    bool publish_;
    ConnectionPoint point_;
};

// A sink with an empty table that counts what reaches it unlisted.
class CountingSink : public Dispatch {
public:
    const TypeInfo& GetTypeInfo() const override { return info_; }
    int unlisted = 0;
    std::vector<Variant> last;

protected:
    HResult Call(const MemberInfo&, bool, const std::vector<Variant>&, Variant&) override { return kOk; }
    // Counts the call and keeps its arguments; a later call replaces those of the one before.
    HResult CallUnlisted(int32_t, uint16_t, const std::vector<Variant>& args) override {
        ++unlisted;
        last = args;
        return kOk;
    }

private:
    // With no members in the table, any number that arrives is an unlisted one.
    TypeInfo info_{Guid{}, "", {}};
};

// Has the same empty table as CountingSink but does not override CallUnlisted, so it shows what
// the base class answers by itself.
class PlainSink : public Dispatch {
public:
    const TypeInfo& GetTypeInfo() const override { return info_; }

protected:
    HResult Call(const MemberInfo&, bool, const std::vector<Variant>&, Variant&) override { return kOk; }

private:
    TypeInfo info_{Guid{}, "", {}};
};

}  // namespace

class ControlHostRegistry : public RegistryFixture {
protected:
    // The libid is the link from the class to its type library; the search for an unpublished
    // source has to follow it.
    void RegisterClass(const Guid& libid) {
        ClassRegistration reg;
        reg.clsid = kClsid;
        reg.progId = "Test.Source.1";
        reg.typeName = "t";
        reg.libraryPath = "/nowhere/t.so";
        reg.control = true;
        reg.libid = libid;
        ASSERT_EQ(RegisterClassObject(reg), kOk);
    }
    void RegisterLibrary(const Guid& libid, std::vector<InterfaceRegistration> interfaces) {
        TypeLibRegistration lib{libid, 1, 0, 0, "Lib", "/nowhere/t.so", std::move(interfaces)};
        // A failed ASSERT leaves only this helper, not the test that called it, though the test is
        // still marked as failed.
        ASSERT_EQ(RegisterTypeLibrary(lib), kOk);
    }
};

TEST_F(ControlHostRegistry, SubKeysAreListedOnceEachWhateverTheirCase) {
    using platform::win::RegWriteString;
    // The keys are picked to be confused: {A} and {a} differ only in case and must give one entry
    // in the first spelling. {B} exists only as the parent of TypeLib. InterfaceX merely begins
    // with the same letters and must not add {C}.
    ASSERT_TRUE(RegWriteString(Hive::LocalMachine, "Software\\Classes\\Interface\\{A}", "@", "a"));
    ASSERT_TRUE(RegWriteString(Hive::LocalMachine, "Software\\Classes\\interface\\{a}\\TypeLib", "@", "x"));
    ASSERT_TRUE(RegWriteString(Hive::LocalMachine, "Software\\Classes\\Interface\\{B}\\TypeLib", "@", "y"));
    ASSERT_TRUE(RegWriteString(Hive::LocalMachine, "Software\\Classes\\InterfaceX\\{C}", "@", "z"));
    ASSERT_TRUE(RegWriteString(Hive::LocalMachine, "Software\\Classes\\Interface", "@", "root"));
    // The path is given in another case and with a backslash at both ends, neither of which may
    // change the result.
    EXPECT_EQ(platform::win::RegSubKeyNames(Hive::LocalMachine, "\\Software\\Classes\\INTERFACE\\"),
              (std::vector<std::string>{"{A}", "{B}"}));
    EXPECT_TRUE(platform::win::RegSubKeyNames(Hive::LocalMachine, "Software\\Classes\\Interface\\{B}\\TypeLib").empty());
    // An empty path gives an empty list, not the names at the top of the hive.
    EXPECT_TRUE(platform::win::RegSubKeyNames(Hive::LocalMachine, "").empty());
}

TEST_F(ControlHostRegistry, ThePublishedSourceComesWithItsTypeInformation) {
    SourceObject object(true, kEventsIid);
    SourceInterface source;
    ASSERT_EQ(FindSourceInterface(kClsid, object, source), kOk);  // nothing registered: not needed
    EXPECT_EQ(source.iid, kEventsIid);
    EXPECT_EQ(source.name, "Events");
    // The same object is expected, not an equal copy, which is why addresses are compared.
    EXPECT_EQ(source.info, &Events());
    EXPECT_EQ(source.point, &object.Point());
}

TEST_F(ControlHostRegistry, AnUnpublishedSourceIsFoundAmongTheTypeLibrarysInterfaces) {
    const Guid otherLib = Guid::From("{22222222-0000-0000-0000-000000000009}");
    // Ties the class to kLibid, so of the two libraries registered below only that one may be
    // searched.
    RegisterClass(kLibid);
    // An interface of another library with a connection point of the same IID
    // must not be taken: only the class's own library counts.
    RegisterLibrary(otherLib, {{kOtherIid, "Foreign"}});
    RegisterLibrary(kLibid, {{kDispatchIid, "Main"}, {kEventsIid, "MainEvents"}});
    struct Case {
        const char* name;
        Guid pointIid;
        HResult hr;
        const char* found;
    };
    // Being listed in the library is not enough: the last row's point is for the object's own
    // dispatch interface, which is listed but is not its events. In both failing rows the name
    // stays empty and no point is returned.
    const Case cases[] = {
        {"events of the class's library", kEventsIid, kOk, "MainEvents"},
        {"a point for an interface of another library", kOtherIid, kConnectNoConnection, ""},
        {"only the dispatch interface's own point", kDispatchIid, kConnectNoConnection, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SourceObject object(false, c.pointIid);
        SourceInterface source;
        EXPECT_EQ(FindSourceInterface(kClsid, object, source), c.hr);
        EXPECT_EQ(source.name, c.found);
        // Even a successful search gives no type information here, only the IID, the registered
        // name and the point.
        EXPECT_EQ(source.info, nullptr);
        EXPECT_EQ(source.point, c.hr == kOk ? &object.Point() : nullptr);
    }
}

TEST_F(ControlHostRegistry, AnUnregisteredClassHasNoSourceUnlessPublished) {
    // The object does have a connection point for the events, but without a registered class there
    // is no library to learn its IID from.
    SourceObject object(false, kEventsIid);
    SourceInterface source;
    EXPECT_EQ(FindSourceInterface(kClsid, object, source), kConnectNoConnection);
}

TEST(ControlHostSink, CallsATableDoesNotListReachTheUnlistedHandlerOnlyWhereOneIsGiven) {
    Ref<CountingSink> counting = MakeRef<CountingSink>();
    Ref<PlainSink> plain = MakeRef<PlainSink>();
    ConnectionPoint point(kEventsIid);
    uint32_t a = 0, b = 0;
    ASSERT_EQ(point.Advise(counting, a), kOk);
    ASSERT_EQ(point.Advise(plain, b), kOk);
    // Number 7 is in neither sink's table. The counting sink must get it exactly once with its
    // arguments in order, though the other sink on the same point has no handler for it.
    point.Fire(7, {Variant::I4(3), Variant::Text("x")});
    EXPECT_EQ(counting->unlisted, 1);
    EXPECT_EQ(counting->last, (std::vector<Variant>{Variant::I4(3), Variant::Text("x")}));
    // Filled beforehand, so the last check proves that a refused call empties the result and
    // leaves no old value in it.
    Variant result = Variant::I4(5);
    EXPECT_EQ(plain->Invoke(7, kMethod, {}, &result), kMemberNotFound);
    EXPECT_EQ(result, Variant{});
}
