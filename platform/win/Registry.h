// The registry as a text file per hive: "[key path]" sections, "value=data" lines
// (1251). The file of HKEY_LOCAL_MACHINE is $VELT_REGISTRY_DIR/HKLM.reg, by default
// /etc/velt/HKLM.reg; HKEY_CURRENT_USER is $VELT_REGISTRY_DIR/HKCU.reg, by default
// $XDG_CONFIG_HOME/velt/HKCU.reg.
#pragma once

#include <string>

namespace platform::win {

enum class Hive { LocalMachine, CurrentUser };

std::string RegistryFile(Hive hive);
// Reads a string value; false when the key or value is absent.
bool RegReadString(Hive hive, const std::string& keyPath, const std::string& valueName, std::string& value);
// True when the key (section) is present, with or without values.
bool RegKeyExists(Hive hive, const std::string& keyPath);
bool RegWriteString(Hive hive, const std::string& keyPath, const std::string& valueName, const std::string& value);

}  // namespace platform::win
