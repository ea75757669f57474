// The verifier's object and the check of one signature; trust rules, the
// chain and revocation checks, loading and downloads have sources of their own.
#include "engine/crypt/QRBCryptManager3Doc.h"

#include "Velt.Sys/SimpleThread.h"
#include "engine/crypt/HttpsClient.h"
#include "engine/crypt/QRBCryptFileStore.h"
#include "engine/crypt/SignedListCheck.h"
#include "platform/crypt/Errors.h"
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

// ---- Construction -----------------------------------------------------------------------------

CQRBCryptManager3Doc::CQRBCryptManager3Doc(CQRBAppConfig* config) : CDocument(config) {
    // The configuration has no cryptography of its own: the signed inspection
    // lists it loads before every run are verified through this engine.
    if (config && !config->SignedListVerifier) UseCryptForSignedLists(config);
    client_ = std::make_unique<CHttpsClient>();
    client_->Config->CheckStatus = true;
    client_->Config->UseProxy = true;
    fileStore_ = std::make_unique<CQRBCryptFileStore>(config);
    memoryStore_ = std::make_unique<CCryptMemoryStore>();
    // The class info decides which objects a collection creates. AddSigner,
    // FindCertificateByThumbprint and the chain engine cast items to CQRBCert without a check, so
    // certificates_ and signers_ must both keep CQRBCert here.
    certificates_ = std::make_unique<CCryptCollection>(&CQRBCert::ClassInfo);
    crls_ = std::make_unique<CCryptCollection>(&CCryptCrl::ClassInfo);
    signers_ = std::make_unique<CCryptCollection>(&CQRBCert::ClassInfo);
    chainEngine_ = std::make_unique<CQRBChainEngine>(config);
    // The engine gets bare pointers to the store and both collections, which stay owned by this
    // object. signers_ is not among them.
    chainEngine_->Init(memoryStore_.get(), certificates_.get(), crls_.get());
    failedUrls_ = std::make_unique<CStrArray>();
    failedUrls_->SetSortMode(CStrArray::smString);  // compare mode 0: without regard to case
}

CQRBCryptManager3Doc::~CQRBCryptManager3Doc() {
    // A running loader works on the parts freed below: stop it and wait for its
    // end first. Its end notice must not call back into a verifier being freed.
    destroying_.store(true);
    {
        // The flag is set under the lock that goes with sleepWake_, so a thread that tests the
        // flag under that lock before it sleeps cannot miss the wake-up between its test and its
        // wait.
        std::lock_guard<std::mutex> lock(sleepLock_);
        stopLoader_.store(true);
    }
    sleepWake_.notify_all();
    try {
        // An exception leaving a destructor would terminate the program, so an error from the wait
        // is swallowed and the release goes on.
        WaitForLoader();
    } catch (...) {
    }
    failedUrls_.reset();
    // The engine goes before the store and the collections, because it was initialised with bare
    // pointers to them.
    chainEngine_.reset();
    memoryStore_.reset();
    signers_.reset();
    certificates_.reset();
    crls_.reset();
    fileStore_.reset();
    client_.reset();
}

bool CQRBCryptManager3Doc::OpenDocument(int32_t parameter) {
    CDocument::OpenDocument(parameter);
    memoryStore_->Open();
    return true;
}

// Openness is read from the memory store's context and not from a flag, so it follows the store
// that OpenDocument opens.
bool CQRBCryptManager3Doc::IsDocumentOpened() { return memoryStore_->HasContext(); }

// The cast holds because the constructor accepts only a CQRBAppConfig and hands that same pointer
// to CDocument.
CQRBAppConfig* CQRBCryptManager3Doc::Config() const { return static_cast<CQRBAppConfig*>(AppConfig()); }

std::string CQRBCryptManager3Doc::SignTypeText(uint8_t kind) {
    switch (kind) {
        case stPayerDeclaration:
            return texts::kindPayer;
        case stLurnDeclaration:
            return texts::kindLurnDeclaration;
        case stLurnReceipt:
            return texts::kindLurnReceipt;
        default:
            // An unlisted kind gives an empty text, so the error message of h_CheckSignature then
            // ends in "()".
            return std::string();
    }
}

std::string CQRBCryptManager3Doc::FormatDownloadUrls(const CStrArray* urls) {
    if (urls == nullptr || urls->Count() == 0) return std::string();
    // Addresses come from certificates: their control characters are escaped.
    return FormatEscaped(texts::downloadUrls, {urls->Join("], [")});
}

// ---- The check -----------------------------------------------------------------------------

int32_t CQRBCryptManager3Doc::CheckSignature(enSignType kind, CCheckResult* record, const std::string& data,
                                             const std::string& signature, TDateTime start, TDateTime end) {
    // A zero date means that no period is known. The check ends before any cryptography runs, so
    // the record then holds no signer data.
    if (start == 0 || end == 0) {
        record->SetResultCode(rcCheckFailed);
        record->Diag().SetMessage(texts::badPeriod);
        return ocBadSignature;
    }
    return h_CheckSignature(kind, record, data, signature, start, end);
}

int32_t CQRBCryptManager3Doc::h_CheckSignature(enSignType kind, CCheckResult* record, const std::string& data,
                                               const std::string& signature, TDateTime start, TDateTime end) {
    if (CQRBAppConfig::Tracing()) {
        CQRBAppConfig::Trace(". h_CheckSignature(enSignType)", SignTypeText(kind));
        CQRBAppConfig::Trace(". h_CheckSignature(dt)", ShortDateText(start) + "-" + ShortDateText(end));
    }
    // The signature bytes are stored as hex before they are verified, so the record of a
    // declaration carries them even when the verification fails.
    if (kind == stLurnDeclaration) record->Signature().Content = BinToHex(signature);
    try {
        CQRBCert* signer = nullptr;
        int32_t outcome = VerifySignature(record, data, signature, signer);
        // VerifySignature sets the signer only on the path that returns 0. Its details are
        // recorded before the chain is checked, so a record refused for its chain still names the
        // signer and its validity.
        if (signer != nullptr) {
            if (kind == stLurnDeclaration || kind == stLurnReceipt) {
                record->Signature().SignerDN = SignerSubjectDN(signer);
                record->Signature().Extensions = SignerExtensions(signer);
                record->SetTemplateArg(taOfficialValidFrom, DateText(signer->NotBefore()));
                record->SetTemplateArg(taOfficialValidTo, DateText(signer->NotAfter()));
                record->SetTemplateArg(taDocumentIssuer, SignerIssuerCommonName(signer));
            } else if (kind == stPayerDeclaration) {
                record->SetTemplateArg(taPayerValidFrom, DateText(signer->NotBefore()));
                record->SetTemplateArg(taPayerValidTo, DateText(signer->NotAfter()));
                record->SetTemplateArg(taTrustedIssuer, SignerIssuerCommonName(signer));
            }
        }
        if (outcome == 0) outcome = h_checkSignatureChain(kind, record, start, end, signer);
        return outcome;
    } catch (const std::exception& e) {
        // Whatever the steps above throw becomes ocError with the message in the record. Fields
        // written before the exception stay as they are.
        const std::string message = ExceptionMessage(e);
        record->SetResultCode(rcCheckFailed);
        record->SetTemplateArg(taErrorCode, std::to_string(win::GetLastError()));
        record->SetTemplateArg(taErrorText, message);
        record->Diag().SetMessage(FormatEscaped("%s (%s)", {message, SignTypeText(kind)}));
        return ocError;
    }
}

// Turns the outcome of the detached check into one code: 0 with a certificate yields a signer, and
// every other case goes through the mapping below, which fills the record and picks the outcome.
int32_t CQRBCryptManager3Doc::VerifySignature(CCheckResult* record, const std::string& data,
                                              const std::string& signature, CQRBCert*& signer) {
    signer = nullptr;
    CQRBCert candidate;  // freed on every way out
    uint32_t code = 0;
    try {
        CCryptTool::VerifyDetached(data, signature, &candidate);
    } catch (const EOSError& e) {
        // The exception carries its own code, which is more reliable than the thread's last error,
        // since calls made during unwinding may change that.
        code = e.ErrorCode();
    } catch (const std::exception&) {
        code = win::GetLastError();
        if (code == 0) code = 0xFFFFFFFF;  // not one of the mapped codes: "any other"
    }
    // A check that raises nothing but leaves no certificate context is no success: code 0 matches
    // no case below, so it ends as ocSignatureMismatch.
    if (code == 0 && candidate.HasContext()) {
        // Clears what a successful verification left behind, so that h_CheckSignature does not
        // report a stale code if a later step throws.
        win::SetLastError(0);
        // The candidate dies with this call, so the caller is given the object held by signers_
        // instead.
        signer = AddSigner(&candidate);
        return 0;
    }
    struct Mapping {
        uint8_t resultCode;
        int16_t resultCode2;
        const platform::text::Cp1251Text* message;
        int32_t outcome;
    };
    // These values stand for any code without a case of its own, including the 0xFFFFFFFF set
    // above.
    Mapping m{rcChanged, r2None, &texts::badSignature, ocSignatureMismatch};
    switch (code) {
        case pc::kNteBadSignature:
            m = {rcChanged, r2None, &texts::badSignature, ocBadSignature};
            break;
        case pc::kCryptEUnknownAlgo:
            m = {rcNoCryptoProvider, r2NoCryptoProvider, &texts::badAlgorithm, ocUnknownAlgorithm};
            break;
        case pc::kCryptEHashValue:
            // The record reads the same as for kNteBadSignature; only the returned outcome tells
            // the two apart. The cases for missing certificate information below differ in the
            // same way.
            m = {rcChanged, r2None, &texts::badSignature, ocSignatureMismatch};
            break;
        case pc::kCryptEBadEncode:
        case pc::kCryptEUnexpectedMsgType:
            m = {rcNoCertificateInfo, r2None, &texts::noCertificate, ocBadSignature};
            break;
        case pc::kCryptENotFound:
            m = {rcNoCertificateInfo, r2None, &texts::noCertificate, ocNoSignerCertificate};
            break;
        case pc::kCryptEAsn1Eod:
        case pc::kCryptEAsn1BadTag:
            m = {rcChanged, r2None, &texts::badTag, ocBadSignature};
            break;
        default:
            break;
    }
    record->SetResultCode(m.resultCode);
    // A zero second code is not written, so a value already in the record stays.
    if (m.resultCode2 != 0) record->SetResultCode2(m.resultCode2);
    record->Diag().SetMessage(*m.message);
    return m.outcome;
}

// Finds or creates the cached texts of a signer by thumbprint, so repeated signatures of one
// signer do not decode its names and extensions again. The returned entry may be empty; the three
// getters below fill each text on first use.
CQRBCryptManager3Doc::RSignerTexts& CQRBCryptManager3Doc::SignerTexts(CQRBCert* signer) {
    const std::string& thumbprint = signer->Thumbprint();
    if (const auto found = signerTexts_.find(thumbprint); found != signerTexts_.end()) return found->second;
    // With 256 signers stored, the next new one empties the map and becomes its only entry.
    // References handed out earlier die with that, so none may be kept across a call for another
    // signer. Calls for a signer already stored return above and clear nothing.
    if (signerTexts_.size() >= 256) signerTexts_.clear();  // a run of many signers: kept bounded
    return signerTexts_[thumbprint];
}

const std::string& CQRBCryptManager3Doc::SignerSubjectDN(CQRBCert* signer) {
    RSignerTexts& texts = SignerTexts(signer);
    // The test asks whether the text was ever computed, not whether it is empty, so an empty name
    // is also remembered.
    if (!texts.subjectDN) texts.subjectDN = signer->GetSubjectDN();
    return *texts.subjectDN;
}

const std::string& CQRBCryptManager3Doc::SignerExtensions(CQRBCert* signer) {
    RSignerTexts& texts = SignerTexts(signer);
    if (!texts.extensions) texts.extensions = signer->Extensions()->ExtensionOids()->Join(", ");
    return *texts.extensions;
}

const std::string& CQRBCryptManager3Doc::SignerIssuerCommonName(CQRBCert* signer) {
    RSignerTexts& texts = SignerTexts(signer);
    if (!texts.issuerCommonName) texts.issuerCommonName = signer->IssuerNameInfo()->CommonName();
    return *texts.issuerCommonName;
}

// The signer belongs to signers_, and the pointer is good only while that collection keeps the
// item; callers must not delete it.
CQRBCert* CQRBCryptManager3Doc::AddSigner(CCryptCertificate* certificate) {
    return static_cast<CQRBCert*>(signers_->AddContext(certificate->Context()));
}

// Checks the chain first and applies the trust rule of the signature kind only when that gives 0.
// The outcome then tells which rule accepted the signer, or that its issuer is not trusted.
int32_t CQRBCryptManager3Doc::h_checkSignatureChain(enSignType kind, CCheckResult* record, TDateTime start,
                                                    TDateTime end, CQRBCert* signer) {
    if (CQRBAppConfig::Tracing()) CQRBAppConfig::Trace(". h_checkSignatureChain(Cert)", signer->GetDisplayName());
    const int32_t r = h_checkChain(record, signer, start, end);
    // A revocation found in the chain is reported as ocRevoked; other failures pass through
    // unchanged, with no trust rule consulted.
    if (r == ocRevokedInChain) return ocRevoked;
    if (r != 0) return r;
    win::SetLastError(0);
    if (kind == stPayerDeclaration) {
        if (IsKorvelTrusted(signer)) {
            record->SetTemplateArg(taPayerValidFrom, DateText(signer->NotBefore()));
            record->Info().CertSignerName = GetSignerName(signer);
            return ocKorvelTrusted;
        }
        record->SetResultCode(rcCheckFailed);
        record->SetTemplateArg(taDocumentIssuer, signer->IssuerNameInfo()->CommonName());
        record->SetTemplateArg(taPayerValidFrom, DateText(signer->NotBefore()));
        record->Diag().SetMessage(Format(texts::payerUntrusted, {signer->GetSubjectDN(), signer->IssuerDN()}));
        return ocUntrustedIssuer;
    }
    if (kind == stLurnDeclaration || kind == stLurnReceipt) {
        // The root rule needs both conditions, while the inspection list is enough by itself. When
        // both rules accept the signer, the root outcome wins.
        const bool root = IsIssuedByLurnRoot(signer) && IsLurnSpecialAllowed(signer);
        const bool listed = IsInInspectionList(signer);
        if (root || listed) {
            record->SetTemplateArg(taOfficialValidFrom, DateText(signer->NotBefore()));
            return root ? ocLurnRoot : ocInspectionList;
        }
        record->SetResultCode(rcCheckFailed);
        record->SetTemplateArg(taTrustedIssuer, signer->IssuerNameInfo()->CommonName());
        const std::string& format = kind == stLurnDeclaration ? texts::lurnDeclarationUntrusted : texts::lurnReceiptUntrusted;
        record->Diag().SetMessage(Format(format, {signer->GetSubjectDN(), signer->IssuerDN()}));
        return ocUntrustedIssuer;
    }
    // Kinds without a trust rule of their own are decided by the chain check alone.
    return 0;
}

// Searches the loaded certificates in order, not the signers, and returns the first match or null.
// The collection keeps ownership. The comparison is exact, so the text must use the same letter
// case as Thumbprint().
CQRBCert* CQRBCryptManager3Doc::FindCertificateByThumbprint(const std::string& thumbprint) {
    for (int32_t i = 0; i < certificates_->Count(); ++i) {
        auto* certificate = static_cast<CQRBCert*>(certificates_->Item(i));
        // Placeholders hold only stored names and no context, so they are passed over before a
        // thumbprint is asked for.
        if (certificate->HasContext() && certificate->Thumbprint() == thumbprint) return certificate;
    }
    return nullptr;
}
