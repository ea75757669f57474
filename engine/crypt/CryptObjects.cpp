/*
 * Wraps certificate, revocation list and store contexts of the platform layer in objects that hold
 * a reference and read properties on demand. CCryptObject carries the life cycle: Attach adds a
 * reference, TakeContext adopts one, and Detach lets the class free what it keeps before the
 * pointer is forgotten. Certificates and lists cache decoded values until their context goes, and
 * their name and extension objects point into buffers of the owner, so they must not outlive it.
 * Stores yield contexts that a CCryptCollection turns into items of its class; the issuer and
 * newest-list searches the chain engine walks with return such items, matched by context pointer.
 */
#include "engine/crypt/CryptObjects.h"

#include <cmath>
#include <string_view>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/MapedFile.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "platform/crypt/Errors.h"
#include "platform/crypt/Message.h"
#include "platform/text/CodePage.h"
#include "platform/win/CivilDate.h"
#include "platform/win/Exception.h"
#include "platform/win/LastError.h"

namespace pc = platform::crypt;

namespace {

// Converted once during static initialisation, so RaiseError gets text that is already in code
// page 1251.
const std::string kEmptyCertificate = platform::text::Utf8ToCp1251("Certificate: передано пустое содержимое");
const std::string kEmptyCrl = platform::text::Utf8ToCp1251("CRL: передано пустое содержимое");
const std::string kWrongCollection = platform::text::Utf8ToCp1251("Передана коллекция неверного класса");

// Identifiers are compared as dotted text with the oid and method fields the decoders deliver, so
// they must match character for character.
const char kOidAuthorityInfoAccess[] = "1.3.6.1.5.5.7.1.1";
const char kOidCaIssuers[] = "1.3.6.1.5.5.7.48.2";
const char kOidCrlDistributionPoints[] = "2.5.29.31";
const char kOidPolicies[] = "2.5.29.32";
const char kOidAuthorityKeyId[] = "2.5.29.35";
const char kOidSubjectKeyId[] = "2.5.29.14";
// Choice values as the decoded names carry them: a location counts as a URL at 7, and a
// distribution point is read when its name choice is 1.
const int kChoiceUrl = 7;
const int kChoiceFullName = 1;

const int64_t kUnixEpochDays = 25569;  // 1970-01-01 in days since 1899-12-30

// Removes every occurrence of each pattern.
std::string RemoveAll(std::string text, std::initializer_list<std::string_view> patterns) {
    // Patterns are taken in the given order and must not be empty, since an empty one is found at
    // the same place for ever. The search goes on from the point of removal, so an occurrence that
    // arises by joining text before that point to text after it stays: "aabb" without "ab" leaves
    // "ab".
    for (std::string_view p : patterns)
        for (size_t pos = text.find(p); pos != std::string::npos; pos = text.find(p, pos)) text.erase(pos, p.size());
    return text;
}

// MIME Base64: characters outside the alphabet are skipped, "=" ends the data.
std::string MimeDecode(const std::string& text) {
    // Each character adds 6 bits, and four of them make 24 bits, written as three bytes from the
    // top. "TWFu" has the values 19, 22, 5 and 46, together 0x4D616E, which is "Man".
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char ch : text) {
        int v;
        if (ch >= 'A' && ch <= 'Z') v = ch - 'A';
        else if (ch >= 'a' && ch <= 'z') v = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9') v = ch - '0' + 52;
        else if (ch == '+') v = 62;
        else if (ch == '/') v = 63;
        else if (ch == '=') break;
        else continue;
        bits = (bits << 6) | uint32_t(v);
        if (++count == 4) {
            out += char(bits >> 16);
            out += char(bits >> 8);
            out += char(bits);
            bits = 0;
            count = 0;
        }
    }
    // Two characters left over hold 12 bits, of which the upper 8 are data: "TQ==" gives 19 * 64 +
    // 16 = 1232, and 1232 >> 4 = 77, "M". Three hold 18 bits and give two bytes. A single one has
    // too few bits for a byte and is dropped.
    if (count == 2) out += char(bits >> 4);
    if (count == 3) {
        out += char(bits >> 10);
        out += char(bits >> 2);
    }
    return out;
}

// Accepts PEM, bare Base64 or binary DER. The begin marker counts only at the very start; with
// text or a blank line before it, the content keeps its markers.
std::string PemBodyToDer(const std::string& content, const char* begin, const char* end) {
    std::string text = content;
    if (text.rfind(begin, 0) == 0) text = RemoveAll(text, {begin, end, "\r", "\n"});
    // DER of a certificate or list starts with byte 0x30, whose upper six bits are 12, the Base64
    // letter "M". Binary DER itself starts with the character "0", so the first character tells
    // the two forms apart.
    if (!text.empty() && text[0] == 'M') return MimeDecode(RemoveAll(text, {"\r", "\n"}));
    return text;
}

// Common answer to a missing class, context or argument. It does not return, so callers may use
// the pointer right after their check.
[[noreturn]] void RaiseNoContext() { platform::RaiseOSError(pc::kEInvalidArg); }

}  // namespace

// ---- dates ---------------------------------------------------------------------------

TDateTime CryptDateFromUnix(int64_t seconds) {
    // Zero stands for "no date" on both sides, so it must not become 25569. Other values are
    // scaled to days: 86400 seconds give 25570.0.
    if (seconds == 0) return 0;
    return TDateTime(kUnixEpochDays) + double(seconds) / 86400.0;
}

platform::win::LocalTime CryptDateToFields(TDateTime date) {
    platform::win::LocalTime t{};
    // Rounding to whole milliseconds comes before the split, so a time just short of midnight
    // carries into the next day instead of giving a field out of range.
    int64_t ms = std::llround(date * 86400000.0);
    // Days are rounded down for negative dates too, which keeps the rest between 0 and 86399999.
    // For -0.25, ms is -21600000, days is -1 and the rest is 64800000, so the result is 18:00 on
    // 1899-12-29.
    int64_t days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    int64_t rest = ms - days * 86400000;
    platform::win::CivilFromDays(days - kUnixEpochDays, t.year, t.month, t.day);
    t.hour = int(rest / 3600000);
    t.minute = int(rest / 60000 % 60);
    t.second = int(rest / 1000 % 60);
    t.millisecond = int(rest % 1000);
    t.dayOfWeek = int(((days - kUnixEpochDays) % 7 + 11) % 7);  // 1970-01-01 was a Thursday
    return t;
}

// ---- class references --------------------------------------------------------------------

bool CCryptClass::InheritsFrom(const CCryptClass* other) const {
    // A class counts as inheriting from itself. A null argument matches nothing, because the loop
    // ends before comparing null.
    for (const CCryptClass* c = this; c; c = c->parent)
        if (c == other) return true;
    return false;
}

// Each entry names its parent by address, which makes the chain InheritsFrom climbs. A null
// factory marks a class that Create refuses to instantiate, as here and for CCryptStoreBase.
const CCryptClass CCryptObject::ClassInfo{"CCryptObject", nullptr, nullptr};
const CCryptClass CCryptNameInfo::ClassInfo{"CCryptNameInfo", &CCryptObject::ClassInfo,
                                            &NewCryptObject<CCryptNameInfo>};
const CCryptClass CCryptAuthorityKeyIdentifier2::ClassInfo{"CCryptAuthorityKeyIdentifier2", &CCryptObject::ClassInfo,
                                                           &NewCryptObject<CCryptAuthorityKeyIdentifier2>};
const CCryptClass CCryptExtensions::ClassInfo{"CCryptExtensions", &CCryptObject::ClassInfo,
                                              &NewCryptObject<CCryptExtensions>};
const CCryptClass CCryptCertificate::ClassInfo{"CCryptCertificate", &CCryptObject::ClassInfo,
                                               &NewCryptObject<CCryptCertificate>};
const CCryptClass CCryptCrl::ClassInfo{"CCryptCrl", &CCryptObject::ClassInfo, &NewCryptObject<CCryptCrl>};
const CCryptClass CCryptStoreBase::ClassInfo{"CCryptStoreBase", &CCryptObject::ClassInfo, nullptr};
const CCryptClass CCryptMemoryStore::ClassInfo{"CCryptMemoryStore", &CCryptStoreBase::ClassInfo,
                                               &NewCryptObject<CCryptMemoryStore>};
const CCryptClass CCryptSystemStore::ClassInfo{"CCryptSystemStore", &CCryptStoreBase::ClassInfo,
                                               &NewCryptObject<CCryptSystemStore>};

// ---- CCryptObject ------------------------------------------------------------------------

CCryptObject::~CCryptObject() = default;

// The caller owns the result. The object takes its own reference through Attach, so the caller's
// reference to the context stays the caller's to release.
CCryptObject* CCryptObject::Create(const CCryptClass* cls, void* context) {
    if (!cls || !cls->create) RaiseNoContext();
    CCryptObject* obj = cls->create();
    obj->Attach(context);
    return obj;
}

void CCryptObject::Attach(void* context) {
    // Attaching the held context again must change nothing: Detach would give up a reference that
    // may be the last one before the new one is taken.
    if (context == context_) return;
    // The old context goes first, while context_ still points to it, because the FreeContext
    // overrides release whatever context_ holds. A null argument therefore amounts to a plain
    // Detach.
    Detach();
    context_ = context;
    if (context_) {
        AfterAttach();
        DuplicateContext();
    }
}

// For contexts just created or opened, whose reference passes to this object. Unlike Attach it
// neither duplicates nor calls AfterAttach; using Attach there would leave one reference too many.
void CCryptObject::TakeContext(void* context) {
    if (context == context_) return;
    Detach();
    context_ = context;
}

void CCryptObject::Detach() {
    if (!context_) return;
    // Runs before the pointer is cleared, since the overrides read it to release the context.
    // Derived destructors call Detach themselves: once the base destructor runs, the virtual call
    // no longer reaches their FreeContext.
    FreeContext();
    context_ = nullptr;
}

// Getters call this before their cache test, so an object without a context raises instead of
// returning an empty value.
void CCryptObject::CheckContext() const {
    if (!context_) RaiseNoContext();
}

// ---- CCryptNameInfo ------------------------------------------------------------------------

CCryptNameInfo::~CCryptNameInfo() { Detach(); }

// A new field must be listed here as well as in the table of AfterAttach, or it keeps its value
// from the name attached before.
void CCryptNameInfo::Clear() {
    for (std::string* f : {&commonName_, &orgUnit_, &givenName_, &surname_, &ogrn_, &email_, &organization_, &title_,
                           &inn_, &innLe_, &fssRegNumber_, &fssSubordinationCode_, &snils_, &fullText_})
        f->clear();
}

// The context is a pointer to the DER string of the name. Everything is decoded at once into own
// fields, so the getters need no further decoding.
void CCryptNameInfo::AfterAttach() {
    Clear();
    std::vector<pc::NameAttribute> attrs;
    if (!pc::DecodeName(*static_cast<const std::string*>(Context()), attrs)) platform::RaiseLastOSError();
    // Attributes whose identifier is not in this table still appear in the full text, though they
    // have no field of their own.
    const std::pair<const char*, std::string*> fields[] = {
        {"2.5.4.3", &commonName_},
        {"2.5.4.11", &orgUnit_},
        {"2.5.4.42", &givenName_},
        {"2.5.4.4", &surname_},
        {"1.2.643.100.1", &ogrn_},
        {"1.2.840.113549.1.9.1", &email_},
        {"2.5.4.10", &organization_},
        {"2.5.4.12", &title_},
        {"1.2.643.3.131.1.1", &inn_},
        {"1.2.643.100.4", &innLe_},
        {"1.2.643.3.141.1.1", &fssRegNumber_},
        {"1.2.643.3.141.1.2", &fssSubordinationCode_},
        {"1.2.643.100.3", &snils_},
    };
    for (const pc::NameAttribute& a : attrs) {
        if (!fullText_.empty()) fullText_ += ", ";
        fullText_ += a.oid + "=" + a.value;
        for (const auto& [oid, field] : fields)
            if (a.oid == oid) *field = a.value;  // a later attribute replaces an earlier one
    }
}

// The DER string belongs to whoever attached it, so there is nothing to release beyond the decoded
// copies.
void CCryptNameInfo::FreeContext() { Clear(); }

// ---- CCryptAuthorityKeyIdentifier2 ----------------------------------------------------------

const std::string& CCryptAuthorityKeyIdentifier2::KeyIdHex() {
    // Converted on first use. With neither a cached value nor a context the result is an empty
    // string, not an error.
    if (hex_.empty() && Context()) hex_ = BinToHex(*static_cast<const std::string*>(Context()));
    return hex_;
}

// ---- CCryptExtensions --------------------------------------------------------------------------

CCryptExtensions::~CCryptExtensions() { Detach(); }

// The two key identifier objects point to the byte strings below them and so are reset first. The
// extension vector belongs to the certificate or list and is left alone.
void CCryptExtensions::FreeContext() {
    oids_.reset();
    caIssuers_.reset();
    distributionUrls_.reset();
    policies_.reset();
    authorityKeyId_.reset();
    subjectKeyId_.reset();
    authorityKeyBytes_.reset();
    subjectKeyBytes_.reset();
}

// The context is the owner's extension vector, used in place without a copy.
const std::vector<pc::Extension>& CCryptExtensions::Items() const {
    CheckContext();
    return *static_cast<const std::vector<pc::Extension>*>(Context());
}

// Returns the first match, or null when the extension is absent. The pointer leads into the
// owner's vector and ends with it.
const pc::Extension* CCryptExtensions::Find(const char* oid) const {
    for (const pc::Extension& e : Items())
        if (e.oid == oid) return &e;
    return nullptr;
}

// The list is built aside and stored when complete, so an error on the way leaves the cache unset
// and the next call starts afresh. The cache test looks at the pointer, so an empty list is
// remembered too. The result stays owned by this object.
CStrArray* CCryptExtensions::ExtensionOids() {
    if (!oids_) {
        auto list = std::make_unique<CStrArray>();
        for (const pc::Extension& e : Items()) list->Add(e.oid);
        oids_ = std::move(list);
    }
    return oids_.get();
}

// An absent extension gives an empty list, while one that cannot be decoded raises. Entries with
// another access method, or a location that is no URL, are left out.
CStrArray* CCryptExtensions::CaIssuerUrls() {
    if (!caIssuers_) {
        auto list = std::make_unique<CStrArray>();
        if (const pc::Extension* e = Find(kOidAuthorityInfoAccess)) {
            std::vector<pc::AccessDescription> access;
            if (!pc::DecodeAuthorityInfoAccess(e->value, access)) platform::RaiseLastOSError();
            for (const pc::AccessDescription& a : access)
                if (a.method == kOidCaIssuers && a.location.choice == kChoiceUrl) list->Add(a.location.text);
        }
        caIssuers_ = std::move(list);
    }
    return caIssuers_.get();
}

CStrArray* CCryptExtensions::CrlDistributionUrls() {
    if (!distributionUrls_) {
        auto list = std::make_unique<CStrArray>();
        if (const pc::Extension* e = Find(kOidCrlDistributionPoints)) {
            std::vector<pc::DistributionPoint> points;
            if (!pc::DecodeCrlDistributionPoints(e->value, points)) platform::RaiseLastOSError();
            for (const pc::DistributionPoint& p : points) {
                // A point named in another way than by a full name has no URL list to read. A full
                // name may hold several URLs for one point, and each is added.
                if (p.nameChoice != kChoiceFullName) continue;
                for (const pc::GeneralName& g : p.fullName)
                    if (g.choice == kChoiceUrl) list->Add(g.text);
            }
        }
        distributionUrls_ = std::move(list);
    }
    return distributionUrls_.get();
}

CStrArray* CCryptExtensions::Policies() {
    if (!policies_) {
        auto list = std::make_unique<CStrArray>();
        if (const pc::Extension* e = Find(kOidPolicies)) {
            std::vector<std::string> oids;
            if (!pc::DecodeCertificatePolicies(e->value, oids)) platform::RaiseLastOSError();
            for (const std::string& oid : oids) list->Add(oid);
        }
        policies_ = std::move(list);
    }
    return policies_.get();
}

// Shared by both key identifiers; the references select which pair of members is filled. A missing
// extension returns null and is not remembered, so a later call searches again.
CCryptAuthorityKeyIdentifier2* CCryptExtensions::KeyId(const char* oid, bool authority,
                                                        std::unique_ptr<std::string>& bytes,
                                                        std::unique_ptr<CCryptAuthorityKeyIdentifier2>& cache) {
    if (cache) return cache.get();
    const pc::Extension* e = Find(oid);
    if (!e) return nullptr;
    auto decoded = std::make_unique<std::string>();
    bool ok = authority ? pc::DecodeAuthorityKeyId(e->value, *decoded) : pc::DecodeSubjectKeyId(e->value, *decoded);
    if (!ok) platform::RaiseLastOSError();
    // The string must be in its final place before Attach, because the object keeps its address as
    // context. Being on the heap, it stays put when the pointer is moved.
    bytes = std::move(decoded);
    cache = std::make_unique<CCryptAuthorityKeyIdentifier2>();
    cache->Attach(bytes.get());
    return cache.get();
}

CCryptAuthorityKeyIdentifier2* CCryptExtensions::AuthorityKeyId() {
    return KeyId(kOidAuthorityKeyId, true, authorityKeyBytes_, authorityKeyId_);
}

CCryptAuthorityKeyIdentifier2* CCryptExtensions::SubjectKeyId() {
    return KeyId(kOidSubjectKeyId, false, subjectKeyBytes_, subjectKeyId_);
}

// ---- CCryptCertificate ---------------------------------------------------------------------------

CCryptCertificate::~CCryptCertificate() { Detach(); }

// Raises the count on the context already held, hence the unused result; FreeContext gives that
// reference back.
void CCryptCertificate::DuplicateContext() { pc::CertDuplicate(CertContext()); }

// Every cached value describes the present context and must go with it, or the next certificate
// attached would answer with old data. A new cached member has to be reset here. Overrides such as
// the one in CCryptChainCertificate clear their own state and then call this.
void CCryptCertificate::FreeContext() {
    // Name infos and extensions refer to what this object keeps: they go first.
    issuerNameInfo_.reset();
    subjectNameInfo_.reset();
    extensions_.reset();
    extensionItems_.clear();
    issuerDer_.clear();
    subjectDer_.clear();
    thumbprint_.clear();
    issuerName_.clear();
    subjectName_.clear();
    issuerDN_.clear();
    subjectDN_.clear();
    serialNumber_.clear();
    notBefore_ = notAfter_ = 0;
    // Last step, and the pointer is still set here; Detach clears it on return.
    pc::CertRelease(CertContext());
}

std::string CCryptCertificate::GetEncoded() const {
    CheckContext();
    return pc::CertEncoded(CertContext());
}

// An empty string means "not read yet", as in the other text getters below. The reference returned
// is good until the context is detached, which clears the string.
const std::string& CCryptCertificate::Thumbprint() {
    CheckContext();
    if (thumbprint_.empty()) thumbprint_ = BinToHex(pc::CertSha1(CertContext()));
    return thumbprint_;
}

const std::string& CCryptCertificate::IssuerName() {
    CheckContext();
    if (issuerName_.empty()) issuerName_ = pc::CertDisplayName(CertContext(), true);
    return issuerName_;
}

const std::string& CCryptCertificate::SubjectName() {
    CheckContext();
    if (subjectName_.empty()) subjectName_ = pc::CertDisplayName(CertContext(), false);
    return subjectName_;
}

// Made from the whole encoded name, whereas IssuerName holds the short display form; neither needs
// the decoded name info.
const std::string& CCryptCertificate::IssuerDN() {
    CheckContext();
    if (issuerDN_.empty()) issuerDN_ = pc::NameToX500String(pc::CertIssuerNameDer(CertContext()));
    return issuerDN_;
}

const std::string& CCryptCertificate::SubjectDN() {
    CheckContext();
    if (subjectDN_.empty()) subjectDN_ = pc::NameToX500String(pc::CertSubjectNameDer(CertContext()));
    return subjectDN_;
}

const std::string& CCryptCertificate::SerialNumber() {
    CheckContext();
    // The layer gives the octets most significant first already.
    if (serialNumber_.empty()) serialNumber_ = BinToHex(pc::CertSerialBytes(CertContext()));
    return serialNumber_;
}

TDateTime CCryptCertificate::NotBefore() {
    CheckContext();
    // Zero doubles as "not read yet", so a date that really converts to 0 is simply read again on
    // each call.
    if (notBefore_ == 0) notBefore_ = CryptDateFromUnix(pc::CertNotBefore(CertContext()));
    return notBefore_;
}

TDateTime CCryptCertificate::NotAfter() {
    CheckContext();
    if (notAfter_ == 0) notAfter_ = CryptDateFromUnix(pc::CertNotAfter(CertContext()));
    return notAfter_;
}

CCryptNameInfo* CCryptCertificate::IssuerNameInfo() {
    CheckContext();
    if (!issuerNameInfo_) {
        // The name info keeps the address of this member as its context, so the DER has to be
        // stored here and not in a local. The info is cached after Attach has decoded it, so a
        // name that fails to decode is tried again next time.
        issuerDer_ = pc::CertIssuerNameDer(CertContext());
        auto info = std::make_unique<CCryptNameInfo>();
        info->Attach(&issuerDer_);
        issuerNameInfo_ = std::move(info);
    }
    return issuerNameInfo_.get();
}

CCryptNameInfo* CCryptCertificate::SubjectNameInfo() {
    CheckContext();
    if (!subjectNameInfo_) {
        subjectDer_ = pc::CertSubjectNameDer(CertContext());
        auto info = std::make_unique<CCryptNameInfo>();
        info->Attach(&subjectDer_);
        subjectNameInfo_ = std::move(info);
    }
    return subjectNameInfo_.get();
}

CCryptExtensions* CCryptCertificate::Extensions() {
    CheckContext();
    if (!extensions_) {
        // The vector is a member because the extensions object works on it in place; FreeContext
        // drops that object before clearing the vector.
        extensionItems_ = pc::CertExtensions(CertContext());
        extensions_ = std::make_unique<CCryptExtensions>();
        extensions_->Attach(&extensionItems_);
    }
    return extensions_.get();
}

std::string CCryptCertificate::SignatureAlgorithm() const {
    CheckContext();
    return pc::CertSignatureAlgorithm(CertContext());
}

std::string CCryptCertificate::PemToDer(const std::string& content) {
    return PemBodyToDer(content, "-----BEGIN CERTIFICATE-----", "-----END CERTIFICATE-----");
}

// The new context is created before the old one is let go, so content that fails to parse leaves
// the present certificate attached.
void CCryptCertificate::LoadFromText(const std::string& content) {
    if (content.empty()) RaiseError(kEmptyCertificate);
    pc::CertContext* context = pc::CertCreate(PemToDer(content));
    if (!context) platform::RaiseLastOSError();
    // The reference from CertCreate passes to this object, so no further one is added.
    TakeContext(context);
}

void CCryptCertificate::LoadFromFile(const std::string& path) { LoadFromText(LoadFileToString(path)); }

// Writes the encoded bytes without PEM markers, even if the certificate was loaded from PEM. A
// missing context raises before the file is touched, as the argument is evaluated first.
void CCryptCertificate::SaveToFile(const std::string& path) const { SaveStringToFile(path, GetEncoded()); }

// ---- CCryptCrl -------------------------------------------------------------------------------------

CCryptCrl::~CCryptCrl() { Detach(); }

void CCryptCrl::DuplicateContext() { pc::CrlDuplicate(CrlContext()); }

// Same order as for certificates: the objects that point into the buffers, then the buffers, then
// the list itself.
void CCryptCrl::FreeContext() {
    issuerNameInfo_.reset();
    extensions_.reset();
    extensionItems_.clear();
    issuerDer_.clear();
    thisUpdate_ = nextUpdate_ = 0;
    pc::CrlRelease(CrlContext());
}

std::string CCryptCrl::GetEncoded() const {
    CheckContext();
    return pc::CrlEncoded(CrlContext());
}

TDateTime CCryptCrl::ThisUpdate() {
    CheckContext();
    if (thisUpdate_ == 0) thisUpdate_ = CryptDateFromUnix(pc::CrlThisUpdate(CrlContext()));
    return thisUpdate_;
}

TDateTime CCryptCrl::NextUpdate() {
    CheckContext();
    // A zero from the layer stays 0, so callers must take 0 as "no date" and not as a date long
    // past.
    if (nextUpdate_ == 0) nextUpdate_ = CryptDateFromUnix(pc::CrlNextUpdate(CrlContext()));
    return nextUpdate_;
}

CCryptNameInfo* CCryptCrl::IssuerNameInfo() {
    CheckContext();
    if (!issuerNameInfo_) {
        issuerDer_ = pc::CrlIssuerNameDer(CrlContext());
        auto info = std::make_unique<CCryptNameInfo>();
        info->Attach(&issuerDer_);
        issuerNameInfo_ = std::move(info);
    }
    return issuerNameInfo_.get();
}

CCryptExtensions* CCryptCrl::Extensions() {
    CheckContext();
    if (!extensions_) {
        extensionItems_ = pc::CrlExtensions(CrlContext());
        extensions_ = std::make_unique<CCryptExtensions>();
        extensions_->Attach(&extensionItems_);
    }
    return extensions_.get();
}

std::string CCryptCrl::SignatureAlgorithm() const {
    CheckContext();
    return pc::CrlSignatureAlgorithm(CrlContext());
}

// Returns 0 when the certificate is not in the list; BuildParents treats any other value as a
// revocation date. A missing list or certificate context raises, so it cannot be taken for "not
// revoked".
TDateTime CCryptCrl::GetRevocationDate(CCryptCertificate* certificate) const {
    CheckContext();
    if (!certificate || !certificate->HasContext()) RaiseNoContext();
    int64_t date = 0;
    if (!pc::CrlFindCertificate(CrlContext(), certificate->CertContext(), date)) return 0;
    return CryptDateFromUnix(date);
}

std::string CCryptCrl::PemToDer(const std::string& content) {
    return PemBodyToDer(content, "-----BEGIN X509 CRL-----", "-----END X509 CRL-----");
}

// As for certificates, a failed parse leaves the list attached before in place.
void CCryptCrl::LoadFromText(const std::string& content) {
    if (content.empty()) RaiseError(kEmptyCrl);
    pc::CrlContext* context = pc::CrlCreate(PemToDer(content));
    if (!context) platform::RaiseLastOSError();
    TakeContext(context);
}

void CCryptCrl::LoadFromFile(const std::string& path) { LoadFromText(LoadFileToString(path)); }

void CCryptCrl::SaveToFile(const std::string& path) const { SaveStringToFile(path, GetEncoded()); }

// ---- CCryptCollection ---------------------------------------------------------------------------------

CCryptCollection::CCryptCollection(const CCryptClass* itemClass) : itemClass_(itemClass) {
    // The collection owns its items, so pointers handed out by AddContext or FindInCollection must
    // not be deleted by the caller.
    OwnershipMode = owObject;
}

// Accepts the class or a descendant: a collection of CCryptChainCertificate passes for
// CCryptCertificate, but not the other way round. The static casts on collection items rest on
// this check, so it has to come before them.
void CCryptCollection::CheckClass(const CCryptClass* cls) const {
    if (!itemClass_ || !itemClass_->InheritsFrom(cls)) RaiseError(kWrongCollection);
}

CCryptObject* CCryptCollection::NewItem(void* context) const { return CCryptObject::Create(itemClass_, context); }

CCryptObject* CCryptCollection::AddContext(void* context) {
    // Holds the new item until the collection has it, so an error in AddObject frees the item;
    // after release the collection alone owns it.
    std::unique_ptr<CCryptObject> item(NewItem(context));
    AddObject(std::string(), static_cast<TObject*>(item.get()));
    return item.release();
}

// ---- stores -----------------------------------------------------------------------------------------------

CCryptStoreBase::~CCryptStoreBase() { Detach(); }

void CCryptStoreBase::DuplicateContext() { pc::StoreDuplicate(StoreContext()); }

// Gives back the reference that DuplicateContext added or Open took over.
void CCryptStoreBase::FreeContext() {
    if (!pc::StoreClose(StoreContext())) platform::RaiseLastOSError();
}

void CCryptStoreBase::AddCertificate(CCryptCertificate* certificate, bool replace) {
    CheckContext();
    if (!certificate || !certificate->HasContext()) RaiseNoContext();
    // Without replace, a certificate already in the store is kept and the call still succeeds.
    if (!pc::StoreAddCertificate(StoreContext(), certificate->CertContext(),
                                 replace ? pc::AddDisposition::kReplaceExisting : pc::AddDisposition::kUseExisting))
        platform::RaiseLastOSError();
}

void CCryptStoreBase::AddCrl(CCryptCrl* crl, bool replace) {
    CheckContext();
    if (!crl || !crl->HasContext()) RaiseNoContext();
    // Unlike certificates, a list added without replace goes in beside those present. Several
    // lists of one issuer may therefore coexist, and GetNewestCrl chooses among them.
    if (!pc::StoreAddCrl(StoreContext(), crl->CrlContext(),
                         replace ? pc::AddDisposition::kReplaceExisting : pc::AddDisposition::kAlways))
        platform::RaiseLastOSError();
}

void CCryptStoreBase::Clear() {
    CheckContext();
    pc::StoreClear(StoreContext());
}

void CCryptStoreBase::GetCertificates(CCryptCollection* collection) {
    CheckContext();
    collection->CheckClass(&CCryptCertificate::ClassInfo);
    // Appends without looking for contexts already collected, so a second call on the same
    // collection adds a second item for each certificate. The items hold their own references and
    // outlast the temporary vector.
    for (const pc::CertRef& c : pc::StoreCertificates(StoreContext())) collection->AddContext(c.get());
}

void CCryptStoreBase::GetCrls(CCryptCollection* collection) {
    CheckContext();
    collection->CheckClass(&CCryptCrl::ClassInfo);
    for (const pc::CrlRef& c : pc::StoreCrls(StoreContext())) collection->AddContext(c.get());
}

// Matches by context pointer, not by content, so a context met before leads back to its existing
// item and the chain state kept there. Otherwise a new item is appended, or null returned when
// addMissing is false.
CCryptObject* CCryptStoreBase::FindInCollection(void* context, CCryptCollection* collection, bool addMissing) {
    for (int32_t i = 0; i < collection->Count(); ++i)
        if (collection->Item(i)->Context() == context) return collection->Item(i);
    return addMissing ? collection->AddContext(context) : nullptr;
}

// One step of a walk over the issuers: pass null first, then the certificate returned last, until
// the result is null. The selfSigned flag is reset on each call and set by the step that ends the
// walk with that code, which is why BuildParents keeps the flag of its first call.
CCryptCertificate* CCryptStoreBase::GetIssuer(CCryptCertificate* certificate, CCryptCertificate* previous,
                                              bool& selfSigned, bool addMissing, CCryptCollection* collection) {
    selfSigned = false;
    CheckContext();
    if (!certificate || !certificate->HasContext()) RaiseNoContext();
    // The search releases what it continues from: give it a reference of its own.
    pc::CertContext* found = previous ? pc::CertDuplicate(previous->CertContext()) : nullptr;
    // A store certificate may bear the issuer's name but have another key. Such a candidate goes
    // back into the search, which releases it and moves on to the next.
    bool signatureFailed = false;
    do {
        found = pc::StoreGetIssuer(StoreContext(), certificate->CertContext(), found, true, signatureFailed);
    } while (found && signatureFailed);
    if (found) {
        // Gives back the search's reference on leaving the block; the collection item has taken
        // its own.
        pc::CertRef search(found);
        return static_cast<CCryptCertificate*>(FindInCollection(found, collection, addMissing));
    }
    // Null alone does not tell why the search ended, so the code is read before another call can
    // change it. Not found and self-signed are normal ends; other codes are raised.
    uint32_t code = platform::win::GetLastError();
    if (code == pc::kCryptENotFound) return nullptr;
    if (code == pc::kCryptESelfSigned) {
        selfSigned = true;
        return nullptr;
    }
    platform::RaiseLastOSError();
}

// Looks at the lists in the store that the certificate's key verifies and returns the collection's
// item with the latest issue date, or null when there is none. With addMissing, every verified
// list is collected, not just the newest; without it, lists not yet collected are passed over.
CCryptCrl* CCryptStoreBase::GetNewestCrl(CCryptCertificate* certificate, CCryptCollection* collection,
                                         bool addMissing) {
    CheckContext();
    if (!certificate || !certificate->HasContext()) RaiseNoContext();
    CCryptCrl* newest = nullptr;
    pc::CrlContext* crl = nullptr;
    bool signatureFailed = false;
    // Each call takes back the previous list and releases it, so the body must not release it, and
    // leaving the loop early would keep a reference. The continue statements still hand the list
    // on.
    while ((crl = pc::StoreGetCrl(StoreContext(), certificate->CertContext(), crl, true, signatureFailed))) {
        if (signatureFailed) continue;
        auto* item = static_cast<CCryptCrl*>(FindInCollection(crl, collection, addMissing));
        if (!item) continue;
        // On equal dates the first one found stays: of lists issued on days 1, 5 and 5, the first
        // from day 5 is returned.
        if (!newest || item->ThisUpdate() > newest->ThisUpdate()) newest = item;
    }
    // The loop ends with the null of the last search call, so the code read here is that call's.
    // Running out of lists is the normal end.
    if (platform::win::GetLastError() != pc::kCryptENotFound) platform::RaiseLastOSError();
    return newest;
}

// The new store is opened first, so a failure leaves the store attached before in use.
void CCryptMemoryStore::Open() {
    pc::StoreContext* store = pc::StoreOpenMemory();
    if (!store) platform::RaiseLastOSError();
    TakeContext(store);
}

void CCryptSystemStore::Open(bool localMachine, const std::string& name) {
    pc::StoreContext* store = pc::StoreOpenSystem(name, localMachine);
    if (!store) platform::RaiseLastOSError();
    TakeContext(store);
}

// ---- CCryptTool ------------------------------------------------------------------------------------------------

std::string CCryptTool::VerifyMessage(const std::string& message, CCryptCertificate* signer) {
    std::string content;
    pc::CertContext* context = nullptr;
    if (!pc::VerifyAttachedSignature(message, content, &context)) platform::RaiseLastOSError();
    // Takes charge of the signer context the verification returned, so it is released even when no
    // signer object was passed; Attach adds a reference for the object. After a failed
    // verification this point is not reached and the signer object stays unchanged.
    pc::CertRef returned(context);
    if (signer) signer->Attach(context);
    return content;
}

void CCryptTool::VerifyDetached(const std::string& data, const std::string& signature, CCryptCertificate* signer) {
    pc::CertContext* context = nullptr;
    if (!pc::VerifyDetachedSignature(data, signature, &context)) platform::RaiseLastOSError();
    // Same ownership as in VerifyMessage; a normal return is the sign of success, as there is no
    // content to hand back.
    pc::CertRef returned(context);
    if (signer) signer->Attach(context);
}

// ---- hexadecimal --------------------------------------------------------------------------------------------------

std::string BinToHex(const std::string& bytes) { return StrToHex(bytes); }

std::string HexToBin(const std::string& text) {
    // Decoding overwrites its input, so it works on a copy. The bytes take less room than their
    // digits, and the resize cuts off the rest: "4D5A" becomes the two bytes 0x4D and 0x5A.
    std::string buffer = text;
    int32_t n = HexToBinInPlace(buffer.data(), int32_t(buffer.size()));
    buffer.resize(size_t(n));
    return buffer;
}
