// Extensions of certificates and lists, and the decoders of their values.
#include "platform/crypt/Errors.h"
#include "platform/crypt/Internal.h"
#include "platform/crypt/Objects.h"

namespace platform::crypt {

namespace {

// A certificate or list without extensions gives a null stack, whose count OpenSSL reports as -1,
// so the loop does not run and the result is empty. The same body serves both callers because each
// passes the same kind of stack.
template <class Stack>
std::vector<Extension> ListExtensions(const Stack* exts) {
    std::vector<Extension> out;
    for (int i = 0; i < sk_X509_EXTENSION_num(exts); ++i) {
        const X509_EXTENSION* e = sk_X509_EXTENSION_value(exts, i);
        const ASN1_OCTET_STRING* data = X509_EXTENSION_get_data(const_cast<X509_EXTENSION*>(e));
        // The value kept is the content of the extension's OCTET STRING, which is itself DER and
        // is what the Decode functions below take. It is copied, so the result does not depend on
        // the context staying alive.
        out.push_back({ObjectToOid(X509_EXTENSION_get_object(const_cast<X509_EXTENSION*>(e))),
                       X509_EXTENSION_get_critical(e) != 0,
                       std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(data)),
                                   ASN1_STRING_length(data))});
    }
    return out;
}

// Decodes a value with the d2i function of its type; owns the result.
template <class T, T* (*D2i)(T**, const unsigned char**, long), void (*Free)(T*), unsigned char Tag = 0x30>
std::unique_ptr<T, Deleter<Free>> Decode(std::string_view value) {
    // D2i moves the pointer it is given, so it works on the local p and leaves the caller's view
    // as it was. The queue is emptied beforehand so that a failure is judged only by its own
    // entries.
    EnsureInitialized();
    ERR_clear_error();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(value.data());
    std::unique_ptr<T, Deleter<Free>> r(D2i(nullptr, &p, long(value.size())));
    // Tag plays no part in the decoding and only steers the error code. With the default 0x30
    // (SEQUENCE), a failed value that starts with 0x04 is reported as kCryptEAsn1BadTag and an
    // empty one as kCryptEAsn1Eod.
    if (!r) Fail(DecodeErrorCode(value, Tag));
    return r;
}

std::string Bytes(const ASN1_STRING* s) {
    if (!s) return std::string();
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s));
}

}  // namespace

std::vector<Extension> CertExtensions(const CertContext* cert) {
    if (!cert) return {};
    return ListExtensions(X509_get0_extensions(cert->x509.get()));
}

std::vector<Extension> CrlExtensions(const CrlContext* crl) {
    if (!crl) return {};
    return ListExtensions(X509_CRL_get0_extensions(crl->crl.get()));
}

bool DecodeAuthorityInfoAccess(std::string_view value, std::vector<AccessDescription>& out) {
    out.clear();
    auto aia = Decode<AUTHORITY_INFO_ACCESS, d2i_AUTHORITY_INFO_ACCESS, AUTHORITY_INFO_ACCESS_free>(value);
    if (!aia) return false;
    for (int i = 0; i < sk_ACCESS_DESCRIPTION_num(aia.get()); ++i) {
        const ACCESS_DESCRIPTION* ad = sk_ACCESS_DESCRIPTION_value(aia.get(), i);
        AccessDescription d;
        d.method = ObjectToOid(ad->method);
        // The choice is set even for name types that have no text form, so such an entry stays in
        // the list with an empty text.
        ConvertGeneralName(ad->location, d.location.choice, d.location.text);
        out.push_back(std::move(d));
    }
    return true;
}

bool DecodeCrlDistributionPoints(std::string_view value, std::vector<DistributionPoint>& out) {
    out.clear();
    auto points = Decode<CRL_DIST_POINTS, d2i_CRL_DIST_POINTS, CRL_DIST_POINTS_free>(value);
    if (!points) return false;
    for (int i = 0; i < sk_DIST_POINT_num(points.get()); ++i) {
        const DIST_POINT* dp = sk_DIST_POINT_value(points.get(), i);
        DistributionPoint d;
        if (dp->distpoint) {
            // A full name becomes 1 and a relative name 2. A point without a name skips this block
            // and keeps the field's default.
            d.nameChoice = dp->distpoint->type + 1;  // 0 full name, 1 relative in OpenSSL
            if (dp->distpoint->type == 0) {
                const GENERAL_NAMES* names = dp->distpoint->name.fullname;
                for (int j = 0; j < sk_GENERAL_NAME_num(names); ++j) {
                    GeneralName g;
                    ConvertGeneralName(sk_GENERAL_NAME_value(names, j), g.choice, g.text);
                    d.fullName.push_back(std::move(g));
                }
            }
        }
        // A point is added even when it names nothing, so out matches the extension entry by
        // entry.
        out.push_back(std::move(d));
    }
    return true;
}

bool DecodeAuthorityKeyId(std::string_view value, std::string& keyId) {
    keyId.clear();
    auto akid = Decode<AUTHORITY_KEYID, d2i_AUTHORITY_KEYID, AUTHORITY_KEYID_free>(value);
    if (!akid) return false;
    // The key identifier is optional in this extension. True with an empty keyId therefore means a
    // well-formed value without one.
    keyId = Bytes(akid->keyid);
    return true;
}

bool DecodeSubjectKeyId(std::string_view value, std::string& keyId) {
    keyId.clear();
    // This value is a bare OCTET STRING, tag 0x04. With the default tag, each failed value that
    // does start with 0x04 would be reported as a wrong tag, hiding the real cause.
    auto skid = Decode<ASN1_OCTET_STRING, d2i_ASN1_OCTET_STRING, ASN1_OCTET_STRING_free, 0x04>(value);
    if (!skid) return false;
    keyId = Bytes(skid.get());
    return true;
}

bool DecodeCertificatePolicies(std::string_view value, std::vector<std::string>& policyOids) {
    policyOids.clear();
    auto policies = Decode<CERTIFICATEPOLICIES, d2i_CERTIFICATEPOLICIES, CERTIFICATEPOLICIES_free>(value);
    if (!policies) return false;
    // The policy identifiers keep the order of the extension; their qualifiers are dropped.
    for (int i = 0; i < sk_POLICYINFO_num(policies.get()); ++i)
        policyOids.push_back(ObjectToOid(sk_POLICYINFO_value(policies.get(), i)->policyid));
    return true;
}

}  // namespace platform::crypt
