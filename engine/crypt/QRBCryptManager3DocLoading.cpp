// Loading the verifier's store from the cache and the system stores, on the
// caller's thread or on the one-shot loader, and importing single files.
#include "engine/crypt/QRBCryptManager3Doc.h"

#include <chrono>

#include "Velt.Sys/SimpleThread.h"
#include "engine/crypt/QRBCryptFileStore.h"
#include "platform/crypt/Store.h"
#include "platform/win/Files.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "engine/check/CheckResult.h"
#include "engine/crypt/QRBChainEngine.h"
#include "engine/crypt/QRBCryptManager3DocInternal.h"
#include "platform/crypt/Objects.h"
#include "platform/text/Format.h"
#include "platform/win/LastError.h"

namespace pc = platform::crypt;
namespace win = platform::win;
using platform::text::Format;
using namespace verifier_internal;

// ---- Loading -----------------------------------------------------------------------------------

bool CQRBCryptManager3Doc::IsLoaderRunning() const {
    // The answer is a snapshot: the loader may end as soon as the lock is released.
    std::lock_guard<std::mutex> lock(loaderLock_);
    return loader_ != nullptr;
}

void CQRBCryptManager3Doc::LoadStoreAsync() {
    // Must come before the lock is taken. The end notice of the old loader needs the same lock,
    // and waiting for it while holding the lock would never end.
    WaitForLoader();
    isLoaded_.store(false);
    // Held while the thread starts: its end notice clears loader under the same
    // lock, so it cannot run before loader is set.
    std::lock_guard<std::mutex> lock(loaderLock_);
    // Both functions capture this, so the object has to stay alive until the thread has ended.
    loader_ = new CSimpleThread(
        0, [this](CSimpleThread* thread, int32_t) { LoaderBody(thread); },
        [this](CSimpleThread* thread) { OnLoaderTerminate(thread); });
}

// Runs the loader's body on the caller's thread. An exception reaches the caller, isLoaded_ stays
// false and OnStoreLoaded is not called; in the background the same exception is logged and the
// event still comes.
void CQRBCryptManager3Doc::LoadStore() {
    WaitForLoader();
    isLoaded_.store(false);
    // Without a thread the body skips the starting delay.
    LoaderBody(nullptr);
    // Whoever shows the store's state learns of this load as of a background one.
    if (!destroying_.load() && OnStoreLoaded) OnStoreLoaded(this);
}

void CQRBCryptManager3Doc::WaitForLoader() {
    CSimpleThread* thread = nullptr;
    {
        std::lock_guard<std::mutex> lock(loaderLock_);
        // The pointer is copied under the lock and waited for without it, so that the end notice
        // can take the lock.
        thread = loader_;
    }
    if (thread == nullptr) return;
    // The end notice may run here during the wait, and takes the lock itself.
    WaitAndFreeThread(thread);
    std::lock_guard<std::mutex> lock(loaderLock_);
    // The end notice may have cleared the pointer already; the comparison makes sure that no other
    // loader is forgotten here.
    if (loader_ == thread) loader_ = nullptr;
}

void CQRBCryptManager3Doc::OnLoaderTerminate(CSimpleThread* sender) {
    {
        std::lock_guard<std::mutex> lock(loaderLock_);
        // Clears the pointer only if it still belongs to the thread that ended.
        if (loader_ == sender) loader_ = nullptr;
    }
    if (std::exception_ptr fatal = sender->FatalException()) {
        try {
            // Rethrown just to get at the message. An exception not derived from std::exception is
            // dropped without a log line.
            std::rethrow_exception(fatal);
        } catch (const std::exception& e) {
            Config()->GetLog().WriteFmt(texts::loaderFailed, {ExceptionMessage(e)});
        } catch (...) {
        }
    }
    if (destroying_.load()) return;
    // Also called after a load that failed or was stopped, so the event alone does not mean that
    // the store is ready.
    if (OnStoreLoaded) OnStoreLoaded(this);
}

// Returns true if a stop was requested and false if the full time passed. The condition is tested
// before the wait too, so an earlier stop returns at once, and a spurious wake-up does not cut the
// delay short.
bool CQRBCryptManager3Doc::LoaderSleep(int32_t ms) {
    std::unique_lock<std::mutex> lock(sleepLock_);
    return sleepWake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopLoader_.load(); });
}

void CQRBCryptManager3Doc::LoaderBody(CSimpleThread* thread) {
    if (thread != nullptr && LoaderSleep(LoaderDelayMs)) return;
    LoadFromFolders();
    // After a stop the collections may be only partly filled, so no chains are built and isLoaded_
    // stays false.
    if (StopRequested()) return;
    BuildChains();
    win::SetLastError(0);
    // Set last: whoever reads true finds certificates and chains in place.
    isLoaded_.store(true);
}

void CQRBCryptManager3Doc::LoadFromFolders() {
    // Signers keep links into the collections emptied here: drop them first.
    for (int32_t i = 0; i < signers_->Count(); ++i) {
        auto* signer = static_cast<CQRBCert*>(signers_->Item(i));
        CCryptChainEngine::ResetChainState(signer);
        CQRBChainEngine::ResetTrustState(signer);
    }
    certificates_->Clear();
    crls_->Clear();
    memoryStore_->Clear();
    // A root claimed by two keys is logged once per load; clearing the list lets the new load
    // report it again.
    reportedClaims_.Clear();
    if (Config()->UseLocalCrypt) AddSystemStores();
    LoadCacheFiles();
    // Taken from the memory store only now, when both the system stores and the cache files are in
    // it.
    memoryStore_->GetCertificates(certificates_.get());
    // Cache files enter the memory store without a test of their algorithm, so the collection is
    // filtered here. Those from the system stores were already filtered on the way in.
    FilterCertificates(certificates_.get());
}

// Each file has its own handler, so a damaged one costs a log line and the rest still load.
void CQRBCryptManager3Doc::LoadCacheFiles() {
    CLog& log = Config()->GetLog();
    log.Write(texts::loading);
    CStrArray files;
    fileStore_->ListCacheFiles(&files);
    for (int32_t i = 0; i < files.Count() && !StopRequested(); ++i) {
        const std::string& path = files.GetString(i);
        // For "cache/a.cer" the slash is at 5 and the name starts at 6. Without a slash rfind
        // gives npos, and npos + 1 wraps to 0, so the whole path is the name.
        const std::string name = path.substr(path.rfind('/') + 1);
        try {
            if (win::MatchesMask(name, "*.cer") || win::MatchesMask(name, "*.crt")) {
                log.WriteFmt(texts::readingCertificate, {path});
                uint64_t size = 0;
                // Tested before the file is read. If the size cannot be determined, the test is
                // skipped and loading the file decides.
                if (win::GetFileSize(path, size) && size > kMaxCertificateFile)
                    RaiseErrorFmt(texts::certificateTooLarge,
                                  {path, std::to_string(size), std::to_string(kMaxCertificateFile)});
                CCryptCertificate certificate;
                certificate.LoadFromFile(path);
                memoryStore_->AddCertificate(&certificate, false);
            } else if (win::MatchesMask(name, "*.crl")) {
                log.WriteFmt(texts::readingCrl, {path});
                CCryptCrl crl;
                crl.LoadFromFile(path);
                memoryStore_->AddCrl(&crl, false);
            }
        } catch (const std::exception& e) {
            log.WriteFmt(texts::importError, {ExceptionMessage(e)});
        }
    }
}

void CQRBCryptManager3Doc::AddSystemStores() {
    // Nothing is caught here: an exception while reading a store ends the whole load, unlike one
    // from a cache file.
    for (const char* name : {kStoreNameRoot, kStoreNameCA}) {
        CCryptSystemStore store;
        store.Open(false, name);
        AddStoreCertificates(&store);
        AddStoreCrls(&store);
    }
}

void CQRBCryptManager3Doc::AddStoreCertificates(CCryptStoreBase* store) {
    CCryptCollection found(&CCryptCertificate::ClassInfo);
    store->GetCertificates(&found);
    // Filtered in the temporary collection, before anything reaches the memory store.
    FilterCertificates(&found);
    for (int32_t i = 0; i < found.Count(); ++i)
        memoryStore_->AddCertificate(static_cast<CCryptCertificate*>(found.Item(i)), false);
}

void CQRBCryptManager3Doc::AddStoreCrls(CCryptStoreBase* store) {
    CCryptCollection found(&CCryptCrl::ClassInfo);
    store->GetCrls(&found);
    FilterCrls(&found);
    for (int32_t i = 0; i < found.Count(); ++i) memoryStore_->AddCrl(static_cast<CCryptCrl*>(found.Item(i)), false);
}

void CQRBCryptManager3Doc::FilterCertificates(CCryptCollection* collection) {
    // Runs backwards because Delete moves the later items down. With four items, deleting item 2
    // puts item 3 in its place, and that one has been tested already.
    for (int32_t i = collection->Count() - 1; i >= 0; --i)
        if (!IsAcceptedSignatureAlgorithm(static_cast<CCryptCertificate*>(collection->Item(i))->SignatureAlgorithm()))
            collection->Delete(i);
}

void CQRBCryptManager3Doc::FilterCrls(CCryptCollection* collection) {
    for (int32_t i = collection->Count() - 1; i >= 0; --i)
        if (!IsAcceptedSignatureAlgorithm(static_cast<CCryptCrl*>(collection->Item(i))->SignatureAlgorithm()))
            collection->Delete(i);
}

void CQRBCryptManager3Doc::BuildChains() {
    // The parent links come first, since trust is passed along them.
    chainEngine_->BuildAllParents(true);
    chainEngine_->PropagateTrust();
}

// Compares the whole identifier, so one that merely begins like an entry is not accepted. Whatever
// fails here is dropped by the two filters above.
bool CQRBCryptManager3Doc::IsAcceptedSignatureAlgorithm(const std::string& oid) {
    return oid == "1.2.643.2.2.3" || oid == "1.2.643.2.2.4" || oid == "1.2.643.7.1.1.3.2" ||
           oid == "1.2.643.7.1.1.3.3";
}

void CQRBCryptManager3Doc::ImportCertificateFile(const std::string& path) {
    CCryptCertificate loaded;
    loaded.LoadFromFile(path);
    // The collection's item must carry the store's own context: issuer searches
    // find items by that very context.
    pc::CertContext* stored = nullptr;
    // If the store already holds this certificate, its existing context comes back and no second
    // copy is made. On failure the method raises before certificates_ is touched.
    if (!pc::StoreAddCertificate(memoryStore_->StoreContext(), loaded.CertContext(), pc::AddDisposition::kUseExisting,
                                 &stored))
        platform::RaiseLastOSError();
    pc::CertRef storedRef(stored);
    auto* certificate = static_cast<CQRBCert*>(certificates_->AddContext(stored));
    chainEngine_->BuildParents(certificate, true);
    chainEngine_->LinkAny(certificate);
    chainEngine_->PropagateTrust();
    // The new certificate's own trust is reset after the first pass and worked out again by the
    // second, now that its links are in place.
    chainEngine_->ResetTrust(certificate);
    chainEngine_->PropagateTrust();
}

void CQRBCryptManager3Doc::ImportCrlFile(const std::string& path) {
    CCryptCrl loaded;
    loaded.LoadFromFile(path);
    pc::CrlContext* stored = nullptr;
    // kAlways adds the list even if the store already has one from the same issuer, unlike the
    // certificate import, which reuses the existing entry.
    if (!pc::StoreAddCrl(memoryStore_->StoreContext(), loaded.CrlContext(), pc::AddDisposition::kAlways, &stored))
        platform::RaiseLastOSError();
    pc::CrlRef storedRef(stored);
    // The issuer is null if no loaded certificate with a path to a root signed the list. The
    // result of the call is not used: the list joins crls_ either way.
    fileStore_->InstallCrl(&loaded, FindListIssuer(&loaded));
    crls_->AddContext(stored);
}
