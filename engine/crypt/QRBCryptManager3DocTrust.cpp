// The verifier's trust rules: which roots and lists a signer's chain reaches.
#include "engine/crypt/QRBCryptManager3Doc.h"

#include "Velt.Sys/QRBAppConfig.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "engine/check/CheckResult.h"
#include "engine/crypt/QRBChainEngine.h"
#include "engine/crypt/QRBCryptManager3DocInternal.h"
#include "platform/crypt/Objects.h"
#include "platform/text/Format.h"
#include "platform/win/LastError.h"

namespace pc = platform::crypt;
namespace win = platform::win;
using platform::text::Format;
using namespace verifier_internal;

// ---- Trust rules -----------------------------------------------------------------------------

bool CQRBCryptManager3Doc::IsKorvelTrusted(CQRBCert* certificate) {
    // A new list for each question, so an earlier answer cannot hide a certificate from this one.
    CStrArray visited;
    return IsKorvelTrustedFrom(certificate, visited);
}

// Climbs the trusted parents without a limit on depth. Entries stay in visited after a branch is
// left, unlike those of a PathGuard: the answer for a certificate does not depend on the way it
// was reached, so asking once is enough.
bool CQRBCryptManager3Doc::IsKorvelTrustedFrom(CQRBCert* certificate, CStrArray& visited) {
    // Each certificate is asked once: cross-certified authorities can link in a cycle.
    if (visited.IndexOfObject(certificate) >= 0) return false;
    visited.AddObject(std::string(), certificate);
    CQRBAppConfig* config = Config();
    // The parents are tested, not the certificate itself. All direct parents come first, and the
    // climb starts only if none of them is a listed root.
    for (int32_t i = 0; i < certificate->TrustedParentCount(); ++i)
        if (IsTrustedListedCertificate(config->KorvelRoots, certificate->TrustedParent(i))) return true;
    for (int32_t i = 0; i < certificate->TrustedParentCount(); ++i)
        if (IsKorvelTrustedFrom(certificate->TrustedParent(i), visited)) return true;
    return false;
}

// Looks one level up only: a certificate issued by an intermediate authority below a listed root
// gets false.
bool CQRBCryptManager3Doc::IsIssuedByLurnRoot(CQRBCert* certificate) {
    for (int32_t i = 0; i < certificate->TrustedParentCount(); ++i)
        if (IsTrustedListedCertificate(Config()->LurnRoots, certificate->TrustedParent(i))) return true;
    return false;
}

// Restricts only certificates with a parent whose serial number is in LurnSpecRoots; all others
// are allowed. A restricted one needs a parent that passes the full trust test and an entry of its
// own in the thumbprint list or the INN list.
bool CQRBCryptManager3Doc::IsLurnSpecialAllowed(CQRBCert* certificate) {
    CQRBAppConfig* config = Config();
    bool special = false;
    for (int32_t i = 0; i < certificate->TrustedParentCount() && !special; ++i)
        special = HasListedSerial(config->LurnSpecRoots, certificate->TrustedParent(i));
    if (!special) return true;
    // Asked again with the strict test, because the serial number alone raised the restriction. If
    // a parent has a listed serial number but another name, special is true, listedParent stays
    // false and the certificate is refused.
    bool listedParent = false;
    for (int32_t i = 0; i < certificate->TrustedParentCount() && !listedParent; ++i)
        listedParent = IsTrustedListedCertificate(config->LurnSpecRoots, certificate->TrustedParent(i));
    return listedParent && (IsInSha1List(certificate) || IsInInnList(certificate));
}

bool CQRBCryptManager3Doc::IsTrustedListedCertificate(CVarArray& roots, CQRBCert* certificate) {
    // Listed and undisputed comes first; the climb to an anchor is made only for a certificate
    // that passes both.
    if (!IsListedRoot(roots, certificate) || !IsSoleClaimant(roots, certificate)) return false;
    CStrArray path;
    return ReachesTrustAnchor(certificate, path);
}

bool CQRBCryptManager3Doc::IsTrustAnchor(CQRBCert* certificate) {
    // A certificate whose claim is being decided is no anchor for that time. This is what ends the
    // mutual calls between this method, IsSoleClaimant and ReachesTrustAnchor.
    if (!certificate->SelfSigned || OnPath(decidingClaims_, certificate)) return false;
    CQRBAppConfig* config = Config();
    // The claim is tested against the same list in which the certificate was found; one list is
    // enough.
    for (CVarArray* roots : {&config->LurnRoots, &config->KorvelRoots, &config->LurnSpecRoots})
        if (IsListedRoot(*roots, certificate) && IsSoleClaimant(*roots, certificate)) return true;
    return false;
}

bool CQRBCryptManager3Doc::ReachesTrustAnchor(CQRBCert* certificate, CStrArray& path) {
    if (IsTrustAnchor(certificate)) return true;
    // A self-signed certificate that is not an anchor ends its branch, as there is no other issuer
    // above it. One already on the path closes a cycle.
    if (certificate->SelfSigned || OnPath(path, certificate)) return false;
    // The entry goes away when this call returns, so another branch may still pass through the
    // same certificate.
    PathGuard guard(path, certificate);
    for (int32_t i = 0; i < certificate->TrustedParentCount(); ++i)
        if (ReachesTrustAnchor(certificate->TrustedParent(i), path)) return true;
    return false;
}

// Returns false as soon as one rival with another key is found. It calls ReachesTrustAnchor for
// some rivals, which can lead back into this method for another certificate; decidingClaims_ holds
// all the claims open at that moment.
bool CQRBCryptManager3Doc::IsSoleClaimant(CVarArray& roots, CQRBCert* certificate) {
    // Claimants of an entry are the loaded certificates that match it and are
    // roots themselves (installed by the operator) or hang below a trust
    // anchor. A look-alike that a download brought under a root no section
    // names claims nothing, so it cannot take trust away from the genuine root.
    // Two keys for one entry: trust neither.
    const std::string key = pc::CertPublicKeyDer(certificate->CertContext());
    // While this claim is decided, the certificate is no anchor for its rivals:
    // a rival below it cannot dispute it, and the walk cannot come back here.
    PathGuard deciding(decidingClaims_, certificate);
    for (int32_t i = 0; i < certificates_->Count(); ++i) {
        auto* other = static_cast<CQRBCert*>(certificates_->Item(i));
        if (other == certificate || !other->HasContext() || !(other->SelfSigned || other->Linked)) continue;
        if (other->SerialNumber() != certificate->SerialNumber() || !IsListedRoot(roots, other)) continue;
        // The same key in another certificate, such as a reissued root, is no dispute.
        if (pc::CertPublicKeyDer(other->CertContext()) == key) continue;
        if (!other->SelfSigned) {
            CStrArray path;
            // If the rival reaches an anchor only through the certificate being decided, the climb
            // finds none and the rival does not count.
            if (!ReachesTrustAnchor(other, path)) continue;
        }
        const std::string entry = certificate->SerialNumber() + "=" + certificate->SubjectNameInfo()->CommonName();
        int32_t index = 0;
        // The question is asked many times during a check, but the conflict is logged once until
        // the next load.
        if (!reportedClaims_.Find(entry, index)) {
            reportedClaims_.Add(entry);
            Config()->GetLog().WriteFmt(texts::rootClaimedTwice,
                                        {certificate->SerialNumber(), certificate->SubjectNameInfo()->CommonName(),
                                         certificate->Thumbprint(), other->Thumbprint()});
        }
        // The rule is symmetrical. With self-signed certificates for one entry under keys K1 and
        // K2, asking about the first finds the second and the other way round, so both get false.
        return false;
    }
    return true;
}

// Compares serial number and name with the three root lists and nothing else. The key and rival
// claims are not looked at, so true does not mean trusted.
bool CQRBCryptManager3Doc::IsNamedRoot(CQRBAppConfig* config, CCryptCertificate* certificate) {
    for (CVarArray* roots : {&config->LurnRoots, &config->KorvelRoots, &config->LurnSpecRoots})
        if (IsListedRoot(*roots, certificate)) return true;
    return false;
}

bool CQRBCryptManager3Doc::IsInInspectionList(CCryptCertificate* certificate) {
    return InSortedList(Config()->InspectionCerts, certificate->Thumbprint());
}

bool CQRBCryptManager3Doc::IsInSha1List(CCryptCertificate* certificate) {
    return InSortedList(Config()->InspectionSha1List, certificate->Thumbprint());
}

bool CQRBCryptManager3Doc::IsInInnList(CCryptCertificate* certificate) {
    CCryptNameInfo* subject = certificate->SubjectNameInfo();
    CStrArray& list = Config()->InspectionInnList;
    // Either number is enough; an empty one matches nothing.
    return InSortedList(list, subject->Inn()) || InSortedList(list, subject->InnLe());
}

// The personal name is used only with the signer policy. If it is missing or blank after trimming,
// the common name takes its place.
std::string CQRBCryptManager3Doc::GetSignerName(CCryptCertificate* certificate) {
    CCryptNameInfo* subject = certificate->SubjectNameInfo();
    std::string name;
    if (Contains(certificate->Extensions()->Policies(), kSignerPolicy))
        name = TrimBlanks(subject->Surname() + " " + subject->GivenName());
    if (name.empty()) name = subject->CommonName();
    // Done last, so it covers both sources of the name: "A_B#1" becomes "A B 1".
    for (char& c : name)
        if (c == '#' || c == '_') c = ' ';
    return name;
}

// For a list that comes without a certificate to start from: searches all loaded certificates and
// returns the first that signed it and has a path to a root, or null.
CQRBCert* CQRBCryptManager3Doc::FindListIssuer(CCryptCrl* crl) {
    for (int32_t i = 0; i < certificates_->Count(); ++i) {
        auto* issuer = static_cast<CQRBCert*>(certificates_->Item(i));
        // A new path for each candidate, so one search does not affect the next.
        CStrArray path;
        if (issuer->HasContext() && SignedTheList(issuer, crl) && HasRootPathFrom(issuer, path)) return issuer;
    }
    return nullptr;
}

CQRBCert* CQRBCryptManager3Doc::TrustedIssuerOfList(CCryptCertificate* certificate, CCryptCrl* crl) {
    // Only a certificate of the trust graph has trusted parents to ask.
    if (!certificate->ClassType()->InheritsFrom(&CQRBCert::ClassInfo)) return nullptr;
    // The class was tested above, which makes this cast valid. A plain certificate, such as one
    // just downloaded, has no links and gets null.
    auto* linked = static_cast<CQRBCert*>(certificate);
    // Unlike FindListIssuer, this considers only the direct trusted parents, so a list from an
    // unrelated authority is refused even if its signature is good.
    for (int32_t i = 0; i < linked->TrustedParentCount(); ++i) {
        CQRBCert* issuer = linked->TrustedParent(i);
        CStrArray path;
        // Puts the certificate itself on the path, so that its issuer cannot reach a root by going
        // back through it.
        PathGuard guard(path, linked);
        if (SignedTheList(issuer, crl) && HasRootPathFrom(issuer, path)) return issuer;
    }
    return nullptr;
}

// Any self-signed certificate at the top will do here, listed or not; ReachesTrustAnchor is the
// stricter climb, which asks for an anchor.
bool CQRBCryptManager3Doc::HasRootPathFrom(CQRBCert* certificate, CStrArray& path) {
    if (certificate->SelfSigned) return true;
    // Tested before the guard adds the certificate, otherwise it would find itself on the path at
    // once.
    if (OnPath(path, certificate)) return false;
    PathGuard guard(path, certificate);
    for (int32_t i = 0; i < certificate->TrustedParentCount(); ++i)
        if (HasRootPathFrom(certificate->TrustedParent(i), path)) return true;
    return false;
}
