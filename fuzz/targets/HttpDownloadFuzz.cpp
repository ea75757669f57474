// The network's answers as the checker takes them, from a server on the
// loopback interface that answers the run's requests with the input's answers
// in turn: the HTTP(S) client's GET (its request, the status line, headers,
// redirects, the body and its bounds), the body read as a certificate and as a
// revocation list; then the verifier at work with stand-alone operation off
// and a cache that holds only the fuzz PKI's root: the check of one of the
// PKI's signatures fetches its issuer certificate and the issuer's list from
// the addresses in the signer's certificate (caIssuers, distribution points,
// mapped through "hosts.txt"), checks what comes as the issuer or the issuer's
// list and installs it into the cache; and the same downloads for the input's
// certificate, from its own addresses.
//
// Input: a certificate (DER or PEM), then the server's answers (status line,
// headers, body), each after a line "--ANSWER--". Every address goes to the
// loopback server (the process's proxy settings name it), so no request leaves
// the machine.
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "Velt.Sys/QRBAppConfig.h"
#include "engine/check/CheckResult.h"
#include "engine/crypt/CryptObjects.h"
#include "engine/crypt/HttpsClient.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "fuzz/CheckerUtil.h"
#include "fuzz/FuzzUtil.h"
#include "fuzz/HttpServer.h"

namespace {

fuzz::AnswerServer* server = nullptr;
CQRBAppConfig* config = nullptr;
CQRBCryptManager3Doc* verifier = nullptr;
std::string content, signature;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    server = new fuzz::AnswerServer;
    config = fuzz::MakeCheckerConfig("http_download", "StandAloneOperation=0\r\n");
    verifier = new CQRBCryptManager3Doc(config);
    verifier->OpenDocument(0);
    content = fuzz::ReadFile(fuzz::PkiFile("content.bin"));
    signature = fuzz::ReadFile(fuzz::PkiFile("sig_good.p7s"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto parts = fuzz::Split(fuzz::AsView(data, size), "\n--ANSWER--\n");
    server->SetAnswers(std::vector<std::string_view>(parts.begin() + (parts.size() > 1 ? 1 : 0), parts.end()));

    // A download as both the verifier and the settings program set their client.
    try {
        CHttpsClient client;
        client.Config->CheckStatus = true;
        client.Config->UseProxy = true;
        const std::string body = client.Get("http://ca.example.test/issuer.crt");
        try {
            CCryptCertificate certificate;
            certificate.LoadFromText(body);
        } catch (const std::exception&) {
        }
        CCryptCrl crl;
        crl.LoadFromText(body);
    } catch (const std::exception&) {
    }
    if (parts.size() < 2) return 0;

    // Only the root in the cache: the signer's issuer and its list are fetched.
    const std::string cache = config->GetCacheDir();
    fuzz::ResetCache(cache);
    std::filesystem::remove(cache + "crt/ca1.crt");
    std::filesystem::remove(cache + "crl/ca1_current.crl");
    try {
        verifier->LoadStore();
        verifier->FailedUrls()->Clear();
        CCheckResult record(std::string(), 3, std::string());
        const double day = fuzz::DateTime(2024, 5, 13);
        verifier->CheckSignature(stLurnDeclaration, &record, content, signature, day, day + 1);
        verifier->Signers()->Clear();

        CCryptCertificate certificate;
        certificate.LoadFromText(std::string(parts[0]));
        CCheckResult parentsRecord(std::string(), 3, std::string());
        verifier->DownloadParents(&parentsRecord, &certificate);
        CCheckResult crlRecord(std::string(), 3, std::string());
        verifier->DownloadCrl(&crlRecord, &certificate);
    } catch (const std::exception&) {
    }
    fuzz::DropRunFiles(config);
    return 0;
}
