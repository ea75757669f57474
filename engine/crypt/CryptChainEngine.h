// Certificates with chain state and the engine that builds it over a memory
// store: for every certificate its issuer candidates (issuers in the store whose
// key verifies it), the newest revocation list it issued itself and the earliest
// date at which a list of one of its issuers revoked it.
//
// Cross-certified authorities make the issuer graph cyclic: every walk over it
// (building, revocation date, reset) ends on such input.
#pragma once

#include <cstdint>

#include "Velt.Sys.Rtl/StrArray.h"
#include "engine/crypt/CryptObjects.h"

class CCryptChainEngine;

// A certificate with chain state. Its issuer candidates are items of the
// engine's certificate collection (not owned).
class CCryptChainCertificate : public CCryptCertificate {
public:
    static const CCryptClass ClassInfo;
    const CCryptClass* ClassType() const override { return &ClassInfo; }

    CCryptChainCertificate();
    ~CCryptChainCertificate() override;

    // The earliest non-zero revocation date of the certificate and of all its
    // issuer candidates, followed upwards; 0 when there is none.
    TDateTime GetRevocationDate() const;

    // ---- Chain state (written by CCryptChainEngine) -------------------------------
    bool Visited = false;                  // BuildParents has processed it
    CCryptCrl* IssuedCrl = nullptr;        // the newest list it issued (not owned), or none
    bool SelfSigned = false;               // it is its own issuer
    TDateTime RevocationDate = 0;          // earliest revocation by an issuer's list, 0 = none
    // The issuer candidates (objects are CCryptChainCertificate*, not owned), in
    // the order the store yields them.
    CStrArray* IssuerCandidates() const { return issuerCandidates_.get(); }
    int32_t CandidateCount() const { return issuerCandidates_->Count(); }
    CCryptChainCertificate* Candidate(int32_t index) const {
        return static_cast<CCryptChainCertificate*>(static_cast<TObject*>(issuerCandidates_->GetObject(index)));
    }

protected:
    // Resets the chain state, then frees the certificate.
    void FreeContext() override;

private:
    std::unique_ptr<CStrArray> issuerCandidates_;
};

class CCryptChainEngine : public TObject {
public:
    CCryptChainEngine() = default;
    ~CCryptChainEngine() override = default;
    CCryptChainEngine(const CCryptChainEngine&) = delete;
    CCryptChainEngine& operator=(const CCryptChainEngine&) = delete;

    // Binds the store, the certificate collection (item class CCryptChainCertificate
    // or a descendant) and the list collection (item class CCryptCrl, may be none).
    // A collection of another class raises "Передана коллекция неверного класса".
    // None of them is owned.
    void Init(CCryptMemoryStore* store, CCryptCollection* certificates, CCryptCollection* crls);

    // Issuer links, revocation date and issued list of the certificate and,
    // recursively, of its issuers. Issuers not yet collected are added when
    // addMissing is true.
    void BuildParents(CCryptChainCertificate* certificate, bool addMissing);
    // BuildParents for every certificate of the collection, also those added on the way.
    void BuildAllParents(bool addMissing);
    // Undoes BuildParents for the certificate and its issuers.
    void ResetParents(CCryptChainCertificate* certificate);
    // Visited false, candidates emptied, issued list none, self-signed false,
    // revocation date 0.
    static void ResetChainState(CCryptChainCertificate* certificate);

    CCryptMemoryStore* Store() const { return store_; }
    CCryptCollection* Certificates() const { return certificates_; }
    CCryptCollection* Crls() const { return crls_; }

private:
    CCryptMemoryStore* store_ = nullptr;
    CCryptCollection* certificates_ = nullptr;
    CCryptCollection* crls_ = nullptr;
};
