// Whether two 1251 paths reach the same file or folder of the file system
// (device and inode, links followed), whatever way each is spelled.
#pragma once

#include <string>

namespace platform::win {

// True when both exist and are one and the same file or folder.
bool IsSameFile(const std::string& a, const std::string& b);

}  // namespace platform::win
