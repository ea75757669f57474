#include "platform/win/IniWrite.h"

#include "platform/win/IniText.h"
#include "platform/win/LastError.h"

namespace platform::win {

namespace {

// The same rules as the single-key writer: a name or value that would add or
// change another line of the file is refused.
bool ValidSection(const std::string& name) {
    return !name.empty() && name.find_first_of("\r\n]") == std::string::npos;
}

bool ValidKey(const std::string& name) {
    return !name.empty() && name.find_first_of("\r\n=") == std::string::npos && name[0] != '[' && name[0] != ';';
}

bool ValidValue(const std::string& value) { return value.find_first_of("\r\n") == std::string::npos; }

}  // namespace

bool WritePrivateProfileStrings(const std::string& section,
                                const std::vector<std::pair<std::string, std::string>>& entries,
                                const std::string& file1251) {
    bool valid = ValidSection(section) && !file1251.empty();
    for (const auto& [key, value] : entries) valid = valid && ValidKey(key) && ValidValue(value);
    if (!valid) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    return ini::UpdateFile(file1251, [&](ini::IniText& ini) {
        for (const auto& [key, value] : entries) ini.Set(section, key, value);
    });
}

}  // namespace platform::win
