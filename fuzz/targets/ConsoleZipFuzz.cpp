// The console checker's road over one ".zip" package, as VeltZQSignCheck runs
// it in mode 0: the command-line driver (silent, /f: the package) loads the
// store from the cache of the fuzz PKI and runs the batch check, which copies
// the package to the temporary folder, unpacks it within the bounds the console
// uses (512 MB, 10,000 entries), finds its main document and checks the package
// as a loose one (composition, hash, the tax documents, the receipt, the three
// signatures with chain, validity, revocation and trust), writes the protocols
// and removes what it unpacked.
//
// Input: the ".zip" file. The corpus of console_zip_bounds holds archives that
// pass the bounds by what they really unpack (not by what they declare); they
// are run with more time per input (30 s).
#include <exception>
#include <string>

#include "Velt.Sys/QRBAppConfig.h"
#include "engine/check/MainConsoleActor.h"
#include "fuzz/CheckerUtil.h"
#include "fuzz/FuzzUtil.h"

namespace {

CQRBAppConfig* config = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    config = fuzz::MakeCheckerConfig("console_zip");
    config->Silent = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = fuzz::ScratchFolder("console_zip") + "/in";
    std::filesystem::create_directories(folder);
    fuzz::EmptyFolder(folder);
    config->SourcePath = folder + "/package.zip";
    fuzz::WriteFile(config->SourcePath, fuzz::AsView(data, size));
    auto* driver = new CMainConsoleActor(config);
    try {
        driver->Run();
    } catch (const std::exception&) {
    }
    try {
        driver->Destroy();  // prints nothing (silent), frees the driver
    } catch (const std::exception&) {
    }
    fuzz::DropRunFiles(config);
    return 0;
}
