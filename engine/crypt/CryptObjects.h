// Wrappers of the crypto layer's objects: certificates, revocation lists, stores,
// decoded names and extensions, the two message verifications and the hex
// helpers. Texts are code page 1251; dates are date-time values (days since
// 1899-12-30, UTC as the objects hold them, 0 = none).
//
// A wrapper holds one context (or none). Classes that free something in
// FreeContext call Detach in their own destructor, so that the override runs.
// Wrappers keep no shared state: two threads may use their own wrappers at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Velt.Sys.Rtl/Object.h"
#include "Velt.Sys.Rtl/StrArray.h"
#include "platform/crypt/Objects.h"
#include "platform/crypt/Store.h"
#include "platform/win/System.h"

using TDateTime = double;

// Seconds since 1970 (UTC) as a date-time value; 0 stays 0 (none).
TDateTime CryptDateFromUnix(int64_t seconds);
// The date-time value broken into its fields (no time-zone conversion).
platform::win::LocalTime CryptDateToFields(TDateTime date);

class CCryptObject;

// A class reference: what a collection creates its items with, and the
// "is this class or derived from it" test.
struct CCryptClass {
    const char* name;
    const CCryptClass* parent;
    CCryptObject* (*create)();
    bool InheritsFrom(const CCryptClass* other) const;
};

template <class T>
CCryptObject* NewCryptObject() {
    return new T();
}

class CCryptObject : public TObject {
public:
    static const CCryptClass ClassInfo;
    virtual const CCryptClass* ClassType() const { return &ClassInfo; }

    CCryptObject() = default;
    ~CCryptObject() override;
    CCryptObject(const CCryptObject&) = delete;
    CCryptObject& operator=(const CCryptObject&) = delete;

    // A new object of the class, attached to the context.
    static CCryptObject* Create(const CCryptClass* cls, void* context);

    // Detach the present context, store the new one and, when it is not none,
    // run AfterAttach and DuplicateContext. The same context again: nothing.
    void Attach(void* context);
    // Like Attach, but takes over the caller's reference (no AfterAttach, no duplicate).
    void TakeContext(void* context);
    // FreeContext, then none.
    void Detach();

    void* Context() const { return context_; }
    bool HasContext() const { return context_ != nullptr; }

protected:
    virtual void AfterAttach() {}
    virtual void DuplicateContext() {}
    virtual void FreeContext() = 0;
    // Raises an operating-system error for a wrapper used without a context.
    void CheckContext() const;

private:
    void* context_ = nullptr;
};

// A decoded name (the context: the encoded name, a std::string owned by the
// certificate or list wrapper; decoded at once on attach).
class CCryptNameInfo : public CCryptObject {
public:
    static const CCryptClass ClassInfo;
    const CCryptClass* ClassType() const override { return &ClassInfo; }
    ~CCryptNameInfo() override;

    const std::string& CommonName() const { return commonName_; }
    const std::string& OrgUnit() const { return orgUnit_; }
    const std::string& GivenName() const { return givenName_; }
    const std::string& Surname() const { return surname_; }
    const std::string& Ogrn() const { return ogrn_; }
    const std::string& Email() const { return email_; }
    const std::string& Organization() const { return organization_; }
    const std::string& Title() const { return title_; }
    const std::string& Inn() const { return inn_; }
    const std::string& InnLe() const { return innLe_; }
    const std::string& FssRegNumber() const { return fssRegNumber_; }
    const std::string& FssSubordinationCode() const { return fssSubordinationCode_; }
    const std::string& Snils() const { return snils_; }
    // Every attribute as "oid=value", joined with ", ".
    const std::string& FullText() const { return fullText_; }

protected:
    void AfterAttach() override;
    void FreeContext() override;

private:
    void Clear();
    std::string commonName_, orgUnit_, givenName_, surname_, ogrn_, email_, organization_, title_, inn_,
        innLe_, fssRegNumber_, fssSubordinationCode_, snils_, fullText_;
};

// A key identifier (the context: its bytes, a std::string owned by the extensions).
class CCryptAuthorityKeyIdentifier2 : public CCryptObject {
public:
    static const CCryptClass ClassInfo;
    const CCryptClass* ClassType() const override { return &ClassInfo; }

    // The key identifier's bytes as upper-case hexadecimal (cached).
    const std::string& KeyIdHex();

protected:
    void FreeContext() override {}

private:
    std::string hex_;
};

// The extensions of a certificate or list (the context: a vector of
// platform::crypt::Extension owned by that wrapper). Lists and identifiers are
// decoded on first request and owned by this object.
class CCryptExtensions : public CCryptObject {
public:
    static const CCryptClass ClassInfo;
    const CCryptClass* ClassType() const override { return &ClassInfo; }
    ~CCryptExtensions() override;

    CStrArray* ExtensionOids();
    CStrArray* CaIssuerUrls();
    CStrArray* CrlDistributionUrls();
    CStrArray* Policies();
    CCryptAuthorityKeyIdentifier2* AuthorityKeyId();  // none when absent
    CCryptAuthorityKeyIdentifier2* SubjectKeyId();

protected:
    void FreeContext() override;

private:
    const std::vector<platform::crypt::Extension>& Items() const;
    const platform::crypt::Extension* Find(const char* oid) const;
    CCryptAuthorityKeyIdentifier2* KeyId(const char* oid, bool authority, std::unique_ptr<std::string>& bytes,
                                         std::unique_ptr<CCryptAuthorityKeyIdentifier2>& cache);

    std::unique_ptr<CStrArray> oids_, caIssuers_, distributionUrls_, policies_;
    std::unique_ptr<std::string> authorityKeyBytes_, subjectKeyBytes_;
    std::unique_ptr<CCryptAuthorityKeyIdentifier2> authorityKeyId_, subjectKeyId_;
};

class CCryptCertificate : public CCryptObject {
public:
    static const CCryptClass ClassInfo;
    const CCryptClass* ClassType() const override { return &ClassInfo; }
    ~CCryptCertificate() override;

    platform::crypt::CertContext* CertContext() const {
        return static_cast<platform::crypt::CertContext*>(Context());
    }

    std::string GetEncoded() const;
    const std::string& Thumbprint();
    const std::string& IssuerName();
    const std::string& SubjectName();
    const std::string& IssuerDN();
    const std::string& SubjectDN();
    const std::string& SerialNumber();
    TDateTime NotBefore();
    TDateTime NotAfter();
    CCryptNameInfo* IssuerNameInfo();
    CCryptNameInfo* SubjectNameInfo();
    CCryptExtensions* Extensions();
    std::string SignatureAlgorithm() const;

    void LoadFromText(const std::string& content);
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const;

    // PEM ("-----BEGIN CERTIFICATE-----"), bare Base64 starting with "M", or DER as it is.
    static std::string PemToDer(const std::string& content);

protected:
    void DuplicateContext() override;
    void FreeContext() override;

private:
    std::string thumbprint_, issuerName_, subjectName_, issuerDN_, subjectDN_, serialNumber_;
    TDateTime notBefore_ = 0, notAfter_ = 0;
    std::string issuerDer_, subjectDer_;  // what the name infos decode
    std::vector<platform::crypt::Extension> extensionItems_;
    std::unique_ptr<CCryptNameInfo> issuerNameInfo_, subjectNameInfo_;
    std::unique_ptr<CCryptExtensions> extensions_;
};

class CCryptCrl : public CCryptObject {
public:
    static const CCryptClass ClassInfo;
    const CCryptClass* ClassType() const override { return &ClassInfo; }
    ~CCryptCrl() override;

    platform::crypt::CrlContext* CrlContext() const { return static_cast<platform::crypt::CrlContext*>(Context()); }

    std::string GetEncoded() const;
    TDateTime ThisUpdate();
    TDateTime NextUpdate();  // 0 when the list names none
    CCryptNameInfo* IssuerNameInfo();
    CCryptExtensions* Extensions();
    std::string SignatureAlgorithm() const;
    // The certificate's revocation date in this list, or 0 when it is not listed.
    TDateTime GetRevocationDate(CCryptCertificate* certificate) const;

    void LoadFromText(const std::string& content);
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const;

    // PEM ("-----BEGIN X509 CRL-----"), bare Base64 starting with "M", or DER.
    static std::string PemToDer(const std::string& content);

protected:
    void DuplicateContext() override;
    void FreeContext() override;

private:
    TDateTime thisUpdate_ = 0, nextUpdate_ = 0;
    std::string issuerDer_;
    std::vector<platform::crypt::Extension> extensionItems_;
    std::unique_ptr<CCryptNameInfo> issuerNameInfo_;
    std::unique_ptr<CCryptExtensions> extensions_;
};

// An owning list of wrappers of one item class; items carry an empty text.
class CCryptCollection : public CStrArray {
public:
    explicit CCryptCollection(const CCryptClass* itemClass);

    const CCryptClass* ItemClass() const { return itemClass_; }
    CCryptObject* Item(int32_t index) const {
        return static_cast<CCryptObject*>(static_cast<TObject*>(GetObject(index)));
    }
    // Raises "Передана коллекция неверного класса" unless the item class is cls or derives from it.
    void CheckClass(const CCryptClass* cls) const;
    // A new item on the context (not added).
    CCryptObject* NewItem(void* context) const;
    // NewItem, appended; returns it.
    CCryptObject* AddContext(void* context);

private:
    const CCryptClass* itemClass_;
};

class CCryptStoreBase : public CCryptObject {
public:
    static const CCryptClass ClassInfo;
    const CCryptClass* ClassType() const override { return &ClassInfo; }
    ~CCryptStoreBase() override;

    platform::crypt::StoreContext* StoreContext() const {
        return static_cast<platform::crypt::StoreContext*>(Context());
    }

    void AddCertificate(CCryptCertificate* certificate, bool replace);
    void AddCrl(CCryptCrl* crl, bool replace);
    void Clear();
    void GetCertificates(CCryptCollection* collection);
    void GetCrls(CCryptCollection* collection);
    // The next issuer of the certificate after previous (none: from the start)
    // whose key verifies the certificate: an item of the collection, or none.
    CCryptCertificate* GetIssuer(CCryptCertificate* certificate, CCryptCertificate* previous, bool& selfSigned,
                                 bool addMissing, CCryptCollection* collection);
    // The list of the store issued by the certificate with the latest publication
    // date (the first found on equal dates), as an item of the collection, or none.
    CCryptCrl* GetNewestCrl(CCryptCertificate* certificate, CCryptCollection* collection, bool addMissing);
    // The item whose context is that very context; a new appended item when
    // addMissing, else none.
    static CCryptObject* FindInCollection(void* context, CCryptCollection* collection, bool addMissing);

protected:
    void DuplicateContext() override;
    void FreeContext() override;
};

class CCryptMemoryStore : public CCryptStoreBase {
public:
    static const CCryptClass ClassInfo;
    const CCryptClass* ClassType() const override { return &ClassInfo; }
    void Open();
};

// A system store: a folder of certificate files (see platform/crypt/Store.h).
class CCryptSystemStore : public CCryptStoreBase {
public:
    static const CCryptClass ClassInfo;
    const CCryptClass* ClassType() const override { return &ClassInfo; }
    void Open(bool localMachine, const std::string& name);
};

class CCryptTool {
public:
    CCryptTool() = delete;
    // Verifies an attached signed message; returns its content. The signer's
    // certificate is attached to signer when one is given. Raises the
    // operating-system error of the failure.
    static std::string VerifyMessage(const std::string& message, CCryptCertificate* signer);
    // Verifies a detached signature over data, likewise.
    static void VerifyDetached(const std::string& data, const std::string& signature, CCryptCertificate* signer);
};

// Two upper-case hexadecimal digits per byte; empty for no bytes.
std::string BinToHex(const std::string& bytes);
// Pairs of hexadecimal digits back into bytes (an odd last digit is ignored).
std::string HexToBin(const std::string& text);

// The standard system store names.
inline constexpr const char* kStoreNameCA = "CA";
inline constexpr const char* kStoreNameRoot = "ROOT";
inline constexpr const char* kStoreNameMy = "MY";
inline constexpr const char* kStoreNameAddressBook = "addressbook";
