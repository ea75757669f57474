// Store wrappers and collections: issuer search, newest list, revocation date.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "TempFolder.h"
#include "TestUtil.h"
#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "crypt/CryptTestUtil.h"
#include "platform/crypt/Errors.h"

using crypttest::Date;
using crypttest::LoadCert;
using crypttest::LoadCrl;
using testpki::Read;

namespace {

// A certificate class of the tests' own: counts its destructions.
class CountedCert : public CCryptCertificate {
public:
    // A collection is built from this class object, so it names the parent class and the function
    // that makes an item. ClassType returns the same address, which lets a test tell which class
    // an item was created as.
    static const CCryptClass ClassInfo;
    const CCryptClass* ClassType() const override { return &ClassInfo; }
    ~CountedCert() override { ++destroyed; }
    static int destroyed;
};
// One counter for the whole process, so a test sets it to zero before it counts.
int CountedCert::destroyed = 0;
const CCryptClass CountedCert::ClassInfo{"CountedCert", &CCryptCertificate::ClassInfo, &NewCryptObject<CountedCert>};

// Builds an open memory store in the order the names are given, and the tests rely on that order
// when they take Item(0), Item(1) and so on. The loaded wrappers are temporaries that die at the
// end of each statement, so the store must not depend on them afterwards. For a certificate, false
// means that one already present is kept.
std::unique_ptr<CCryptMemoryStore> StoreWith(std::initializer_list<const char*> certs,
                                             std::initializer_list<const char*> crls = {}) {
    auto store = std::make_unique<CCryptMemoryStore>();
    store->Open();
    for (const char* name : certs) store->AddCertificate(LoadCert(name).get(), false);
    for (const char* file : crls) store->AddCrl(LoadCrl(file).get(), false);
    return store;
}

}  // namespace

// Gives the collection a derived class and checks that it makes three CountedCert objects itself
// and destroys them along with itself.
TEST(CryptCollection, OwnsItemsOfItsClass) {
    auto store = StoreWith({"root_a", "ca1", "signer"});
    CountedCert::destroyed = 0;
    {
        // The inner block ends the collection's life before the counter is read; without it the
        // count would still be 0.
        CCryptCollection certs(&CountedCert::ClassInfo);
        store->GetCertificates(&certs);  // a class derived from the certificate class is fine
        ASSERT_EQ(certs.Count(), 3);
        EXPECT_EQ(certs.Item(0)->ClassType(), &CountedCert::ClassInfo);
        EXPECT_EQ(static_cast<CCryptCertificate*>(certs.Item(2))->Thumbprint(), testpki::Info("signer.sha1"));
        EXPECT_EQ(certs.GetString(0), "");
    }
    EXPECT_EQ(CountedCert::destroyed, 3);
}

// The class is checked in both directions, and a refused call leaves its collection unfilled:
// certs still counts 0 at the end, while crls goes on to take the one list in a proper call.
TEST(CryptCollection, WrongClassIsRefused) {
    auto store = StoreWith({"root_a"}, {"root_a.crl"});
    CCryptCollection certs(&CCryptCertificate::ClassInfo);
    CCryptCollection crls(&CCryptCrl::ClassInfo);
    EXPECT_EQ(crypttest::RaisedMessage([&] { store->GetCrls(&certs); }), W("Передана коллекция неверного класса"));
    EXPECT_EQ(crypttest::RaisedMessage([&] { store->GetCertificates(&crls); }),
              W("Передана коллекция неверного класса"));
    store->GetCrls(&crls);
    EXPECT_EQ(crls.Count(), 1);
    EXPECT_EQ(certs.Count(), 0);
}

TEST(CryptStore, AddKeepsOrReplacesTheExistingCertificate) {
    auto store = StoreWith({"signer", "root_a"});
    store->AddCertificate(LoadCert("signer").get(), false);  // use existing
    CCryptCollection certs(&CCryptCertificate::ClassInfo);
    store->GetCertificates(&certs);
    // Adding signer again gives 2 items, not 3, and signer stays at index 0, so the existing entry
    // was kept in its place.
    ASSERT_EQ(certs.Count(), 2);
    EXPECT_EQ(static_cast<CCryptCertificate*>(certs.Item(0))->Thumbprint(), testpki::Info("signer.sha1"));

    store->AddCertificate(LoadCert("signer").get(), true);  // replace: the new one comes last
    CCryptCollection after(&CCryptCertificate::ClassInfo);
    store->GetCertificates(&after);
    // The count is still 2: root_a has moved up to index 0 and the replaced signer is at index 1.
    ASSERT_EQ(after.Count(), 2);
    EXPECT_EQ(static_cast<CCryptCertificate*>(after.Item(1))->Thumbprint(), testpki::Info("signer.sha1"));

    store->Clear();
    CCryptCollection none(&CCryptCertificate::ClassInfo);
    store->GetCertificates(&none);
    EXPECT_EQ(none.Count(), 0);
}

// The impostor stands first in the store, so a search by name alone would return it. A candidate's
// key has to verify the subject's signature before the candidate is returned or added to the
// collection.
TEST(CryptStore, IssuerSearchSkipsSameNameIssuerWhoseKeyDoesNotVerify) {
    auto store = StoreWith({"ca1_impostor", "signer", "ca1", "root_a"});
    CCryptCollection certs(&CCryptCertificate::ClassInfo);
    auto signer = LoadCert("signer");
    // Starts as true so that the false expected below shows that the call wrote it.
    bool selfSigned = true;

    // Not in the collection and not to be added: none.
    EXPECT_EQ(store->GetIssuer(signer.get(), nullptr, selfSigned, false, &certs), nullptr);
    EXPECT_FALSE(selfSigned);

    CCryptCertificate* issuer = store->GetIssuer(signer.get(), nullptr, selfSigned, true, &certs);
    ASSERT_NE(issuer, nullptr);
    EXPECT_FALSE(selfSigned);
    EXPECT_EQ(issuer->Thumbprint(), testpki::Info("ca1.sha1"));
    // Just ca1 went in; the impostor that was passed over did not.
    EXPECT_EQ(certs.Count(), 1);
    // Found again: the same item of the collection.
    EXPECT_EQ(store->GetIssuer(signer.get(), nullptr, selfSigned, true, &certs), issuer);
    EXPECT_EQ(certs.Count(), 1);
    // Nothing after it.
    EXPECT_EQ(store->GetIssuer(signer.get(), issuer, selfSigned, true, &certs), nullptr);
    EXPECT_FALSE(selfSigned);

    // The issuer found becomes the next subject, which is how a caller climbs a chain one
    // certificate at a time.
    CCryptCertificate* root = store->GetIssuer(issuer, nullptr, selfSigned, true, &certs);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Thumbprint(), testpki::Info("root_a.sha1"));
}

// A null result covers two different ends, and selfSigned tells them apart: true means the chain
// has reached its root, false means the issuer was not found.
TEST(CryptStore, IssuerSearchEnds) {
    auto store = StoreWith({"root_a", "ca1"});
    CCryptCollection certs(&CCryptCertificate::ClassInfo);
    bool selfSigned = false;
    // root_a is in the store and would fit as its own issuer, yet the search returns none for it,
    // so a loop that climbs the chain stops here.
    EXPECT_EQ(store->GetIssuer(LoadCert("root_a").get(), nullptr, selfSigned, true, &certs), nullptr);
    EXPECT_TRUE(selfSigned);
    EXPECT_EQ(store->GetIssuer(LoadCert("signer_untrusted").get(), nullptr, selfSigned, true, &certs), nullptr);
    EXPECT_FALSE(selfSigned);
    // Only an impostor of the issuer's name: no issuer.
    auto impostorOnly = StoreWith({"ca1_impostor"});
    EXPECT_EQ(impostorOnly->GetIssuer(LoadCert("signer").get(), nullptr, selfSigned, true, &certs), nullptr);
    EXPECT_FALSE(selfSigned);
    // None of the three searches left a rejected candidate in the collection.
    EXPECT_EQ(certs.Count(), 0);
}

// Passing the previous result resumes the search after it, so a subject with several certificates
// for the same issuer can be followed along each path.
TEST(CryptStore, CrossCertifiedIssuersAreFound) {
    auto store = StoreWith({"cross_x_by_y", "cross_y_by_x", "cross_x", "cross_y"});
    CCryptCollection certs(&CCryptCertificate::ClassInfo);
    // The collection is filled first because the searches below pass false for adding; each result
    // can then be compared by address with an item.
    store->GetCertificates(&certs);
    bool selfSigned = false;
    auto* yByX = static_cast<CCryptCertificate*>(certs.Item(1));
    CCryptCertificate* first = store->GetIssuer(yByX, nullptr, selfSigned, false, &certs);
    ASSERT_EQ(first, certs.Item(0));  // X certified by Y carries X's key
    CCryptCertificate* second = store->GetIssuer(yByX, first, selfSigned, false, &certs);
    ASSERT_EQ(second, certs.Item(2));  // X's own root
    // The one item left after it, cross_y at index 3, did not issue this certificate, so the
    // search ends.
    EXPECT_EQ(store->GetIssuer(yByX, second, selfSigned, false, &certs), nullptr);
    EXPECT_FALSE(selfSigned);
}

TEST(CryptStore, NewestCrlByPublicationDate) {
    auto signerRevoked = LoadCert("signer_revoked");
    struct Case {
        const char* name;
        std::initializer_list<const char*> crls;
        const char* expected;  // nullptr: none
    } cases[] = {
        // The impostor's list is the latest but does not verify with ca1's key.
        {"latest verified wins", {"ca1_stale.crl", "ca1_impostor.crl", "ca1_current.crl"}, "ca1_current.crl"},
        {"first on equal dates", {"ca1_current.crl", "ca1_samedate.crl", "ca1_stale.crl"}, "ca1_current.crl"},
        {"first on equal dates, other order", {"ca1_samedate.crl", "ca1_stale.crl", "ca1_current.crl"},
         "ca1_samedate.crl"},
        {"only another issuer's list", {"root_a.crl", "ca1_impostor.crl"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store holds no certificates here: the issuer is handed to GetNewestCrl directly.
        auto store = StoreWith({}, c.crls);
        auto ca1 = LoadCert("ca1");
        CCryptCollection crls(&CCryptCrl::ClassInfo);
        CCryptCrl* newest = store->GetNewestCrl(ca1.get(), &crls, true);
        if (!c.expected) {
            EXPECT_EQ(newest, nullptr);
            continue;
        }
        ASSERT_NE(newest, nullptr);
        // The lists are compared by their bytes, because two of them share a publication date and
        // the date could not tell them apart.
        EXPECT_EQ(newest->GetEncoded(), Read(c.expected));
        // Both lists that can win give the same revocation moment for this certificate, so one
        // expected value serves all cases.
        EXPECT_EQ(newest->GetRevocationDate(signerRevoked.get()), Date(2024, 3, 15, 12));
        // The verified lists went into the collection.
        EXPECT_GE(crls.Count(), 2);
    }
}

TEST(CryptStore, NewestCrlOnlyFromTheCollectionWhenNotAdding) {
    auto store = StoreWith({}, {"ca1_stale.crl", "ca1_current.crl"});
    auto ca1 = LoadCert("ca1");
    CCryptCollection crls(&CCryptCrl::ClassInfo);
    // The collection is empty, so the answer is none although the store holds two lists of this
    // issuer.
    EXPECT_EQ(store->GetNewestCrl(ca1.get(), &crls, false), nullptr);
    // With only the stale list in the collection, that one is the newest known.
    CCryptCollection all(&CCryptCrl::ClassInfo);
    store->GetCrls(&all);
    // Item(0) is the stale list because it was added to the store first.
    crls.AddContext(all.Item(0)->Context());
    CCryptCrl* newest = store->GetNewestCrl(ca1.get(), &crls, false);
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->GetEncoded(), Read("ca1_stale.crl"));
}

TEST(CryptSystemStore, OpensTheUsersFolder) {
    TempFolder dir("velt_sysstore");
    dir.MakeFile("ROOT/root_a.crt", Read("root_a.crt"));
    dir.MakeFile("ROOT/root_a.crl", Read("root_a.crl"));
    // Set before Open, which finds the stores' folder through this variable; the files made under
    // ROOT are what the call below must read.
    setenv("VELT_CERT_STORES", dir.Path().c_str(), 1);

    CCryptSystemStore store;
    store.Open(false, kStoreNameRoot);
    CCryptCollection certs(&CCryptCertificate::ClassInfo), crls(&CCryptCrl::ClassInfo);
    store.GetCertificates(&certs);
    store.GetCrls(&crls);
    ASSERT_EQ(certs.Count(), 1);
    EXPECT_EQ(static_cast<CCryptCertificate*>(certs.Item(0))->Thumbprint(), testpki::Info("root_a.sha1"));
    EXPECT_EQ(crls.Count(), 1);

    // A name that climbs out of the stores' folder is refused with an error code.
    CCryptSystemStore bad;
    EXPECT_EQ(crypttest::RaisedCode([&] { bad.Open(false, "../ROOT"); }), platform::crypt::kEInvalidArg);
    // The environment belongs to the whole process, so the variable is removed before later tests
    // run.
    unsetenv("VELT_CERT_STORES");
}

// One store read from two threads at once, each thread with wrappers and
// collections of its own over the store's shared contexts (as the loader thread
// and the main thread do): every answer stays that of a single thread.
TEST(CryptStore, SharedStoreOnTwoThreads) {
    // The threads take certificates by position: signer is at index 1 and signer_revoked at index
    // 2.
    auto store = StoreWith({"ca1_impostor", "signer", "signer_revoked", "ca1", "root_a"},
                           {"ca1_stale.crl", "ca1_impostor.crl", "ca1_current.crl"});
    // Apart from the store, what the threads share is prepared before they start and then just
    // read; the atomic counter is the exception.
    const std::string content = Read("content.bin"), signature = Read("sig_good.p7s");
    const std::string ca1Sha1 = testpki::Info("ca1.sha1"), signerSha1 = testpki::Info("signer.sha1");
    const TDateTime revoked = Date(2024, 3, 15, 12);
    std::atomic<int> wrong{0};
    auto work = [&] {
        for (int i = 0; i < 40; ++i) {
            try {
                CCryptCollection certs(&CCryptCertificate::ClassInfo), crls(&CCryptCrl::ClassInfo);
                store->GetCertificates(&certs);
                auto* signer = static_cast<CCryptCertificate*>(certs.Item(1));
                auto* signerRevoked = static_cast<CCryptCertificate*>(certs.Item(2));
                bool selfSigned = true;
                CCryptCertificate* issuer = store->GetIssuer(signer, nullptr, selfSigned, false, &certs);
                if (!issuer || issuer->Thumbprint() != ca1Sha1 || selfSigned) ++wrong;
                if (signer->SubjectNameInfo()->Inn() != "007701234567") ++wrong;
                if (signer->Extensions()->CaIssuerUrls()->Count() != 2) ++wrong;
                CCryptCrl* newest = issuer ? store->GetNewestCrl(issuer, &crls, true) : nullptr;
                // A date of 0 means the certificate is not on the list. The null test comes first
                // so that a missing list is counted and not dereferenced.
                if (!newest || newest->GetRevocationDate(signerRevoked) != revoked ||
                    newest->GetRevocationDate(signer) != 0)
                    ++wrong;
                CCryptCertificate fromSignature;
                CCryptTool::VerifyDetached(content, signature, &fromSignature);
                if (fromSignature.Thumbprint() != signerSha1) ++wrong;
            } catch (...) {
                // An exception that left the thread's function would end the process, so it is
                // counted as a wrong answer instead.
                ++wrong;
            }
        }
    };
    std::thread a(work), b(work);
    // The threads use this test's locals by reference, so both must end before the count is read
    // and the locals go away.
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}
