#include "engine/crypt/QRBCryptFileStore.h"

#include <atomic>
#include <cstdio>
#include <memory>

#include "Velt.Sys/QRBAppConfig.h"
#include "Velt.Sys.Rtl/MapedFile.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "engine/crypt/CryptObjects.h"
#include "platform/crypt/Objects.h"
#include "platform/crypt/Provider.h"
#include "platform/text/CodePage.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/text/Format.h"
#include "platform/win/Files.h"
#include "platform/win/LastError.h"
#include "platform/win/System.h"

namespace win = platform::win;
namespace pc = platform::crypt;
using namespace platform::text::literals;

namespace {

// The cache's texts (code page 1251).
namespace texts {

constexpr auto certExists = "Сертификат [%s] не установлен. Такой сертификат уже существует"_cp;
constexpr auto certInstalled = "Сертификат [%s] установлен"_cp;
constexpr auto rootRefused =
    "Корневой сертификат [%s] не установлен. Корневые сертификаты необходимо установить вручную"_cp;
constexpr auto crlRefused = "Список отзывов сертификатов для [%s] не установлен"_cp;
constexpr auto crlInstalled = "Список отзывов сертификатов для [%s] установлен"_cp;
constexpr auto certImportError = "Ошибка при импорте сертификата [%s]: [%s]"_cp;
constexpr auto crlImportError = "Ошибка при импорте CRL [%s]: [%s]"_cp;
constexpr auto folderError = "Не удалось создать папку [%s]"_cp;
constexpr auto writeError = "Не удалось записать файл [%s]"_cp;

}  // namespace texts

void ForceFolder(const std::string& folder) {
    if (!ForceFolders(folder)) RaiseErrorFmt(texts::folderError, {folder});
}

// The file appears whole or not at all: written beside its place under a name
// of its own (another program on the same cache may be saving the same file),
// then renamed. When that program put the same bytes in place first, the file is
// there as wanted.
void WriteWhole(const std::string& file, const std::string& bytes) {
    static std::atomic<uint32_t> serial{0};
    const std::string temporary = platform::text::Format(
        "%s.%u.%u.tmp", {file, win::GetCurrentProcessId(), static_cast<unsigned>(++serial)});
    try {
        SaveStringToFile(temporary, bytes);
    } catch (...) {
        win::DeleteFile(temporary);
        throw;
    }
    if (!win::MoveFile(temporary, file)) {
        const bool exists = win::GetLastError() == win::kErrorFileExists;
        win::DeleteFile(temporary);
        if (exists) {
            try {
                if (LoadFileToString(file) == bytes) return;
            } catch (const std::exception&) {
            }
        }
        RaiseErrorFmt(texts::writeError, {file});
    }
}

std::string KeyIdText(CCryptAuthorityKeyIdentifier2* id) { return id != nullptr ? id->KeyIdHex() : std::string(); }

// The cached file holds exactly this certificate (DER or PEM as loaded).
bool HoldsCertificate(const std::string& file, const std::string& encoded) {
    try {
        CCryptCertificate cached;
        cached.LoadFromFile(file);
        return cached.GetEncoded() == encoded;
    } catch (const std::exception&) {
        return false;
    }
}

// The cached list file when it is a list issued under that name (encoded).
// A DER file names its issuer near its start: other authorities' lists, which
// can run to megabytes, are passed over without being decoded.
bool LoadListOf(const std::string& path, const std::string& issuerDer, CCryptCrl& list) {
    try {
        const std::string content = LoadFileToString(path);
        constexpr size_t kHead = 8192;
        const bool der = !content.empty() && static_cast<unsigned char>(content[0]) == 0x30;
        if (der && content.substr(0, kHead).find(issuerDer) == std::string::npos) return false;
        list.LoadFromText(content);
        return pc::CrlIssuerNameDer(list.CrlContext()) == issuerDer;
    } catch (const std::exception&) {
        return false;
    }
}

// The list may take the place of the cached one: published later and, where
// both carry a number, numbered higher. The next update does not decide: an
// old list with a distant next update is still the old list.
bool IsLaterList(CCryptCrl* list, CCryptCrl* cached) {
    if (pc::CrlThisUpdate(list->CrlContext()) <= pc::CrlThisUpdate(cached->CrlContext())) return false;
    std::string number, cachedNumber;
    if (!pc::CrlNumber(list->CrlContext(), number) || !pc::CrlNumber(cached->CrlContext(), cachedNumber)) return true;
    // Magnitudes without leading zero bytes: the longer is the greater.
    if (number.size() != cachedNumber.size()) return number.size() > cachedNumber.size();
    return number > cachedNumber;
}

// A short name part that differs for different contents.
std::string HashName(const std::string& bytes) {
    return BinToHex(platform::crypt::Sha1(bytes)).substr(0, 16);
}

}  // namespace

CQRBCryptFileStore::CQRBCryptFileStore(CQRBAppConfig* config) : config_(config) {}

std::string CQRBCryptFileStore::SanitizeName(const std::string& text) {
    std::string result = text.substr(0, 30);
    for (char& c : result) {
        switch (c) {
            case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
                c = '_';
                break;
            default:
                break;
        }
    }
    return result;
}

std::string CQRBCryptFileStore::CertificateFolder(CCryptCertificate* certificate) {
    CCryptExtensions* extensions = certificate->Extensions();
    std::string key = KeyIdText(extensions->AuthorityKeyId());
    if (key.empty()) key = KeyIdText(extensions->SubjectKeyId());
    return CombinePath(config_->GetCrtCacheDir(),
                       platform::text::Format("%s_%s", {SanitizeName(certificate->IssuerNameInfo()->CommonName()), key}));
}

std::string CQRBCryptFileStore::CertificateFile(CCryptCertificate* certificate) {
    return CombinePath(CertificateFolder(certificate),
                       platform::text::Format("%s_%s.crt", {SanitizeName(certificate->SubjectNameInfo()->CommonName()),
                                                            certificate->SerialNumber()}));
}

std::string CQRBCryptFileStore::CrlFolder(CCryptCrl* crl) {
    const std::string key = KeyIdText(crl->Extensions()->AuthorityKeyId());
    return CombinePath(config_->GetCrlCacheDir(),
                       platform::text::Format("%s_%s", {SanitizeName(crl->IssuerNameInfo()->CommonName()), key}));
}

std::string CQRBCryptFileStore::CrlFile(CCryptCrl* crl) {
    const platform::win::LocalTime t = CryptDateToFields(crl->NextUpdate());
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d.crl", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return CombinePath(CrlFolder(crl), stamp);
}

std::string CQRBCryptFileStore::CachePlace(CCryptCertificate* certificate) {
    std::string file = CertificateFile(certificate);
    if (win::FileExists(file) && !HoldsCertificate(file, certificate->GetEncoded())) {
        // Names and serial numbers are the issuer's to choose, so another
        // certificate may have taken this name: this one gets a name of its own.
        file = CombinePath(CertificateFolder(certificate),
                           platform::text::Format("%s_%s_%s.crt", {SanitizeName(certificate->SubjectNameInfo()->CommonName()),
                                                                   certificate->SerialNumber(),
                                                                   certificate->Thumbprint()}));
    }
    return file;
}

bool CQRBCryptFileStore::SaveCertificate(CCryptCertificate* certificate, bool rootsAllowed) {
    const std::string folder = CertificateFolder(certificate);
    ForceFolder(folder);
    const std::string file = CachePlace(certificate);
    CLog& log = config_->GetLog();
    const std::string encoded = certificate->GetEncoded();
    if (win::FileExists(file)) {
        log.WriteFmt(texts::certExists, {certificate->SubjectName()});
        return false;
    }
    if (certificate->SubjectDN() != certificate->IssuerDN() || rootsAllowed) {
        WriteWhole(file, encoded);
        log.WriteFmt(texts::certInstalled, {certificate->SubjectName()});
        return true;
    }
    log.WriteFmt(texts::rootRefused, {certificate->SubjectName()});
    return false;
}

bool CQRBCryptFileStore::SaveCrl(CCryptCrl* crl, CCryptCertificate* issuer) {
    const std::string file = CrlFile(crl);
    return SaveCrlAs(crl, issuer, CrlFolder(crl), file.substr(file.rfind('/') + 1));
}

bool CQRBCryptFileStore::SaveCrlAs(CCryptCrl* crl, CCryptCertificate* issuer, const std::string& folder,
                                   const std::string& name) {
    ForceFolder(folder);
    std::string file = CombinePath(folder, name);
    const std::string& issuerName = crl->IssuerNameInfo()->CommonName();
    const std::string encoded = crl->GetEncoded();
    // Only lists the issuer's key verifies are its lists: anyone can put its
    // name on one. A list installed without its issuer takes the cached
    // certificate that verifies it; with none cached, its name decides.
    std::unique_ptr<CCryptCertificate> cachedIssuer;
    if (issuer == nullptr) {
        cachedIssuer = FindCachedIssuer(crl);
        issuer = cachedIssuer.get();
    }
    // Every list of the authority that the checker loads, wherever it lies (a
    // list copied into the cache by hand counts as much as a saved one), must
    // be older; the older ones of the list's own folder go once the new one is
    // in place, so a failure loses nothing.
    const uint32_t lastError = win::GetLastError();
    const std::string issuerDer = pc::CrlIssuerNameDer(crl->CrlContext());
    CStrArray files;
    ListCacheFiles(&files);
    CStrArray older;
    for (int32_t i = 0; i < files.Count(); ++i) {
        const std::string& path = files.GetString(i);
        if (!win::MatchesMask(path.substr(path.rfind('/') + 1), "*.crl")) continue;
        CCryptCrl cached;
        if (!LoadListOf(path, issuerDer, cached)) continue;
        if (issuer != nullptr && !pc::CrlVerifySignedBy(cached.CrlContext(), issuer->CertContext())) continue;
        if (!IsLaterList(crl, &cached)) {
            win::SetLastError(lastError);
            config_->GetLog().WriteFmt(texts::crlRefused, {issuerName});
            return false;
        }
        if (path.substr(0, path.rfind('/') + 1) == AddTrailingBackslash(folder)) older.Add(path);
    }
    // Signature checks of other keys' lists fail on the way: no error of this save.
    win::SetLastError(lastError);
    if (win::FileExists(file)) {
        if (LoadFileToString(file) == encoded) {
            config_->GetLog().WriteFmt(texts::crlRefused, {issuerName});
            return false;
        }
        // An older list or another key's holds the name: this one is written beside it.
        file = file.substr(0, file.size() - 4) + "_" + HashName(encoded) + ".crl";
    }
    WriteWhole(file, encoded);
    for (int32_t i = 0; i < older.Count(); ++i)
        if (older.GetString(i) != file) win::DeleteFile(older.GetString(i));
    config_->GetLog().WriteFmt(texts::crlInstalled, {issuerName});
    return true;
}

void CQRBCryptFileStore::ListCacheFiles(CStrArray* files) {
    const std::string folder = config_->GetCacheDir();
    CStrArray::ListFiles(folder, "*", files);
    CStrArray folders;
    CStrArray::ListFolders(folder, &folders, true);
    for (int32_t i = 0; i < folders.Count(); ++i) CStrArray::ListFiles(folders.GetString(i), "*", files);
}

std::unique_ptr<CCryptCertificate> CQRBCryptFileStore::FindCachedIssuer(CCryptCrl* crl) {
    const std::string folder = config_->GetCrtCacheDir();
    CStrArray files;
    CStrArray::ListFiles(folder, "*", &files);
    CStrArray folders;
    CStrArray::ListFolders(folder, &folders, true);
    for (int32_t i = 0; i < folders.Count(); ++i) CStrArray::ListFiles(folders.GetString(i), "*", &files);
    for (int32_t i = 0; i < files.Count(); ++i) {
        const std::string& path = files.GetString(i);
        if (!win::MatchesMask(path, "*.crt") && !win::MatchesMask(path, "*.cer")) continue;
        auto certificate = std::make_unique<CCryptCertificate>();
        try {
            certificate->LoadFromFile(path);
        } catch (const std::exception&) {
            continue;
        }
        if (pc::CertSubjectNameDer(certificate->CertContext()) == pc::CrlIssuerNameDer(crl->CrlContext()) &&
            pc::CrlVerifySignedBy(crl->CrlContext(), certificate->CertContext()))
            return certificate;
    }
    return nullptr;
}

bool CQRBCryptFileStore::InstallCertificate(CCryptCertificate* certificate, bool rootsAllowed) {
    try {
        return SaveCertificate(certificate, rootsAllowed);
    } catch (const std::exception& e) {
        std::string name;
        try {
            name = certificate->SubjectName();
        } catch (const std::exception&) {
        }
        const std::string message = platform::text::Format(texts::certImportError, {name, ExceptionMessage(e)});
        config_->GetLog().Write(message);
        RaiseError(message);
    }
}

bool CQRBCryptFileStore::InstallCrl(CCryptCrl* crl, CCryptCertificate* issuer) {
    try {
        return SaveCrl(crl, issuer);
    } catch (const std::exception& e) {
        std::string name;
        try {
            name = crl->IssuerNameInfo()->CommonName();
        } catch (const std::exception&) {
        }
        const std::string message = platform::text::Format(texts::crlImportError, {name, ExceptionMessage(e)});
        config_->GetLog().Write(message);
        RaiseError(message);
    }
}

bool CQRBCryptFileStore::InstallCertificateText(const std::string& content, bool rootsAllowed) {
    CCryptCertificate certificate;
    certificate.LoadFromText(content);
    return InstallCertificate(&certificate, rootsAllowed);
}

bool CQRBCryptFileStore::InstallCertificateFile(const std::string& path, bool rootsAllowed) {
    return InstallCertificateText(LoadFileToString(path), rootsAllowed);
}

bool CQRBCryptFileStore::InstallCrlText(const std::string& content) {
    CCryptCrl crl;
    crl.LoadFromText(content);
    return InstallCrl(&crl);
}

bool CQRBCryptFileStore::InstallCrlFile(const std::string& path) {
    const std::string content = LoadFileToString(path);
    if (content.empty()) return false;
    return InstallCrlText(content);
}
