// The identity of the tab-strip control library: names, class and interface
// identifiers, type library, registration values and version block.
#pragma once

#include "platform/com/ControlModule.h"

const platform::com::ControlIdentity& TavraTabsIdentityRecord();
