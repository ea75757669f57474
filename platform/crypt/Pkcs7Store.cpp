/*
 * Opens a memory store over a PKCS#7 bundle. The bytes are decoded as PEM or DER and the message
 * type is checked; then certificates, and after them lists, are re-encoded to DER, stripped of
 * repeats and added to the store as contexts of their own.
 */
#include "platform/crypt/Pkcs7Store.h"

#include <openssl/pem.h>
#include <openssl/pkcs7.h>

#include <string>
#include <unordered_set>

#include "platform/crypt/Errors.h"
#include "platform/crypt/Internal.h"

namespace platform::crypt {

namespace {

using Pkcs7Ptr = std::unique_ptr<PKCS7, Deleter<PKCS7_free>>;

constexpr std::string_view kPemBegin = "-----BEGIN PKCS7-----";

Pkcs7Ptr Decode(std::string_view data) {
    if (data.find(kPemBegin) != std::string_view::npos) {
        BioPtr bio(BIO_new_mem_buf(data.data(), int(data.size())));
        return Pkcs7Ptr(PEM_read_bio_PKCS7(bio.get(), nullptr, nullptr, nullptr));
    }
    // The DER decoder advances the pointer it is given, so it gets a local one.
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    return Pkcs7Ptr(d2i_PKCS7(nullptr, &p, long(data.size())));
}

}  // namespace

StoreContext* StoreOpenPkcs7(std::string_view data) {
    EnsureInitialized();
    Pkcs7Ptr bundle = Decode(data);
    if (!bundle) {
        Fail(DecodeErrorCode(data));
        return nullptr;
    }
    ERR_clear_error();
    // The type test must come first: d is a union, and d.sign means something for signed data
    // only.
    if (!PKCS7_type_is_signed(bundle.get()) || bundle->d.sign == nullptr) {
        Fail(kCryptEUnexpectedMsgType);
        return nullptr;
    }
    StoreContext* store = StoreOpenMemory();
    // A bundle may repeat one item any number of times: each goes into the
    // store once, at its first place.
    std::unordered_set<std::string> seen;
    // Both stacks are optional, null when absent, and stay the property of the bundle.
    STACK_OF(X509)* certs = bundle->d.sign->cert;
    for (int i = 0; certs != nullptr && i < sk_X509_num(certs); ++i) {
        std::string der = ToDer<i2d_X509>(sk_X509_value(certs, i));
        if (!seen.insert(der).second) continue;
        CertRef cert(CertCreate(der));
        // The set has already dropped repeats, so kAlways spares a search of the store. An item
        // that cannot be made into a context is left out and the rest still load.
        if (cert) StoreAddCertificate(store, cert.get(), AddDisposition::kAlways);
    }
    seen.clear();
    STACK_OF(X509_CRL)* crls = bundle->d.sign->crl;
    for (int i = 0; crls != nullptr && i < sk_X509_CRL_num(crls); ++i) {
        std::string der = ToDer<i2d_X509_CRL>(sk_X509_CRL_value(crls, i));
        if (!seen.insert(der).second) continue;
        CrlRef crl(CrlCreate(der));
        if (crl) StoreAddCrl(store, crl.get(), AddDisposition::kAlways);
    }
    return store;
}

}  // namespace platform::crypt
