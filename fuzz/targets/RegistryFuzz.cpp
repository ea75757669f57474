// The registry file of HKEY_LOCAL_MACHINE as the configuration and the
// component registration read and change it: every key the file names is
// looked at, its sub-keys listed and its values read, then one value is written
// and one key's tree deleted.
#include <cstdlib>
#include <string>

#include "fuzz/FuzzUtil.h"
#include "platform/win/IniText.h"
#include "platform/win/Registry.h"
#include "platform/win/RegistryKeys.h"
#include "platform/win/RegistryTree.h"

namespace win = platform::win;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string& folder = fuzz::ScratchFolder("registry");
    ::setenv("VELT_REGISTRY_DIR", folder.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(fuzz::AsView(data, size));
    fuzz::WriteFile(win::RegistryFile(win::Hive::LocalMachine), text);
    std::string value;
    win::RegReadString(win::Hive::LocalMachine, "Software\\Lomax", "path", value);
    win::RegSubKeyNames(win::Hive::LocalMachine, "Software\\Classes");
    const auto sections = win::ini::IniText(text).SectionNames();
    for (size_t i = 0; i < sections.size() && i < 32; ++i) {
        const std::string& key = sections[i];
        win::RegKeyExists(win::Hive::LocalMachine, key);
        win::RegSubKeyNames(win::Hive::LocalMachine, key);
        for (const auto& [name, data] : win::ini::IniText(text).Entries(key))
            win::RegReadString(win::Hive::LocalMachine, key, name, value);
    }
    if (!sections.empty()) {
        win::RegWriteString(win::Hive::LocalMachine, sections.front(), "path", "value");
        win::RegReadString(win::Hive::LocalMachine, sections.front(), "path", value);
        win::RegDeleteTree(win::Hive::LocalMachine, sections.back());
    }
    return 0;
}
