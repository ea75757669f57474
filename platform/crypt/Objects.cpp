/*
 * Turns DER certificates and revocation lists into reference-counted contexts and answers
 * questions about them. Creation decodes the input once and stores the encoding and names beside
 * the OpenSSL object, so many getters just copy a field, while dates, algorithms and signatures
 * are read from the object when asked. After creation only the reference count and the cached
 * self-signed answer change, and both are atomic. Each operation that can fail in OpenSSL clears
 * the error queue first, then translates what it finds there into the thread's last error.
 */
#include "platform/crypt/Objects.h"

#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <ctime>
#include <memory>

#include "platform/crypt/Errors.h"
#include "platform/crypt/Internal.h"
#include "platform/crypt/Provider.h"
#include "platform/win/LastError.h"

namespace platform::crypt {

// ---- helpers shared inside the layer ---------------------------------------------

uint32_t DecodeErrorCode(std::string_view input, unsigned char expectedTag) {
    // Zero means undecided. A wrong first byte settles the code before the queue is read: input
    // starting with 0x31 where 0x30 is expected gives kCryptEAsn1BadTag whatever OpenSSL recorded.
    uint32_t code = 0;
    if (input.empty())
        code = kCryptEAsn1Eod;
    else if (static_cast<unsigned char>(input[0]) != expectedTag)
        code = kCryptEAsn1BadTag;
    // The queue starts with the innermost failure, which names the real cause.
    while (unsigned long e = ERR_get_error()) {
        // The loop goes on after a code is chosen, because each call removes one entry and the
        // queue must end up empty. An ASN.1 reason that is not listed leaves the choice to later
        // entries.
        if (code || ERR_GET_LIB(e) != ERR_LIB_ASN1) continue;
        switch (ERR_GET_REASON(e)) {
            case ASN1_R_TOO_LONG:
            case ASN1_R_HEADER_TOO_LONG:
            case ASN1_R_NOT_ENOUGH_DATA:
            case ASN1_R_MISSING_EOC:
                code = kCryptEAsn1Eod;
                break;
            case ASN1_R_WRONG_TAG:
            case ASN1_R_BAD_OBJECT_HEADER:
            case ASN1_R_MSTRING_WRONG_TAG:
            case ASN1_R_TYPE_NOT_CONSTRUCTED:
            case ASN1_R_TYPE_NOT_PRIMITIVE:
            case ASN1_R_SEQUENCE_NOT_CONSTRUCTED:
            case ASN1_R_EXPLICIT_TAG_NOT_CONSTRUCTED:
                code = kCryptEAsn1BadTag;
                break;
            default:
                break;
        }
    }
    // Reached undecided when the tag was right but no queued reason fits the other two codes.
    return code ? code : kCryptEBadEncode;
}

uint32_t SignatureErrorCode() {
    // A plain mismatch need not leave any entry, so a bad signature is the starting answer. One
    // matching entry anywhere in the queue changes it, and the loop still runs on to empty the
    // queue.
    uint32_t code = kNteBadSignature;
    while (unsigned long e = ERR_get_error()) {
        int lib = ERR_GET_LIB(e), reason = ERR_GET_REASON(e);
        if ((lib == ERR_LIB_ASN1 && (reason == ASN1_R_UNKNOWN_SIGNATURE_ALGORITHM ||
                                     reason == ASN1_R_UNKNOWN_MESSAGE_DIGEST_ALGORITHM ||
                                     reason == ASN1_R_UNKNOWN_PUBLIC_KEY_TYPE ||
                                     reason == ASN1_R_UNSUPPORTED_PUBLIC_KEY_TYPE)) ||
            (lib == ERR_LIB_EVP && (reason == EVP_R_UNSUPPORTED_ALGORITHM ||
                                    reason == EVP_R_NO_DEFAULT_DIGEST ||
                                    reason == EVP_R_UNKNOWN_DIGEST)) ||
            (lib == ERR_LIB_CMS && reason == CMS_R_UNKNOWN_DIGEST_ALGORITHM))
            code = kCryptEUnknownAlgo;
    }
    return code;
}

std::string ObjectToOid(const ASN1_OBJECT* obj) {
    if (!obj) return std::string();
    char buf[256];
    // The last argument asks for the dotted number even when OpenSSL knows a name for the object.
    // The result is the full length without the terminator, also when the text was cut to fit.
    int n = OBJ_obj2txt(buf, sizeof buf, obj, 1);
    if (n <= 0) return std::string();
    // A length of 255 still fits with its terminator; from 256 on the text was cut, and a second
    // call writes it into a buffer of n + 1 bytes.
    if (size_t(n) < sizeof buf) return std::string(buf, n);
    std::string big(size_t(n) + 1, '\0');
    OBJ_obj2txt(big.data(), n + 1, obj, 1);
    // Drops the terminator that the call wrote into the string.
    big.resize(n);
    return big;
}

int64_t AsnTimeToUnix(const ASN1_TIME* time) {
    struct tm tm {};
    // The null test must come first, since ASN1_TIME_to_tm takes null as the current time. A
    // missing or malformed time gives 0, the same value as the start of 1970.
    if (!time || ASN1_TIME_to_tm(time, &tm) != 1) return 0;
    // The fields are in UTC, so timegm is used; mktime would shift the result by the local time
    // zone.
    return int64_t(timegm(&tm));
}

std::string NameToDer(const X509_NAME* name) { return ToDer<i2d_X509_NAME>(name); }

// Content octets of a DER element (tag and length stripped).
static std::string ContentOctets(const std::string& der) {
    if (der.size() < 2) return std::string();
    const unsigned char length = static_cast<unsigned char>(der[1]);
    size_t header = 2;
    // A length byte with the top bit set tells how many length bytes follow: 0x82 makes the header
    // 2 + 2 = 4 bytes. In the short form, 02 01 05, the header is 2 and the content is 05.
    if (length & 0x80) header += length & 0x7F;
    // A header that claims to reach past the end gives an empty result; substr would throw for
    // such a start.
    if (header > der.size()) return std::string();
    return der.substr(header);
}

// ---- certificates ------------------------------------------------------------------

CertContext* CertCreate(std::string_view der) {
    EnsureInitialized();
    ERR_clear_error();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    X509Ptr x(d2i_X509(nullptr, &p, long(der.size())));
    if (!x) {
        Fail(DecodeErrorCode(der));
        return nullptr;
    }
    // The decoder has moved p just past the certificate. Only those bytes are stored and later
    // hashed, so anything after them in the input has no effect on the fingerprint.
    return CertFromDecoded(std::move(x), std::string(der.data(), reinterpret_cast<const char*>(p) - der.data()));
}

// Takes over the caller's reference to x, which must not be null. The der must be the encoding of
// that same certificate, because the hash is computed from it without comparing the two.
CertContext* CertFromDecoded(X509Ptr x, std::string der) {
    auto* c = new CertContext;
    c->der = std::move(der);
    c->sha1 = Sha1(c->der);
    c->subjectDer = NameToDer(X509_get_subject_name(x.get()));
    c->issuerDer = NameToDer(X509_get_issuer_name(x.get()));
    // The number is encoded again and stripped because the integer object holds only the
    // magnitude. This way a leading zero byte survives: 02 02 00 80 gives 00 80.
    c->serial = ContentOctets(ToDer<i2d_ASN1_INTEGER>(X509_get0_serialNumber(x.get())));
    // Moved last, since the lines above still read from x.
    c->x509 = std::move(x);
    ERR_clear_error();
    return c;
}

// Returns the same object, not a copy; each call needs its own CertRelease.
CertContext* CertDuplicate(CertContext* cert) { return CertContext::AddRef(cert); }

// Dropping the last reference frees the certificate as well, so no pointer borrowed from it may be
// used afterwards.
void CertRelease(CertContext* cert) { CertContext::Release(cert); }

std::string CertEncoded(const CertContext* cert) { return cert ? cert->der : std::string(); }
std::string CertSha1(const CertContext* cert) { return cert ? cert->sha1 : std::string(); }
std::string CertSerialBytes(const CertContext* cert) { return cert ? cert->serial : std::string(); }
std::string CertSubjectNameDer(const CertContext* cert) { return cert ? cert->subjectDer : std::string(); }
std::string CertIssuerNameDer(const CertContext* cert) { return cert ? cert->issuerDer : std::string(); }

int64_t CertNotBefore(const CertContext* cert) {
    return cert ? AsnTimeToUnix(X509_get0_notBefore(cert->x509.get())) : 0;
}

int64_t CertNotAfter(const CertContext* cert) {
    return cert ? AsnTimeToUnix(X509_get0_notAfter(cert->x509.get())) : 0;
}

std::string CertSignatureAlgorithm(const CertContext* cert) {
    if (!cert) return std::string();
    const X509_ALGOR* alg = nullptr;
    // The algorithm is borrowed from the certificate and must not be freed. The signature value is
    // not wanted, hence the null first argument.
    X509_get0_signature(nullptr, &alg, cert->x509.get());
    const ASN1_OBJECT* obj = nullptr;
    if (alg) X509_ALGOR_get0(&obj, nullptr, nullptr, alg);
    return ObjectToOid(obj);
}

// Only the signature is checked against the issuer's key. Names, dates and the right to issue are
// not looked at; CertCanIssue answers the last of these.
bool CertVerifySignedBy(const CertContext* cert, const CertContext* issuer) {
    if (!cert || !issuer) return Fail(kEInvalidArg);
    EnsureInitialized();
    ERR_clear_error();
    EVP_PKEY* key = X509_get0_pubkey(issuer->x509.get());
    if (!key) {
        ERR_clear_error();
        // The certificate decoded but its key did not, which is reported as an algorithm problem
        // and not as a bad signature.
        return Fail(kCryptEUnknownAlgo);
    }
    // The call may return 0 for a mismatch or a negative value for an error, so only 1 counts as
    // success. SignatureErrorCode then separates the two and empties the queue.
    if (X509_verify(cert->x509.get(), key) == 1) return true;
    return Fail(SignatureErrorCode());
}

namespace {

std::string UpperHex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Plain char may be signed; without the cast a byte from 0x80 up would give a negative
        // index.
        const auto b = static_cast<unsigned char>(c);
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

// Day first, in UTC: moment 0 gives "01.01.1970 00:00:00". A moment whose year does not fit struct
// tm gives an empty text.
std::string UtcText(int64_t moment) {
    const time_t t = time_t(moment);
    struct tm tm {};
    if (gmtime_r(&t, &tm) == nullptr) return std::string();
    char text[80];
    // Months count from 0 and years from 1900 in struct tm, hence the two additions.
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

}  // namespace

CertFieldTexts CertDescribe(const CertContext* cert) {
    CertFieldTexts texts;
    if (!cert) return texts;
    texts.subject = NameToX500String(cert->subjectDer);
    texts.issuer = NameToX500String(cert->issuerDer);
    texts.serial = UpperHex(cert->serial);
    texts.notBefore = UtcText(CertNotBefore(cert));
    texts.notAfter = UtcText(CertNotAfter(cert));
    const std::string der = CertEncoded(cert);
    texts.sha1 = UpperHex(cert->sha1);
    // Unlike the SHA-1 value, this hash is not kept in the context and is computed again on each
    // call.
    texts.sha256 = UpperHex(Sha256(der));
    return texts;
}

bool CertIsSelfSigned(const CertContext* cert) {
    // Different names settle the answer without any signature work. Equal names are not enough,
    // since another key may have signed under the same name.
    if (!cert || cert->subjectDer != cert->issuerDer) return false;
    int known = cert->selfSigned.load(std::memory_order_relaxed);
    if (known >= 0) return known == 1;
    // A failed check sets the last error, but here "no" is an ordinary answer, so the caller's
    // value is put back.
    uint32_t saved = platform::win::GetLastError();
    bool verified = CertVerifySignedBy(cert, cert);
    platform::win::SetLastError(saved);
    // Two threads may both do the check, but they reach the same result. Relaxed order is enough
    // because no other data depends on this value.
    cert->selfSigned.store(verified ? 1 : 0, std::memory_order_relaxed);
    return verified;
}

std::string CertPublicKeyDer(const CertContext* cert) {
    if (!cert) return std::string();
    // The encoding holds the key's algorithm and parameters together with the key bits, not the
    // bits alone.
    std::string der = ToDer<i2d_X509_PUBKEY>(X509_get_X509_PUBKEY(cert->x509.get()));
    if (der.empty()) ERR_clear_error();
    return der;
}

bool CertCanIssue(const CertContext* cert, IssuerUse use) {
    if (!cert) return false;
    X509* x = cert->x509.get();
    // The flags are computed once per certificate by the library (thread-safe).
    const uint32_t flags = X509_get_extension_flags(x);
    if (flags & EXFLAG_INVALID) return false;
    // Versions count from 0, so 2 means version 3. Older certificates have no extensions to mark
    // an authority with and are let through without the flag.
    if (X509_get_version(x) >= 2 && !(flags & EXFLAG_CA)) return false;
    // Without a key usage extension the key is not restricted. With one, the bit for the wanted
    // use must be set: a key marked only for certificates is refused for lists.
    if (flags & EXFLAG_KUSAGE) {
        const uint32_t usage = X509_get_key_usage(x);
        const uint32_t needed = use == IssuerUse::kCertificates ? KU_KEY_CERT_SIGN : KU_CRL_SIGN;
        if (!(usage & needed)) return false;
    }
    return true;
}

// ---- revocation lists ------------------------------------------------------------------

CrlContext* CrlCreate(std::string_view der) {
    EnsureInitialized();
    ERR_clear_error();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    X509CrlPtr x(d2i_X509_CRL(nullptr, &p, long(der.size())));
    if (!x) {
        Fail(DecodeErrorCode(der));
        return nullptr;
    }
    auto* c = new CrlContext;
    // As with certificates, only the bytes the decoder consumed are kept.
    c->der.assign(der.data(), reinterpret_cast<const char*>(p) - der.data());
    c->issuerDer = NameToDer(X509_CRL_get_issuer(x.get()));
    // The result is null when the extension is absent or does not decode. The list is still
    // accepted then, with akid left empty.
    AuthorityKeyIdPtr akid(static_cast<AUTHORITY_KEYID*>(
        X509_CRL_get_ext_d2i(x.get(), NID_authority_key_identifier, nullptr, nullptr)));
    if (akid && akid->keyid)
        c->akid.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(akid->keyid)),
                       ASN1_STRING_length(akid->keyid));
    c->crl = std::move(x);
    ERR_clear_error();
    return c;
}

CrlContext* CrlDuplicate(CrlContext* crl) { return CrlContext::AddRef(crl); }

void CrlRelease(CrlContext* crl) { CrlContext::Release(crl); }

std::string CrlEncoded(const CrlContext* crl) { return crl ? crl->der : std::string(); }
std::string CrlIssuerNameDer(const CrlContext* crl) { return crl ? crl->issuerDer : std::string(); }

int64_t CrlThisUpdate(const CrlContext* crl) {
    // OpenSSL calls the list's thisUpdate field lastUpdate.
    return crl ? AsnTimeToUnix(X509_CRL_get0_lastUpdate(crl->crl.get())) : 0;
}

int64_t CrlNextUpdate(const CrlContext* crl) {
    // The next update is optional in a list. When it is absent the pointer is null and the result
    // is 0, so 0 must not be read as a real date.
    return crl ? AsnTimeToUnix(X509_CRL_get0_nextUpdate(crl->crl.get())) : 0;
}

bool CrlNumber(const CrlContext* crl, std::string& number) {
    number.clear();
    if (!crl) return false;
    int critical = 0;
    std::unique_ptr<ASN1_INTEGER, decltype(&ASN1_INTEGER_free)> value(
        static_cast<ASN1_INTEGER*>(X509_CRL_get_ext_d2i(crl->crl.get(), NID_crl_number, &critical, nullptr)),
        ASN1_INTEGER_free);
    ERR_clear_error();
    // A negative number carries a type of its own, V_ASN1_NEG_INTEGER, and is refused here
    // together with a missing one.
    if (!value || ASN1_STRING_type(value.get()) != V_ASN1_INTEGER) return false;
    const unsigned char* bytes = ASN1_STRING_get0_data(value.get());
    size_t length = size_t(ASN1_STRING_length(value.get()));
    // Leading zeros are dropped so that equal numbers give equal bytes: 00 01 becomes 01. The
    // number zero becomes an empty string, and only the return value tells it from a list without
    // a number.
    while (length > 0 && *bytes == 0) {
        ++bytes;
        --length;
    }
    number.assign(reinterpret_cast<const char*>(bytes), length);
    return true;
}

std::string CrlSignatureAlgorithm(const CrlContext* crl) {
    if (!crl) return std::string();
    const X509_ALGOR* alg = nullptr;
    // Here the list comes first in the arguments, unlike the matching call for certificates.
    X509_CRL_get0_signature(crl->crl.get(), nullptr, &alg);
    const ASN1_OBJECT* obj = nullptr;
    if (alg) X509_ALGOR_get0(&obj, nullptr, nullptr, alg);
    return ObjectToOid(obj);
}

bool CrlVerifySignedBy(const CrlContext* crl, const CertContext* issuer) {
    if (!crl || !issuer) return Fail(kEInvalidArg);
    EnsureInitialized();
    ERR_clear_error();
    EVP_PKEY* key = X509_get0_pubkey(issuer->x509.get());
    if (!key) {
        ERR_clear_error();
        return Fail(kCryptEUnknownAlgo);
    }
    // Works as CertVerifySignedBy does, with the same error codes. Whether the issuer's name
    // matches the list is left to the caller.
    if (X509_CRL_verify(crl->crl.get(), key) == 1) return true;
    return Fail(SignatureErrorCode());
}

bool CrlFindCertificate(const CrlContext* crl, const CertContext* cert, int64_t& revocationDate) {
    revocationDate = 0;
    // A serial number means something only within its issuer's lists.
    if (!crl || !cert || crl->issuerDer != cert->issuerDer) return false;
    X509_REVOKED* entry = nullptr;
    int found = X509_CRL_get0_by_serial(crl->crl.get(), &entry,
                                        X509_get0_serialNumber(cert->x509.get()));
    ERR_clear_error();
    if (found != 1 || !entry) return false;  // 2: a delta entry taking it off the list
    // The entry belongs to the list, so its date is read out here. A date that cannot be read
    // leaves 0 while the result is still true.
    revocationDate = AsnTimeToUnix(X509_REVOKED_get0_revocationDate(entry));
    return true;
}

}  // namespace platform::crypt
