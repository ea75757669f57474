// The system's own text of an error code, when it has one.
#pragma once

#include <cstdint>
#include <string>

namespace platform::win {

// True with the text (1251, one line) when the system or a layer knows the code;
// false when it has no text of its own for it.
bool FindSystemErrorText(uint32_t code, std::string& text);

}  // namespace platform::win
