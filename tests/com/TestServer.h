// Identity of the test component library (shared by the library and the tests).
#pragma once

#include "platform/com/Dispatch.h"

namespace testserver {

inline const platform::com::Guid kClsid = platform::com::Guid::From("{6A1E0C52-3B7D-4F10-9E61-0C1D2B3A4F55}");
inline const platform::com::Guid kIid = platform::com::Guid::From("{6A1E0C52-3B7D-4F10-9E61-0C1D2B3A4F56}");
inline const char* const kProgId = "VeltTest.Counter.1";

}  // namespace testserver
