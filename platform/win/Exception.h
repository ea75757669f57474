// Raising operating-system errors with the system's text for their codes; the
// exception classes themselves are the bottom layer's.
#pragma once

#include <cstdint>

#include "platform/base/Exception.h"

namespace platform {

// Raises the operating-system error for a code: message is the system's text for it.
[[noreturn]] void RaiseOSError(uint32_t code);
// The same for the calling thread's last error.
[[noreturn]] void RaiseLastOSError();

}  // namespace platform
