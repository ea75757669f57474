// The identity record of the kvelwnd control library for the shared control
// glue: names, class and interface identifiers, type library, property page,
// registration values and version block.
#pragma once

#include "platform/com/ControlModule.h"

const platform::com::ControlIdentity& KvelwndIdentityRecord();
