// Whole keys of the registry files: removing a key with every key below it.
#pragma once

#include <string>

#include "platform/win/Registry.h"

namespace platform::win {

// Removes the key and its subkeys (key paths compared without ASCII case);
// false with kErrorFileNotFound when none of them exists.
bool RegDeleteTree(Hive hive, const std::string& keyPath);

}  // namespace platform::win
