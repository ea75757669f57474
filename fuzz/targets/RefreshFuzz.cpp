// The settings program's refresh of the certificate cache from the addresses
// of its settings, against a server on the loopback interface that answers with
// the input: the HTTP(S) client's GET and its answer, then the body installed
// as the cross-certificate bundle (a PKCS#7 bundle: every certificate, with the
// operator's confirmation of a new root, then every list that a trusted
// certificate signed), as a root certificate and as a revocation list, into the
// cache of the fuzz PKI; and the refresh of the lists named in the cached
// certificates.
//
// Input: the server's answers (status line, headers, body) to the requests in
// turn, lines "--ANSWER--" between them; the last one answers every further
// request. Every address goes to the loopback server (the process's proxy
// settings name it), so no request leaves the machine.
#include <exception>
#include <string>

#include "Velt.Sys/QRBAppConfig.h"
#include "fuzz/CheckerUtil.h"
#include "fuzz/FuzzUtil.h"
#include "fuzz/HttpServer.h"
#include "settings/RefreshRoots.h"
#include "settings/RefreshStore.h"

namespace {

fuzz::AnswerServer* server = nullptr;
CQRBAppConfig* config = nullptr;

// The operator says yes to every new root, so that the install goes on past it.
class ConfirmEveryRoot : public IRootConfirmation {
public:
    bool ConfirmRoot(const RRootCandidate& root) override {
        RootQuestionText(root);
        return true;
    }
} confirmation;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    server = new fuzz::AnswerServer;
    config = fuzz::MakeCheckerConfig("refresh");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    server->SetAnswers(fuzz::Split(fuzz::AsView(data, size), "\n--ANSWER--\n"));
    fuzz::ResetCache(config->GetCacheDir());
    {
        CQRBRefreshStore store(config);
        store.SetRootConfirmation(&confirmation);
        for (const auto& [urls, install] :
             {std::pair{"http://roots.example.test/cross.p7b", &CQRBRefreshStore::InstallCertListsFromUrls},
              std::pair{"http://roots.example.test/root.crt, https://roots.example.test/root2.crt",
                        &CQRBRefreshStore::InstallRootCertsFromUrls},
              std::pair{"http://roots.example.test/root.crl", &CQRBRefreshStore::InstallCrlsFromUrls}}) {
            try {
                (store.*install)(urls);
            } catch (const std::exception&) {
            }
        }
        try {
            store.RefreshAllCrls();
        } catch (const std::exception&) {
        }
        // What the settings program tells the operator.
        store.Report().FailureText();
        store.Report().CrlRefreshSummary();
    }
    fuzz::DropRunFiles(config);
    return 0;
}
