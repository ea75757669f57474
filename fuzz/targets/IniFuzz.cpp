// INI files (code page 1251, CR LF or LF line ends): the text model with its
// reads and edits, where a write changes no other line; the file read through
// the profile functions, every section and key it holds; and "ZQ.ini" loaded as
// the programs load it, after the settings upgrade has brought a file of an
// older version (or none) to the current one, step by step.
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Velt.Sys/QRBAppConfig.h"
#include "fuzz/ConfigUtil.h"
#include "fuzz/FuzzUtil.h"
#include "platform/text/CodePage.h"
#include "platform/win/IniText.h"
#include "platform/win/Profile.h"

namespace {

CQRBAppConfig* config = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    config = fuzz::MakeConfig("ini");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(fuzz::AsView(data, size));
    platform::win::ini::IniText ini(text);
    const auto sections = ini.SectionNames();
    for (const std::string& section : sections) {
        if (!ini.HasSection(section)) __builtin_trap();
        for (const auto& [key, value] : ini.Entries(section)) {
            std::string found;
            ini.Find(section, key, found);
        }
    }
    const std::string section = sections.empty() ? std::string("ZQ") : sections.front();
    // A write changes no other line: every section keeps its name and every other
    // entry its value, and the key written reads back.
    const auto others = [&](const platform::win::ini::IniText& t) {
        std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> all;
        for (const std::string& name : t.SectionNames()) {
            auto entries = t.Entries(name);
            if (name == section)
                std::erase_if(entries,
                              [](const auto& e) { return platform::text::AnsiUpperCase(e.first) == "WORKDIR"; });
            all.emplace_back(name, std::move(entries));
        }
        return all;
    };
    auto before = others(ini);
    ini.Set(section, "WorkDir", "value");
    std::string value;
    if (!ini.Find(section, "WorkDir", value) || value != "value") __builtin_trap();
    if (sections.empty()) before.push_back({section, {}});  // the section the write made
    if (others(ini) != before) __builtin_trap();
    ini.DeleteKey(section, "WorkDir");
    ini.DeleteSection(section);  // the first section of that name, as the platform's profile functions do

    fuzz::WriteFile(config->IniPath, text);
    namespace win = platform::win;
    // Each profile read reads the whole file again: a few sections and keys are enough.
    const auto names = win::GetPrivateProfileSectionNames(config->IniPath);
    for (size_t i = 0; i < names.size() && i < 4; ++i) {
        win::GetPrivateProfileSection(names[i], config->IniPath);
        const auto keys = win::GetPrivateProfileKeys(names[i], config->IniPath);
        for (size_t k = 0; k < keys.size() && k < 4; ++k) {
            win::GetPrivateProfileString(names[i], keys[k], "", config->IniPath);
            win::GetPrivateProfileInt(names[i], keys[k], 0, config->IniPath);
        }
    }
    try {
        config->LurnRoots.Clear();
        config->LurnSpecRoots.Clear();
        config->KorvelRoots.Clear();
        config->LoadSettings();
        config->ReadTreeState("Page1");
        config->ReadFormState("Wizard");
    } catch (const std::exception&) {
    }
    return 0;
}
