// Self-signed authority certificates made on the spot, for names that no file
// of the test PKI holds (line breaks, markup, a forged thumbprint line): valid
// from 2020 to 2040, CA:TRUE, subject and issuer one common name stored as a
// UTF8String with the bytes given, whatever they hold. The key is a new P-256
// one, or a key of the test PKI (a GOST key reads once the GOST engine is
// loaded: platform::crypt::IsGostAvailable()), signing with its own digest.
// The suite links OpenSSL::Crypto.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace madecert {

// The certificate's DER; keyPem, when given, is the PEM text of its key.
inline std::string SelfSignedCa(const std::string& commonNameUtf8, long serial = 1, const std::string& keyPem = {}) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(nullptr, EVP_PKEY_free);
    if (keyPem.empty()) {
        key.reset(EVP_EC_gen("P-256"));
    } else {
        std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size())),
                                                     BIO_free);
        key.reset(PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr));
    }
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!key || !cert) throw std::runtime_error("cannot make a key or a certificate");
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    ASN1_TIME_set_string(X509_getm_notBefore(cert.get()), "20200101000000Z");
    ASN1_TIME_set_string(X509_getm_notAfter(cert.get()), "20400101000000Z");
    X509_NAME* name = X509_get_subject_name(cert.get());
    // A plain string type (not an MBSTRING one) is stored as given, unchecked.
    if (X509_NAME_add_entry_by_NID(name, NID_commonName, V_ASN1_UTF8STRING,
                                   reinterpret_cast<const unsigned char*>(commonNameUtf8.data()),
                                   static_cast<int>(commonNameUtf8.size()), -1, 0) != 1)
        throw std::runtime_error("cannot set the name");
    X509_set_issuer_name(cert.get(), name);
    X509_set_pubkey(cert.get(), key.get());
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    X509_EXTENSION* ca = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, "critical,CA:TRUE");
    if (ca == nullptr) throw std::runtime_error("cannot make basicConstraints");
    X509_add_ext(cert.get(), ca, -1);
    X509_EXTENSION_free(ca);
    int digest = NID_undef;
    if (EVP_PKEY_get_default_digest_nid(key.get(), &digest) <= 0 || digest == NID_undef) digest = NID_sha256;
    if (X509_sign(cert.get(), key.get(), EVP_get_digestbynid(digest)) == 0) throw std::runtime_error("cannot sign");
    unsigned char* der = nullptr;
    const int length = i2d_X509(cert.get(), &der);
    if (length <= 0) throw std::runtime_error("cannot encode");
    std::string out(reinterpret_cast<const char*>(der), static_cast<size_t>(length));
    OPENSSL_free(der);
    return out;
}

}  // namespace madecert
