// INI files (code page 1251, CR LF or LF line ends): the text model with its
// reads and edits; the file read through the profile functions, every section
// and key it holds; and, when it is a settings file of the current version
// (which the upgrade leaves as it is), "ZQ.ini" loaded as the programs load it.
// The upgrade itself rewrites the file dozens of times and is left to its unit
// tests: under the fuzzer it would take most of each run.
#include <exception>
#include <memory>
#include <string>

#include "Velt.Sys/QRBAppConfig.h"
#include "fuzz/ConfigUtil.h"
#include "fuzz/FuzzUtil.h"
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
    ini.Set(section, "WorkDir", "value");
    std::string value;
    if (!ini.Find(section, "WorkDir", value) || value != "value") __builtin_trap();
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
    std::string version;
    if (!platform::win::ini::IniText(text).Find("ZQ", "Version", version) || version != "11") return 0;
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
