#include "controls/tabs/TavraTabsModule.h"

#include "controls/tabs/TavraTabsCtrl.h"

using namespace platform::com;

namespace {
// The module's own file, found from an address inside it.
int moduleAnchor = 0;
Ref<Object> CreateControl() { return MakeRef<CTavraTabsCtrl>(); }
}  // namespace

ControlModule& CTavraTabsModule::Instance() {
    static ControlModule module(TavraTabsIdentityRecord(), &CreateControl, &moduleAnchor);
    return module;
}

namespace {
// The module and its factories exist from the moment the library is loaded.
const bool moduleCreated = (CTavraTabsModule::Instance(), true);
}  // namespace

VELT_CONTROL_MODULE_EXPORTS(CTavraTabsModule::Instance())
