// Certificates and revocation lists as reference-counted contexts, and the
// decoding of their names and extensions. Texts are code page 1251; dates are
// seconds since 1970-01-01 00:00:00 UTC as the object holds them (no local-time
// conversion). Every call that fails returns false / nullptr / an empty value
// and sets the thread's last error (codes in Errors.h). A context is immutable
// after creation, so one context may be read from several threads at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::crypt {

struct CertContext;  // opaque
struct CrlContext;   // opaque

// ---- certificates -------------------------------------------------------------

// A new context from DER bytes (one reference held by the caller). Bytes after
// the certificate's encoding are ignored.
CertContext* CertCreate(std::string_view der);
// Adds a reference and returns the same context.
CertContext* CertDuplicate(CertContext* cert);
// Drops a reference; the last one frees the context. nullptr is ignored.
void CertRelease(CertContext* cert);

std::string CertEncoded(const CertContext* cert);        // the DER bytes
std::string CertSha1(const CertContext* cert);           // 20 bytes: the thumbprint
// The serial number's content octets, most significant first, a leading 00 kept.
std::string CertSerialBytes(const CertContext* cert);
int64_t CertNotBefore(const CertContext* cert);
int64_t CertNotAfter(const CertContext* cert);
std::string CertSubjectNameDer(const CertContext* cert);  // encoded Name
std::string CertIssuerNameDer(const CertContext* cert);
std::string CertSignatureAlgorithm(const CertContext* cert);  // dotted identifier
// True when the certificate's signature verifies with the issuer's public key.
// False with kNteBadSignature, or kCryptEUnknownAlgo when the key or algorithm
// cannot be used here.
bool CertVerifySignedBy(const CertContext* cert, const CertContext* issuer);
// Subject name equals issuer name and the certificate verifies with its own key.
bool CertIsSelfSigned(const CertContext* cert);
// The encoded subject public key info: two certificates hold one key when these are equal.
std::string CertPublicKeyDer(const CertContext* cert);
// What a person compares a certificate by before trusting it: subject and
// issuer as X.500 strings, the serial number (as CertSerialBytes) and the SHA-1
// and SHA-256 thumbprints of the DER bytes as upper-case hexadecimal, the
// validity bounds as "dd.mm.yyyy hh:mm:ss" in UTC. Empty texts for nullptr.
struct CertFieldTexts {
    std::string subject;
    std::string issuer;
    std::string serial;
    std::string notBefore;
    std::string notAfter;
    std::string sha1;
    std::string sha256;
};
CertFieldTexts CertDescribe(const CertContext* cert);
// What a certificate may sign as an authority.
enum class IssuerUse { kCertificates, kCrls };
// The certificate is an authority for that use: a version-3 certificate needs
// basicConstraints with CA:TRUE, and a keyUsage extension, where present, must
// allow keyCertSign (certificates) or cRLSign (lists). A version-1 certificate
// carries no extensions and is taken as it is.
bool CertCanIssue(const CertContext* cert, IssuerUse use);

// ---- revocation lists -----------------------------------------------------------

CrlContext* CrlCreate(std::string_view der);
CrlContext* CrlDuplicate(CrlContext* crl);
void CrlRelease(CrlContext* crl);

std::string CrlEncoded(const CrlContext* crl);
int64_t CrlThisUpdate(const CrlContext* crl);
int64_t CrlNextUpdate(const CrlContext* crl);  // 0 when the list has none
std::string CrlIssuerNameDer(const CrlContext* crl);
std::string CrlSignatureAlgorithm(const CrlContext* crl);
bool CrlVerifySignedBy(const CrlContext* crl, const CertContext* issuer);
// Looks the certificate up in the list by serial number (the list must be of the
// certificate's issuer by name). True with its revocation date when listed;
// false otherwise (the last error is left untouched then).
bool CrlFindCertificate(const CrlContext* crl, const CertContext* cert, int64_t& revocationDate);

// ---- names ------------------------------------------------------------------------

struct NameAttribute {
    size_t rdn;         // index of the relative distinguished name, from 0
    std::string oid;    // dotted identifier
    std::string value;  // the value as text (1251; characters 1251 lacks become "?")
};
// Decodes an encoded Name into its attributes, in encoded order.
bool DecodeName(std::string_view nameDer, std::vector<NameAttribute>& attributes);
// The display form: the first common name, else organisational unit, else
// organisation, else e-mail attribute; empty when none. The texts of names made
// here are for people and protocols: control characters of a value show as
// escapes ("\r", "\n", "\x1B", platform::text::EscapeControls); DecodeName keeps
// the values as they are.
std::string NameToDisplayString(std::string_view nameDer);
// The X.500 string: "KEY=value" joined with ", " in encoded order (also inside a
// multi-valued RDN). Keys: CN SN SERIALNUMBER C L S STREET O OU T G I DC E INN
// OGRN SNILS INNLE OGRNIP, others "OID.<dotted>". A value that is empty, starts or
// ends with a blank or holds one of , + = " \r \n < > # ; is put in double quotes,
// an inner double quote doubled; the quotes are decided by the value as it is,
// the text inside holds its escapes.
std::string NameToX500String(std::string_view nameDer);
// Display form of a certificate's subject or issuer, falling back to the first
// e-mail address of the subject (issuer) alternative name (escaped as well).
std::string CertDisplayName(const CertContext* cert, bool issuer);

// ---- extensions -------------------------------------------------------------------

struct Extension {
    std::string oid;
    bool critical = false;
    std::string value;  // the DER of the extension value
};
std::vector<Extension> CertExtensions(const CertContext* cert);
std::vector<Extension> CrlExtensions(const CrlContext* crl);

// A general name: choice numbered 1..9 (1 other, 2 e-mail, 3 DNS, 4 X.400,
// 5 directory name, 6 EDI party, 7 URL, 8 IP address, 9 registered identifier);
// text for the string choices (e-mail, DNS, URL), the dotted form for 9.
struct GeneralName {
    int choice = 0;
    std::string text;
};
struct AccessDescription {
    std::string method;  // dotted identifier
    GeneralName location;
};
// A distribution point's name: choice 0 none, 1 full name, 2 name relative to the issuer.
struct DistributionPoint {
    int nameChoice = 0;
    std::vector<GeneralName> fullName;
};

bool DecodeAuthorityInfoAccess(std::string_view value, std::vector<AccessDescription>& out);
bool DecodeCrlDistributionPoints(std::string_view value, std::vector<DistributionPoint>& out);
// The key identifier bytes of an authority key identifier (empty when absent).
bool DecodeAuthorityKeyId(std::string_view value, std::string& keyId);
bool DecodeSubjectKeyId(std::string_view value, std::string& keyId);
bool DecodeCertificatePolicies(std::string_view value, std::vector<std::string>& policyOids);

// ---- owners of one reference --------------------------------------------------------

template <class T, T* (*Dup)(T*), void (*Rel)(T*)>
class ContextRef {
public:
    ContextRef() = default;
    explicit ContextRef(T* adopted) : p_(adopted) {}
    ~ContextRef() { Rel(p_); }
    ContextRef(const ContextRef& other) : p_(other.p_ ? Dup(other.p_) : nullptr) {}
    ContextRef& operator=(const ContextRef& other) {
        if (this != &other) reset(other.p_ ? Dup(other.p_) : nullptr);
        return *this;
    }
    ContextRef(ContextRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ContextRef& operator=(ContextRef&& other) noexcept {
        if (this != &other) reset(std::exchange(other.p_, nullptr));
        return *this;
    }
    T* get() const { return p_; }
    T* release() { return std::exchange(p_, nullptr); }
    void reset(T* adopted = nullptr) { Rel(std::exchange(p_, adopted)); }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};
using CertRef = ContextRef<CertContext, CertDuplicate, CertRelease>;
using CrlRef = ContextRef<CrlContext, CrlDuplicate, CrlRelease>;

}  // namespace platform::crypt
