// Signed inspection lists checked with real signatures of the test PKI: only the
// expected list signer is accepted, every failure is logged, and the first
// failing list ends the loading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestUtil.h"
#include "chain/ListSignerSeam.h"
#include "config/ConfigTestUtil.h"
#include "crypt/CryptTestUtil.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "engine/crypt/SignedListCheck.h"

namespace {

// Copies the array into a vector, so that one EXPECT_EQ compares the number, the text and the
// order of the entries and prints both sides on a mismatch.
std::vector<std::string> Items(const CStrArray& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.Count(); ++i) out.push_back(list.GetString(i));
    return out;
}

// What list_good.p7s has to yield, in this order. The count of two also shows up as "[2 шт.]" in
// the log line of a successful load.
const std::vector<std::string> kEntries{"1111111111111111111111111111111111111111",
                                        "2222222222222222222222222222222222222222"};

class SignedInspectionListTest : public ConfigTest {
protected:
    // Points the configuration at two folders, work and lomax. They are the places where Work()
    // and Lomax() put the list files, so these values and the two helpers have to change together:
    // the tests look for full paths in the log, character for character.
    void SetUp() override {
        ConfigTest::SetUp();
        WriteIni("[ZQ]\r\nVersion=11\r\nWorkDir=" + tmp.Path() + "/work/\r\n");
        WriteRegistry("[Software\\Lomax]\r\npath=" + tmp.Path() + "/lomax/\r\n");
    }
    std::string Work(const std::string& name) const { return tmp.Path() + "/work/" + name; }
    std::string Lomax(const std::string& name) const { return tmp.Path() + "/lomax/" + name; }
    // A configuration that checks signed lists with the crypto layer and, unless
    // told otherwise, expects the test PKI's list signer.
    std::unique_ptr<CQRBAppConfig> MakeChecking(bool testSigner = true) {
        // A list passes only with both steps: without the installed check every list is refused,
        // and without the replaced thumbprint a list of the test PKI counts as signed by a wrong
        // key. Both come after Make(), since they alter the finished configuration, and before the
        // test loads any list.
        auto config = Make();
        UseCryptForSignedLists(config.get());
        if (testSigner) CQRBAppConfigTestSeam::SetListSignerThumbprint(*config, testpki::Info("list_signer.sha1"));
        return config;
    }
    // The bytes as they are in the file. Cyrillic search texts therefore go through W(), and U()
    // turns the log back into readable text for failure output.
    std::string Log(CQRBAppConfig& config) { return TempFolder::ReadFile(config.GetLogFileName()); }
    // Takes the name from the certificate itself, so regenerating the test PKI with other names
    // needs no change in the expected log lines.
    static std::string SubjectDN(const char* name) { return crypttest::LoadCert(name)->SubjectDN(); }
};

TEST_F(SignedInspectionListTest, TheProductionSignerIsAFixedThumbprint) {
    auto config = Make();
    const std::string& expected = CQRBAppConfigTestSeam::ListSignerThumbprint(*config);
    EXPECT_EQ(expected, kInspectionListSignerThumbprint);
    // A SHA-1 thumbprint has 20 bytes, so 40 hex digits, and the next check admits upper case
    // only.
    ASSERT_EQ(expected.size(), 40u);
    EXPECT_EQ(expected.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    // If both thumbprints were equal, the refusal of the test signer by a production
    // configuration, tested further down, could not be told from an acceptance.
    EXPECT_NE(expected, testpki::Info("list_signer.sha1"));
}

TEST_F(SignedInspectionListTest, AcceptedFromTheExpectedSigner) {
    TempFolder::WriteFile(Work("Lurn_Certs_2024.p7s"), testpki::Read("list_good.p7s"));
    auto config = MakeChecking();
    // Loading has to replace the array, not add to it: if this entry survived, the comparison with
    // kEntries would see three items instead of two.
    config->InspectionCerts.Add("stale entry");

    config->LoadSignedInspectionCerts();

    EXPECT_EQ(Items(config->InspectionCerts), kEntries);
    const std::string log = Log(*config);
    // Header values start at the seventh character: "Date 01.06.2024" (no colon
    // after the five-character key) gives "1.06.2024".
    EXPECT_NE(log.find(W("Загружены сертификаты инспекций: ") + Work("Lurn_Certs_2024.p7s") +
                       W(" - [Test inspection list от 1.06.2024] [2 шт.]")),
              std::string::npos)
        << U(log);
    // A successful load also logs who signed the list. Subject, issuer and thumbprint are taken
    // from the test certificate, and the thumbprint is the one the configuration was told to
    // expect.
    auto signer = crypttest::LoadCert("list_signer");
    EXPECT_NE(log.find(W("Список сертификатов инспекций подписан: [") + signer->SubjectDN() + W("], Поставщик: [") +
                       signer->IssuerName() + W("], Отпечаток: [") + testpki::Info("list_signer.sha1") + "]"),
              std::string::npos)
        << U(log);
    EXPECT_EQ(log.find(W("Ошибка при считывании")), std::string::npos) << U(log);
}

TEST_F(SignedInspectionListTest, RefusedAndLoggedFromAnyOtherSigner) {
    struct Case {
        const char* name;
        const char* file;
        bool testSigner;  // the test PKI's list signer expected, else the production one
        const char* signerCert;
    };
    // The two cases differ in what is wrong. In the first the test signer is expected but another
    // certificate signed; in the second the list is the good one, and only the expectation, left
    // at the production thumbprint, makes it fail.
    const Case cases[] = {
        {"signed by another certificate", "list_wrong_signer.p7s", true, "signer"},
        {"the test signer is not the production signer", "list_good.p7s", false, "list_signer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder::WriteFile(Work("Lurn_Certs_1.p7s"), testpki::Read(c.file));
        auto config = MakeChecking(c.testSigner);

        config->LoadSignedInspectionCerts();

        EXPECT_EQ(config->InspectionCerts.Count(), 0);
        const std::string log = Log(*config);
        // The doubled bracket at the end is intended: the inner pair encloses the subject name
        // within the error's message, the outer pair encloses that whole message in the log line.
        EXPECT_NE(log.find(W("Ошибка при считывании списка сертификатов инспекции: [Список сертификатов подписан "
                             "неверным ключом: [") +
                           SubjectDN(c.signerCert) + "]]"),
                  std::string::npos)
            << U(log);
        // A refused list must not be reported as loaded as well.
        EXPECT_EQ(log.find(W("Загружены сертификаты инспекций")), std::string::npos) << U(log);
    }
}

TEST_F(SignedInspectionListTest, AFailingListEndsTheLoading) {
    struct Case {
        const char* name;
        // The order of reading is by folder, work before lomax, and the expectations below depend
        // on it.
        const char* workFile;   // read first
        const char* lomaxFile;  // read second
        std::vector<std::string> entries;
        bool loadedLogged;
    };
    // Each case holds one good and one bad list, so an error is logged in every round. With the
    // bad one first the result stays empty although a good list follows; with the good one first
    // its two entries are kept and the later failure does not take them back.
    const Case cases[] = {
        {"wrong signer first: the second is not read", "list_wrong_signer.p7s", "list_good.p7s", {}, false},
        {"not a signed message first", "data_only.p7s", "list_good.p7s", {}, false},
        {"good first: its entries stay", "list_good.p7s", "list_wrong_signer.p7s", kEntries, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder::WriteFile(Work("Lurn_Certs_a.p7s"), testpki::Read(c.workFile));
        TempFolder::WriteFile(Lomax("Lurn_Certs_b.p7s"), testpki::Read(c.lomaxFile));
        auto config = MakeChecking();

        config->LoadSignedInspectionCerts();

        EXPECT_EQ(Items(config->InspectionCerts), c.entries);
        const std::string log = Log(*config);
        EXPECT_NE(log.find(W("Ошибка при считывании списка сертификатов инспекции: [")), std::string::npos) << U(log);
        // Holds in all three cases for two reasons: after a bad first list the second is never
        // opened, and when the second itself fails, the error line gives the reason without the
        // file's path.
        EXPECT_EQ(log.find(Lomax("Lurn_Certs_b.p7s")), std::string::npos) << U(log);
        // Compares two booleans, so the same line demands the message in the last case and its
        // absence in the other two.
        EXPECT_EQ(log.find(W("Загружены сертификаты инспекций: ") + Work("Lurn_Certs_a.p7s")) != std::string::npos,
                  c.loadedLogged)
            << U(log);
    }
}

TEST_F(SignedInspectionListTest, WithoutASignatureCheckEveryListIsRefused) {
    TempFolder::WriteFile(Work("Lurn_Certs_1.p7s"), testpki::Read("list_good.p7s"));
    // Plain Make() leaves the signature check uninstalled. The file is good and the thumbprint set
    // next is the right one, so the missing check is the only possible reason for the refusal: the
    // loader rejects what it can't verify.
    auto config = Make();
    CQRBAppConfigTestSeam::SetListSignerThumbprint(*config, testpki::Info("list_signer.sha1"));

    config->LoadSignedInspectionCerts();

    EXPECT_EQ(config->InspectionCerts.Count(), 0);
    const std::string log = Log(*config);
    EXPECT_NE(log.find(W("Ошибка при считывании списка сертификатов инспекции: [Проверка подписи списка недоступна]")),
              std::string::npos)
        << U(log);
}

TEST_F(SignedInspectionListTest, NoListFilesNothingLoggedAndTheListEmptied) {
    auto config = MakeChecking();
    // The array is emptied even if there is nothing to load, so entries of an earlier run cannot
    // stay in force.
    config->InspectionCerts.Add("stale entry");
    config->LoadSignedInspectionCerts();
    EXPECT_EQ(config->InspectionCerts.Count(), 0);
    // The word is cut before its ending so that it matches the success, the signer and the error
    // line alike, which use different case forms.
    EXPECT_EQ(Log(*config).find(W("инспекци")), std::string::npos);
}

}  // namespace

// The programs never install the list check themselves: creating the signature
// verifier does, so a run's lists are checked instead of all being refused.
TEST_F(SignedInspectionListTest, TheVerifierInstallsTheListCheck) {
    TempFolder::WriteFile(Work("Lurn_Certs_2024.p7s"), testpki::Read("list_good.p7s"));
    auto config = Make();
    CQRBAppConfigTestSeam::SetListSignerThumbprint(*config, testpki::Info("list_signer.sha1"));
    {
        // Constructing the manager is the one step that the refusing test with plain Make() lacks.
        // The list is loaded while the manager is alive; the entries are compared after the block
        // has released it, as they belong to the configuration.
        DocPtr<CQRBCryptManager3Doc> verifier(new CQRBCryptManager3Doc(config.get()));
        config->LoadSignedInspectionCerts();
    }
    EXPECT_EQ(Items(config->InspectionCerts), kEntries) << U(Log(*config));
}
