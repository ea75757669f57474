// The checker's setting for the fuzz targets that run the check itself, over the
// fuzz PKI (fuzz/pki/, made by scripts/make_test_pki.sh; the corpora's signed
// packages and lists are of the same PKI): a settings folder whose "ZQ.ini"
// trusts its authorities (ca1 as the authority's root, root_a as the
// taxpayers'), whose certificate cache holds their certificates and lists,
// where nothing is downloaded, loose packages are checked and the taxpayer's
// signature too; signed inspection lists are accepted from the PKI's list
// signer.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Velt.Sys/QRBAppConfig.h"
#include "engine/crypt/CryptObjects.h"
#include "engine/crypt/SignedListCheck.h"
#include "fuzz/ConfigUtil.h"
#include "fuzz/FuzzUtil.h"
#include "platform/win/CivilDate.h"
#include "tests/chain/ListSignerSeam.h"

namespace fuzz {

inline std::string PkiFile(const std::string& name) { return std::string(VELT_FUZZ_PKI_DIR) + "/" + name; }

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Days since 30.12.1899 (the verifier's date-time) of a calendar day.
inline double DateTime(int year, int month, int day) {
    return double(platform::win::DaysFromCivil(year, month, day) + 25569);
}

// The certificate cache of a settings folder as the PKI's: its roots, ca1 and
// their lists, nothing else. (Written from memory: the fuzzer's timer signal
// would interrupt a file copy, which then fails.)
inline void ResetCache(const std::string& cache) {
    namespace fs = std::filesystem;
    static const std::vector<std::pair<std::string, std::string>> files = [] {
        std::vector<std::pair<std::string, std::string>> read;
        for (const char* file : {"crt/root_a.crt", "crt/ca1.crt", "crl/root_a.crl", "crl/ca1_current.crl"})
            read.emplace_back(file, ReadFile(PkiFile(std::string(file).substr(4))));
        return read;
    }();
    std::error_code ignored;
    fs::remove_all(cache, ignored);
    fs::create_directories(cache + "/crt");
    fs::create_directories(cache + "/crl");
    for (const auto& [name, bytes] : files) WriteFile(cache + "/" + name, bytes);
}

// The settings folder of the target's scratch folder with "ZQ.ini" (extraZq,
// lines with CR LF, go first into its section [ZQ], where the first of a key
// counts) and the PKI's cache, then the configuration read from it.
inline CQRBAppConfig* MakeCheckerConfig(const char* name, const std::string& extraZq = std::string()) {
    const std::string settings = ScratchFolder(name) + "/data/ZQ";
    ResetCache(settings + "/CACHE");
    WriteFile(settings + "/ZQ.ini",
              "[ZQ]\r\nVersion=11\r\n" + extraZq + "StandAloneOperation=1\r\nProcessUnzipped=1\r\nCheckClientSign=1\r\n" +
                  "[CertLurn]\r\n0100=Test CA 1\r\n[CertKorvel]\r\n01=Test Root A\r\n");
    CQRBAppConfig* config = MakeConfig(name);
    UseCryptForSignedLists(config);
    CCryptCertificate listSigner;
    listSigner.LoadFromText(ReadFile(PkiFile("list_signer.crt")));
    CQRBAppConfigTestSeam::SetListSignerThumbprint(*config, listSigner.Thumbprint());
    return config;
}

// What a run leaves in the work folder (its protocols and the day's log), so
// that a campaign's runs do not pile files up.
inline void DropRunFiles(CQRBAppConfig* config) {
    std::error_code ignored;
    std::filesystem::remove_all(config->GetProtocolDir(), ignored);
    std::filesystem::remove_all(config->WorkDir + "LOG", ignored);
}

}  // namespace fuzz
