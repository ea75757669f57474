// The user's system certificate stores as the verifier reads them when
// "UseLocalCrypt" is on: the files of the "ROOT" and "CA" store folders
// (certificates DER or PEM, one or more per file; revocation lists), filtered by
// signature algorithm, loaded beside the cache of the fuzz PKI, the chains built
// over all of them; then one signature of the PKI checked against that state.
//
// Input: files separated by lines "--FILE--", put in turn into ROOT/<n>.pem,
// CA/<n>.crt, ROOT/<n>.crl and CA/<n>.pem (n = 1, 2), at most eight.
#include <exception>
#include <string>

#include "Velt.Sys/QRBAppConfig.h"
#include "engine/check/CheckResult.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "fuzz/CheckerUtil.h"
#include "fuzz/FuzzUtil.h"

namespace {

CQRBAppConfig* config = nullptr;
CQRBCryptManager3Doc* verifier = nullptr;
std::string stores, content, signature;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    stores = fuzz::ScratchFolder("pem_store") + "/stores";
    ::setenv("VELT_CERT_STORES", stores.c_str(), 1);
    config = fuzz::MakeCheckerConfig("pem_store", "UseLocalCrypt=1\r\n");
    verifier = new CQRBCryptManager3Doc(config);
    verifier->OpenDocument(0);
    content = fuzz::ReadFile(fuzz::PkiFile("content.bin"));
    signature = fuzz::ReadFile(fuzz::PkiFile("sig_good.p7s"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::error_code ignored;
    std::filesystem::remove_all(stores, ignored);
    std::filesystem::create_directories(stores + "/ROOT");
    std::filesystem::create_directories(stores + "/CA");
    const char* places[] = {"/ROOT/", "/CA/", "/ROOT/", "/CA/"};
    const char* extensions[] = {".pem", ".crt", ".crl", ".pem"};
    const auto parts = fuzz::Split(fuzz::AsView(data, size), "\n--FILE--\n");
    for (size_t i = 0; i < parts.size() && i < 8; ++i)
        fuzz::WriteFile(stores + places[i % 4] + std::to_string(i / 4 + 1) + extensions[i % 4], parts[i]);
    try {
        verifier->LoadStore();
        CCheckResult record(std::string(), 3, std::string());
        const double day = fuzz::DateTime(2024, 5, 13);
        verifier->CheckSignature(stPayerDeclaration, &record, content, signature, day, day);
        verifier->Signers()->Clear();
    } catch (const std::exception&) {
    }
    fuzz::DropRunFiles(config);
    return 0;
}
