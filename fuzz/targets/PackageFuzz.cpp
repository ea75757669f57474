// The package assembly over a folder made from the input: the first line names
// the main file, every further line a file made beside it (at most 16; names
// lose their "/" and NUL bytes). A package taken as complete must have all of
// its files present.
#include <string>
#include <vector>

#include "engine/check/PacketContentDoc.h"
#include "fuzz/FuzzUtil.h"
#include "platform/win/Files.h"

namespace {

std::string CleanName(std::string_view line) {
    std::string name;
    for (char c : line.substr(0, 200))
        if (c != '/' && c != '\0' && c != '\r') name += c;
    return name == "." || name == ".." ? std::string() : name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = fuzz::ScratchFolder("package");
    fuzz::EmptyFolder(folder);
    const auto lines = fuzz::Split(fuzz::AsView(data, size), "\n");
    const std::string mainName = CleanName(lines[0]);
    for (size_t i = 1; i < lines.size() && i <= 16; ++i) {
        const std::string name = CleanName(lines[i]);
        if (!name.empty()) fuzz::WriteFile(folder + "/" + name, "x");
    }
    DocPtr<CPacketContentDoc> package(new CPacketContentDoc(folder, folder + "/" + mainName));
    const bool complete = package->OpenDocument(0);
    if (complete != package->IsDocumentOpened()) __builtin_trap();
    std::vector<std::string> parts = {package->MainFile(), package->AuthoritySignatureFile()};
    if (!package->IsAnswer()) {
        parts.push_back(package->TaxpayerSignatureFile());
        parts.push_back(package->ReceiptFile());
        parts.push_back(package->ReceiptSignatureFile());
    }
    for (const std::string& part : parts) {
        if (part.rfind(folder + "/", 0) != 0) __builtin_trap();  // every part lies in the package's folder
        if (complete && !platform::win::FileExists(part)) __builtin_trap();
    }
    package->CloseDocument();
    return 0;
}
