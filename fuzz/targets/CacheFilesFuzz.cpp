// The certificate cache's files as the programs read them: the verifier's load
// of every file of the cache folders (certificates DER or PEM, refused above
// 1 MB by their size; revocation lists) beside the fuzz PKI's, the chains built
// over them; the cache's own install of a certificate file and a list file
// (the wizard's certificate list adds files so: names from the certificate,
// existing files, a taken name, older lists replaced); and the verifier's
// import of both into the loaded state.
//
// Input: files separated by lines "--FILE--", in turn a certificate and a list
// (crt/fuzz/<n>.crt and crl/fuzz/<n>.crl of the cache, n = 1..3).
#include <exception>
#include <string>
#include <vector>

#include "Velt.Sys/QRBAppConfig.h"
#include "engine/crypt/QRBCryptFileStore.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "fuzz/CheckerUtil.h"
#include "fuzz/FuzzUtil.h"

namespace {

CQRBAppConfig* config = nullptr;
CQRBCryptManager3Doc* verifier = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    config = fuzz::MakeCheckerConfig("cache_files");
    verifier = new CQRBCryptManager3Doc(config);
    verifier->OpenDocument(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string cache = config->GetCacheDir();
    fuzz::ResetCache(cache);
    std::filesystem::create_directories(cache + "crt/fuzz");
    std::filesystem::create_directories(cache + "crl/fuzz");
    // Read from outside the cache, as a file the operator chose.
    const std::string chosen = fuzz::ScratchFolder("cache_files") + "/chosen";
    std::filesystem::create_directories(chosen);
    fuzz::EmptyFolder(chosen);
    std::vector<std::string> certificates, crls;
    const auto parts = fuzz::Split(fuzz::AsView(data, size), "\n--FILE--\n");
    for (size_t i = 0; i < parts.size() && i < 6; ++i) {
        const std::string n = std::to_string(i / 2 + 1);
        const std::string path = i % 2 == 0 ? cache + "crt/fuzz/" + n + ".crt" : cache + "crl/fuzz/" + n + ".crl";
        fuzz::WriteFile(path, parts[i]);
        const std::string copy = chosen + "/" + n + (i % 2 == 0 ? ".crt" : ".crl");
        fuzz::WriteFile(copy, parts[i]);
        (i % 2 == 0 ? certificates : crls).push_back(copy);
    }
    try {
        verifier->LoadStore();
    } catch (const std::exception&) {
    }
    CQRBCryptFileStore* store = verifier->FileStore();
    for (const std::string& path : certificates) {
        try {
            store->InstallCertificateFile(path, false);
        } catch (const std::exception&) {
        }
        try {
            verifier->ImportCertificateFile(path);
        } catch (const std::exception&) {
        }
    }
    for (const std::string& path : crls) {
        try {
            store->InstallCrlFile(path);
        } catch (const std::exception&) {
        }
        try {
            verifier->ImportCrlFile(path);
        } catch (const std::exception&) {
        }
    }
    fuzz::DropRunFiles(config);
    return 0;
}
