/*
 * Compares two paths by the file they reach; if either cannot be examined, the answer is false,
 * even for equal spellings.
 */
#include "platform/win/SameFile.h"

#include <sys/stat.h>

#include "platform/win/Files.h"

namespace platform::win {

bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    if (::stat(ToSystemPath(a).c_str(), &first) != 0 || ::stat(ToSystemPath(b).c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace platform::win
