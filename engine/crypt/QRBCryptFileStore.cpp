#include "engine/crypt/QRBCryptFileStore.h"

#include <cstdio>

#include "Velt.Sys/QRBAppConfig.h"
#include "Velt.Sys.Rtl/MapedFile.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "engine/crypt/CryptObjects.h"
#include "platform/text/CodePage.h"
#include "platform/text/Format.h"
#include "platform/win/Files.h"

namespace win = platform::win;
using platform::text::Utf8ToCp1251;

namespace {

struct Texts {
    std::string certExists = Utf8ToCp1251("Сертификат [%s] не установлен. Такой сертификат уже существует");
    std::string certInstalled = Utf8ToCp1251("Сертификат [%s] установлен");
    std::string rootRefused = Utf8ToCp1251(
        "Корневой сертификат [%s] не установлен. Корневые сертификаты необходимо установить вручную");
    std::string crlRefused = Utf8ToCp1251("Список отзывов сертификатов для [%s] не установлен");
    std::string crlInstalled = Utf8ToCp1251("Список отзывов сертификатов для [%s] установлен");
    std::string certImportError = Utf8ToCp1251("Ошибка при импорте сертификата [%s]: [%s]");
    std::string crlImportError = Utf8ToCp1251("Ошибка при импорте CRL [%s]: [%s]");
    std::string folderError = Utf8ToCp1251("Не удалось создать папку [%s]");
    std::string writeError = Utf8ToCp1251("Не удалось записать файл [%s]");
};

const Texts& T() {
    static const Texts texts;
    return texts;
}

void ForceFolder(const std::string& folder) {
    if (!ForceFolders(folder)) RaiseErrorFmt(T().folderError, {folder});
}

// The file appears whole or not at all: written beside its place, then renamed.
void WriteWhole(const std::string& file, const std::string& bytes) {
    const std::string temporary = file + ".tmp";
    try {
        SaveStringToFile(temporary, bytes);
    } catch (...) {
        win::DeleteFile(temporary);
        throw;
    }
    if (!win::MoveFile(temporary, file)) {
        win::DeleteFile(temporary);
        RaiseErrorFmt(T().writeError, {file});
    }
}

std::string KeyIdText(CCryptAuthorityKeyIdentifier2* id) { return id != nullptr ? id->KeyIdHex() : std::string(); }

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

bool CQRBCryptFileStore::SaveCertificate(CCryptCertificate* certificate, bool rootsAllowed) {
    const std::string folder = CertificateFolder(certificate);
    ForceFolder(folder);
    const std::string file = CertificateFile(certificate);
    CLog& log = config_->GetLog();
    if (win::FileExists(file)) {
        log.WriteFmt(T().certExists, {certificate->SubjectName()});
        return false;
    }
    if (certificate->SubjectDN() != certificate->IssuerDN() || rootsAllowed) {
        WriteWhole(file, certificate->GetEncoded());
        log.WriteFmt(T().certInstalled, {certificate->SubjectName()});
        return true;
    }
    log.WriteFmt(T().rootRefused, {certificate->SubjectName()});
    return false;
}

bool CQRBCryptFileStore::SaveCrl(CCryptCrl* crl) {
    const std::string folder = CrlFolder(crl);
    ForceFolder(folder);
    const std::string file = CrlFile(crl);
    const std::string& issuer = crl->IssuerNameInfo()->CommonName();
    CStrArray existing;
    CStrArray::ListFiles(folder, "*.crl", &existing);
    // Every cached list must be older; only then the new one is written, and
    // the older ones go after it is in place, so a failure loses nothing.
    for (int32_t i = 0; i < existing.Count(); ++i) {
        if (platform::text::AnsiCompareStr(file, existing.GetString(i)) <= 0) {
            config_->GetLog().WriteFmt(T().crlRefused, {issuer});
            return false;
        }
    }
    WriteWhole(file, crl->GetEncoded());
    for (int32_t i = 0; i < existing.Count(); ++i) win::DeleteFile(existing.GetString(i));
    config_->GetLog().WriteFmt(T().crlInstalled, {issuer});
    return true;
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
        const std::string message = platform::text::Format(T().certImportError, {name, ExceptionMessage(e)});
        config_->GetLog().Write(message);
        RaiseError(message);
    }
}

bool CQRBCryptFileStore::InstallCrl(CCryptCrl* crl) {
    try {
        return SaveCrl(crl);
    } catch (const std::exception& e) {
        std::string name;
        try {
            name = crl->IssuerNameInfo()->CommonName();
        } catch (const std::exception&) {
        }
        const std::string message = platform::text::Format(T().crlImportError, {name, ExceptionMessage(e)});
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
