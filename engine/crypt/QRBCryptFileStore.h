// The cache of certificates and revocation lists below the work folder's
// "CACHE/": one folder per issuing authority, one DER file per certificate, and
// for revocation lists only the newest list of each authority.
//   crt/<issuer CN>_<key id>/<subject CN>_<serial>.crt
//   crl/<issuer CN>_<key id>/<next update yyyymmddhhmmss>.crl
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Velt.Sys.Rtl/BaseClass.h"

class CQRBAppConfig;
class CCryptCertificate;
class CCryptCrl;
class CStrArray;

// A certificate is a few kilobytes: a far larger file or download is no
// certificate and is refused by its size before it is read.
inline constexpr uint64_t kMaxCertificateFile = uint64_t(1) << 20;
// The largest revocation list or certificate bundle taken from an address.
inline constexpr uint64_t kMaxListDownload = uint64_t(64) << 20;

class CQRBCryptFileStore : public CBaseClass {
public:
    explicit CQRBCryptFileStore(CQRBAppConfig* config);

    // Writes one certificate file; false when it exists already or is a root
    // while roots are not allowed. A file name taken by another certificate
    // (same names and serial number, other content) never keeps this one out:
    // it gets a name of its own with its thumbprint.
    bool SaveCertificate(CCryptCertificate* certificate, bool rootsAllowed);
    // Writes one list file and deletes the authority's older lists of its
    // folder. A cached list is replaced only by one published later whose
    // number, where both carry one, is greater: false (nothing written, nothing
    // deleted) when any list of the authority that the checker loads (every
    // "*.crl" below the cache folder) is not older by that rule, so a replayed
    // old list never takes the place of a newer one. The authority's lists are
    // those its key verifies (the issuer given, else a cached certificate that
    // verifies the list): a list of another key (a look-alike's) is neither
    // compared with nor deleted. With no issuer known, every list issued under
    // the same name counts.
    bool SaveCrl(CCryptCrl* crl, CCryptCertificate* issuer = nullptr);

    // SaveCertificate; an error is logged and raised as
    // "Ошибка при импорте сертификата [%s]: [%s]".
    bool InstallCertificate(CCryptCertificate* certificate, bool rootsAllowed);
    // SaveCrl; an error is logged and raised as "Ошибка при импорте CRL [%s]: [%s]".
    bool InstallCrl(CCryptCrl* crl, CCryptCertificate* issuer = nullptr);
    // Content as DER or PEM; decoding errors are raised as they are.
    bool InstallCertificateText(const std::string& content, bool rootsAllowed);
    bool InstallCertificateFile(const std::string& path, bool rootsAllowed);
    bool InstallCrlText(const std::string& content);
    // An empty file gives false.
    bool InstallCrlFile(const std::string& path);

    // A certificate of the cache's certificate folder that signed the list, or none.
    std::unique_ptr<CCryptCertificate> FindCachedIssuer(CCryptCrl* crl);

    // Every file the checker's loader reads: the files of the cache folder, then
    // those of each of its subfolders at any depth.
    void ListCacheFiles(CStrArray* files);

    // The first 30 characters with " * / : < > ? \ | each replaced by "_".
    static std::string SanitizeName(const std::string& text);

    // The folders an item goes to (the same rules the saving uses).
    std::string CertificateFolder(CCryptCertificate* certificate);
    std::string CertificateFile(CCryptCertificate* certificate);
    std::string CrlFolder(CCryptCrl* crl);
    std::string CrlFile(CCryptCrl* crl);

    CQRBAppConfig* Config() const { return config_; }

protected:
    // SaveCrl into the folder under the name given.
    bool SaveCrlAs(CCryptCrl* crl, CCryptCertificate* issuer, const std::string& folder, const std::string& name);

private:
    // The file the certificate is (or would be) kept in.
    std::string CachePlace(CCryptCertificate* certificate);

    CQRBAppConfig* const config_;
};
