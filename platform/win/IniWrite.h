// Several keys of one section of a profile (INI) file written as one whole
// update: one read, one edit and one replacement of the file under the file's
// lock (ini::UpdateFile), so a program writing at the same time neither loses
// these keys nor has its own undone, and no reader ever sees some of the keys
// new and others old. Text is 1251.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform::win {

// Writes the keys in the given order (an existing key in place, a new one after
// the section's last entry). Nothing is written when a name or value could
// break the file's lines; false (last error set) then and when the file cannot
// be written.
bool WritePrivateProfileStrings(const std::string& section,
                                const std::vector<std::pair<std::string, std::string>>& entries,
                                const std::string& file1251);

}  // namespace platform::win
