// Self-registration of a component library through its exports, as a host or
// an installer asks for it before creating the library's classes.
#pragma once

#include <string>

#include "platform/com/Com.h"

namespace platform::com {

// The library has no such export.
constexpr HResult kProcNotFound = Code(0x8007007F);

// Loads the library (it stays loaded for the process) and calls its
// DllRegisterServer, or DllUnregisterServer when unregister is set; the
// export's own result, kDllNotFound when the library cannot be loaded (the
// loader's text in loaderError) or kProcNotFound without the export.
HResult CallServerRegistration(const std::string& libraryPath1251, bool unregister, std::string* loaderError = nullptr);

}  // namespace platform::com
