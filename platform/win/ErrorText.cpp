#include "platform/win/ErrorText.h"

#include <utility>

#include "platform/win/LastError.h"

namespace platform::win {

bool FindSystemErrorText(uint32_t code, std::string& text) {
    std::string found = SystemErrorText(code);
    // Both the C library and the layer name a code they do not know "Unknown error ...".
    if (found.empty() || found.rfind("Unknown error", 0) == 0) return false;
    text = std::move(found);
    return true;
}

}  // namespace platform::win
