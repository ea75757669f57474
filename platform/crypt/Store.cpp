/*
 * Keeps certificates and revocation lists in memory, filled by hand or from the files of a system
 * store's folder. Adding puts the store's own copy of a context at the end of a list, after an
 * optional search for an equal one. Look-ups walk the lists in that order and hand out contexts
 * with a reference added, which the caller releases. The issuer and list searches are resumed by
 * passing back the previous result, which they consume. One mutex per store guards both lists once
 * the store has been handed to its caller.
 */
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
#include "platform/win/Handles.h"

namespace platform::crypt {

// The lock covers both lists. Their order matters: searches return the first match and resume by
// position.
struct StoreContext : RefCounted<StoreContext> {
    std::mutex lock;
    std::vector<CertRef> certs;  // one reference held for each
    std::vector<CrlRef> crls;
};

namespace {

// The store keeps a context of its own for what it is given, so that its
// contexts are told apart from the caller's by pointer.
CertContext* CopyCert(const CertContext* src) {
    // The parsed X509 object is shared, not duplicated: the count is raised first because reset
    // then adopts that reference. Without the raise both contexts would free the same object. A
    // field added to CertContext has to be copied here as well.
    auto* c = new CertContext;
    X509_up_ref(src->x509.get());
    c->x509.reset(src->x509.get());
    c->der = src->der;
    c->sha1 = src->sha1;
    c->subjectDer = src->subjectDer;
    c->issuerDer = src->issuerDer;
    c->serial = src->serial;
    // Copied through an atomic load and store, so the value may be updated in src by another
    // thread meanwhile.
    c->selfSigned.store(src->selfSigned.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return c;
}

// Shares the parsed list as CopyCert does. The akid must come along, since SameCrl compares it for
// stored lists.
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

// Two lists count as the same when the issuer names match and the key identifiers do not
// contradict each other. Lists of one issuer with identifiers K1 and K2 are kept side by side; a
// list without an identifier matches either. The dates and numbers of the lists play no part, so a
// newer list can replace an older one.
bool SameCrl(const CrlContext* a, const CrlContext* b) {
    if (a->issuerDer != b->issuerDer) return false;
    return a->akid.empty() || b->akid.empty() || a->akid == b->akid;
}

// Adds under the store's lock; Ref is CertRef or CrlRef.
template <class Ref, class Ctx, class Copy, class Same>
bool Add(StoreContext* store, std::vector<Ref>& list, Ctx* item, AddDisposition disposition, Ctx** added,
         Copy copy, Same same) {
    // Search and insertion happen under one lock, so two threads adding the same item with kNew
    // cannot both succeed.
    std::lock_guard guard(store->lock);
    // With kAlways this stays at the end: the list is not searched and duplicates are allowed.
    auto existing = list.end();
    if (disposition != AddDisposition::kAlways)
        existing = std::find_if(list.begin(), list.end(), [&](const Ref& c) { return same(c.get(), item); });
    switch (disposition) {
        case AddDisposition::kNew:
            if (existing != list.end()) return Fail(kCryptEExists);
            break;
        case AddDisposition::kUseExisting:
            if (existing != list.end()) {
                // The caller gets the context already stored, not a copy of the item passed in.
                if (added) *added = Ctx::AddRef(existing->get());
                return true;
            }
            break;
        case AddDisposition::kReplaceExisting:
            // Removes the first match only, and the new item goes to the end of the list instead
            // of the old place. A caller still holding the erased context keeps it alive through
            // its own reference.
            if (existing != list.end()) list.erase(existing);
            break;
        case AddDisposition::kAlways:
            break;
        default:
            return Fail(kEInvalidArg);
    }
    // The list adopts the copy's initial reference, and the caller's result, when asked for, gets
    // a second one. The caller's item itself is not kept.
    Ctx* own = copy(item);
    list.emplace_back(own);
    if (added) *added = Ctx::AddRef(own);
    return true;
}

// An empty variable counts as unset, and value is then left as it was.
bool EnvSet(const char* name, std::string& value) {
    const char* v = std::getenv(name);
    if (!v || !*v) return false;
    value = v;
    return true;
}

// The variable for the kind of store wins, then the default place. With no variables set but
// HOME=/home/u, the user store "Root" is /home/u/.config/velt/certs/ROOT, and the machine store is
// /etc/velt/certs/ROOT. Only ASCII letters are raised, so the folder on disk must be named in
// capitals.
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

// Takes what follows the last dot, in lower case: "a.b.CER" gives "cer". A name without a dot
// gives an empty text, and so do the folder entries "." and "..", which keeps them from being
// loaded.
std::string ExtensionOf(const std::string& file) {
    size_t dot = file.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : file.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return ext;
}

// The marker is sought anywhere, because PEM files may carry other text before the first block.
bool IsPem(const std::string& data) { return data.find("-----BEGIN") != std::string::npos; }

// Every certificate of a file (DER, or PEM with one or more).
void LoadCertificates(StoreContext* store, const std::string& data) {
    if (!IsPem(data)) {
        CertRef c(CertCreate(data));
        if (c) store->certs.push_back(std::move(c));
        return;
    }
    BioPtr bio(BIO_new_mem_buf(data.data(), int(data.size())));
    // The reader skips blocks of other kinds and returns null at the end of the input or at a
    // block it cannot decode; either ends the loop, and what was read before stays in the store.
    // Reaching the end leaves an error in OpenSSL's queue, hence the clearing afterwards.
    while (X509Ptr x{PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)}) {
        std::string der = ToDer<i2d_X509>(x.get());
        if (der.empty()) continue;
        CertRef c(CertCreate(der));
        if (c) store->certs.push_back(std::move(c));
    }
    ERR_clear_error();
}

void LoadCrls(StoreContext* store, const std::string& data) {
    if (!IsPem(data)) {
        CrlRef c(CrlCreate(data));
        if (c) store->crls.push_back(std::move(c));
        return;
    }
    BioPtr bio(BIO_new_mem_buf(data.data(), int(data.size())));
    // Runs like the certificate loop, picking only the revocation lists out of the file.
    while (X509CrlPtr x{PEM_read_bio_X509_CRL(bio.get(), nullptr, nullptr, nullptr)}) {
        std::string der = ToDer<i2d_X509_CRL>(x.get());
        if (der.empty()) continue;
        CrlRef c(CrlCreate(der));
        if (c) store->crls.push_back(std::move(c));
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
    // The name becomes one folder name under the root, so anything that would lead to the root
    // itself or elsewhere is refused.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        Fail(kEInvalidArg);
        return nullptr;
    }
    // Nobody else can see this store until it is returned, so the loaders append to its lists
    // without taking the lock.
    auto* store = new StoreContext;
    std::string folder = StoreFolder(name, localMachine);
    std::vector<std::string> files;
    // A folder that is missing or cannot be opened gives an empty store, not an error.
    if (platform::win::DirPtr dir{opendir(folder.c_str())}) {
        while (dirent* e = readdir(dir.get())) files.emplace_back(e->d_name);
    }
    std::sort(files.begin(), files.end());  // a stable order, whatever the file system lists
    for (const std::string& file : files) {
        std::string ext = ExtensionOf(file), data;
        bool cert = ext == "cer" || ext == "crt" || ext == "der" || ext == "pem";
        // The extension is tested first, so files of other kinds are never opened. A file that
        // cannot be read is passed over.
        if ((!cert && ext != "crl") || !ReadWhole(folder + "/" + file, data)) continue;
        if (cert)
            LoadCertificates(store, data);
        else
            LoadCrls(store, data);
    }
    return store;
}

StoreContext* StoreDuplicate(StoreContext* store) { return StoreContext::AddRef(store); }

// Drops one reference and reports success in every case. Contexts handed out earlier hold
// references of their own and outlive the store.
bool StoreClose(StoreContext* store) {
    StoreContext::Release(store);
    return true;
}

bool StoreAddCertificate(StoreContext* store, CertContext* cert, AddDisposition disposition,
                         CertContext** added) {
    // Cleared before the checks, so a caller never finds an old pointer there after a failure.
    if (added) *added = nullptr;
    if (!store || !cert) return Fail(kEInvalidArg);
    return Add(store, store->certs, cert, disposition, added, CopyCert, SameCert);
}

bool StoreAddCrl(StoreContext* store, CrlContext* crl, AddDisposition disposition, CrlContext** added) {
    if (added) *added = nullptr;
    if (!store || !crl) return Fail(kEInvalidArg);
    return Add(store, store->crls, crl, disposition, added, CopyCrl, SameCrl);
}

void StoreClear(StoreContext* store) {
    if (!store) return;
    std::lock_guard guard(store->lock);
    store->certs.clear();
    store->crls.clear();
}

// Gives a snapshot with a reference for each entry. The caller can walk it without the lock, and
// later additions or a StoreClear do not change it.
std::vector<CertRef> StoreCertificates(StoreContext* store) {
    std::vector<CertRef> out;
    if (!store) return out;
    std::lock_guard guard(store->lock);
    for (const CertRef& c : store->certs) out.push_back(c);
    return out;
}

std::vector<CrlRef> StoreCrls(StoreContext* store) {
    std::vector<CrlRef> out;
    if (!store) return out;
    std::lock_guard guard(store->lock);
    for (const CrlRef& c : store->crls) out.push_back(c);
    return out;
}

CertContext* StoreGetIssuer(StoreContext* store, const CertContext* subject, CertContext* previous,
                            bool checkSignature, bool& signatureFailed) {
    signatureFailed = false;
    // Takes over the caller's reference to previous, so it is released on every return, failures
    // included, and the caller must not use it afterwards. Being declared before the lock guard,
    // it is destroyed after the lock is released, and previous stays alive while its pointer is
    // being searched for.
    CertRef prev(previous);
    if (!store || !subject) {
        Fail(kEInvalidArg);
        return nullptr;
    }
    // Asked only when a search begins; a resumed one goes straight to the list.
    if (!previous && CertIsSelfSigned(subject)) {
        Fail(kCryptESelfSigned);
        return nullptr;
    }
    std::lock_guard guard(store->lock);
    size_t start = 0;
    if (previous) {
        // Found by pointer, so previous has to be a context this store returned. If it sits at
        // index 1 the search goes on at 2. If it is no longer in the store, the start is the
        // list's size and the result is kCryptENotFound.
        auto it = std::find_if(store->certs.begin(), store->certs.end(),
                               [&](const CertRef& c) { return c.get() == previous; });
        start = it == store->certs.end() ? store->certs.size() : size_t(it - store->certs.begin()) + 1;
    }
    for (size_t i = start; i < store->certs.size(); ++i) {
        CertContext* candidate = store->certs[i].get();
        if (candidate->subjectDer != subject->issuerDer) continue;
        // A failed check does not skip the candidate: it is returned with signatureFailed set. The
        // caller can pass it back as previous to try the next certificate with the same name.
        if (checkSignature) signatureFailed = !CertVerifySignedBy(subject, candidate);
        return CertDuplicate(candidate);
    }
    Fail(kCryptENotFound);
    return nullptr;
}

CrlContext* StoreGetCrl(StoreContext* store, const CertContext* issuer, CrlContext* previous,
                        bool checkSignature, bool& signatureFailed) {
    signatureFailed = false;
    // Consumes previous and resumes after it just as StoreGetIssuer does, here matching each
    // list's issuer name with the subject name of the given certificate.
    CrlRef prev(previous);
    if (!store || !issuer) {
        Fail(kEInvalidArg);
        return nullptr;
    }
    std::lock_guard guard(store->lock);
    size_t start = 0;
    if (previous) {
        auto it = std::find_if(store->crls.begin(), store->crls.end(),
                               [&](const CrlRef& c) { return c.get() == previous; });
        start = it == store->crls.end() ? store->crls.size() : size_t(it - store->crls.begin()) + 1;
    }
    for (size_t i = start; i < store->crls.size(); ++i) {
        CrlContext* candidate = store->crls[i].get();
        if (candidate->issuerDer != issuer->subjectDer) continue;
        // The list is returned even when its signature does not verify, so the flag must be read
        // along with the result.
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
    // The reference is added while the lock is held, so a StoreClear on another thread cannot free
    // the match before the caller has it.
    for (const CertRef& c : store->certs)
        if (c.get()->sha1 == sha1) return CertDuplicate(c.get());
    Fail(kCryptENotFound);
    return nullptr;
}

}  // namespace platform::crypt
