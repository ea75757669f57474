// The signature verifier: checks one detached GOST signature of a document
// package, the signer certificate's chain, its validity for the signing period
// and the revocation lists, then applies the trust rules of the authorities.
// It owns the certificate machinery the checks use: the in-memory store that
// the loader fills from the cache, the chain engine, the cache folders and the
// HTTP(S) client that fetches missing issuer certificates and lists.
//
// Created closed: OpenDocument opens the memory store; LoadStore (or
// LoadStoreAsync and later WaitForLoader) fills it before the first check.
// Freed through CCustomDoc::Destroy / DocPtr; destruction first ends a loader
// that still runs.
//
// Outcome codes of CheckSignature:
//   0 unexpected error          2 invalid signature or period
//   3 algorithm not supported   4 no signer certificate
//   5 signature does not match  6 no chain / no trusted issuer
//   8 no revocation list        9 list not actual for the period
//  11 revoked (signer or chain) 12 signer not valid for the period
//  13 issued outside the trusted authorities
//  14 taxpayer's certificate trusted      15 issued by an authority root
//  16 in the signed inspection list
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "Velt.Sys/Document.h"
#include "engine/crypt/CryptObjects.h"

class CQRBAppConfig;
class CCheckResult;
class CHttpsClient;
class CQRBCryptFileStore;
class CQRBCert;
class CQRBChainEngine;
class CSimpleThread;
class CVarArray;

// The signature under verification.
enum enSignType : uint8_t {
    stPayerDeclaration = 0,  // taxpayer's signature under the declaration
    stLurnDeclaration = 1,   // authority official's signature under the declaration
    stLurnReceipt = 2,       // authority official's signature under the receipt (or an answer)
};

class CQRBCryptManager3Doc : public CDocument {
public:
    using StoreLoadedEvent = std::function<void(CQRBCryptManager3Doc* sender)>;

    // Outcome codes.
    enum : int32_t {
        ocError = 0,
        ocBadSignature = 2,
        ocUnknownAlgorithm = 3,
        ocNoSignerCertificate = 4,
        ocSignatureMismatch = 5,
        ocNoChain = 6,
        ocNoCrl = 8,
        ocCrlNotActual = 9,
        ocRevokedInChain = 10,  // inside the chain checks only; reported as 11
        ocRevoked = 11,
        ocOutsideValidity = 12,
        ocUntrustedIssuer = 13,
        ocKorvelTrusted = 14,
        ocLurnRoot = 15,
        ocInspectionList = 16,
    };

    // Period positions of CheckPeriod.
    enum : int32_t { ppInside = 0, ppOutside = 1, ppNearStart = 2, ppNearEnd = 3 };

    explicit CQRBCryptManager3Doc(CQRBAppConfig* config);

    // Opens the memory store as a new, empty store; true.
    bool OpenDocument(int32_t parameter) override;
    bool IsDocumentOpened() override;

    CQRBAppConfig* Config() const;

    // ---- The check --------------------------------------------------------------------
    // One detached signature over data for the signing period [start, end];
    // the outcome code, with the record's codes, arguments and message set.
    int32_t CheckSignature(enSignType kind, CCheckResult* record, const std::string& data,
                           const std::string& signature, TDateTime start, TDateTime end);
    int32_t h_CheckSignature(enSignType kind, CCheckResult* record, const std::string& data,
                             const std::string& signature, TDateTime start, TDateTime end);
    // Verifies the signature; on outcome 0 signer is the signer's certificate (an
    // entry of Signers), else none.
    int32_t VerifySignature(CCheckResult* record, const std::string& data, const std::string& signature,
                            CQRBCert*& signer);
    // A new entry of Signers on the certificate's context.
    CQRBCert* AddSigner(CCryptCertificate* certificate);
    int32_t h_checkSignatureChain(enSignType kind, CCheckResult* record, TDateTime start, TDateTime end,
                                  CQRBCert* signer);

    // ---- Trust rules ------------------------------------------------------------------
    bool IsKorvelTrusted(CQRBCert* certificate);
    bool IsIssuedByLurnRoot(CQRBCert* certificate);
    bool IsLurnSpecialAllowed(CQRBCert* certificate);
    // The certificate matches an entry of the root list, is the only key that
    // claims that entry, and its trusted parents lead to a trust anchor.
    bool IsTrustedListedCertificate(CVarArray& roots, CQRBCert* certificate);
    // A trust anchor: self-signed (its own signature verifies), loaded from what
    // the operator installed, and the only key matching its entry of [CertLurn],
    // [CertKorvel] or [CertLurnSpec]. Certificates fetched during a check never
    // reach the store as self-signed ones.
    bool IsTrustAnchor(CQRBCert* certificate);
    // No other loaded certificate of another key claims the same entry of the list.
    bool IsSoleClaimant(CVarArray& roots, CQRBCert* certificate);
    bool IsInInspectionList(CCryptCertificate* certificate);
    bool IsInSha1List(CCryptCertificate* certificate);
    bool IsInInnList(CCryptCertificate* certificate);

    // The signer's name: surname and given name for policy 1.2.643.100.113.1,
    // else (or when empty) the common name; "#" and "_" become blanks.
    std::string GetSignerName(CCryptCertificate* certificate);
    // Empty for no addresses, else ". Url для скачивания: [a], [b]".
    static std::string FormatDownloadUrls(const CStrArray* urls);
    // The kind's text ("Подпись налогоплательщика под декларацией", ...); empty for others.
    static std::string SignTypeText(uint8_t kind);

    // ---- Chain, validity and revocation checks --------------------------------------------
    // Outcome 0, 6, 8, 9, 10 or 12.
    int32_t h_checkChain(CCheckResult* record, CQRBCert* signer, TDateTime start, TDateTime end);
    // Outcome 0, 6, 8, 9 or 10.
    int32_t CheckCrl(CCheckResult* record, CQRBCert* certificate, TDateTime start, TDateTime end);
    // Where the period [start, end] lies against the interval [from, to] with the
    // configuration's tolerance ExtraCountHours: ppInside .. ppNearEnd.
    int32_t CheckPeriod(TDateTime from, TDateTime to, TDateTime start, TDateTime end) const;
    // The closed intervals [start, end] and [low, high] share a moment.
    static bool PeriodsOverlap(TDateTime low, TDateTime high, TDateTime start, TDateTime end);
    // A path of trusted parents valid during the period up to a self-signed certificate.
    static bool HasValidTrustedPath(CQRBCert* certificate, TDateTime start, TDateTime end);
    // Where the certificate's chain stands at a moment by the trust state built
    // for it, without downloads: linked up to a self-signed certificate, not
    // revoked on the way (as far as the loaded lists tell), and valid then
    // itself and along a trusted path.
    enum TChainState { csValid, csNoTrustedRoot, csRevoked, csOutsideValidity };
    static TChainState GetChainState(CQRBCert* certificate, TDateTime moment);

    // ---- Loading --------------------------------------------------------------------------
    // Waits for a running loader, then loads on a new background thread.
    void LoadStoreAsync();
    // Waits for a running loader, then loads on the caller's thread; OnStoreLoaded
    // is called when the load did not raise.
    void LoadStore();
    // Ends a running loader (its end notification runs during the wait).
    void WaitForLoader();
    // The loader's end: no loader; OnStoreLoaded is called.
    void OnLoaderTerminate(CSimpleThread* sender);
    void LoaderBody(CSimpleThread* thread);
    void LoadFromFolders();
    void LoadCacheFiles();
    void AddSystemStores();
    void AddStoreCertificates(CCryptStoreBase* store);
    void AddStoreCrls(CCryptStoreBase* store);
    // Removes the items not signed with one of the four GOST algorithms.
    void FilterCertificates(CCryptCollection* collection);
    void FilterCrls(CCryptCollection* collection);
    void BuildChains();
    static bool IsAcceptedSignatureAlgorithm(const std::string& oid);

    // ---- Downloads and imports ------------------------------------------------------------
    // True when an issuer certificate was installed on the way up.
    bool DownloadParents(CCheckResult* record, CCryptCertificate* certificate);
    // True when a revocation list of the certificate's issuer was downloaded and verified.
    bool DownloadCrl(CCheckResult* record, CCryptCertificate* certificate);
    void ImportCertificateFile(const std::string& path);
    void ImportCrlFile(const std::string& path);
    // The trusted parent of the certificate (a certificate of the trust graph)
    // that signed the list and has a path to a self-signed certificate, or none.
    CQRBCert* TrustedIssuerOfList(CCryptCertificate* certificate, CCryptCrl* crl);
    // A loaded certificate with a path to a self-signed one that signed the list, or none.
    CQRBCert* FindListIssuer(CCryptCrl* crl);
    // The first loaded certificate with that thumbprint (exact), or none.
    CQRBCert* FindCertificateByThumbprint(const std::string& thumbprint);

    // ---- State read by callers ---------------------------------------------------------------
    bool IsLoaded() const { return isLoaded_.load(); }
    bool IsLoaderRunning() const;
    CHttpsClient* Client() const { return client_.get(); }
    CQRBCryptFileStore* FileStore() const { return fileStore_.get(); }
    CCryptMemoryStore* MemoryStore() const { return memoryStore_.get(); }
    CCryptCollection* Certificates() const { return certificates_.get(); }  // of CQRBCert
    CCryptCollection* Crls() const { return crls_.get(); }                  // of CCryptCrl
    CCryptCollection* Signers() const { return signers_.get(); }            // of CQRBCert
    CQRBChainEngine* ChainEngine() const { return chainEngine_.get(); }
    CStrArray* FailedUrls() const { return failedUrls_.get(); }

    // Called when a load has ended: a background one on the main thread where the
    // program has a main-thread poster, LoadStore's on the caller's thread after
    // the load (not when it raised).
    StoreLoadedEvent OnStoreLoaded;

    // How long the background loader waits before it reads the cache, in
    // milliseconds (the program's first page is shown meanwhile).
    int32_t LoaderDelayMs = 500;
    // Fetches the body at an address, raising on failure; when unset, the
    // HTTP(S) client does. Tests of the download rules give one of their own.
    using Fetcher = std::function<std::string(const std::string& url)>;
    Fetcher Fetch;

protected:
    ~CQRBCryptManager3Doc() override;

private:
    bool DownloadParentsStep(CCheckResult* record, CCryptCertificate* certificate, CStrArray& fetched);
    // The body at the address; on failure the address is marked failed, the
    // record gets code 35 and the failure text, and the log the reason.
    bool FetchBody(CCheckResult* record, const std::string& url, const std::string& failure, std::string& body);
    bool IsKorvelTrustedFrom(CQRBCert* certificate, CStrArray& visited);
    bool ReachesTrustAnchor(CQRBCert* certificate, CStrArray& path);
    // A path of trusted parents (whatever their dates) up to a self-signed certificate.
    bool HasRootPathFrom(CQRBCert* certificate, CStrArray& path);
    static bool HasValidTrustedPathFrom(CQRBCert* certificate, TDateTime start, TDateTime end, CStrArray& visited);
    int32_t CheckCrlFrom(CCheckResult* record, CQRBCert* certificate, TDateTime start, TDateTime end,
                         CStrArray& visited);
    // Sleeps, but wakes when destruction asks the loader to stop; true when stopped.
    bool LoaderSleep(int32_t ms);
    bool StopRequested() const { return stopLoader_.load(); }
    // What the record shows of a signer certificate, each text decoded once per
    // certificate (by its thumbprint): one official signs many documents of a run.
    struct RSignerTexts {
        std::optional<std::string> subjectDN, extensions, issuerCommonName;
    };
    RSignerTexts& SignerTexts(CQRBCert* signer);
    const std::string& SignerSubjectDN(CQRBCert* signer);
    const std::string& SignerExtensions(CQRBCert* signer);
    const std::string& SignerIssuerCommonName(CQRBCert* signer);

    std::unique_ptr<CHttpsClient> client_;
    std::unique_ptr<CQRBCryptFileStore> fileStore_;
    std::unique_ptr<CCryptMemoryStore> memoryStore_;
    std::unique_ptr<CCryptCollection> certificates_;
    std::unique_ptr<CCryptCollection> crls_;
    std::atomic<bool> isLoaded_{false};
    CSimpleThread* loader_ = nullptr;  // guarded by loaderLock_
    mutable std::mutex loaderLock_;
    std::unique_ptr<CCryptCollection> signers_;
    std::unique_ptr<CQRBChainEngine> chainEngine_;
    std::unique_ptr<CStrArray> failedUrls_;
    CStrArray reportedClaims_;  // root entries claimed by two keys, logged once
    std::unordered_map<std::string, RSignerTexts> signerTexts_;

    std::atomic<bool> stopLoader_{false};
    std::atomic<bool> destroying_{false};
    std::mutex sleepLock_;
    std::condition_variable sleepWake_;
};
