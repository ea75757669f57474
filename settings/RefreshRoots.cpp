#include "settings/RefreshRoots.h"

#include "platform/text/Cp1251Literal.h"
#include "platform/text/Format.h"

using namespace platform::text::literals;

std::string RootQuestionText(const RRootCandidate& root) {
    const platform::crypt::CertFieldTexts& f = root.Fields;
    return platform::text::Format(
        "Получен корневой сертификат, которого нет в хранилище сертификатов:\r\n\r\n"
        "Кому выдан: %s\r\n"
        "Кем выдан: %s\r\n"
        "Серийный номер: %s\r\n"
        "Действителен: с %s по %s (UTC)\r\n"
        "Отпечаток SHA-1: %s\r\n"
        "Отпечаток SHA-256: %s\r\n\r\n"
        "Сверьте отпечаток с отпечатком, который опубликовал удостоверяющий центр. "
        "Документы, подписанные под этим сертификатом, будут признаваться подлинными. "
        "Если отпечатки не совпадают, не устанавливайте сертификат.\r\n\r\n"
        "Установить корневой сертификат?"_cp,
        {f.subject, f.issuer, f.serial, f.notBefore, f.notAfter, f.sha1, f.sha256});
}

std::string RootQuestionCaption() { return "Установка корневого сертификата"_cp; }
