/*
 * Picks the first absolute folder from the environment and adds the final slash, so callers can
 * append a file name directly.
 */
#include "platform/win/TempPath.h"

#include "platform/win/System.h"

namespace platform::win {

std::string GetTempPath() {
    for (const char* name : {"TMP", "TMPDIR"}) {
        std::string value = GetEnv(name);
        if (!value.empty() && value[0] == '/') {
            if (value.back() != '/') value += '/';
            return value;
        }
    }
    return "/tmp/";
}

}  // namespace platform::win
