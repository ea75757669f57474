// Stores: insertion order, add dispositions, issuer and list searches, system stores.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "TempFolder.h"
#include "crypt_platform/TestPki.h"
#include "platform/crypt/Errors.h"
#include "platform/crypt/Store.h"
#include "platform/win/LastError.h"

namespace pc = platform::crypt;
using testpki::Cert;
using testpki::Crl;
using testpki::Hex;
using testpki::Read;

namespace {

struct StoreCloser {
    void operator()(pc::StoreContext* s) const { pc::StoreClose(s); }
};
using StorePtr = std::unique_ptr<pc::StoreContext, StoreCloser>;

StorePtr MemoryStoreWith(std::initializer_list<const char*> certs, std::initializer_list<const char*> crls = {}) {
    StorePtr store(pc::StoreOpenMemory());
    for (const char* name : certs)
        EXPECT_TRUE(pc::StoreAddCertificate(store.get(), Cert(name).get(), pc::AddDisposition::kAlways));
    for (const char* file : crls)
        EXPECT_TRUE(pc::StoreAddCrl(store.get(), Crl(file).get(), pc::AddDisposition::kAlways));
    return store;
}

std::vector<std::string> Thumbprints(pc::StoreContext* store) {
    std::vector<std::string> out;
    for (const pc::CertRef& c : pc::StoreCertificates(store)) out.push_back(Hex(pc::CertSha1(c.get())));
    return out;
}

// The engine's issuer search: skip candidates whose key does not verify.
pc::CertRef VerifiedIssuer(pc::StoreContext* store, const pc::CertContext* subject) {
    pc::CertContext* found = nullptr;
    bool failed = false;
    do {
        found = pc::StoreGetIssuer(store, subject, found, true, failed);
    } while (found && failed);
    return pc::CertRef(found);
}

// Sets an environment variable for the scope of a test.
struct EnvVar {
    std::string name;
    std::string old;
    bool had;
    EnvVar(const char* n, const char* value) : name(n) {
        const char* o = getenv(n);
        had = o != nullptr;
        if (had) old = o;
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~EnvVar() {
        if (had)
            setenv(name.c_str(), old.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

}  // namespace

TEST(MemoryStore, KeepsInsertionOrderAndItsOwnContexts) {
    pc::CertRef signer = Cert("signer");
    StorePtr store(pc::StoreOpenMemory());
    for (const char* name : {"signer", "root_a", "ca1"}) {
        pc::CertContext* added = nullptr;
        ASSERT_TRUE(pc::StoreAddCertificate(store.get(), Cert(name).get(), pc::AddDisposition::kAlways, &added));
        pc::CertRef own(added);
        EXPECT_EQ(Hex(pc::CertSha1(added)), testpki::Info(std::string(name) + ".sha1"));
    }
    EXPECT_EQ(Thumbprints(store.get()),
              (std::vector<std::string>{testpki::Info("signer.sha1"), testpki::Info("root_a.sha1"),
                                        testpki::Info("ca1.sha1")}));
    // The same stored context every time, never the caller's.
    auto first = pc::StoreCertificates(store.get());
    auto second = pc::StoreCertificates(store.get());
    EXPECT_EQ(first[0].get(), second[0].get());
    EXPECT_NE(first[0].get(), signer.get());
}

TEST(MemoryStore, CertificateDispositions) {
    pc::CertRef signer = Cert("signer");
    struct Case {
        const char* name;
        pc::AddDisposition disposition;
        bool ok;
        uint32_t code;
        size_t count;
        bool sameContextReturned;
    } cases[] = {
        {"new", pc::AddDisposition::kNew, false, pc::kCryptEExists, 2, false},
        {"use existing", pc::AddDisposition::kUseExisting, true, 0, 2, true},
        {"replace existing", pc::AddDisposition::kReplaceExisting, true, 0, 2, false},
        {"always", pc::AddDisposition::kAlways, true, 0, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorePtr store = MemoryStoreWith({"signer", "root_a"});
        auto snapshot = pc::StoreCertificates(store.get());  // keeps the old context alive
        pc::CertContext* before = snapshot[0].get();
        pc::CertContext* added = nullptr;
        platform::win::SetLastError(0);
        EXPECT_EQ(pc::StoreAddCertificate(store.get(), signer.get(), c.disposition, &added), c.ok);
        pc::CertRef own(added);
        EXPECT_EQ(platform::win::GetLastError(), c.code);
        auto certs = pc::StoreCertificates(store.get());
        EXPECT_EQ(certs.size(), c.count);
        EXPECT_EQ(added != nullptr, c.ok);
        if (c.ok) {
            EXPECT_EQ(added == before, c.sameContextReturned);
        }
        if (c.disposition == pc::AddDisposition::kReplaceExisting) {
            // The old one is gone and the new one comes last.
            EXPECT_EQ(Hex(pc::CertSha1(certs[0].get())), testpki::Info("root_a.sha1"));
            EXPECT_EQ(certs[1].get(), added);
        }
    }
}

TEST(MemoryStore, ListDispositions) {
    StorePtr store = MemoryStoreWith({}, {"ca1_stale.crl", "root_a.crl"});
    EXPECT_FALSE(pc::StoreAddCrl(store.get(), Crl("ca1_current.crl").get(), pc::AddDisposition::kNew));
    EXPECT_EQ(platform::win::GetLastError(), pc::kCryptEExists);
    // Replacing takes the older list of the same issuer out.
    ASSERT_TRUE(pc::StoreAddCrl(store.get(), Crl("ca1_current.crl").get(), pc::AddDisposition::kReplaceExisting));
    auto crls = pc::StoreCrls(store.get());
    ASSERT_EQ(crls.size(), 2u);
    EXPECT_EQ(pc::CrlEncoded(crls[0].get()), Read("root_a.crl"));
    EXPECT_EQ(pc::CrlEncoded(crls[1].get()), Read("ca1_current.crl"));
    ASSERT_TRUE(pc::StoreAddCrl(store.get(), Crl("ca1_samedate.crl").get(), pc::AddDisposition::kAlways));
    EXPECT_EQ(pc::StoreCrls(store.get()).size(), 3u);
}

TEST(MemoryStore, ClearEmptiesBoth) {
    StorePtr store = MemoryStoreWith({"signer", "ca1"}, {"ca1_current.crl"});
    pc::StoreClear(store.get());
    EXPECT_TRUE(pc::StoreCertificates(store.get()).empty());
    EXPECT_TRUE(pc::StoreCrls(store.get()).empty());
}

TEST(MemoryStore, ContextsOutliveTheStore) {
    pc::CertRef kept;
    {
        StorePtr store = MemoryStoreWith({"signer"});
        kept = pc::StoreCertificates(store.get())[0];
    }
    EXPECT_EQ(Hex(pc::CertSerialBytes(kept.get())), "0A0201");
}

TEST(IssuerSearch, SkipsSameNameIssuerWhoseKeyDoesNotVerify) {
    StorePtr store = MemoryStoreWith({"ca1_impostor", "signer", "ca1", "root_a"});
    pc::CertRef signer = Cert("signer");

    bool failed = false;
    pc::CertContext* first = pc::StoreGetIssuer(store.get(), signer.get(), nullptr, true, failed);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(failed);
    EXPECT_EQ(Hex(pc::CertSha1(first)), testpki::Info("ca1_impostor.sha1"));
    pc::CertContext* second = pc::StoreGetIssuer(store.get(), signer.get(), first, true, failed);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(failed);
    EXPECT_EQ(Hex(pc::CertSha1(second)), testpki::Info("ca1.sha1"));
    platform::win::SetLastError(0);
    EXPECT_EQ(pc::StoreGetIssuer(store.get(), signer.get(), second, true, failed), nullptr);
    EXPECT_EQ(platform::win::GetLastError(), pc::kCryptENotFound);

    pc::CertRef issuer = VerifiedIssuer(store.get(), signer.get());
    ASSERT_TRUE(issuer);
    EXPECT_EQ(Hex(pc::CertSha1(issuer.get())), testpki::Info("ca1.sha1"));
    EXPECT_EQ(issuer.get(), pc::StoreCertificates(store.get())[2].get());
}

TEST(IssuerSearch, SelfSignedAndNotFoundEnds) {
    StorePtr store = MemoryStoreWith({"root_a", "ca1"});
    bool failed = true;
    platform::win::SetLastError(0);
    EXPECT_EQ(pc::StoreGetIssuer(store.get(), Cert("root_a").get(), nullptr, true, failed), nullptr);
    EXPECT_EQ(platform::win::GetLastError(), pc::kCryptESelfSigned);
    EXPECT_FALSE(failed);
    platform::win::SetLastError(0);
    EXPECT_EQ(pc::StoreGetIssuer(store.get(), Cert("signer_untrusted").get(), nullptr, true, failed), nullptr);
    EXPECT_EQ(platform::win::GetLastError(), pc::kCryptENotFound);
}

TEST(IssuerSearch, CrossCertifiedPair) {
    StorePtr store = MemoryStoreWith({"cross_x_by_y", "cross_y_by_x", "cross_x", "cross_y"});
    // Y's certificate by X: the candidates named X are the cross-certificate (X's
    // key, certified by Y) and X's own root; both carry X's key.
    pc::CertRef issuer = VerifiedIssuer(store.get(), Cert("cross_y_by_x").get());
    ASSERT_TRUE(issuer);
    EXPECT_EQ(Hex(pc::CertSha1(issuer.get())), testpki::Info("cross_x_by_y.sha1"));
    issuer = VerifiedIssuer(store.get(), issuer.get());
    ASSERT_TRUE(issuer);
    EXPECT_EQ(Hex(pc::CertSha1(issuer.get())), testpki::Info("cross_y_by_x.sha1"));
}

TEST(ListSearch, EnumeratesTheIssuersListsAndFlagsBadSignatures) {
    StorePtr store = MemoryStoreWith(
        {}, {"ca1_stale.crl", "ca1_impostor.crl", "root_a.crl", "ca1_current.crl", "ca1_samedate.crl"});
    pc::CertRef ca1 = Cert("ca1");
    std::vector<std::pair<std::string, bool>> seen;
    pc::CrlContext* crl = nullptr;
    bool failed = false;
    while ((crl = pc::StoreGetCrl(store.get(), ca1.get(), crl, true, failed)) != nullptr)
        seen.emplace_back(pc::CrlEncoded(crl), failed);
    EXPECT_EQ(platform::win::GetLastError(), pc::kCryptENotFound);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], std::make_pair(Read("ca1_stale.crl"), false));
    EXPECT_EQ(seen[1], std::make_pair(Read("ca1_impostor.crl"), true));
    EXPECT_EQ(seen[2], std::make_pair(Read("ca1_current.crl"), false));
    EXPECT_EQ(seen[3], std::make_pair(Read("ca1_samedate.crl"), false));
}

TEST(MemoryStore, FindBySha1) {
    StorePtr store = MemoryStoreWith({"root_a", "signer"});
    pc::CertRef signer = Cert("signer");
    pc::CertRef found(pc::StoreFindBySha1(store.get(), pc::CertSha1(signer.get())));
    ASSERT_TRUE(found);
    EXPECT_EQ(pc::CertEncoded(found.get()), pc::CertEncoded(signer.get()));
    EXPECT_EQ(pc::StoreFindBySha1(store.get(), std::string(20, '\0')), nullptr);
    EXPECT_EQ(platform::win::GetLastError(), pc::kCryptENotFound);
}

TEST(MemoryStore, SharedBetweenThreads) {
    StorePtr store(pc::StoreOpenMemory());
    pc::CertRef a = Cert("signer"), b = Cert("ca1");
    auto work = [&](pc::CertContext* cert) {
        for (int i = 0; i < 50; ++i) {
            pc::StoreAddCertificate(store.get(), cert, pc::AddDisposition::kAlways);
            pc::StoreCertificates(store.get());
        }
    };
    std::thread t1(work, a.get()), t2(work, b.get());
    t1.join();
    t2.join();
    EXPECT_EQ(pc::StoreCertificates(store.get()).size(), 100u);
}

TEST(SystemStore, ReadsTheFolderOfItsName) {
    TempFolder dir("velt_store");
    dir.MakeFile("ROOT/root_a.crt", Read("root_a.crt"));
    dir.MakeFile("ROOT/ca1.pem", Read("ca1.pem"));
    dir.MakeFile("ROOT/bundle.pem", Read("cross_x.pem") + Read("cross_y.pem"));
    dir.MakeFile("ROOT/ca1_current.crl", Read("ca1_current.crl"));
    dir.MakeFile("ROOT/bad.cer", "not a certificate");
    dir.MakeFile("ROOT/readme.txt", Read("signer.crt"));
    EnvVar env("VELT_CERT_STORES", dir.Path().c_str());

    StorePtr store(pc::StoreOpenSystem("root", false));
    ASSERT_TRUE(store);
    EXPECT_EQ(Thumbprints(store.get()),
              (std::vector<std::string>{testpki::Info("cross_x.sha1"), testpki::Info("cross_y.sha1"),
                                        testpki::Info("ca1.sha1"), testpki::Info("root_a.sha1")}));
    ASSERT_EQ(pc::StoreCrls(store.get()).size(), 1u);

    // Additions stay in memory.
    EXPECT_TRUE(pc::StoreAddCertificate(store.get(), Cert("signer").get(), pc::AddDisposition::kAlways));
    StorePtr again(pc::StoreOpenSystem("ROOT", false));
    EXPECT_EQ(pc::StoreCertificates(again.get()).size(), 4u);

    StorePtr missing(pc::StoreOpenSystem("MY", false));
    ASSERT_TRUE(missing);
    EXPECT_TRUE(pc::StoreCertificates(missing.get()).empty());
}

TEST(SystemStore, DefaultsToTheUsersConfigFolder) {
    TempFolder dir("velt_store");
    dir.MakeFile("velt/certs/CA/ca1.crt", Read("ca1.crt"));
    EnvVar stores("VELT_CERT_STORES", nullptr);
    EnvVar config("XDG_CONFIG_HOME", dir.Path().c_str());
    StorePtr store(pc::StoreOpenSystem("CA", false));
    ASSERT_TRUE(store);
    EXPECT_EQ(Thumbprints(store.get()), std::vector<std::string>{testpki::Info("ca1.sha1")});
}

TEST(SystemStore, RejectsNamesThatAreNotFolderNames) {
    for (const char* name : {"", "..", "../ROOT", "a/b"}) {
        SCOPED_TRACE(name);
        platform::win::SetLastError(0);
        EXPECT_EQ(pc::StoreOpenSystem(name, false), nullptr);
        EXPECT_EQ(platform::win::GetLastError(), pc::kEInvalidArg);
    }
}
