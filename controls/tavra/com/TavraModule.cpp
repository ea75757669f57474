#include "controls/tavra/com/TavraModule.h"

#include "controls/tavra/com/TavraObject.h"
#include "platform/win/System.h"

using namespace platform::com;

namespace {

template <class T>
class Factory : public ClassFactory {
public:
    HResult CreateInstance(const Guid& iid, Object** out) override {
        if (out == nullptr) return kPointer;
        *out = nullptr;
        Ref<T> object = MakeRef<T>();
        return object->QueryInterface(iid, out);
    }
};

std::vector<InterfaceRegistration> Interfaces(const TavraIdentity& id) {
    return {{id.dispatchIid, id.dispatchName}, {id.eventsIid, id.eventsName}};
}

// The module's own file, found from an address inside it.
int moduleAnchor = 0;
std::string OwnPath() { return platform::win::GetModuleFileNameOf(&moduleAnchor); }

}  // namespace

CTavraModule& CTavraModule::Instance() {
    static CTavraModule module;
    return module;
}

// Made at load time in this order: the module, the control's factory, the
// page's factory; freed at unload in reverse.
CTavraModule::CTavraModule()
    : path_(OwnPath()), controlFactory_(MakeRef<Factory<TavraObject>>()), pageFactory_(MakeRef<Factory<CTavraPropPage>>()) {
    // The module's own factories do not keep it loaded.
    ModuleCounter::Count() -= 2;
}

HResult CTavraModule::RegisterServer() {
    const TavraIdentity& id = TavraIdentityRecord();
    TypeLibRegistration lib{id.libid, id.libMajor, id.libMinor, id.libLocale, id.libName, path_, Interfaces(id)};
    if (Failed(RegisterTypeLibrary(lib))) return kSelfRegTypeLib;
    ClassRegistration control;
    control.clsid = id.controlClsid;
    control.progId = id.controlProgId;
    control.typeName = id.typeName;
    control.libraryPath = path_;
    control.control = true;
    control.toolboxBitmap = id.toolboxBitmap;
    control.miscStatus = id.miscStatus;
    control.libid = id.libid;
    control.version = std::to_string(id.libMajor) + "." + std::to_string(id.libMinor);
    ClassRegistration page;
    page.clsid = id.pageClsid;
    page.typeName = id.pageName;
    page.libraryPath = path_;
    if (Failed(RegisterClassObject(control)) || Failed(RegisterClassObject(page))) return kSelfRegClass;
    return kOk;
}

HResult CTavraModule::UnregisterServer() {
    const TavraIdentity& id = TavraIdentityRecord();
    if (Failed(UnregisterTypeLibrary(id.libid, 1, 0, Interfaces(id)))) return kSelfRegTypeLib;
    bool control = Succeeded(UnregisterClassObject(id.controlClsid, id.controlProgId));
    bool page = Succeeded(UnregisterClassObject(id.pageClsid, std::string()));
    return control && page ? kOk : kSelfRegClass;
}

HResult CTavraModule::GetClassObject(const Guid& clsid, const Guid& iid, Object** out) {
    if (out == nullptr) return kPointer;
    *out = nullptr;
    const TavraIdentity& id = TavraIdentityRecord();
    if (clsid == id.controlClsid) return controlFactory_->QueryInterface(iid, out);
    if (clsid == id.pageClsid) return pageFactory_->QueryInterface(iid, out);
    return kClassNotAvailable;
}

namespace {
// The module and its factories exist from the moment the library is loaded.
const bool moduleCreated = (CTavraModule::Instance(), true);
}  // namespace

bool CTavraModule::CanUnloadNow() const { return ModuleCounter::CanUnload(); }

#define TAVRA_EXPORT extern "C" __attribute__((visibility("default")))

TAVRA_EXPORT HResult DllRegisterServer() { return CTavraModule::Instance().RegisterServer(); }
TAVRA_EXPORT HResult DllUnregisterServer() { return CTavraModule::Instance().UnregisterServer(); }
TAVRA_EXPORT HResult DllGetClassObject(const Guid* clsid, const Guid* iid, Object** out) {
    if (clsid == nullptr || iid == nullptr) return kPointer;
    return CTavraModule::Instance().GetClassObject(*clsid, *iid, out);
}
TAVRA_EXPORT HResult DllCanUnloadNow() { return CTavraModule::Instance().CanUnloadNow() ? kOk : kFalse; }
