// Certificate and list contexts: decoding, fields, names, extensions, signatures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "TestUtil.h"
#include "crypt_platform/TestPki.h"
#include "platform/crypt/Errors.h"
#include "platform/crypt/Objects.h"
#include "platform/crypt/ViewerTexts.h"
#include "platform/win/LastError.h"

namespace pc = platform::crypt;
using testpki::Cert;
using testpki::Crl;
using testpki::Hex;
using testpki::Read;
using testpki::Utc;

namespace {

// A missing extension is recorded as a non-fatal failure and yields an empty string, so the
// calling test runs on and hands that empty value to its decoder.
std::string ExtensionValue(const std::vector<pc::Extension>& exts, const std::string& oid) {
    for (const auto& e : exts)
        if (e.oid == oid) return e.value;
    ADD_FAILURE() << "no extension " << oid;
    return std::string();
}

}  // namespace

// The expected digest comes from the data stored beside the certificates, not from a second
// computation here. The encoding is compared with the file as well, so a context that re-encoded
// or trimmed the bytes would show up separately from a hashing error.
TEST(Certificate, ThumbprintIsSha1OfTheEncoding) {
    for (const char* name : {"root_a", "ca1", "signer", "signer_512", "signer_2001", "two_cn", "cross_x_by_y"}) {
        SCOPED_TRACE(name);
        pc::CertRef c = Cert(name);
        // An ASSERT leaves the whole test at once; the calls below would otherwise get a null
        // context.
        ASSERT_TRUE(c);
        EXPECT_EQ(Hex(pc::CertSha1(c.get())), testpki::Info(std::string(name) + ".sha1"));
        EXPECT_EQ(pc::CertEncoded(c.get()), Read(std::string(name) + ".crt"));
    }
}

// The code tells how decoding stopped. Half of the DER starts with a valid header that announces
// more bytes than follow, so the data runs out. Text fails on its first byte: PEM begins with '-'
// (0x2D), where a SEQUENCE tag (0x30) is needed. A revocation list does begin with a SEQUENCE, so
// its mismatch is found further in.
TEST(Certificate, DecodingFailuresGiveTheirCodes) {
    const std::string der = Read("signer.crt");
    struct Case {
        const char* name;
        std::string input;
        uint32_t code;
    } cases[] = {
        {"empty", "", pc::kCryptEAsn1Eod},
        {"truncated", der.substr(0, der.size() / 2), pc::kCryptEAsn1Eod},
        {"bare Base64", Read("signer.b64"), pc::kCryptEAsn1BadTag},
        {"PEM text", Read("signer.pem"), pc::kCryptEAsn1BadTag},
        {"a revocation list", Read("ca1_current.crl"), pc::kCryptEAsn1BadTag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that a code left by the previous one cannot satisfy the check.
        platform::win::SetLastError(0);
        EXPECT_EQ(pc::CertCreate(c.input), nullptr);
        EXPECT_EQ(platform::win::GetLastError(), c.code);
    }
}

// The length in the outer DER header decides where the certificate ends. The CR LF after it
// neither makes creation fail nor gets into the stored encoding.
TEST(Certificate, TrailingBytesAreNotPartOfTheEncoding) {
    const std::string der = Read("signer.crt");
    pc::CertRef c(pc::CertCreate(der + "\r\n"));
    ASSERT_TRUE(c);
    EXPECT_EQ(pc::CertEncoded(c.get()), der);
}

// The bytes come in encoded order, most significant first: 0100 for ca1 is 256, not 1. An INTEGER
// whose first significant octet is 0x8F has its top bit set and would read as negative without the
// 00 in front, so that octet is part of the content.
TEST(Certificate, SerialNumberContentOctets) {
    struct Case {
        const char* name;
        const char* serial;
    } cases[] = {
        {"signer", "0A0201"},
        {"topbit_serial", "008F1E2D3C4B5A6978"},  // the sign octet stays
        {"root_a", "01"},
        {"ca1", "0100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary CertRef lives until the end of the full expression, so the raw pointer
        // from get() stays valid for the call. It must not be stored from such an expression.
        EXPECT_EQ(Hex(pc::CertSerialBytes(Cert(c.name).get())), c.serial);
    }
}

// One certificate has a long period and the other a period that ended in 2021; the dates are read
// from either without any judgement of whether they are current.
TEST(Certificate, ValidityAsUtc) {
    pc::CertRef signer = Cert("signer"), expired = Cert("signer_expired");
    EXPECT_EQ(pc::CertNotBefore(signer.get()), Utc(2023, 1, 1));
    EXPECT_EQ(pc::CertNotAfter(signer.get()), Utc(2033, 1, 1));
    EXPECT_EQ(pc::CertNotBefore(expired.get()), Utc(2020, 6, 1));
    EXPECT_EQ(pc::CertNotAfter(expired.get()), Utc(2021, 6, 1));
}

// The dates are those written in the objects, whatever the process's time zone.
TEST(Certificate, DatesDoNotDependOnTheTimeZone) {
    // The pointer from getenv may stop being valid once setenv changes the variable, so the text
    // is copied before the loop. Afterwards the pointer serves only to tell "was set" from "was
    // not set".
    const char* saved = std::getenv("TZ");
    const std::string previous = saved ? saved : "";
    // POSIX zone strings count westwards: MSK-3 is three hours east of UTC, EST5EDT five hours
    // west. A decoder that took the fields for local time would be 10800 seconds early under MSK-3
    // and give 1672520400 for the first date below.
    for (const char* zone : {"UTC0", "MSK-3", "VLAT-10", "EST5EDT"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        // Makes the C library take up the changed variable; without it the local time functions
        // might go on using the previous zone.
        tzset();
        pc::CertRef signer = Cert("signer");
        // Plain numbers of seconds since 1970, so the expected side passes through no date
        // conversion that the zone could shift.
        EXPECT_EQ(pc::CertNotBefore(signer.get()), 1672531200);  // 2023-01-01 00:00:00 UTC
        EXPECT_EQ(pc::CertNotAfter(signer.get()), 1988150400);   // 2033-01-01 00:00:00 UTC
        EXPECT_EQ(pc::CrlThisUpdate(Crl("ca1_current.crl").get()), 1717200000);  // 2024-06-01 00:00:00 UTC
    }
    // The environment belongs to the whole process, so later tests would inherit the last zone.
    // The checks in the loop are EXPECT, which do not leave the function, so a mismatch still
    // reaches this point. An unset variable is removed again, since an empty TZ is not the same as
    // none.
    if (saved)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// The algorithms are told apart by dotted identifier: GOST R 34.10-2012 with a 256-bit key, the
// same with a 512-bit key, and GOST R 34.10-2001.
TEST(Certificate, SignatureAlgorithms) {
    EXPECT_EQ(pc::CertSignatureAlgorithm(Cert("signer").get()), "1.2.643.7.1.1.3.2");
    EXPECT_EQ(pc::CertSignatureAlgorithm(Cert("signer_512").get()), "1.2.643.7.1.1.3.3");
    EXPECT_EQ(pc::CertSignatureAlgorithm(Cert("signer_2001").get()), "1.2.643.2.2.3");
}

// The result depends on the issuer's key, not on matching names: ca1_impostor bears the right name
// and is still refused. The cross certificates show the direction, as cross_x_by_y verifies under
// cross_y and not under cross_x. A key of another kind gives the same code as a wrong signature,
// so callers cannot distinguish the two.
TEST(Certificate, SignedBy) {
    struct Case {
        const char* subject;
        const char* issuer;
        bool verifies;
    } cases[] = {
        {"signer", "ca1", true},
        {"signer", "ca1_impostor", false},  // same name, other key
        {"ca1", "root_a", true},
        {"signer_512", "root_512", true},
        {"signer_2001", "root_2001", true},
        {"cross_x_by_y", "cross_y", true},
        {"cross_y_by_x", "cross_x", true},
        {"cross_x_by_y", "cross_x", false},
        {"signer_2001", "root_512", false},  // a key of another kind
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.subject) + " by " + c.issuer);
        platform::win::SetLastError(0);
        EXPECT_EQ(pc::CertVerifySignedBy(Cert(c.subject).get(), Cert(c.issuer).get()), c.verifies);
        // The last error is compared only after a refusal; nothing is required of it when the
        // signature verifies.
        if (!c.verifies) {
            EXPECT_EQ(platform::win::GetLastError(), pc::kNteBadSignature);
        }
    }
}

// cross_x and cross_x_by_y differ here: the first is signed with its own key, the second with the
// key of cross_y.
TEST(Certificate, SelfSigned) {
    struct Case {
        const char* name;
        bool selfSigned;
    } cases[] = {{"root_a", true}, {"root_2001", true}, {"cross_x", true},
                 {"cross_x_by_y", false}, {"ca1", false}, {"signer", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An arbitrary non-zero marker. A failed signature check sets kNteBadSignature, so the
        // marker survives for ca1 or signer only if the function keeps such a code from its
        // caller.
        platform::win::SetLastError(7);
        EXPECT_EQ(pc::CertIsSelfSigned(Cert(c.name).get()), c.selfSigned);
        EXPECT_EQ(platform::win::GetLastError(), 7u);  // a test, not a failing call
    }
}

// Copying a CertRef gives another owner of the same context, hence the equal pointers. Releasing
// one owner must leave the context alive for the other, which is then used to read the serial
// number.
TEST(Certificate, CopiesShareTheContext) {
    pc::CertRef a = Cert("signer");
    pc::CertRef b = a;
    EXPECT_EQ(a.get(), b.get());
    a.reset();
    EXPECT_EQ(Hex(pc::CertSerialBytes(b.get())), "0A0201");
}

// Every attribute of this subject stands in a relative name of its own, which is why rdn equals
// the index. Attributes sharing one relative name would share the rdn number.
TEST(Name, AttributesInOrderWithTheirValues) {
    std::vector<pc::NameAttribute> attrs;
    ASSERT_TRUE(pc::DecodeName(pc::CertSubjectNameDer(Cert("signer").get()), attrs));
    // Values stay text, even where they consist of digits: 007701234567 keeps its two leading
    // zeros, which a conversion to a number would lose.
    const std::pair<const char*, const char*> expected[] = {
        {"2.5.4.6", "RU"},
        {"2.5.4.8", "77 г. Москва"},
        {"2.5.4.7", "Москва"},
        {"2.5.4.9", "ул. Тестовая, д. 1"},
        {"2.5.4.10", "ООО \"Тест\""},
        {"2.5.4.11", "Отдел проверки"},
        {"2.5.4.12", "Директор"},
        {"2.5.4.3", "Иванов Иван Иванович"},
        {"2.5.4.4", "Иванов"},
        {"2.5.4.42", "Иван Иванович"},
        {"1.2.840.113549.1.9.1", "ivanov@pki.test.invalid"},
        {"1.2.643.3.131.1.1", "007701234567"},
        {"1.2.643.100.4", "7701234567"},
        {"1.2.643.100.1", "1027700000001"},
        {"1.2.643.100.3", "12345678901"},
        {"1.2.643.3.141.1.1", "7701000001"},
        {"1.2.643.3.141.1.2", "77010"},
    };
    // Both arrays are indexed by the loop below, so a difference in length has to end the test
    // here.
    ASSERT_EQ(attrs.size(), std::size(expected));
    for (size_t i = 0; i < attrs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(attrs[i].rdn, i);
        EXPECT_EQ(attrs[i].oid, expected[i].first);
        EXPECT_EQ(attrs[i].value, W(expected[i].second));
    }
}

// A BMPString has two bytes per character and 1251 has one, so the 11 characters of the last value
// shrink from 22 bytes to 11. The letter ё matters: it lies outside the continuous А to я range in
// both encodings, so a conversion by a fixed offset would get it wrong.
TEST(Name, BmpStringValuesBecome1251) {
    std::vector<pc::NameAttribute> attrs;
    ASSERT_TRUE(pc::DecodeName(pc::CertSubjectNameDer(Cert("signer_untrusted").get()), attrs));
    ASSERT_EQ(attrs.size(), 3u);
    EXPECT_EQ(attrs[1].value, W("Тест"));
    EXPECT_EQ(attrs[2].value, W("Петров Пётр"));
}

// Attributes keep their encoded order and are joined by a comma and a blank. A value that contains
// a comma or a quote is put in quotes and its inner quotes are doubled, so ООО "Тест" becomes "ООО
// ""Тест""". Identifiers without a short key are written as OID. and the dotted number. Repeated
// keys are all kept, as with the two common names.
TEST(Name, X500String) {
    EXPECT_EQ(pc::NameToX500String(pc::CertSubjectNameDer(Cert("signer").get())),
              W("C=RU, S=77 г. Москва, L=Москва, STREET=\"ул. Тестовая, д. 1\", O=\"ООО \"\"Тест\"\"\", "
                "OU=Отдел проверки, T=Директор, CN=Иванов Иван Иванович, SN=Иванов, G=Иван Иванович, "
                "E=ivanov@pki.test.invalid, INN=007701234567, INNLE=7701234567, OGRN=1027700000001, "
                "SNILS=12345678901, OID.1.2.643.3.141.1.1=7701000001, OID.1.2.643.3.141.1.2=77010"));
    EXPECT_EQ(pc::NameToX500String(pc::CertSubjectNameDer(Cert("two_cn").get())),
              "C=RU, O=Test PKI, CN=First Common Name, CN=Second Common Name");
    EXPECT_EQ(pc::NameToX500String(pc::CertIssuerNameDer(Cert("signer").get())), "C=RU, O=Test PKI, CN=Test CA 1");
}

// The flag picks the name: false reads the subject, true the issuer. Unlike the X.500 string, the
// display name takes just the first of several common names.
TEST(Name, DisplayName) {
    pc::CertRef signer = Cert("signer");
    EXPECT_EQ(pc::CertDisplayName(signer.get(), false), W("Иванов Иван Иванович"));
    EXPECT_EQ(pc::CertDisplayName(signer.get(), true), "Test CA 1");
    EXPECT_EQ(pc::CertDisplayName(Cert("two_cn").get(), false), "First Common Name");
}

namespace {

// DER of a Name built from relative names, each a list of {oid bytes, value}.
std::string Tlv(unsigned char tag, const std::string& content) {
    // The length is a single octet, so the content may have at most 127 bytes; from 128 on, DER
    // needs the long form and this octet would be misread. For example, tag 0x0C with "RU" gives
    // 0C 02 52 55.
    return std::string(1, char(tag)) + char(content.size()) + content;  // short lengths only
}
struct Attr {
    // Content octets only; NameDer adds the tag and the length.
    std::string oid;  // encoded identifier content
    std::string value;
};
// Each inner list becomes one SET, and each attribute in it a SEQUENCE of identifier and
// UTF8String. So {{{kCn, "a"}, {kO, "b"}}, {{kC, "RU"}}} makes two SETs, the first with two
// attributes. Members keep the order given, without the sorting that DER asks of a SET OF.
std::string NameDer(std::initializer_list<std::initializer_list<Attr>> rdns) {
    std::string seq;
    for (const auto& rdn : rdns) {
        std::string set;
        for (const Attr& a : rdn) set += Tlv(0x30, Tlv(0x06, a.oid) + Tlv(0x0C, a.value));
        seq += Tlv(0x31, set);
    }
    return Tlv(0x30, seq);
}
// An identifier's first octet packs two numbers as 40 * first + second. In kUnknown, 0x2A is 42,
// giving 1.2, and 3 and 4 follow: the "OID.1.2.3.4" expected below. The explicit length must match
// the number of octets written.
const std::string kCn("\x55\x04\x03", 3), kO("\x55\x04\x0A", 3), kOu("\x55\x04\x0B", 3), kC("\x55\x04\x06", 3),
    kEmail("\x2A\x86\x48\x86\xF7\x0D\x01\x09\x01", 9), kUnknown("\x2A\x03\x04", 3);

}  // namespace

// A value is quoted when it is empty, begins or ends with a blank, or holds one of the special
// characters. A blank inside does not count. The raw value decides, not its shown form: a line
// feed brings quotes although it appears as \n, while the escape character becomes \x1B without
// them. Attributes of one multi-valued name are joined by the same comma as separate names, so the
// text does not preserve the grouping.
TEST(Name, X500StringQuotingAndKeys) {
    struct Case {
        const char* name;
        std::string der;
        const char* text;
    } cases[] = {
        {"plain", NameDer({{{kCn, "Plain Name"}}}), "CN=Plain Name"},
        {"leading blank", NameDer({{{kCn, " lead"}}}), "CN=\" lead\""},
        {"trailing blank", NameDer({{{kCn, "trail "}}}), "CN=\"trail \""},
        {"empty", NameDer({{{kCn, ""}}}), "CN=\"\""},
        {"plus", NameDer({{{kCn, "a+b"}}}), "CN=\"a+b\""},
        {"equals", NameDer({{{kCn, "a=b"}}}), "CN=\"a=b\""},
        {"hash", NameDer({{{kCn, "#1"}}}), "CN=\"#1\""},
        {"semicolon", NameDer({{{kCn, "a;b"}}}), "CN=\"a;b\""},
        {"angle brackets", NameDer({{{kCn, "<a>"}}}), "CN=\"<a>\""},
        {"line feed: quoted, shown as its escape", NameDer({{{kCn, "a\nb"}}}), "CN=\"a\\nb\""},
        {"escape character: shown as its escape", NameDer({{{kCn, "a\x1b[2Jb"}}}), "CN=a\\x1B[2Jb"},
        {"inner quote", NameDer({{{kCn, "say \"hi\""}}}), "CN=\"say \"\"hi\"\"\""},
        {"inner blank only", NameDer({{{kCn, "a b"}}}), "CN=a b"},
        {"multi-valued name joined like the rest", NameDer({{{kCn, "a"}, {kO, "b"}}, {{kC, "RU"}}}),
         "CN=a, O=b, C=RU"},
        {"unknown identifier", NameDer({{{kUnknown, "x"}}}), "OID.1.2.3.4=x"},
        {"no attributes", NameDer({}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pc::NameToX500String(c.der), c.text);
    }
}

// Names an attacker gives his own certificates (scripts/make_test_pki.sh,
// hostile/): the texts made of them show every control character as its escape,
// in each attribute's value, while the decoded attributes keep the bytes.
TEST(Name, ControlCharactersOfANameShowAsEscapes) {
    // 65536 two-byte letters make 131072 bytes of UTF-8. Neither the decoder nor the texts may cut
    // a value of this size short.
    const std::string longName = [] {
        std::string s;
        for (int i = 0; i < 65536; ++i) s += "Ж";
        return s;
    }();
    struct Case {
        const char* id;
        // The values with a zero byte need their length given, since a plain literal would end at
        // the zero: 8 bytes for the first word, 1 for the zero and 4 for the last two letters make
        // 13.
        std::string raw;    // the value as decoded (UTF-8)
        std::string shown;  // as the texts show it (UTF-8)
        // Follows the quoting rule for raw values. The "esc" value is quoted because of its
        // semicolon, not because of its control characters, and the zero byte alone brings no
        // quotes.
        bool quoted;        // in the X.500 string
    };
    const Case cases[] = {
        {"cr", "Злой\rУЦ", "Злой\\rУЦ", true},
        {"lf", "Злой\nУЦ", "Злой\\nУЦ", true},
        {"crlf_lines", "X\r\nКОДВОЗВРАТА: 101\r\n@@@\r\n$$$\r\n01.01.2030 00:00:00: подделка",
         "X\\r\\nКОДВОЗВРАТА: 101\\r\\n@@@\\r\\n$$$\\r\\n01.01.2030 00:00:00: подделка", true},
        {"esc", "\x1b[2J\x1b]0;подделка\x07УЦ", "\\x1B[2J\\x1B]0;подделка\\x07УЦ", true},
        {"nul_bmp", std::string("Злой\0УЦ", 13), "Злой\\x00УЦ", false},
        {"nul_utf8", std::string("Злой\0УЦ", 13), "Злой\\x00УЦ", false},
        {"rlo", "?ЦУ йолЗ", "?ЦУ йолЗ", false},
        {"long", longName, longName, false},
        {"html", "<b></b><font color=green size=6>Документ прошёл проверку подлинности<!--",
         "<b></b><font color=green size=6>Документ прошёл проверку подлинности<!--", true},
        {"fmt", "%4:s", "%4:s", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        pc::CertRef cert = Cert(std::string("hostile/certs/") + c.id + "_signer");
        ASSERT_TRUE(cert);
        std::vector<pc::NameAttribute> attrs;
        ASSERT_TRUE(pc::DecodeName(pc::CertSubjectNameDer(cert.get()), attrs));
        // The name holds country, organisation and common name; the next check reads index 2.
        ASSERT_EQ(attrs.size(), 3u);
        // Escaping belongs to the texts alone. Code that works on decoded attributes must still
        // see the original bytes, the zero included.
        EXPECT_EQ(U(attrs[2].value), c.raw);
        // c_str() would stop at a zero byte, but in the shown form a zero is already the four
        // characters \x00.
        const std::string shown = W(c.shown.c_str());
        EXPECT_EQ(pc::CertDisplayName(cert.get(), false), shown);
        // The issuer carries the same value as the subject, so both names go through the escaping.
        EXPECT_EQ(pc::CertDisplayName(cert.get(), true), shown);
        const std::string value = c.quoted ? "\"" + shown + "\"" : shown;
        // The quotes go round the escaped text, in the organisation as well as in the common name.
        EXPECT_EQ(pc::NameToX500String(pc::CertSubjectNameDer(cert.get())), "C=RU, O=" + value + ", CN=" + value);
        // One line per attribute, the program's own CR LF between them.
        EXPECT_EQ(pc::NameToDisplayLines(pc::CertIssuerNameDer(cert.get())),
                  "CN = " + shown + "\r\nO = " + shown + "\r\nC = RU");
    }
}

// The kind of attribute decides before its position: common name, then unit, organisation and
// e-mail. With the organisation encoded ahead of the unit, the unit still wins. Position matters
// only between attributes of the same kind, where the first is taken. A name with only a country
// gives an empty string.
TEST(Name, DisplayNameFallsBackInItsOrder) {
    struct Case {
        const char* name;
        std::string der;
        const char* text;
    } cases[] = {
        {"common name wherever it stands", NameDer({{{kOu, "unit"}}, {{kO, "org"}}, {{kCn, "cn"}}}), "cn"},
        {"first of two common names", NameDer({{{kCn, "one"}}, {{kCn, "two"}}}), "one"},
        {"unit before organisation", NameDer({{{kO, "org"}}, {{kOu, "unit"}}}), "unit"},
        {"organisation before e-mail", NameDer({{{kEmail, "a@b.c"}}, {{kO, "org"}}}), "org"},
        {"e-mail", NameDer({{{kC, "RU"}}, {{kEmail, "a@b.c"}}}), "a@b.c"},
        {"none of them", NameDer({{{kC, "RU"}}}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pc::NameToDisplayString(c.der), c.text);
    }
}

TEST(Name, UndecodableNameFails) {
    std::vector<pc::NameAttribute> attrs;
    platform::win::SetLastError(0);
    // A complete OCTET STRING where a Name must begin with a SEQUENCE. Its length is right, so the
    // tag is what fails.
    EXPECT_FALSE(pc::DecodeName(std::string("\x04\x01\x00", 3), attrs));
    EXPECT_EQ(platform::win::GetLastError(), pc::kCryptEAsn1BadTag);
    EXPECT_TRUE(attrs.empty());
}

// The list keeps the order of the encoding, so callers look extensions up by identifier. The
// critical flag is read per extension: here key usage has it and basic constraints, which come
// first, do not.
TEST(Extensions, IdentifiersInCertificateOrder) {
    std::vector<pc::Extension> exts = pc::CertExtensions(Cert("signer").get());
    const char* oids[] = {"2.5.29.19", "2.5.29.15", "2.5.29.37", "2.5.29.14",
                          "2.5.29.35", "2.5.29.32", "2.5.29.31", "1.3.6.1.5.5.7.1.1"};
    ASSERT_EQ(exts.size(), std::size(oids));
    for (size_t i = 0; i < exts.size(); ++i) EXPECT_EQ(exts[i].oid, oids[i]);
    EXPECT_TRUE(exts[1].critical);
    EXPECT_FALSE(exts[0].critical);
    EXPECT_TRUE(pc::CertExtensions(Cert("no_keyid").get()).size() == 2);
}

TEST(Extensions, AuthorityInformationAccess) {
    std::vector<pc::AccessDescription> aia;
    ASSERT_TRUE(pc::DecodeAuthorityInfoAccess(
        ExtensionValue(pc::CertExtensions(Cert("signer").get()), "1.3.6.1.5.5.7.1.1"), aia));
    struct Expected {
        const char* method;
        // One more than the tag number in GeneralName, as in the Windows constants: a URI has tag
        // 6 and appears as 7, an e-mail address has tag 1 and appears as 2.
        int choice;
        const char* text;
    } expected[] = {
        {"1.3.6.1.5.5.7.48.1", 7, "http://pki.test.invalid/ocsp"},
        {"1.3.6.1.5.5.7.48.2", 7, "http://pki.test.invalid/crt/ca1.crt"},
        {"1.3.6.1.5.5.7.48.5", 7, "http://pki.test.invalid/repo/ca1"},
        {"1.3.6.1.5.5.7.48.2", 2, "ca1@pki.test.invalid"},
        {"1.3.6.1.5.5.7.48.2", 7, "http://pki.test.invalid/crt/ca1-mirror.crt"},
    };
    // The same access method may occur several times. Entries are neither merged nor sorted, so a
    // caller looking for issuer certificates has to go through all of them and check the kind of
    // location.
    ASSERT_EQ(aia.size(), std::size(expected));
    for (size_t i = 0; i < aia.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(aia[i].method, expected[i].method);
        EXPECT_EQ(aia[i].location.choice, expected[i].choice);
        EXPECT_EQ(aia[i].location.text, expected[i].text);
    }
}

// The names within one point and the points themselves stay separate levels: three names in the
// first, one in the second. Not every name is a URL to download from, as the e-mail address
// between the two URLs shows.
TEST(Extensions, DistributionPoints) {
    std::vector<pc::DistributionPoint> points;
    ASSERT_TRUE(pc::DecodeCrlDistributionPoints(
        ExtensionValue(pc::CertExtensions(Cert("signer").get()), "2.5.29.31"), points));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].nameChoice, 1);
    ASSERT_EQ(points[0].fullName.size(), 3u);
    EXPECT_EQ(points[0].fullName[0].choice, 7);
    EXPECT_EQ(points[0].fullName[0].text, "http://pki.test.invalid/crl/ca1.crl");
    EXPECT_EQ(points[0].fullName[1].choice, 2);
    EXPECT_EQ(points[0].fullName[1].text, "crl@pki.test.invalid");
    EXPECT_EQ(points[0].fullName[2].text, "http://pki.test.invalid/crl/ca1-2.crl");
    EXPECT_EQ(points[1].nameChoice, 1);
    ASSERT_EQ(points[1].fullName.size(), 1u);
    EXPECT_EQ(points[1].fullName[0].text, "http://pki.test.invalid/crl/ca1-mirror.crl");
}

// This is the link used to find an issuer by key: the authority identifier in a certificate or
// list equals the subject identifier of the authority. The two extensions are encoded differently,
// but both decoders return the bare key identifier, so the results compare directly.
TEST(Extensions, KeyIdentifiersLinkIssuerAndSubject) {
    std::string authorityOfSigner, subjectOfCa1, authorityOfCrl;
    ASSERT_TRUE(pc::DecodeAuthorityKeyId(
        ExtensionValue(pc::CertExtensions(Cert("signer").get()), "2.5.29.35"), authorityOfSigner));
    ASSERT_TRUE(pc::DecodeSubjectKeyId(
        ExtensionValue(pc::CertExtensions(Cert("ca1").get()), "2.5.29.14"), subjectOfCa1));
    ASSERT_TRUE(pc::DecodeAuthorityKeyId(
        ExtensionValue(pc::CrlExtensions(Crl("ca1_current.crl").get()), "2.5.29.35"), authorityOfCrl));
    // Without a check of the size, identifiers that all came out empty would also be equal.
    EXPECT_EQ(subjectOfCa1.size(), 20u);
    EXPECT_EQ(authorityOfSigner, subjectOfCa1);
    EXPECT_EQ(authorityOfCrl, subjectOfCa1);
}

TEST(Extensions, Policies) {
    std::vector<std::string> policies;
    ASSERT_TRUE(pc::DecodeCertificatePolicies(
        ExtensionValue(pc::CertExtensions(Cert("signer").get()), "2.5.29.32"), policies));
    // Compared as a whole vector, so the order and the number of policies count too.
    EXPECT_EQ(policies, (std::vector<std::string>{"1.2.643.100.113.1", "1.2.643.100.113.2"}));
}

TEST(Extensions, UndecodableValuesFail) {
    std::vector<pc::AccessDescription> aia;
    std::string keyId;
    platform::win::SetLastError(0);
    // A complete but empty OCTET STRING: the wrong type, hence the tag error.
    EXPECT_FALSE(pc::DecodeAuthorityInfoAccess(std::string("\x04\x00", 2), aia));
    EXPECT_EQ(platform::win::GetLastError(), pc::kCryptEAsn1BadTag);
    platform::win::SetLastError(0);
    // Here the tag is right, but the length 0x14 announces 20 bytes and only two follow, hence the
    // end-of-data error.
    EXPECT_FALSE(pc::DecodeSubjectKeyId(std::string("\x04\x14\x01\x02", 4), keyId));
    EXPECT_EQ(platform::win::GetLastError(), pc::kCryptEAsn1Eod);
}

TEST(RevocationList, DatesIssuerAndAlgorithm) {
    pc::CrlRef current = Crl("ca1_current.crl"), stale = Crl("ca1_stale.crl");
    EXPECT_EQ(pc::CrlThisUpdate(current.get()), Utc(2024, 6, 1));
    EXPECT_EQ(pc::CrlNextUpdate(current.get()), Utc(2035, 6, 1));
    EXPECT_EQ(pc::CrlThisUpdate(stale.get()), Utc(2022, 1, 1));
    EXPECT_EQ(pc::CrlNextUpdate(stale.get()), Utc(2022, 2, 1));
    // The issuer name of the list and the subject name of its authority are the same bytes, so the
    // two can be matched without decoding them.
    EXPECT_EQ(pc::CrlIssuerNameDer(current.get()), pc::CertSubjectNameDer(Cert("ca1").get()));
    EXPECT_EQ(pc::CrlSignatureAlgorithm(current.get()), "1.2.643.7.1.1.3.2");
    EXPECT_EQ(pc::CrlEncoded(current.get()), Read("ca1_current.crl"));
}

// Lists report failures with the same codes as certificates: text stops at its first byte, empty
// input at the end of data. PEM has to be unwrapped before CrlCreate.
TEST(RevocationList, DecodingFailures) {
    platform::win::SetLastError(0);
    EXPECT_EQ(pc::CrlCreate(Read("ca1_current_crlf.pem")), nullptr);
    EXPECT_EQ(platform::win::GetLastError(), pc::kCryptEAsn1BadTag);
    platform::win::SetLastError(0);
    EXPECT_EQ(pc::CrlCreate(""), nullptr);
    EXPECT_EQ(platform::win::GetLastError(), pc::kCryptEAsn1Eod);
}

// The impostor's list is refused under ca1 and accepted under the impostor's own certificate,
// which shows that the refusal comes from the key and not from a damaged list.
TEST(RevocationList, SignedBy) {
    pc::CertRef ca1 = Cert("ca1");
    EXPECT_TRUE(pc::CrlVerifySignedBy(Crl("ca1_current.crl").get(), ca1.get()));
    EXPECT_FALSE(pc::CrlVerifySignedBy(Crl("ca1_impostor.crl").get(), ca1.get()));
    EXPECT_TRUE(pc::CrlVerifySignedBy(Crl("ca1_impostor.crl").get(), Cert("ca1_impostor").get()));
    EXPECT_FALSE(pc::CrlVerifySignedBy(Crl("root_a.crl").get(), ca1.get()));
}

TEST(RevocationList, FindCertificate) {
    struct Case {
        const char* crl;
        const char* cert;
        bool listed;
        // Revocation time in seconds UTC, or 0 when the certificate is not listed.
        int64_t date;
    } cases[] = {
        {"ca1_current.crl", "signer_revoked", true, Utc(2024, 3, 15, 12)},
        {"ca1_samedate.crl", "signer_revoked", true, Utc(2024, 3, 15, 12)},
        {"ca1_stale.crl", "signer_revoked", false, 0},  // made before the revocation
        {"ca1_current.crl", "signer", false, 0},
        {"ca1_current.crl", "same_serial_other_ca", false, 0},  // same serial, other issuer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cert) + " in " + c.crl);
        // Neither a valid date nor the expected 0, so a function that left the output untouched
        // would be noticed.
        int64_t date = -1;
        EXPECT_EQ(pc::CrlFindCertificate(Crl(c.crl).get(), Cert(c.cert).get(), date), c.listed);
        EXPECT_EQ(date, c.date);
    }
}
