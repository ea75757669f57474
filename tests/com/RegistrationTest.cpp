/*
 * Tests that component classes and type libraries are written to the registry, removed from it and
 * used to create objects. RegistryFixture gives each test a registry in a temporary folder.
 * CounterClass builds a class registration, RegisterClassObject writes it, Read looks at single
 * values, and CreateInstance follows them to the library of the test server. The last test adds a
 * second source, a folder of package data, and checks which of the two answers and that
 * unregistering leaves the package data alone.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "RegistryFixture.h"
#include "TestServer.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Registration.h"
#include "platform/win/Registry.h"

using namespace platform::com;
using platform::win::Hive;

namespace {

// The path is the part that tests vary: a made-up one where only the keys are read, the real test
// server where an object is created, and a missing file for load failures.
ClassRegistration CounterClass(const std::string& path) {
    ClassRegistration reg;
    reg.clsid = testserver::kClsid;
    reg.progId = testserver::kProgId;
    reg.typeName = "Counter";
    reg.libraryPath = path;
    reg.control = true;
    // Stored as decimal text: 0x20191 is 131072 + 401, so MiscStatus\1 reads back as 131473.
    reg.miscStatus = 0x20191;
    reg.libid = Guid::From("{6A1E0C52-3B7D-4F10-9E61-0C1D2B3A4F57}");
    return reg;
}

// The key is relative to the classes root of the machine hive. A missing value gives "<absent>",
// which keeps it apart from a value that exists but is empty, as under Control.
std::string Read(const std::string& key, const std::string& value = kDefaultValue) {
    std::string out;
    if (!platform::win::RegReadString(Hive::LocalMachine, std::string(kClassesRoot) + "\\" + key, value, out))
        return "<absent>";
    return out;
}

}  // namespace

using Registration = RegistryFixture;

TEST_F(Registration, WritesTheClassKeysAndRemovesThemAgain) {
    ASSERT_EQ(RegisterClassObject(CounterClass("/opt/x/counter.so")), kOk);
    const std::string cls = "CLSID\\{6A1E0C52-3B7D-4F10-9E61-0C1D2B3A4F55}";
    struct Case {
        std::string key, value, expected;
    };
    // The table is used twice, first for the values after registering and then to see that each of
    // them is gone, so a key added here is checked both ways.
    const Case cases[] = {
        {.key = cls, .value = kDefaultValue, .expected = "Counter"},
        {.key = cls + "\\InprocServer32", .value = kDefaultValue, .expected = "/opt/x/counter.so"},
        {.key = cls + "\\InprocServer32", .value = "ThreadingModel", .expected = "Apartment"},
        {.key = cls + "\\ProgID", .value = kDefaultValue, .expected = "VeltTest.Counter.1"},
        {.key = cls + "\\Control", .value = kDefaultValue, .expected = ""},
        {.key = cls + "\\ToolboxBitmap32", .value = kDefaultValue, .expected = "/opt/x/counter.so, 1"},
        {.key = cls + "\\MiscStatus\\1", .value = kDefaultValue, .expected = "131473"},
        {.key = cls + "\\TypeLib", .value = kDefaultValue, .expected = "{6A1E0C52-3B7D-4F10-9E61-0C1D2B3A4F57}"},
        {.key = cls + "\\Version", .value = kDefaultValue, .expected = "1.0"},
        {.key = "VeltTest.Counter.1\\CLSID", .value = kDefaultValue, .expected = "{6A1E0C52-3B7D-4F10-9E61-0C1D2B3A4F55}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " " + c.value);
        EXPECT_EQ(Read(c.key, c.value), c.expected);
    }
    // Inside a test, Hive() is the fixture's method that returns the text of the hive file, while
    // Hive::LocalMachine still names the registry type, because lookup before :: ignores
    // functions. Registering the same class again must leave that text identical.
    std::string once = Hive();
    ASSERT_EQ(RegisterClassObject(CounterClass("/opt/x/counter.so")), kOk);
    EXPECT_EQ(Hive(), once);

    EXPECT_EQ(UnregisterClassObject(testserver::kClsid, testserver::kProgId), kOk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Read(c.key, c.value), "<absent>");
    }
    // With the keys already gone, a second removal reports kFail and not success.
    EXPECT_EQ(UnregisterClassObject(testserver::kClsid, testserver::kProgId), kFail);
}

TEST_F(Registration, UnregisteringLeavesOtherClassesAlone) {
    // A neighbouring key whose name starts like the class's must survive.
    ASSERT_TRUE(platform::win::RegWriteString(Hive::LocalMachine, std::string(kClassesRoot) + "\\VeltTest.Counter.10",
                                              kDefaultValue, "other"));
    ASSERT_EQ(RegisterClassObject(CounterClass("/opt/x/counter.so")), kOk);
    // "VeltTest.Counter.10" begins with the whole of "VeltTest.Counter.1", so removal that
    // compared plain text prefixes would delete it too.
    EXPECT_EQ(UnregisterClassObject(testserver::kClsid, testserver::kProgId), kOk);
    EXPECT_EQ(Read("VeltTest.Counter.10"), "other");
}

TEST_F(Registration, TypeLibraryVersionIsRegisteredOnce) {
    TypeLibRegistration lib;
    lib.libid = Guid::From("{6A1E0C52-3B7D-4F10-9E61-0C1D2B3A4F57}");
    lib.locale = 0x409;
    lib.name = "CounterLib";
    lib.libraryPath = "/opt/x/counter.so";
    lib.interfaces = {{testserver::kIid, "_DCounter"}};
    ASSERT_EQ(RegisterTypeLibrary(lib), kOk);
    // The registration sets no version, and the library is expected under 1.0. The locale 0x409
    // becomes the subkey "409", in hexadecimal without a prefix.
    const std::string key = TypeLibKey(lib.libid, 1, 0);
    EXPECT_EQ(Read(key), "CounterLib");
    EXPECT_EQ(Read(key + "\\409\\linux"), "/opt/x/counter.so");
    EXPECT_EQ(Read("Interface\\" + testserver::kIid.ToString()), "_DCounter");
    // Version 1.1 was not registered. The refusal must leave 1.0 in place, as the successful
    // removal on the next line shows.
    EXPECT_EQ(UnregisterTypeLibrary(lib.libid, 1, 1, lib.interfaces), kLibNotRegistered);
    EXPECT_EQ(UnregisterTypeLibrary(lib.libid, 1, 0, lib.interfaces), kOk);
    EXPECT_EQ(Read(key), "<absent>");
    // The interface keys go together with the library that listed them.
    EXPECT_EQ(Read("Interface\\" + testserver::kIid.ToString()), "<absent>");
    EXPECT_EQ(UnregisterTypeLibrary(lib.libid, 1, 0, lib.interfaces), kLibNotRegistered);
}

TEST_F(Registration, HostCreatesARegisteredObjectByProgIdOrClsid) {
    ASSERT_EQ(RegisterClassObject(CounterClass(COM_TEST_SERVER)), kOk);
    // A request may be a ProgID or a CLSID in braces, and both must lead to the same class.
    for (const std::string& name : {std::string(testserver::kProgId), testserver::kClsid.ToString()}) {
        SCOPED_TRACE(name);
        Object* raw = nullptr;
        ASSERT_EQ(CreateInstance(name, kIidDispatch, &raw), kOk);
        // The cast relies on having asked for kIidDispatch. Adopt takes over the reference
        // CreateInstance returned, so it is released at the end of each round.
        Ref<Dispatch> obj = Ref<Dispatch>::Adopt(static_cast<Dispatch*>(raw));
        EXPECT_EQ(obj->GetTypeInfo().Name(), "_DCounter");
        Variant v;
        // Both rounds expect 0 + 5 = 5, so the second object must not share the first one's state.
        // Value is then set to 21, which makes Twice 42.
        ASSERT_EQ(obj->InvokeName(u"Add", kMethod, {Variant::I4(5)}, &v), kOk);
        EXPECT_EQ(v, Variant::I4(5));
        ASSERT_EQ(obj->InvokeName(u"Value", kPropertyPut, {Variant::I4(21)}, nullptr), kOk);
        ASSERT_EQ(obj->InvokeName(u"Twice", kPropertyGet, {}, &v), kOk);
        EXPECT_EQ(v, Variant::I4(42));
        EXPECT_EQ(obj->InvokeName(u"Twice", kPropertyPut, {Variant::I4(1)}, nullptr), kSetNotSupported);
    }
}

TEST_F(Registration, HostReportsWhatIsMissing) {
    struct Case {
        const char* name;
        std::string path;  // registered library ("" registers nothing)
        std::string request;
        HResult hr;
    };
    // Each case fails one step later than the one before: the ProgID is not found, then the CLSID
    // has no registration, then the registered library file does not exist.
    const Case cases[] = {
        {.name = "unknown ProgID", .path = "", .request = "No.Such.1", .hr = kInvalidClassString},
        {.name = "unregistered CLSID", .path = "", .request = testserver::kClsid.ToString(), .hr = kClassNotRegistered},
        {.name = "library missing", .path = folder_.Path() + "/none.so", .request = testserver::kProgId, .hr = kDllNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one registry, so what an earlier case wrote is removed first. The result
        // is ignored because having nothing to remove is normal here.
        UnregisterClassObject(testserver::kClsid, testserver::kProgId);
        if (!c.path.empty()) {
            ASSERT_EQ(RegisterClassObject(CounterClass(c.path)), kOk);
        }
        // A non-null marker that is never dereferenced. It shows that a failed CreateInstance sets
        // the output to null.
        Object* raw = reinterpret_cast<Object*>(1);
        EXPECT_EQ(CreateInstance(c.request, kIidDispatch, &raw), c.hr);
        EXPECT_EQ(raw, nullptr);
    }
}

// Classes that an installed package ships as package data: created like the
// registered ones, hidden by a registration of the machine hive, and never
// removed by unregistering.
TEST_F(Registration, PackageDataClassesAreCreatedAndNeverUnregistered) {
    namespace fs = std::filesystem;
    const fs::path packageFolder = fs::path(folder_.Path()) / "package" / "registry";
    fs::create_directories(packageFolder);
    // The library named relative to the data file, as the packages name theirs.
    const std::string relative = fs::relative(fs::path(COM_TEST_SERVER), packageFolder).string();
    const std::string cls = std::string(kClassesRoot) + "\\CLSID\\" + testserver::kClsid.ToString();
    // Three keys are enough to create the object by ProgID: the class, its InprocServer32 and the
    // ProgID's CLSID. $ORIGIN stands for the folder of the data file.
    const std::string data = "[" + cls + "]\r\n@=Counter\r\n[" + cls + "\\InprocServer32]\r\n@=$ORIGIN/" + relative +
                             "\r\nThreadingModel=Apartment\r\n[" + kClassesRoot + "\\" + testserver::kProgId +
                             "\\CLSID]\r\n@=" + testserver::kClsid.ToString() + "\r\n";
    TempFolder::WriteFile(packageFolder / "test.reg", data);
    // The package data folder for this test alone.
    struct PackageFolder {
        explicit PackageFolder(const fs::path& folder) {
            const char* old = std::getenv("VELT_PACKAGE_REGISTRY_DIR");
            // Remembers whether the variable was set at all, since a variable that was set but
            // empty must not be restored as unset.
            had = old != nullptr;
            if (had) saved = old;
            ::setenv("VELT_PACKAGE_REGISTRY_DIR", folder.c_str(), 1);
        }
        // Also runs when an ASSERT leaves the test early, so the folder does not carry over into
        // later tests.
        ~PackageFolder() {
            if (had) ::setenv("VELT_PACKAGE_REGISTRY_DIR", saved.c_str(), 1);
            else ::unsetenv("VELT_PACKAGE_REGISTRY_DIR");
        }
        bool had = false;
        std::string saved;
    } scope(packageFolder);

    // Only the result code is returned. The object is released on leaving, and on failure the Ref
    // adopts null.
    auto create = [] {
        Object* raw = nullptr;
        HResult hr = CreateInstance(testserver::kProgId, kIidDispatch, &raw);
        Ref<Dispatch> created = Ref<Dispatch>::Adopt(static_cast<Dispatch*>(raw));
        return hr;
    };
    std::string path;
    ASSERT_EQ(InprocServerPath(testserver::kClsid, path), kOk);
    // The path found goes through the data folder and back up by "..", so both sides are made
    // canonical before they are compared.
    EXPECT_EQ(fs::canonical(path), fs::canonical(COM_TEST_SERVER));
    EXPECT_EQ(create(), kOk);
    // Nothing of it is in the machine hive to remove.
    EXPECT_EQ(UnregisterClassObject(testserver::kClsid, testserver::kProgId), kFail);
    EXPECT_EQ(UnregisterTypeLibrary(Guid::From("{6A1E0C52-3B7D-4F10-9E61-0C1D2B3A4F57}"), 1, 0, {}), kLibNotRegistered);
    EXPECT_EQ(create(), kOk);
    // A registration of the machine hive answers instead, until it is removed.
    ASSERT_EQ(RegisterClassObject(CounterClass(folder_.Path() + "/none.so")), kOk);
    // The registered library is missing, so this error shows that the machine hive's entry was
    // used, with no fallback to the working package entry.
    EXPECT_EQ(create(), kDllNotFound);
    EXPECT_EQ(UnregisterClassObject(testserver::kClsid, testserver::kProgId), kOk);
    EXPECT_EQ(create(), kOk);
    // The data file must be unchanged to the byte after all the registering and unregistering.
    EXPECT_EQ(TempFolder::ReadFile(packageFolder / "test.reg"), data);
}
