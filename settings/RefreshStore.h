// The settings program's side of the certificate cache: fetching the
// authority's root certificates, revocation lists and cross-certificate bundle
// from the configured addresses, and refreshing the lists named in every cached
// certificate. Runs on the caller's thread.
//
// Every address and every cached file is a step of its own (see Report): a step
// that fails is logged and reported by name and the others still run. Roots
// come only from the addresses the caller passes (the INI's own), which is what
// lets the checker take them as trust anchors, and a self-signed certificate the
// cache does not hold yet is written only once the operator confirmed it (or a
// thumbprint key of the root sections names it). A downloaded list is written
// only when a certificate on a path to a trust anchor signed it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/crypt/HttpsClient.h"
#include "engine/crypt/QRBCryptFileStore.h"
#include "settings/RefreshReport.h"
#include "settings/RefreshRoots.h"

class CCryptStoreBase;
class CCryptCrl;
class CQRBCert;
class CQRBCryptManager3Doc;

class CQRBRefreshStore : public CQRBCryptFileStore {
public:
    explicit CQRBRefreshStore(CQRBAppConfig* config);
    ~CQRBRefreshStore() override;

    // The first non-empty body downloaded from the comma-separated list (after
    // the "hosts.txt" mapping), or empty; each failing address is logged. A body
    // beyond maxSize bytes (above 0; else MaxResponseSize) fails its address.
    std::string DownloadUrlList(const std::string& urlList, int64_t maxSize = 0);

    // One address each: download and install what it holds. False for nothing
    // downloaded; content that cannot be installed raises "Ошибка при импорте
    // сертификата: [%s]", "Ошибка при импорте списка отозванных сертификатов:
    // [%s]" or "Ошибка при импорте списка сертификатов: [%s]".
    bool InstallRootCertFromUrl(const std::string& url);
    bool InstallCrlFromUrl(const std::string& url);
    bool InstallCertListFromUrl(const std::string& url);

    using Installer = bool (CQRBRefreshStore::*)(const std::string& url);
    // Every address of the list in turn, each its own step; true when all of
    // them succeeded (true for an empty list).
    bool InstallFromUrlList(const std::string& urlList, Installer installer, RRefreshStep::StepKind kind);
    bool InstallRootCertsFromUrls(const std::string& urlList);
    bool InstallCrlsFromUrls(const std::string& urlList);
    bool InstallCertListsFromUrls(const std::string& urlList);

    // Every certificate, then every verified list of the bundle.
    void InstallPkcs7(const std::string& data);
    void InstallFromPkcs7Store(CCryptStoreBase* store);

    // Who confirms a new root (not owned); none: new roots are skipped.
    void SetRootConfirmation(IRootConfirmation* confirmation) { rootConfirmation_ = confirmation; }
    // A fetched certificate into the cache. A self-signed one that the cache
    // holds in any file is left alone; one a thumbprint key names is written;
    // one a line of the root sections names by serial number and name is
    // written only when the operator confirms it (a skipped one is logged and
    // fails its step by name); any other is logged and skipped, never asked
    // about. True when a file was written.
    bool InstallFetchedCertificate(CCryptCertificate* certificate);
    // A certificate file the checker loads holds this one (its thumbprint).
    bool IsCachedRoot(CCryptCertificate* certificate);
    // A thumbprint key ("@" and the SHA-1 in hexadecimal) of "CertLurn",
    // "CertKorvel" or "CertLurnSpec" names the certificate.
    bool IsPinnedRoot(CCryptCertificate* certificate);

    // Downloads and installs the lists named in all cached certificates, each
    // distinct address list once.
    void RefreshAllCrls();

    // A list's issuer: a loaded certificate that signed it and is, or leads
    // through trusted parents to, a trust anchor; none when the list cannot be
    // trusted.
    CQRBCert* TrustedListIssuer(CCryptCrl* crl);
    // Writes a verified list; a list without a next update is named after its
    // publication date. False when the cache holds it or a newer one.
    bool SaveVerifiedCrl(CCryptCrl* crl);

    // The steps of the calls so far.
    const CRefreshReport& Report() const { return report_; }
    CRefreshReport& Report() { return report_; }

    // Limits of every download (the client's), milliseconds and bytes.
    int32_t ConnectTimeoutMs = 30000;
    int32_t ReceiveTimeoutMs = 60000;
    int32_t TotalTimeoutMs = 10 * 60 * 1000;
    // Bundles and lists; a root certificate's address is held to kMaxCertificateFile too.
    int64_t MaxResponseSize = int64_t(kMaxListDownload);

private:
    // A list without a next update: named after its publication date.
    bool SaveUndatedCrl(CCryptCrl* crl, CCryptCertificate* issuer);
    CQRBCryptManager3Doc* Verifier();

    CRefreshReport report_;
    std::string lastDownloadError_;  // of the last DownloadUrlList that gave nothing
    int32_t written_ = 0;            // files written by the current step
    std::vector<std::string> skippedRoots_;  // why each root of the current step was skipped
    std::vector<std::string> declinedRoots_;  // thumbprints of the roots left out by this store
    // Thumbprints of the cache's certificate files, read once per list of addresses.
    std::optional<std::set<std::string>> cachedThumbprints_;
    IRootConfirmation* rootConfirmation_ = nullptr;
    // The cache as the checker sees it, for verifying lists; rebuilt after a
    // certificate was written.
    struct VerifierHolder;
    std::unique_ptr<VerifierHolder> verifier_;
    bool verifierStale_ = true;
    bool refreshingAll_ = false;  // inside RefreshAllCrls
};
