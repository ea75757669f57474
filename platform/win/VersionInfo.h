// Version blocks of our own programs: compiled in at build time.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform::win {

// The string table of a file's version block as (key, value) pairs in 1251, and
// its first translation (language, code page); false when the file has none
// (only files of this system's own build have one).
bool ReadVersionBlock(const std::string& file, std::vector<std::pair<std::string, std::string>>& strings,
                      unsigned& language, unsigned& codePage);

}  // namespace platform::win
