// The configuration object of the programs for the fuzz targets that read
// through it: its folders, registry and temporary files in the target's
// scratch folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Velt.Sys/QRBAppConfig.h"
#include "fuzz/FuzzUtil.h"
#include "platform/win/System.h"

namespace fuzz {

inline CQRBAppConfig* MakeConfig(const char* name) {
    const std::string& folder = ScratchFolder(name);
    ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    ::setenv("TMP", (folder + "/temp").c_str(), 1);
    ::setenv("VELT_REGISTRY_DIR", (folder + "/reg").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 1);
    std::filesystem::create_directories(folder + "/run");
    platform::win::SetParams({"VeltZQSignCheck"});
    return new CQRBAppConfig();
}

}  // namespace fuzz
