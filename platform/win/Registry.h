// The registry as a text file per hive: "[key path]" sections, "value=data" lines
// (1251). The file of HKEY_LOCAL_MACHINE is $VELT_REGISTRY_DIR/HKLM.reg, by default
// /etc/velt/HKLM.reg; HKEY_CURRENT_USER is $VELT_REGISTRY_DIR/HKCU.reg, by default
// $XDG_CONFIG_HOME/velt/HKCU.reg.
//
// Beside the machine hive stand the keys that installed packages ship (package
// data): the "*.reg" files of the folder "registry" next to this library, found
// the way the programs find their libraries, so an unpacked tree reads its own
// ($VELT_PACKAGE_REGISTRY_DIR names another folder). In those files a value
// that begins with "$ORIGIN" names a path relative to the file's folder.
// Reads of HKEY_LOCAL_MACHINE see a key of the machine hive when it has one,
// else the key of the first package file that has it; writes and deletions
// reach the machine hive alone, never the package data.
#pragma once

#include <string>

namespace platform::win {

enum class Hive { LocalMachine, CurrentUser };

std::string RegistryFile(Hive hive);
std::string PackageRegistryFolder();
// Reads a string value; false when the key or value is absent.
bool RegReadString(Hive hive, const std::string& keyPath, const std::string& valueName, std::string& value);
// True when the key (section) is present, with or without values, in the hive
// or (HKEY_LOCAL_MACHINE) in the package data.
bool RegKeyExists(Hive hive, const std::string& keyPath);
// True when the hive's own file holds the key (what a deletion can remove).
bool RegHiveHasKey(Hive hive, const std::string& keyPath);
bool RegWriteString(Hive hive, const std::string& keyPath, const std::string& valueName, const std::string& value);

}  // namespace platform::win
