/*
 * Downloads root certificates, revocation lists and PKCS#7 bundles and puts into the certificate
 * cache what passes its checks. The entry points for address lists share one loop, which runs a
 * single-address installer for each address and records a step in the report. The installers
 * answer that loop partly through members (written_, skippedRoots_, lastDownloadError_), which are
 * valid for one address at a time. Lists are verified against a checker document that is loaded on
 * demand and reloaded once verifierStale_ is set. The refresh of all lists feeds the same loop
 * with addresses read from the cached certificates.
 */
#include "settings/RefreshStore.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "Velt.Sys/CustomDoc.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/MapedFile.h"
#include "Velt.Sys.Rtl/StrArray.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "engine/crypt/CryptObjects.h"
#include "engine/crypt/QRBChainEngine.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "platform/crypt/Objects.h"
#include "platform/crypt/Provider.h"
#include "platform/text/CodePage.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/text/Format.h"
#include "platform/win/Files.h"
#include "platform/win/LastError.h"
#include "settings/RefreshPkcs7Store.h"

namespace pc = platform::crypt;
namespace win = platform::win;
using platform::text::Format;
using namespace platform::text::literals;

namespace {

namespace texts {

constexpr auto urlError = "Ошибка при обращении на URL [%s]: [%s]"_cp;
constexpr auto emptyBody = "Пустой ответ с адреса [%s]"_cp;
constexpr auto nothingDownloaded = "Не удалось скачать [%s]"_cp;
constexpr auto certImport = "Ошибка при импорте сертификата: [%s]"_cp;
constexpr auto crlImport = "Ошибка при импорте списка отозванных сертификатов: [%s]"_cp;
constexpr auto certListImport = "Ошибка при импорте списка сертификатов: [%s]"_cp;
constexpr auto crlUntrusted =
    "Список отозванных сертификатов [%s] не подписан доверенным сертификатом и не установлен"_cp;
constexpr auto crlImportNamed = "Ошибка при импорте CRL [%s]: [%s]"_cp;
constexpr auto fileError = "Ошибка на [%s]: [%s]"_cp;
// This text and rootUnattended take the same arguments in the same order, because a single Format
// call chooses between them.
constexpr auto rootDeclined = "Корневой сертификат [%s] не установлен: установка не подтверждена (отпечаток SHA-1 %s)"_cp;
constexpr auto rootUnattended =
    "Корневой сертификат [%s] не установлен: некому подтвердить установку (отпечаток SHA-1 %s)"_cp;
constexpr auto rootConfirmed = "Установка корневого сертификата [%s] подтверждена оператором (отпечаток SHA-1 %s)"_cp;
constexpr auto rootPinned = "Корневой сертификат [%s] указан отпечатком в настройках (отпечаток SHA-1 %s)"_cp;
constexpr auto rootUnnamed = "Корневой сертификат [%s] не установлен: не указан в настройках (отпечаток SHA-1 %s)"_cp;
constexpr auto certExists = "Сертификат [%s] не установлен. Такой сертификат уже существует"_cp;
constexpr auto statusText = "%d %s"_cp;

}  // namespace texts

// The browser-like user agent some authority servers insist on.
constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/70.0.3538.67 "
    "Safari/537.36";

// Text of blanks only gives an empty string. For " ab " the first kept position is 1 and the last
// is 2, so the length is 2 - 1 + 1 = 2.
std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The trimmed, non-empty items of a comma-separated list.
std::vector<std::string> SplitUrls(const std::string& list) {
    CStrArray parts;
    CStrArray::SplitChar(list, ',', &parts);
    std::vector<std::string> urls;
    for (int32_t i = 0; i < parts.Count(); ++i) {
        std::string url = Trim(parts.GetString(i));
        // Stray commas are harmless: "a, ,b" gives "a" and "b", and an empty list gives no
        // addresses at all.
        if (!url.empty()) urls.push_back(std::move(url));
    }
    return urls;
}

// The name serves only to word messages, so a name that does not decode becomes empty instead of
// replacing the error being reported.
std::string ListIssuerName(CCryptCrl* crl) {
    try {
        return crl->IssuerNameInfo()->CommonName();
    } catch (const std::exception&) {
        return std::string();
    }
}

// Is, or leads through trusted parents to, a trust anchor of the checker.
bool LeadsToAnchor(CQRBCryptManager3Doc* verifier, CQRBCert* certificate, std::vector<CQRBCert*>& path) {
    // The anchor test comes before the self-signed test: a self-signed root that is an anchor must
    // succeed, while any other self-signed certificate has no parent to climb to.
    if (verifier->IsTrustAnchor(certificate)) return true;
    if (certificate->SelfSigned) return false;
    for (CQRBCert* seen : path)
        if (seen == certificate) return false;  // cross-certified authorities form cycles
    // The path holds just the chain being climbed. If A and B certify each other, the walk goes A,
    // B, then meets A again and turns back. A dead end removes its own entry, so another branch
    // may still pass through the same certificate; on success the entries stay.
    path.push_back(certificate);
    for (int32_t i = 0; i < certificate->TrustedParentCount(); ++i)
        if (LeadsToAnchor(verifier, certificate->TrustedParent(i), path)) return true;
    path.pop_back();
    return false;
}

}  // namespace

// Owns the checker document, so that replacing or destroying the holder releases the document with
// it.
struct CQRBRefreshStore::VerifierHolder {
    DocPtr<CQRBCryptManager3Doc> doc;
};

CQRBRefreshStore::CQRBRefreshStore(CQRBAppConfig* config) : CQRBCryptFileStore(config) {}

// Defined after VerifierHolder is complete, so that destroying the store can delete the holder.
CQRBRefreshStore::~CQRBRefreshStore() = default;

// Tries the addresses in order and returns the first body that is not empty. An empty result means
// none delivered, and lastDownloadError_ then tells why. After a success that member may still
// hold the failure of an earlier address, so it is to be read only when the result is empty.
std::string CQRBRefreshStore::DownloadUrlList(const std::string& urlList, int64_t maxSize) {
    lastDownloadError_.clear();
    // The split happens after the mapping, so a mapped text that contains commas is tried as
    // several alternatives.
    const std::string mapped = Config()->MapDownloadUrl(urlList);
    CHttpsClient client;
    CHttpsClientConfig& settings = *client.Config;
    settings.UseProxy = true;
    settings.CheckStatus = true;
    settings.UserAgent = kUserAgent;
    settings.ConnectTimeout = ConnectTimeoutMs;
    settings.ReceiveTimeout = ReceiveTimeoutMs;
    settings.TotalTimeout = TotalTimeoutMs;
    // A caller can only lower the limit: zero, a negative value or one above MaxResponseSize gives
    // MaxResponseSize.
    settings.MaxResponseSize = maxSize > 0 && maxSize < MaxResponseSize ? maxSize : MaxResponseSize;
    for (const std::string& url : SplitUrls(mapped)) {
        try {
            std::string body = client.Get(url);
            if (!body.empty()) return body;
            lastDownloadError_ = Format(texts::emptyBody, {platform::text::EscapeControls(url)});
            Config()->GetLog().Write(lastDownloadError_);
        } catch (const CHttpStatusException& e) {
            // The server's status text alone ("Not Found", or nothing) does not
            // say what went wrong: the status code goes before it.
            const std::string status =
                Format(texts::statusText, {static_cast<long long>(e.StatusCode()),
                                           platform::text::EscapeControls(e.Message())});
            // Trimming removes the blank left by an empty status text, so "404 " is shown as
            // "404".
            lastDownloadError_ = Format(texts::urlError, {platform::text::EscapeControls(url), Trim(status)});
            Config()->GetLog().Write(lastDownloadError_);
        } catch (const std::exception& e) {
            lastDownloadError_ = Format(texts::urlError, {platform::text::EscapeControls(url), ExceptionMessage(e)});
            Config()->GetLog().Write(lastDownloadError_);
        }
    }
    // Still empty here means that no address was tried, as with a list of commas only. The caller
    // needs a reason for its step in that case too.
    if (lastDownloadError_.empty()) lastDownloadError_ = Format(texts::nothingDownloaded, {urlList});
    return std::string();
}

// True means that a body arrived and was handled, not that a file was written: a root already in
// the cache also gives true. A root the operator declined reaches the step through skippedRoots_.
bool CQRBRefreshStore::InstallRootCertFromUrl(const std::string& url) {
    const std::string body = DownloadUrlList(url, int64_t(kMaxCertificateFile));
    if (body.empty()) return false;
    try {
        CCryptCertificate certificate;
        certificate.LoadFromText(body);
        InstallFetchedCertificate(&certificate);
    } catch (const std::exception& e) {
        RaiseErrorFmt(texts::certImport, {ExceptionMessage(e)});
    }
    return true;
}

bool CQRBRefreshStore::InstallCrlFromUrl(const std::string& url) {
    const std::string body = DownloadUrlList(url);
    if (body.empty()) return false;
    try {
        CCryptCrl crl;
        crl.LoadFromText(body);
        // A false result from saving is not an error; the step then succeeds with nothing written.
        if (SaveVerifiedCrl(&crl)) ++written_;
    } catch (const std::exception& e) {
        RaiseErrorFmt(texts::crlImport, {ExceptionMessage(e)});
    }
    return true;
}

bool CQRBRefreshStore::InstallCertListFromUrl(const std::string& url) {
    const std::string body = DownloadUrlList(url);
    if (body.empty()) return false;
    try {
        InstallPkcs7(body);
    } catch (const std::exception& e) {
        RaiseErrorFmt(texts::certListImport, {ExceptionMessage(e)});
    }
    return true;
}

// Runs the installer once for each address and adds one step for each to the report. The result is
// true only when every step succeeded, and so also for a list without addresses, which adds no
// step.
bool CQRBRefreshStore::InstallFromUrlList(const std::string& urlList, Installer installer, RRefreshStep::StepKind kind) {
    // The cache may have changed since the last call (another program, a file
    // put there by hand): lists are verified against what it holds now. The
    // refresh of all lists looks once, at its start.
    if (!refreshingAll_) {
        verifierStale_ = true;
        cachedThumbprints_.reset();
    }
    bool all = true;
    for (const std::string& url : SplitUrls(urlList)) {
        RRefreshStep step;
        step.Kind = kind;
        step.Name = url;
        // The installers add to these two members as they work, so both start empty for each
        // address; otherwise one step would be credited with another's files or refusals.
        written_ = 0;
        skippedRoots_.clear();
        try {
            step.Succeeded = (this->*installer)(url);
            // False without an exception comes from an empty download, so the download's own error
            // is the reason to record.
            if (!step.Succeeded) step.Error = lastDownloadError_;
        } catch (const std::exception& e) {
            // The next address is a step of its own: one bad body never keeps
            // the others out.
            step.Succeeded = false;
            step.Error = ExceptionMessage(e);
            Config()->GetLog().Write(step.Error);
        }
        // A root left out is what the step did not do: it fails by the root's name.
        for (const std::string& why : skippedRoots_) {
            step.Succeeded = false;
            // Reasons are added to an error already set: a bundle with a declined root and a bad
            // list reads "<list error>; <root refusal>".
            step.Error += (step.Error.empty() ? "" : "; ") + why;
        }
        skippedRoots_.clear();
        // The count is kept for failed steps too: a bundle that wrote two certificates before a
        // list failed is recorded with Written 2 and Succeeded false.
        step.Written = written_;
        written_ = 0;
        all = all && step.Succeeded;
        report_.Add(std::move(step));
    }
    win::SetLastError(0);
    return all;
}

bool CQRBRefreshStore::InstallRootCertsFromUrls(const std::string& urlList) {
    return InstallFromUrlList(urlList, &CQRBRefreshStore::InstallRootCertFromUrl, RRefreshStep::rkRootCertificate);
}

bool CQRBRefreshStore::InstallCrlsFromUrls(const std::string& urlList) {
    return InstallFromUrlList(urlList, &CQRBRefreshStore::InstallCrlFromUrl, RRefreshStep::rkCrl);
}

bool CQRBRefreshStore::InstallCertListsFromUrls(const std::string& urlList) {
    return InstallFromUrlList(urlList, &CQRBRefreshStore::InstallCertListFromUrl, RRefreshStep::rkCertList);
}

void CQRBRefreshStore::InstallPkcs7(const std::string& data) {
    CCryptPkcs7Store store;
    store.OpenFromBlob(data);
    InstallFromPkcs7Store(&store);
}

// Certificates go in before the lists, since a list may be signed by an authority that arrives in
// the same bundle. Installing a certificate marks the checker stale, so the first list afterwards
// is verified with the new certificates loaded.
void CQRBRefreshStore::InstallFromPkcs7Store(CCryptStoreBase* store) {
    // A bundle may repeat an item any number of times: each is taken (written,
    // logged, asked about) once.
    std::set<std::string> seen;
    CCryptCollection certificates(&CCryptCertificate::ClassInfo);
    store->GetCertificates(&certificates);
    for (int32_t i = 0; i < certificates.Count(); ++i) {
        auto* certificate = static_cast<CCryptCertificate*>(certificates.Item(i));
        // Items are compared by their full encoding, so two different certificates with the same
        // subject are both taken.
        if (!seen.insert(certificate->GetEncoded()).second) continue;
        InstallFetchedCertificate(certificate);
    }
    seen.clear();
    CCryptCollection crls(&CCryptCrl::ClassInfo);
    store->GetCrls(&crls);
    for (int32_t i = 0; i < crls.Count(); ++i) {
        auto* crl = static_cast<CCryptCrl*>(crls.Item(i));
        if (!seen.insert(crl->GetEncoded()).second) continue;
        try {
            if (SaveVerifiedCrl(crl)) ++written_;
        } catch (const std::exception& e) {
            const std::string message = Format(texts::crlImportNamed, {ListIssuerName(crl), ExceptionMessage(e)});
            Config()->GetLog().Write(message);
            // The first list that fails ends the bundle. Files written before it stay in the cache
            // and are still counted by the calling loop.
            RaiseError(message);
        }
    }
}

// Returns true only when the certificate was written. A root passes through the tests in a fixed
// order: already cached, pinned by thumbprint, named in the settings, confirmed by the operator.
// Other certificates go straight to the cache's own installing.
bool CQRBRefreshStore::InstallFetchedCertificate(CCryptCertificate* certificate) {
    bool root = false;
    try {
        // A root by its names, as the cache tells roots apart.
        root = certificate->SubjectDN() == certificate->IssuerDN();
    } catch (const std::exception&) {
        // Names that do not decode: the cache's installing says so by name.
    }
    if (root) {
        // Whoever answers the root address or the bundle's may send any root:
        // only the ones the root sections name are offered, and one the cache
        // holds in any file (placed by hand too) is left as it is.
        const std::string name = platform::text::EscapeControls(certificate->SubjectName());
        const std::string& thumbprint = certificate->Thumbprint();
        // This comes first so that a root already held is neither asked about nor written again,
        // even if it is pinned.
        if (IsCachedRoot(certificate)) {
            Config()->GetLog().WriteFmt(texts::certExists, {name});
            return false;
        }
        if (IsPinnedRoot(certificate)) {
            Config()->GetLog().WriteFmt(texts::rootPinned, {name, thumbprint});
        } else if (!CQRBCryptManager3Doc::IsNamedRoot(Config(), certificate)) {
            // Nothing to ask: no answer could make it an anchor the checker takes.
            Config()->GetLog().WriteFmt(texts::rootUnnamed, {name, thumbprint});
            return false;
        } else {
            // The candidate takes the unescaped name, while the log lines use the escaped one.
            RRootCandidate candidate{certificate->SubjectName(), pc::CertDescribe(certificate->CertContext())};
            // One answer per root and refresh: a root in a bundle too is not asked about twice.
            const bool declined =
                std::find(declinedRoots_.begin(), declinedRoots_.end(), thumbprint) != declinedRoots_.end();
            // The order of the conditions matters: the null test guards the call, and an earlier
            // refusal stops the question from being put again.
            if (rootConfirmation_ == nullptr || declined || !rootConfirmation_->ConfirmRoot(candidate)) {
                if (!declined) declinedRoots_.push_back(thumbprint);
                std::string why = Format(rootConfirmation_ == nullptr ? texts::rootUnattended : texts::rootDeclined,
                                         {name, thumbprint});
                Config()->GetLog().Write(why);
                // Added at every refusal, even a repeated one, so each address that delivered the
                // root has a failed step naming it.
                skippedRoots_.push_back(std::move(why));
                return false;
            }
            Config()->GetLog().WriteFmt(texts::rootConfirmed, {name, thumbprint});
        }
    }
    if (!InstallCertificate(certificate, true)) return false;
    // Keeps the set in line with the folder, so the same root from a later address of this call is
    // found as cached without another scan.
    if (root && cachedThumbprints_) cachedThumbprints_->insert(certificate->Thumbprint());
    ++written_;
    // The loaded checker does not know the new certificate; without this, lists it signed would be
    // refused.
    verifierStale_ = true;
    return true;
}

// The set of thumbprints is built at the first question and reused until InstallFromUrlList drops
// it. An empty cache also counts as built, so it is not scanned again for each root.
bool CQRBRefreshStore::IsCachedRoot(CCryptCertificate* certificate) {
    if (!cachedThumbprints_) {
        // Every certificate file the checker loads, under whatever name it lies there.
        cachedThumbprints_.emplace();
        CStrArray files;
        ListCacheFiles(&files);
        for (int32_t i = 0; i < files.Count(); ++i) {
            const std::string& path = files.GetString(i);
            // A path without a slash works too: rfind gives npos, and adding 1 wraps to 0, which
            // keeps the whole text.
            const std::string fileName = path.substr(path.rfind('/') + 1);
            if (!win::MatchesMask(fileName, "*.cer") && !win::MatchesMask(fileName, "*.crt")) continue;
            uint64_t size = 0;
            // The size is checked before loading, so a file that is too large is never read into
            // memory.
            if (!win::GetFileSize(path, size) || size > kMaxCertificateFile) continue;
            try {
                CCryptCertificate cached;
                cached.LoadFromFile(path);
                cachedThumbprints_->insert(cached.Thumbprint());
            } catch (const std::exception&) {
                // The checker skips it too.
            }
        }
        win::SetLastError(0);
    }
    return cachedThumbprints_->count(certificate->Thumbprint()) > 0;
}

bool CQRBRefreshStore::IsPinnedRoot(CCryptCertificate* certificate) {
    const std::string& thumbprint = certificate->Thumbprint();
    CQRBAppConfig* config = Config();
    for (CVarArray* roots : {&config->LurnRoots, &config->KorvelRoots, &config->LurnSpecRoots}) {
        for (int32_t i = 0; i < roots->Count(); ++i) {
            const std::string& key = roots->GetString(i);
            // A pin is "@" followed by the thumbprint: 40 hexadecimal digits of SHA-1 make a key
            // of 41 characters. The length test comes first, so key[0] is not read from an empty
            // key. The configured digits may be in either case, but the comparison needs
            // Thumbprint() to be in upper case.
            if (key.size() == thumbprint.size() + 1 && key[0] == '@' &&
                platform::text::AsciiUpperCase(key.substr(1)) == thumbprint)
                return true;
        }
    }
    return false;
}

// Works in two passes: first it collects the distribution addresses of the cached certificates,
// then it downloads. A file that cannot be read becomes a failed step and does not stop the
// others.
void CQRBRefreshStore::RefreshAllCrls() {
    verifierStale_ = true;
    struct Guard {
        // While the flag is set, InstallFromUrlList leaves the checker alone, so one loaded
        // document serves all the lists instead of being reloaded for each. The destructor clears
        // the flag on an exception as well.
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(refreshingAll_);
    CStrArray lists;
    lists.SetSortMode(CStrArray::smString);
    // Certificates of one authority often name the same lists, and dropping duplicates downloads
    // them once. Whole joined texts are compared, so "a,b" and "a" remain two entries.
    lists.DuplicateRule = CStrArray::dupIgnore;
    CStrArray folders;
    CStrArray::ListFolders(Config()->GetCrtCacheDir(), &folders, true);
    CStrArray files;
    for (int32_t i = 0; i < folders.Count(); ++i) CStrArray::ListFiles(folders.GetString(i), "*.crt", &files);
    for (int32_t i = 0; i < files.Count(); ++i) {
        const std::string& file = files.GetString(i);
        try {
            CCryptCertificate certificate;
            certificate.LoadFromFile(file);
            // A certificate without distribution addresses adds an empty text, which later splits
            // into no addresses and so leaves no step.
            lists.Add(certificate.Extensions()->CrlDistributionUrls()->Join(","));
        } catch (const std::exception& e) {
            TraceDebugFmt(texts::fileError, {file, ExceptionMessage(e)});
            RRefreshStep step;
            step.Kind = RRefreshStep::rkCachedFile;
            step.Name = file;
            step.Error = Format(texts::fileError, {file, ExceptionMessage(e)});
            report_.Add(std::move(step));
        }
    }
    win::SetLastError(0);
    for (int32_t i = 0; i < lists.Count(); ++i) {
        try {
            // Each address in the joined text is fetched as a step of its own, even after another
            // has succeeded. The result is not needed here because the report holds the outcomes.
            InstallCrlsFromUrls(lists.GetString(i));
        } catch (const std::exception& e) {
            TraceDebugFmt("%s", {ExceptionMessage(e)});
        }
    }
}

// Loads the checker at the first use and again after the cache has changed. A reload destroys the
// previous document, so certificates obtained from it must not be used after a later call.
CQRBCryptManager3Doc* CQRBRefreshStore::Verifier() {
    if (!verifier_ || verifierStale_) {
        verifier_.reset();
        auto holder = std::make_unique<VerifierHolder>();
        holder->doc.reset(new CQRBCryptManager3Doc(Config()));
        holder->doc->OpenDocument(0);
        holder->doc->LoadStore();
        // The new document is taken over only once it is fully loaded. If loading throws,
        // verifier_ stays empty and the next call tries again.
        verifier_ = std::move(holder);
        verifierStale_ = false;
    }
    return verifier_->doc.get();
}

// Finds a cached certificate that has the list's issuer name, verifies the list's signature and
// leads to an anchor; null when none meets all three. The result is borrowed from the checker's
// document.
CQRBCert* CQRBRefreshStore::TrustedListIssuer(CCryptCrl* crl) {
    CQRBCryptManager3Doc* verifier = Verifier();
    const std::string issuerName = pc::CrlIssuerNameDer(crl->CrlContext());
    CCryptCollection* certificates = verifier->Certificates();
    for (int32_t i = 0; i < certificates->Count(); ++i) {
        auto* candidate = static_cast<CQRBCert*>(certificates->Item(i));
        // Comparing encoded names is cheap and spares most signature checks. A match is not
        // enough, since an authority with a renewed key can have several certificates under one
        // name; the signature picks the right one.
        if (!candidate->HasContext() || pc::CertSubjectNameDer(candidate->CertContext()) != issuerName) continue;
        if (!pc::CrlVerifySignedBy(crl->CrlContext(), candidate->CertContext())) continue;
        std::vector<CQRBCert*> path;
        if (LeadsToAnchor(verifier, candidate, path)) {
            win::SetLastError(0);
            return candidate;
        }
    }
    win::SetLastError(0);  // the failed signature checks are said by the caller's text
    return nullptr;
}

// Nothing is written until a trusted issuer is found; without one the call raises an error. The
// issuer is passed on at once, while the checker that owns it is still loaded.
bool CQRBRefreshStore::SaveVerifiedCrl(CCryptCrl* crl) {
    CQRBCert* issuer = TrustedListIssuer(crl);
    if (issuer == nullptr) RaiseErrorFmt(texts::crlUntrusted, {ListIssuerName(crl)});
    // Zero means the list names no next update. Such a list is filed by its issue time instead.
    if (crl->NextUpdate() == 0) return SaveUndatedCrl(crl, issuer);
    return InstallCrl(crl, issuer);
}

bool CQRBRefreshStore::SaveUndatedCrl(CCryptCrl* crl, CCryptCertificate* issuer) {
    const platform::win::LocalTime t = CryptDateToFields(crl->ThisUpdate());
    char stamp[32];
    // The name is the issue time as year, month, day, hour, minute and second, padded with zeros
    // so that names sort by time. With a four-digit year it takes 14 digits and ".crl", 19 bytes
    // with the terminator, which fits the buffer of 32.
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d.crl", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    try {
        return SaveCrlAs(crl, issuer, CrlFolder(crl), stamp);
    } catch (const std::exception& e) {
        // The error is worded again with the issuer's name, because the original message need not
        // say which list failed.
        const std::string message = Format(texts::crlImportNamed, {ListIssuerName(crl), ExceptionMessage(e)});
        Config()->GetLog().Write(message);
        RaiseError(message);
    }
}
