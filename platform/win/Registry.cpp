// Registry hives as profile-style text files, edited by the same rules as INI files.
#include "platform/win/Registry.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "platform/text/CodePage.h"
#include "platform/win/Files.h"
#include "platform/win/IniText.h"
#include "platform/win/LastError.h"

namespace platform::win {

namespace {

// "\Software\Lomax\" and "Software\Lomax" name the same key.
std::string KeySection(const std::string& keyPath) {
    size_t b = keyPath.find_first_not_of('\\');
    if (b == std::string::npos) return std::string();
    size_t e = keyPath.find_last_not_of('\\');
    return keyPath.substr(b, e - b + 1);
}

ini::IniText Load(Hive hive) {
    std::string text;
    ini::ReadFileText(RegistryFile(hive), text);
    return ini::IniText(std::move(text));
}

// The hive's folder is made on the first write, as a hive always exists.
bool EnsureFolderOf(const std::string& file1251) {
    std::string path = ToSystemPath(file1251);
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return true;
    std::string folder = path.substr(0, slash);
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/') continue;
        std::string part = folder.substr(0, pos);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            SetLastErrorFromErrno();
            return false;
        }
    }
    return true;
}

}  // namespace

std::string RegistryFile(Hive hive) {
    const char* name = hive == Hive::LocalMachine ? "HKLM.reg" : "HKCU.reg";
    const char* dir = std::getenv("VELT_REGISTRY_DIR");
    if (dir != nullptr && *dir != '\0') {
        std::string folder = dir;
        if (folder.back() != '/') folder += '/';
        return FromSystemPath(folder + name);
    }
    if (hive == Hive::LocalMachine) return std::string("/etc/velt/") + name;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && *config == '/') return FromSystemPath(std::string(config) + "/velt/" + name);
    const char* home = std::getenv("HOME");
    return FromSystemPath(std::string(home ? home : "") + "/.config/velt/" + name);
}

bool RegReadString(Hive hive, const std::string& keyPath, const std::string& valueName, std::string& value) {
    std::string section = KeySection(keyPath);
    if (section.empty() || valueName.empty() || !Load(hive).Find(section, valueName, value)) {
        SetLastError(kErrorFileNotFound);
        return false;
    }
    return true;
}

bool RegKeyExists(Hive hive, const std::string& keyPath) {
    std::string section = KeySection(keyPath);
    if (section.empty() || !Load(hive).HasSection(section)) {
        SetLastError(kErrorFileNotFound);
        return false;
    }
    return true;
}

bool RegWriteString(Hive hive, const std::string& keyPath, const std::string& valueName, const std::string& value) {
    std::string section = KeySection(keyPath);
    bool valid = !section.empty() && section.find_first_of("]\r\n") == std::string::npos && !valueName.empty() &&
                 valueName.find_first_of("=\r\n") == std::string::npos && valueName[0] != '[' &&
                 valueName[0] != ';' && value.find_first_of("\r\n") == std::string::npos;
    if (!valid) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    std::string file = RegistryFile(hive);
    if (!EnsureFolderOf(file)) return false;
    return ini::UpdateFile(file, [&](ini::IniText& ini) { ini.Set(section, valueName, value); });
}

}  // namespace platform::win
