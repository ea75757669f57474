// Loading the cache (and the system stores) into the memory store, the
// background loader, and imports into the loaded state.
#include <atomic>
#include <filesystem>
#include <fstream>

#include "TestUtil.h"
#include "engine/crypt/QRBCryptFileStore.h"
#include "verifier/VerifierTestUtil.h"

namespace fs = std::filesystem;
using verifiertest::Sandbox;

namespace {

// Fixture for loads from the CACHE folder. Tests write files with Put, load, and compare what the
// verifier holds by SHA-1 thumbprint. Two views matter: V()->Certificates() is the filtered
// working set, while the memory store may also hold certificates the verifier leaves out.
class Loading : public Sandbox {
protected:
    // Writes the bytes to a path relative to CACHE, creating the folders first because ofstream
    // does not. The stream is a temporary, so the file is flushed and closed when the statement
    // ends and a LoadStore on the next line reads it whole.
    void Put(const std::string& relative, const std::string& bytes) {
        const fs::path path = fs::path(WorkDir()) / "CACHE" / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Thumbprints of the collection's certificates.
    static std::vector<std::string> Thumbprints(CCryptCollection* collection) {
        std::vector<std::string> result;
        for (int32_t i = 0; i < collection->Count(); ++i)
            result.push_back(static_cast<CCryptCertificate*>(collection->Item(i))->Thumbprint());
        // Sorted, so that a comparison does not depend on the order in which the files were
        // loaded; the expected side goes through Sorted for the same reason.
        std::sort(result.begin(), result.end());
        return result;
    }
    std::vector<std::string> StoreThumbprints() {
        // The class info makes this a collection of certificates, which the cast in Thumbprints
        // relies on.
        CCryptCollection all(&CCryptCertificate::ClassInfo);
        V()->MemoryStore()->GetCertificates(&all);
        return Thumbprints(&all);
    }
    static std::vector<std::string> Sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
    // The expected thumbprint comes from the test PKI's own record, not from the code under test.
    static std::string Sha1(const char* name) { return testpki::Info(std::string(name) + ".sha1"); }
};

TEST_F(Loading, CacheFilesByExtensionInEveryFolder) {
    Put("root_a.crt", testpki::Read("root_a.crt"));
    Put("crt/deeper/still/ca1.CER", testpki::Read("ca1.crt"));     // any case, any depth
    Put("crl/x/root_a.crl", testpki::Read("root_a.crl"));
    Put("crl/x/ca1.crl", testpki::Read("ca1_current.crl"));
    Put("notes.txt", testpki::Read("signer.crt"));                  // not by its extension
    Put("crt/signer.pem", testpki::Read("signer.pem"));
    // The two broken files have accepted extensions, so they are opened and fail in parsing; the
    // load must log each of them and go on.
    Put("crt/broken.crt", "not a certificate");
    Put("crt/broken.crl", "not a list");
    V()->LoadStore();
    EXPECT_TRUE(V()->IsLoaded());
    // The signer's certificate lies in the cache twice, as .txt and as .pem, and must be absent
    // here: the extension decides, not the content.
    EXPECT_EQ(Thumbprints(V()->Certificates()), Sorted({Sha1("root_a"), Sha1("ca1")}));
    CCryptCollection lists(&CCryptCrl::ClassInfo);
    V()->MemoryStore()->GetCrls(&lists);
    EXPECT_EQ(lists.Count(), 2);
    const std::string log = LogText();
    EXPECT_NE(log.find(W("Загрузка сертификатов и списков отозванных в память")), std::string::npos);
    EXPECT_NE(log.find(W("Считывание в хранилище файла с сертификатом: [") + WorkDir() + "CACHE/crt/broken.crt]"),
              std::string::npos);
    EXPECT_NE(log.find(W("Считывание в хранилище списка отозванных сертификатов: [")), std::string::npos);
    size_t errors = 0;
    // Counts the occurrences; the search resumes at at + 1 so that the same hit is not found
    // again.
    for (size_t at = log.find(W("Ошибка при импорте: [")); at != std::string::npos;
         at = log.find(W("Ошибка при импорте: ["), at + 1))
        ++errors;
    // One error for broken.crt and one for broken.crl. A third would mean that a genuine file
    // failed or that a file with another extension was tried.
    EXPECT_EQ(errors, 2u);
    // The chains are built: ca1 hangs below the root, which issued a list for it.
    CQRBCert* ca1 = V()->FindCertificateByThumbprint(Sha1("ca1"));
    ASSERT_NE(ca1, nullptr);
    EXPECT_TRUE(ca1->Linked);
    ASSERT_EQ(ca1->TrustedParentCount(), 1);
    EXPECT_EQ(ca1->TrustedParent(0)->Thumbprint(), Sha1("root_a"));
    EXPECT_NE(ca1->IssuedCrl, nullptr);
}

TEST_F(Loading, OversizedCertificateFilesAreRefusedUnread) {
    // A certificate is a few kilobytes: a 2 MB file named ".crt" (sparse) is
    // refused by its size and logged; the other files load as usual.
    Cache({"root_a.crt", "ca1.crt"});
    const std::string big = WorkDir() + "CACHE/seed/big.crt";
    { std::ofstream(big, std::ios::binary); }
    // 2 << 20 is 2097152 bytes, twice the limit of 1048576 named in the log text. The stream above
    // is closed in its own block first, since resize_file needs an existing file.
    fs::resize_file(big, uint64_t(2) << 20);
    V()->LoadStore();
    EXPECT_EQ(V()->Certificates()->Count(), 2);
    EXPECT_NE(U(LogText()).find("слишком велик для сертификата: 2097152 байт, допустимо не более 1048576 байт"),
              std::string::npos)
        << U(LogText());
}

TEST_F(Loading, ReloadReplacesTheWholeState) {
    Put("root_a.crt", testpki::Read("root_a.crt"));
    V()->LoadStore();
    // A second load over an unchanged cache must still give one certificate; a load that added to
    // the old state would give two.
    V()->LoadStore();
    EXPECT_EQ(V()->Certificates()->Count(), 1);
    fs::remove(fs::path(WorkDir()) / "CACHE/root_a.crt");
    Put("ca1.crt", testpki::Read("ca1.crt"));
    V()->LoadStore();
    EXPECT_EQ(Thumbprints(V()->Certificates()), (std::vector<std::string>{Sha1("ca1")}));
    // Checked in the memory store too: a root left over there could still serve as an issuer
    // although the certificate list no longer shows it.
    EXPECT_EQ(StoreThumbprints(), (std::vector<std::string>{Sha1("ca1")}));
}

TEST_F(Loading, OnlyGostSignedCertificatesAreKept) {
    const inettest::TlsIdentity ec = inettest::MakeIdentity();  // ECDSA, self-signed
    // From the cache: stays in the memory store, left out of the certificates.
    Put("ec.crt", ec.certDer);
    Put("root_512.crt", testpki::Read("root_512.crt"));
    V()->LoadStore();
    EXPECT_EQ(Thumbprints(V()->Certificates()), (std::vector<std::string>{Sha1("root_512")}));
    EXPECT_EQ(StoreThumbprints(), Sorted({Sha1("root_512"), ec.sha1Hex}));

    // From the user's system stores: not even in the memory store.
    const std::string stores = tmp.Path() + "/stores";
    // The folders ROOT and CA play the user's system stores, which the load reads once
    // UseLocalCrypt is set.
    fs::create_directories(stores + "/ROOT");
    fs::create_directories(stores + "/CA");
    std::ofstream(stores + "/ROOT/ec.crt", std::ios::binary) << ec.certDer;
    std::ofstream(stores + "/ROOT/root_2001.crt", std::ios::binary) << testpki::Read("root_2001.crt");
    std::ofstream(stores + "/CA/ca1.crt", std::ios::binary) << testpki::Read("ca1.crt");
    // The cached copy has to go first, or the ECDSA certificate would reach the memory store from
    // the cache and the next check could not tell where it came from.
    fs::remove(fs::path(WorkDir()) / "CACHE/ec.crt");
    C()->UseLocalCrypt = true;
    V()->LoadStore();
    // root_512 still comes from the cache, the other two from the system stores.
    EXPECT_EQ(StoreThumbprints(), Sorted({Sha1("root_512"), Sha1("root_2001"), Sha1("ca1")}));
    EXPECT_EQ(Thumbprints(V()->Certificates()), Sorted({Sha1("root_512"), Sha1("root_2001"), Sha1("ca1")}));
}

// The match is on the whole identifier: 1.2.643.2.2.3 is accepted, but 1.2.643.2.2.3.1, which only
// begins with it, is not, and neither is an empty string.
TEST(SignatureAlgorithms, TheFourGostOnes) {
    struct Case {
        const char* oid;
        bool accepted;
    } cases[] = {
        {"1.2.643.2.2.3", true},      {"1.2.643.2.2.4", true},         {"1.2.643.7.1.1.3.2", true},
        {"1.2.643.7.1.1.3.3", true},  {"1.2.643.7.1.1.3.4", false},    {"1.2.840.10045.4.3.2", false},
        {"1.2.643.2.2.3.1", false},   {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oid);
        EXPECT_EQ(CQRBCryptManager3Doc::IsAcceptedSignatureAlgorithm(c.oid), c.accepted);
    }
}

TEST_F(Loading, BackgroundLoaderReportsItsEnd) {
    Put("root_a.crt", testpki::Read("root_a.crt"));
    // Atomic, because the callback may run on the loader's thread while the test reads the values
    // on its own.
    std::atomic<int> loaded{0};
    std::atomic<bool> wasLoaded{false};
    V()->OnStoreLoaded = [&](CQRBCryptManager3Doc* sender) {
        wasLoaded = sender->IsLoaded();
        ++loaded;
    };
    V()->LoadStoreAsync();
    // The loader's start-up delay keeps a quick load from finishing before this check.
    EXPECT_FALSE(V()->IsLoaded());
    V()->WaitForLoader();
    EXPECT_FALSE(V()->IsLoaderRunning());
    EXPECT_TRUE(V()->IsLoaded());
    // WaitForLoader returns only after the callback has run, so the count can be read without
    // further waiting.
    EXPECT_EQ(loaded.load(), 1);
    EXPECT_TRUE(wasLoaded.load());
    EXPECT_EQ(V()->Certificates()->Count(), 1);
    // A new load waits for the previous one.
    V()->LoadStoreAsync();
    V()->LoadStoreAsync();
    // A load on the caller's thread reports its end as well.
    V()->LoadStore();
    // One from the first load, two from the background loads and one from the direct load. The
    // total also shows that LoadStore let the second background load finish instead of dropping
    // it.
    EXPECT_EQ(loaded.load(), 4);
    EXPECT_EQ(V()->Certificates()->Count(), 1);
}

TEST_F(Loading, ImportsJoinTheLoadedState) {
    Put("root_a.crt", testpki::Read("root_a.crt"));
    V()->LoadStore();
    EXPECT_EQ(V()->FindCertificateByThumbprint(Sha1("ca1")), nullptr);
    V()->ImportCertificateFile(testpki::Path("ca1.crt"));
    CQRBCert* ca1 = V()->FindCertificateByThumbprint(Sha1("ca1"));
    ASSERT_NE(ca1, nullptr);
    EXPECT_TRUE(ca1->Linked);
    // Compares pointers: the imported certificate is tied to the very root object already loaded,
    // not to a second copy.
    EXPECT_EQ(ca1->TrustAnchor, V()->FindCertificateByThumbprint(Sha1("root_a")));
    // Exact, case-sensitive comparison.
    std::string lower = Sha1("ca1");
    // The cast keeps tolower defined, as it must not be given a negative char.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(V()->FindCertificateByThumbprint(lower), nullptr);
    // Not copied into the cache by the import.
    EXPECT_TRUE(FilesBelow("CACHE/crt").empty());

    const int32_t lists = V()->Crls()->Count();
    V()->ImportCrlFile(testpki::Path("ca1_current.crl"));
    EXPECT_EQ(V()->Crls()->Count(), lists + 1);
    // Unlike a certificate, an imported list is also written to the cache.
    EXPECT_EQ(FilesBelow("CACHE/crl").size(), 1u);
    try {
        V()->ImportCertificateFile(tmp.Path() + "/none.crt");
        // Reached only if the import of the missing file returned normally.
        ADD_FAILURE() << "nothing raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), W("Файл не найден: [") + tmp.Path() + "/none.crt]");
    }
}

}  // namespace
