// The identity of the control library: names, class and interface identifiers,
// type library, registration values and version block.
#pragma once

#include "platform/com/ControlModule.h"

using TavraIdentity = platform::com::ControlIdentity;

const TavraIdentity& TavraIdentityRecord();
