// The inspection lists of the work folder as the batch check loads them at the
// start of every run: the signed lists "Lurn_Certs*.p7s" (the attached signed
// message verified, its signer compared with the list signer, the header
// removed), then the newest plain lists "Lurn_CertsInn_*.txt" and
// "Lurn_CertsSha1_*.txt" by the date of their first line; then the verifier's
// questions to them about the fuzz PKI's certificates.
//
// Input: files separated by lines "--FILE--", in turn an INN list, a
// thumbprint list and a signed list (Lurn_CertsInn_<n>.txt,
// Lurn_CertsSha1_<n>.txt, Lurn_Certs<n>.p7s for n = 1, 2, 3), at most nine.
#include <string>

#include "Velt.Sys/QRBAppConfig.h"
#include "engine/crypt/CryptObjects.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "fuzz/CheckerUtil.h"
#include "fuzz/FuzzUtil.h"

namespace {

CQRBAppConfig* config = nullptr;
CQRBCryptManager3Doc* verifier = nullptr;
CCryptCertificate* certificates[2] = {};  // kept to the end, as the verifier

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    config = fuzz::MakeCheckerConfig("inspection_lists");
    verifier = new CQRBCryptManager3Doc(config);
    verifier->OpenDocument(0);
    int i = 0;
    for (const char* file : {"list_signer.crt", "ca1.crt"}) {
        certificates[i] = new CCryptCertificate;
        certificates[i++]->LoadFromText(fuzz::ReadFile(fuzz::PkiFile(file)));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& work = config->WorkDir;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(work, ignored))
        if (entry.path().filename().string().rfind("Lurn_Certs", 0) == 0) std::filesystem::remove(entry.path(), ignored);
    const auto parts = fuzz::Split(fuzz::AsView(data, size), "\n--FILE--\n");
    for (size_t i = 0; i < parts.size() && i < 9; ++i) {
        const std::string n = std::to_string(i / 3 + 1);
        const char* names[] = {"Lurn_CertsInn_", "Lurn_CertsSha1_", "Lurn_Certs"};
        const char* extensions[] = {".txt", ".txt", ".p7s"};
        fuzz::WriteFile(work + names[i % 3] + n + extensions[i % 3], parts[i]);
    }
    config->LoadSignedInspectionCerts();
    config->LoadInspectionLists();
    for (CCryptCertificate* certificate : certificates) {
        try {
            verifier->IsInInspectionList(certificate);
            verifier->IsInSha1List(certificate);
            verifier->IsInInnList(certificate);
        } catch (const std::exception&) {
        }
    }
    fuzz::DropRunFiles(config);
    return 0;
}
