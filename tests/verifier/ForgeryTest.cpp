// Documents an attacker can make: the submitter controls the signer's
// certificate, every address in it and what those addresses serve. Each forged
// signature must end not authentic or not checkable with a text that says why,
// and afterwards genuine signatures checked in the same work folder (the cache
// as the forgery left it) keep their genuine outcomes.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "TestUtil.h"
#include "crypt_platform/TestPki.h"
#include "engine/crypt/HttpsClient.h"
#include "engine/crypt/QRBCryptFileStore.h"
#include "verifier/VerifierTestUtil.h"

namespace fs = std::filesystem;
using testpki::Read;
using verifiertest::Dt;
using verifiertest::PkiServer;
using verifiertest::Sandbox;

namespace {

const std::vector<std::string> kGenuineCache = {"root_a.crt", "ca1.crt", "root_a.crl", "ca1_current.crl"};

class Forgery : public Sandbox {
protected:
    // Puts test PKI files into the cache under their own names.
    void Seed(const std::vector<std::string>& files) {
        fs::create_directories(WorkDir() + "CACHE/seed");
        for (const auto& file : files)
            fs::copy_file(testpki::Path(file), WorkDir() + "CACHE/seed/" + fs::path(file).filename().string(),
                          fs::copy_options::overwrite_existing);
    }
    // A new verifier over the same work folder: the cache as it was left.
    void Reopen(bool download) {
        verifier.reset();
        C()->StandAloneOperation = !download;
        verifier.reset(new CQRBCryptManager3Doc(config.get()));
        verifier->OpenDocument(0);
        verifier->Client()->Config->ConnectTimeout = 3000;
        verifier->Client()->Config->ReceiveTimeout = 3000;
        verifier->LoadStore();
    }
    int32_t Run(enSignType kind, const std::string& signatureFile, CCheckResult* record) {
        const TDateTime at = Dt(2024, 5, 1, 12);
        return V()->CheckSignature(kind, record, Read("content.bin"), Read(signatureFile), at, at + 1);
    }
    // Thumbprints of every certificate file below the cache.
    std::vector<std::string> CachedThumbprints() {
        std::vector<std::string> out;
        for (const auto& entry : fs::recursive_directory_iterator(WorkDir() + "CACHE")) {
            if (!entry.is_regular_file() || entry.path().extension() != ".crt") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            CCryptCertificate c;
            c.LoadFromText(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
            out.push_back(c.Thumbprint());
        }
        return out;
    }
    static std::string Thumbprint(const std::string& name) { return crypttest::LoadCert(name)->Thumbprint(); }
};

TEST_F(Forgery, ForgedChainsNeverPassAndLeaveNoHarm) {
    using Files = std::map<std::string, std::string>;
    struct Case {
        const char* name = "";
        std::vector<std::string> cache = {};    // beside the genuine cache
        std::vector<std::string> without = {};  // genuine files left out of the cache
        bool download = false;
        Files served = {};                      // the attacker's server
        enSignType kind = stPayerDeclaration;
        const char* signature = "";
        int32_t outcome = 0;
        const char* why = "";                   // start of the diagnostic message (UTF-8)
        Files servedAfter = {};                 // what the genuine addresses serve afterwards
    };
    const Files cycle = {{"/crt/root_a.crt", "forged/cyc_root_a.crt"},
                         {"/forged/cyc_b.crt", "forged/cyc_b.crt"},
                         {"/forged/cyc_root_a.crt", "forged/cyc_root_a.crt"},
                         {"/forged/evil_root.crl", "forged/evil_root.crl"}};
    const char* noChain = "Не удалось построить цепочку для сертификата [";
    const Case cases[] = {
        {.name = "two keys certifying each other, one as the authority root, in the cache",
         .cache = {"forged/cyc_root_a.crt", "forged/cyc_b.crt", "forged/evil_root.crl"},
         .kind = stLurnDeclaration, .signature = "forged/sig_evil_official.p7s", .outcome = 6, .why = noChain},
        {.name = "the same cycle as the taxpayers' root",
         .cache = {"forged/cyc_root_a.crt", "forged/cyc_b.crt", "forged/evil_root.crl"},
         .kind = stPayerDeclaration, .signature = "forged/sig_evil_official.p7s", .outcome = 6, .why = noChain},
        {.name = "the cycle fetched from the certificate's addresses", .download = true, .served = cycle,
         .kind = stLurnDeclaration, .signature = "forged/sig_evil_official.p7s", .outcome = 6, .why = noChain},
        {.name = "end entity as issuer, taxpayer's signature", .cache = {"signer.crt"},
         .kind = stPayerDeclaration, .signature = "forged/sig_ee_victim.p7s", .outcome = 6, .why = noChain},
        {.name = "end entity as issuer, fetched", .download = true,
         .served = {{"/forged/ee_issuer.crt", "signer.crt"}, {"/crt/ca1.crt", "ca1.crt"}}, .kind = stPayerDeclaration,
         .signature = "forged/sig_ee_victim.p7s", .outcome = 6, .why = noChain},
        {.name = "end entity as issuer, authority's signature", .cache = {"official.crt"},
         .kind = stLurnDeclaration, .signature = "forged/sig_ee_official.p7s", .outcome = 6, .why = noChain},
        {.name = "self-signed look-alike of the root fetched", .download = true,
         .served = {{"/crt/root_a.crt", "forged/lookalike_root_a.crt"}}, .kind = stLurnDeclaration,
         .signature = "forged/sig_evil_official.p7s", .outcome = 6,
         .why = "Корневой сертификат [C=RU, O=Test PKI, CN=Test Root A] необходимо установить вручную"},
        {.name = "forged newer list of the genuine authority, signed by another key", .cache = {"ca1_stale.crl"},
         .without = {"ca1_current.crl"}, .download = true,
         .served = {{"/crl/ca1.crl", "forged/evil_ca1.crl"},
                    {"/crl/ca1-2.crl", "forged/evil_ca1.crl"},
                    {"/crl/ca1-mirror.crl", "forged/evil_ca1.crl"}},
         .kind = stPayerDeclaration,
         .signature = "sig_good.p7s", .outcome = 8, .why = "По ссылке [",
         .servedAfter = {{"/crl/ca1.crl", "ca1_current.crl"}}},
        {.name = "look-alike issuer with its own list", .download = true,
         .served = {{"/forged/evil_ca1.crt", "forged/evil_ca1.crt"},
                    {"/forged/evil_ca1.crl", "forged/evil_ca1.crl"},
                    {"/crt/root_a.crt", "forged/cyc_root_a.crt"},
                    {"/forged/cyc_b.crt", "forged/cyc_b.crt"}},
         .kind = stPayerDeclaration, .signature = "forged/sig_evil_signer.p7s", .outcome = 6,
         .why = "Не удалось скачать сертификат. Url для скачивания: [http://pki.test.invalid/forged/cyc_root_a.crt]"},
        {.name = "look-alike issuer taking the genuine certificate's file name", .without = {"ca1.crt"},
         .download = true,
         .served = {{"/forged/evil_ca1.crt", "forged/evil_ca1.crt"},
                    {"/crt/root_a.crt", "forged/lookalike_root_a.crt"}},
         .kind = stPayerDeclaration, .signature = "forged/sig_evil_signer.p7s", .outcome = 6,
         .why = "Корневой сертификат [C=RU, O=Test PKI, CN=Test Root A] необходимо установить вручную",
         .servedAfter = {{"/crt/ca1.crt", "ca1.crt"}, {"/crt/root_a.crt", "root_a.crt"}}},
    };
    const std::string lookalike = Thumbprint("forged/lookalike_root_a");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewVerifier();
        C()->LurnRoots.Clear();
        C()->KorvelRoots.Clear();
        C()->LurnRoots.AddValue("01", Variant("Test Root A"));
        C()->KorvelRoots.AddValue("01", Variant("Test Root A"));
        std::vector<std::string> cache;
        for (const auto& file : kGenuineCache)
            if (std::find(c.without.begin(), c.without.end(), file) == c.without.end()) cache.push_back(file);
        cache.insert(cache.end(), c.cache.begin(), c.cache.end());
        Seed(cache);
        PkiServer server(c.served);
        MapHostTo(server.Port());
        Reopen(c.download);

        auto forged = NewRecord();
        EXPECT_EQ(Run(c.kind, c.signature, forged.get()), c.outcome);
        EXPECT_NE(forged->GetMainResult(), 1);
        const std::string message = U(forged->Diag().GetMessage());
        EXPECT_EQ(message.rfind(c.why, 0), 0u) << message;
        // A fetched self-signed certificate is never written where roots are loaded from.
        const auto cached = CachedThumbprints();
        EXPECT_EQ(std::count(cached.begin(), cached.end(), lookalike), 0);

        // Genuine signatures in the same work folder, with the cache as it was left.
        for (const auto& [path, file] : c.servedAfter) server.Serve(path, file);
        Reopen(c.download);
        auto official = NewRecord();
        EXPECT_EQ(Run(stLurnDeclaration, "sig_official.p7s", official.get()), 15) << U(official->Diag().GetMessage());
        auto payer = NewRecord();
        EXPECT_EQ(Run(stPayerDeclaration, "sig_good.p7s", payer.get()), 14) << U(payer->Diag().GetMessage());
        EXPECT_EQ(payer->GetResultCode(), 11);
    }
}

TEST_F(Forgery, TwoKeysClaimingOneRootTrustNeither) {
    // A self-signed look-alike of the authority's root in the cache beside the
    // genuine one: both now match the entry, so neither is an anchor of trust,
    // and the log names the two. The operator removes the wrong file and the
    // genuine root is trusted again.
    C()->StandAloneOperation = true;
    C()->LurnRoots.AddValue("01", Variant("Test Root A"));
    Cache({"root_a.crt", "root_a.crl"});
    fs::copy_file(testpki::Path("forged/lookalike_root_a.crt"), WorkDir() + "CACHE/seed/lookalike.crt");
    fs::copy_file(testpki::Path("forged/evil_root.crl"), WorkDir() + "CACHE/seed/evil_root.crl");
    V()->LoadStore();
    const TDateTime at = Dt(2024, 5, 1, 12);
    for (const char* file : {"forged/sig_evil_official.p7s", "sig_official.p7s"}) {
        SCOPED_TRACE(file);
        auto record = NewRecord();
        EXPECT_EQ(V()->CheckSignature(stLurnDeclaration, record.get(), Read("content.bin"), Read(file), at, at + 1), 13);
        EXPECT_EQ(U(record->Diag().GetMessage()).rfind("Сертификат подписи налогового органа под декларацией [", 0), 0u);
    }
    const std::string log = U(LogText());
    EXPECT_NE(log.find("Доверенный корень [01=Test Root A] заявлен двумя разными ключами"), std::string::npos) << log;

    fs::remove(WorkDir() + "CACHE/seed/lookalike.crt");
    V()->LoadStore();
    auto record = NewRecord();
    EXPECT_EQ(V()->CheckSignature(stLurnDeclaration, record.get(), Read("content.bin"), Read("sig_official.p7s"), at,
                                  at + 1),
              15);
}

// A certificate with the genuine root's name and serial number that hangs on
// a root no section names claims nothing: the genuine root keeps its trust. It
// claims the line only once its own chain reaches a trust anchor (here, when
// the operator lists its root too): then two keys claim one line, and neither
// is trusted.
TEST_F(Forgery, ARivalClaimsARootOnlyWhenItsChainReachesAnAnchor) {
    struct Case {
        const char* name;
        bool rivalRootListed;
        int32_t outcome;
    };
    const Case cases[] = {
        {"rival below an unlisted root", false, 15},
        {"rival below a listed root", true, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewVerifier();
        C()->StandAloneOperation = true;
        C()->LurnRoots.AddValue("01", Variant("Test Root A"));
        if (c.rivalRootListed) C()->KorvelRoots.AddValue("50", Variant("Evil Root 2"));
        Cache({"root_a.crt", "root_a.crl"});
        Seed({"forged/evil_root2.crt", "forged/rival_root_a.crt"});
        V()->LoadStore();
        auto record = NewRecord();
        EXPECT_EQ(Run(stLurnDeclaration, "sig_official.p7s", record.get()), c.outcome)
            << U(record->Diag().GetMessage());
        const std::string log = U(LogText());
        EXPECT_EQ(log.find("Доверенный корень [01=Test Root A] заявлен двумя разными ключами") != std::string::npos,
                  c.rivalRootListed)
            << log;
    }
}

TEST_F(Forgery, CacheKeepsGenuineFilesBesideLookAlikes) {
    // A list of another key under the genuine authority's name and key
    // identifier goes to the same folder: it never replaces or blocks the
    // genuine list, and a certificate whose file name is taken gets its own.
    CQRBCryptFileStore* store = V()->FileStore();
    auto genuine = crypttest::LoadCrl("ca1_current.crl"), forged = crypttest::LoadCrl("forged/evil_ca1.crl");
    auto ca1 = crypttest::LoadCert("ca1"), evil = crypttest::LoadCert("forged/evil_ca1");
    ASSERT_EQ(store->CrlFolder(genuine.get()), store->CrlFolder(forged.get()));
    ASSERT_EQ(store->CertificateFile(ca1.get()), store->CertificateFile(evil.get()));

    EXPECT_TRUE(store->SaveCrl(forged.get(), evil.get()));
    // Older than the look-alike's, still the genuine one's newest.
    EXPECT_TRUE(store->SaveCrl(genuine.get(), ca1.get()));
    EXPECT_EQ(FilesBelow("CACHE/crl").size(), 2u);
    EXPECT_FALSE(store->SaveCrl(genuine.get(), ca1.get()));  // the same list again

    EXPECT_TRUE(store->SaveCertificate(evil.get(), false));
    EXPECT_TRUE(store->SaveCertificate(ca1.get(), false));
    EXPECT_FALSE(store->SaveCertificate(ca1.get(), false));
    const auto files = FilesBelow("CACHE/crt");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(files[0], files[1]);
}

}  // namespace
