// Certificates with trust state and the engine that propagates trust over the
// chain graph: from the self-signed certificates down the issuer links, first
// through the authority's roots of [CertLurn] (keys starting with "@" take no
// part), then through the roots of [CertKorvel], then through any anchored
// issuer. A certificate is linked only to issuers that are themselves anchored
// at a self-signed certificate, so every linked certificate has a path of
// trusted parents up to one; a chain without a root is never linked. Each
// certificate ends with its trusted parents, the best of them (valid longest)
// and its trust anchor.
//
// Cross-certified authorities can link trusted parents in a cycle: every walk
// over the trusted parents ends on such input.
#pragma once

#include <string>

#include "engine/crypt/CryptChainEngine.h"

class CQRBAppConfig;

class CQRBCert : public CCryptChainCertificate {
public:
    static const CCryptClass ClassInfo;
    const CCryptClass* ClassType() const override { return &ClassInfo; }

    CQRBCert();
    ~CQRBCert() override;

    // The subject's display name with a context attached, else the stored one.
    std::string GetDisplayName();
    // The subject's distinguished name with a context attached, else the stored one.
    std::string GetSubjectDN();
    // Stores both names for a placeholder without context.
    void SetNames(const std::string& displayName, const std::string& distinguishedName);

    // ---- Trust state (written by CQRBChainEngine) ----------------------------------
    bool Linked = false;                  // linked to its trusted parents
    CQRBCert* BestParent = nullptr;       // the trusted parent valid longest, or none
    CQRBCert* TrustAnchor = nullptr;      // the self-signed certificate on top, or none
    // The trusted parents (objects are CQRBCert*, not owned), in link order.
    CStrArray* TrustedParents() const { return trustedParents_.get(); }
    int32_t TrustedParentCount() const { return trustedParents_->Count(); }
    CQRBCert* TrustedParent(int32_t index) const {
        return static_cast<CQRBCert*>(static_cast<TObject*>(trustedParents_->GetObject(index)));
    }

protected:
    // Resets the trust state too: trust links of another certificate never
    // survive a change of context.
    void FreeContext() override;

private:
    std::unique_ptr<CStrArray> trustedParents_;
    std::string displayName_;
    std::string distinguishedName_;
};

class CQRBChainEngine : public CCryptChainEngine {
public:
    // The configuration (not owned) gives the root lists that order the trust.
    explicit CQRBChainEngine(CQRBAppConfig* config);

    // Trust propagation over all certificates of the collection.
    void PropagateTrust();
    // Links certificates through anchors with that serial number (empty: through
    // any anchor) until nothing changes.
    void h_process(const std::string& serial);
    // Links one certificate to its qualifying issuer candidates (anchored ones,
    // under an anchor of the serial when one is given); true when it changed.
    bool LinkByAnchor(CQRBCert* certificate, const std::string& serial);
    // LinkByAnchor with an empty serial.
    bool LinkAny(CQRBCert* certificate);
    // Undoes the links of the certificate and of its trusted parents.
    void ResetTrust(CQRBCert* certificate);
    // Linked false, trusted parents emptied, best parent and anchor none.
    static void ResetTrustState(CQRBCert* certificate);
    // Other is a trusted parent of the certificate or, upwards, of one of its
    // trusted parents.
    static bool IsTrustedAncestor(CQRBCert* certificate, CQRBCert* other);

    CQRBAppConfig* Config() const { return config_; }

private:
    CQRBAppConfig* config_;
};
