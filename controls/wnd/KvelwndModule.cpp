// The kvelwnd library's exports: the shared control glue with the library's
// identity record and the control object its factory makes.
#include "controls/wnd/KvelwndCtrl.h"
#include "controls/wnd/KvelwndIdentity.h"

using namespace platform::com;

namespace {
// The module's own file, found from an address inside it.
int moduleAnchor = 0;
Ref<Object> CreateControl() { return MakeRef<CKvelwndCtrl>(); }

ControlModule& Module() {
    static ControlModule module(KvelwndIdentityRecord(), &CreateControl, &moduleAnchor);
    return module;
}

// The module and its factories exist from the moment the library is loaded.
const bool moduleCreated = (Module(), true);
}  // namespace

VELT_CONTROL_MODULE_EXPORTS(Module())
