// The verifier's chain, validity and revocation-list checks.
#include "engine/crypt/QRBCryptManager3Doc.h"

#include "Velt.Sys/QRBAppConfig.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "engine/check/CheckResult.h"
#include "engine/check/CheckResultEnum.h"
#include "engine/crypt/QRBChainEngine.h"
#include "engine/crypt/QRBCryptManager3DocInternal.h"
#include "platform/crypt/Objects.h"
#include "platform/text/Format.h"
#include "platform/win/LastError.h"

namespace pc = platform::crypt;
namespace win = platform::win;
using platform::text::Format;
using namespace verifier_internal;

// ---- Chain, validity and revocation checks ------------------------------------------------------

bool CQRBCryptManager3Doc::PeriodsOverlap(TDateTime low, TDateTime high, TDateTime start, TDateTime end) {
    // The three clauses cover every way two ordered intervals can meet: low falls inside the
    // period, the period lies within [low, high], or high falls inside the period. Bounds are
    // inclusive, so intervals that only touch overlap, and a single moment can be passed as start
    // == end.
    return (start <= low && low <= end) || (low <= start && end <= high) || (start <= high && high <= end);
}

int32_t CQRBCryptManager3Doc::CheckPeriod(TDateTime from, TDateTime to, TDateTime start, TDateTime end) const {
    // Dates count in days, so the tolerance in hours becomes a fraction of a day: 12 hours give t
    // = 0.5.
    const double t = Config()->ExtraCountHours / 24.0;
    // With from = 100, to = 200 and t = 0.5, the moment 99.7 is ppNearStart, 150 ppInside, 200.2
    // ppNearEnd and 200.6 ppOutside. The margins include the bounds themselves, so a period that
    // starts exactly at from is already ppNearStart. Callers that pass 0 as from use only the
    // upper bound.
    if (end < from - t) return ppOutside;
    if (start > to + t) return ppOutside;
    if (PeriodsOverlap(from - t, from, start, end)) return ppNearStart;
    if (PeriodsOverlap(to, to + t, start, end)) return ppNearEnd;
    return from < start && end < to ? ppInside : ppOutside;
}

bool CQRBCryptManager3Doc::HasValidTrustedPath(CQRBCert* certificate, TDateTime start, TDateTime end) {
    CStrArray path;
    return HasValidTrustedPathFrom(certificate, start, end, path);
}

CQRBCryptManager3Doc::TChainState CQRBCryptManager3Doc::GetChainState(CQRBCert* certificate, TDateTime moment) {
    // The order of the tests sets which state wins: a missing root hides a revocation, and a
    // revocation hides expired dates. Any revocation date counts here, whatever its relation to
    // the moment.
    if (!certificate || !certificate->HasContext() || !certificate->Linked) return csNoTrustedRoot;
    if (certificate->GetRevocationDate() > 0) return csRevoked;
    // HasValidTrustedPath looks only at the parents' dates, so the certificate's own validity has
    // to be tested separately.
    if (!PeriodsOverlap(certificate->NotBefore(), certificate->NotAfter(), moment, moment) ||
        !HasValidTrustedPath(certificate, moment, moment))
        return csOutsideValidity;
    return csValid;
}

bool CQRBCryptManager3Doc::HasValidTrustedPathFrom(CQRBCert* certificate, TDateTime start, TDateTime end,
                                                   CStrArray& path) {
    // The certificate's own dates are not looked at here; the loop below tests each parent's dates
    // before it descends, so a self-signed root has been tested by the time it is reached as a
    // parent.
    if (certificate->SelfSigned) return true;
    if (OnPath(path, certificate)) return false;  // a cycle of cross-certificates leads nowhere
    PathGuard guard(path, certificate);
    // A depth-first search: one parent with overlapping dates and a path of its own is enough, and
    // a dead end just moves on to the next parent.
    for (int32_t i = 0; i < certificate->TrustedParentCount(); ++i) {
        CQRBCert* parent = certificate->TrustedParent(i);
        if (PeriodsOverlap(parent->NotBefore(), parent->NotAfter(), start, end) &&
            HasValidTrustedPathFrom(parent, start, end, path))
            return true;
    }
    return false;
}

// Links the signer to a root, downloading issuers if needed, then checks the signer's own dates
// and last the revocation lists. The order matters: CheckCrl raises for a certificate without
// candidates, so the parents must be built first.
int32_t CQRBCryptManager3Doc::h_checkChain(CCheckResult* record, CQRBCert* signer, TDateTime start, TDateTime end) {
    CQRBAppConfig* config = Config();
    chainEngine_->BuildParents(signer, true);
    chainEngine_->LinkAny(signer);
    // The issuer searches end with "not found": no failure, and no text for
    // the messages below.
    win::SetLastError(0);
    if (!config->StandAloneOperation) {
        CQRBAppConfig::TraceInt("h_checkChain./qrbparent", signer->TrustedParentCount());
        CQRBAppConfig::TraceInt("h_checkChain./parent", signer->CandidateCount());
        // Being linked is not enough to skip the download: the link may run through an issuer
        // whose dates miss the period, while a certificate valid then can still be fetched.
        if (!(signer->Linked && HasValidTrustedPath(signer, start, end))) {
            config->GetLog().WriteFmt(texts::buildChainFailed, {signer->GetSubjectDN()});
            if (DownloadParents(record, signer)) {
                // Parents and trust were worked out before the new issuers were installed, so both
                // are dropped before rebuilding. Trust is propagated before LinkAny so that the
                // signer is linked against the updated graph.
                chainEngine_->ResetParents(signer);
                chainEngine_->ResetTrust(signer);
                chainEngine_->BuildParents(signer, true);
                chainEngine_->PropagateTrust();
                chainEngine_->LinkAny(signer);
                win::SetLastError(0);
            }
        }
    }
    // Only the link is tested here. A signer linked without a path valid in the period goes on,
    // and CheckCrlFrom reports that as ocNoChain.
    if (!signer->Linked) {
        record->SetTemplateArg(taRootName, signer->IssuerNameInfo()->CommonName());
        // A failed download may already have set a code and message; that more specific cause is
        // kept.
        if (record->GetResultCode() == rcNone) {
            record->SetResultCode(rcRootCertificate);
            record->Diag().SetMessage(Format(texts::noChain, {signer->GetSubjectDN(), signer->IssuerDN()}) +
                                      FormatDownloadUrls(signer->Extensions()->CaIssuerUrls()));
        }
        return ocNoChain;
    }
    const TDateTime from = signer->NotBefore(), to = signer->NotAfter();
    const int32_t p = CheckPeriod(from, to, start, end);
    // ppNearStart passes on to the list check, unlike ppNearEnd. The kind of signature is unknown
    // here, so both the official's and the payer's arguments are filled.
    if (p == ppOutside || p == ppNearEnd) {
        record->SetTemplateArg(taOfficialValidFrom, DateText(from));
        record->SetTemplateArg(taPayerValidFrom, DateText(from));
        record->SetTemplateArg(taOfficialValidTo, DateText(to));
        record->SetTemplateArg(taPayerValidTo, DateText(to));
        record->SetResultCode(rcNoAuthority);
        record->Diag().SetMessage(Format(p == ppOutside ? texts::outsideValidity : texts::nearValidityEnd,
                                         {DateTimeText(start), DateTimeText(end), DateTimeText(from),
                                          DateTimeText(to)}));
        return ocOutsideValidity;
    }
    return CheckCrl(record, signer, start, end);
}

int32_t CQRBCryptManager3Doc::CheckCrl(CCheckResult* record, CQRBCert* certificate, TDateTime start, TDateTime end) {
    CStrArray path;
    return CheckCrlFrom(record, certificate, start, end, path);
}

int32_t CQRBCryptManager3Doc::CheckCrlFrom(CCheckResult* record, CQRBCert* certificate, TDateTime start,
                                           TDateTime end, CStrArray& path) {
    // Ends the recursion: a self-signed certificate is accepted without consulting a list, and the
    // record stays untouched.
    if (certificate->SelfSigned) return 0;
    if (certificate->CandidateCount() == 0)
        RaiseErrorFmt(texts::noParents, {certificate->SerialNumber(), certificate->GetSubjectDN()});
    PathGuard guard(path, certificate);
    CQRBAppConfig* config = Config();
    // Named only in the records of a failure.
    auto issuerName = [certificate] { return certificate->IssuerNameInfo()->CommonName(); };

    // The list that counts is the one of the certificate's own issuer on a
    // trusted path (the key that signed the certificate); a candidate that was
    // never linked is asked only when there is no trusted parent at all, and
    // the walk below then ends without a path.
    CCryptChainCertificate* parent =
        certificate->TrustedParentCount() > 0 ? certificate->TrustedParent(0) : certificate->Candidate(0);
    CCryptCrl* list = parent->IssuedCrl;
    const TDateTime published = list != nullptr ? list->ThisUpdate() : 0;
    // A list can speak for the whole period only if it was published after the period's end.
    // Published on 10 March, it serves a period of 8 to 9 March, but one of 11 to 12 March calls
    // for a download. With no list, published is 0, which also leads to the download. Stand-alone
    // operation goes on with what is loaded.
    if (CheckPeriod(0, published, start, end) != ppInside && !config->StandAloneOperation) {
        // A failed download ends the check even when an older list is loaded; that list only
        // supplies the next-update text.
        if (!DownloadCrl(record, certificate)) {
            record->SetTemplateArg(taDocumentIssuer, issuerName());
            record->SetTemplateArg(taTrustedIssuer, issuerName());
            record->SetTemplateArg(taCrlNextUpdate, list != nullptr ? DateTimeText(list->NextUpdate()) : texts::noInformation);
            return ocNoCrl;
        }
        // The parents are rebuilt so that the downloaded list is picked up, and list is read again
        // because it still holds the value from before the download.
        chainEngine_->ResetParents(certificate);
        chainEngine_->BuildParents(certificate, true);
        win::SetLastError(0);
        list = parent->IssuedCrl;
    }
    const std::string urls = FormatDownloadUrls(certificate->Extensions()->CrlDistributionUrls());
    if (list == nullptr) {
        record->SetTemplateArg(taDocumentIssuer, issuerName());
        record->SetTemplateArg(taTrustedIssuer, issuerName());
        record->SetTemplateArg(taCrlNextUpdate, texts::noInformation);
        record->SetResultCode(rcCheckFailed);
        record->Diag().SetMessage(Format(texts::noCrl, {certificate->IssuerDN(), urls}));
        return ocNoCrl;
    }
    const TDateTime nextUpdate = list->NextUpdate();
    // The period must end before the next update is due; touching that moment or its tolerance
    // already counts as not actual.
    const int32_t q = CheckPeriod(0, nextUpdate, start, end);
    if (q != ppInside) {
        record->SetTemplateArg(taDocumentIssuer, issuerName());
        record->SetTemplateArg(taTrustedIssuer, issuerName());
        record->SetTemplateArg(taCrlNextUpdate, DateTimeText(nextUpdate));
        record->SetResultCode(rcCheckFailed);
        if (q == ppOutside)
            record->Diag().SetMessage(Format(texts::crlNotActual, {DateTimeText(nextUpdate), certificate->IssuerDN(),
                                                              DateTimeText(start), DateTimeText(end), urls}));
        else
            record->Diag().SetMessage(Format(texts::nearCrlUpdate, {DateTimeText(start), DateTimeText(end),
                                                               DateTimeText(nextUpdate), certificate->IssuerDN(),
                                                               urls}));
        return ocCrlNotActual;
    }
    const TDateTime revoked = list->GetRevocationDate(certificate);
    if (revoked != 0) {
        // A revocation after the period does no harm: revoked on 20 May, a signature of 1 to 3 May
        // goes on to the parents. Revoked on 2 May it gives ppNearEnd, and on 20 April, with a
        // tolerance of 24 hours, ppOutside; both end as ocRevokedInChain.
        const int32_t r = CheckPeriod(0, revoked, start, end);
        if (r != ppInside) {
            record->SetResultCode(rcNoAuthority);
            record->SetTemplateArg(taOfficialValidTo, DateText(revoked));
            record->SetTemplateArg(taPayerValidTo, DateText(revoked));
            if (r == ppOutside)
                record->Diag().SetMessage(Format(texts::wasRevoked, {ShortDateText(start), ShortDateText(end),
                                                                certificate->GetSubjectDN(), ShortDateText(revoked)}));
            else
                record->Diag().SetMessage(Format(texts::nearRevocation, {ShortDateText(start), ShortDateText(end),
                                                                    certificate->GetSubjectDN(),
                                                                    ShortDateText(revoked)}));
            return ocRevokedInChain;
        }
    }
    // The lists above are checked along the trusted parents that themselves
    // have a path valid in the period up to a self-signed certificate: the same
    // rule HasValidTrustedPath applies, so a cycle of certificates that certify
    // each other, or a parent reached again, never passes for a path.
    int32_t outcome = 0;
    bool passed = false, walked = false;
    for (int32_t i = 0; i < certificate->TrustedParentCount(); ++i) {
        CQRBCert* trusted = certificate->TrustedParent(i);
        // Sharing path also bounds the recursion: a certificate already being walked yields no
        // path here and is skipped, and CheckCrlFrom has no such test of its own.
        if (!PeriodsOverlap(trusted->NotBefore(), trusted->NotAfter(), start, end) ||
            !HasValidTrustedPathFrom(trusted, start, end, path))
            continue;
        walked = true;
        const int32_t r = CheckCrlFrom(record, trusted, start, end, path);
        // The record's main result, not the returned code, decides how this parent counts.
        const uint8_t main = record->GetMainResult();
        // A verdict of not authentic is final, and the remaining parents are not tried. One of not
        // checkable is only remembered, since another parent may still pass.
        if (main == mrNotAuthentic) return r;
        if (main == mrNotCheckable)
            outcome = r;
        else
            passed = true;
    }
    // One passing parent suffices; the code and message that an earlier parent left in the record
    // are replaced.
    if (passed) {
        record->SetResultCode(rcAccepted);
        record->Diag().Clear();
        return 0;
    }
    if (!walked) {
        // Folded into 304 "get the root certificate of %13:s": the authority whose
        // certificate valid in the period is missing is this certificate's issuer.
        record->SetTemplateArg(taRootName, issuerName());
        record->SetResultCode(rcCheckFailed);
        record->Diag().SetMessage(
            Format(texts::noIssuerForPeriod, {certificate->IssuerDN(), ShortDateText(start), ShortDateText(end)}));
        return ocNoChain;
    }
    // Parents were walked but none passed: the outcome of the last one that could not be checked
    // is returned, with its message still in the record.
    return outcome;
}
