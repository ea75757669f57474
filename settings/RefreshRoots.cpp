/*
 * Builds the question an operator answers before a new root certificate is cached. The
 * certificate's free-text fields are escaped and bounded first, then set into separate paragraphs,
 * which can be used one by one or joined into a single text.
 */
#include "settings/RefreshRoots.h"

#include "platform/text/CodePage.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/text/Format.h"

using namespace platform::text::literals;

namespace {

// The most characters an outside value takes in the question, the ellipsis included.
constexpr size_t kQuestionValueMax = 200;

// An outside value for the question: escaped, and cut with "…" when longer
// than the limit (never inside an escape).
std::string QuestionValue(const std::string& value) {
    // The length is measured after escaping, because an escape can make one byte several
    // characters long.
    const std::string escaped = platform::text::EscapeControls(value);
    if (escaped.size() <= kQuestionValueMax) return escaped;
    std::string cut;
    for (const char c : value) {
        const std::string piece = platform::text::EscapeControls(std::string_view(&c, 1));
        // One place is kept for the ellipsis, a single byte in code page 1251: at most 199
        // characters plus it give 200. With 197 taken, a four-character piece would make 201, so
        // the loop ends there.
        if (cut.size() + piece.size() > kQuestionValueMax - 1) break;
        cut += piece;
    }
    return cut + "…"_cp.Str();
}

}  // namespace

RRootQuestion RootQuestionParagraphs(const RRootCandidate& root) {
    const platform::crypt::CertFieldTexts& f = root.Fields;
    RRootQuestion question;
    question.Lead = "Получен корневой сертификат, которого нет в хранилище сертификатов:"_cp;
    // The thumbprints go in whole, since a shortened one could not be compared.
    question.Thumbprints = platform::text::Format("Отпечаток SHA-1: %s\r\nОтпечаток SHA-256: %s"_cp, {f.sha1, f.sha256});
    question.Certificate = platform::text::Format(
        "Кому выдан: %s\r\n"
        "Кем выдан: %s\r\n"
        "Серийный номер: %s\r\n"
        "Действителен: с %s по %s (UTC)"_cp,
        {QuestionValue(f.subject), QuestionValue(f.issuer), QuestionValue(f.serial), f.notBefore, f.notAfter});
    question.Advice =
        "Сверьте отпечаток с отпечатком, который опубликовал удостоверяющий центр. "
        "Документы, подписанные под этим сертификатом, будут признаваться подлинными. "
        "Если отпечатки не совпадают, не устанавливайте сертификат.\r\n\r\n"
        "Установить корневой сертификат?"_cp;
    return question;
}

std::string RootQuestionText(const RRootCandidate& root) {
    const RRootQuestion q = RootQuestionParagraphs(root);
    return q.Lead + "\r\n\r\n" + q.Thumbprints + "\r\n\r\n" + q.Certificate + "\r\n\r\n" + q.Advice;
}

std::string RootQuestionCaption() { return "Установка корневого сертификата"_cp; }
