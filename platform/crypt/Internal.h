// Inside the layer only: the contexts' layout and OpenSSL helpers.
#pragma once

#include <openssl/asn1.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform::crypt {

// Loads the engine (unless disabled) and registers the error texts, once.
void EnsureInitialized();

// Sets the thread's last error and returns false, for "return Fail(code);".
bool Fail(uint32_t code);
// The last error for a failed decoding of input whose outer element should carry
// expectedTag: the tag is judged first, as a reader of the encoding meets it,
// then the OpenSSL error queue (cleared).
uint32_t DecodeErrorCode(std::string_view input, unsigned char expectedTag = 0x30);
// The last error for a failed signature check: kCryptEUnknownAlgo when the queue
// names an algorithm we cannot run, else kNteBadSignature (queue cleared).
uint32_t SignatureErrorCode();

template <auto F>
struct Deleter {
    template <class T>
    void operator()(T* p) const { F(p); }
};
using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;
using X509CrlPtr = std::unique_ptr<X509_CRL, Deleter<X509_CRL_free>>;
using X509NamePtr = std::unique_ptr<X509_NAME, Deleter<X509_NAME_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX_free>>;

struct CertContext {
    std::atomic<int> refs{1};
    X509Ptr x509;
    std::string der;
    std::string sha1;
    std::string subjectDer;
    std::string issuerDer;
    std::string serial;  // content octets of the serial number
    mutable std::atomic<int> selfSigned{-1};  // -1 not yet known, else 0 / 1
};

struct CrlContext {
    std::atomic<int> refs{1};
    X509CrlPtr crl;
    std::string der;
    std::string issuerDer;
    std::string akid;  // authority key identifier bytes, empty when none
};

std::string ObjectToOid(const ASN1_OBJECT* obj);
int64_t AsnTimeToUnix(const ASN1_TIME* time);
std::string NameToDer(const X509_NAME* name);
std::string AsnStringToCp1251(const ASN1_STRING* str);
// Maps OpenSSL's general name types to the choices 1..9.
bool ConvertGeneralName(const GENERAL_NAME* name, int& choice, std::string& text);

}  // namespace platform::crypt
