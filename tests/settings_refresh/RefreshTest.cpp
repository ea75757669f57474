// The refresh of the certificate cache from the authority's addresses, played
// by a local server that "hosts.txt" points the test host name at.
#include <openssl/sha.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "TestUtil.h"
#include "crypt_platform/TestPki.h"
#include "engine/crypt/CryptObjects.h"
#include "platform/crypt/Errors.h"
#include "platform/win/Exception.h"
#include "settings/RefreshPkcs7Store.h"
#include "settings/RefreshStore.h"
#include "settings_refresh/RefreshTestUtil.h"
#include "verifier/VerifierTestUtil.h"

namespace fs = std::filesystem;
using refreshtest::AddressServer;
using testpki::Read;
using verifiertest::kPkiHost;
using verifiertest::Sandbox;

namespace {

std::string Url(const std::string& path) { return std::string("http://") + kPkiHost + path; }

// The operator at the question: answers as the test says, keeps what was shown.
class ScriptedOperator : public IRootConfirmation {
public:
    // "Yes" by default, so tests that are not about the question get their roots installed without
    // further setup.
    bool answer = true;
    // Grows over the whole test: NewStore does not empty it, so a test that loops over stores
    // clears it before counting questions.
    std::vector<RRootCandidate> asked;
    bool ConfirmRoot(const RRootCandidate& root) override {
        asked.push_back(root);
        return answer;
    }
};

// Upper-case digits, high half of the byte first: 0x5A gives "5A". The comparisons with the shown
// thumbprints and with the message texts are exact, so the letter case matters.
std::string Hex(const unsigned char* bytes, size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

// Hashes the whole file with OpenSSL directly, so the expected thumbprint does not come from the
// certificate classes under test.
std::string Sha1Of(const std::string& file) {
    const std::string der = Read(file);
    unsigned char value[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(der.data()), der.size(), value);
    return Hex(value, sizeof value);
}

std::string Sha256Of(const std::string& file) {
    const std::string der = Read(file);
    unsigned char value[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(der.data()), der.size(), value);
    return Hex(value, sizeof value);
}

// Fixture that joins the three sides of a refresh: a local server with the authority's files, an
// operator with a scripted answer, and a store writing into the sandbox's cache. Tests change what
// an address serves or what the operator says, call the store, then compare its report, the log
// and the cache files.
class SettingsRefresh : public Sandbox {
protected:
    // The base sandbox comes first because C() is used right after it. NewStore comes last, when
    // the roots are named and the addresses are served.
    void SetUp() override {
        Sandbox::SetUp();
        // The roots the INI names: what makes the fetched roots trust anchors.
        C()->KorvelRoots.AddValue("01", Variant(std::string("Test Root A")));
        C()->LurnRoots.AddValue("0100", Variant(std::string("Test CA 1")));
        server.Set("/crt/root_a.crt", Read("root_a.crt"));
        server.Set("/crt/ca1.crt", Read("ca1.crt"));
        server.Set("/crl/root_a.crl", Read("root_a.crl"));
        server.Set("/crl/ca1.crl", Read("ca1_current.crl"));
        // Three objects in one body, two certificates and a list: a successful bundle step on an
        // empty cache therefore counts 3 written files.
        server.Set("/p7b/cross.p7b", refreshtest::MakeBundle({"ca1.crt", "cross_x_by_y.crt"}, {"ca1_current.crl"}));
        NewStore();
    }
    // The store was built over C(), so it is released before the sandbox takes its own parts down.
    void TearDown() override {
        store.reset();
        Sandbox::TearDown();
    }
    // A store over a new, empty work folder.
    void NewStore() {
        // The old store goes before NewVerifier replaces what it was built over. The new one
        // starts with an empty report, so step counts in a looping test begin at zero each time.
        store.reset();
        NewVerifier();
        MapHostTo(server.Port());
        store = std::make_unique<CQRBRefreshStore>(C());
        // Short limits keep the silent server case quick. The receive limit of 1.5 s is below the
        // total of 5 s, so a server that accepts and says nothing costs about the former.
        store->ConnectTimeoutMs = 3000;
        store->ReceiveTimeoutMs = 1500;
        store->TotalTimeoutMs = 5000;
        store->SetRootConfirmation(&person);
    }
    // The authority's signature under a declaration, checked from the cache as
    // the refresh left it (no downloads).
    int32_t CheckFromCache(const std::string& signature, CCheckResult* record) {
        // The old verifier is dropped before the setting changes, and the new one is created after
        // it, then loads its store from the files now in the cache. The tests take a result of 15
        // as a passed check; the moment checked is noon of 01.05.2024.
        verifier.reset();
        C()->StandAloneOperation = true;
        verifier.reset(new CQRBCryptManager3Doc(C()));
        verifier->OpenDocument(0);
        verifier->LoadStore();
        const TDateTime at = verifiertest::Dt(2024, 5, 1, 12);
        return V()->CheckSignature(stLurnDeclaration, record, Read("content.bin"), Read(signature), at, at + 1);
    }
    // Every file of the cache with its bytes.
    std::map<std::string, std::string> CacheFiles() const {
        // Keyed by the path below "CACHE", with the bytes as value, so comparing two snapshots
        // shows an added, a removed and a changed file alike.
        std::map<std::string, std::string> files;
        for (const std::string& name : FilesBelow("CACHE"))
            files[name] = TempFolder::ReadFile(fs::path(WorkDir()) / "CACHE" / name);
        return files;
    }
    // Where the cache keeps a test PKI certificate or list, relative to "CACHE/".
    std::string CertPlace(const std::string& file) {
        // The path is asked of the store itself, so tests using it prove that the right bytes lie
        // where the store looks for them, not how the name is formed. WorkDir() is joined to
        // "CACHE" without a separator and so has to end with one.
        CCryptCertificate certificate;
        certificate.LoadFromText(Read(file));
        return fs::relative(store->CertificateFile(&certificate), WorkDir() + "CACHE").string();
    }
    std::string CrlPlace(const std::string& file) { return CrlPlaceOf(Read(file)); }
    // Takes the bytes instead of a file name, for lists a test makes on the fly.
    std::string CrlPlaceOf(const std::string& der) {
        CCryptCrl crl;
        crl.LoadFromText(der);
        return fs::relative(store->CrlFile(&crl), WorkDir() + "CACHE").string();
    }
    // The root and its list, as a first refresh leaves them.
    void SeedRoot() {
        // The root goes first because its list is accepted only under a trusted certificate.
        // Clearing the report lets a test count its own steps from zero, but the server's request
        // counts and the operator's one question remain. A failed ASSERT here leaves only this
        // helper, and the calling test goes on.
        ASSERT_TRUE(store->InstallRootCertsFromUrls(Url("/crt/root_a.crt")));
        ASSERT_TRUE(store->InstallCrlsFromUrls(Url("/crl/root_a.crl")));
        store->Report().Clear();
    }

    // The store holds a pointer to the operator. Members are destroyed in reverse order, so with
    // the store declared last the operator and the server outlive it.
    ScriptedOperator person;
    AddressServer server;
    std::unique_ptr<CQRBRefreshStore> store;
};

// Walks one list through each kind of entry: an address answering 404, two blank entries that are
// passed over, an empty body, then a good body that is returned.
TEST_F(SettingsRefresh, DownloadTakesTheFirstBodyOfTheListAndLogsEachFailedAddress) {
    server.Set("/crt/empty.crt", "");
    // The log names the address after the host mapping, so the expected text is built with the
    // server's real port.
    const std::string mapped = "http://127.0.0.1:" + std::to_string(server.Port());
    EXPECT_EQ(store->DownloadUrlList(Url("/crt/gone.crt") + " , ," + Url("/crt/empty.crt") + "," + Url("/crt/ca1.crt") +
                                     "," + Url("/crt/root_a.crt")),
              Read("ca1.crt"));
    EXPECT_EQ(server.Count("/crt/root_a.crt"), 0);  // the first body ends the list
    const std::string log = U(LogText());
    EXPECT_NE(log.find("Ошибка при обращении на URL [" + mapped + "/crt/gone.crt]: ["), std::string::npos) << log;
    EXPECT_NE(log.find("Пустой ответ с адреса [" + mapped + "/crt/empty.crt]"), std::string::npos) << log;
    // Checks the requests that failed as well as the one that succeeded. A request without the
    // header makes at() throw, which fails the test too.
    for (const auto& request : server.Requests())
        EXPECT_EQ(request.headers.at("user-agent"),
                  "Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                  "Chrome/70.0.3538.67 Safari/537.36");
    // An empty string is the result both when no address delivers and when the list names none;
    // the log is where the difference shows.
    EXPECT_EQ(store->DownloadUrlList(Url("/crt/gone.crt")), "");
    EXPECT_EQ(store->DownloadUrlList(""), "");
}

// The order of the calls matters: the root has to be in the cache before its list, and before the
// bundle whose list is signed by ca1, a certificate under that root.
TEST_F(SettingsRefresh, RootsBundleAndListsLandInTheCacheUnderTheirNames) {
    EXPECT_TRUE(store->InstallRootCertsFromUrls(Url("/crt/root_a.crt")));
    EXPECT_TRUE(store->InstallCrlsFromUrls(Url("/crl/root_a.crl")));
    EXPECT_TRUE(store->InstallCertListsFromUrls(Url("/p7b/cross.p7b")));

    const auto files = CacheFiles();
    // The whole map is compared, so a stray file fails the test just as a missing one does. The
    // list of ca1 can only come from the bundle here, since its own address is not fetched.
    const std::map<std::string, std::string> expected = {
        {CertPlace("root_a.crt"), Read("root_a.crt")},   {CertPlace("ca1.crt"), Read("ca1.crt")},
        {CertPlace("cross_x_by_y.crt"), Read("cross_x_by_y.crt")}, {CrlPlace("root_a.crl"), Read("root_a.crl")},
        {CrlPlace("ca1_current.crl"), Read("ca1_current.crl")},
    };
    EXPECT_EQ(files, expected);

    const auto& steps = store->Report().Steps();
    ASSERT_EQ(steps.size(), 3u);
    // One step per address: the root, its list, then the bundle with two certificates and one
    // list.
    const int written[] = {1, 1, 3};
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].Name);
        EXPECT_TRUE(steps[i].Succeeded) << U(steps[i].Error);
        EXPECT_EQ(steps[i].Written, written[i]);
    }
    EXPECT_EQ(store->Report().FailureCount(), 0);
}

// SeedRoot cleared the report, so the two steps counted below belong to the repeated calls. A step
// can succeed with 0 written files, which is how a refresh without news looks.
TEST_F(SettingsRefresh, WhatTheCacheHoldsAlreadyIsNotWrittenAgainAndStillSucceeds) {
    SeedRoot();
    const auto before = CacheFiles();
    EXPECT_TRUE(store->InstallRootCertsFromUrls(Url("/crt/root_a.crt")));
    EXPECT_TRUE(store->InstallCrlsFromUrls(Url("/crl/root_a.crl")));
    EXPECT_EQ(CacheFiles(), before);
    ASSERT_EQ(store->Report().Steps().size(), 2u);
    EXPECT_EQ(store->Report().FailureCount(), 0);
    EXPECT_EQ(store->Report().Written(), 0);
}

// None of these strings holds an address once blanks and commas are taken away. No step is
// recorded, and with nothing attempted the call counts as a success.
TEST_F(SettingsRefresh, EmptyListsInstallNothingAndSucceed) {
    for (const char* list : {"", " , ,", "\t"}) {
        SCOPED_TRACE(list);
        EXPECT_TRUE(store->InstallRootCertsFromUrls(list));
        EXPECT_TRUE(store->InstallCrlsFromUrls(list));
        EXPECT_TRUE(store->InstallCertListsFromUrls(list));
    }
    EXPECT_TRUE(store->Report().Steps().empty());
    EXPECT_TRUE(CacheFiles().empty());
}

// Each failing address is a step of its own, named, with its reason; the good
// address after it is still installed, the call reports failure, and the cache
// keeps everything it had.
TEST_F(SettingsRefresh, EachFailingAddressIsReportedByNameAndDamagesNothing) {
    // Selects which of the three install calls gets the address list, since each reads the body as
    // something different.
    enum Entry { Roots, Crls, Bundles };
    struct Case {
        const char* name;
        Entry entry;
        const char* path;
        std::string body;   // none: not served (404)
        const char* error;  // start of the step's error (UTF-8)
        std::string good;   // the good address after the bad one
        std::vector<std::string> goodFiles;  // what the good address adds
    };
    const std::string junk = "<html>certificate moved</html>";
    const Case cases[] = {
        {.name = "not found", .entry = Roots, .path = "/crt/gone.crt", .body = "", .error = "Ошибка при обращении на URL [http://127.0.0.1:",
         .good = "/crt/ca1.crt", .goodFiles = {"ca1.crt"}},
        {.name = "silent server", .entry = Crls, .path = "/crl/silent.crl", .body = AddressServer::kSilent,
         .error = "Ошибка при обращении на URL [http://127.0.0.1:", .good = "/crl/ca1.crl", .goodFiles = {"ca1_current.crl"}},
        {.name = "empty body", .entry = Roots, .path = "/crt/empty.crt", .body = "", .error = "Пустой ответ с адреса [",
         .good = "/crt/ca1.crt", .goodFiles = {"ca1.crt"}},
        {.name = "not a certificate", .entry = Roots, .path = "/crt/junk.crt", .body = junk,
         .error = "Ошибка при импорте сертификата: [", .good = "/crt/ca1.crt", .goodFiles = {"ca1.crt"}},
        {.name = "not a list", .entry = Crls, .path = "/crl/junk.crl", .body = junk,
         .error = "Ошибка при импорте списка отозванных сертификатов: [", .good = "/crl/ca1.crl",
         .goodFiles = {"ca1_current.crl"}},
        {.name = "forged list", .entry = Crls, .path = "/crl/evil_root.crl", .body = Read("forged/evil_root.crl"),
         .error = "Ошибка при импорте списка отозванных сертификатов: [Список отозванных сертификатов [Test Root A] "
                  "не подписан доверенным сертификатом",
         .good = "/crl/ca1.crl", .goodFiles = {"ca1_current.crl"}},
        {.name = "list of an issuer nobody trusts", .entry = Crls, .path = "/crl/cross_y.crl",
         .body = Read("chain/cross_y.crl"), .error = "Ошибка при импорте списка отозванных сертификатов: [",
         .good = "/crl/ca1.crl", .goodFiles = {"ca1_current.crl"}},
        {.name = "not a bundle", .entry = Bundles, .path = "/p7b/junk.p7b", .body = junk,
         .error = "Ошибка при импорте списка сертификатов: [", .good = "/p7b/cross.p7b",
         .goodFiles = {"ca1.crt", "cross_x_by_y.crt"}},
    };
    // Each case starts from a new store and a seeded root, so the files added by one case cannot
    // hide a failure in the next. The server is kept, and with it the bodies set earlier.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewStore();
        SeedRoot();
        // ca1 is cached for the cases whose good address is its list.
        if (c.good == "/crl/ca1.crl") {
            // A list of ca1 is accepted only when ca1 itself is in the cache to verify it. This
            // runs before the snapshot, so the expected difference is the list alone, and it adds
            // no step to the report, as the count of two below shows.
            ASSERT_TRUE(store->InstallCertificateFile(testpki::Path("ca1.crt"), false));
        }
        // The path, not the empty body, separates two cases that look alike: "/crt/gone.crt" is
        // left unset and answers 404, while "/crt/empty.crt" is set to an empty body and answers
        // with nothing in it.
        if (c.path != std::string("/crt/gone.crt")) server.Set(c.path, c.body);
        const auto before = CacheFiles();

        // The bad address stands first, so the good one is reached only if the call carries on
        // after a failure. The blank after the comma also has to be trimmed, or the second step's
        // name would not match.
        const std::string list = Url(c.path) + ", " + Url(c.good);
        bool result = true;
        switch (c.entry) {
            case Roots: result = store->InstallRootCertsFromUrls(list); break;
            case Crls: result = store->InstallCrlsFromUrls(list); break;
            case Bundles: result = store->InstallCertListsFromUrls(list); break;
        }
        // One failed address is enough for the whole call to return false, although the other one
        // was installed.
        EXPECT_FALSE(result);

        const auto& steps = store->Report().Steps();
        ASSERT_EQ(steps.size(), 2u);
        EXPECT_EQ(steps[0].Name, Url(c.path));
        EXPECT_FALSE(steps[0].Succeeded);
        EXPECT_EQ(steps[0].Written, 0);
        // A prefix comparison: rfind from position 0 finds the text only at the very start. What
        // follows it, such as the port and the detailed reason, varies and is left unchecked.
        EXPECT_EQ(U(steps[0].Error).rfind(c.error, 0), 0u) << U(steps[0].Error);
        EXPECT_EQ(steps[1].Name, Url(c.good));
        EXPECT_TRUE(steps[1].Succeeded) << U(steps[1].Error);
        EXPECT_NE(U(store->Report().FailureText()).find(Url(c.path)), std::string::npos);

        auto expected = before;
        for (const std::string& file : c.goodFiles) {
            // The extension decides which parser works out the place: a list goes through
            // CrlPlace, a certificate through CertPlace.
            const bool isList = fs::path(file).extension() == ".crl";
            expected[isList ? CrlPlace(file) : CertPlace(file)] = Read(file);
        }
        // The good bundle also carries a list, which the case's goodFiles do not name.
        if (c.entry == Bundles) expected[CrlPlace("ca1_current.crl")] = Read("ca1_current.crl");
        EXPECT_EQ(CacheFiles(), expected);
    }
}

// The same address installs without trouble under the normal limit, so the refusal can only come
// from the cap. It is reported like a failed download, and no part of the body reaches the cache.
TEST_F(SettingsRefresh, ABodyBeyondTheSizeCapIsRefusedByName) {
    SeedRoot();
    const auto before = CacheFiles();
    store->MaxResponseSize = 200;  // below any certificate of the test PKI
    EXPECT_FALSE(store->InstallRootCertsFromUrls(Url("/crt/ca1.crt")));
    ASSERT_EQ(store->Report().Steps().size(), 1u);
    EXPECT_EQ(store->Report().Steps()[0].Name, Url("/crt/ca1.crt"));
    EXPECT_EQ(U(store->Report().Steps()[0].Error).rfind("Ошибка при обращении на URL [", 0), 0u);
    EXPECT_EQ(CacheFiles(), before);
}

TEST_F(SettingsRefresh, AListWithoutNextUpdateIsNamedAfterItsPublication) {
    ASSERT_TRUE(store->InstallRootCertsFromUrls(Url("/crt/root_a.crt")));
    // Published on 02.01.2030 at 03:04:05, which has to turn into the file name
    // "20300102030405.crl".
    const std::string undated = refreshtest::MakeUndatedCrl("root_a", testpki::Utc(2030, 1, 2, 3, 4, 5));
    // An empty string means the list could not be made; stopping here keeps that apart from a
    // failure of the store.
    ASSERT_FALSE(undated.empty());
    server.Set("/crl/undated.crl", undated);
    EXPECT_TRUE(store->InstallCrlsFromUrls(Url("/crl/undated.crl")));
    // Only the folder is taken from the store. The file name is spelled out, so the naming rule
    // itself is checked here, unlike in the tests that rely on CrlPlace alone.
    const std::string place = fs::path(CrlPlaceOf(undated)).parent_path() / "20300102030405.crl";
    const auto files = CacheFiles();
    ASSERT_TRUE(files.count(place)) << place;
    EXPECT_EQ(files.at(place), undated);
    // A later one replaces it; the same one again is not written.
    const std::string later = refreshtest::MakeUndatedCrl("root_a", testpki::Utc(2030, 2, 1));
    // The same address now serves a list published on 01.02.2030 at midnight, hence
    // "20300201000000.crl" in the same folder. The first call writes it, the second finds it
    // there.
    server.Set("/crl/undated.crl", later);
    EXPECT_TRUE(store->InstallCrlsFromUrls(Url("/crl/undated.crl")));
    EXPECT_TRUE(store->InstallCrlsFromUrls(Url("/crl/undated.crl")));
    const std::string laterPlace = fs::path(place).parent_path() / "20300201000000.crl";
    const auto after = CacheFiles();
    // The older list has to be gone: the two have different file names, so writing the new one
    // would not overwrite the old.
    EXPECT_EQ(after.count(place), 0u);
    ASSERT_TRUE(after.count(laterPlace));
    EXPECT_EQ(after.at(laterPlace), later);
    EXPECT_EQ(store->Report().Written(), 3);  // the root, then one list each time it was new
}

// Covers a cache that holds good certificates, an unreadable file and addresses that do not
// answer: the refresh has to get through all of them and report the bad ones one by one.
TEST_F(SettingsRefresh, RefreshOfAllListsTakesEachDistinctAddressListOnceAndNamesItsFailures) {
    SeedRoot();
    for (const char* name : {"ca1.crt", "signer.crt", "signer_revoked.crt", "signer_expired.crt"})
        ASSERT_TRUE(store->InstallCertificateFile(testpki::Path(name), false)) << name;
    // A cached file that is not a certificate.
    const std::string broken = fs::path(WorkDir()) / "CACHE" / "crt" / "broken" / "broken.crt";
    // Placed straight into the cache folder, past the store, as an install would refuse it. The
    // refresh reports it under its file path, since it has no address to go by.
    TempFolder::WriteFile(broken, "not a certificate");
    // The root's list is cached already; ca1's is new.
    store->RefreshAllCrls();

    // ca1's list is named by two distinct address lists (the plain certificates
    // share one, the signer has its own with mirrors): once per list.
    EXPECT_EQ(server.Count("/crl/root_a.crl"), 2);  // the seeding, then once for ca1
    // Two requests but one written file: the second fetch brings a list the cache holds by then,
    // which is why Written() is 1 below.
    EXPECT_EQ(server.Count("/crl/ca1.crl"), 2);
    // The server has nothing at either mirror, so both turn into failed steps even though the list
    // itself arrived from the main address.
    EXPECT_EQ(server.Count("/crl/ca1-2.crl"), 1);
    EXPECT_EQ(server.Count("/crl/ca1-mirror.crl"), 1);
    const auto files = CacheFiles();
    EXPECT_TRUE(files.count(CrlPlace("ca1_current.crl")));

    const CRefreshReport& report = store->Report();
    std::set<std::string> failed;
    for (const auto& step : report.Steps())
        if (!step.Succeeded) failed.insert(step.Name);
    // The set mixes a file path with two addresses: a step is named after whatever it worked on.
    // Using a set leaves the order of the steps open.
    const std::set<std::string> expectedFailures = {broken, Url("/crl/ca1-2.crl"), Url("/crl/ca1-mirror.crl")};
    EXPECT_EQ(failed, expectedFailures);
    EXPECT_EQ(report.Written(), 1);
    const std::string summary = U(report.CrlRefreshSummary());
    // At least one file was written, so the summary opens with the update line and puts the
    // failures under their own heading.
    EXPECT_EQ(summary.rfind("Списки отозванных обновлены\r\nНе удалось обновить:\r\n", 0), 0u) << summary;
    for (const std::string& name : expectedFailures) EXPECT_NE(summary.find(name), std::string::npos) << name;

    // Nothing new the second time: no claim of an update, the failures again.
    store->Report().Clear();
    // With the report cleared first, Written() counts this run alone; otherwise the 1 from the
    // first run would still stand and the summary would claim an update.
    store->RefreshAllCrls();
    EXPECT_EQ(store->Report().Written(), 0);
    const std::string second = U(store->Report().CrlRefreshSummary());
    EXPECT_EQ(second.rfind("Новых списков отозванных нет\r\nНе удалось обновить:\r\n", 0), 0u) << second;
    EXPECT_EQ(second.find("обновлены"), std::string::npos);
}

// The signer with the unanswered mirrors is left out, so each address asked for is served. The
// summary is compared whole, to show that no failure heading follows.
TEST_F(SettingsRefresh, AnUpdateWithNothingFailingSaysSoAlone) {
    SeedRoot();
    for (const char* name : {"ca1.crt", "signer_revoked.crt"})
        ASSERT_TRUE(store->InstallCertificateFile(testpki::Path(name), false)) << name;
    store->RefreshAllCrls();
    EXPECT_EQ(U(store->Report().CrlRefreshSummary()), "Списки отозванных обновлены");
}

// ---- new roots: the operator's word ---------------------------------------------------

// The root address answered with a look-alike of a listed root (the same serial
// number and name, another key) and its list at the list address: the operator
// sees its fields and thumbprints; "No" leaves the cache as it was and a
// document signed under the look-alike is not authentic; "Yes" installs it
// (and the look-alike's documents then pass: the question is what guards).
TEST_F(SettingsRefresh, ALookAlikeRootIsInstalledOnlyWhenTheOperatorSaysYes) {
    const std::string lookalike = "forged/lookalike_root_a.crt";
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        // A new store for each answer, so that the "No" of the first round cannot settle the
        // second.
        NewStore();
        // SetUp names this root only in KorvelRoots. Number and name fit the genuine root and the
        // look-alike equally, so this entry cannot tell the two apart.
        C()->LurnRoots.AddValue("01", Variant(std::string("Test Root A")));
        server.Set("/crt/root_a.crt", Read(lookalike));
        server.Set("/crl/root_a.crl", Read("forged/evil_root.crl"));
        person.answer = yes;
        person.asked.clear();
        const auto before = CacheFiles();

        // A root that is turned down counts as a failed step, so the result of the call follows
        // the answer.
        EXPECT_EQ(store->InstallRootCertsFromUrls(Url("/crt/root_a.crt")), yes);
        ASSERT_EQ(person.asked.size(), 1u);
        const RRootCandidate& shown = person.asked[0];
        EXPECT_EQ(U(shown.Name), "Test Root A");
        EXPECT_EQ(U(shown.Fields.subject), "C=RU, O=Test PKI, CN=Test Root A");
        EXPECT_EQ(U(shown.Fields.issuer), "C=RU, O=Test PKI, CN=Test Root A");
        EXPECT_EQ(shown.Fields.serial, "01");
        EXPECT_EQ(shown.Fields.notBefore, "01.01.2020 00:00:00");
        EXPECT_EQ(shown.Fields.notAfter, "01.01.2040 00:00:00");
        EXPECT_EQ(shown.Fields.sha1, Sha1Of(lookalike));
        EXPECT_EQ(shown.Fields.sha256, Sha256Of(lookalike));
        // Name, subject, issuer and serial number say nothing against the look-alike; the
        // thumbprint is the field that gives it away.
        EXPECT_NE(shown.Fields.sha1, Sha1Of("root_a.crt"));
        // The list is signed with the look-alike's key. It gets in only if that root did, so a
        // "No" keeps out both.
        const bool listInstalled = store->InstallCrlsFromUrls(Url("/crl/root_a.crl"));
        EXPECT_EQ(listInstalled, yes);
        // The same root in the bundle: one answer per refresh, no second question.
        server.Set("/p7b/cross.p7b", refreshtest::MakeBundle({lookalike}, {}));
        // After "Yes" the root is already held and the bundle succeeds. After "No" the refusal is
        // remembered, so the bundle step fails without asking again.
        EXPECT_EQ(store->InstallCertListsFromUrls(Url("/p7b/cross.p7b")), yes);
        EXPECT_EQ(person.asked.size(), 1u);

        const std::string skipped = "Корневой сертификат [Test Root A] не установлен: установка не подтверждена "
                                    "(отпечаток SHA-1 " + Sha1Of(lookalike) + ")";
        const std::string failures = U(store->Report().FailureText());
        const std::string log = U(LogText());
        auto record = NewRecord();
        if (yes) {
            EXPECT_EQ(CacheFiles().count(CertPlace(lookalike)), 1u);
            EXPECT_EQ(failures, "");
            EXPECT_NE(log.find("Установка корневого сертификата [Test Root A] подтверждена оператором (отпечаток "
                               "SHA-1 " + Sha1Of(lookalike) + ")"), std::string::npos) << log;
            EXPECT_EQ(CheckFromCache("forged/sig_evil_official.p7s", record.get()), 15)
                << U(record->Diag().GetMessage());
        } else {
            EXPECT_EQ(CacheFiles(), before);
            const auto& steps = store->Report().Steps();
            ASSERT_EQ(steps.size(), 3u);
            // Steps 0 and 2 are the root address and the bundle, which share the same refusal
            // text. Step 1 is the list, which fails for a reason of its own.
            for (size_t i : {0u, 2u}) {
                EXPECT_FALSE(steps[i].Succeeded);
                EXPECT_EQ(steps[i].Written, 0);
                EXPECT_EQ(U(steps[i].Error), skipped);
            }
            EXPECT_EQ(failures.rfind(Url("/crt/root_a.crt") + ": " + skipped + "\r\n", 0), 0u) << failures;
            EXPECT_NE(log.find(skipped), std::string::npos) << log;
            // The same signature that gives 15 after "Yes" must not do so here, which ties the
            // operator's answer to the verdict on a document.
            EXPECT_NE(CheckFromCache("forged/sig_evil_official.p7s", record.get()), 15);
            EXPECT_NE(record->GetMainResult(), 1);
        }
    }
}

// The genuine root is a new root like any other: it is installed after the
// operator's "Yes", asked about once. A look-alike fetched later is a root the
// cache does not hold: "No" keeps it out, and the genuine root stays the only
// claimant of its line.
TEST_F(SettingsRefresh, TheGenuineRootInstallsAfterYesAndALookAlikeLaterIsKeptOut) {
    C()->LurnRoots.AddValue("01", Variant(std::string("Test Root A")));
    EXPECT_TRUE(store->InstallRootCertsFromUrls(Url("/crt/root_a.crt")));
    EXPECT_TRUE(store->InstallCrlsFromUrls(Url("/crl/root_a.crl")));
    ASSERT_EQ(person.asked.size(), 1u);
    EXPECT_EQ(person.asked[0].Fields.sha1, Sha1Of("root_a.crt"));
    // If the root were missing, at() would throw and fail the test, so this checks presence and
    // content together.
    EXPECT_EQ(CacheFiles().at(CertPlace("root_a.crt")), Read("root_a.crt"));
    // Held already: no question, nothing written, still a success.
    EXPECT_TRUE(store->InstallRootCertsFromUrls(Url("/crt/root_a.crt")));
    EXPECT_EQ(person.asked.size(), 1u);
    // The root and its list; the repeated root call added a successful step but no file.
    EXPECT_EQ(store->Report().Written(), 2);

    // The address, name and serial number are those of the root already installed, and still a
    // question has to come: a root counts as known by the certificate itself.
    server.Set("/crt/root_a.crt", Read("forged/lookalike_root_a.crt"));
    person.answer = false;
    const auto before = CacheFiles();
    EXPECT_FALSE(store->InstallRootCertsFromUrls(Url("/crt/root_a.crt")));
    ASSERT_EQ(person.asked.size(), 2u);
    EXPECT_EQ(person.asked[1].Fields.sha1, Sha1Of("forged/lookalike_root_a.crt"));
    EXPECT_EQ(CacheFiles(), before);
    auto record = NewRecord();
    // The refused look-alike left no trace that could disturb the genuine chain, so a document
    // signed under the real root still passes.
    EXPECT_EQ(CheckFromCache("sig_official.p7s", record.get()), 15) << U(record->Diag().GetMessage());
}

// A thumbprint key of a root section is the operator's word already: that root
// installs with no question; a key naming another thumbprint pins nothing.
TEST_F(SettingsRefresh, ARootPinnedByItsThumbprintKeyInstallsWithoutAQuestion) {
    const std::string genuine = Sha1Of("root_a.crt");
    std::string lower = genuine;
    // The cast keeps tolower within its allowed range, as a plain char may be negative.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    struct Pin {
        const char* name;
        // A pointer to member, so one loop can put the key into a different root section of the
        // settings for each case.
        CVarArray CQRBAppConfig::*section;
        std::string key;
        // Serves as the expected outcome throughout: the result of the call, whether the file is
        // there, whether the log names the pin and, reversed, whether a question was asked.
        bool pinned;
    };
    const Pin pins[] = {
        {"authority roots", &CQRBAppConfig::LurnRoots, "@" + genuine, true},
        {"certification centre roots", &CQRBAppConfig::KorvelRoots, "@" + genuine, true},
        {"special roots", &CQRBAppConfig::LurnSpecRoots, "@" + genuine, true},
        {"lower-case digits", &CQRBAppConfig::KorvelRoots, "@" + lower, true},
        {"another root's thumbprint", &CQRBAppConfig::LurnRoots, "@" + Sha1Of("forged/lookalike_root_a.crt"), false},
        {"thumbprint without its mark", &CQRBAppConfig::LurnRoots, genuine, false},
    };
    for (const Pin& pin : pins) {
        SCOPED_TRACE(pin.name);
        NewStore();
        (C()->*pin.section).AddValue(pin.key, Variant(std::string("Test Root A")));
        // With the operator set to "No", a root that gets installed can only owe it to the pin.
        person.answer = false;
        person.asked.clear();
        EXPECT_EQ(store->InstallRootCertsFromUrls(Url("/crt/root_a.crt")), pin.pinned);
        EXPECT_EQ(person.asked.size(), pin.pinned ? 0u : 1u);
        EXPECT_EQ(CacheFiles().count(CertPlace("root_a.crt")), pin.pinned ? 1u : 0u);
        const std::string log = U(LogText());
        EXPECT_EQ(log.find("Корневой сертификат [Test Root A] указан отпечатком в настройках (отпечаток SHA-1 " +
                           genuine + ")") != std::string::npos,
                  pin.pinned)
            << log;
        (C()->*pin.section).Clear();
    }
}

// With nobody to answer, a new root is never installed, from the root address
// nor from a bundle; the bundle's other certificates and lists install as
// before, and both steps fail naming the skipped root.
TEST_F(SettingsRefresh, WithNobodyToAnswerANewRootIsSkippedByName) {
    // Without an operator the reason reads differently from a "No" given by one: nobody could
    // confirm, rather than not confirmed.
    store->SetRootConfirmation(nullptr);
    // The root and ca1 share a bundle, to show that skipping one object does not hold back the
    // others.
    server.Set("/p7b/roots.p7b", refreshtest::MakeBundle({"root_a.crt", "ca1.crt"}, {}));
    EXPECT_FALSE(store->InstallRootCertsFromUrls(Url("/crt/root_a.crt")));
    EXPECT_FALSE(store->InstallCertListsFromUrls(Url("/p7b/roots.p7b")));
    EXPECT_TRUE(person.asked.empty());
    const std::map<std::string, std::string> expected = {{CertPlace("ca1.crt"), Read("ca1.crt")}};
    EXPECT_EQ(CacheFiles(), expected);
    const std::string skipped = "Корневой сертификат [Test Root A] не установлен: некому подтвердить установку "
                                "(отпечаток SHA-1 " + Sha1Of("root_a.crt") + ")";
    const auto& steps = store->Report().Steps();
    ASSERT_EQ(steps.size(), 2u);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        EXPECT_FALSE(step.Succeeded);
        EXPECT_EQ(U(step.Error), skipped);
    }
    // A failed step may still have written files: ca1 came in while the root beside it was
    // skipped. Code reading the report must not take a failure to mean that nothing changed.
    EXPECT_EQ(steps[1].Written, 1);
    // One "name: error" entry per failed step, in step order, with a line break between entries
    // and none after the last.
    EXPECT_EQ(U(store->Report().FailureText()),
              Url("/crt/root_a.crt") + ": " + skipped + "\r\n" + Url("/p7b/roots.p7b") + ": " + skipped);
}

TEST(SettingsRefreshRootQuestion, ShowsTheThumbprintsFirstThenTheFieldsAndTheAdvice) {
    RRootCandidate root;
    root.Name = "Test Root A";
    // Filled by position: subject, issuer, serial number, validity start and end, SHA-1, SHA-256.
    // The thumbprints have their real lengths, 40 and 64 digits, and different letters, so
    // swapping them would show.
    root.Fields = {"C=RU, CN=Test Root A", "C=RU, CN=Issuer", "01", "01.01.2020 00:00:00", "01.01.2040 00:00:00",
                   std::string(40, 'A'), std::string(64, 'B')};
    EXPECT_EQ(U(RootQuestionCaption()), "Установка корневого сертификата");
    EXPECT_EQ(U(RootQuestionText(root)),
              "Получен корневой сертификат, которого нет в хранилище сертификатов:\r\n\r\n"
              "Отпечаток SHA-1: " + std::string(40, 'A') + "\r\n"
              "Отпечаток SHA-256: " + std::string(64, 'B') + "\r\n\r\n"
              "Кому выдан: C=RU, CN=Test Root A\r\n"
              "Кем выдан: C=RU, CN=Issuer\r\n"
              "Серийный номер: 01\r\n"
              "Действителен: с 01.01.2020 00:00:00 по 01.01.2040 00:00:00 (UTC)\r\n\r\n"
              "Сверьте отпечаток с отпечатком, который опубликовал удостоверяющий центр. Документы, подписанные под "
              "этим сертификатом, будут признаваться подлинными. Если отпечатки не совпадают, не устанавливайте "
              "сертификат.\r\n\r\n"
              "Установить корневой сертификат?");
    // The paragraphs the box shows are the same text.
    const RRootQuestion q = RootQuestionParagraphs(root);
    // A blank line joins the four paragraphs into exactly the full text. A change to one of the
    // two functions alone breaks this.
    EXPECT_EQ(q.Lead + "\r\n\r\n" + q.Thumbprints + "\r\n\r\n" + q.Certificate + "\r\n\r\n" + q.Advice,
              RootQuestionText(root));
    EXPECT_EQ(U(q.Thumbprints), "Отпечаток SHA-1: " + std::string(40, 'A') + "\r\nОтпечаток SHA-256: " +
                                    std::string(64, 'B'));
}

// A look-alike root names itself with what the question would show: a line
// break and a "thumbprint" line with the genuine root's value, then blank lines
// to push the real ones off the screen; markup; ESC; NUL; a name too long to
// read. The real thumbprints stay on the first lines, every field on its one
// line, each name escaped and at most 200 characters.
TEST(SettingsRefreshRootQuestion, ANameNeitherMovesNorForgesTheThumbprints) {
    // The forged value is made of 'C', the real one below of 'A', so the checks can tell which of
    // them stands on the thumbprint line.
    const std::string genuine = W("Отпечаток SHA-1: ") + std::string(40, 'C');
    struct Case {
        const char* name;
        // A std::string because one case holds a NUL: its length of 6 is given explicitly, as the
        // literal would otherwise end at "CN=a". In the escape case the literal is split before
        // "b", or the compiler would read that letter as part of the hex number.
        std::string subject;   // 1251, as the certificate gives it
        std::string expected;  // what the question shows (UTF-8)
    };
    const std::string blank80 = [] {
        std::string s;
        for (int i = 0; i < 80; ++i) s += "\r\n";
        return s;
    }();
    // The shown form of the same 80 line breaks: each becomes four visible characters, so none can
    // move the text below it.
    const std::string shownBlank = [] {
        std::string s;
        for (int i = 0; i < 80; ++i) s += "\\r\\n";
        return s;
    }();
    // Escaped, this is 14 + 4 + 17 + 40 + 320 = 395 characters. The expected value keeps 199 and
    // adds the ellipsis. The cut leaves 199 - 75 = 124 characters of breaks, exactly 31 of them,
    // so the plain substr splits no escape. It works on the 1251 form, where a character is one
    // byte.
    const std::string forgedShown = "CN=Test Root A\\r\\nОтпечаток SHA-1: " + std::string(40, 'C') + shownBlank;
    // The last three cases pin the limit. 3 + 197 = 200 characters stay whole; 201 are cut to 199
    // plus the ellipsis. With 197 characters and two ESC, each shown as four, the text would be
    // 205 long; even one escape would end at 201, so both are dropped whole and 198 characters
    // remain.
    const Case cases[] = {
        {"forged thumbprint line", "CN=Test Root A\r\n" + genuine + blank80,
         U(W(forgedShown.c_str()).substr(0, 199)) + "\u2026"},
        {"markup", W("CN=<b><font color=green size=6>Документ прошёл проверку подлинности</font></b><!--"),
         "CN=<b><font color=green size=6>Документ прошёл проверку подлинности</font></b><!--"},
        {"terminal escapes", "CN=a\x1B[2J\x1B]0;title\x07" "b", "CN=a\\x1B[2J\\x1B]0;title\\x07b"},
        {"NUL", std::string("CN=a\0b", 6), "CN=a\\x00b"},
        {"exactly 200", "CN=" + std::string(197, 'x'), "CN=" + std::string(197, 'x')},
        {"201", "CN=" + std::string(198, 'x'), "CN=" + std::string(196, 'x') + "\u2026"},
        {"an escape never cut", "CN=" + std::string(194, 'x') + "\x1B\x1B", "CN=" + std::string(194, 'x') + "\u2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RRootCandidate root;
        root.Name = c.subject;
        // The hostile name stands as subject and as issuer, since a self-signed root controls both
        // lines.
        root.Fields = {c.subject, c.subject, "01", "01.01.2020 00:00:00", "01.01.2040 00:00:00", std::string(40, 'A'),
                       std::string(64, 'B')};
        const std::string text = U(RootQuestionText(root));
        std::vector<std::string> lines;
        // Splits at each CR LF; the piece after the last break ends the loop. Blank lines are kept
        // as empty entries, so the fixed indexes below hold.
        for (size_t at = 0;;) {
            const size_t end = text.find("\r\n", at);
            lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
            if (end == std::string::npos) break;
            at = end + 2;
        }
        // Lead, blank, two thumbprints, blank, four certificate fields, blank, advice, blank,
        // question: 13 lines. A single line break let through from the name would raise the count.
        ASSERT_EQ(lines.size(), 13u) << text;
        EXPECT_EQ(lines[2], "Отпечаток SHA-1: " + std::string(40, 'A'));
        EXPECT_EQ(lines[3], "Отпечаток SHA-256: " + std::string(64, 'B'));
        EXPECT_EQ(lines[5], "Кому выдан: " + c.expected);
        EXPECT_EQ(lines[6], "Кем выдан: " + c.expected);
        // Measured in the 1251 form, because in UTF-8 a Cyrillic letter takes two bytes and the
        // size would no longer count characters.
        EXPECT_LE(W(c.expected.c_str()).size(), 200u);
        // Apart from the text's own line breaks no control character may remain. The cast matters:
        // UTF-8 bytes above 0x7F can be negative as plain char and would be counted as control
        // characters.
        EXPECT_EQ(std::count_if(text.begin(), text.end(),
                                [](char ch) { return static_cast<unsigned char>(ch) < 0x20 && ch != '\r' && ch != '\n'; }),
                  0);
    }
}

// ---- the bundle store ----------------------------------------------------------------

TEST(SettingsRefreshPkcs7Store, OpensBundlesAndRefusesWhatIsNone) {
    // ca1 is put before the root on purpose: the certificates have to come out in the bundle's
    // order, not sorted by issuer.
    const std::string bundle = refreshtest::MakeBundle({"ca1.crt", "root_a.crt"}, {"ca1_current.crl"});
    struct Case {
        const char* name;
        std::string data;
        std::vector<std::string> certificates;  // test PKI files, in order
        int crls;
        uint32_t error;  // 0: opens
    };
    // The error tells the kinds of bad input apart: a well-formed message that is not signed data
    // gives an unexpected type, a bare certificate or plain text a bad tag, and a bundle cut to 40
    // bytes an early end of data, since its header promises more than follows.
    const Case cases[] = {
        {.name = "bundle", .data = bundle, .certificates = {"ca1.crt", "root_a.crt"}, .crls = 1, .error = 0},
        {.name = "certificates only", .data = Read("certs_only.p7s"), .certificates = {"signer.crt"}, .crls = 0,
         .error = 0},
        {.name = "not signed data", .data = Read("data_only.p7s"), .certificates = {}, .crls = 0,
         .error = platform::crypt::kCryptEUnexpectedMsgType},
        {.name = "a certificate", .data = Read("ca1.crt"), .certificates = {}, .crls = 0,
         .error = platform::crypt::kCryptEAsn1BadTag},
        {.name = "text", .data = "hello", .certificates = {}, .crls = 0, .error = platform::crypt::kCryptEAsn1BadTag},
        {.name = "cut short", .data = bundle.substr(0, 40), .certificates = {}, .crls = 0,
         .error = platform::crypt::kCryptEAsn1Eod},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, so the check for a missing context after a failed open cannot
        // be met or spoiled by an earlier bundle.
        CCryptPkcs7Store store;
        if (c.error != 0) {
            try {
                store.OpenFromBlob(c.data);
                ADD_FAILURE() << "opened";
            } catch (const platform::EOSError& e) {
                // The code is compared, not just the fact of a failure. An exception of another
                // type is not caught here and fails the test.
                EXPECT_EQ(e.ErrorCode(), c.error);
            }
            EXPECT_FALSE(store.HasContext());
            continue;
        }
        store.OpenFromBlob(c.data);
        CCryptCollection certificates(&CCryptCertificate::ClassInfo);
        store.GetCertificates(&certificates);
        // An ASSERT, because the loop below takes items by index and must not run past a shorter
        // collection.
        ASSERT_EQ(certificates.Count(), int32_t(c.certificates.size()));
        for (size_t i = 0; i < c.certificates.size(); ++i)
            EXPECT_EQ(static_cast<CCryptCertificate*>(certificates.Item(int32_t(i)))->GetEncoded(),
                      Read(c.certificates[i]));
        CCryptCollection crls(&CCryptCrl::ClassInfo);
        store.GetCrls(&crls);
        EXPECT_EQ(crls.Count(), c.crls);
    }
}

}  // namespace
