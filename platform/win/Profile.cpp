/*
 * Reads and edits INI files by path, keeping no state between calls. Each read that gets past its
 * argument checks loads and parses the whole file again, so it sees the latest content. Writes and
 * deletions check their arguments first, then hand one edit to ini::UpdateFile, which does the
 * locking and replacement.
 */
#include "platform/win/Profile.h"

#include <cstdint>

#include "platform/win/IniText.h"
#include "platform/win/LastError.h"

namespace platform::win {

namespace {

// Names and values that would break the line structure of the file are refused,
// so a write can never create or change any other entry.
bool ValidName(const std::string& name, bool isKey) {
    if (name.empty() || name.find_first_of("\r\n") != std::string::npos) return false;
    // The parser would take a line starting with "[" as a section header and one with ";" as a
    // comment, and it ends the key at the first "=".
    if (isKey && (name.find('=') != std::string::npos || name[0] == '[' || name[0] == ';')) return false;
    // The parser ends a section name at the first "]", so "a]b" would be read back as "a".
    if (!isKey && name.find(']') != std::string::npos) return false;
    return true;
}

bool ValidValue(const std::string& value) { return value.find_first_of("\r\n") == std::string::npos; }

bool Invalid() {
    SetLastError(kErrorInvalidParameter);
    return false;
}

ini::IniText Load(const std::string& file) {
    std::string text;
    // The result is not checked: a failed read leaves the text empty, so callers find no entries
    // and fall back to their defaults or empty lists.
    ini::ReadFileText(file, text);
    return ini::IniText(std::move(text));
}

// Whole-number text as the profile functions read it: optional sign, then
// decimal digits or "0x" hexadecimal; reading stops at the first other character.
int ParseProfileInt(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    // The sign is tested and stepped over in one go; a "+" is only skipped.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    unsigned base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9') digit = unsigned(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f') digit = unsigned(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F') digit = unsigned(c - 'A' + 10);
        else break;
        // Unsigned arithmetic wraps modulo 2^32, so "4294967297" gives 1.
        value = value * base + digit;
    }
    // Negated while still unsigned, so "-2147483648" is reached without signed overflow. "-0x1F"
    // gives -31, "12abc" 12 and "abc" 0.
    return int(negative ? uint32_t(0) - value : value);
}

}  // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& file) {
    std::string value;
    // A key that is present with an empty value returns the empty text, not the default.
    if (section.empty() || key.empty() || !Load(file).Find(section, key, value)) return defaultValue;
    return value;
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& file) {
    std::string value;
    // Here an empty value does count as absent, while text without leading digits is parsed to 0.
    if (section.empty() || key.empty() || !Load(file).Find(section, key, value) || value.empty())
        return defaultValue;
    return ParseProfileInt(value);
}

bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& file) {
    if (!ValidName(section, false) || !ValidName(key, true) || !ValidValue(value)) return Invalid();
    return ini::UpdateFile(file, [&](ini::IniText& ini) { ini.Set(section, key, value); });
}

bool DeletePrivateProfileKey(const std::string& section, const std::string& key, const std::string& file) {
    // Names are only looked up here, never written, so an emptiness check is enough. Deleting an
    // absent key leaves the text unchanged and succeeds without a write.
    if (section.empty() || key.empty()) return Invalid();
    return ini::UpdateFile(file, [&](ini::IniText& ini) { ini.DeleteKey(section, key); });
}

bool DeletePrivateProfileSection(const std::string& section, const std::string& file) {
    if (section.empty()) return Invalid();
    return ini::UpdateFile(file, [&](ini::IniText& ini) { ini.DeleteSection(section); });
}

std::vector<std::string> GetPrivateProfileSection(const std::string& section, const std::string& file) {
    std::vector<std::string> out;
    // Rebuilt from the trimmed parts, so "a = 1" in the file comes out as "a=1".
    for (const auto& [key, value] : Load(file).Entries(section)) out.push_back(key + "=" + value);
    return out;
}

std::vector<std::string> GetPrivateProfileKeys(const std::string& section, const std::string& file) {
    std::vector<std::string> out;
    // A key repeated in the section is listed each time it occurs.
    for (const auto& entry : Load(file).Entries(section)) out.push_back(entry.first);
    return out;
}

std::vector<std::string> GetPrivateProfileSectionNames(const std::string& file) {
    // Headers differing only in case are listed once, in the spelling of the first.
    return Load(file).SectionNames();
}

}  // namespace platform::win
