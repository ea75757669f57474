// A certificate's fields as texts for a person: names of extensions and
// algorithms, decoded extension values, purposes.
#include "platform/crypt/ViewerTexts.h"

#include "platform/crypt/Internal.h"
#include "platform/text/CodePage.h"
#include "platform/text/Cp1251Literal.h"

namespace platform::crypt {

using namespace platform::text::literals;

namespace {

// Names written as UTF-8 here, handed out in 1251.
struct Named {
    std::string_view oid;
    const char* utf8;
};

const Named kExtensionNames[] = {
    {"2.5.29.14", "Идентификатор ключа субъекта"},
    {"2.5.29.35", "Идентификатор ключа центра сертификатов"},
    {"2.5.29.15", "Использование ключа"},
    {"2.5.29.16", "Период использования закрытого ключа"},
    {"2.5.29.17", "Альтернативное имя субъекта"},
    {"2.5.29.18", "Альтернативное имя издателя"},
    {"2.5.29.19", "Основные ограничения"},
    {"2.5.29.31", "Точки распространения списков отзыва"},
    {"2.5.29.32", "Политики сертификата"},
    {"2.5.29.37", "Улучшенный ключ"},
    {"1.3.6.1.5.5.7.1.1", "Доступ к информации о центрах сертификации"},
    {"1.2.643.100.111", "Средство электронной подписи владельца"},
    {"1.2.643.100.112", "Средства электронной подписи и УЦ издателя"},
};

const Named kPurposeNames[] = {
    {"1.3.6.1.5.5.7.3.1", "Проверка подлинности сервера"},
    {"1.3.6.1.5.5.7.3.2", "Проверка подлинности клиента"},
    {"1.3.6.1.5.5.7.3.3", "Подписывание кода"},
    {"1.3.6.1.5.5.7.3.4", "Защищенная электронная почта"},
    {"1.3.6.1.5.5.7.3.8", "Установка штампа времени"},
    {"1.3.6.1.5.5.7.3.9", "Подписывание ответа OCSP"},
    {"2.5.29.37.0", "Любое назначение"},
};

// One table serves signature, public-key and hash identifiers alike, since AlgorithmDisplayName is
// not told which kind it was given.
const Named kAlgorithmNames[] = {
    {"1.2.643.7.1.1.3.2", "ГОСТ Р 34.11-2012/34.10-2012 256 бит"},
    {"1.2.643.7.1.1.3.3", "ГОСТ Р 34.11-2012/34.10-2012 512 бит"},
    {"1.2.643.2.2.3", "ГОСТ Р 34.11/34.10-2001"},
    {"1.2.643.2.2.4", "ГОСТ Р 34.11/34.10-94"},
    {"1.2.643.7.1.1.1.1", "ГОСТ Р 34.10-2012 256 бит"},
    {"1.2.643.7.1.1.1.2", "ГОСТ Р 34.10-2012 512 бит"},
    {"1.2.643.2.2.19", "ГОСТ Р 34.10-2001"},
    {"1.2.643.2.2.20", "ГОСТ Р 34.10-94"},
    {"1.2.643.7.1.1.2.2", "ГОСТ Р 34.11-2012 256 бит"},
    {"1.2.643.7.1.1.2.3", "ГОСТ Р 34.11-2012 512 бит"},
    {"1.2.643.2.2.9", "ГОСТ Р 34.11-94"},
};

const Named kAccessMethods[] = {
    {"1.3.6.1.5.5.7.48.1", "Протокол OCSP"},
    {"1.3.6.1.5.5.7.48.2", "Поставщик центра сертификации"},
};

// Searches linearly and returns the first match, converted to 1251 at each lookup. The empty
// string means "no name", and NameWithOid and AlgorithmDisplayName test for it to fall back to the
// identifier, so no table entry may have an empty name.
template <size_t N>
std::string Find(const Named (&table)[N], std::string_view oid) {
    for (const Named& n : table)
        if (n.oid == oid) return platform::text::Utf8ToCp1251(n.utf8);
    return std::string();
}

// "name (oid)", or the bare identifier without a name.
std::string NameWithOid(const std::string& name, const std::string& oid) {
    return name.empty() ? oid : name + " (" + oid + ")";
}

// The separator goes before a line, and an empty text counts as having no lines yet. The result
// therefore never ends in CR LF, but an empty first line would disappear: adding "" and then "x"
// gives "x".
void AddLine(std::string& text, const std::string& line) {
    if (!text.empty()) text += "\r\n";
    text += line;
}

// Key usage bits in their order in the bit string.
const char* const kKeyUsageBits[] = {
    "Цифровая подпись",
    "Неотрекаемость",
    "Шифрование ключей",
    "Шифрование данных",
    "Согласование ключей",
    "Подписывание сертификатов",
    "Подписывание списка отзыва (CRL)",
    "Только шифрование",
    "Только расшифровка",
};

// Decodes one complete DER value with the given OpenSSL d2i function and ties the result to its
// matching free function. D2i moves p past what it read, which allows the check for leftovers: for
// 30 00 00 read as basic constraints p stops one byte short of the end, and the result is dropped.
// A null result means the value did not decode.
template <class T, T* (*D2i)(T**, const unsigned char**, long), void (*Free)(T*)>
std::unique_ptr<T, Deleter<Free>> Parse(std::string_view value) {
    EnsureInitialized();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(value.data());
    std::unique_ptr<T, Deleter<Free>> r(D2i(nullptr, &p, long(value.size())));
    // Bytes after the value mean it is not what it claims to be.
    if (r && p != reinterpret_cast<const unsigned char*>(value.data()) + value.size()) r.reset();
    // OpenSSL queues errors per thread. A failed decode is an ordinary outcome here and must not
    // surface later as the error of some unrelated call.
    ERR_clear_error();
    return r;
}

std::string LowerHex(const unsigned char* p, int n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// Bit 0 is the highest bit of the first byte, and bits beyond the encoded length read as 0. For 03
// 02 05 A0 the data byte A0 has bits 0 and 2 set, giving "Цифровая подпись, Шифрование ключей
// (a0)". A set bit past the ninth has no name and shows in the hexadecimal part alone.
bool KeyUsageText(std::string_view value, std::string& text) {
    auto bits = Parse<ASN1_BIT_STRING, d2i_ASN1_BIT_STRING, ASN1_BIT_STRING_free>(value);
    if (!bits) return false;
    std::string names;
    for (size_t i = 0; i < std::size(kKeyUsageBits); ++i)
        if (ASN1_BIT_STRING_get_bit(bits.get(), int(i))) names += (names.empty() ? "" : ", ") + platform::text::Utf8ToCp1251(kKeyUsageBits[i]);
    const int length = ASN1_STRING_length(bits.get());
    // A bit string may hold no bytes at all (03 01 00); it is shown as "(00)" rather than as empty
    // parentheses.
    const std::string hex = length ? LowerHex(ASN1_STRING_get0_data(bits.get()), length) : "00";
    text = names.empty() ? "(" + hex + ")" : names + " (" + hex + ")";
    return true;
}

// Both fields may be left out of the encoding. 30 00 decodes to an end entity without a path
// limit, while 30 06 01 01 FF 02 01 00 is a certification authority with path length 0.
bool BasicConstraintsText(std::string_view value, std::string& text) {
    auto bc = Parse<BASIC_CONSTRAINTS, d2i_BASIC_CONSTRAINTS, BASIC_CONSTRAINTS_free>(value);
    if (!bc) return false;
    text = "Тип субъекта="_cp.Str() + (bc->ca ? "ЦС"_cp.Str() : "Конечный субъект"_cp.Str());
    std::string length = "Отсутствует"_cp.Str();
    int64_t n = 0;
    // A null pathlen is what marks a missing limit. Zero is a real limit and must be printed as 0,
    // so the number itself cannot serve as the test.
    if (bc->pathlen && ASN1_INTEGER_get_int64(&n, bc->pathlen) == 1)
        length = std::to_string(n);
    AddLine(text, "Ограничение на длину пути="_cp.Str() + length);
    return true;
}

// The decoded flag tells a list that holds no purposes from a value that failed to decode, because
// the returned vector is empty in both cases.
std::vector<std::string> PurposeOids(std::string_view value, bool& decoded) {
    std::vector<std::string> oids;
    auto eku = Parse<EXTENDED_KEY_USAGE, d2i_EXTENDED_KEY_USAGE, EXTENDED_KEY_USAGE_free>(value);
    decoded = eku != nullptr;
    for (int i = 0; eku && i < sk_ASN1_OBJECT_num(eku.get()); ++i)
        oids.push_back(ObjectToOid(sk_ASN1_OBJECT_value(eku.get(), i)));
    return oids;
}

std::string PurposeText(const std::string& oid) { return NameWithOid(Find(kPurposeNames, oid), oid); }

// Each access description becomes one line: the method's name and identifier, a colon, then the
// location with the label of its kind. A method missing from kAccessMethods shows as its bare
// identifier.
bool AccessText(std::string_view value, std::string& text) {
    std::vector<AccessDescription> access;
    if (!DecodeAuthorityInfoAccess(value, access)) return false;
    for (const AccessDescription& item : access)
        AddLine(text, NameWithOid(Find(kAccessMethods, item.method), item.method) + ": " +
                          GeneralNameDisplayText(item.location));
    return true;
}

// Points are numbered from 1 in encoded order, and the names of one point share its line,
// separated by commas. A point without a full name still gets its numbered line, so the numbers
// keep matching the encoding.
bool DistributionPointsText(std::string_view value, std::string& text) {
    std::vector<DistributionPoint> points;
    if (!DecodeCrlDistributionPoints(value, points)) return false;
    for (size_t i = 0; i < points.size(); ++i) {
        std::string names;
        for (const GeneralName& name : points[i].fullName) names += (names.empty() ? "" : ", ") + GeneralNameDisplayText(name);
        AddLine(text, "[" + std::to_string(i + 1) + "] " + names);
    }
    return true;
}

}  // namespace

std::string HexBytes(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Where char is signed, a byte such as A8 would be -88, and shifting it would give the
        // negative index -6 into digits.
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (i) s += ' ';
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

std::string ExtensionDisplayName(std::string_view oid) {
    return Find(kExtensionNames, oid);
}

// Picks a decoder by identifier. Each branch records in done whether the value decoded, and the
// last line uses text only in that case, so whatever a failing decoder left in it is discarded.
std::string ExtensionDisplayText(const Extension& extension) {
    const std::string& oid = extension.oid;
    const std::string_view value = extension.value;
    std::string text;
    bool done = false;
    if (oid == "2.5.29.15") {
        done = KeyUsageText(value, text);
    } else if (oid == "2.5.29.19") {
        done = BasicConstraintsText(value, text);
    } else if (oid == "2.5.29.37") {
        // PurposeOids runs once, before the first pass of the loop, and sets done through its
        // reference. A decoded list without purposes thus gives an empty text, not the hexadecimal
        // bytes.
        for (const std::string& purpose : PurposeOids(value, done)) AddLine(text, PurposeText(purpose));
    } else if (oid == "2.5.29.14") {
        std::string keyId;
        if ((done = DecodeSubjectKeyId(value, keyId))) text = HexBytes(keyId);
    } else if (oid == "2.5.29.35") {
        std::string keyId;
        if ((done = DecodeAuthorityKeyId(value, keyId))) text = "Идентификатор ключа="_cp.Str() + HexBytes(keyId);
    } else if (oid == "2.5.29.31") {
        done = DistributionPointsText(value, text);
    } else if (oid == "1.3.6.1.5.5.7.1.1") {
        done = AccessText(value, text);
    } else if (oid == "2.5.29.32") {
        std::vector<std::string> policies;
        if ((done = DecodeCertificatePolicies(value, policies)))
            for (size_t i = 0; i < policies.size(); ++i)
                AddLine(text, "[" + std::to_string(i + 1) + "] " + "Идентификатор политики="_cp.Str() + policies[i]);
    } else if (oid == "1.2.643.100.111") {
        auto tool = Parse<ASN1_UTF8STRING, d2i_ASN1_UTF8STRING, ASN1_UTF8STRING_free>(value);
        if ((done = tool != nullptr)) text = AsnStringToCp1251(tool.get());
    }
    // The Decode functions called directly above do not go through Parse, so the OpenSSL error
    // queue is emptied once more here.
    ERR_clear_error();
    return done ? text : HexBytes(value);
}

std::string AlgorithmDisplayName(std::string_view oid) {
    std::string name = Find(kAlgorithmNames, oid);
    return name.empty() ? std::string(oid) : name;
}

// A null certificate or a key without readable parameters gives an empty string. The object
// obtained is a get0 pointer that still belongs to the certificate, so it is not freed.
std::string CertPublicKeyAlgorithm(const CertContext* cert) {
    if (!cert) return std::string();
    ASN1_OBJECT* algorithm = nullptr;
    if (!X509_PUBKEY_get0_param(&algorithm, nullptr, nullptr, nullptr, X509_get_X509_PUBKEY(cert->x509.get())))
        return std::string();
    return ObjectToOid(algorithm);
}

std::vector<std::string> CertPurposes(const CertContext* cert) {
    std::vector<std::string> purposes;
    for (const Extension& extension : CertExtensions(cert)) {
        if (extension.oid != "2.5.29.37") continue;
        bool decoded = false;
        for (const std::string& oid : PurposeOids(extension.value, decoded)) purposes.push_back(PurposeText(oid));
        // The search ends on decoded rather than on a non-empty list. An extension that decodes
        // but names no purpose returns an empty vector, not the text for a certificate without the
        // extension.
        if (decoded) return purposes;
    }
    return {"Все политики применения"_cp.Str()};
}

// The choice values lie one above the tag numbers of GeneralName in the encoding: a URL is 7 here
// but carries tag 6 in a certificate. Do not pass a raw ASN.1 tag.
std::string GeneralNameDisplayText(const GeneralName& name) {
    switch (name.choice) {
        case 2: return "Имя RFC822="_cp.Str() + name.text;
        case 3: return "DNS-имя="_cp.Str() + name.text;
        case 5: return "Адрес каталога="_cp.Str() + name.text;
        case 7: return "URL=" + name.text;
        case 9: return "Зарегистрированный идентификатор="_cp.Str() + name.text;
        default: return name.text;
    }
}

}  // namespace platform::crypt
