// After a refresh from the authority's addresses, the console checker verifies
// a signed package from that cache alone (stand-alone operation on).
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

class SettingsRefreshConsole : public verifiertest::Sandbox {};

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

}  // namespace
