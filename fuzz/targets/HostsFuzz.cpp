// "hosts.txt" of the work folder as the download of certificates and lists
// reads it: every address is mapped through it anew.
#include <cstdlib>
#include <exception>
#include <string>

#include "Velt.Sys/QRBAppConfig.h"
#include "fuzz/FuzzUtil.h"
#include "platform/win/System.h"

namespace {

CQRBAppConfig* config = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string& folder = fuzz::ScratchFolder("hosts");
    ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    ::setenv("TMP", (folder + "/temp").c_str(), 1);
    ::setenv("VELT_REGISTRY_DIR", (folder + "/reg").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 1);
    std::filesystem::create_directories(folder + "/run");
    platform::win::SetParams({"VeltZQSignCheck"});
    config = new CQRBAppConfig();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile(config->HostsPath, fuzz::AsView(data, size));
    try {
        for (const char* url : {"http://c.lurn.example/cdp/root.crl", "http://localhost/a.crt", "https://x/y"})
            config->MapDownloadUrl(url);
    } catch (const std::exception&) {
    }
    return 0;
}
