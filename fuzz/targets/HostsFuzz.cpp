// "hosts.txt" of the work folder as the download of certificates and lists
// reads it: every address is mapped through it anew.
#include <exception>
#include <string>

#include "Velt.Sys/QRBAppConfig.h"
#include "fuzz/ConfigUtil.h"
#include "fuzz/FuzzUtil.h"

namespace {

CQRBAppConfig* config = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    config = fuzz::MakeConfig("hosts");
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
