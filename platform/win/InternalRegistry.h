// The package data of the machine hive, as the registry functions read it.
#pragma once

#include <string>
#include <vector>

#include "platform/win/IniText.h"

namespace platform::win::internal {

struct PackageHive {
    std::string folder;  // what "$ORIGIN" stands for in its values (1251, no trailing "/")
    ini::IniText text;
};

// The package files in name order; unreadable ones are left out.
std::vector<PackageHive> LoadPackageHives();

// A package value with a leading "$ORIGIN" made a path below the file's folder.
std::string ResolvePackageValue(const std::string& value, const std::string& folder);

}  // namespace platform::win::internal
