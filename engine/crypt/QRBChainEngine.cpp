#include "engine/crypt/QRBChainEngine.h"

#include <unordered_set>
#include <vector>

#include "Velt.Sys/QRBAppConfig.h"

const CCryptClass CQRBCert::ClassInfo{"CQRBCert", &CCryptChainCertificate::ClassInfo, &NewCryptObject<CQRBCert>};

// ---- CQRBCert ------------------------------------------------------------------------------

CQRBCert::CQRBCert() : trustedParents_(std::make_unique<CStrArray>()) {}

CQRBCert::~CQRBCert() { Detach(); }

void CQRBCert::FreeContext() {
    CQRBChainEngine::ResetTrustState(this);
    CCryptChainCertificate::FreeContext();
}

std::string CQRBCert::GetDisplayName() { return HasContext() ? SubjectName() : displayName_; }

std::string CQRBCert::GetSubjectDN() { return HasContext() ? SubjectDN() : distinguishedName_; }

void CQRBCert::SetNames(const std::string& displayName, const std::string& distinguishedName) {
    displayName_ = displayName;
    distinguishedName_ = distinguishedName;
}

// ---- CQRBChainEngine --------------------------------------------------------------------------

CQRBChainEngine::CQRBChainEngine(CQRBAppConfig* config) : config_(config) {}

void CQRBChainEngine::PropagateTrust() {
    CCryptCollection* certificates = Certificates();
    for (int32_t i = 0; i < certificates->Count(); ++i) {
        auto* c = static_cast<CQRBCert*>(certificates->Item(i));
        if (c->SelfSigned) {
            c->Linked = true;
            c->TrustAnchor = c;
        }
    }
    // Keys starting with "@" are thumbprints: they name no anchor by serial number.
    for (int32_t i = 0; i < config_->LurnRoots.Count(); ++i) {
        const std::string& key = config_->LurnRoots.GetString(i);
        if (key.empty() || key[0] != '@') h_process(key);
    }
    for (int32_t i = 0; i < config_->KorvelRoots.Count(); ++i) h_process(config_->KorvelRoots.GetString(i));
    h_process(std::string());
}

void CQRBChainEngine::h_process(const std::string& serial) {
    CCryptCollection* certificates = Certificates();
    // Every change links one more certificate, and a linked one never changes
    // again: the passes end.
    bool changed = true;
    while (changed) {
        changed = false;
        for (int32_t i = 0; i < certificates->Count(); ++i) {
            auto* c = static_cast<CQRBCert*>(certificates->Item(i));
            if (LinkByAnchor(c, serial)) {
                CQRBAppConfig::Trace(" . CQRBChainEngine.h_process(Changed)", c->GetDisplayName());
                changed = true;
                break;
            }
        }
    }
}

bool CQRBChainEngine::LinkByAnchor(CQRBCert* certificate, const std::string& serial) {
    if (!certificate || certificate->Linked) return false;
    bool result = false;
    for (int32_t i = 0; i < certificate->CandidateCount(); ++i) {
        auto* p = static_cast<CQRBCert*>(certificate->Candidate(i));
        // Trust grows down from self-signed certificates only: an issuer that
        // is not anchored yet (a chain without root, a cycle of certificates
        // that certify each other) gives nothing to link to.
        const bool qualifies =
            p->TrustAnchor != nullptr && (serial.empty() || p->TrustAnchor->SerialNumber() == serial);
        if (!qualifies || IsTrustedAncestor(certificate, p)) continue;
        if (CQRBAppConfig::Tracing())
            CQRBAppConfig::Trace("parent", p->GetDisplayName() + " / " + certificate->GetDisplayName());
        result = true;
        certificate->Linked = true;
        certificate->TrustedParents()->AddObject(std::string(), static_cast<TObject*>(p));
        if (!certificate->BestParent || p->NotAfter() > certificate->BestParent->NotAfter())
            certificate->BestParent = p;
        if (!certificate->TrustAnchor) certificate->TrustAnchor = p->TrustAnchor;
    }
    return result;
}

bool CQRBChainEngine::LinkAny(CQRBCert* certificate) { return LinkByAnchor(certificate, std::string()); }

void CQRBChainEngine::ResetTrust(CQRBCert* certificate) {
    if (!certificate) return;
    // Each link is removed before it is followed, so a cycle ends.
    CStrArray* parents = certificate->TrustedParents();
    for (int32_t i = parents->Count() - 1; i >= 0; --i) {
        if (i >= parents->Count()) continue;  // emptied by a walk through a cycle
        CQRBCert* p = certificate->TrustedParent(i);
        parents->Delete(i);
        ResetTrust(p);
    }
    ResetTrustState(certificate);
}

void CQRBChainEngine::ResetTrustState(CQRBCert* certificate) {
    certificate->Linked = false;
    certificate->TrustedParents()->Clear();
    certificate->BestParent = nullptr;
    certificate->TrustAnchor = nullptr;
}

bool CQRBChainEngine::IsTrustedAncestor(CQRBCert* certificate, CQRBCert* other) {
    // Each certificate is looked at once, so trusted parents linked in a cycle
    // end the walk. The order of the look-up does not change the answer.
    if (!certificate) return false;
    std::unordered_set<const CQRBCert*> seen{certificate};
    std::vector<CQRBCert*> pending{certificate};
    while (!pending.empty()) {
        CQRBCert* c = pending.back();
        pending.pop_back();
        for (int32_t i = 0; i < c->TrustedParentCount(); ++i) {
            CQRBCert* q = c->TrustedParent(i);
            if (q == other) return true;
            if (q && seen.insert(q).second) pending.push_back(q);
        }
    }
    return false;
}
