// The console checker's road over one loose package, as VeltZQSignCheck runs
// it in mode 0: the command-line driver (silent, /f: the package's main
// document) opens the batch check, loads the store from the cache of the fuzz
// PKI and runs the check: the inspection lists, the package's composition and
// the hash of its main document, the tax documents against the file names, the
// receipt's dates, the three signatures with their chains, validity periods,
// revocation lists and trust, the fold of the outcomes, the text and XML
// protocols, and the three final lines.
//
// Input: the main document's name on the first line, then the package's files
// separated by lines "--FILE--": the main document, the taxpayer's signature
// (<name>.p7s), the authority's signature (<name>.LURN.p7s), the receipt
// (<name>.KV.xml) and the authority's signature on it (<name>.KV.p7s). An empty
// or missing part leaves its file out. A name that starts with "*" hands /f:
// the package's folder instead (the name without the "*" names the files).
#include <exception>
#include <string>

#include "Velt.Sys/QRBAppConfig.h"
#include "engine/check/MainConsoleActor.h"
#include "fuzz/CheckerUtil.h"
#include "fuzz/FuzzUtil.h"

namespace {

CQRBAppConfig* config = nullptr;

std::string CleanName(std::string_view line) {
    std::string name;
    for (char c : line.substr(0, 200))
        if (c != '/' && c != '\0' && c != '\r') name += c;
    return name.empty() || name == "." || name == ".." ? std::string("document.xml") : name;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    config = fuzz::MakeCheckerConfig("console_package");
    config->Silent = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = fuzz::ScratchFolder("console_package") + "/in";
    std::filesystem::create_directories(folder);
    fuzz::EmptyFolder(folder);
    const std::string_view input = fuzz::AsView(data, size);
    const size_t lineEnd = input.find('\n');
    std::string_view nameLine = input.substr(0, lineEnd);
    const bool wholeFolder = !nameLine.empty() && nameLine.front() == '*';
    if (wholeFolder) nameLine.remove_prefix(1);
    const std::string name = CleanName(nameLine);
    const auto parts = fuzz::Split(lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1),
                                   "\n--FILE--\n");
    const char* suffixes[] = {"", ".p7s", ".LURN.p7s", ".KV.xml", ".KV.p7s"};
    for (size_t i = 0; i < parts.size() && i < 5; ++i)
        if (!parts[i].empty()) fuzz::WriteFile(folder + "/" + name + suffixes[i], parts[i]);

    config->SourcePath = wholeFolder ? folder : folder + "/" + name;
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
