// Registry hives as profile-style text files, edited by the same rules as INI files.
#include "platform/win/Registry.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "platform/text/CodePage.h"
#include "platform/win/Files.h"
#include "platform/win/IniText.h"
#include "platform/win/InternalRegistry.h"
#include "platform/win/LastError.h"
#include "platform/win/System.h"

namespace platform::win {

namespace {

// "\Software\Lomax\" and "Software\Lomax" name the same key.
std::string KeySection(const std::string& keyPath) {
    // Backslashes are cut from both ends only. A path of nothing but backslashes yields an empty
    // string, which the callers in this namespace treat as no key at all.
    size_t b = keyPath.find_first_not_of('\\');
    if (b == std::string::npos) return std::string();
    size_t e = keyPath.find_last_not_of('\\');
    return keyPath.substr(b, e - b + 1);
}

// Parses the hive afresh for each call; nothing is cached between lookups. The result of the read
// is dropped, so callers get no separate error for a hive that could not be read.
ini::IniText Load(Hive hive) {
    std::string text;
    ini::ReadFileText(RegistryFile(hive), text);
    return ini::IniText(std::move(text));
}

// The hive's folder is made on the first write, as a hive always exists.
bool EnsureFolderOf(const std::string& file1251) {
    // mkdir needs the name in the file system's encoding, so the 1251 path is converted before it
    // is split.
    std::string path = ToSystemPath(file1251);
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return true;
    std::string folder = path.substr(0, slash);
    // Makes the folders from the top down, since mkdir creates one level at a time. For
    // "/etc/velt/HKLM.reg" the folder is "/etc/velt", and the loop stops at pos 4 ("/etc") and at
    // pos 9, the full length.
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/') continue;
        std::string part = folder.substr(0, pos);
        // EEXIST is the usual outcome for the upper levels, so it does not end the walk.
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            SetLastErrorFromErrno();
            return false;
        }
    }
    return true;
}

}  // namespace

namespace internal {

// Reads every package file again on each call, in the order FindFiles gives them. That order
// matters: the lookups take the first package that has the key. Without a folder the list is
// empty, which is no error.
std::vector<PackageHive> LoadPackageHives() {
    std::vector<PackageHive> hives;
    std::string folder = PackageRegistryFolder();
    std::vector<DirEntry> entries;
    if (folder.empty() || !DirectoryExists(folder) || !FindFiles(folder, "*.reg", entries, FindDetail::kKindOnly))
        return hives;
    for (const DirEntry& entry : entries) {
        if ((entry.attributes & kAttrDirectory) != 0) continue;
        std::string text;
        // A file that cannot be read is passed over, so the other packages' keys stay visible.
        if (!ini::ReadFileText(folder + "/" + entry.name, text)) continue;
        // The folder travels with the text because "$ORIGIN" can only be resolved against the
        // place the file came from.
        hives.push_back({folder, ini::IniText(std::move(text))});
    }
    return hives;
}

// Turns a leading "$ORIGIN" into a path. With the folder "/opt/velt/lib/registry",
// "$ORIGIN/../x.so" leaves the rest "/../x.so"; one step up makes the base "/opt/velt/lib" and the
// rest "/x.so", giving "/opt/velt/lib/x.so". The work is on text alone, so the target need not
// exist and links are not followed.
std::string ResolvePackageValue(const std::string& value, const std::string& folder) {
    static const std::string origin = "$ORIGIN";
    if (value.compare(0, origin.size(), origin) != 0) return value;
    std::string rest = value.substr(origin.size());
    // Only the whole word counts: "$ORIGINAL/x" is returned unchanged.
    if (!rest.empty() && rest[0] != '/') return value;
    // "$ORIGIN/../x" is the folder's parent followed by "/x"; "." steps stay put.
    std::string base = folder;
    // Folds only the steps directly after "$ORIGIN". The first ordinary name ends the loop, so the
    // ".." in "/a/../b" stays in the result.
    while (true) {
        if (rest.compare(0, 3, "/..") == 0 && (rest.size() == 3 || rest[3] == '/')) {
            size_t slash = base.find_last_of('/');
            // Going up from "/opt" leaves an empty base, and further steps up keep it empty, so
            // the path cannot climb above the root.
            base = slash == std::string::npos ? std::string() : base.substr(0, slash);
            rest.erase(0, 3);
        } else if (rest.compare(0, 2, "/.") == 0 && (rest.size() == 2 || rest[2] == '/')) {
            rest.erase(0, 2);
        } else {
            break;
        }
    }
    std::string path = base + rest;
    // Both parts are empty when the steps reach the root and nothing follows; the root must then
    // be spelled out.
    return path.empty() ? std::string("/") : path;
}

}  // namespace internal

std::string PackageRegistryFolder() {
    const char* dir = std::getenv("VELT_PACKAGE_REGISTRY_DIR");
    if (dir != nullptr && *dir != '\0') {
        // Final slashes are dropped because the users of the folder add their own "/" after it.
        std::string folder = FromSystemPath(dir);
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return folder;
    }
    std::string folder = GetLibraryFolder();
    // An empty result means that there is no package data; LoadPackageHives then returns no hives.
    return folder.empty() ? std::string() : folder + "/registry";
}

// The override is looked at first and serves both hives, so one variable moves the whole registry
// elsewhere. Without it, only the current user's hive depends on the environment.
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
    // A relative XDG_CONFIG_HOME is ignored and the folder under HOME is used instead.
    if (config != nullptr && *config == '/') return FromSystemPath(std::string(config) + "/velt/" + name);
    const char* home = std::getenv("HOME");
    return FromSystemPath(std::string(home ? home : "") + "/.config/velt/" + name);
}

// The key is settled first, then the value. Once a key is found in the machine hive, or else in a
// package, a value missing there is not sought in later packages.
bool RegReadString(Hive hive, const std::string& keyPath, const std::string& valueName, std::string& value) {
    std::string section = KeySection(keyPath);
    if (!section.empty() && !valueName.empty()) {
        ini::IniText own = Load(hive);
        // A key of the machine hive hides the packages' key of that name.
        if (own.HasSection(section)) {
            // "$ORIGIN" is not resolved for a hive's own values; they are returned as stored.
            if (own.Find(section, valueName, value)) return true;
        } else if (hive == Hive::LocalMachine) {
            for (const internal::PackageHive& package : internal::LoadPackageHives()) {
                if (!package.text.HasSection(section)) continue;
                // The first package with the key decides: leaving the loop here leads to
                // kErrorFileNotFound even if a later package holds the value.
                if (!package.text.Find(section, valueName, value)) break;
                value = internal::ResolvePackageValue(value, package.folder);
                return true;
            }
        }
    }
    SetLastError(kErrorFileNotFound);
    return false;
}

// Follows the same order as RegReadString, but true does not promise that a given value can be
// read.
bool RegKeyExists(Hive hive, const std::string& keyPath) {
    std::string section = KeySection(keyPath);
    if (!section.empty()) {
        if (Load(hive).HasSection(section)) return true;
        if (hive == Hive::LocalMachine)
            for (const internal::PackageHive& package : internal::LoadPackageHives())
                if (package.text.HasSection(section)) return true;
    }
    SetLastError(kErrorFileNotFound);
    return false;
}

// Package data is left out on purpose: a key found only there makes RegKeyExists true and this
// function false.
bool RegHiveHasKey(Hive hive, const std::string& keyPath) {
    std::string section = KeySection(keyPath);
    if (section.empty() || !Load(hive).HasSection(section)) {
        SetLastError(kErrorFileNotFound);
        return false;
    }
    return true;
}

bool RegWriteString(Hive hive, const std::string& keyPath, const std::string& valueName, const std::string& value) {
    std::string section = KeySection(keyPath);
    // Each part must survive as one line of text. A "]" would end the section header early, a "="
    // in the name would move the split between name and data, a leading "[" or ";" would make the
    // line a header or a comment, and a line break would start a new line.
    bool valid = !section.empty() && section.find_first_of("]\r\n") == std::string::npos && !valueName.empty() &&
                 valueName.find_first_of("=\r\n") == std::string::npos && valueName[0] != '[' &&
                 valueName[0] != ';' && value.find_first_of("\r\n") == std::string::npos;
    if (!valid) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    std::string file = RegistryFile(hive);
    // The folder has to exist before UpdateFile can create the hive's file in it.
    if (!EnsureFolderOf(file)) return false;
    return ini::UpdateFile(file, [&](ini::IniText& ini) { ini.Set(section, valueName, value); });
}

}  // namespace platform::win
