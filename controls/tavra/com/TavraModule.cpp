#include "controls/tavra/com/TavraModule.h"

#include "controls/tavra/ctl/TavraCtrlObject.h"

using namespace platform::com;

namespace {
// The module's own file, found from an address inside it.
int moduleAnchor = 0;
// The factory makes the windowed control; the host activates it in place.
Ref<Object> CreateControl() { return MakeRef<TavraCtrlObject>(); }
}  // namespace

ControlModule& CTavraModule::Instance() {
    static ControlModule module(TavraIdentityRecord(), &CreateControl, &moduleAnchor);
    return module;
}

namespace {
// The module and its factories exist from the moment the library is loaded.
const bool moduleCreated = (CTavraModule::Instance(), true);
}  // namespace

VELT_CONTROL_MODULE_EXPORTS(CTavraModule::Instance())
