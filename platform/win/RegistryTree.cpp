/*
 * Deletes a key together with its subkeys in a single update of the hive's file. The sections are
 * matched by upper-case name inside the update callback, which records whether anything was hit. A
 * failed update is reported before a missing key.
 */
#include "platform/win/RegistryTree.h"

#include "platform/text/CodePage.h"
#include "platform/win/IniText.h"
#include "platform/win/LastError.h"

namespace platform::win {

namespace {
std::string Trimmed(const std::string& keyPath) {
    size_t b = keyPath.find_first_not_of('\\');
    if (b == std::string::npos) return std::string();
    size_t e = keyPath.find_last_not_of('\\');
    return keyPath.substr(b, e - b + 1);
}
}  // namespace

bool RegDeleteTree(Hive hive, const std::string& keyPath) {
    std::string key = Trimmed(keyPath);
    // Stops a path of only backslashes before the file is touched.
    if (key.empty()) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    // The closing backslash limits the match to real subkeys: for "App", "App\X" matches and
    // "Apple" does not.
    std::string prefix = text::AsciiUpperCase(key + "\\");
    std::string upperKey = text::AsciiUpperCase(key);
    std::string file = RegistryFile(hive);
    bool found = false;
    bool ok = ini::UpdateFile(file, [&](ini::IniText& ini) {
        for (const std::string& name : ini.SectionNames()) {
            std::string upper = text::AsciiUpperCase(name);
            if (upper == upperKey || upper.compare(0, prefix.size(), prefix) == 0) {
                ini.DeleteSection(name);
                found = true;
            }
        }
    });
    // Keeps the last error as the update left it; kErrorFileNotFound below is for an update that
    // succeeded without a match.
    if (!ok) return false;
    if (!found) {
        SetLastError(kErrorFileNotFound);
        return false;
    }
    return true;
}

}  // namespace platform::win
