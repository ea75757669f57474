// After a refresh from the authority's addresses, the console checker verifies
// a signed package from that cache alone (stand-alone operation on).
#include <algorithm>
#include <filesystem>

#include "TestUtil.h"
#include "console/ConsoleRun.h"
#include "crypt_platform/TestPki.h"
#include "engine/crypt/CryptObjects.h"
#include "settings/RefreshStore.h"
#include "settings_refresh/RefreshTestUtil.h"
#include "verifier/VerifierTestUtil.h"

namespace fs = std::filesystem;
using testpki::Read;

namespace {

class SettingsRefreshConsole : public verifiertest::Sandbox {
protected:
    // The settings both sides read: the test PKI's roots, root_a also by its
    // thumbprint (so a refresh takes it without a question).
    void Configure(bool standAlone) {
        CCryptCertificate root;
        root.LoadFromText(Read("root_a.crt"));
        const std::string pin = "@" + root.Thumbprint();
        TempFolder::WriteFile(fs::path(WorkDir()) / "ZQ.ini",
                              std::string("[ZQ]\r\nStandAloneOperation=") + (standAlone ? "1" : "0") +
                                  "\r\nProcessUnzipped=1\r\n[CertLurn]\r\n0100=Test CA 1\r\n[CertKorvel]\r\n"
                                  "01=Test Root A\r\n" + pin + "=Test Root A\r\n");
        C()->LurnRoots.AddValue("0100", Variant(std::string("Test CA 1")));
        C()->KorvelRoots.AddValue("01", Variant(std::string("Test Root A")));
        C()->KorvelRoots.AddValue(pin, Variant(std::string("Test Root A")));
        MapHostTo(server.Port());
    }
    std::string Url(const std::string& path) const { return std::string("http://") + verifiertest::kPkiHost + path; }
    // The console checker's exit status for a package of the test PKI.
    int CheckPackage(const std::string& package) {
        const fs::path docs = fs::path(WorkDir()) / ("docs_" + std::to_string(++runs));
        fs::create_directories(docs);
        for (const auto& entry : fs::directory_iterator(fs::path(VELT_TEST_PKI_DIR) / "packages" / package))
            fs::copy_file(entry.path(), docs / entry.path().filename());
        const std::string n = std::to_string(runs);
        const console_test::RunResult r = console_test::RunProgram(
            {"/SETD:" + WorkDir(), "/f:" + docs.string()},
            {{"TMP", tmp.Path() + "/console_tmp" + n}, {"XDG_DATA_HOME", tmp.Path() + "/console_xdg"},
             {"XDG_CONFIG_HOME", tmp.Path() + "/console_cfg"}, {"VELT_REGISTRY_DIR", tmp.Path() + "/console_reg"}});
        return r.status;
    }
    // The lists of ca1 the cache holds.
    std::vector<std::string> Ca1Lists() {
        std::vector<std::string> lists;
        for (const std::string& file : FilesBelow("CACHE/crl"))
            if (file.rfind("Test CA 1_", 0) == 0) lists.push_back(TempFolder::ReadFile(fs::path(WorkDir()) / "CACHE/crl" / file));
        return lists;
    }

    refreshtest::AddressServer server;
    int runs = 0;
};

// The operator at the root question: says "Yes" to whatever is asked.
class AgreeingOperator : public IRootConfirmation {
public:
    int asked = 0;
    bool ConfirmRoot(const RRootCandidate&) override {
        ++asked;
        return true;
    }
};

// ca1's genuine list of 01.03.2024, before signer_revoked was revoked, with a next update in 2036.
std::string EarlyCa1List() {
    return verifiertest::MakeCrl("ca1", testpki::Utc(2024, 3, 1), testpki::Utc(2036, 1, 1), -1);
}

TEST_F(SettingsRefreshConsole, TheConsoleCheckerVerifiesFromTheRefreshedCache) {
    // The settings the checker reads: the same roots, stand-alone operation. The
    // refresh has nobody to ask: the root comes in because a thumbprint key
    // names it.
    CCryptCertificate root;
    root.LoadFromText(Read("root_a.crt"));
    const std::string pin = "@" + root.Thumbprint();
    TempFolder::WriteFile(fs::path(WorkDir()) / "ZQ.ini",
                          "[ZQ]\r\nStandAloneOperation=1\r\nProcessUnzipped=1\r\n"
                          "[CertLurn]\r\n0100=Test CA 1\r\n[CertKorvel]\r\n01=Test Root A\r\n" + pin +
                              "=Test Root A\r\n");
    C()->LurnRoots.AddValue("0100", Variant(std::string("Test CA 1")));
    C()->KorvelRoots.AddValue("01", Variant(std::string("Test Root A")));
    C()->KorvelRoots.AddValue(pin, Variant(std::string("Test Root A")));

    refreshtest::AddressServer server;
    server.Set("/crt/root_a.crt", Read("root_a.crt"));
    server.Set("/crl/root_a.crl", Read("root_a.crl"));
    server.Set("/p7b/cross.p7b", refreshtest::MakeBundle({"ca1.crt"}, {"ca1_current.crl"}));
    MapHostTo(server.Port());
    const std::string host = std::string("http://") + verifiertest::kPkiHost;
    CQRBRefreshStore store(C());
    EXPECT_TRUE(store.InstallRootCertsFromUrls(host + "/crt/root_a.crt"));
    EXPECT_TRUE(store.InstallCrlsFromUrls(host + "/crl/root_a.crl"));
    EXPECT_TRUE(store.InstallCertListsFromUrls(host + "/p7b/cross.p7b"));
    EXPECT_EQ(store.Report().Written(), 4);

    const fs::path docs = fs::path(WorkDir()) / "docs";
    fs::create_directories(docs);
    for (const auto& entry : fs::directory_iterator(fs::path(VELT_TEST_PKI_DIR) / "packages" / "decl_good"))
        fs::copy_file(entry.path(), docs / entry.path().filename());
    const console_test::RunResult r = console_test::RunProgram(
        {"/SETD:" + WorkDir(), "/f:" + docs.string()},
        {{"TMP", tmp.Path() + "/console_tmp"}, {"XDG_DATA_HOME", tmp.Path() + "/console_xdg"},
         {"XDG_CONFIG_HOME", tmp.Path() + "/console_cfg"}, {"VELT_REGISTRY_DIR", tmp.Path() + "/console_reg"}});
    // 101: authentic, every signature and chain checked from the cache.
    EXPECT_EQ(r.status, 101) << r.out;
}

// A package whose authority certificate the current list revokes stays at
// 201 whichever order the refresh meets the authority's lists in: an old list
// replayed later is refused, the current one arriving later replaces the old.
TEST_F(SettingsRefreshConsole, ARevokedPackageStaysRevokedWhateverOrderTheListsCome) {
    const std::string early = EarlyCa1List();
    const std::string current = Read("ca1_current.crl");
    struct Case {
        const char* name;
        std::string first, second;
    };
    const Case cases[] = {
        {"the old list replayed after the current one", current, early},
        {"the current list after the old one", early, current},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewVerifier();
        Configure(true);
        server.Set("/crt/root_a.crt", Read("root_a.crt"));
        server.Set("/crl/root_a.crl", Read("root_a.crl"));
        server.Set("/p7b/cross.p7b", refreshtest::MakeBundle({"ca1.crt"}, {}));
        CQRBRefreshStore store(C());
        ASSERT_TRUE(store.InstallRootCertsFromUrls(Url("/crt/root_a.crt")));
        ASSERT_TRUE(store.InstallCrlsFromUrls(Url("/crl/root_a.crl")));
        ASSERT_TRUE(store.InstallCertListsFromUrls(Url("/p7b/cross.p7b")));
        server.Set("/crl/ca1.crl", c.first);
        ASSERT_TRUE(store.InstallCrlsFromUrls(Url("/crl/ca1.crl")));
        server.Set("/crl/ca1.crl", c.second);
        EXPECT_TRUE(store.InstallCrlsFromUrls(Url("/crl/ca1.crl")));
        EXPECT_EQ(Ca1Lists(), std::vector<std::string>{current});
        EXPECT_EQ(CheckPackage("decl_revoked_authority"), 201);
    }
}

// The checker itself, finding only the old list in the cache, downloads the
// current one from the certificate's address: it is stored in place of the
// old one, and the package is revoked now and at every later check.
TEST_F(SettingsRefreshConsole, TheCheckersDownloadStoresTheCurrentListOverAnOldOne) {
    Configure(false);
    const std::string early = EarlyCa1List();
    server.Set("/crt/root_a.crt", Read("root_a.crt"));
    server.Set("/crl/root_a.crl", Read("root_a.crl"));
    server.Set("/p7b/cross.p7b", refreshtest::MakeBundle({"ca1.crt"}, {}));
    server.Set("/crl/ca1.crl", early);
    CQRBRefreshStore store(C());
    ASSERT_TRUE(store.InstallRootCertsFromUrls(Url("/crt/root_a.crt")));
    ASSERT_TRUE(store.InstallCertListsFromUrls(Url("/p7b/cross.p7b")));
    ASSERT_TRUE(store.InstallCrlsFromUrls(Url("/crl/root_a.crl") + "," + Url("/crl/ca1.crl")));
    ASSERT_EQ(Ca1Lists(), std::vector<std::string>{early});

    server.Set("/crl/ca1.crl", Read("ca1_current.crl"));
    EXPECT_EQ(CheckPackage("decl_revoked_authority"), 201);
    EXPECT_GE(server.Count("/crl/ca1.crl"), 2);
    EXPECT_EQ(Ca1Lists(), std::vector<std::string>{Read("ca1_current.crl")});
    EXPECT_EQ(CheckPackage("decl_revoked_authority"), 201);
}

// A bundle holding a root no section names and, issued by it, a certificate
// with the genuine root's name and serial number: the operator is not asked
// (though this one would say "Yes" to anything), the unnamed root is not
// written, and the genuine package stays authentic; also when that root was
// put into the cache by hand.
TEST_F(SettingsRefreshConsole, AnUnnamedRootAndARivalIssuedByItTakeNoTrust) {
    for (const bool byHand : {false, true}) {
        SCOPED_TRACE(byHand ? "the unnamed root placed by hand" : "the unnamed root only in the bundle");
        NewVerifier();
        Configure(true);
        if (byHand) TempFolder::WriteFile(fs::path(WorkDir()) / "CACHE/crt/by hand/evil.crt", Read("forged/evil_root2.crt"));
        server.Set("/crt/root_a.crt", Read("root_a.crt"));
        server.Set("/crl/root_a.crl", Read("root_a.crl"));
        server.Set("/p7b/cross.p7b", refreshtest::MakeBundle({"forged/evil_root2.crt", "forged/rival_root_a.crt",
                                                              "ca1.crt"},
                                                             {"ca1_current.crl"}));
        AgreeingOperator person;
        CQRBRefreshStore store(C());
        store.SetRootConfirmation(&person);
        EXPECT_TRUE(store.InstallRootCertsFromUrls(Url("/crt/root_a.crt")));
        EXPECT_TRUE(store.InstallCrlsFromUrls(Url("/crl/root_a.crl")));
        EXPECT_TRUE(store.InstallCertListsFromUrls(Url("/p7b/cross.p7b")));
        EXPECT_EQ(person.asked, 0);
        const std::vector<std::string> written = FilesBelow("CACHE/crt");
        EXPECT_EQ(std::count_if(written.begin(), written.end(),
                                [](const std::string& f) { return f.find("/Evil Root 2_50.crt") != std::string::npos; }),
                  0);
        EXPECT_EQ(CheckPackage("decl_good"), 101);
    }
}

}  // namespace
