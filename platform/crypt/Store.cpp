#include "platform/crypt/Store.h"

#include <dirent.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include "platform/crypt/Errors.h"
#include "platform/crypt/Internal.h"

namespace platform::crypt {

struct StoreContext {
    std::atomic<int> refs{1};
    std::mutex lock;
    std::vector<CertContext*> certs;
    std::vector<CrlContext*> crls;

    ~StoreContext() {
        for (CertContext* c : certs) CertRelease(c);
        for (CrlContext* c : crls) CrlRelease(c);
    }
};

namespace {

// The store keeps a context of its own for what it is given, so that its
// contexts are told apart from the caller's by pointer.
CertContext* CopyCert(const CertContext* src) {
    auto* c = new CertContext;
    X509_up_ref(src->x509.get());
    c->x509.reset(src->x509.get());
    c->der = src->der;
    c->sha1 = src->sha1;
    c->subjectDer = src->subjectDer;
    c->issuerDer = src->issuerDer;
    c->serial = src->serial;
    c->selfSigned.store(src->selfSigned.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return c;
}

CrlContext* CopyCrl(const CrlContext* src) {
    auto* c = new CrlContext;
    X509_CRL_up_ref(src->crl.get());
    c->crl.reset(src->crl.get());
    c->der = src->der;
    c->issuerDer = src->issuerDer;
    c->akid = src->akid;
    return c;
}

// One certificate: the same issuer and serial number, and the same bytes. The
// issuer's name and the serial number alone are whatever a certificate's maker
// wrote, so a look-alike never stands in for a stored genuine certificate.
bool SameCert(const CertContext* a, const CertContext* b) {
    return a->issuerDer == b->issuerDer && a->serial == b->serial && a->der == b->der;
}

bool SameCrl(const CrlContext* a, const CrlContext* b) {
    if (a->issuerDer != b->issuerDer) return false;
    return a->akid.empty() || b->akid.empty() || a->akid == b->akid;
}

// Adds under the store's lock; Ctx is CertContext or CrlContext.
template <class Ctx, class Copy, class Same, class Dup, class Rel>
bool Add(StoreContext* store, std::vector<Ctx*>& list, Ctx* item, AddDisposition disposition, Ctx** added,
         Copy copy, Same same, Dup dup, Rel rel) {
    std::lock_guard guard(store->lock);
    auto existing = list.end();
    if (disposition != AddDisposition::kAlways)
        existing = std::find_if(list.begin(), list.end(), [&](Ctx* c) { return same(c, item); });
    switch (disposition) {
        case AddDisposition::kNew:
            if (existing != list.end()) return Fail(kCryptEExists);
            break;
        case AddDisposition::kUseExisting:
            if (existing != list.end()) {
                if (added) *added = dup(*existing);
                return true;
            }
            break;
        case AddDisposition::kReplaceExisting:
            if (existing != list.end()) {
                rel(*existing);
                list.erase(existing);
            }
            break;
        case AddDisposition::kAlways:
            break;
        default:
            return Fail(kEInvalidArg);
    }
    Ctx* own = copy(item);
    list.push_back(own);
    if (added) *added = dup(own);
    return true;
}

bool EnvSet(const char* name, std::string& value) {
    const char* v = std::getenv(name);
    if (!v || !*v) return false;
    value = v;
    return true;
}

std::string StoreFolder(const std::string& name, bool localMachine) {
    std::string root;
    if (localMachine) {
        if (!EnvSet("VELT_MACHINE_CERT_STORES", root)) root = "/etc/velt/certs";
    } else if (!EnvSet("VELT_CERT_STORES", root)) {
        std::string config;
        if (!EnvSet("XDG_CONFIG_HOME", config)) {
            std::string home;
            EnvSet("HOME", home);
            config = home + "/.config";
        }
        root = config + "/velt/certs";
    }
    std::string upper = name;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return root + "/" + upper;
}

bool ReadWhole(const std::string& path, std::string& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    data = s.str();
    return true;
}

std::string ExtensionOf(const std::string& file) {
    size_t dot = file.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : file.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return ext;
}

bool IsPem(const std::string& data) { return data.find("-----BEGIN") != std::string::npos; }

// Every certificate of a file (DER, or PEM with one or more).
void LoadCertificates(StoreContext* store, const std::string& data) {
    if (!IsPem(data)) {
        CertRef c(CertCreate(data));
        if (c) store->certs.push_back(c.release());
        return;
    }
    BioPtr bio(BIO_new_mem_buf(data.data(), int(data.size())));
    while (X509Ptr x{PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)}) {
        unsigned char* der = nullptr;
        int n = i2d_X509(x.get(), &der);
        if (n <= 0) continue;
        CertRef c(CertCreate(std::string_view(reinterpret_cast<const char*>(der), n)));
        OPENSSL_free(der);
        if (c) store->certs.push_back(c.release());
    }
    ERR_clear_error();
}

void LoadCrls(StoreContext* store, const std::string& data) {
    if (!IsPem(data)) {
        CrlRef c(CrlCreate(data));
        if (c) store->crls.push_back(c.release());
        return;
    }
    BioPtr bio(BIO_new_mem_buf(data.data(), int(data.size())));
    while (X509CrlPtr x{PEM_read_bio_X509_CRL(bio.get(), nullptr, nullptr, nullptr)}) {
        unsigned char* der = nullptr;
        int n = i2d_X509_CRL(x.get(), &der);
        if (n <= 0) continue;
        CrlRef c(CrlCreate(std::string_view(reinterpret_cast<const char*>(der), n)));
        OPENSSL_free(der);
        if (c) store->crls.push_back(c.release());
    }
    ERR_clear_error();
}

}  // namespace

StoreContext* StoreOpenMemory() {
    EnsureInitialized();
    return new StoreContext;
}

StoreContext* StoreOpenSystem(const std::string& name, bool localMachine) {
    EnsureInitialized();
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        Fail(kEInvalidArg);
        return nullptr;
    }
    auto* store = new StoreContext;
    std::string folder = StoreFolder(name, localMachine);
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) files.emplace_back(e->d_name);
        closedir(dir);
    }
    std::sort(files.begin(), files.end());  // a stable order, whatever the file system lists
    for (const std::string& file : files) {
        std::string ext = ExtensionOf(file), data;
        bool cert = ext == "cer" || ext == "crt" || ext == "der" || ext == "pem";
        if ((!cert && ext != "crl") || !ReadWhole(folder + "/" + file, data)) continue;
        if (cert)
            LoadCertificates(store, data);
        else
            LoadCrls(store, data);
    }
    return store;
}

StoreContext* StoreDuplicate(StoreContext* store) {
    if (store) store->refs.fetch_add(1, std::memory_order_relaxed);
    return store;
}

bool StoreClose(StoreContext* store) {
    if (store && store->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete store;
    return true;
}

bool StoreAddCertificate(StoreContext* store, CertContext* cert, AddDisposition disposition,
                         CertContext** added) {
    if (added) *added = nullptr;
    if (!store || !cert) return Fail(kEInvalidArg);
    return Add(store, store->certs, cert, disposition, added, CopyCert, SameCert, CertDuplicate, CertRelease);
}

bool StoreAddCrl(StoreContext* store, CrlContext* crl, AddDisposition disposition, CrlContext** added) {
    if (added) *added = nullptr;
    if (!store || !crl) return Fail(kEInvalidArg);
    return Add(store, store->crls, crl, disposition, added, CopyCrl, SameCrl, CrlDuplicate, CrlRelease);
}

void StoreClear(StoreContext* store) {
    if (!store) return;
    std::lock_guard guard(store->lock);
    for (CertContext* c : store->certs) CertRelease(c);
    store->certs.clear();
    for (CrlContext* c : store->crls) CrlRelease(c);
    store->crls.clear();
}

std::vector<CertRef> StoreCertificates(StoreContext* store) {
    std::vector<CertRef> out;
    if (!store) return out;
    std::lock_guard guard(store->lock);
    for (CertContext* c : store->certs) out.emplace_back(CertDuplicate(c));
    return out;
}

std::vector<CrlRef> StoreCrls(StoreContext* store) {
    std::vector<CrlRef> out;
    if (!store) return out;
    std::lock_guard guard(store->lock);
    for (CrlContext* c : store->crls) out.emplace_back(CrlDuplicate(c));
    return out;
}

CertContext* StoreGetIssuer(StoreContext* store, const CertContext* subject, CertContext* previous,
                            bool checkSignature, bool& signatureFailed) {
    signatureFailed = false;
    CertRef prev(previous);
    if (!store || !subject) {
        Fail(kEInvalidArg);
        return nullptr;
    }
    if (!previous && CertIsSelfSigned(subject)) {
        Fail(kCryptESelfSigned);
        return nullptr;
    }
    std::lock_guard guard(store->lock);
    size_t start = 0;
    if (previous) {
        auto it = std::find(store->certs.begin(), store->certs.end(), previous);
        start = it == store->certs.end() ? store->certs.size() : size_t(it - store->certs.begin()) + 1;
    }
    for (size_t i = start; i < store->certs.size(); ++i) {
        CertContext* candidate = store->certs[i];
        if (candidate->subjectDer != subject->issuerDer) continue;
        if (checkSignature) signatureFailed = !CertVerifySignedBy(subject, candidate);
        return CertDuplicate(candidate);
    }
    Fail(kCryptENotFound);
    return nullptr;
}

CrlContext* StoreGetCrl(StoreContext* store, const CertContext* issuer, CrlContext* previous,
                        bool checkSignature, bool& signatureFailed) {
    signatureFailed = false;
    CrlRef prev(previous);
    if (!store || !issuer) {
        Fail(kEInvalidArg);
        return nullptr;
    }
    std::lock_guard guard(store->lock);
    size_t start = 0;
    if (previous) {
        auto it = std::find(store->crls.begin(), store->crls.end(), previous);
        start = it == store->crls.end() ? store->crls.size() : size_t(it - store->crls.begin()) + 1;
    }
    for (size_t i = start; i < store->crls.size(); ++i) {
        CrlContext* candidate = store->crls[i];
        if (candidate->issuerDer != issuer->subjectDer) continue;
        if (checkSignature) signatureFailed = !CrlVerifySignedBy(candidate, issuer);
        return CrlDuplicate(candidate);
    }
    Fail(kCryptENotFound);
    return nullptr;
}

CertContext* StoreFindBySha1(StoreContext* store, const std::string& sha1) {
    if (!store) {
        Fail(kEInvalidArg);
        return nullptr;
    }
    std::lock_guard guard(store->lock);
    for (CertContext* c : store->certs)
        if (c->sha1 == sha1) return CertDuplicate(c);
    Fail(kCryptENotFound);
    return nullptr;
}

}  // namespace platform::crypt
