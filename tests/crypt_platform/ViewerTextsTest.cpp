// The texts a certificate viewer shows: extensions of the test PKI's
// certificates decoded, algorithm names, name lines and purposes.
#include <gtest/gtest.h>

#include <string>

#include "crypt_platform/TestPki.h"
#include "platform/crypt/Objects.h"
#include "platform/crypt/ViewerTexts.h"
#include "platform/text/CodePage.h"

namespace pc = platform::crypt;
using testpki::Cert;

namespace {

std::string U(const std::string& cp1251) { return platform::text::Cp1251ToUtf8(cp1251); }

const pc::Extension* Find(const std::vector<pc::Extension>& extensions, const std::string& oid) {
    for (const pc::Extension& extension : extensions)
        if (extension.oid == oid) return &extension;
    return nullptr;
}

struct ExtensionCase {
    const char* certificate;
    const char* oid;
    const char* text;  // UTF-8, lines joined with CR LF
};

const ExtensionCase kCases[] = {
    {"signer", "2.5.29.15", "Цифровая подпись, Неотрекаемость (c0)"},
    {"root_a", "2.5.29.15", "Подписывание сертификатов, Подписывание списка отзыва (CRL) (06)"},
    {"no_keyid", "2.5.29.15", "Цифровая подпись (80)"},
    {"ca1", "2.5.29.19", "Тип субъекта=ЦС\r\nОграничение на длину пути=Отсутствует"},
    {"signer", "2.5.29.19", "Тип субъекта=Конечный субъект\r\nОграничение на длину пути=Отсутствует"},
    {"signer", "2.5.29.37", "Защищенная электронная почта (1.3.6.1.5.5.7.3.4)"},
    {"signer", "2.5.29.32",
     "[1] Идентификатор политики=1.2.643.100.113.1\r\n[2] Идентификатор политики=1.2.643.100.113.2"},
    {"ca1", "2.5.29.31", "[1] URL=http://pki.test.invalid/crl/root_a.crl"},
    {"signer", "2.5.29.31",
     "[1] URL=http://pki.test.invalid/crl/ca1.crl, Имя RFC822=crl@pki.test.invalid, "
     "URL=http://pki.test.invalid/crl/ca1-2.crl\r\n[2] URL=http://pki.test.invalid/crl/ca1-mirror.crl"},
    {"ca1", "1.3.6.1.5.5.7.1.1",
     "Поставщик центра сертификации (1.3.6.1.5.5.7.48.2): URL=http://pki.test.invalid/crt/root_a.crt"},
    {"ocsp_only", "1.3.6.1.5.5.7.1.1",
     "Протокол OCSP (1.3.6.1.5.5.7.48.1): URL=http://pki.test.invalid/ocsp\r\n"
     "Протокол OCSP (1.3.6.1.5.5.7.48.1): URL=http://pki.test.invalid/ocsp2"},
};

}  // namespace

TEST(ViewerTexts, ExtensionsOfTheTestPki) {
    for (const ExtensionCase& c : kCases) {
        SCOPED_TRACE(std::string(c.certificate) + " " + c.oid);
        const std::vector<pc::Extension> extensions = pc::CertExtensions(Cert(c.certificate).get());
        const pc::Extension* extension = Find(extensions, c.oid);
        ASSERT_NE(extension, nullptr);
        EXPECT_EQ(U(pc::ExtensionDisplayText(*extension)), c.text);
    }
}

// Every kind of general name carries its Russian label; kinds without one show
// their bare text.
TEST(ViewerTexts, GeneralNamesCarryTheLabelsOfTheirKinds) {
    struct Case {
        int choice;
        const char* text;
        const char* shown;  // UTF-8
    };
    const Case cases[] = {
        {2, "crl@pki.test.invalid", "Имя RFC822=crl@pki.test.invalid"},
        {3, "pki.test.invalid", "DNS-имя=pki.test.invalid"},
        {5, "C=RU, O=Test PKI, CN=Test CA 1", "Адрес каталога=C=RU, O=Test PKI, CN=Test CA 1"},
        {7, "http://pki.test.invalid/crl/ca1.crl", "URL=http://pki.test.invalid/crl/ca1.crl"},
        {9, "1.2.643.100.113.1", "Зарегистрированный идентификатор=1.2.643.100.113.1"},
        {8, "7F000001", "7F000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        EXPECT_EQ(U(pc::GeneralNameDisplayText(pc::GeneralName{c.choice, c.text})), c.shown);
    }
}

TEST(ViewerTexts, KeyIdentifiersInHexadecimal) {
    const std::vector<pc::Extension> ca1 = pc::CertExtensions(Cert("ca1").get());
    const std::vector<pc::Extension> signer = pc::CertExtensions(Cert("signer").get());
    std::string subjectKeyId;
    ASSERT_TRUE(pc::DecodeSubjectKeyId(Find(ca1, "2.5.29.14")->value, subjectKeyId));
    ASSERT_EQ(subjectKeyId.size(), 20u);
    // The signer's authority key identifier is ca1's subject key identifier.
    EXPECT_EQ(pc::ExtensionDisplayText(*Find(ca1, "2.5.29.14")), pc::HexBytes(subjectKeyId));
    EXPECT_EQ(U(pc::ExtensionDisplayText(*Find(signer, "2.5.29.35"))),
              "Идентификатор ключа=" + pc::HexBytes(subjectKeyId));
}

// Values the test PKI does not hold, as other authorities issue them.
TEST(ViewerTexts, ValuesBuiltByHand) {
    const struct {
        const char* oid;
        std::string value;
        const char* text;
    } cases[] = {
        // CA with a path length of 0, and of 3.
        {"2.5.29.19", std::string("\x30\x06\x01\x01\xFF\x02\x01\x00", 8), "Тип субъекта=ЦС\r\nОграничение на длину пути=0"},
        {"2.5.29.19", std::string("\x30\x06\x01\x01\xFF\x02\x01\x03", 8), "Тип субъекта=ЦС\r\nОграничение на длину пути=3"},
        // An empty sequence: an end entity.
        {"2.5.29.19", std::string("\x30\x00", 2), "Тип субъекта=Конечный субъект\r\nОграничение на длину пути=Отсутствует"},
        // Client authentication and a purpose without a name here (1.2.643.2.2.34.6).
        {"2.5.29.37", std::string("\x30\x13\x06\x08\x2B\x06\x01\x05\x05\x07\x03\x02\x06\x07\x2A\x85\x03\x02\x02\x22\x06", 21),
         "Проверка подлинности клиента (1.3.6.1.5.5.7.3.2)\r\n1.2.643.2.2.34.6"},
        // Decipher only: the bit of the second byte.
        {"2.5.29.15", std::string("\x03\x03\x07\x80\x80", 5), "Цифровая подпись, Только расшифровка (80 80)"},
        // The owner's signature tool as a UTF-8 string.
        {"1.2.643.100.111", std::string("\x0C\x06\xD0\x9A\xD0\xA1\xD0\x9F", 8), "КСП"},
        // Broken values and an unknown extension stay bytes.
        {"2.5.29.15", std::string("\x03\x02\x06", 3), "03 02 06"},
        {"2.5.29.19", std::string("\x30\x00\x00", 3), "30 00 00"},
        {"1.2.3.4", std::string("\x30\x00", 2), "30 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(U(pc::ExtensionDisplayText({c.oid, false, c.value})), c.text);
    }
}

TEST(ViewerTexts, ExtensionNames) {
    EXPECT_EQ(U(pc::ExtensionDisplayName("2.5.29.15")), "Использование ключа");
    EXPECT_EQ(U(pc::ExtensionDisplayName("2.5.29.19")), "Основные ограничения");
    EXPECT_EQ(U(pc::ExtensionDisplayName("2.5.29.37")), "Улучшенный ключ");
    EXPECT_EQ(pc::ExtensionDisplayName("1.2.3.4"), "");
}

TEST(ViewerTexts, GostAlgorithmNames) {
    const struct {
        const char* certificate;
        const char* signature;
        const char* key;
    } cases[] = {
        {"signer", "ГОСТ Р 34.11-2012/34.10-2012 256 бит", "ГОСТ Р 34.10-2012 256 бит"},
        {"signer_512", "ГОСТ Р 34.11-2012/34.10-2012 512 бит", "ГОСТ Р 34.10-2012 512 бит"},
        {"signer_2001", "ГОСТ Р 34.11/34.10-2001", "ГОСТ Р 34.10-2001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.certificate);
        pc::CertRef cert = Cert(c.certificate);
        EXPECT_EQ(U(pc::AlgorithmDisplayName(pc::CertSignatureAlgorithm(cert.get()))), c.signature);
        EXPECT_EQ(U(pc::AlgorithmDisplayName(pc::CertPublicKeyAlgorithm(cert.get()))), c.key);
    }
    EXPECT_EQ(pc::AlgorithmDisplayName("1.2.840.113549.1.1.11"), "1.2.840.113549.1.1.11");
}

TEST(ViewerTexts, NameLinesMostSpecificFirst) {
    pc::CertRef signer = Cert("signer");
    const std::string lines = U(pc::NameToDisplayLines(pc::CertSubjectNameDer(signer.get())));
    EXPECT_EQ(lines.substr(0, lines.find("\r\n")), "OID.1.2.643.3.141.1.2 = 77010");
    EXPECT_NE(lines.find("\r\nCN = Иванов Иван Иванович\r\n"), std::string::npos);
    EXPECT_NE(lines.find("\r\nINN = 007701234567\r\n"), std::string::npos);
    EXPECT_EQ(lines.substr(lines.rfind("\r\n") + 2), "C = RU");
    EXPECT_EQ(U(pc::NameToDisplayLines(pc::CertIssuerNameDer(signer.get()))), "CN = Test CA 1\r\nO = Test PKI\r\nC = RU");
    EXPECT_EQ(pc::NameToDisplayLines(std::string("\x30\x05\x31", 3)), "");
}

TEST(ViewerTexts, Purposes) {
    EXPECT_EQ(pc::CertPurposes(Cert("signer").get()).size(), 1u);
    EXPECT_EQ(U(pc::CertPurposes(Cert("signer").get()).at(0)), "Защищенная электронная почта (1.3.6.1.5.5.7.3.4)");
    EXPECT_EQ(U(pc::CertPurposes(Cert("root_a").get()).at(0)), "Все политики применения");
}
