// Several changes to one registry hive made as one rewrite of its file: a
// registration script either lands whole or leaves the hive as it was. Key
// paths are compared without regard to ASCII case, as the registry does.
#pragma once

#include <functional>
#include <string>

#include "platform/win/Registry.h"

namespace platform::win {

namespace ini {
class IniText;
}

class RegistryEdit {
public:
    explicit RegistryEdit(ini::IniText& text) : text_(text) {}

    bool KeyExists(const std::string& key) const;
    // Whether any key lies below the key.
    bool HasSubkeys(const std::string& key) const;
    // Makes the key, without values, when it is missing.
    void CreateKey(const std::string& key);
    // Sets a value, making the key when needed ("@" names the default value).
    void SetValue(const std::string& key, const std::string& name, const std::string& value);
    void DeleteValue(const std::string& key, const std::string& name);
    // Removes the key itself with its values; keys below it stay.
    void DeleteKey(const std::string& key);
    // Removes the key and every key below it.
    void DeleteTree(const std::string& key);

private:
    ini::IniText& text_;
};

// Runs the edit on the hive's file and writes the result back when it changed;
// false (last error set) when the file cannot be read or written.
bool EditRegistry(Hive hive, const std::function<void(RegistryEdit&)>& edit);

}  // namespace platform::win
