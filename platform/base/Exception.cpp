/*
 * Turns a failed assertion into a catchable exception.
 */
#include "platform/base/Exception.h"

namespace platform {

void AssertionFailed(const std::string& message, const char* unit) {
    // A null or empty unit leaves the message without parentheses.
    if (unit == nullptr || *unit == '\0') throw EAssertionFailed(message);
    throw EAssertionFailed(message + " (" + unit + ")");
}

}  // namespace platform
