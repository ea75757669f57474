#include "controls/tavra/com/TavraModule.h"

#include "controls/tavra/com/TavraObject.h"

using namespace platform::com;

namespace {
// The module's own file, found from an address inside it.
int moduleAnchor = 0;
Ref<Object> CreateControl() { return MakeRef<TavraObject>(); }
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
