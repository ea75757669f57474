// Certificate and revocation-list wrappers: texts, dates, names, extensions, loading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <atomic>
#include <thread>

#include "TempFolder.h"
#include "TestUtil.h"
#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "crypt/CryptTestUtil.h"
#include "platform/crypt/Errors.h"

using crypttest::Date;
using crypttest::LoadCert;
using crypttest::LoadCrl;
using testpki::Read;

namespace {

// Loads certificates and revocation lists of a prepared test PKI by name and compares what the
// wrappers report with literals written here and with recorded SHA-1 texts. The expected serials,
// dates, names and addresses belong to those fixture files, so regenerating the files means
// revisiting the literals. Many tests take fresh wrappers, while some keep one through several
// loads or attachments to see what a failure or a change of certificate leaves behind. String
// lists are copied into vectors so that one comparison covers their content, count and order.
std::vector<std::string> Items(CStrArray* list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list->Count(); ++i) out.push_back(list->GetString(i));
    return out;
}

}  // namespace

TEST(CryptCertificate, ThumbprintIsUpperCaseSha1) {
    for (const char* name : {"signer", "root_a", "signer_512", "signer_2001"}) {
        SCOPED_TRACE(name);
        // The comparison is exact, so the letter case of the hex digits counts as well as their
        // value.
        EXPECT_EQ(LoadCert(name)->Thumbprint(), testpki::Info(std::string(name) + ".sha1"));
    }
}

TEST(CryptCertificate, SerialNumberText) {
    EXPECT_EQ(LoadCert("signer")->SerialNumber(), "0A0201");
    // DER puts a zero byte before a positive integer whose top bit is set. The text keeps that
    // byte: 8F1E... is shown as 008F1E..., most significant byte first.
    EXPECT_EQ(LoadCert("topbit_serial")->SerialNumber(), "008F1E2D3C4B5A6978");
    EXPECT_EQ(LoadCert("ca1")->SerialNumber(), "0100");
}

TEST(CryptCertificate, NamesAndDistinguishedNames) {
    auto signer = LoadCert("signer");
    EXPECT_EQ(signer->SubjectName(), W("Иванов Иван Иванович"));
    EXPECT_EQ(signer->IssuerName(), "Test CA 1");
    EXPECT_EQ(signer->IssuerDN(), "C=RU, O=Test PKI, CN=Test CA 1");
    // A value holding a comma or a quote is enclosed in quotes and its inner quotes are doubled,
    // as in STREET and O. Attributes without a short name appear as OID. and their number.
    EXPECT_EQ(signer->SubjectDN(),
              W("C=RU, S=77 г. Москва, L=Москва, STREET=\"ул. Тестовая, д. 1\", O=\"ООО \"\"Тест\"\"\", "
                "OU=Отдел проверки, T=Директор, CN=Иванов Иван Иванович, SN=Иванов, G=Иван Иванович, "
                "E=ivanov@pki.test.invalid, INN=007701234567, INNLE=7701234567, OGRN=1027700000001, "
                "SNILS=12345678901, OID.1.2.643.3.141.1.1=7701000001, OID.1.2.643.3.141.1.2=77010"));
    auto root = LoadCert("root_a");
    // A root names itself as its issuer, so both texts must agree.
    EXPECT_EQ(root->SubjectDN(), root->IssuerDN());
}

TEST(CryptCertificate, ValidityDates) {
    auto signer = LoadCert("signer");
    EXPECT_EQ(signer->NotBefore(), Date(2023, 1, 1));
    EXPECT_EQ(signer->NotAfter(), Date(2033, 1, 1));
    platform::win::LocalTime t = CryptDateToFields(signer->NotAfter());
    EXPECT_EQ(t.year, 2033);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 1);
    EXPECT_EQ(t.hour, 0);
    // Days count from Sunday as 0, which makes Saturday 6.
    EXPECT_EQ(t.dayOfWeek, 6);  // a Saturday
    // The expired certificate ends before signer begins, so there is no moment at which both are
    // valid.
    EXPECT_LT(LoadCert("signer_expired")->NotAfter(), signer->NotBefore());
}

TEST(CryptDate, FieldsOfADateTime) {
    // Unix time 0 is treated as no date and gives 0, not 25569, the day number of 1970-01-01. One
    // day later the ordinary count applies: 25569 + 1 = 25570.
    EXPECT_EQ(CryptDateFromUnix(0), 0);
    EXPECT_EQ(CryptDateFromUnix(86400), 25570.0);  // 1970-01-02
    // The time is a fraction of a day: 12:34:56 is 45296 of 86400 seconds, about 0.52426. Such
    // fractions are inexact in a double, so a conversion that merely truncates could lose a
    // second.
    platform::win::LocalTime t = CryptDateToFields(Date(2024, 3, 15, 12, 34, 56));
    EXPECT_EQ(t.year, 2024);
    EXPECT_EQ(t.month, 3);
    EXPECT_EQ(t.day, 15);
    EXPECT_EQ(t.hour, 12);
    EXPECT_EQ(t.minute, 34);
    EXPECT_EQ(t.second, 56);
    EXPECT_EQ(t.dayOfWeek, 5);  // a Friday
}

TEST(CryptCertificate, EveryNameAttributeField) {
    auto signer = LoadCert("signer");
    CCryptNameInfo* s = signer->SubjectNameInfo();
    EXPECT_EQ(s->CommonName(), W("Иванов Иван Иванович"));
    EXPECT_EQ(s->OrgUnit(), W("Отдел проверки"));
    EXPECT_EQ(s->GivenName(), W("Иван Иванович"));
    EXPECT_EQ(s->Surname(), W("Иванов"));
    EXPECT_EQ(s->Ogrn(), "1027700000001");
    EXPECT_EQ(s->Email(), "ivanov@pki.test.invalid");
    EXPECT_EQ(s->Organization(), W("ООО \"Тест\""));
    EXPECT_EQ(s->Title(), W("Директор"));
    // The two numbers differ here only by the leading 00 but sit under separate OIDs, so a getter
    // that read the wrong attribute would show up.
    EXPECT_EQ(s->Inn(), "007701234567");
    EXPECT_EQ(s->InnLe(), "7701234567");
    EXPECT_EQ(s->FssRegNumber(), "7701000001");
    EXPECT_EQ(s->FssSubordinationCode(), "77010");
    EXPECT_EQ(s->Snils(), "12345678901");
    // Unlike SubjectDN, this form names attributes by OID alone and quotes nothing. The comma
    // inside the street address stays bare, so the text cannot be split at commas reliably.
    EXPECT_EQ(s->FullText(),
              W("2.5.4.6=RU, 2.5.4.8=77 г. Москва, 2.5.4.7=Москва, 2.5.4.9=ул. Тестовая, д. 1, "
                "2.5.4.10=ООО \"Тест\", 2.5.4.11=Отдел проверки, 2.5.4.12=Директор, "
                "2.5.4.3=Иванов Иван Иванович, 2.5.4.4=Иванов, 2.5.4.42=Иван Иванович, "
                "1.2.840.113549.1.9.1=ivanov@pki.test.invalid, 1.2.643.3.131.1.1=007701234567, "
                "1.2.643.100.4=7701234567, 1.2.643.100.1=1027700000001, 1.2.643.100.3=12345678901, "
                "1.2.643.3.141.1.1=7701000001, 1.2.643.3.141.1.2=77010"));
    CCryptNameInfo* i = signer->IssuerNameInfo();
    EXPECT_EQ(i->CommonName(), "Test CA 1");
    EXPECT_EQ(i->Organization(), "Test PKI");
    // An attribute missing from the name gives an empty string, not an error.
    EXPECT_TRUE(i->Inn().empty());
}

TEST(CryptCertificate, LaterOfTwoCommonNames) {
    auto cert = LoadCert("two_cn");
    // CommonName answers with the last of repeated attributes, while FullText keeps both in order.
    // SubjectName takes the first one, as the reattaching test shows.
    EXPECT_EQ(cert->SubjectNameInfo()->CommonName(), "Second Common Name");
    EXPECT_EQ(cert->SubjectNameInfo()->FullText(),
              "2.5.4.6=RU, 2.5.4.10=Test PKI, 2.5.4.3=First Common Name, 2.5.4.3=Second Common Name");
}

TEST(CryptCertificate, CaIssuersOnlyFromTheirAccessMethod) {
    struct Case {
        const char* cert;
        std::vector<std::string> urls;
    } cases[] = {
        // OCSP, a repository and an e-mail location are left out.
        {"signer", {"http://pki.test.invalid/crt/ca1.crt", "http://pki.test.invalid/crt/ca1-mirror.crt"}},
        {"ocsp_only", {}},
        {"root_a", {}},  // no access extension at all
        {"ca1", {"http://pki.test.invalid/crt/root_a.crt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cert);
        // The temporary certificate lives to the end of the full expression, so Items can copy the
        // strings before their owner goes. Vector equality also fails on a surplus address, such
        // as that of an OCSP responder.
        EXPECT_EQ(Items(LoadCert(c.cert)->Extensions()->CaIssuerUrls()), c.urls);
    }
}

TEST(CryptCertificate, DistributionPointUrls) {
    EXPECT_EQ(Items(LoadCert("signer")->Extensions()->CrlDistributionUrls()),
              (std::vector<std::string>{"http://pki.test.invalid/crl/ca1.crl", "http://pki.test.invalid/crl/ca1-2.crl",
                                        "http://pki.test.invalid/crl/ca1-mirror.crl"}));
    // A missing extension gives an empty list and not a null pointer, so callers may ask for
    // Count() directly.
    EXPECT_EQ(LoadCert("root_a")->Extensions()->CrlDistributionUrls()->Count(), 0);
}

TEST(CryptCertificate, ExtensionOidsAndPolicies) {
    auto signer = LoadCert("signer");
    EXPECT_EQ(signer->Extensions()->ExtensionOids()->Join(", "),
              "2.5.29.19, 2.5.29.15, 2.5.29.37, 2.5.29.14, 2.5.29.35, 2.5.29.32, 2.5.29.31, 1.3.6.1.5.5.7.1.1");
    EXPECT_EQ(Items(signer->Extensions()->Policies()),
              (std::vector<std::string>{"1.2.643.100.113.1", "1.2.643.100.113.2"}));
    EXPECT_EQ(LoadCert("ca1")->Extensions()->Policies()->Count(), 0);
}

TEST(CryptCertificate, KeyIdentifiers) {
    auto signer = LoadCert("signer"), ca1 = LoadCert("ca1"), none = LoadCert("no_keyid");
    // Key identifiers, unlike the lists, are null when the extension is absent, so they are
    // asserted before anything is read through them.
    ASSERT_NE(signer->Extensions()->AuthorityKeyId(), nullptr);
    ASSERT_NE(ca1->Extensions()->SubjectKeyId(), nullptr);
    const std::string& keyId = ca1->Extensions()->SubjectKeyId()->KeyIdHex();
    // Twenty bytes at two hex digits each make 40.
    EXPECT_EQ(keyId.size(), 40u);
    EXPECT_EQ(keyId.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    // This equality links a certificate to its issuer: the authority identifier of signer is the
    // subject identifier of ca1. Its own subject identifier has to differ.
    EXPECT_EQ(signer->Extensions()->AuthorityKeyId()->KeyIdHex(), keyId);
    EXPECT_NE(signer->Extensions()->SubjectKeyId()->KeyIdHex(), keyId);
    EXPECT_EQ(none->Extensions()->AuthorityKeyId(), nullptr);
    EXPECT_EQ(none->Extensions()->SubjectKeyId(), nullptr);
    EXPECT_EQ(LoadCert("root_a")->Extensions()->AuthorityKeyId(), nullptr);
}

TEST(CryptCertificate, SignatureAlgorithm) {
    // The first OID is the GOST R 34.10-2012 signature with a 256-bit key, the second the older
    // GOST R 34.10-2001 one.
    EXPECT_EQ(LoadCert("signer")->SignatureAlgorithm(), "1.2.643.7.1.1.3.2");
    EXPECT_EQ(LoadCert("signer_2001")->SignatureAlgorithm(), "1.2.643.2.2.3");
}

TEST(CryptCertificate, LoadsPemBareBase64AndDer) {
    const std::string expected = testpki::Info("signer.sha1");
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"DER", Read("signer.crt")},
        {"PEM with LF", Read("signer.pem")},
        {"PEM with CR LF", Read("signer_crlf.pem")},
        {"Base64 without the BEGIN line", Read("signer.b64")},
        {"Base64 in CR LF lines", [] {
             std::string b64 = Read("signer.b64"), lines;
             // Cuts the text every 64 characters; substr shortens the last piece, so a length that
             // is no multiple of 64 loses nothing.
             for (size_t i = 0; i < b64.size(); i += 64) lines += b64.substr(i, 64) + "\r\n";
             return lines;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new wrapper for each form keeps a certificate loaded by the previous case from
        // satisfying the checks.
        CCryptCertificate cert;
        cert.LoadFromText(c.content);
        EXPECT_EQ(cert.Thumbprint(), expected);
        EXPECT_EQ(cert.GetEncoded(), Read("signer.crt"));
    }
}

TEST(CryptCertificate, PemToDer) {
    EXPECT_EQ(CCryptCertificate::PemToDer(Read("signer_crlf.pem")), Read("signer.crt"));
    // The character 0 is byte 0x30, so the text begins like a DER sequence with a two-byte length.
    // Byte 0x82 is outside the Base64 alphabet, and the space ends the hex escape in the literal.
    EXPECT_EQ(CCryptCertificate::PemToDer("0\x82 raw"), "0\x82 raw");  // not Base64: as it is
    EXPECT_EQ(CCryptCrl::PemToDer(Read("ca1_current_crlf.pem")), Read("ca1_current.crl"));
}

TEST(CryptCertificate, LoadingFailures) {
    CCryptCertificate cert;
    EXPECT_EQ(crypttest::RaisedMessage([&] { cert.LoadFromText(""); }), W("Certificate: передано пустое содержимое"));
    // MIIB decodes to the bytes 30 82 01: a sequence whose two-byte length breaks off after one
    // byte, hence the end-of-data code.
    EXPECT_EQ(crypttest::RaisedCode([&] { cert.LoadFromText("MIIB"); }), platform::crypt::kCryptEAsn1Eod);
    // These letters all belong to the Base64 alphabet, yet neither the raw text nor its decoded
    // form starts with 0x30, the sequence tag, so the tag is what gets reported.
    EXPECT_EQ(crypttest::RaisedCode([&] { cert.LoadFromText("garbage"); }), platform::crypt::kCryptEAsn1BadTag);
    EXPECT_EQ(crypttest::RaisedMessage([&] { cert.LoadFromFile("/nonexistent/x.crt"); }),
              W("Файл не найден: [/nonexistent/x.crt]"));
    // None of the failed loads may leave a half-made certificate behind; the next check relies on
    // the wrapper still being empty.
    EXPECT_FALSE(cert.HasContext());
    // A wrapper without a certificate refuses to answer.
    EXPECT_EQ(crypttest::RaisedCode([&] { cert.Thumbprint(); }), platform::crypt::kEInvalidArg);
}

TEST(CryptCertificate, FileRoundTrip) {
    TempFolder dir("velt_crypt");
    auto cert = LoadCert("signer");
    cert->SaveToFile(dir / "saved.crt");
    // A second wrapper is used so that the thumbprint has to come from the saved file and not from
    // a value the first one holds.
    CCryptCertificate again;
    again.LoadFromFile(dir / "saved.crt");
    EXPECT_EQ(again.Thumbprint(), cert->Thumbprint());
}

TEST(CryptCertificate, ReattachingForgetsCachedValues) {
    auto a = LoadCert("signer"), b = LoadCert("two_cn");
    CCryptCertificate w;
    w.Attach(a->CertContext());
    // These reads come before the change on purpose: values that were never asked for could not be
    // stale afterwards. The same getters must then answer for the second certificate, with the
    // policy count going from 2 to 0.
    EXPECT_EQ(w.SerialNumber(), "0A0201");
    EXPECT_EQ(w.SubjectNameInfo()->CommonName(), W("Иванов Иван Иванович"));
    EXPECT_EQ(w.Extensions()->Policies()->Count(), 2);
    w.Detach();
    w.Attach(b->CertContext());
    EXPECT_EQ(w.SerialNumber(), "0A0205");
    EXPECT_EQ(w.Thumbprint(), testpki::Info("two_cn.sha1"));
    EXPECT_EQ(w.SubjectName(), "First Common Name");
    EXPECT_EQ(w.SubjectNameInfo()->CommonName(), "Second Common Name");
    EXPECT_EQ(w.Extensions()->Policies()->Count(), 0);
    EXPECT_EQ(w.NotBefore(), Date(2023, 1, 1));
}

TEST(CryptCertificate, AttachedWrapperKeepsItsOwnReference) {
    // Declared outside the block so that it outlives the certificate it was attached from; after
    // the block only its own reference keeps the context alive.
    CCryptCertificate w;
    {
        auto a = LoadCert("signer");
        w.Attach(a->CertContext());
    }
    EXPECT_EQ(w.Thumbprint(), testpki::Info("signer.sha1"));
}

TEST(CryptCrl, DatesNamesAndExtensions) {
    auto crl = LoadCrl("ca1_current.crl");
    EXPECT_EQ(crl->ThisUpdate(), Date(2024, 6, 1));
    EXPECT_EQ(crl->NextUpdate(), Date(2035, 6, 1));
    EXPECT_EQ(crl->IssuerNameInfo()->CommonName(), "Test CA 1");
    // A revocation list names its issuer's key in the same way as a certificate does, so it can be
    // matched to ca1 by identifier.
    EXPECT_EQ(crl->Extensions()->AuthorityKeyId()->KeyIdHex(),
              LoadCert("ca1")->Extensions()->SubjectKeyId()->KeyIdHex());
    EXPECT_EQ(crl->SignatureAlgorithm(), "1.2.643.7.1.1.3.2");
    auto stale = LoadCrl("ca1_stale.crl");
    EXPECT_EQ(stale->NextUpdate(), Date(2022, 2, 1));
}

TEST(CryptCrl, RevocationDate) {
    auto crl = LoadCrl("ca1_current.crl");
    EXPECT_EQ(crl->GetRevocationDate(LoadCert("signer_revoked").get()), Date(2024, 3, 15, 12));
    // Zero means that the list does not revoke the certificate, so callers must test for it before
    // using the result as a date.
    EXPECT_EQ(crl->GetRevocationDate(LoadCert("signer").get()), 0);
    // Serial numbers are unique only within one issuer; an equal serial from another authority
    // must not count as revoked.
    EXPECT_EQ(crl->GetRevocationDate(LoadCert("same_serial_other_ca").get()), 0);
    // The stale list was due for renewal in February 2022, before the revocation of March 2024,
    // and so does not know of it.
    EXPECT_EQ(LoadCrl("ca1_stale.crl")->GetRevocationDate(LoadCert("signer_revoked").get()), 0);
}

TEST(CryptCrl, LoadingFormsAndFailures) {
    // One wrapper serves the whole test, so the failing loads run against a list that is already
    // in place.
    CCryptCrl crl;
    crl.LoadFromText(Read("ca1_current_crlf.pem"));
    EXPECT_EQ(crl.GetEncoded(), Read("ca1_current.crl"));
    EXPECT_EQ(crypttest::RaisedMessage([&] { crl.LoadFromText(""); }), W("CRL: передано пустое содержимое"));
    // A certificate is well-formed DER too, so the refusal rests on its inner structure not being
    // that of a revocation list.
    EXPECT_EQ(crypttest::RaisedCode([&] { crl.LoadFromText(Read("signer.crt")); }), platform::crypt::kCryptEAsn1BadTag);
    // The failed loads left the earlier list in place.
    EXPECT_EQ(crl.ThisUpdate(), Date(2024, 6, 1));
}

TEST(HexHelpers, BinToHexAndBack) {
    EXPECT_EQ(BinToHex(""), "");
    // The length is given because the bytes include a zero, at which a string built from the bare
    // literal would end.
    EXPECT_EQ(BinToHex(std::string("\x01\xAB\x00\xFF", 4)), "01AB00FF");
    EXPECT_EQ(HexToBin("01AB00FF"), std::string("\x01\xAB\x00\xFF", 4));
    // Lower-case digits are accepted on input, although BinToHex writes upper case.
    EXPECT_EQ(HexToBin("01ab"), std::string("\x01\xAB", 2));
    EXPECT_EQ(HexToBin("01A"), std::string("\x01", 1));  // an odd last digit is ignored
    EXPECT_EQ(HexToBin(""), "");
}

// Two threads with wrappers of their own: each sees its own certificate's values.
TEST(CryptCertificate, WrappersOnTwoThreads) {
    // Both threads add to this counter, so it is atomic; it is checked once, after both have
    // finished.
    std::atomic<int> wrong{0};
    auto work = [&](const char* name, const char* cn) {
        const std::string der = Read(std::string(name) + ".crt");
        for (int i = 0; i < 50; ++i) {
            // Built anew in all 50 rounds, so creation, parsing and release of contexts overlap
            // between the threads as well as the reads.
            CCryptCertificate c;
            c.LoadFromText(der);
            if (c.SubjectNameInfo()->CommonName() != cn) ++wrong;
            if (c.Thumbprint() != testpki::Info(std::string(name) + ".sha1")) ++wrong;
        }
    };
    std::string cn = W("Иванов Иван Иванович");
    // The threads receive a bare pointer into cn, which therefore has to live until both joins are
    // done.
    std::thread a(work, "signer", cn.c_str()), b(work, "two_cn", "Second Common Name");
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}
