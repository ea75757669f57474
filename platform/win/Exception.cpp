#include "platform/win/Exception.h"

#include "platform/win/LastError.h"

namespace platform {

void RaiseOSError(uint32_t code) { throw EOSError(win::SystemErrorText(code), code); }

void RaiseLastOSError() {
    uint32_t code = win::GetLastError();
    // Raised after a failed call that left no code: still an operating-system error.
    if (code == 0) throw EOSError("A call to an OS function failed", 0);
    RaiseOSError(code);
}

}  // namespace platform
