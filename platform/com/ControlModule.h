// The glue every control library shares: an identity record (names, class and
// interface identifiers, type library, registration values, property page,
// version block), a module with the control's and the page's class factories,
// registration of the type library and both classes, and the four exports.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/Com.h"

namespace platform::com {

struct ControlIdentity {
    const char* controlProgId;
    Guid controlClsid;
    Guid libid;
    uint16_t libMajor, libMinor;
    uint32_t libLocale;
    const char* libName;
    const char* dispatchName;
    Guid dispatchIid;
    const char* eventsName;
    Guid eventsIid;
    const char* coclassName;
    const char* typeName;     // string 1
    const char* pageName;     // string 2
    const char* pageCaption;  // string 200
    const char* pageText;     // the page's one static text
    const char* pageProgId;
    Guid pageClsid;
    int toolboxBitmap;
    uint32_t miscStatus;
    // (key, value) pairs of the version block's string table.
    std::vector<std::pair<std::string, std::string>> versionStrings;
    uint16_t fileVersion[4];
};

// The property page as an object: its caption and its one static text.
class PropertyPageObject : public Object {
public:
    explicit PropertyPageObject(const ControlIdentity& id) : id_(id) {}
    std::string Caption() const { return id_.pageCaption; }
    std::string Text() const { return id_.pageText; }
    const ControlIdentity& Identity() const { return id_; }

private:
    const ControlIdentity& id_;
};

class ControlModule {
public:
    // Makes a new control object (reference count 0, as MakeRef gives it).
    using Creator = Ref<Object> (*)();

    // anchor: an address inside the library, to find the library's own path.
    ControlModule(const ControlIdentity& identity, Creator createControl, const void* anchor);
    ControlModule(const ControlModule&) = delete;
    ControlModule& operator=(const ControlModule&) = delete;

    const ControlIdentity& Identity() const { return id_; }
    // The full path of the library, as registered for InprocServer32.
    const std::string& LibraryPath() const { return path_; }
    // The type library, then the control class and the page class:
    // kSelfRegTypeLib or kSelfRegClass on failure.
    HResult RegisterServer();
    HResult UnregisterServer();
    HResult GetClassObject(const Guid& clsid, const Guid& iid, Object** out);
    bool CanUnloadNow() const;

private:
    const ControlIdentity& id_;
    std::string path_;
    Ref<ClassFactory> controlFactory_;
    Ref<ClassFactory> pageFactory_;
};

}  // namespace platform::com

// The four exports of a control library, forwarding to its module (an
// expression giving a ControlModule&).
#define VELT_CONTROL_MODULE_EXPORTS(module)                                                                   \
    extern "C" __attribute__((visibility("default"))) platform::com::HResult DllRegisterServer() {            \
        return (module).RegisterServer();                                                                     \
    }                                                                                                         \
    extern "C" __attribute__((visibility("default"))) platform::com::HResult DllUnregisterServer() {          \
        return (module).UnregisterServer();                                                                   \
    }                                                                                                         \
    extern "C" __attribute__((visibility("default"))) platform::com::HResult DllGetClassObject(                \
        const platform::com::Guid* clsid, const platform::com::Guid* iid, platform::com::Object** out) {     \
        if (clsid == nullptr || iid == nullptr) return platform::com::kPointer;                               \
        return (module).GetClassObject(*clsid, *iid, out);                                                    \
    }                                                                                                         \
    extern "C" __attribute__((visibility("default"))) platform::com::HResult DllCanUnloadNow() {              \
        return (module).CanUnloadNow() ? platform::com::kOk : platform::com::kFalse;                          \
    }
