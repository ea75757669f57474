/*
 * Derives direct subkeys from full section names, since the files store no tree. Section names are
 * gathered from the hive and, for the machine hive, from the packages; each one below the key is
 * then cut down to its next path step. Repeats are dropped by their upper-case form, while the
 * spelling met first is returned.
 */
#include "platform/win/RegistryKeys.h"

#include "platform/text/CodePage.h"
#include "platform/win/IniText.h"
#include "platform/win/InternalRegistry.h"

namespace platform::win {

std::vector<std::string> RegSubKeyNames(Hive hive, const std::string& keyPath) {
    size_t b = keyPath.find_first_not_of('\\');
    size_t e = keyPath.find_last_not_of('\\');
    // Backslashes alone name no key, so the top-level keys cannot be listed this way.
    if (b == std::string::npos) return {};
    const std::string prefix = text::AsciiUpperCase(keyPath.substr(b, e - b + 1) + "\\");

    std::vector<std::string> sections;
    std::string content;
    if (ini::ReadFileText(RegistryFile(hive), content)) sections = ini::IniText(std::move(content)).SectionNames();
    // The machine hive's keys, then those of the package data.
    if (hive == Hive::LocalMachine)
        for (const internal::PackageHive& package : internal::LoadPackageHives())
            for (std::string& name : package.text.SectionNames()) sections.push_back(std::move(name));
    std::vector<std::string> names;
    std::vector<std::string> seen;  // upper-case forms of names
    for (const std::string& section : sections) {
        // A section must be longer than the prefix, which rules out the key itself.
        if (section.size() <= prefix.size() || text::AsciiUpperCase(section.substr(0, prefix.size())) != prefix)
            continue;
        std::string name = section.substr(prefix.size());
        // For the key "Software\Velt", the section "Software\Velt\App\Settings" leaves
        // "App\Settings" and then "App", so "App" is listed even without a section of its own.
        // When no backslash is left, find gives npos and the whole name is kept.
        name = name.substr(0, name.find('\\'));
        if (name.empty()) continue;
        std::string upper = text::AsciiUpperCase(name);
        bool known = false;
        for (const std::string& s : seen) known = known || s == upper;
        if (known) continue;
        seen.push_back(upper);
        names.push_back(name);
    }
    return names;
}

}  // namespace platform::win
