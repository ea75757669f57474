/*
 * Checks a CMS signed message against its content and hands back the signer's certificate. Both
 * public functions decode the message with Parse and pass it to Verify; they differ only in
 * whether the content comes from the caller or from inside the message. Outputs are reset first
 * and filled only on success. The reason for a failure goes to the thread's last error, so the
 * OpenSSL queue can be emptied before returning.
 */
#include "platform/crypt/Message.h"

#include <openssl/objects.h>

#include "platform/crypt/Errors.h"
#include "platform/crypt/Internal.h"

namespace platform::crypt {

namespace {

bool Verify(CMS_ContentInfo* cms, std::string_view data, CertContext** signer) {
    if (OBJ_obj2nid(CMS_get0_type(cms)) != NID_pkcs7_signed) return Fail(kCryptEUnexpectedMsgType);
    STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms);
    if (!infos || sk_CMS_SignerInfo_num(infos) == 0) return Fail(kCryptENoSigner);
    CMS_SignerInfo* si = sk_CMS_SignerInfo_value(infos, 0);

    // The signer's certificate must travel with the message.
    X509StackPtr certs(CMS_get1_certs(cms));
    // Borrowed from certs, so it is valid only while that stack lives.
    X509* cert = nullptr;
    for (int i = 0; certs && i < sk_X509_num(certs.get()) && !cert; ++i)
        if (CMS_SignerInfo_cert_cmp(si, sk_X509_value(certs.get(), i)) == 0) cert = sk_X509_value(certs.get(), i);
    if (!cert) return Fail(kCryptENotFound);

    X509_ALGOR* digestAlg = nullptr;
    CMS_SignerInfo_get0_algs(si, nullptr, nullptr, &digestAlg, nullptr);
    const ASN1_OBJECT* digestObj = nullptr;
    if (digestAlg) X509_ALGOR_get0(&digestObj, nullptr, nullptr, digestAlg);
    // Digest and key are tried before any verification, so an algorithm that cannot run here is
    // told apart from a signature that does not match.
    if (!digestObj || !EVP_get_digestbyobj(digestObj) || !X509_get0_pubkey(cert))
        return Fail(kCryptEUnknownAlgo);
    // The verify calls below take the public key from the certificate set here.
    CMS_SignerInfo_set1_signer_cert(si, cert);

    // First the signer info: the signature over the signed attributes.
    bool signedAttributes = CMS_signed_get_attr_count(si) >= 0;
    // The attribute count is -1 when the message has no signed attributes; the signature is then
    // checked in the content step instead.
    if (signedAttributes && CMS_SignerInfo_verify(si) <= 0) return Fail(SignatureErrorCode());

    // Then the content: its digest against the signed one (or, without signed
    // attributes, the signature over the content itself).
    static const char kEmpty[] = "";
    // The buffer is read in place, not copied, and a null pointer is refused, which an empty view
    // may hold; hence kEmpty.
    BioPtr in(BIO_new_mem_buf(data.empty() ? kEmpty : data.data(), int(data.size())));
    if (!in) return Fail(kCryptEBadEncode);
    BioPtr chain(CMS_dataInit(cms, in.get()));
    if (!chain) return Fail(kCryptEUnknownAlgo);
    in.release();  // the chain ends in it and frees it
    // Reading drives the content through the digest filters in the chain; the bytes themselves are
    // dropped. It must reach the end before the digest is compared below.
    char buf[4096];
    while (BIO_read(chain.get(), buf, sizeof buf) > 0) {
    }
    if (CMS_SignerInfo_verify_content(si, chain.get()) != 1)
        return Fail(signedAttributes ? kCryptEHashValue : SignatureErrorCode());

    if (signer) {
        std::string der = ToDer<i2d_X509>(cert);
        if (der.empty()) return Fail(kCryptEBadEncode);
        // The stack frees its own reference on return and the context will own one too, so a
        // second is taken here.
        X509_up_ref(cert);
        *signer = CertFromDecoded(X509Ptr(cert), std::move(der));
    }
    return true;
}

CmsPtr Parse(std::string_view message) {
    EnsureInitialized();
    ERR_clear_error();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(message.data());
    // An empty message skips the decoder and ends as kCryptEAsn1Eod.
    CmsPtr cms(message.empty() ? nullptr : d2i_CMS_ContentInfo(nullptr, &p, long(message.size())));
    if (!cms) Fail(DecodeErrorCode(message));
    return cms;
}

}  // namespace

bool VerifyDetachedSignature(std::string_view data, std::string_view message, CertContext** signer) {
    if (signer) *signer = nullptr;
    CmsPtr cms = Parse(message);
    if (!cms) return false;
    bool ok = Verify(cms.get(), data, signer);
    ERR_clear_error();
    return ok;
}

bool VerifyAttachedSignature(std::string_view message, std::string& content, CertContext** signer) {
    if (signer) *signer = nullptr;
    content.clear();
    CmsPtr cms = Parse(message);
    if (!cms) return false;
    std::string inner;
    // For another message type inner stays empty and Verify rejects the type.
    if (OBJ_obj2nid(CMS_get0_type(cms.get())) == NID_pkcs7_signed) {
        ASN1_OCTET_STRING** pos = CMS_get0_content(cms.get());
        if (pos && *pos)
            inner.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(*pos)), ASN1_STRING_length(*pos));
    }
    bool ok = Verify(cms.get(), inner, signer);
    ERR_clear_error();
    // Content is handed over only now, so a caller never receives bytes that failed the check.
    if (ok) content = std::move(inner);
    return ok;
}

}  // namespace platform::crypt
