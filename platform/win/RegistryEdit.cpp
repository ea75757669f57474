/*
 * Applies a batch of key and value changes to one parsed hive and leaves reading and writing the
 * file to ini::UpdateFile. EditRegistry prepares the folder, then hands the caller's function a
 * RegistryEdit that refers to the text in memory. The methods strip outer backslashes from key
 * paths and do nothing, or answer false, when no name is left. The object is valid only during
 * that call, as it holds a reference to the text.
 */
#include "platform/win/RegistryEdit.h"

#include "platform/text/CodePage.h"
#include "platform/win/Files.h"
#include "platform/win/IniText.h"

namespace platform::win {

namespace {

// "\CLSID\{...}\" and "CLSID\{...}" name the same key.
std::string Section(const std::string& key) {
    size_t b = key.find_first_not_of('\\');
    if (b == std::string::npos) return std::string();
    size_t e = key.find_last_not_of('\\');
    return key.substr(b, e - b + 1);
}

// The added backslash keeps siblings apart: "CLSID\AB" is not below "CLSID\A". The key itself is
// not below itself either.
bool Below(const std::string& name, const std::string& key) {
    const std::string prefix = text::AsciiUpperCase(key + "\\");
    return text::AsciiUpperCase(name).compare(0, prefix.size(), prefix) == 0;
}

// The hive's folder is made on the first write, as a hive always exists.
bool EnsureFolderOf(const std::string& file) {
    size_t slash = file.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return true;
    const std::string folder = file.substr(0, slash);
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/') continue;
        const std::string part = folder.substr(0, pos);
        // The second check accepts a folder that another process made between the first check and
        // the creation.
        if (!DirectoryExists(part) && !CreateDirectory(part) && !DirectoryExists(part)) return false;
    }
    return true;
}

}  // namespace

bool RegistryEdit::KeyExists(const std::string& key) const {
    const std::string s = Section(key);
    return !s.empty() && text_.HasSection(s);
}

bool RegistryEdit::HasSubkeys(const std::string& key) const {
    const std::string s = Section(key);
    if (s.empty()) return false;
    for (const std::string& name : text_.SectionNames())
        if (Below(name, s)) return true;
    return false;
}

void RegistryEdit::CreateKey(const std::string& key) {
    const std::string s = Section(key);
    // An existing key must be left alone, as the placeholder steps below would wipe out its "@"
    // value.
    if (s.empty() || text_.HasSection(s)) return;
    // A section with no lines: written with a placeholder that is taken out again.
    text_.Set(s, "@", "");
    text_.DeleteKey(s, "@");
}

void RegistryEdit::SetValue(const std::string& key, const std::string& name, const std::string& value) {
    const std::string s = Section(key);
    if (!s.empty()) text_.Set(s, name, value);
}

void RegistryEdit::DeleteValue(const std::string& key, const std::string& name) {
    const std::string s = Section(key);
    if (!s.empty()) text_.DeleteKey(s, name);
}

// Repeats until the section is gone, since a text file may hold the same header more than once.
void RegistryEdit::DeleteKey(const std::string& key) {
    const std::string s = Section(key);
    while (!s.empty() && text_.HasSection(s)) text_.DeleteSection(s);
}

void RegistryEdit::DeleteTree(const std::string& key) {
    const std::string s = Section(key);
    if (s.empty()) return;
    // Subkeys are separate sections, so each one is deleted by name; removing the parent alone
    // would leave them.
    for (const std::string& name : text_.SectionNames())
        if (Below(name, s)) DeleteKey(name);
    DeleteKey(s);
}

bool EditRegistry(Hive hive, const std::function<void(RegistryEdit&)>& edit) {
    const std::string file = RegistryFile(hive);
    if (!EnsureFolderOf(file)) return false;
    return ini::UpdateFile(file, [&](ini::IniText& text) {
        RegistryEdit registry(text);
        edit(registry);
    });
}

}  // namespace platform::win
