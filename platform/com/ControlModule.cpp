/*
 * Connects a control library's identity record to registration and object creation. GetClassObject
 * picks one of two long-lived factories by class identifier, and the chosen factory makes a new
 * control or property page for each CreateInstance call. The identity is held by reference
 * throughout, so it must outlive the module, its factories and the pages they make. Unloading
 * depends on the shared object count, from which the module's own factories are excluded.
 */
#include "platform/com/ControlModule.h"

#include "platform/com/Registration.h"
#include "platform/win/System.h"

namespace platform::com {

namespace {

class ControlFactory : public ClassFactory {
public:
    explicit ControlFactory(ControlModule::Creator create) : create_(create) {}
    HResult CreateInstance(const Guid& iid, Object** out) override {
        if (out == nullptr) return kPointer;
        *out = nullptr;
        // The local reference keeps the new object alive during the query. On success the caller
        // holds its own reference; on failure the object is destroyed when this one goes.
        Ref<Object> object = create_();
        if (!object) return kOutOfMemory;
        return object->QueryInterface(iid, out);
    }

private:
    ControlModule::Creator create_;
};

class PageFactory : public ClassFactory {
public:
    explicit PageFactory(const ControlIdentity& id) : id_(id) {}
    HResult CreateInstance(const Guid& iid, Object** out) override {
        if (out == nullptr) return kPointer;
        *out = nullptr;
        // The temporary reference lasts until the query has returned, so a page refused by it is
        // freed at once. PropertyPageObject does not override Supports, so kIidUnknown is the one
        // identifier accepted here.
        return MakeRef<PropertyPageObject>(id_)->QueryInterface(iid, out);
    }

private:
    const ControlIdentity& id_;
};

// Registration and unregistration both take the list from here, which keeps them working on the
// same two interfaces.
std::vector<InterfaceRegistration> Interfaces(const ControlIdentity& id) {
    return {{id.dispatchIid, id.dispatchName}, {id.eventsIid, id.eventsName}};
}

}  // namespace

// Made at load time in this order: the module, the control's factory, the
// page's factory; freed at unload in reverse.
ControlModule::ControlModule(const ControlIdentity& identity, Creator createControl, const void* anchor)
    : id_(identity),
      path_(platform::win::GetModuleFileNameOf(anchor)),
      controlFactory_(MakeRef<ControlFactory>(createControl)),
      pageFactory_(MakeRef<PageFactory>(identity)) {
    // The module's own factories do not keep it loaded.
    ModuleCounter::Count() -= 2;
}

HResult ControlModule::RegisterServer() {
    TypeLibRegistration lib{id_.libid, id_.libMajor, id_.libMinor, id_.libLocale, id_.libName, path_, Interfaces(id_)};
    // The type library goes first, and a failure here leaves both classes unregistered by this
    // call.
    if (Failed(RegisterTypeLibrary(lib))) return kSelfRegTypeLib;
    ClassRegistration control;
    control.clsid = id_.controlClsid;
    control.progId = id_.controlProgId;
    control.typeName = id_.typeName;
    control.libraryPath = path_;
    control.control = true;
    control.toolboxBitmap = id_.toolboxBitmap;
    control.miscStatus = id_.miscStatus;
    control.libid = id_.libid;
    // Major and minor are joined as decimal text, so 1 and 0 give "1.0".
    control.version = std::to_string(id_.libMajor) + "." + std::to_string(id_.libMinor);
    ClassRegistration page;
    page.clsid = id_.pageClsid;
    page.typeName = id_.pageName;
    page.libraryPath = path_;
    // The page is registered only if the control succeeded, as the second call is skipped after a
    // failure.
    if (Failed(RegisterClassObject(control)) || Failed(RegisterClassObject(page))) return kSelfRegClass;
    return kOk;
}

HResult ControlModule::UnregisterServer() {
    if (Failed(UnregisterTypeLibrary(id_.libid, 1, 0, Interfaces(id_)))) return kSelfRegTypeLib;
    // Both removals run before their results are combined, so a failure on the control does not
    // keep the page from being tried.
    bool control = Succeeded(UnregisterClassObject(id_.controlClsid, id_.controlProgId));
    bool page = Succeeded(UnregisterClassObject(id_.pageClsid, std::string()));
    return control && page ? kOk : kSelfRegClass;
}

HResult ControlModule::GetClassObject(const Guid& clsid, const Guid& iid, Object** out) {
    if (out == nullptr) return kPointer;
    *out = nullptr;
    // Hands out the module's one shared factory with a reference added, or kNoInterface if the
    // factory does not offer iid.
    if (clsid == id_.controlClsid) return controlFactory_->QueryInterface(iid, out);
    if (clsid == id_.pageClsid) return pageFactory_->QueryInterface(iid, out);
    return kClassNotAvailable;
}

bool ControlModule::CanUnloadNow() const { return ModuleCounter::CanUnload(); }

}  // namespace platform::com
