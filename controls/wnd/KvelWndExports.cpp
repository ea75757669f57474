// The KvelWnd library's exports: the module made when the library is loaded,
// and the four entry points a host and a registration tool call.
#include "controls/wnd/KvelWndModule.h"

using namespace platform::com;

namespace {
// The module's own file, found from an address inside it.
int moduleAnchor = 0;

CKvelWndModule& Module() {
    static CKvelWndModule module(&moduleAnchor);
    return module;
}

const bool moduleCreated = (Module(), true);
}  // namespace

#define VELT_EXPORT extern "C" __attribute__((visibility("default")))

VELT_EXPORT HResult DllCanUnloadNow() { return Module().CanUnloadNow(); }

VELT_EXPORT HResult DllGetClassObject(const Guid* clsid, const Guid* iid, Object** out) {
    if (clsid == nullptr || iid == nullptr) return kPointer;
    return Module().GetClassObject(*clsid, *iid, out);
}

VELT_EXPORT HResult DllRegisterServer() { return Module().RegisterServer(); }

VELT_EXPORT HResult DllUnregisterServer() { return Module().UnregisterServer(); }
