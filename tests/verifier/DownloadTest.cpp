// Downloads of missing issuer certificates and revocation lists: addresses of
// the certificates rewritten by "hosts.txt" to a local server that plays the
// authority, what gets installed into the cache, and what is refused.
#include <filesystem>
#include <functional>

#include "TestUtil.h"
#include "engine/crypt/HttpsClient.h"
#include "engine/crypt/QRBCryptFileStore.h"
#include "verifier/VerifierTestUtil.h"

using testpki::Read;
using verifiertest::Dt;
using verifiertest::PkiServer;
using verifiertest::Sandbox;

namespace {

// Drives the verifier's downloads against a local HTTP server and judges them by result codes, the
// addresses requested, the files in the cache and the log. A test usually calls Start, which
// brings up the server and points the certificates' host at it, then fills the cache with Cache
// and calls LoadStore. After that it runs either the whole check through CheckGood or one step
// through DownloadParents or DownloadCrl. The server remembers the targets requested of it, so
// repeated or skipped requests show in their count and order. Some tests use a bare LocalServer
// instead, to send raw answers.
class Downloads : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        C()->KorvelRoots.AddValue("01", Variant("Test Root A"));
    }
    // Takes request paths mapped to the test files that answer them. The new server is built
    // before the assignment destroys the previous one, so a second Start changes the port and the
    // host has to be mapped again.
    void Start(std::map<std::string, std::string> files) {
        server = std::make_unique<PkiServer>(std::move(files));
        MapHostTo(server->Port());
    }
    // One moment serves as both time arguments. In these tests 14 comes back when the check
    // passes, 6 when the signer's issuer could not be had and 8 when its revocation list could
    // not.
    int32_t CheckGood(CCheckResult* record, TDateTime at = Dt(2024, 5, 1, 12)) {
        return Check(stPayerDeclaration, record, "sig_good.p7s", at, at);
    }
    // The address after the host is rewritten, as the log and the failed list show it. Messages
    // that offer addresses for a manual download keep pki.test.invalid instead.
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(server->Port()) + path;
    }
    static std::string KeyIdOf(const char* name) {
        return crypttest::LoadCert(name)->Extensions()->SubjectKeyId()->KeyIdHex();
    }
    // Null until Start runs, so Url and the checks on targets need a started server.
    std::unique_ptr<PkiServer> server;
};

TEST_F(Downloads, MissingIntermediateIsFetchedInstalledAndTheCheckPasses) {
    Start({{"/crt/ca1.crt", "ca1.crt"}, {"/crt/root_a.crt", "root_a.crt"}});
    // ca1.crt is the one link of the chain left out. These files land outside CACHE/crt, so the
    // listing further down shows just what the run installed.
    Cache({"root_a.crt", "root_a.crl", "ca1_current.crl"});
    V()->LoadStore();
    auto record = NewRecord();
    EXPECT_EQ(CheckGood(record.get()), 14);
    EXPECT_EQ(record->GetResultCode(), 11);
    // Fetched under the cache's name; the root above it is in the cache already
    // and ends the walk without being installed.
    EXPECT_EQ(FilesBelow("CACHE/crt"),
              (std::vector<std::string>{"Test Root A_" + KeyIdOf("root_a") + "/Test CA 1_0100.crt"}));
    // The root is requested although the cache holds it: from ca1 the walk goes on to ca1's own
    // issuer address.
    EXPECT_EQ(server->Targets(), (std::vector<std::string>{"/crt/ca1.crt", "/crt/root_a.crt"}));
    const std::string log = LogText();
    EXPECT_NE(log.find(W("Скачивание: [") + Url("/crt/ca1.crt") + "]"), std::string::npos);
    // The next verifier finds it in the cache: nothing more is fetched.
    const std::string firstCache = WorkDir() + "CACHE/crt";
    // The new verifier works in another folder, which is why the path of the first cache was taken
    // beforehand. The host mapping is made again too, although the server and its port are the
    // same.
    NewVerifier();
    Cache({"root_a.crt", "root_a.crl", "ca1_current.crl"});
    // The copy creates crt itself but not the folder above it, so CACHE must exist by now.
    std::filesystem::copy(firstCache, WorkDir() + "CACHE/crt", std::filesystem::copy_options::recursive);
    MapHostTo(server->Port());
    V()->LoadStore();
    auto again = NewRecord();
    EXPECT_EQ(CheckGood(again.get()), 14);
    // The server has counted since the first check, so a total still at 2 means the second check
    // requested nothing.
    EXPECT_EQ(server->Targets().size(), 2u);
}

TEST_F(Downloads, RootReachedByDownloadsMustBeInstalledByHand) {
    Start({{"/crt/ca1.crt", "ca1.crt"}, {"/crt/root_a.crt", "root_a.crt"}});
    V()->LoadStore();
    auto signer = crypttest::LoadCert("signer");
    auto record = NewRecord();
    // True here does not mean a complete chain: ca1 went into the cache, yet the codes below still
    // report that the root is wanting.
    EXPECT_TRUE(V()->DownloadParents(record.get(), signer.get()));  // ca1 was installed on the way
    EXPECT_EQ(record->GetResultCode(), 35);
    EXPECT_EQ(record->GetResultCode2(), 304);
    const std::string message = U(record->Diag().GetMessage());
    // Finding the text at position 0 with rfind(text, 0) is a "starts with" test; whatever follows
    // the prefix in the message is left open.
    EXPECT_EQ(message.rfind("Корневой сертификат [C=RU, O=Test PKI, CN=Test Root A] необходимо установить вручную. "
                            "Url для скачивания: [http://pki.test.invalid/crt/root_a.crt]",
                            0),
              0u)
        << message;
    EXPECT_EQ(FilesBelow("CACHE/crt").size(), 1u);  // the intermediate stays, the root is not installed
    EXPECT_NE(LogText().find(W("Дошли до конца цепочки")), std::string::npos);
}

TEST_F(Downloads, AnotherAuthoritysCertificateIsSkipped) {
    struct Case {
        const char* name;
        const char* first;  // what the first caIssuers address returns
    } cases[] = {
        {"another authority's name", "root_untrusted.crt"},
        {"the issuer's name with another key", "ca1_impostor.crt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh verifier gives the case an empty cache and an empty failed list. Start has to
        // come after it, since the host mapping must be made for the new verifier.
        NewVerifier();
        Start({{"/crt/ca1.crt", c.first}, {"/crt/ca1-mirror.crt", "ca1.crt"}, {"/crt/root_a.crt", "root_a.crt"}});
        Cache({"root_a.crt", "root_a.crl", "ca1_current.crl"});
        V()->LoadStore();
        auto record = NewRecord();
        EXPECT_EQ(CheckGood(record.get()), 14);
        // The wrong answer at the first address sends the walk to the mirror; with the real ca1 in
        // hand it climbs on to the root.
        EXPECT_EQ(server->Targets(),
                  (std::vector<std::string>{"/crt/ca1.crt", "/crt/ca1-mirror.crt", "/crt/root_a.crt"}));
        // Stops the test on a wrong count, because the first entry is indexed two lines on.
        ASSERT_EQ(FilesBelow("CACHE/crt").size(), 1u);
        CCryptCertificate installed;
        installed.LoadFromFile(WorkDir() + "CACHE/crt/" + FilesBelow("CACHE/crt")[0]);
        // The impostor bears the same name as ca1, so the thumbprint is what tells which of the
        // two was installed.
        EXPECT_EQ(installed.Thumbprint(), testpki::Info("ca1.sha1"));
        EXPECT_NE(LogText().find(W("По ссылке не родительский сертификат: [")), std::string::npos);
        // A wrong answer is not a failed address.
        EXPECT_EQ(V()->FailedUrls()->Count(), 0);
    }
}

TEST_F(Downloads, ImpostorAloneIsNotInstalled) {
    // The mirror address has no file behind it, so no genuine ca1 can be had and the matching name
    // alone must not get the impostor in.
    Start({{"/crt/ca1.crt", "ca1_impostor.crt"}});
    Cache({"root_a.crt", "root_a.crl"});
    V()->LoadStore();
    auto record = NewRecord();
    EXPECT_EQ(CheckGood(record.get()), 6);
    EXPECT_EQ(record->GetResultCode(), 35);
    EXPECT_TRUE(FilesBelow("CACHE/crt").empty());
}

TEST_F(Downloads, FailedAddressIsNotRequestedAgainInTheRun) {
    Start({});  // every address answers 404
    Cache({"root_a.crt", "root_a.crl"});
    V()->LoadStore();
    auto first = NewRecord();
    EXPECT_EQ(CheckGood(first.get()), 6);
    EXPECT_EQ(first->GetResultCode(), 35);
    EXPECT_EQ(U(first->Diag().GetMessage()).rfind("Не удалось скачать сертификат. Url для скачивания: "
                                                  "[http://pki.test.invalid/crt/ca1.crt], "
                                                  "[http://pki.test.invalid/crt/ca1-mirror.crt]",
                                                  0),
              0u)
        << U(first->Diag().GetMessage());
    EXPECT_NE(LogText().find(W("Не удалось скачать: [Not Here]")), std::string::npos);
    EXPECT_EQ(server->Targets(), (std::vector<std::string>{"/crt/ca1.crt", "/crt/ca1-mirror.crt"}));

    // Both addresses went on the failed list during the first check. The second check gives the
    // same outcome from that list, and the server's count stays at 2.
    auto second = NewRecord();
    EXPECT_EQ(CheckGood(second.get()), 6);
    EXPECT_EQ(server->Targets().size(), 2u);

    // The same address spelled in capitals (signer_case's caIssuers address).
    auto cased = crypttest::LoadCert("signer_case");
    auto third = NewRecord();
    // The list holds /crt/ca1.crt while this certificate says /CRT/CA1.CRT; the unchanged count
    // shows that the two are compared without regard to case.
    EXPECT_FALSE(V()->DownloadParents(third.get(), cased.get()));
    EXPECT_EQ(server->Targets().size(), 2u);
    EXPECT_EQ(third->GetResultCode(), 35);
    // With its address skipped, the message is a general one and not the list of addresses seen
    // after the first check.
    EXPECT_EQ(U(third->Diag().GetMessage()).rfind("Неизвестная ошибка при скачивании сертификата УЦ", 0), 0u);

    // The next run starts with an empty list and asks again.
    V()->FailedUrls()->Clear();
    auto fourth = NewRecord();
    EXPECT_FALSE(V()->DownloadParents(fourth.get(), cased.get()));
    // Case is ignored for the comparison only: the request itself goes out spelled as in the
    // certificate.
    EXPECT_EQ(server->Count("/CRT/CA1.CRT"), 1);
}

TEST_F(Downloads, HttpFailuresAreLoggedWithTheirStageAndMarkTheAddress) {
    // The silent server's handler sends nothing, so that case lasts as long as this timeout.
    V()->Client()->Config->ReceiveTimeout = 300;
    const std::string wininet = "Не удалось соединиться с сервером: ";
    struct Case {
        const char* name;
        std::function<void(inettest::LocalServer::Connection&)> handler;  // nullptr: nothing listens
        std::string logged;  // UTF-8
    };
    const std::vector<Case> cases = {
        {"not found", [](inettest::LocalServer::Connection& c) { c.Send(inettest::Response("404 Gone Away", "")); },
         "Не удалось скачать: [Gone Away]"},
        {"connection refused", nullptr,
         "Не удалось скачать: [Ошибка при отправке запроса: [" + wininet +
             "The attempt to connect to the server failed. (код 12029)]]"},
        {"silent server", [](inettest::LocalServer::Connection& c) { c.WaitForClose(); },
         "Не удалось скачать: [Ошибка при отправке запроса: [" + wininet + "The request has timed out. (код 12002)]]"},
        // A certificate is held to 1 MiB before any of it is read.
        {"a certificate beyond its bound",
         [](inettest::LocalServer::Connection& c) {
             // Only the headers are sent, announcing 2097152 bytes against a bound of 1048576. The
             // refusal must therefore come from Content-Length; a client waiting for the body
             // would log a timeout instead.
             c.Send("HTTP/1.1 200 OK\r\nContent-Length: 2097152\r\n\r\n");
             c.WaitForClose();
         },
         "Не удалось скачать: [Ошибка при получении ответа: [Размер ответа с адреса [http://127.0.0.1:<port>/crt/"
         "ca1.crt] превышает допустимый (1048576 байт)]]"},
    };
    auto plain = crypttest::LoadCert("signer_revoked");  // one caIssuers address: crt/ca1.crt
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<inettest::LocalServer> authority;
        // Stays in use for the refused connection, whose handler is empty; the other cases replace
        // it with the port of their own server.
        int port = inettest::UnusedPort();
        if (c.handler) {
            authority = std::make_unique<inettest::LocalServer>(c.handler);
            port = authority->Port();
        }
        MapHostTo(port);
        // The verifier is shared by the cases here, so the entry left by the previous one has to
        // go for the count of 1 below to hold.
        V()->FailedUrls()->Clear();
        auto record = NewRecord();
        EXPECT_FALSE(V()->DownloadParents(record.get(), plain.get()));
        EXPECT_EQ(record->GetResultCode(), 35);
        EXPECT_EQ(U(record->Diag().GetMessage()).rfind("Не удалось скачать сертификат. Url для скачивания: "
                                                       "[http://pki.test.invalid/crt/ca1.crt]",
                                                       0),
                  0u);
        // The port is known only at run time, so a copy of the expected text gets it in place of
        // "<port>", which is 6 characters long. Texts without the placeholder stay as they are.
        std::string logged = c.logged;
        if (const size_t at = logged.find("<port>"); at != std::string::npos)
            logged.replace(at, 6, std::to_string(port));
        EXPECT_NE(U(LogText()).find(logged), std::string::npos) << U(LogText());
        // The certificate has a single issuer address, so one failure means one entry; the
        // assertion guards the access to entry 0.
        ASSERT_EQ(V()->FailedUrls()->Count(), 1);
        EXPECT_EQ(V()->FailedUrls()->GetString(0), "http://127.0.0.1:" + std::to_string(port) + "/crt/ca1.crt");
    }
}

TEST_F(Downloads, AListBeyondItsBoundIsRefusedByAddressAndBound) {
    V()->Client()->Config->ReceiveTimeout = 2000;
    inettest::LocalServer authority([](inettest::LocalServer::Connection& c) {
        // 64 MiB is 67108864 bytes, so the announced length is one byte over the bound. Again no
        // body follows, and the refusal rests on the header alone.
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 67108865\r\n\r\n");
        c.WaitForClose();
    });
    MapHostTo(authority.Port());
    Cache({"root_a.crt", "ca1.crt", "root_a.crl"});
    V()->LoadStore();
    auto signer = crypttest::LoadCert("signer_revoked");
    auto record = NewRecord();
    EXPECT_FALSE(V()->DownloadCrl(record.get(), signer.get()));
    const std::string url = "http://127.0.0.1:" + std::to_string(authority.Port()) + "/crl/ca1.crl";
    EXPECT_NE(U(LogText()).find("Не удалось скачать: [Ошибка при получении ответа: [Размер ответа с адреса [" + url +
                                "] превышает допустимый (67108864 байт)]]"),
              std::string::npos)
        << U(LogText());
    EXPECT_TRUE(FilesBelow("CACHE/crl").empty());
}

TEST_F(Downloads, CrossCertifiedAuthoritiesEndTheWalk) {
    // cx.crt answers with X certified by Y, cy.crt with Y certified by X: each
    // names the other as its issuer's address.
    Start({{"/crt/cx.crt", "cx_by_cy.crt"}, {"/crt/cy.crt", "cy_by_cx.crt"}});
    V()->LoadStore();
    auto signer = crypttest::LoadCert("signer_cross");
    auto record = NewRecord();
    EXPECT_TRUE(V()->DownloadParents(record.get(), signer.get()));
    // Y's certificate points back to cx.crt, which was already fetched. The walk stops there;
    // following the addresses further would go round without end.
    EXPECT_EQ(server->Targets(), (std::vector<std::string>{"/crt/cx.crt", "/crt/cy.crt"}));
    EXPECT_EQ(FilesBelow("CACHE/crt").size(), 2u);
    // Ending in a circle leaves no error code here, unlike a walk that arrives at a root not yet
    // installed, which sets 35.
    EXPECT_EQ(record->GetResultCode(), 0);
}

TEST_F(Downloads, StaleListIsReplacedByADownloadedOne) {
    Start({{"/crl/ca1.crl", "ca1_current.crl"}});
    Cache({"root_a.crt", "ca1.crt", "root_a.crl"});
    // Installed through the store so that it lies in CACHE/crl under its authority's folder, where
    // its replacement can be seen. Its next update, 01.02.2022, is long past at the signing moment
    // in 2024.
    ASSERT_TRUE(V()->FileStore()->InstallCrlFile(testpki::Path("ca1_stale.crl")));
    V()->LoadStore();
    auto record = NewRecord();
    EXPECT_EQ(CheckGood(record.get()), 14);
    // The first address delivers a usable list, so the signer's other list addresses are not
    // tried.
    EXPECT_EQ(server->Targets(), (std::vector<std::string>{"/crl/ca1.crl"}));
    // The file is named after the list's next update: 01.06.2035 becomes 20350601000000. The stale
    // file is gone from the folder.
    EXPECT_EQ(FilesBelow("CACHE/crl"),
              (std::vector<std::string>{"Test CA 1_" + KeyIdOf("ca1") + "/20350601000000.crl"}));
}

TEST_F(Downloads, ListPublishedBeforeThePeriodEndIsAskedFor) {
    // ca1_current was published on 01.06.2024 and names 01.06.2035 as its next
    // update; the authority's server answers 404 to everything.
    struct Case {
        const char* name;
        bool cached;       // ca1_current.crl in the cache
        TDateTime at;      // the signing moment
        int32_t outcome;
        int requests;      // of the list's first address
        const char* nextUpdate;  // template argument 12 (UTF-8); nullptr: not set
    } cases[] = {
        {"published after the period: used as it is", true, Dt(2024, 5, 1, 12), 14, 0, nullptr},
        {"published before the period ended, download fails", true, Dt(2024, 7, 1, 12), 8, 1, "01.06.2035"},
        {"no list, download fails", false, Dt(2024, 5, 1, 12), 8, 1, "[нет информации]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewVerifier();
        Start({});
        Cache({"root_a.crt", "ca1.crt", "root_a.crl"});
        if (c.cached) Cache({"ca1_current.crl"});
        V()->LoadStore();
        auto record = NewRecord();
        EXPECT_EQ(CheckGood(record.get(), c.at), c.outcome);
        EXPECT_EQ(server->Count("/crl/ca1.crl"), c.requests);
        // The passing case leaves no failure message, so there are no template arguments to look
        // at.
        if (c.nextUpdate == nullptr) {
            EXPECT_EQ(record->GetResultCode(), 11);
            continue;
        }
        EXPECT_EQ(record->GetResultCode(), 35);
        EXPECT_EQ(U(record->Diag().GetMessage())
                      .rfind("Не удалось скачать список отозванных сертификатов. Url для скачивания: "
                             "[http://pki.test.invalid/crl/ca1.crl], ",
                             0),
                  0u)
            << U(record->Diag().GetMessage());
        // The cached list's next update reaches the message even though that list was not
        // accepted; without a cached list a placeholder text takes its place.
        EXPECT_EQ(U(verifiertest::TemplateArg(*record, 12)), c.nextUpdate);
        EXPECT_EQ(verifiertest::TemplateArg(*record, 2), "Test CA 1");
        EXPECT_EQ(verifiertest::TemplateArg(*record, 3), "Test CA 1");
    }
}

TEST_F(Downloads, ListNotNewerThanTheCachedOneStillCounts) {
    // The cached list was published before the period ended: a fresh one is
    // asked for, and the same list comes back.
    Start({{"/crl/ca1.crl", "ca1_current.crl"}, {"/crl/root_a.crl", "root_a.crl"}});
    Cache({"root_a.crt", "ca1.crt", "root_a.crl"});
    ASSERT_TRUE(V()->FileStore()->InstallCrlFile(testpki::Path("ca1_current.crl")));
    V()->LoadStore();
    auto record = NewRecord();
    // The previous test has the same cached list and the same moment but a failed download, and
    // ends with 8. Here the authority answered, so its list counts although the store declines to
    // save it a second time.
    EXPECT_EQ(CheckGood(record.get(), Dt(2024, 7, 1, 12)), 14);
    EXPECT_EQ(server->Count("/crl/ca1.crl"), 1);
    EXPECT_NE(LogText().find(W("Список отзывов сертификатов для [Test CA 1] не установлен")), std::string::npos);
}

TEST_F(Downloads, ForgedListIsRefusedAndBlocksNothing) {
    // ca1_impostor.crl names ca1 as its issuer and has the latest next update,
    // but another key signed it.
    Start({{"/crl/ca1.crl", "ca1_impostor.crl"}, {"/crl/ca1-2.crl", "ca1_impostor.crl"},
           {"/crl/ca1-mirror.crl", "ca1_impostor.crl"}});
    Cache({"root_a.crt", "ca1.crt", "root_a.crl"});
    ASSERT_TRUE(V()->FileStore()->InstallCrlFile(testpki::Path("ca1_stale.crl")));
    V()->LoadStore();
    auto record = NewRecord();
    EXPECT_EQ(CheckGood(record.get()), 8);
    EXPECT_EQ(record->GetResultCode(), 35);
    // Each address was tried in turn, and the message names the last of them.
    EXPECT_EQ(U(record->Diag().GetMessage()).rfind("По ссылке [" + Url("/crl/ca1-mirror.crl") +
                                                   "] не список отозванных сертификатов",
                                                   0),
              0u)
        << U(record->Diag().GetMessage());
    const std::string staleFile = "Test CA 1_" + KeyIdOf("ca1") + "/20220201000000.crl";
    EXPECT_EQ(FilesBelow("CACHE/crl"), (std::vector<std::string>{staleFile}));
    // A forged list puts its address on the failed list, whereas a wrong certificate in
    // AnotherAuthoritysCertificateIsSkipped does not.
    EXPECT_EQ(V()->FailedUrls()->Count(), 3);

    // The real list still gets in afterwards.
    server->Serve("/crl/ca1.crl", "ca1_current.crl");
    // Without this the retry would skip the three addresses marked above and would not see the
    // list now served. The server keeps its port, so the mapping still holds.
    V()->FailedUrls()->Clear();
    auto retry = NewRecord();
    EXPECT_EQ(CheckGood(retry.get()), 14);
    EXPECT_EQ(FilesBelow("CACHE/crl"),
              (std::vector<std::string>{"Test CA 1_" + KeyIdOf("ca1") + "/20350601000000.crl"}));
}

TEST_F(Downloads, NoDistributionPointsOrAddresses) {
    V()->LoadStore();
    auto bare = crypttest::LoadCert("signer_untrusted");  // it has neither extension
    auto parents = NewRecord();
    EXPECT_FALSE(V()->DownloadParents(parents.get(), bare.get()));
    EXPECT_EQ(parents->GetResultCode(), 35);
    EXPECT_EQ(U(parents->Diag().GetMessage()).rfind("В сертификате подписанта [", 0), 0u);
    auto crl = NewRecord();
    EXPECT_FALSE(V()->DownloadCrl(crl.get(), bare.get()));
    // 34 sets a certificate without distribution points apart from a list that could not be
    // downloaded, which gives 35.
    EXPECT_EQ(crl->GetResultCode(), 34);
    EXPECT_EQ(U(crl->Diag().GetMessage()).rfind("В сертификате подписанта [", 0), 0u);
}

TEST_F(Downloads, StandAloneOperationFetchesNothing) {
    // The issuer and the list missing from the cache are both on offer, so the empty target list
    // below is owed to the setting and not to a lack of answers.
    Start({{"/crt/ca1.crt", "ca1.crt"}, {"/crl/ca1.crl", "ca1_current.crl"}});
    C()->StandAloneOperation = true;
    Cache({"root_a.crt", "root_a.crl"});
    V()->LoadStore();
    auto record = NewRecord();
    EXPECT_EQ(CheckGood(record.get()), 6);
    EXPECT_TRUE(server->Targets().empty());
}

}  // namespace
