// What the signature verifier's source files share: its texts (code page 1251)
// and the small helpers of its walks and messages. Private to the verifier.
#pragma once

#include <string>

#include "Velt.Sys.Rtl/StrArray.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "Velt.Sys.Rtl/VarArray.h"
#include "engine/crypt/QRBChainEngine.h"
#include "platform/crypt/Objects.h"
#include "platform/text/CodePage.h"

namespace verifier_internal {

namespace pc = platform::crypt;
namespace win = platform::win;
using platform::text::Utf8ToCp1251;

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

const Texts& T();

inline constexpr const char* kSignerPolicy = "1.2.643.100.113.1";

inline win::LocalTime Fields(TDateTime date) { return CryptDateToFields(date); }
// "dd.mm.yyyy" with the Russian settings (template arguments).
inline std::string DateText(TDateTime date) { return FormatDateTime("dd.mm.yyyy", Fields(date), RussianFormat); }
// The user's short date format.
inline std::string ShortDateText(TDateTime date) { return FormatDateTime(RussianFormat.shortDateFormat, Fields(date)); }
// The default date-time format: short date and long time, the time left out at midnight.
inline std::string DateTimeText(TDateTime date) { return DateTimeToStr(Fields(date)); }

inline std::string TrimBlanks(const std::string& text) {
    size_t from = 0, to = text.size();
    while (from < to && static_cast<unsigned char>(text[from]) <= ' ') ++from;
    while (to > from && static_cast<unsigned char>(text[to - 1]) <= ' ') --to;
    return text.substr(from, to - from);
}

inline bool Contains(CStrArray* list, const std::string& text) {
    for (int32_t i = 0; i < list->Count(); ++i)
        if (list->GetString(i) == text) return true;
    return false;
}

// The entry of a root list whose key is the certificate's serial number and
// whose value is exactly its subject common name.
inline bool IsListedRoot(CVarArray& roots, CCryptCertificate* certificate) {
    int32_t index = 0;
    if (!roots.Find(certificate->SerialNumber(), index)) return false;
    return roots.GetValue(index).ToString() == certificate->SubjectNameInfo()->CommonName();
}

inline bool HasListedSerial(CVarArray& roots, CCryptCertificate* certificate) {
    int32_t index = 0;
    return roots.Find(certificate->SerialNumber(), index);
}

inline bool InSortedList(CStrArray& list, const std::string& text) {
    int32_t index = 0;
    return !text.empty() && list.Find(text, index);
}

// A path of certificates being walked: cut a cycle of cross-certified authorities.
struct PathGuard {
    CStrArray& path;
    explicit PathGuard(CStrArray& p, CQRBCert* certificate) : path(p) { path.AddObject(std::string(), certificate); }
    ~PathGuard() { path.Delete(path.Count() - 1); }
};

inline bool OnPath(CStrArray& path, CQRBCert* certificate) { return path.IndexOfObject(certificate) >= 0; }

// A trusted parent that may sign lists and whose key signed the list under its name.
inline bool SignedTheList(CQRBCert* issuer, CCryptCrl* crl) {
    return pc::CertCanIssue(issuer->CertContext(), pc::IssuerUse::kCrls) &&
           pc::CrlIssuerNameDer(crl->CrlContext()) == pc::CertSubjectNameDer(issuer->CertContext()) &&
           pc::CrlVerifySignedBy(crl->CrlContext(), issuer->CertContext());
}

}  // namespace verifier_internal
