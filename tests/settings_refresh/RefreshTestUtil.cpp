/*
 * Answers requests from an in-memory table of paths and builds DER bundles, certificates and
 * revocation lists for tests. The server's handler and Set share that table under one mutex, so a
 * test can change a body while the server is running. The builders read their material through
 * testpki::Read or take DER bytes, assemble OpenSSL objects in owning pointers and finish in Der,
 * which returns the encoding as a string. Failures on the way are non-fatal gtest expectations, so
 * a caller can still get back an incomplete bundle or an empty string.
 */
#include "settings_refresh/RefreshTestUtil.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>

#include "crypt_platform/TestPki.h"
#include "platform/crypt/Objects.h"

namespace refreshtest {

namespace {

// Turns an OpenSSL free function into a deleter type without state, so the aliases below need no
// function pointer stored in each unique_ptr.
template <auto F>
struct Free {
    template <class T>
    void operator()(T* p) const { F(p); }
};
using X509Ptr = std::unique_ptr<X509, Free<X509_free>>;
using CrlPtr = std::unique_ptr<X509_CRL, Free<X509_CRL_free>>;
using Pkcs7Ptr = std::unique_ptr<PKCS7, Free<PKCS7_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Free<EVP_PKEY_free>>;
using BioPtr = std::unique_ptr<BIO, Free<BIO_free_all>>;
using TimePtr = std::unique_ptr<ASN1_TIME, Free<ASN1_TIME_free>>;

// Given a null pointer, the i2d function allocates the buffer itself, which is why it is released
// with OPENSSL_free after the copy. A negative length, the error result, becomes 0 and yields an
// empty string.
template <class T, auto I2d>
std::string Der(T* object) {
    unsigned char* raw = nullptr;
    const int n = I2d(object, &raw);
    std::string der(reinterpret_cast<char*>(raw), size_t(std::max(n, 0)));
    OPENSSL_free(raw);
    return der;
}

X509* DecodeCert(const std::string& der) {
    // d2i moves the pointer it is given past the bytes it read, so it gets a local one. The result
    // is null when decoding fails and otherwise belongs to the caller.
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    return d2i_X509(nullptr, &p, long(der.size()));
}

X509_CRL* DecodeCrl(const std::string& der) {
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    return d2i_X509_CRL(nullptr, &p, long(der.size()));
}

}  // namespace

AddressServer::AddressServer() {
    // The handler keeps `this` and uses bodies_ and lock_. server_ is declared after both, so it
    // is destroyed before them.
    server_ = std::make_unique<inettest::LocalServer>([this](inettest::LocalServer::Connection& c) {
        std::string body;
        bool known = false;
        {
            // The body is copied out under the lock and sent after its release; otherwise a
            // connection waiting on a silent path would block Set and the other requests.
            std::lock_guard<std::mutex> lock(lock_);
            auto it = bodies_.find(c.Request().target);
            if (it != bodies_.end()) {
                known = true;
                body = it->second;
            }
        }
        if (!known)
            c.Send(inettest::Response("404 Not Here", "missing"));
        else if (body == kSilent)
            c.WaitForClose();
        else
            c.Send(inettest::Response("200 OK", body));
    });
}

void AddressServer::Set(const std::string& path, const std::string& body) {
    std::lock_guard<std::mutex> lock(lock_);
    bodies_[path] = body;
}

int AddressServer::Count(const std::string& path) const {
    int n = 0;
    // Compares the whole target, so a request for "/a?x" does not count for "/a".
    for (const auto& request : server_->Requests())
        if (request.target == path) ++n;
    return n;
}

std::string MakeBundle(const std::vector<std::string>& certificates, const std::vector<std::string>& crls) {
    Pkcs7Ptr bundle(PKCS7_new());
    // Certificates and lists have a place only in the signed types, so the type must be set before
    // anything is added.
    PKCS7_set_type(bundle.get(), NID_pkcs7_signed);
    PKCS7_content_new(bundle.get(), NID_pkcs7_data);
    for (const std::string& name : certificates) {
        X509Ptr cert(DecodeCert(testpki::Read(name)));
        EXPECT_TRUE(cert) << name;
        // The bundle takes its own reference, so the local pointer may still free its own. An
        // input that did not decode is left out and the others still go in.
        if (cert) PKCS7_add_certificate(bundle.get(), cert.get());
    }
    for (const std::string& name : crls) {
        CrlPtr crl(DecodeCrl(testpki::Read(name)));
        EXPECT_TRUE(crl) << name;
        if (crl) PKCS7_add_crl(bundle.get(), crl.get());
    }
    return Der<PKCS7, i2d_PKCS7>(bundle.get());
}

std::string MakeBundleOf(const std::vector<std::string>& certificates, const std::vector<std::string>& crls) {
    Pkcs7Ptr bundle(PKCS7_new());
    PKCS7_set_type(bundle.get(), NID_pkcs7_signed);
    PKCS7_content_new(bundle.get(), NID_pkcs7_data);
    for (const std::string& der : certificates) {
        X509Ptr cert(DecodeCert(der));
        EXPECT_TRUE(cert);
        if (cert) PKCS7_add_certificate(bundle.get(), cert.get());
    }
    for (const std::string& der : crls) {
        CrlPtr crl(DecodeCrl(der));
        EXPECT_TRUE(crl);
        if (crl) PKCS7_add_crl(bundle.get(), crl.get());
    }
    return Der<PKCS7, i2d_PKCS7>(bundle.get());
}

std::string MakeLargeCertificate(const std::string& issuer, size_t padding) {
    platform::crypt::CertRef loaded(platform::crypt::CertCreate(testpki::Read(issuer + ".crt")));
    X509Ptr issuerCert(DecodeCert(testpki::Read(issuer + ".crt")));
    const std::string keyPem = testpki::Read(issuer + ".key");
    BioPtr bio(BIO_new_mem_buf(keyPem.data(), int(keyPem.size())));
    KeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    EXPECT_TRUE(issuerCert && key) << issuer;
    if (!issuerCert || !key) return std::string();
    X509Ptr cert(X509_new());
    // Versions are stored one below their names: 2 means v3, which extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 0x7701);
    X509_set_issuer_name(cert.get(), X509_get_subject_name(issuerCert.get()));
    std::unique_ptr<X509_NAME, Free<X509_NAME_free>> subject(X509_NAME_new());
    X509_NAME_add_entry_by_txt(subject.get(), "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Test Large"),
                               -1, -1, 0);
    X509_set_subject_name(cert.get(), subject.get());
    TimePtr from(ASN1_TIME_set(nullptr, time_t(testpki::Utc(2023, 1, 1))));
    TimePtr to(ASN1_TIME_set(nullptr, time_t(testpki::Utc(2033, 1, 1))));
    X509_set1_notBefore(cert.get(), from.get());
    X509_set1_notAfter(cert.get(), to.get());
    // The subject reuses the issuer's key, so no second key pair has to be generated.
    X509_set_pubkey(cert.get(), key.get());
    // A private extension holding the padding as an octet string.
    std::unique_ptr<ASN1_OCTET_STRING, Free<ASN1_OCTET_STRING_free>> value(ASN1_OCTET_STRING_new());
    const std::string bytes(padding, 'p');
    ASN1_OCTET_STRING_set(value.get(), reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    std::unique_ptr<ASN1_OBJECT, Free<ASN1_OBJECT_free>> oid(OBJ_txt2obj("1.3.6.1.4.1.99999.1", 1));
    std::unique_ptr<X509_EXTENSION, Free<X509_EXTENSION_free>> extension(
        X509_EXTENSION_create_by_OBJ(nullptr, oid.get(), 0, value.get()));
    // The certificate stores a copy, so `extension` keeps ownership of its object; -1 appends at
    // the end.
    X509_add_ext(cert.get(), extension.get(), -1);
    const EVP_MD* digest = EVP_get_digestbyname("md_gost12_256");
    EXPECT_NE(digest, nullptr);
    // Signing comes last because the signature covers the fields set above; changing one
    // afterwards would invalidate it.
    EXPECT_GT(X509_sign(cert.get(), key.get(), digest), 0);
    return Der<X509, i2d_X509>(cert.get());
}

std::string MakeUndatedCrl(const std::string& issuer, int64_t publishedUnix) {
    // The platform layer loads the GOST engine the key and digest need.
    platform::crypt::CertRef loaded(platform::crypt::CertCreate(testpki::Read(issuer + ".crt")));
    X509Ptr cert(DecodeCert(testpki::Read(issuer + ".crt")));
    const std::string keyPem = testpki::Read(issuer + ".key");
    BioPtr bio(BIO_new_mem_buf(keyPem.data(), int(keyPem.size())));
    KeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    EXPECT_TRUE(cert && key) << issuer;
    if (!cert || !key) return std::string();
    CrlPtr crl(X509_CRL_new());
    X509_CRL_set_version(crl.get(), 1);
    X509_CRL_set_issuer_name(crl.get(), X509_get_subject_name(cert.get()));
    TimePtr published(ASN1_TIME_set(nullptr, time_t(publishedUnix)));
    // nextUpdate is optional in a list, so leaving it unset still allows signing and encoding.
    X509_CRL_set1_lastUpdate(crl.get(), published.get());
    const EVP_MD* digest = EVP_get_digestbyname("md_gost12_256");
    EXPECT_NE(digest, nullptr);
    EXPECT_GT(X509_CRL_sign(crl.get(), key.get(), digest), 0);
    return Der<X509_CRL, i2d_X509_CRL>(crl.get());
}

}  // namespace refreshtest
