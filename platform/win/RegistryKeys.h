// Listing the keys of the registry files.
#pragma once

#include <string>
#include <vector>

#include "platform/win/Registry.h"

namespace platform::win {

// The names of the direct subkeys of a key (compared without ASCII case, each
// once, in file order: for HKEY_LOCAL_MACHINE the machine hive's, then those
// of the package data); a key that only holds deeper keys counts as well.
// Empty when the key has none or the hive cannot be read.
std::vector<std::string> RegSubKeyNames(Hive hive, const std::string& keyPath);

}  // namespace platform::win
