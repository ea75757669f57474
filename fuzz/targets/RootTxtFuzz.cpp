// "Root.txt" of the current folder as the wizard's certificate list reads it:
// its lines (split at CR LF, trimmed) become the filter of the roots whose
// certificates the list shows, and the tree of the certificates loaded from
// the cache of the fuzz PKI is built anew under it, placeholders for missing
// issuers included.
//
// Input: the file "Root.txt".
#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/crypt/QRBCryptManager3Doc.h"
#include "fuzz/CheckerUtil.h"
#include "fuzz/FuzzUtil.h"
#include "wizard/QRBCertListFormUnit.h"

namespace {

CQRBAppConfig* config = nullptr;
TQRBCertListForm* form = nullptr;
std::string current;  // the program's current folder, where "Root.txt" is

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new QApplication(*argc, *argv);
    config = fuzz::MakeCheckerConfig("root_txt");
    auto* verifier = new CQRBCryptManager3Doc(config);
    verifier->OpenDocument(0);
    verifier->LoadStore();
    current = fuzz::ScratchFolder("root_txt") + "/current";
    std::filesystem::create_directories(current);
    form = new TQRBCertListForm(nullptr, verifier);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile(current + "/Root.txt", fuzz::AsView(data, size));
    // The program reads the file from its current folder; the fuzzer's own
    // paths are relative to the one it started in.
    const std::filesystem::path started = std::filesystem::current_path();
    std::filesystem::current_path(current);
    form->Reload();
    std::filesystem::current_path(started);
    fuzz::DropRunFiles(config);
    return 0;
}
