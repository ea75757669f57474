// Private-profile (INI) files with the platform's semantics: sections and keys
// compared without case, values trimmed, an existing key replaced in place, a
// new key appended at the end of its section, a new section appended at the end
// of the file, everything else of the file kept byte for byte. Text is 1251.
#pragma once

#include <string>
#include <vector>

namespace platform::win {

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& file);
int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& file);
// Writes key=value; false (last error set) when the file cannot be written.
bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& file);
// Removes a key.
bool DeletePrivateProfileKey(const std::string& section, const std::string& key, const std::string& file);
// Removes a whole section.
bool DeletePrivateProfileSection(const std::string& section, const std::string& file);
// The "key=value" lines of a section, in file order.
std::vector<std::string> GetPrivateProfileSection(const std::string& section, const std::string& file);
// The keys of a section, in file order.
std::vector<std::string> GetPrivateProfileKeys(const std::string& section, const std::string& file);
std::vector<std::string> GetPrivateProfileSectionNames(const std::string& file);

}  // namespace platform::win
