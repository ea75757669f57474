/*
 * Reserves disk blocks through posix_fallocate and turns its returned code into the thread's last
 * error, repeating the call when a signal interrupts it.
 */
#include "platform/win/FileSpace.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/win/LastError.h"

namespace platform::win {

bool ReserveFileSpace(const File& file, uint64_t offset, uint64_t length) {
    if (!file.IsOpen()) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    // posix_fallocate refuses a zero length with EINVAL; here it counts as success.
    if (length == 0) return true;
    int code;
    // posix_fallocate returns the error instead of setting errno.
    do {
        code = ::posix_fallocate(file.Handle(), off_t(offset), off_t(length));
    } while (code == EINTR);
    if (code != 0) {
        SetLastError(uint32_t(code));
        return false;
    }
    return true;
}

}  // namespace platform::win
