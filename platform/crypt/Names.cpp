// Decoding of X.500 names into attributes and the two name strings.
#include <string_view>

#include "platform/crypt/Errors.h"
#include "platform/crypt/Internal.h"
#include "platform/crypt/Objects.h"
#include "platform/crypt/ViewerTexts.h"
#include "platform/text/CodePage.h"

namespace platform::crypt {

namespace text = platform::text;

namespace {

const char kHex[] = "0123456789ABCDEF";

// Two upper-case digits per byte, high half first: 0x2A gives "2A".
std::string Hex(const unsigned char* p, int n) {
    std::string s;
    s.reserve(size_t(n) * 2);
    for (int i = 0; i < n; ++i) {
        s += kHex[p[i] >> 4];
        s += kHex[p[i] & 15];
    }
    return s;
}

struct KeyName {
    std::string_view oid;
    std::string_view key;
};
// Our fixed keys of the X.500 string.
constexpr KeyName kKeys[] = {
    {"2.5.4.3", "CN"},
    {"2.5.4.4", "SN"},
    {"2.5.4.5", "SERIALNUMBER"},
    {"2.5.4.6", "C"},
    {"2.5.4.7", "L"},
    {"2.5.4.8", "S"},
    {"2.5.4.9", "STREET"},
    {"2.5.4.10", "O"},
    {"2.5.4.11", "OU"},
    {"2.5.4.12", "T"},
    {"2.5.4.42", "G"},
    {"2.5.4.43", "I"},
    {"0.9.2342.19200300.100.1.25", "DC"},
    {"1.2.840.113549.1.9.1", "E"},
    {"1.2.643.3.131.1.1", "INN"},
    {"1.2.643.100.1", "OGRN"},
    {"1.2.643.100.3", "SNILS"},
    {"1.2.643.100.4", "INNLE"},
    {"1.2.643.100.5", "OGRNIP"},
};

std::string KeyOf(const std::string& oid) {
    for (const KeyName& k : kKeys)
        if (k.oid == oid) return std::string(k.key);
    return "OID." + oid;
}

bool NeedsQuotes(const std::string& v) {
    // The test for an empty value must come first, because front and back need at least one
    // character. Outer spaces count because a reader would otherwise take them for part of the
    // separator.
    if (v.empty() || v.front() == ' ' || v.back() == ' ') return true;
    return v.find_first_of(",+=\"\r\n<>#;") != std::string::npos;
}

// The value with its control characters escaped, in quotes when the value as
// it stands in the name needs them.
std::string Quote(const std::string& raw) {
    const std::string v = text::EscapeControls(raw);
    // The test looks at raw, because a line break asks for quotes and may no longer be present as
    // such in v.
    if (!NeedsQuotes(raw)) return v;
    std::string s = "\"";
    for (char c : v) {
        // A quote inside the value is doubled, so A"B comes out as "A""B" and the closing quote
        // stays recognisable.
        if (c == '"') s += '"';
        s += c;
    }
    s += '"';
    return s;
}

X509NamePtr ParseName(std::string_view der) {
    EnsureInitialized();
    ERR_clear_error();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    X509NamePtr name(d2i_X509_NAME(nullptr, &p, long(der.size())));
    // Failure shows only as a null result here and as an empty string further up, so the last
    // error is what separates a broken encoding from a name without attributes.
    if (!name) Fail(DecodeErrorCode(der));
    return name;
}

// The result points into attrs and is valid only while that vector is neither changed nor
// destroyed. With several attributes of the same type the first one encoded wins.
const std::string* FirstOf(const std::vector<NameAttribute>& attrs, std::string_view oid) {
    for (const NameAttribute& a : attrs)
        if (a.oid == oid) return &a.value;
    return nullptr;
}

}  // namespace

// UTF-8 is converted directly; the other character types are first widened to UTF-16 so that one
// conversion serves them all.
std::string AsnStringToCp1251(const ASN1_STRING* str) {
    if (!str) return std::string();
    const unsigned char* p = ASN1_STRING_get0_data(str);
    int n = ASN1_STRING_length(str);
    std::u16string wide;
    switch (ASN1_STRING_type(str)) {
        case V_ASN1_UTF8STRING:
            return platform::text::Utf8ToCp1251(std::string_view(reinterpret_cast<const char*>(p), n));
        case V_ASN1_BMPSTRING:
            // Two bytes per character, high byte first: 0x04 0x10 becomes U+0410. An odd last byte
            // is ignored, and the bound keeps p[i + 1] inside the string.
            for (int i = 0; i + 1 < n; i += 2) wide += char16_t((p[i] << 8) | p[i + 1]);
            break;
        case V_ASN1_UNIVERSALSTRING:
            for (int i = 0; i + 3 < n; i += 4) {
                uint32_t c = (uint32_t(p[i]) << 24) | (p[i + 1] << 16) | (p[i + 2] << 8) | p[i + 3];
                // Four bytes per character. One char16_t cannot hold a character from 0x10000 up,
                // so such a character becomes a question mark.
                wide += c < 0x10000 ? char16_t(c) : u'?';
            }
            break;
        case V_ASN1_PRINTABLESTRING:
        case V_ASN1_IA5STRING:
        case V_ASN1_NUMERICSTRING:
        case V_ASN1_VISIBLESTRING:
        case V_ASN1_T61STRING:
        case V_ASN1_VIDEOTEXSTRING:
        case V_ASN1_GRAPHICSTRING:
        case V_ASN1_GENERALSTRING:
            // Eight-bit strings: each byte is the character of that number.
            for (int i = 0; i < n; ++i) wide += char16_t(p[i]);
            break;
        default:
            // A type that is not text, such as a BIT STRING, is shown by its bytes in hex.
            return Hex(p, n);
    }
    return platform::text::Utf16ToCp1251(wide);
}

bool DecodeName(std::string_view nameDer, std::vector<NameAttribute>& attributes) {
    attributes.clear();
    X509NamePtr name = ParseName(nameDer);
    if (!name) return false;
    int count = X509_NAME_entry_count(name.get());
    for (int i = 0; i < count; ++i) {
        const X509_NAME_ENTRY* e = X509_NAME_get_entry(name.get(), i);
        // The set number is the index of the relative name the entry belongs to. Attributes with
        // the same number were encoded together as one multi-valued part.
        attributes.push_back({size_t(X509_NAME_ENTRY_set(e)), ObjectToOid(X509_NAME_ENTRY_get_object(e)),
                              AsnStringToCp1251(X509_NAME_ENTRY_get_data(e))});
    }
    return true;
}

std::string NameToDisplayString(std::string_view nameDer) {
    std::vector<NameAttribute> attrs;
    if (!DecodeName(nameDer, attrs)) return std::string();
    // Preference runs common name, organizational unit, organization, e-mail, whatever their order
    // in the name. The first type present ends the search, even if its value is empty.
    for (std::string_view oid : {"2.5.4.3", "2.5.4.11", "2.5.4.10", "1.2.840.113549.1.9.1"})
        if (const std::string* v = FirstOf(attrs, oid)) return text::EscapeControls(*v);
    return std::string();
}

// Attributes keep their encoded order, so a name encoded as country then common name reads "C=RU,
// CN=Test". Quote protects values that contain a comma, which keeps the separator unambiguous.
std::string NameToX500String(std::string_view nameDer) {
    std::vector<NameAttribute> attrs;
    if (!DecodeName(nameDer, attrs)) return std::string();
    std::string s;
    for (const NameAttribute& a : attrs) {
        if (!s.empty()) s += ", ";
        s += KeyOf(a.oid);
        s += '=';
        s += Quote(a.value);
    }
    return s;
}

std::string NameToDisplayLines(std::string_view nameDer) {
    std::vector<NameAttribute> attrs;
    if (!DecodeName(nameDer, attrs)) return std::string();
    std::string s;
    // Lines run in reverse of the encoded order: the name with C=RU followed by CN=Test shows "CN
    // = Test" first and "C = RU" below it.
    for (auto a = attrs.rbegin(); a != attrs.rend(); ++a) {
        if (!s.empty()) s += "\r\n";
        // A line per attribute: a line break inside a value shows as its escape.
        s += KeyOf(a->oid) + " = " + text::EscapeControls(a->value);
    }
    return s;
}

std::string CertDisplayName(const CertContext* cert, bool issuer) {
    if (!cert) return std::string();
    std::string name = NameToDisplayString(issuer ? cert->issuerDer : cert->subjectDer);
    if (!name.empty()) return name;
    // The alternative names are consulted only when the name itself gave nothing to show. The
    // decoded list is a new object owned by alt, and null when the extension is missing.
    GeneralNamesPtr alt(static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(
        cert->x509.get(), issuer ? NID_issuer_alt_name : NID_subject_alt_name, nullptr, nullptr)));
    // The loop stops at the first e-mail entry that yields text; an empty one does not end it.
    for (int i = 0; alt && i < sk_GENERAL_NAME_num(alt.get()) && name.empty(); ++i) {
        const GENERAL_NAME* g = sk_GENERAL_NAME_value(alt.get(), i);
        if (g->type == GEN_EMAIL) name = text::EscapeControls(AsnStringToCp1251(g->d.rfc822Name));
    }
    ERR_clear_error();
    return name;
}

bool ConvertGeneralName(const GENERAL_NAME* g, int& choice, std::string& text) {
    text.clear();
    // GEN_URI is 6 and gives 7; the highest type, GEN_RID, is 8 and gives 9.
    choice = g->type + 1;  // OpenSSL counts from 0 in the same order
    switch (g->type) {
        case GEN_EMAIL:
        case GEN_DNS:
        case GEN_URI:
            text = AsnStringToCp1251(g->d.ia5);
            break;
        case GEN_DIRNAME:
            // The directory name is encoded and then decoded again, so that it gets exactly the
            // keys, quoting and escapes of other names.
            text = NameToX500String(NameToDer(g->d.directoryName));
            break;
        case GEN_IPADD:
            // The address is left as raw hex, without dots: the bytes 10, 0, 0, 1 give "0A000001".
            text = Hex(ASN1_STRING_get0_data(g->d.iPAddress), ASN1_STRING_length(g->d.iPAddress));
            break;
        case GEN_RID:
            text = ObjectToOid(g->d.registeredID);
            break;
        // The remaining types have no text form here. The text stays empty, while choice still
        // tells which type it was.
        default:
            break;
    }
    return true;
}

}  // namespace platform::crypt
