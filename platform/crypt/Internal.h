// Inside the layer only: the contexts' layout and OpenSSL helpers.
#pragma once

#include <openssl/asn1.h>
#include <openssl/cms.h>
#include <openssl/conf.h>
#include <openssl/crypto.h>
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

// ---- owners of OpenSSL objects: every object the layer gets is held by one ----

// Frees with F (an OpenSSL *_free function).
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
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX_free>>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using ConfPtr = std::unique_ptr<CONF, Deleter<NCONF_free>>;
using GeneralNamesPtr = std::unique_ptr<GENERAL_NAMES, Deleter<GENERAL_NAMES_free>>;
using AuthorityKeyIdPtr = std::unique_ptr<AUTHORITY_KEYID, Deleter<AUTHORITY_KEYID_free>>;

// A stack of certificates that owns them (as CMS_get1_certs hands it out).
struct X509StackDeleter {
    void operator()(STACK_OF(X509)* s) const { sk_X509_pop_free(s, X509_free); }
};
using X509StackPtr = std::unique_ptr<STACK_OF(X509), X509StackDeleter>;

// Bytes OpenSSL allocated for us (the output of the i2d functions).
struct OpensslFree {
    void operator()(unsigned char* p) const { OPENSSL_free(p); }
};
using OpensslBytesPtr = std::unique_ptr<unsigned char, OpensslFree>;

// The DER encoding of an object by its i2d function; empty when the object is
// missing or does not encode.
template <auto I2d, class T>
std::string ToDer(const T* object) {
    if (!object) return std::string();
    unsigned char* raw = nullptr;
    const int n = I2d(object, &raw);
    OpensslBytesPtr owner(raw);
    if (n <= 0 || !raw) return std::string();
    return std::string(reinterpret_cast<const char*>(raw), size_t(n));
}

// ---- the contexts ----------------------------------------------------------------

// The reference count of the layer's contexts: the creator holds the first
// reference, AddRef adds one, Release drops one and the last deletes the
// context. Counting is atomic, so references may be taken and dropped on
// several threads at once. Both accept nullptr.
template <class Derived>
class RefCounted {
public:
    static Derived* AddRef(Derived* p) {
        if (p) p->refs_.fetch_add(1, std::memory_order_relaxed);
        return p;
    }
    static void Release(Derived* p) {
        if (p && p->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete p;
    }

protected:
    RefCounted() = default;
    ~RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

private:
    std::atomic<int> refs_{1};
};

struct CertContext : RefCounted<CertContext> {
    X509Ptr x509;
    std::string der;
    std::string sha1;
    std::string subjectDer;
    std::string issuerDer;
    std::string serial;  // content octets of the serial number
    mutable std::atomic<int> selfSigned{-1};  // -1 not yet known, else 0 / 1
};

struct CrlContext : RefCounted<CrlContext> {
    X509CrlPtr crl;
    std::string der;
    std::string issuerDer;
    std::string akid;  // authority key identifier bytes, empty when none
};

// A context for a certificate already decoded, with its DER bytes: the one a
// verified message carries is shared, not decoded a second time.
CertContext* CertFromDecoded(X509Ptr x509, std::string der);
std::string ObjectToOid(const ASN1_OBJECT* obj);
int64_t AsnTimeToUnix(const ASN1_TIME* time);
std::string NameToDer(const X509_NAME* name);
std::string AsnStringToCp1251(const ASN1_STRING* str);
// Maps OpenSSL's general name types to the choices 1..9.
bool ConvertGeneralName(const GENERAL_NAME* name, int& choice, std::string& text);

}  // namespace platform::crypt
