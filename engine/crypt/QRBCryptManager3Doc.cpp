#include "engine/crypt/QRBCryptManager3Doc.h"

#include <chrono>
#include <vector>

#include "Velt.Sys/QRBAppConfig.h"
#include "Velt.Sys/SimpleThread.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "engine/check/CheckResult.h"
#include "engine/crypt/HttpsClient.h"
#include "engine/crypt/QRBChainEngine.h"
#include "engine/crypt/QRBCryptFileStore.h"
#include "engine/crypt/SignedListCheck.h"
#include "platform/crypt/Errors.h"
#include "platform/crypt/Objects.h"
#include "platform/crypt/Store.h"
#include "platform/text/CodePage.h"
#include "platform/text/Format.h"
#include "platform/win/Files.h"
#include "platform/win/LastError.h"

namespace pc = platform::crypt;
namespace win = platform::win;
using platform::text::Format;
using platform::text::Utf8ToCp1251;

namespace {

struct Texts {
    // Kinds of signature.
    std::string kindPayer = Utf8ToCp1251("Подпись налогоплательщика под декларацией");
    std::string kindLurnDeclaration = Utf8ToCp1251("Подпись налогового органа под декларацией");
    std::string kindLurnReceipt = Utf8ToCp1251("Подпись налогового органа под квитанцией");
    // The check.
    std::string badPeriod = Utf8ToCp1251("Неверное время подписания");
    std::string badSignature = Utf8ToCp1251("Ошибка при проверке подписи");
    std::string badAlgorithm = Utf8ToCp1251("Ошибка при проверке подписи: ошибка алгоритма");
    std::string noCertificate =
        Utf8ToCp1251("Ошибка при проверке подписи: невозможно выделить сертификат из подписи");
    std::string badTag = Utf8ToCp1251("Неверное значение тега ASN1");
    std::string payerUntrusted = Utf8ToCp1251(
        "Сертификат подписи плательщика [%s] под декларацией выдан УЦ, не входящим в сеть доверенных УЦ ЛУРН "
        "России: [%s]");
    std::string lurnDeclarationUntrusted =
        Utf8ToCp1251("Сертификат подписи налогового органа под декларацией [%s] выдан не УЦ ЛУРН России: [%s]");
    std::string lurnReceiptUntrusted = Utf8ToCp1251(
        "Сертификат подписи налогового органа под квитанцией о приёме [%s] выдан не УЦ ЛУРН России: [%s]");
    std::string downloadUrls = Utf8ToCp1251(". Url для скачивания: [%s]");
    // Chain and revocation checks.
    std::string buildChainFailed = Utf8ToCp1251(
        "Не удалось построить цепочку для сертификата: [%s]. Пробуем скачать необходимые сертификаты");
    std::string outsideValidity =
        Utf8ToCp1251("Период подписи [%s;%s] вне срока действия сертификата [%s - %s]");
    std::string nearValidityEnd = Utf8ToCp1251(
        "Период подписи [%s;%s] недопустимо близок к окончанию срока действия сертификата [%s - %s]");
    std::string noChain = Utf8ToCp1251("Не удалось построить цепочку для сертификата [%s]. УЦ: [%s]");
    std::string noParents = Utf8ToCp1251("Нет родительских сертификатов у сертификата [%s] [%s]");
    std::string noInformation = Utf8ToCp1251("[нет информации]");
    std::string noCrl = Utf8ToCp1251("Не найден список отозванных сертификатов для УЦ [%s]%s");
    std::string crlNotActual = Utf8ToCp1251(
        "Нет актуального списка отозванных сертификатов [%s] для УЦ [%s] на период [%s;%s]%s");
    std::string nearCrlUpdate = Utf8ToCp1251(
        "Период подписи [%s;%s] недопустимо близок к сроку действия списка отозванных сертификатов [%s] для УЦ "
        "[%s]%s");
    std::string wasRevoked = Utf8ToCp1251("На период подписания [%s;%s] сертификат [%s] был отозван [%s]");
    std::string nearRevocation =
        Utf8ToCp1251("Период подписи [%s;%s] недопустимо близок к дате отзыва сертификата [%s]: [%s]");
    std::string noIssuerForPeriod = Utf8ToCp1251("Не найден сертификат УЦ [%s], действующий на период [%s;%s]");
    // Loading.
    std::string loading = Utf8ToCp1251("Загрузка сертификатов и списков отозванных в память");
    std::string readingCertificate = Utf8ToCp1251("Считывание в хранилище файла с сертификатом: [%s]");
    std::string readingCrl = Utf8ToCp1251("Считывание в хранилище списка отозванных сертификатов: [%s]");
    std::string importError = Utf8ToCp1251("Ошибка при импорте: [%s]");
    std::string loaderFailed = Utf8ToCp1251("Ошибка при загрузке хранилища: [%s]");
    // Downloads.
    std::string downloadingParent = Utf8ToCp1251("Скачиваем родительский сертификат [%s] для [%s]");
    std::string noCaIssuers = Utf8ToCp1251(
        "В сертификате подписанта [%s] отсутствует точка распространения сертификата УЦ [%s]");
    std::string downloading = Utf8ToCp1251("Скачивание: [%s]");
    std::string certDownloadFailed = Utf8ToCp1251("Не удалось скачать сертификат%s");
    std::string downloadFailedLog = Utf8ToCp1251("Не удалось скачать: [%s]");
    std::string notCertificate = Utf8ToCp1251("По ссылке [%s] не сертификат");
    std::string notCertificateLog = Utf8ToCp1251("По ссылке не сертификат: [%s]");
    std::string notParent = Utf8ToCp1251("По ссылке [%s] не родительский сертификат: [%s]");
    std::string notParentLog = Utf8ToCp1251("По ссылке не родительский сертификат: [%s]");
    std::string rootManually = Utf8ToCp1251("Корневой сертификат [%s] необходимо установить вручную%s");
    std::string chainEnd = Utf8ToCp1251("Дошли до конца цепочки");
    std::string alreadyFetched = Utf8ToCp1251("Уже скачано при подъёме по цепочке: [%s]");
    std::string unknownCertDownloadError = Utf8ToCp1251("Неизвестная ошибка при скачивании сертификата УЦ");
    std::string downloadingCrl = Utf8ToCp1251("Скачиваем CRL для [%s]");
    std::string noCrlPoint = Utf8ToCp1251(
        "В сертификате подписанта [%s] не указана точка распространения списка отозванных сертификатов");
    std::string crlDownloadFailed = Utf8ToCp1251("Не удалось скачать список отозванных сертификатов%s");
    std::string notCrl = Utf8ToCp1251("По ссылке [%s] не список отозванных сертификатов");
    std::string notCrlLog = Utf8ToCp1251("По ссылке не CRL: [%s]");
    std::string crlNotSigned = Utf8ToCp1251("Список не подписан сертификатом УЦ [%s]");
    std::string rootClaimedTwice = Utf8ToCp1251(
        "Доверенный корень [%s=%s] заявлен двумя разными ключами: [%s] и [%s]. Ни один из них не считается "
        "доверенным");
    std::string unknownCrlDownloadError =
        Utf8ToCp1251("Неизвестная ошибка при скачивании списка отозванных сертификатов");
};

const Texts& T() {
    static const Texts texts;
    return texts;
}

constexpr const char* kSignerPolicy = "1.2.643.100.113.1";
constexpr int32_t kLoaderDelayMs = 500;

win::LocalTime Fields(TDateTime date) { return CryptDateToFields(date); }
// "dd.mm.yyyy" with the Russian settings (template arguments).
std::string DateText(TDateTime date) { return FormatDateTime("dd.mm.yyyy", Fields(date), RussianFormat); }
// The user's short date format.
std::string ShortDateText(TDateTime date) { return FormatDateTime(RussianFormat.shortDateFormat, Fields(date)); }
// The default date-time format: short date and long time, the time left out at midnight.
std::string DateTimeText(TDateTime date) { return DateTimeToStr(Fields(date)); }

std::string TrimBlanks(const std::string& text) {
    size_t from = 0, to = text.size();
    while (from < to && static_cast<unsigned char>(text[from]) <= ' ') ++from;
    while (to > from && static_cast<unsigned char>(text[to - 1]) <= ' ') --to;
    return text.substr(from, to - from);
}

bool Contains(CStrArray* list, const std::string& text) {
    for (int32_t i = 0; i < list->Count(); ++i)
        if (list->GetString(i) == text) return true;
    return false;
}

// The entry of a root list whose key is the certificate's serial number and
// whose value is exactly its subject common name.
bool IsListedRoot(CVarArray& roots, CCryptCertificate* certificate) {
    int32_t index = 0;
    if (!roots.Find(certificate->SerialNumber(), index)) return false;
    return roots.GetValue(index).ToString() == certificate->SubjectNameInfo()->CommonName();
}

bool HasListedSerial(CVarArray& roots, CCryptCertificate* certificate) {
    int32_t index = 0;
    return roots.Find(certificate->SerialNumber(), index);
}

bool InSortedList(CStrArray& list, const std::string& text) {
    int32_t index = 0;
    return !text.empty() && list.Find(text, index);
}

// A path of certificates being walked: cut a cycle of cross-certified authorities.
struct PathGuard {
    CStrArray& path;
    explicit PathGuard(CStrArray& p, CQRBCert* certificate) : path(p) { path.AddObject(std::string(), certificate); }
    ~PathGuard() { path.Delete(path.Count() - 1); }
};

bool OnPath(CStrArray& path, CQRBCert* certificate) { return path.IndexOfObject(certificate) >= 0; }

// A trusted parent that may sign lists and whose key signed the list under its name.
bool SignedTheList(CQRBCert* issuer, CCryptCrl* crl) {
    return pc::CertCanIssue(issuer->CertContext(), pc::IssuerUse::kCrls) &&
           pc::CrlIssuerNameDer(crl->CrlContext()) == pc::CertSubjectNameDer(issuer->CertContext()) &&
           pc::CrlVerifySignedBy(crl->CrlContext(), issuer->CertContext());
}

}  // namespace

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
    certificates_ = std::make_unique<CCryptCollection>(&CQRBCert::ClassInfo);
    crls_ = std::make_unique<CCryptCollection>(&CCryptCrl::ClassInfo);
    signers_ = std::make_unique<CCryptCollection>(&CQRBCert::ClassInfo);
    chainEngine_ = std::make_unique<CQRBChainEngine>(config);
    chainEngine_->Init(memoryStore_.get(), certificates_.get(), crls_.get());
    failedUrls_ = std::make_unique<CStrArray>();
    failedUrls_->SetSortMode(CStrArray::smString);  // compare mode 0: without regard to case
}

CQRBCryptManager3Doc::~CQRBCryptManager3Doc() {
    // A running loader works on the parts freed below: stop it and wait for its
    // end first. Its end notice must not call back into a verifier being freed.
    destroying_.store(true);
    {
        std::lock_guard<std::mutex> lock(sleepLock_);
        stopLoader_.store(true);
    }
    sleepWake_.notify_all();
    try {
        WaitForLoader();
    } catch (...) {
    }
    failedUrls_.reset();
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

bool CQRBCryptManager3Doc::IsDocumentOpened() { return memoryStore_->HasContext(); }

CQRBAppConfig* CQRBCryptManager3Doc::Config() const { return static_cast<CQRBAppConfig*>(AppConfig()); }

std::string CQRBCryptManager3Doc::SignTypeText(uint8_t kind) {
    switch (kind) {
        case stPayerDeclaration:
            return T().kindPayer;
        case stLurnDeclaration:
            return T().kindLurnDeclaration;
        case stLurnReceipt:
            return T().kindLurnReceipt;
        default:
            return std::string();
    }
}

std::string CQRBCryptManager3Doc::FormatDownloadUrls(const CStrArray* urls) {
    if (urls == nullptr || urls->Count() == 0) return std::string();
    return Format(T().downloadUrls, {urls->Join("], [")});
}

// ---- The check -----------------------------------------------------------------------------

int32_t CQRBCryptManager3Doc::CheckSignature(enSignType kind, CCheckResult* record, const std::string& data,
                                             const std::string& signature, TDateTime start, TDateTime end) {
    if (start == 0 || end == 0) {
        record->SetResultCode(33);
        record->Diag().SetMessage(T().badPeriod);
        return ocBadSignature;
    }
    return h_CheckSignature(kind, record, data, signature, start, end);
}

int32_t CQRBCryptManager3Doc::h_CheckSignature(enSignType kind, CCheckResult* record, const std::string& data,
                                               const std::string& signature, TDateTime start, TDateTime end) {
    CQRBAppConfig::Trace(". h_CheckSignature(enSignType)", SignTypeText(kind));
    CQRBAppConfig::Trace(". h_CheckSignature(dt)", ShortDateText(start) + "-" + ShortDateText(end));
    if (kind == stLurnDeclaration) record->Signature().Content = BinToHex(signature);
    try {
        CQRBCert* signer = nullptr;
        int32_t outcome = VerifySignature(record, data, signature, signer);
        if (signer != nullptr) {
            if (kind == stLurnDeclaration || kind == stLurnReceipt) {
                record->Signature().SignerDN = signer->GetSubjectDN();
                record->Signature().Extensions = signer->Extensions()->ExtensionOids()->Join(", ");
                record->SetTemplateArg(4, DateText(signer->NotBefore()));
                record->SetTemplateArg(5, DateText(signer->NotAfter()));
                record->SetTemplateArg(2, signer->IssuerNameInfo()->CommonName());
            } else if (kind == stPayerDeclaration) {
                record->SetTemplateArg(1, DateText(signer->NotBefore()));
                record->SetTemplateArg(6, DateText(signer->NotAfter()));
                record->SetTemplateArg(3, signer->IssuerNameInfo()->CommonName());
            }
        }
        if (outcome == 0) outcome = h_checkSignatureChain(kind, record, start, end, signer);
        return outcome;
    } catch (const std::exception& e) {
        const std::string message = ExceptionMessage(e);
        record->SetResultCode(33);
        record->SetTemplateArg(10, std::to_string(win::GetLastError()));
        record->SetTemplateArg(11, message);
        record->Diag().SetMessage(Format("%s (%s)", {message, SignTypeText(kind)}));
        return ocError;
    }
}

int32_t CQRBCryptManager3Doc::VerifySignature(CCheckResult* record, const std::string& data,
                                              const std::string& signature, CQRBCert*& signer) {
    signer = nullptr;
    CQRBCert candidate;  // freed on every way out
    uint32_t code = 0;
    try {
        CCryptTool::VerifyDetached(data, signature, &candidate);
    } catch (const EOSError& e) {
        code = e.ErrorCode();
    } catch (const std::exception&) {
        code = win::GetLastError();
        if (code == 0) code = 0xFFFFFFFF;  // not one of the mapped codes: "any other"
    }
    if (code == 0 && candidate.HasContext()) {
        win::SetLastError(0);
        signer = AddSigner(&candidate);
        return 0;
    }
    struct Mapping {
        uint8_t resultCode;
        int16_t resultCode2;
        const std::string* message;
        int32_t outcome;
    };
    const Texts& t = T();
    Mapping m{22, 0, &t.badSignature, ocSignatureMismatch};
    switch (code) {
        case pc::kNteBadSignature:
            m = {22, 0, &t.badSignature, ocBadSignature};
            break;
        case pc::kCryptEUnknownAlgo:
            m = {31, 301, &t.badAlgorithm, ocUnknownAlgorithm};
            break;
        case pc::kCryptEHashValue:
            m = {22, 0, &t.badSignature, ocSignatureMismatch};
            break;
        case pc::kCryptEBadEncode:
        case pc::kCryptEUnexpectedMsgType:
            m = {32, 0, &t.noCertificate, ocBadSignature};
            break;
        case pc::kCryptENotFound:
            m = {32, 0, &t.noCertificate, ocNoSignerCertificate};
            break;
        case pc::kCryptEAsn1Eod:
        case pc::kCryptEAsn1BadTag:
            m = {22, 0, &t.badTag, ocBadSignature};
            break;
        default:
            break;
    }
    record->SetResultCode(m.resultCode);
    if (m.resultCode2 != 0) record->SetResultCode2(m.resultCode2);
    record->Diag().SetMessage(*m.message);
    return m.outcome;
}

CQRBCert* CQRBCryptManager3Doc::AddSigner(CCryptCertificate* certificate) {
    return static_cast<CQRBCert*>(signers_->AddContext(certificate->Context()));
}

int32_t CQRBCryptManager3Doc::h_checkSignatureChain(enSignType kind, CCheckResult* record, TDateTime start,
                                                    TDateTime end, CQRBCert* signer) {
    CQRBAppConfig::Trace(". h_checkSignatureChain(Cert)", signer->GetDisplayName());
    const int32_t r = h_checkChain(record, signer, start, end);
    if (r == ocRevokedInChain) return ocRevoked;
    if (r != 0) return r;
    win::SetLastError(0);
    if (kind == stPayerDeclaration) {
        if (IsKorvelTrusted(signer)) {
            record->SetTemplateArg(1, DateText(signer->NotBefore()));
            record->Info().CertSignerName = GetSignerName(signer);
            return ocKorvelTrusted;
        }
        record->SetResultCode(33);
        record->SetTemplateArg(2, signer->IssuerNameInfo()->CommonName());
        record->SetTemplateArg(1, DateText(signer->NotBefore()));
        record->Diag().SetMessage(Format(T().payerUntrusted, {signer->GetSubjectDN(), signer->IssuerDN()}));
        return ocUntrustedIssuer;
    }
    if (kind == stLurnDeclaration || kind == stLurnReceipt) {
        const bool root = IsIssuedByLurnRoot(signer) && IsLurnSpecialAllowed(signer);
        const bool listed = IsInInspectionList(signer);
        if (root || listed) {
            record->SetTemplateArg(4, DateText(signer->NotBefore()));
            return root ? ocLurnRoot : ocInspectionList;
        }
        record->SetResultCode(33);
        record->SetTemplateArg(3, signer->IssuerNameInfo()->CommonName());
        const std::string& format = kind == stLurnDeclaration ? T().lurnDeclarationUntrusted : T().lurnReceiptUntrusted;
        record->Diag().SetMessage(Format(format, {signer->GetSubjectDN(), signer->IssuerDN()}));
        return ocUntrustedIssuer;
    }
    return 0;
}

// ---- Trust rules -----------------------------------------------------------------------------

bool CQRBCryptManager3Doc::IsKorvelTrusted(CQRBCert* certificate) {
    CStrArray visited;
    return IsKorvelTrustedFrom(certificate, visited);
}

bool CQRBCryptManager3Doc::IsKorvelTrustedFrom(CQRBCert* certificate, CStrArray& visited) {
    // Each certificate is asked once: cross-certified authorities can link in a cycle.
    if (visited.IndexOfObject(certificate) >= 0) return false;
    visited.AddObject(std::string(), certificate);
    CQRBAppConfig* config = Config();
    for (int32_t i = 0; i < certificate->TrustedParentCount(); ++i)
        if (IsTrustedListedCertificate(config->KorvelRoots, certificate->TrustedParent(i))) return true;
    for (int32_t i = 0; i < certificate->TrustedParentCount(); ++i)
        if (IsKorvelTrustedFrom(certificate->TrustedParent(i), visited)) return true;
    return false;
}

bool CQRBCryptManager3Doc::IsIssuedByLurnRoot(CQRBCert* certificate) {
    for (int32_t i = 0; i < certificate->TrustedParentCount(); ++i)
        if (IsTrustedListedCertificate(Config()->LurnRoots, certificate->TrustedParent(i))) return true;
    return false;
}

bool CQRBCryptManager3Doc::IsLurnSpecialAllowed(CQRBCert* certificate) {
    CQRBAppConfig* config = Config();
    bool special = false;
    for (int32_t i = 0; i < certificate->TrustedParentCount() && !special; ++i)
        special = HasListedSerial(config->LurnSpecRoots, certificate->TrustedParent(i));
    if (!special) return true;
    bool listedParent = false;
    for (int32_t i = 0; i < certificate->TrustedParentCount() && !listedParent; ++i)
        listedParent = IsTrustedListedCertificate(config->LurnSpecRoots, certificate->TrustedParent(i));
    return listedParent && (IsInSha1List(certificate) || IsInInnList(certificate));
}

bool CQRBCryptManager3Doc::IsTrustedListedCertificate(CVarArray& roots, CQRBCert* certificate) {
    if (!IsListedRoot(roots, certificate) || !IsSoleClaimant(roots, certificate)) return false;
    CStrArray path;
    return ReachesTrustAnchor(certificate, path);
}

bool CQRBCryptManager3Doc::IsTrustAnchor(CQRBCert* certificate) {
    if (!certificate->SelfSigned) return false;
    CQRBAppConfig* config = Config();
    for (CVarArray* roots : {&config->LurnRoots, &config->KorvelRoots, &config->LurnSpecRoots})
        if (IsListedRoot(*roots, certificate) && IsSoleClaimant(*roots, certificate)) return true;
    return false;
}

bool CQRBCryptManager3Doc::ReachesTrustAnchor(CQRBCert* certificate, CStrArray& path) {
    if (IsTrustAnchor(certificate)) return true;
    if (certificate->SelfSigned || OnPath(path, certificate)) return false;
    PathGuard guard(path, certificate);
    for (int32_t i = 0; i < certificate->TrustedParentCount(); ++i)
        if (ReachesTrustAnchor(certificate->TrustedParent(i), path)) return true;
    return false;
}

bool CQRBCryptManager3Doc::IsSoleClaimant(CVarArray& roots, CQRBCert* certificate) {
    // Claimants of an entry are the loaded certificates that match it and stand
    // in the trust graph (self-signed or linked below a root); a look-alike that
    // links to nothing claims nothing. Two keys for one entry: trust neither.
    const std::string key = pc::CertPublicKeyDer(certificate->CertContext());
    for (int32_t i = 0; i < certificates_->Count(); ++i) {
        auto* other = static_cast<CQRBCert*>(certificates_->Item(i));
        if (other == certificate || !other->HasContext() || !(other->SelfSigned || other->Linked)) continue;
        if (other->SerialNumber() != certificate->SerialNumber() || !IsListedRoot(roots, other)) continue;
        if (pc::CertPublicKeyDer(other->CertContext()) == key) continue;
        const std::string entry = certificate->SerialNumber() + "=" + certificate->SubjectNameInfo()->CommonName();
        int32_t index = 0;
        if (!reportedClaims_.Find(entry, index)) {
            reportedClaims_.Add(entry);
            Config()->GetLog().WriteFmt(T().rootClaimedTwice,
                                        {certificate->SerialNumber(), certificate->SubjectNameInfo()->CommonName(),
                                         certificate->Thumbprint(), other->Thumbprint()});
        }
        return false;
    }
    return true;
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
    return InSortedList(list, subject->Inn()) || InSortedList(list, subject->InnLe());
}

std::string CQRBCryptManager3Doc::GetSignerName(CCryptCertificate* certificate) {
    CCryptNameInfo* subject = certificate->SubjectNameInfo();
    std::string name;
    if (Contains(certificate->Extensions()->Policies(), kSignerPolicy))
        name = TrimBlanks(subject->Surname() + " " + subject->GivenName());
    if (name.empty()) name = subject->CommonName();
    for (char& c : name)
        if (c == '#' || c == '_') c = ' ';
    return name;
}

// ---- Chain, validity and revocation checks ------------------------------------------------------

bool CQRBCryptManager3Doc::PeriodsOverlap(TDateTime low, TDateTime high, TDateTime start, TDateTime end) {
    return (start <= low && low <= end) || (low <= start && end <= high) || (start <= high && high <= end);
}

int32_t CQRBCryptManager3Doc::CheckPeriod(TDateTime from, TDateTime to, TDateTime start, TDateTime end) const {
    const double t = Config()->ExtraCountHours / 24.0;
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

bool CQRBCryptManager3Doc::HasValidTrustedPathFrom(CQRBCert* certificate, TDateTime start, TDateTime end,
                                                   CStrArray& path) {
    if (certificate->SelfSigned) return true;
    if (OnPath(path, certificate)) return false;  // a cycle of cross-certificates leads nowhere
    PathGuard guard(path, certificate);
    for (int32_t i = 0; i < certificate->TrustedParentCount(); ++i) {
        CQRBCert* parent = certificate->TrustedParent(i);
        if (PeriodsOverlap(parent->NotBefore(), parent->NotAfter(), start, end) &&
            HasValidTrustedPathFrom(parent, start, end, path))
            return true;
    }
    return false;
}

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
        if (!(signer->Linked && HasValidTrustedPath(signer, start, end))) {
            config->GetLog().WriteFmt(T().buildChainFailed, {signer->GetSubjectDN()});
            if (DownloadParents(record, signer)) {
                chainEngine_->ResetParents(signer);
                chainEngine_->ResetTrust(signer);
                chainEngine_->BuildParents(signer, true);
                chainEngine_->PropagateTrust();
                chainEngine_->LinkAny(signer);
                win::SetLastError(0);
            }
        }
    }
    if (!signer->Linked) {
        record->SetTemplateArg(13, signer->IssuerNameInfo()->CommonName());
        if (record->GetResultCode() == 0) {
            record->SetResultCode(35);
            record->Diag().SetMessage(Format(T().noChain, {signer->GetSubjectDN(), signer->IssuerDN()}) +
                                      FormatDownloadUrls(signer->Extensions()->CaIssuerUrls()));
        }
        return ocNoChain;
    }
    const TDateTime from = signer->NotBefore(), to = signer->NotAfter();
    const int32_t p = CheckPeriod(from, to, start, end);
    if (p == ppOutside || p == ppNearEnd) {
        record->SetTemplateArg(4, DateText(from));
        record->SetTemplateArg(1, DateText(from));
        record->SetTemplateArg(5, DateText(to));
        record->SetTemplateArg(6, DateText(to));
        record->SetResultCode(21);
        record->Diag().SetMessage(Format(p == ppOutside ? T().outsideValidity : T().nearValidityEnd,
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
    if (certificate->SelfSigned) return 0;
    if (certificate->CandidateCount() == 0)
        RaiseErrorFmt(T().noParents, {certificate->SerialNumber(), certificate->GetSubjectDN()});
    PathGuard guard(path, certificate);
    CQRBAppConfig* config = Config();
    const Texts& t = T();
    const std::string issuerName = certificate->IssuerNameInfo()->CommonName();

    // The list that counts is the one of the certificate's own issuer on a
    // trusted path (the key that signed the certificate); a candidate that was
    // never linked is asked only when there is no trusted parent at all, and
    // the walk below then ends without a path.
    CCryptChainCertificate* parent =
        certificate->TrustedParentCount() > 0 ? certificate->TrustedParent(0) : certificate->Candidate(0);
    CCryptCrl* list = parent->IssuedCrl;
    const TDateTime published = list != nullptr ? list->ThisUpdate() : 0;
    if (CheckPeriod(0, published, start, end) != ppInside && !config->StandAloneOperation) {
        if (!DownloadCrl(record, certificate)) {
            record->SetTemplateArg(2, issuerName);
            record->SetTemplateArg(3, issuerName);
            record->SetTemplateArg(12, list != nullptr ? DateTimeText(list->NextUpdate()) : t.noInformation);
            return ocNoCrl;
        }
        chainEngine_->ResetParents(certificate);
        chainEngine_->BuildParents(certificate, true);
        win::SetLastError(0);
        list = parent->IssuedCrl;
    }
    const std::string urls = FormatDownloadUrls(certificate->Extensions()->CrlDistributionUrls());
    if (list == nullptr) {
        record->SetTemplateArg(2, issuerName);
        record->SetTemplateArg(3, issuerName);
        record->SetTemplateArg(12, t.noInformation);
        record->SetResultCode(33);
        record->Diag().SetMessage(Format(t.noCrl, {certificate->IssuerDN(), urls}));
        return ocNoCrl;
    }
    const TDateTime nextUpdate = list->NextUpdate();
    const int32_t q = CheckPeriod(0, nextUpdate, start, end);
    if (q != ppInside) {
        record->SetTemplateArg(2, issuerName);
        record->SetTemplateArg(3, issuerName);
        record->SetTemplateArg(12, DateTimeText(nextUpdate));
        record->SetResultCode(33);
        if (q == ppOutside)
            record->Diag().SetMessage(Format(t.crlNotActual, {DateTimeText(nextUpdate), certificate->IssuerDN(),
                                                              DateTimeText(start), DateTimeText(end), urls}));
        else
            record->Diag().SetMessage(Format(t.nearCrlUpdate, {DateTimeText(start), DateTimeText(end),
                                                               DateTimeText(nextUpdate), certificate->IssuerDN(),
                                                               urls}));
        return ocCrlNotActual;
    }
    const TDateTime revoked = list->GetRevocationDate(certificate);
    if (revoked != 0) {
        const int32_t r = CheckPeriod(0, revoked, start, end);
        if (r != ppInside) {
            record->SetResultCode(21);
            record->SetTemplateArg(5, DateText(revoked));
            record->SetTemplateArg(6, DateText(revoked));
            if (r == ppOutside)
                record->Diag().SetMessage(Format(t.wasRevoked, {ShortDateText(start), ShortDateText(end),
                                                                certificate->GetSubjectDN(), ShortDateText(revoked)}));
            else
                record->Diag().SetMessage(Format(t.nearRevocation, {ShortDateText(start), ShortDateText(end),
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
        if (!PeriodsOverlap(trusted->NotBefore(), trusted->NotAfter(), start, end) ||
            !HasValidTrustedPathFrom(trusted, start, end, path))
            continue;
        walked = true;
        const int32_t r = CheckCrlFrom(record, trusted, start, end, path);
        const uint8_t main = record->GetMainResult();
        if (main == 2) return r;
        if (main == 3)
            outcome = r;
        else
            passed = true;
    }
    if (passed) {
        record->SetResultCode(11);
        record->Diag().Clear();
        return 0;
    }
    if (!walked) {
        record->SetResultCode(33);
        record->Diag().SetMessage(
            Format(t.noIssuerForPeriod, {certificate->IssuerDN(), ShortDateText(start), ShortDateText(end)}));
        return ocNoChain;
    }
    return outcome;
}

// ---- Loading -----------------------------------------------------------------------------------

bool CQRBCryptManager3Doc::IsLoaderRunning() const {
    std::lock_guard<std::mutex> lock(loaderLock_);
    return loader_ != nullptr;
}

void CQRBCryptManager3Doc::LoadStoreAsync() {
    WaitForLoader();
    isLoaded_.store(false);
    // Held while the thread starts: its end notice clears loader under the same
    // lock, so it cannot run before loader is set.
    std::lock_guard<std::mutex> lock(loaderLock_);
    loader_ = new CSimpleThread(
        0, [this](CSimpleThread* thread, int32_t) { LoaderBody(thread); },
        [this](CSimpleThread* thread) { OnLoaderTerminate(thread); });
}

void CQRBCryptManager3Doc::LoadStore() {
    WaitForLoader();
    isLoaded_.store(false);
    LoaderBody(nullptr);
}

void CQRBCryptManager3Doc::WaitForLoader() {
    CSimpleThread* thread = nullptr;
    {
        std::lock_guard<std::mutex> lock(loaderLock_);
        thread = loader_;
    }
    if (thread == nullptr) return;
    // The end notice may run here during the wait, and takes the lock itself.
    WaitAndFreeThread(thread);
    std::lock_guard<std::mutex> lock(loaderLock_);
    if (loader_ == thread) loader_ = nullptr;
}

void CQRBCryptManager3Doc::OnLoaderTerminate(CSimpleThread* sender) {
    {
        std::lock_guard<std::mutex> lock(loaderLock_);
        if (loader_ == sender) loader_ = nullptr;
    }
    if (std::exception_ptr fatal = sender->FatalException()) {
        try {
            std::rethrow_exception(fatal);
        } catch (const std::exception& e) {
            Config()->GetLog().WriteFmt(T().loaderFailed, {ExceptionMessage(e)});
        } catch (...) {
        }
    }
    if (destroying_.load()) return;
    if (OnStoreLoaded) OnStoreLoaded(this);
}

bool CQRBCryptManager3Doc::LoaderSleep(int32_t ms) {
    std::unique_lock<std::mutex> lock(sleepLock_);
    return sleepWake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopLoader_.load(); });
}

void CQRBCryptManager3Doc::LoaderBody(CSimpleThread* thread) {
    if (thread != nullptr && LoaderSleep(kLoaderDelayMs)) return;
    LoadFromFolders();
    if (StopRequested()) return;
    BuildChains();
    win::SetLastError(0);
    isLoaded_.store(true);
}

void CQRBCryptManager3Doc::LoadFromFolders() {
    // Signers keep links into the collections emptied here: drop them first.
    for (int32_t i = 0; i < signers_->Count(); ++i) {
        auto* signer = static_cast<CQRBCert*>(signers_->Item(i));
        CCryptChainEngine::ResetChainState(signer);
        CQRBChainEngine::ResetTrustState(signer);
    }
    certificates_->Clear();
    crls_->Clear();
    memoryStore_->Clear();
    reportedClaims_.Clear();
    if (Config()->UseLocalCrypt) AddSystemStores();
    LoadCacheFiles();
    memoryStore_->GetCertificates(certificates_.get());
    FilterCertificates(certificates_.get());
}

void CQRBCryptManager3Doc::LoadCacheFiles() {
    CLog& log = Config()->GetLog();
    log.Write(T().loading);
    const std::string folder = Config()->GetCacheDir();
    CStrArray files;
    CStrArray::ListFiles(folder, "*", &files);
    CStrArray folders;
    CStrArray::ListFolders(folder, &folders, true);
    for (int32_t i = 0; i < folders.Count(); ++i) CStrArray::ListFiles(folders.GetString(i), "*", &files);
    for (int32_t i = 0; i < files.Count() && !StopRequested(); ++i) {
        const std::string& path = files.GetString(i);
        const std::string name = path.substr(path.rfind('/') + 1);
        try {
            if (win::MatchesMask(name, "*.cer") || win::MatchesMask(name, "*.crt")) {
                log.WriteFmt(T().readingCertificate, {path});
                CCryptCertificate certificate;
                certificate.LoadFromFile(path);
                memoryStore_->AddCertificate(&certificate, false);
            } else if (win::MatchesMask(name, "*.crl")) {
                log.WriteFmt(T().readingCrl, {path});
                CCryptCrl crl;
                crl.LoadFromFile(path);
                memoryStore_->AddCrl(&crl, false);
            }
        } catch (const std::exception& e) {
            log.WriteFmt(T().importError, {ExceptionMessage(e)});
        }
    }
}

void CQRBCryptManager3Doc::AddSystemStores() {
    for (const char* name : {kStoreNameRoot, kStoreNameCA}) {
        CCryptSystemStore store;
        store.Open(false, name);
        AddStoreCertificates(&store);
        AddStoreCrls(&store);
    }
}

void CQRBCryptManager3Doc::AddStoreCertificates(CCryptStoreBase* store) {
    CCryptCollection found(&CCryptCertificate::ClassInfo);
    store->GetCertificates(&found);
    FilterCertificates(&found);
    for (int32_t i = 0; i < found.Count(); ++i)
        memoryStore_->AddCertificate(static_cast<CCryptCertificate*>(found.Item(i)), false);
}

void CQRBCryptManager3Doc::AddStoreCrls(CCryptStoreBase* store) {
    CCryptCollection found(&CCryptCrl::ClassInfo);
    store->GetCrls(&found);
    FilterCrls(&found);
    for (int32_t i = 0; i < found.Count(); ++i) memoryStore_->AddCrl(static_cast<CCryptCrl*>(found.Item(i)), false);
}

void CQRBCryptManager3Doc::FilterCertificates(CCryptCollection* collection) {
    for (int32_t i = collection->Count() - 1; i >= 0; --i)
        if (!IsAcceptedSignatureAlgorithm(static_cast<CCryptCertificate*>(collection->Item(i))->SignatureAlgorithm()))
            collection->Delete(i);
}

void CQRBCryptManager3Doc::FilterCrls(CCryptCollection* collection) {
    for (int32_t i = collection->Count() - 1; i >= 0; --i)
        if (!IsAcceptedSignatureAlgorithm(static_cast<CCryptCrl*>(collection->Item(i))->SignatureAlgorithm()))
            collection->Delete(i);
}

void CQRBCryptManager3Doc::BuildChains() {
    chainEngine_->BuildAllParents(true);
    chainEngine_->PropagateTrust();
}

bool CQRBCryptManager3Doc::IsAcceptedSignatureAlgorithm(const std::string& oid) {
    return oid == "1.2.643.2.2.3" || oid == "1.2.643.2.2.4" || oid == "1.2.643.7.1.1.3.2" ||
           oid == "1.2.643.7.1.1.3.3";
}

// ---- Downloads and imports -----------------------------------------------------------------------

bool CQRBCryptManager3Doc::DownloadParents(CCheckResult* record, CCryptCertificate* certificate) {
    // Addresses and thumbprints fetched in this call: cross-certified
    // authorities lead back to a certificate already fetched, and the walk ends
    // there instead of going round for ever.
    CStrArray fetched;
    fetched.SetSortMode(CStrArray::smString);
    return DownloadParentsStep(record, certificate, fetched);
}

bool CQRBCryptManager3Doc::DownloadParentsStep(CCheckResult* record, CCryptCertificate* certificate,
                                               CStrArray& fetched) {
    const Texts& t = T();
    CQRBAppConfig* config = Config();
    CLog& log = config->GetLog();
    log.WriteFmt(t.downloadingParent, {certificate->IssuerDN(), certificate->SubjectDN()});
    CStrArray* addresses = certificate->Extensions()->CaIssuerUrls();
    if (addresses->Count() == 0) {
        record->SetResultCode(35);
        record->Diag().SetMessage(Format(t.noCaIssuers, {certificate->SubjectDN(), certificate->IssuerDN()}));
        return false;
    }
    for (int32_t i = 0; i < addresses->Count(); ++i) {
        const std::string url = config->MapDownloadUrl(addresses->GetString(i));
        int32_t index = 0;
        if (failedUrls_->Find(url, index)) continue;
        if (fetched.Find(url, index)) {
            log.WriteFmt(t.alreadyFetched, {url});
            return false;
        }
        fetched.Add(url);
        log.WriteFmt(t.downloading, {url});
        std::string body;
        try {
            body = client_->Get(url);
        } catch (const std::exception& e) {
            failedUrls_->Add(url);
            record->SetResultCode(35);
            record->Diag().SetMessage(Format(t.certDownloadFailed, {FormatDownloadUrls(addresses)}));
            log.WriteFmt(t.downloadFailedLog, {ExceptionMessage(e)});
            continue;
        }
        auto downloaded = std::make_unique<CCryptCertificate>();
        try {
            downloaded->LoadFromText(body);
        } catch (const std::exception& e) {
            failedUrls_->Add(url);
            record->SetResultCode(35);
            record->Diag().SetMessage(Format(t.notCertificate, {url}));
            log.WriteFmt(t.notCertificateLog, {ExceptionMessage(e)});
            continue;
        }
        win::SetLastError(0);
        // A name alone proves nothing: the issuer is the one whose key verifies
        // the certificate.
        if (downloaded->SubjectDN() != certificate->IssuerDN() ||
            !pc::CertVerifySignedBy(certificate->CertContext(), downloaded->CertContext())) {
            win::SetLastError(0);
            record->SetResultCode(35);
            record->Diag().SetMessage(Format(t.notParent, {url, downloaded->SubjectDN()}));
            log.WriteFmt(t.notParentLog, {downloaded->SubjectDN()});
            continue;
        }
        record->SetResultCode(0);
        const std::string thumbprint = downloaded->Thumbprint();
        if (fetched.Find(thumbprint, index)) {
            log.WriteFmt(t.alreadyFetched, {downloaded->SubjectDN()});
            return false;
        }
        fetched.Add(thumbprint);
        // The issuer just fetched is loaded already and linked up to an anchor:
        // the chain above is known, so the walk ends here (a cached root thus
        // ends it without being reported as one to install by hand).
        if (CQRBCert* known = FindCertificateByThumbprint(thumbprint); known != nullptr && known->Linked) return false;
        if (downloaded->SubjectDN() == downloaded->IssuerDN()) {
            record->SetResultCode(35);
            record->SetResultCode2(304);
            record->SetTemplateArg(13, downloaded->SubjectNameInfo()->CommonName());
            record->Diag().SetMessage(Format(t.rootManually, {downloaded->SubjectDN(), FormatDownloadUrls(addresses)}));
            log.Write(t.chainEnd);
            return false;
        }
        const bool installed = fileStore_->InstallCertificate(downloaded.get(), false);
        if (installed) memoryStore_->AddCertificate(downloaded.get(), false);
        win::SetLastError(0);  // the cache's file tests leave "not found" behind
        const bool above = DownloadParentsStep(record, downloaded.get(), fetched);
        return installed || above;
    }
    if (record->GetResultCode() == 0) {
        record->SetResultCode(35);
        record->Diag().SetMessage(t.unknownCertDownloadError);
    }
    return false;
}

bool CQRBCryptManager3Doc::DownloadCrl(CCheckResult* record, CCryptCertificate* certificate) {
    const Texts& t = T();
    CQRBAppConfig* config = Config();
    CLog& log = config->GetLog();
    log.WriteFmt(t.downloadingCrl, {certificate->IssuerDN()});
    CStrArray* addresses = certificate->Extensions()->CrlDistributionUrls();
    if (addresses->Count() == 0) {
        record->SetResultCode(34);
        record->Diag().SetMessage(Format(t.noCrlPoint, {certificate->SubjectDN()}));
        return false;
    }
    for (int32_t i = 0; i < addresses->Count(); ++i) {
        const std::string url = config->MapDownloadUrl(addresses->GetString(i));
        int32_t index = 0;
        if (failedUrls_->Find(url, index)) continue;
        log.WriteFmt(t.downloading, {url});
        std::string body;
        try {
            body = client_->Get(url);
        } catch (const std::exception& e) {
            failedUrls_->Add(url);
            record->SetResultCode(35);
            record->Diag().SetMessage(Format(t.crlDownloadFailed, {FormatDownloadUrls(addresses)}));
            log.WriteFmt(t.downloadFailedLog, {ExceptionMessage(e)});
            continue;
        }
        CCryptCrl crl;
        std::string refusal;
        CQRBCert* issuer = nullptr;
        try {
            crl.LoadFromText(body);
            // Only a list signed by the certificate's own issuer on a trusted
            // path may be used, or replace what the cache holds.
            issuer = TrustedIssuerOfList(certificate, &crl);
            if (issuer == nullptr) refusal = Format(t.crlNotSigned, {certificate->IssuerDN()});
        } catch (const std::exception& e) {
            refusal = ExceptionMessage(e);
        }
        if (!refusal.empty()) {
            win::SetLastError(0);  // the failed signature check is said by the text itself
            failedUrls_->Add(url);
            record->SetResultCode(35);
            record->Diag().SetMessage(Format(t.notCrl, {url}));
            log.WriteFmt(t.notCrlLog, {refusal});
            continue;
        }
        win::SetLastError(0);
        record->SetResultCode(0);
        if (fileStore_->InstallCrl(&crl, issuer)) memoryStore_->AddCrl(&crl, false);
        return true;
    }
    if (record->GetResultCode() == 0) {
        record->SetResultCode(34);
        record->Diag().SetMessage(t.unknownCrlDownloadError);
    }
    return false;
}

void CQRBCryptManager3Doc::ImportCertificateFile(const std::string& path) {
    CCryptCertificate loaded;
    loaded.LoadFromFile(path);
    // The collection's item must carry the store's own context: issuer searches
    // find items by that very context.
    pc::CertContext* stored = nullptr;
    if (!pc::StoreAddCertificate(memoryStore_->StoreContext(), loaded.CertContext(), pc::AddDisposition::kUseExisting,
                                 &stored))
        platform::RaiseLastOSError();
    pc::CertRef storedRef(stored);
    auto* certificate = static_cast<CQRBCert*>(certificates_->AddContext(stored));
    chainEngine_->BuildParents(certificate, true);
    chainEngine_->LinkAny(certificate);
    chainEngine_->PropagateTrust();
    chainEngine_->ResetTrust(certificate);
    chainEngine_->PropagateTrust();
}

void CQRBCryptManager3Doc::ImportCrlFile(const std::string& path) {
    CCryptCrl loaded;
    loaded.LoadFromFile(path);
    pc::CrlContext* stored = nullptr;
    if (!pc::StoreAddCrl(memoryStore_->StoreContext(), loaded.CrlContext(), pc::AddDisposition::kAlways, &stored))
        platform::RaiseLastOSError();
    pc::CrlRef storedRef(stored);
    fileStore_->InstallCrl(&loaded, FindListIssuer(&loaded));
    crls_->AddContext(stored);
}

CQRBCert* CQRBCryptManager3Doc::FindListIssuer(CCryptCrl* crl) {
    for (int32_t i = 0; i < certificates_->Count(); ++i) {
        auto* issuer = static_cast<CQRBCert*>(certificates_->Item(i));
        CStrArray path;
        if (issuer->HasContext() && SignedTheList(issuer, crl) && HasRootPathFrom(issuer, path)) return issuer;
    }
    return nullptr;
}

CQRBCert* CQRBCryptManager3Doc::TrustedIssuerOfList(CCryptCertificate* certificate, CCryptCrl* crl) {
    // Only a certificate of the trust graph has trusted parents to ask.
    if (!certificate->ClassType()->InheritsFrom(&CQRBCert::ClassInfo)) return nullptr;
    auto* linked = static_cast<CQRBCert*>(certificate);
    for (int32_t i = 0; i < linked->TrustedParentCount(); ++i) {
        CQRBCert* issuer = linked->TrustedParent(i);
        CStrArray path;
        PathGuard guard(path, linked);
        if (SignedTheList(issuer, crl) && HasRootPathFrom(issuer, path)) return issuer;
    }
    return nullptr;
}

bool CQRBCryptManager3Doc::HasRootPathFrom(CQRBCert* certificate, CStrArray& path) {
    if (certificate->SelfSigned) return true;
    if (OnPath(path, certificate)) return false;
    PathGuard guard(path, certificate);
    for (int32_t i = 0; i < certificate->TrustedParentCount(); ++i)
        if (HasRootPathFrom(certificate->TrustedParent(i), path)) return true;
    return false;
}

CQRBCert* CQRBCryptManager3Doc::FindCertificateByThumbprint(const std::string& thumbprint) {
    for (int32_t i = 0; i < certificates_->Count(); ++i) {
        auto* certificate = static_cast<CQRBCert*>(certificates_->Item(i));
        if (certificate->HasContext() && certificate->Thumbprint() == thumbprint) return certificate;
    }
    return nullptr;
}
