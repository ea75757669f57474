// The cache of certificates and revocation lists below the work folder's
// "CACHE/": one folder per issuing authority, one DER file per certificate, and
// for revocation lists only the newest list of each authority.
//   crt/<issuer CN>_<key id>/<subject CN>_<serial>.crt
//   crl/<issuer CN>_<key id>/<next update yyyymmddhhmmss>.crl
#pragma once

#include <memory>
#include <string>

#include "Velt.Sys.Rtl/BaseClass.h"

class CQRBAppConfig;
class CCryptCertificate;
class CCryptCrl;

class CQRBCryptFileStore : public CBaseClass {
public:
    explicit CQRBCryptFileStore(CQRBAppConfig* config);

    // Writes one certificate file; false when it exists already or is a root
    // while roots are not allowed. A file name taken by another certificate
    // (same names and serial number, other content) never keeps this one out:
    // it gets a name of its own with its thumbprint.
    bool SaveCertificate(CCryptCertificate* certificate, bool rootsAllowed);
    // Writes one list file and deletes the authority's older lists; false when
    // the cache holds a list of the authority with the same or a later next
    // update. The authority's lists are those its key verifies (the issuer
    // given, else a cached certificate that verifies the list): a list of
    // another key in the same folder (a look-alike's) is neither compared with
    // nor deleted. With no issuer known, every list of the folder counts.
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

    // The cache holds exactly this certificate (under its own file name, or
    // under the name with its thumbprint when another one took that name).
    bool IsCached(CCryptCertificate* certificate);

    // A certificate of the cache's certificate folder that signed the list, or none.
    std::unique_ptr<CCryptCertificate> FindCachedIssuer(CCryptCrl* crl);

    // A cached list file that the issuer's key verifies (false for a file that
    // cannot be read as a list).
    static bool IsListOf(const std::string& file, CCryptCertificate* issuer);

    // The first 30 characters with " * / : < > ? \ | each replaced by "_".
    static std::string SanitizeName(const std::string& text);

    // The folders an item goes to (the same rules the saving uses).
    std::string CertificateFolder(CCryptCertificate* certificate);
    std::string CertificateFile(CCryptCertificate* certificate);
    std::string CrlFolder(CCryptCrl* crl);
    std::string CrlFile(CCryptCrl* crl);

    CQRBAppConfig* Config() const { return config_; }

private:
    // The file the certificate is (or would be) kept in.
    std::string CachePlace(CCryptCertificate* certificate);

    CQRBAppConfig* const config_;
};
