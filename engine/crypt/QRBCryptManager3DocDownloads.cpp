// Fetching missing issuer certificates and revocation lists from the addresses
// found in certificates.
#include "engine/crypt/QRBCryptManager3Doc.h"

#include "engine/crypt/HttpsClient.h"
#include "engine/crypt/QRBCryptFileStore.h"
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

// ---- Downloads and imports -----------------------------------------------------------------------

bool CQRBCryptManager3Doc::DownloadParents(CCheckResult* record, CCryptCertificate* certificate) {
    // Addresses and thumbprints fetched in this call: cross-certified
    // authorities lead back to a certificate already fetched, and the walk ends
    // there instead of going round for ever.
    CStrArray fetched;
    // The lookups in the steps go through Find, so the list gets its sort mode before the first
    // entry. One list serves all levels of the climb and holds addresses and thumbprints side by
    // side.
    fetched.SetSortMode(CStrArray::smString);
    return DownloadParentsStep(record, certificate, fetched);
}

// Fetches the issuer of the certificate, then calls itself for that issuer, one level up each
// time. The result says whether this level or one above it installed something; it does not say
// that the chain is complete. The record tells how the climb ended: with false and rcNone, for
// example, the issuer was fetched but had already been met or was already linked to an anchor.
bool CQRBCryptManager3Doc::DownloadParentsStep(CCheckResult* record, CCryptCertificate* certificate,
                                               CStrArray& fetched) {
    CQRBAppConfig* config = Config();
    CLog& log = config->GetLog();
    log.WriteFmt(texts::downloadingParent, {certificate->IssuerDN(), certificate->SubjectDN()});
    CStrArray* addresses = certificate->Extensions()->CaIssuerUrls();
    // The climb cannot go on without an address. At a higher level this replaces the rcNone set
    // for the level below, so the record describes the last certificate reached.
    if (addresses->Count() == 0) {
        record->SetResultCode(rcRootCertificate);
        record->Diag().SetMessage(Format(texts::noCaIssuers, {certificate->SubjectDN(), certificate->IssuerDN()}));
        return false;
    }
    // The addresses are alternatives, tried in order. The first that yields the real issuer ends
    // the loop, since each path after the signature check returns.
    for (int32_t i = 0; i < addresses->Count(); ++i) {
        const std::string url = config->MapDownloadUrl(addresses->GetString(i));
        int32_t index = 0;
        // failedUrls_ outlives this call. A skipped address leaves no reason in the record, which
        // is why there is a fallback after the loop.
        if (failedUrls_->Find(url, index)) continue;
        if (fetched.Find(url, index)) {
            log.WriteFmt(texts::alreadyFetched, {url});
            return false;
        }
        fetched.Add(url);
        log.WriteFmt(texts::downloading, {url});
        std::string body;
        // Built before the download because FetchBody writes it into the record on failure. It
        // names all addresses of the certificate, not just the one being tried.
        const std::string failure = Format(texts::certDownloadFailed, {FormatDownloadUrls(addresses)});
        if (!FetchBody(record, url, failure, body)) continue;
        auto downloaded = std::make_unique<CCryptCertificate>();
        try {
            // A body of exactly kMaxCertificateFile bytes still passes. The error raised for a
            // larger one lands in the handler below, so an oversized body is treated like one that
            // does not parse.
            if (body.size() > kMaxCertificateFile)
                RaiseErrorFmt(texts::certificateTooLarge,
                              {url, std::to_string(body.size()), std::to_string(kMaxCertificateFile)});
            downloaded->LoadFromText(body);
        } catch (const std::exception& e) {
            // The address did not deliver a certificate, so it is not asked again. The mismatch
            // branch further down does not do this: its address holds a readable certificate,
            // which may be the issuer of another one.
            failedUrls_->Add(url);
            record->SetResultCode(rcRootCertificate);
            record->Diag().SetMessage(FormatEscaped(texts::notCertificate, {url}));
            log.WriteFmt(texts::notCertificateLog, {ExceptionMessage(e)});
            continue;
        }
        win::SetLastError(0);
        // A name alone proves nothing: the issuer is the one whose key verifies
        // the certificate.
        if (downloaded->SubjectDN() != certificate->IssuerDN() ||
            !pc::CertVerifySignedBy(certificate->CertContext(), downloaded->CertContext())) {
            win::SetLastError(0);
            record->SetResultCode(rcRootCertificate);
            record->Diag().SetMessage(FormatEscaped(texts::notParent, {url, downloaded->SubjectDN()}));
            log.WriteFmt(texts::notParentLog, {downloaded->SubjectDN()});
            continue;
        }
        // Drops the code left by an earlier address. If the first address failed with
        // rcRootCertificate and the second delivered the issuer, the record must not keep the
        // first failure.
        record->SetResultCode(rcNone);
        const std::string thumbprint = downloaded->Thumbprint();
        // Catches a certificate that comes back under another address, which the address check
        // above cannot see. If A and B certify each other, the climb fetches A, then B, then A
        // again from the address in B, and stops here.
        if (fetched.Find(thumbprint, index)) {
            log.WriteFmt(texts::alreadyFetched, {downloaded->SubjectDN()});
            return false;
        }
        fetched.Add(thumbprint);
        // The issuer just fetched is loaded already and linked up to an anchor:
        // the chain above is known, so the walk ends here (a cached root thus
        // ends it without being reported as one to install by hand).
        if (CQRBCert* known = FindCertificateByThumbprint(thumbprint); known != nullptr && known->Linked) return false;
        // A root is not installed by the program: it goes neither to the cache nor to the memory
        // store. The record asks the user to install it and gives its name and the addresses.
        if (downloaded->SubjectDN() == downloaded->IssuerDN()) {
            record->SetResultCode(rcRootCertificate);
            record->SetResultCode2(r2InstallRoot);
            record->SetTemplateArg(taRootName, downloaded->SubjectNameInfo()->CommonName());
            record->Diag().SetMessage(Format(texts::rootManually, {downloaded->SubjectDN(), FormatDownloadUrls(addresses)}));
            log.Write(texts::chainEnd);
            return false;
        }
        // The memory store follows the cache: it gets the issuer only if the file was installed.
        // This method neither adds to certificates_ nor rebuilds chain links.
        const bool installed = fileStore_->InstallCertificate(downloaded.get(), false);
        if (installed) memoryStore_->AddCertificate(downloaded.get(), false);
        win::SetLastError(0);  // the cache's file tests leave "not found" behind
        // The climb goes on even if this issuer was not installed, because one further up may
        // still be missing.
        const bool above = DownloadParentsStep(record, downloaded.get(), fetched);
        // If the issuer was installed and the next level stopped at a root, installed is true and
        // above is false: the caller gets true while the record holds r2InstallRoot.
        return installed || above;
    }
    // No address yielded the issuer. A code of rcNone here means that none of them left a reason,
    // for example because all were skipped as failed before.
    if (record->GetResultCode() == rcNone) {
        record->SetResultCode(rcRootCertificate);
        record->Diag().SetMessage(texts::unknownCertDownloadError);
    }
    return false;
}

// Takes the first list that a trusted issuer of the certificate has signed. There is no climb
// here, so no list of fetched addresses is needed; failedUrls_ is shared with the certificate
// downloads.
bool CQRBCryptManager3Doc::DownloadCrl(CCheckResult* record, CCryptCertificate* certificate) {
    CQRBAppConfig* config = Config();
    CLog& log = config->GetLog();
    log.WriteFmt(texts::downloadingCrl, {certificate->IssuerDN()});
    CStrArray* addresses = certificate->Extensions()->CrlDistributionUrls();
    // A missing address gives rcCrlOutdated, while a failed download or a refused list gives
    // rcRootCertificate.
    if (addresses->Count() == 0) {
        record->SetResultCode(rcCrlOutdated);
        record->Diag().SetMessage(Format(texts::noCrlPoint, {certificate->SubjectDN()}));
        return false;
    }
    for (int32_t i = 0; i < addresses->Count(); ++i) {
        const std::string url = config->MapDownloadUrl(addresses->GetString(i));
        int32_t index = 0;
        if (failedUrls_->Find(url, index)) continue;
        log.WriteFmt(texts::downloading, {url});
        std::string body;
        const std::string failure = Format(texts::crlDownloadFailed, {FormatDownloadUrls(addresses)});
        if (!FetchBody(record, url, failure, body)) continue;
        CCryptCrl crl;
        std::string refusal;
        CQRBCert* issuer = nullptr;
        try {
            crl.LoadFromText(body);
            // Only a list signed by the certificate's own issuer on a trusted
            // path may be used, or replace what the cache holds.
            issuer = TrustedIssuerOfList(certificate, &crl);
            // A list without a trusted signer and a body that does not parse both end as a refusal
            // text, so one branch below handles them.
            if (issuer == nullptr) refusal = Format(texts::crlNotSigned, {certificate->IssuerDN()});
        } catch (const std::exception& e) {
            refusal = ExceptionMessage(e);
        }
        if (!refusal.empty()) {
            win::SetLastError(0);  // the failed signature check is said by the text itself
            // A list refused for its signature is remembered as well, so its address is skipped
            // for as long as failedUrls_ keeps it.
            failedUrls_->Add(url);
            record->SetResultCode(rcRootCertificate);
            record->Diag().SetMessage(FormatEscaped(texts::notCrl, {url}));
            log.WriteFmt(texts::notCrlLog, {refusal});
            continue;
        }
        win::SetLastError(0);
        record->SetResultCode(rcNone);
        // The issuer found above goes to the cache together with the list. The method returns true
        // even if the cache did not take the list, and then the memory store does not get it
        // either.
        if (fileStore_->InstallCrl(&crl, issuer)) memoryStore_->AddCrl(&crl, false);
        return true;
    }
    if (record->GetResultCode() == rcNone) {
        record->SetResultCode(rcCrlOutdated);
        record->Diag().SetMessage(texts::unknownCrlDownloadError);
    }
    return false;
}

// Turns a failed download into false plus a filled record, so the callers can simply go on to the
// next address. The body may be used only after true.
bool CQRBCryptManager3Doc::FetchBody(CCheckResult* record, const std::string& url, const std::string& failure,
                                     std::string& body) {
    try {
        // A Fetch function, when set, takes the place of the HTTPS client.
        body = Fetch ? Fetch(url) : client_->Get(url);
        return true;
    } catch (const std::exception& e) {
        // The address is not asked again in this run.
        failedUrls_->Add(url);
        // The code is the same for certificates and lists; the caller's failure text tells them
        // apart.
        record->SetResultCode(rcRootCertificate);
        record->Diag().SetMessage(failure);
        Config()->GetLog().WriteFmt(texts::downloadFailedLog, {ExceptionMessage(e)});
        return false;
    }
}
