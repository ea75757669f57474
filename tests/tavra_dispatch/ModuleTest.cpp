/*
 * Loads the built shared library with dlopen, calls its four exported entry points through
 * function pointers, and checks both the registry entries they write and the class factories they
 * hand out. The fixture resolves the pointers before a test body runs, and they stay valid only
 * while it holds the library handle. Registration is checked by reading keys back beneath the
 * classes root, then registering again and unregistering. The class object test follows the unload
 * answer while objects and locks come and go.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

#include "com/RegistryFixture.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Registration.h"
#include "platform/win/Registry.h"

using namespace platform::com;
using platform::win::Hive;

namespace {

// unique_ptr skips its deleter for a null pointer, so a failed dlopen does not lead to dlclose.
struct Closer {
    void operator()(void* h) const { ::dlclose(h); }
};

// A failed read becomes "<absent>", which keeps a missing value apart from one that exists but is
// empty, as the Control key expects.
std::string Read(const std::string& key, const std::string& value = kDefaultValue) {
    std::string out;
    if (!platform::win::RegReadString(Hive::LocalMachine, std::string(kClassesRoot) + "\\" + key, value, out))
        return "<absent>";
    return out;
}

class Module : public RegistryFixture {
protected:
    void SetUp() override {
        RegistryFixture::SetUp();
        // RTLD_NOW resolves every undefined function symbol at load time, so a missing one fails
        // here with a dlerror text and not at a later call. RTLD_LOCAL keeps the library's symbols
        // out of the lookup for libraries loaded afterwards.
        lib_.reset(::dlopen(TAVRA_LIBRARY, RTLD_NOW | RTLD_LOCAL));
        ASSERT_TRUE(lib_) << ::dlerror();
        reg_ = Sym<DllRegisterServerFn>("DllRegisterServer");
        unreg_ = Sym<DllRegisterServerFn>("DllUnregisterServer");
        get_ = Sym<DllGetClassObjectFn>("DllGetClassObject");
        canUnload_ = Sym<DllCanUnloadNowFn>("DllCanUnloadNow");
        // dlsym yields null for a missing export. A fatal failure in SetUp makes the test
        // framework skip the body, so no test calls a null pointer.
        ASSERT_TRUE(reg_ && unreg_ && get_ && canUnload_);
    }
    // The cast is unchecked: F must match the real signature of the named export.
    template <class F>
    F Sym(const char* name) {
        return reinterpret_cast<F>(::dlsym(lib_.get(), name));
    }
    std::unique_ptr<void, Closer> lib_;
    DllRegisterServerFn reg_ = nullptr, unreg_ = nullptr;
    DllGetClassObjectFn get_ = nullptr;
    DllCanUnloadNowFn canUnload_ = nullptr;
};

const char* const kControl = "CLSID\\{5DA1FD6D-105F-495E-8F99-5B881F962A85}";
const char* const kPage = "CLSID\\{EEAD8303-EAA5-4AE8-9E2B-61A241A6EFEC}";
const char* const kLib = "TypeLib\\{0CB77749-88B8-4439-85CB-C24FF391B614}\\1.0";

}  // namespace

TEST_F(Module, RegisterWritesTheKeysOnceAndUnregisterRemovesThem) {
    ASSERT_EQ(reg_(), kOk);
    // The path the library was loaded from, as the registry holds it.
    char* real = ::realpath(TAVRA_LIBRARY, nullptr);
    // realpath allocates the buffer when given null and returns null on failure, from which a
    // std::string must not be built.
    ASSERT_NE(real, nullptr);
    const std::string path = real;
    ::free(real);
    const std::string control = kControl, page = kPage, lib = kLib;
    struct Case {
        std::string key, value, expected;
    };
    const Case cases[] = {
        {.key = control, .value = kDefaultValue, .expected = "Tavra 1.19"},
        {.key = control + "\\InprocServer32", .value = kDefaultValue, .expected = path},
        {.key = control + "\\InprocServer32", .value = "ThreadingModel", .expected = "Apartment"},
        {.key = control + "\\ProgID", .value = kDefaultValue, .expected = "TAVRA.TavraCtrl.1"},
        {.key = control + "\\Control", .value = kDefaultValue, .expected = ""},
        {.key = control + "\\ToolboxBitmap32", .value = kDefaultValue, .expected = path + ", 1"},
        {.key = control + "\\MiscStatus\\1", .value = kDefaultValue, .expected = "131473"},
        {.key = control + "\\TypeLib", .value = kDefaultValue, .expected = "{0CB77749-88B8-4439-85CB-C24FF391B614}"},
        {.key = control + "\\Version", .value = kDefaultValue, .expected = "1.0"},
        {.key = "TAVRA.TavraCtrl.1\\CLSID", .value = kDefaultValue, .expected = "{5DA1FD6D-105F-495E-8F99-5B881F962A85}"},
        {.key = page, .value = kDefaultValue, .expected = "Tavra Property Page"},
        {.key = page + "\\InprocServer32", .value = kDefaultValue, .expected = path},
        {.key = lib, .value = kDefaultValue, .expected = "TAVRALib"},
        {.key = lib + "\\409\\linux", .value = kDefaultValue, .expected = path},
        {.key = "Interface\\{B1BA197E-7B39-44F0-8C85-2A3493256C98}", .value = kDefaultValue, .expected = "_DTavra"},
        {.key = "Interface\\{D39BB69E-D5B5-437C-AEDE-55A5761B1751}", .value = kDefaultValue, .expected = "_DTavraEvents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " " + c.value);
        EXPECT_EQ(Read(c.key, c.value), c.expected);
    }
    EXPECT_EQ(Read(control + "\\Insertable"), "<absent>");  // not insertable
    // Inside the fixture this name is the member function, not the enum used in Read. Equal text
    // before and after the second call shows that registering again adds and alters nothing.
    const std::string once = Hive();
    ASSERT_EQ(reg_(), kOk);
    EXPECT_EQ(Hive(), once);

    ASSERT_EQ(unreg_(), kOk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Read(c.key, c.value), "<absent>");
    }
    // The first call removed everything, so a repeated one reports an error code instead of
    // success.
    EXPECT_EQ(unreg_(), kSelfRegTypeLib);
    // The cast compares the bit pattern, because a signed result with the top bit set would be
    // negative.
    EXPECT_EQ(uint32_t(kSelfRegTypeLib), 0x80040200u);
}

TEST_F(Module, ClassObjectsOfBothClassesAndNothingElse) {
    Object* out = nullptr;
    Guid control = Guid::From("{5DA1FD6D-105F-495E-8F99-5B881F962A85}");
    Guid page = Guid::From("{EEAD8303-EAA5-4AE8-9E2B-61A241A6EFEC}");
    // This is the type library's identifier: well formed and registered, but not that of a class.
    Guid other = Guid::From("{0CB77749-88B8-4439-85CB-C24FF391B614}");
    EXPECT_EQ(get_(&other, &kIidClassFactory, &out), kClassNotAvailable);
    EXPECT_EQ(out, nullptr);
    // A known class asked for the wrong interface gives a different code from an unknown class.
    EXPECT_EQ(get_(&control, &kIidDispatch, &out), kNoInterface);
    EXPECT_EQ(canUnload_(), kOk);
    ASSERT_EQ(get_(&page, &kIidClassFactory, &out), kOk);
    // The adopted reference is a temporary, gone at the end of this statement.
    Ref<ClassFactory>::Adopt(static_cast<ClassFactory*>(out));
    ASSERT_EQ(get_(&control, &kIidClassFactory, &out), kOk);
    Ref<ClassFactory> factory = Ref<ClassFactory>::Adopt(static_cast<ClassFactory*>(out));
    {
        Object* raw = nullptr;
        ASSERT_EQ(factory->CreateInstance(kIidDispatch, &raw), kOk);
        // The downcast is valid only because kIidDispatch was the interface requested above.
        Ref<Dispatch> obj = Ref<Dispatch>::Adopt(static_cast<Dispatch*>(raw));
        EXPECT_EQ(obj->GetTypeInfo().Name(), "_DTavra");
        // A live object keeps the library loaded.
        EXPECT_EQ(canUnload_(), kFalse);
    }
    // The factory is still held here, so a factory reference alone does not block unloading; only
    // the object or a lock does.
    EXPECT_EQ(canUnload_(), kOk);
    // With no object alive the lock alone keeps the library loaded, and it needs the matching
    // unlock below.
    factory->LockServer(true);
    EXPECT_EQ(canUnload_(), kFalse);
    factory->LockServer(false);
    EXPECT_EQ(canUnload_(), kOk);
}
