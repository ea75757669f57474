#include "engine/crypt/CryptChainEngine.h"

#include <unordered_set>
#include <vector>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "platform/crypt/Objects.h"
#include "platform/text/CodePage.h"

namespace pc = platform::crypt;

namespace {

const std::string kWrongCollection = platform::text::Utf8ToCp1251("Передана коллекция неверного класса");

}  // namespace

const CCryptClass CCryptChainCertificate::ClassInfo{"CCryptChainCertificate", &CCryptCertificate::ClassInfo,
                                                    &NewCryptObject<CCryptChainCertificate>};

// ---- CCryptChainCertificate -----------------------------------------------------------

CCryptChainCertificate::CCryptChainCertificate() : issuerCandidates_(std::make_unique<CStrArray>()) {}

CCryptChainCertificate::~CCryptChainCertificate() { Detach(); }

void CCryptChainCertificate::FreeContext() {
    CCryptChainEngine::ResetChainState(this);
    CCryptCertificate::FreeContext();
}

TDateTime CCryptChainCertificate::GetRevocationDate() const {
    // Each certificate of the issuer graph is looked at once, so a cycle of
    // cross-certified authorities ends the walk.
    TDateTime earliest = 0;
    std::unordered_set<const CCryptChainCertificate*> seen{this};
    std::vector<const CCryptChainCertificate*> pending{this};
    while (!pending.empty()) {
        const CCryptChainCertificate* c = pending.back();
        pending.pop_back();
        if (c->RevocationDate != 0 && (earliest == 0 || c->RevocationDate < earliest)) earliest = c->RevocationDate;
        for (int32_t i = 0; i < c->CandidateCount(); ++i) {
            const CCryptChainCertificate* p = c->Candidate(i);
            if (p && seen.insert(p).second) pending.push_back(p);
        }
    }
    return earliest;
}

// ---- CCryptChainEngine ---------------------------------------------------------------------

void CCryptChainEngine::Init(CCryptMemoryStore* store, CCryptCollection* certificates, CCryptCollection* crls) {
    if (!certificates) RaiseError(kWrongCollection);
    certificates->CheckClass(&CCryptChainCertificate::ClassInfo);
    if (crls) crls->CheckClass(&CCryptCrl::ClassInfo);
    store_ = store;
    certificates_ = certificates;
    crls_ = crls;
}

void CCryptChainEngine::BuildParents(CCryptChainCertificate* certificate, bool addMissing) {
    if (!certificate || certificate->Visited) return;
    certificate->Visited = true;
    // The list the certificate issued depends on nothing above it: taken first,
    // so that a certificate reached again through a cycle of cross-certified
    // authorities already offers it to the revocation date of the one below.
    // Only an authority that may sign lists has lists of its own.
    if (crls_ && pc::CertCanIssue(certificate->CertContext(), pc::IssuerUse::kCrls))
        certificate->IssuedCrl = store_->GetNewestCrl(certificate, crls_, addMissing);

    bool selfSigned = false;
    CCryptCertificate* found = store_->GetIssuer(certificate, nullptr, selfSigned, addMissing, certificates_);
    certificate->SelfSigned = selfSigned;
    while (found) {
        auto* p = static_cast<CCryptChainCertificate*>(found);
        // A key whose certificate is no authority (an end entity) issues nothing
        // that counts, whatever it signed.
        if (!pc::CertCanIssue(p->CertContext(), pc::IssuerUse::kCertificates)) {
            bool ignored = false;
            found = store_->GetIssuer(certificate, p, ignored, addMissing, certificates_);
            continue;
        }
        certificate->IssuerCandidates()->AddObject(std::string(), static_cast<TObject*>(p));
        BuildParents(p, addMissing);
        if (p->IssuedCrl) {
            const TDateTime d = p->IssuedCrl->GetRevocationDate(certificate);
            if (d != 0 && (certificate->RevocationDate == 0 || certificate->RevocationDate > d))
                certificate->RevocationDate = d;
        }
        bool ignored = false;
        found = store_->GetIssuer(certificate, p, ignored, addMissing, certificates_);
    }
}

void CCryptChainEngine::BuildAllParents(bool addMissing) {
    // Issuers added on the way are appended and processed too.
    for (int32_t i = 0; i < certificates_->Count(); ++i)
        BuildParents(static_cast<CCryptChainCertificate*>(certificates_->Item(i)), addMissing);
}

void CCryptChainEngine::ResetParents(CCryptChainCertificate* certificate) {
    if (!certificate) return;
    // Each link is removed before it is followed, so a cycle ends.
    CStrArray* candidates = certificate->IssuerCandidates();
    for (int32_t i = candidates->Count() - 1; i >= 0; --i) {
        if (i >= candidates->Count()) continue;  // emptied by a walk through a cycle
        auto* p = certificate->Candidate(i);
        candidates->Delete(i);
        ResetParents(p);
    }
    ResetChainState(certificate);
}

void CCryptChainEngine::ResetChainState(CCryptChainCertificate* certificate) {
    certificate->Visited = false;
    certificate->IssuerCandidates()->Clear();
    certificate->IssuedCrl = nullptr;
    certificate->SelfSigned = false;
    certificate->RevocationDate = 0;
}
