// What the signature verifier's source files share: its texts (code page 1251)
// and the small helpers of its walks and messages. Private to the verifier.
#pragma once

#include <cstdint>
#include <string>

#include "Velt.Sys.Rtl/StrArray.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "Velt.Sys.Rtl/VarArray.h"
#include "engine/crypt/QRBChainEngine.h"
#include "engine/crypt/QRBCryptFileStore.h"
#include "platform/crypt/Objects.h"
#include "platform/text/CodePage.h"
#include "platform/text/Cp1251Literal.h"

namespace verifier_internal {

namespace pc = platform::crypt;
namespace win = platform::win;

// The verifier's texts (code page 1251).
namespace texts {

using namespace platform::text::literals;

// Kinds of signature.
inline constexpr auto kindPayer = "Подпись налогоплательщика под декларацией"_cp;
inline constexpr auto kindLurnDeclaration = "Подпись налогового органа под декларацией"_cp;
inline constexpr auto kindLurnReceipt = "Подпись налогового органа под квитанцией"_cp;
// The check.
inline constexpr auto badPeriod = "Неверное время подписания"_cp;
inline constexpr auto badSignature = "Ошибка при проверке подписи"_cp;
inline constexpr auto badAlgorithm = "Ошибка при проверке подписи: ошибка алгоритма"_cp;
inline constexpr auto noCertificate = "Ошибка при проверке подписи: невозможно выделить сертификат из подписи"_cp;
inline constexpr auto badTag = "Неверное значение тега ASN1"_cp;
inline constexpr auto payerUntrusted =
    "Сертификат подписи плательщика [%s] под декларацией выдан УЦ, не входящим в сеть доверенных УЦ ЛУРН "
    "России: [%s]"_cp;
inline constexpr auto lurnDeclarationUntrusted = "Сертификат подписи налогового органа под декларацией [%s] выдан не УЦ ЛУРН России: [%s]"_cp;
inline constexpr auto lurnReceiptUntrusted =
    "Сертификат подписи налогового органа под квитанцией о приёме [%s] выдан не УЦ ЛУРН России: [%s]"_cp;
// The leading full stop makes this a tail for another sentence. Messages that end in a bare %s,
// without brackets, have room for such a tail.
inline constexpr auto downloadUrls = ". Url для скачивания: [%s]"_cp;
// Chain and revocation checks.
inline constexpr auto buildChainFailed =
    "Не удалось построить цепочку для сертификата: [%s]. Пробуем скачать необходимые сертификаты"_cp;
// Four values in fixed order: start and end of the signing period, then start and end of the
// certificate's validity. The next text takes the same four.
inline constexpr auto outsideValidity = "Период подписи [%s;%s] вне срока действия сертификата [%s - %s]"_cp;
inline constexpr auto nearValidityEnd =
    "Период подписи [%s;%s] недопустимо близок к окончанию срока действия сертификата [%s - %s]"_cp;
inline constexpr auto noChain = "Не удалось построить цепочку для сертификата [%s]. УЦ: [%s]"_cp;
inline constexpr auto noParents = "Нет родительских сертификатов у сертификата [%s] [%s]"_cp;
inline constexpr auto noInformation = "[нет информации]"_cp;
inline constexpr auto noCrl = "Не найден список отозванных сертификатов для УЦ [%s]%s"_cp;
inline constexpr auto crlNotActual =
    "Нет актуального списка отозванных сертификатов [%s] для УЦ [%s] на период [%s;%s]%s"_cp;
inline constexpr auto nearCrlUpdate =
    "Период подписи [%s;%s] недопустимо близок к сроку действия списка отозванных сертификатов [%s] для УЦ "
    "[%s]%s"_cp;
inline constexpr auto wasRevoked = "На период подписания [%s;%s] сертификат [%s] был отозван [%s]"_cp;
inline constexpr auto nearRevocation = "Период подписи [%s;%s] недопустимо близок к дате отзыва сертификата [%s]: [%s]"_cp;
inline constexpr auto noIssuerForPeriod = "Не найден сертификат УЦ [%s], действующий на период [%s;%s]"_cp;
// Loading.
inline constexpr auto loading = "Загрузка сертификатов и списков отозванных в память"_cp;
inline constexpr auto readingCertificate = "Считывание в хранилище файла с сертификатом: [%s]"_cp;
// Takes the file path or the address, the actual size and the limit. Both the cache loader and the
// parent download raise it.
inline constexpr auto certificateTooLarge = "Файл [%s] слишком велик для сертификата: %s байт, допустимо не более %s байт"_cp;
inline constexpr auto readingCrl = "Считывание в хранилище списка отозванных сертификатов: [%s]"_cp;
// Concerns a single cache file, after which loading goes on. The next text is for an exception
// that ended the whole loader thread.
inline constexpr auto importError = "Ошибка при импорте: [%s]"_cp;
inline constexpr auto loaderFailed = "Ошибка при загрузке хранилища: [%s]"_cp;
// Downloads.
inline constexpr auto downloadingParent = "Скачиваем родительский сертификат [%s] для [%s]"_cp;
// First the certificate that lacks the address, then its issuer. During a climb the first one may
// itself be an authority's certificate, although the text speaks of the signer.
inline constexpr auto noCaIssuers =
    "В сертификате подписанта [%s] отсутствует точка распространения сертификата УЦ [%s]"_cp;
inline constexpr auto downloading = "Скачивание: [%s]"_cp;
// The closing %s takes the output of FormatDownloadUrls, so it has no brackets of its own.
inline constexpr auto certDownloadFailed = "Не удалось скачать сертификат%s"_cp;
// For the log, with the exception's message. The record gets the caller's text with the addresses
// instead.
inline constexpr auto downloadFailedLog = "Не удалось скачать: [%s]"_cp;
// A pair: this text goes to the record and names the address, the next goes to the log and gives
// the reason.
inline constexpr auto notCertificate = "По ссылке [%s] не сертификат"_cp;
inline constexpr auto notCertificateLog = "По ссылке не сертификат: [%s]"_cp;
// The second value is the subject of the certificate that was found at the address, not the issuer
// that was expected.
inline constexpr auto notParent = "По ссылке [%s] не родительский сертификат: [%s]"_cp;
inline constexpr auto notParentLog = "По ссылке не родительский сертификат: [%s]"_cp;
inline constexpr auto rootManually = "Корневой сертификат [%s] необходимо установить вручную%s"_cp;
inline constexpr auto chainEnd = "Дошли до конца цепочки"_cp;
// Filled either with an address or with a subject name, depending on which of the two repeated
// during the climb.
inline constexpr auto alreadyFetched = "Уже скачано при подъёме по цепочке: [%s]"_cp;
// Used when no address left a reason, for instance when all of them had failed earlier and were
// skipped.
inline constexpr auto unknownCertDownloadError = "Неизвестная ошибка при скачивании сертификата УЦ"_cp;
inline constexpr auto downloadingCrl = "Скачиваем CRL для [%s]"_cp;
inline constexpr auto noCrlPoint =
    "В сертификате подписанта [%s] не указана точка распространения списка отозванных сертификатов"_cp;
inline constexpr auto crlDownloadFailed = "Не удалось скачать список отозванных сертификатов%s"_cp;
// Also reported for a readable list that no trusted issuer signed; the log line that goes with it
// tells the two cases apart.
inline constexpr auto notCrl = "По ссылке [%s] не список отозванных сертификатов"_cp;
inline constexpr auto notCrlLog = "По ссылке не CRL: [%s]"_cp;
// Not written by itself: it becomes the reason inside notCrlLog.
inline constexpr auto crlNotSigned = "Список не подписан сертификатом УЦ [%s]"_cp;
// Serial number and common name of the entry, then the thumbprints of the certificate being asked
// about and of its rival.
inline constexpr auto rootClaimedTwice =
    "Доверенный корень [%s=%s] заявлен двумя разными ключами: [%s] и [%s]. Ни один из них не считается "
    "доверенным"_cp;
inline constexpr auto unknownCrlDownloadError = "Неизвестная ошибка при скачивании списка отозванных сертификатов"_cp;
}  // namespace texts


// GetSignerName looks for this policy in a certificate; where it is present, the name is put
// together from surname and given name.
inline constexpr const char* kSignerPolicy = "1.2.643.100.113.1";

// The three text helpers below all split a date through this call, so they agree on its day and
// time.
inline win::LocalTime Fields(TDateTime date) { return CryptDateToFields(date); }
// "dd.mm.yyyy" with the Russian settings (template arguments).
inline std::string DateText(TDateTime date) { return FormatDateTime("dd.mm.yyyy", Fields(date), RussianFormat); }
// The user's short date format.
inline std::string ShortDateText(TDateTime date) { return FormatDateTime(RussianFormat.shortDateFormat, Fields(date)); }
// The default date-time format: short date and long time, the time left out at midnight.
inline std::string DateTimeText(TDateTime date) { return DateTimeToStr(Fields(date)); }

// Cuts all bytes up to the space at both ends, so tabs and line ends go too. The cast to unsigned
// char matters for code page 1251: a Cyrillic letter such as 0xC0 is -64 as a signed char and
// would be cut as a blank.
inline std::string TrimBlanks(const std::string& text) {
    // The text kept is the half-open range from..to. For "  ab " the size is 5, from stops at 2
    // and to at 4, which leaves "ab". For blanks alone both end at the size and the result is
    // empty.
    size_t from = 0, to = text.size();
    while (from < to && static_cast<unsigned char>(text[from]) <= ' ') ++from;
    while (to > from && static_cast<unsigned char>(text[to - 1]) <= ' ') --to;
    return text.substr(from, to - from);
}

// Compares entry by entry, so the list need not be sorted, unlike the one given to InSortedList.
inline bool Contains(CStrArray* list, const std::string& text) {
    for (int32_t i = 0; i < list->Count(); ++i)
        if (list->GetString(i) == text) return true;
    return false;
}

// The entry of a root list whose key is the certificate's serial number and
// whose value is exactly its subject common name.
inline bool IsListedRoot(CVarArray& roots, CCryptCertificate* certificate) {
    // Serial numbers are unique only within one issuer, so the name has to match as well. Neither
    // of them proves the key: a match means "listed", and IsTrustedListedCertificate adds the
    // tests that make it trusted.
    int32_t index = 0;
    if (!roots.Find(certificate->SerialNumber(), index)) return false;
    return roots.GetValue(index).ToString() == certificate->SubjectNameInfo()->CommonName();
}

// Weaker than IsListedRoot, as the name is not compared. IsLurnSpecialAllowed uses it to decide
// whether its extra conditions apply, so a match here makes the check stricter.
inline bool HasListedSerial(CVarArray& roots, CCryptCertificate* certificate) {
    int32_t index = 0;
    return roots.Find(certificate->SerialNumber(), index);
}

// An empty text never counts as listed, so a certificate that lacks the attribute cannot match an
// empty entry. The list must be in the order Find expects.
inline bool InSortedList(CStrArray& list, const std::string& text) {
    int32_t index = 0;
    return !text.empty() && list.Find(text, index);
}

// A path of certificates being walked: cut a cycle of cross-certified authorities.
struct PathGuard {
    // A reference: the list must outlive the guard.
    CStrArray& path;
    // Only the object pointer matters, as OnPath searches by it; the string stays empty.
    explicit PathGuard(CStrArray& p, CQRBCert* certificate) : path(p) { path.AddObject(std::string(), certificate); }
    // Removes the last entry, whichever it is, so guards on one list must end in reverse order of
    // creation, as nested scopes do. The list then holds just the current branch, also after an
    // early return or an exception.
    ~PathGuard() { path.Delete(path.Count() - 1); }
};

// Compares pointers: two objects for the same certificate count as different.
inline bool OnPath(CStrArray& path, CQRBCert* certificate) { return path.IndexOfObject(certificate) >= 0; }

// A trusted parent that may sign lists and whose key signed the list under its name.
inline bool SignedTheList(CQRBCert* issuer, CCryptCrl* crl) {
    // The signature is verified last, after the cheaper tests of permitted use and name. Names are
    // compared in encoded form, so equal text in another encoding does not match. Whether the
    // issuer itself is trusted is not tested here; the callers add HasRootPathFrom.
    return pc::CertCanIssue(issuer->CertContext(), pc::IssuerUse::kCrls) &&
           pc::CrlIssuerNameDer(crl->CrlContext()) == pc::CertSubjectNameDer(issuer->CertContext()) &&
           pc::CrlVerifySignedBy(crl->CrlContext(), issuer->CertContext());
}

}  // namespace verifier_internal
