// CHttpsClient against a local HTTP(S) server: bodies, status, stage texts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "LocalServer.h"
#include "TempFolder.h"
#include "TestUtil.h"
#include "engine/crypt/HttpsClient.h"
#include "platform/inet/Inet.h"
#include "platform/text/CodePage.h"
#include "platform/win/LastError.h"

using inettest::LocalServer;
using inettest::Response;
using inettest::ScopedEnv;

namespace {

// Reaches the client's internal steps.
class OpenClient : public CHttpsClient {
public:
    using CHttpsClient::ParseUrl;
    using CHttpsClient::RaiseWinInetError;
};

class HttpsClient : public ::testing::Test {
protected:
    // The callers of the system switch the status check on; tests keep waits short.
    void SetUp() override {
        client.Config->CheckStatus = true;
        client.Config->ConnectTimeout = 2000;
        client.Config->ReceiveTimeout = 2000;
    }
    // The message of what Get raises; empty when it returns.
    std::string GetError(const std::string& url) {
        try {
            client.Get(url);
        } catch (const CHttpStatusException& e) {
            return "status exception: " + e.Message();
        } catch (const Exception& e) {
            return e.Message();
        }
        return std::string();
    }

    ScopedEnv httpProxy{"http_proxy", nullptr};
    ScopedEnv httpsProxy{"https_proxy", nullptr};
    ScopedEnv httpsProxyUpper{"HTTPS_PROXY", nullptr};
    ScopedEnv allProxy{"ALL_PROXY", nullptr};
    ScopedEnv allProxyLower{"all_proxy", nullptr};
    ScopedEnv noProxy{"no_proxy", nullptr};
    ScopedEnv noProxyUpper{"NO_PROXY", nullptr};
    CHttpsClient client;
};

std::string WinInetText(const char* text, int code) {
    return W("Не удалось соединиться с сервером: ") + text + W(" (код ") + std::to_string(code) + ")";
}

// ---- configuration and addresses --------------------------------------------------------

TEST(HttpsClientConfig, Defaults) {
    CHttpsClient fresh;
    const CHttpsClientConfig& c = *fresh.Config;
    EXPECT_TRUE(c.UseProxy);
    EXPECT_FALSE(c.CheckStatus);
    EXPECT_EQ(c.ConnectTimeout, 0);
    EXPECT_EQ(c.ReceiveTimeout, 0);
    EXPECT_EQ(c.TotalTimeout, 0);
    EXPECT_EQ(c.LowSpeedLimit, 0);
    EXPECT_EQ(c.LowSpeedTime, 0);
    EXPECT_TRUE(c.UserAgent.empty());
    EXPECT_TRUE(c.ClientCertificate.empty());
    EXPECT_TRUE(c.Proxy->Host.empty());
    EXPECT_EQ(c.MaxResponseSize, 256 * 1024 * 1024);
}

TEST(HttpsClientUrl, ParsedAsTheRulesSay) {
    struct Case {
        const char* url;
        const char* host;
        const char* path;
        int32_t port;
        bool secure;
    };
    const Case cases[] = {
        {"http://ca.example/dir/root.crt", "ca.example", "dir/root.crt", 0, false},
        {"https://ca.example:8443/a/b.crl?x=1", "ca.example", "a/b.crl?x=1", 8443, true},
        {"HTTPS://ca.example/x", "ca.example", "x", 0, true},  // a scheme in any case
        {"http://h:/x", "h", "x", 0, false},
        {"http://ca.example", "ca.example", "", 0, false},  // the host alone
        {"http://ca.example:81", "ca.example", "", 81, false},
        {"http://h/", "h", "", 0, false},
        // A user name and password are no host and go nowhere.
        {"http://user:secret@127.0.0.1:18431/x", "127.0.0.1", "x", 18431, false},
        {"http://[::1]:18431/x", "::1", "x", 18431, false},
        {"http://ca.example/a.crl#part", "ca.example", "a.crl", 0, false},  // the fragment is not sent
    };
    OpenClient client;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const RUrlStruct u = client.ParseUrl(c.url);
        EXPECT_EQ(u.Host, c.host);
        EXPECT_EQ(u.Path, c.path);
        EXPECT_EQ(u.Port, c.port);
        EXPECT_EQ(u.Secure, c.secure);
    }
}

TEST(HttpsClientUrl, WhatIsNoHttpAddressIsRefusedByName) {
    struct Case {
        const char* url;
        const char* reason;
    };
    const Case cases[] = {
        {"xhttpsx://h/x", "Unsupported URL scheme"},
        {"ftp://h/x", "Unsupported URL scheme"},
        {"ca.example/x", "Bad scheme"},  // no "://"
        {"http://h:port/x", "Port number was not a decimal number between 0 and 65535"},
        {"http://h:99999999999/x", "Port number was not a decimal number between 0 and 65535"},
        {"http://h/a\r\nb", "Bad path"},
    };
    OpenClient client;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        try {
            client.ParseUrl(c.url);
            ADD_FAILURE() << "parsed";
        } catch (const Exception& e) {
            EXPECT_EQ(U(e.Message()), "Ошибка при разборе URL [" +
                                          U(platform::text::EscapeControls(c.url)) + "]: [" + c.reason + "]");
        }
    }
}

TEST(HttpsClientErrors, WinInetTexts) {
    struct Case {
        uint32_t code;
        const char* text;
    };
    const Case cases[] = {
        {12002, "The request has timed out."},
        {12039, "The application is moving from a non-SSL to an SSL connection because of a redirect."},
        {259, "No more items have been found."},
        {12032, "Error"},
        {12000, "Error"},
        {5, "Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        try {
            OpenClient::RaiseWinInetError(c.code);
            ADD_FAILURE() << "nothing raised";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), WinInetText(c.text, int(c.code)));
        }
    }
}

// ---- answers ----------------------------------------------------------------------------------

TEST_F(HttpsClient, BodyOfTheResourceAsBytes) {
    const std::string body = std::string("0\x82\x01\x0A\0\xFF", 6) + std::string(20000, 'z');
    LocalServer server([&](LocalServer::Connection& c) { c.Send(Response("200 OK", body)); });
    EXPECT_EQ(client.Get(server.Url("/certs/ca.crt")), body);
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/certs/ca.crt");
    EXPECT_EQ(requests[0].version, "HTTP/1.1");
    EXPECT_EQ(requests[0].headers["user-agent"], CHttpsClient::kDefaultUserAgent);
}

TEST_F(HttpsClient, ConfiguredUserAgent) {
    client.Config->UserAgent = "VeltZQ test";
    LocalServer server([](LocalServer::Connection& c) { c.Send(Response("200 OK", "x")); });
    client.Get(server.Url("/a"));
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].headers["user-agent"], "VeltZQ test");
}

// The host of an address is the one after "@": the user name is no host, and
// neither it nor the password leaves the client.
TEST_F(HttpsClient, AUserNameInTheAddressIsDroppedAndItsHostReached) {
    LocalServer server([](LocalServer::Connection& c) { c.Send(Response("200 OK", "list")); });
    const std::string port = std::to_string(server.Port());
    EXPECT_EQ(client.Get("http://user:secret@127.0.0.1:" + port + "/a.crl?x=1#part"), "list");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/a.crl?x=1");
    EXPECT_EQ(requests[0].headers.count("authorization"), 0u);
    EXPECT_EQ(requests[0].headers.at("host"), "127.0.0.1:" + port);
    for (const auto& [name, value] : requests[0].headers) {
        EXPECT_EQ(value.find("secret"), std::string::npos) << name;
        EXPECT_EQ(value.find("dXNlcjpzZWNyZXQ"), std::string::npos) << name;  // "user:secret" in Base64
    }
}

TEST_F(HttpsClient, AnIpv6LiteralIsReached) {
    LocalServer::Options options;
    options.ipv6 = true;
    std::unique_ptr<LocalServer> server;
    try {
        server = std::make_unique<LocalServer>([](LocalServer::Connection& c) { c.Send(Response("200 OK", "v6")); },
                                               options);
    } catch (const std::runtime_error& e) {
        GTEST_SKIP() << "no IPv6 loopback on this machine: " << e.what();
    }
    EXPECT_EQ(client.Get(server->Url("/root.crt")), "v6");
    ASSERT_EQ(server->Requests().size(), 1u);
    EXPECT_EQ(server->Requests()[0].target, "/root.crt");
    EXPECT_EQ(server->Requests()[0].headers.at("host"), "[::1]:" + std::to_string(server->Port()));
}

TEST_F(HttpsClient, StatusOtherThan200) {
    struct Case {
        const char* statusLine;
        bool checkStatus;
        int32_t code;  // 0: the body comes back
        const char* text;
    };
    const Case cases[] = {
        {"404 Not Found Here", true, 404, "Not Found Here"},
        {"500 Internal Server Error", true, 500, "Internal Server Error"},
        {"204 No Content", true, 204, "No Content"},
        {"403", true, 403, ""},
        {"404 Not Found", false, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statusLine);
        client.Config->CheckStatus = c.checkStatus;
        LocalServer server([&](LocalServer::Connection& conn) { conn.Send(Response(c.statusLine, "page")); });
        if (c.code == 0) {
            EXPECT_EQ(client.Get(server.Url("/x")), "page");
            continue;
        }
        try {
            client.Get(server.Url("/x"));
            ADD_FAILURE() << "nothing raised";
        } catch (const CHttpStatusException& e) {
            EXPECT_EQ(e.StatusCode(), c.code);
            EXPECT_EQ(e.Message(), c.text);
        }
    }
}

TEST_F(HttpsClient, RedirectIsFollowed) {
    LocalServer server([](LocalServer::Connection& c) {
        if (c.Request().target == "/old/ca.crt")
            c.Send(Response("302 Found", "", "Location: /new/ca.crt\r\n"));
        else
            c.Send(Response("200 OK", "moved here"));
    });
    EXPECT_EQ(client.Get(server.Url("/old/ca.crt")), "moved here");
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(HttpsClient, HttpsWithPortIgnoresTheServersCertificateFaults) {
    inettest::IdentityOptions faulty;  // self-signed, expired and for another name
    faulty.commonName = "other.example";
    faulty.loopbackSan = false;
    faulty.notBeforeSeconds = -7200;
    faulty.notAfterSeconds = -3600;
    LocalServer::Options options;
    options.tls = true;
    options.identity = inettest::MakeIdentity(faulty);
    LocalServer server([](LocalServer::Connection& c) { c.Send(Response("200 OK", "over TLS")); }, options);
    const std::string url = "https://127.0.0.1:" + std::to_string(server.Port()) + "/a/b.crl?x=1";
    EXPECT_EQ(client.Get(url), "over TLS");
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/a/b.crl?x=1");
}

TEST_F(HttpsClient, ConfiguredProxyWithCredentials) {
    LocalServer proxy([](LocalServer::Connection& c) { c.Send(Response("200 OK", "from proxy")); });
    client.Config->Proxy->Host = "127.0.0.1";
    client.Config->Proxy->Port = std::to_string(proxy.Port());
    client.Config->Proxy->UserName = "user";
    client.Config->Proxy->Password = "pass";
    EXPECT_EQ(client.Get("http://ca.example/root.crt"), "from proxy");
    auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "http://ca.example/root.crt");
    EXPECT_EQ(requests[0].headers["proxy-authorization"], "Basic dXNlcjpwYXNz");
}

TEST_F(HttpsClient, UseProxyOffGoesDirect) {
    LocalServer proxy([](LocalServer::Connection& c) { c.Send(Response("200 OK", "from proxy")); });
    LocalServer origin([](LocalServer::Connection& c) { c.Send(Response("200 OK", "direct")); });
    ScopedEnv env("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.Port())).c_str());
    EXPECT_EQ(client.Get(origin.Url("/a")), "from proxy");  // the system's settings
    client.Config->UseProxy = false;
    EXPECT_EQ(client.Get(origin.Url("/a")), "direct");
}

TEST_F(HttpsClient, LargeBodyUpToTheLimit) {
    const std::string body(3 * 1024 * 1024, 'c');
    LocalServer server([&](LocalServer::Connection& c) { c.Send(Response("200 OK", body)); });
    client.Config->MaxResponseSize = int64_t(body.size());
    EXPECT_EQ(client.Get(server.Url("/big.crl")).size(), body.size());
}

// ---- failures and their stage texts ---------------------------------------------------------

TEST_F(HttpsClient, FailuresNameTheirStage) {
    // "<url>" in an expected text stands for the address asked for.
    const std::string tooLarge =
        W("Ошибка при получении ответа: [Размер ответа с адреса [<url>] превышает допустимый (%d байт)]");
    auto tooLargeFor = [&](long long limit) {
        std::string text = tooLarge;
        text.replace(text.find("%d"), 2, std::to_string(limit));
        return text;
    };
    const std::string chunkedBody = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
                                    std::string("800\r\n") + std::string(0x800, 'a') + "\r\n" + "800\r\n" +
                                    std::string(0x800, 'b') + "\r\n0\r\n\r\n";
    // One body byte every 100 ms for up to 10 s: the receive time-out never runs out.
    auto trickle = [](LocalServer::Connection& c) {
        if (!c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n")) return;
        for (int i = 0; i < 100; ++i)
            if (c.ClosedWithin(100) || !c.Send("b")) return;
    };
    struct Case {
        const char* name;
        std::function<void(LocalServer::Connection&)> handler;  // nullptr: nothing listens
        std::function<void(CHttpsClientConfig&)> configure;
        std::string path;  // appended to "http://127.0.0.1:<port>"
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"refused", nullptr, nullptr, "/x",
         W("Ошибка при отправке запроса: [") + WinInetText("The attempt to connect to the server failed.", 12029) +
             "]"},
        {"silent server", [](LocalServer::Connection& c) { c.WaitForClose(); },
         [](CHttpsClientConfig& c) { c.ReceiveTimeout = 300; }, "/x",
         W("Ошибка при отправке запроса: [") + WinInetText("The request has timed out.", 12002) + "]"},
        {"body stalls",
         [](LocalServer::Connection& c) {
             c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\npart");
             c.WaitForClose();
         },
         [](CHttpsClientConfig& c) { c.ReceiveTimeout = 300; }, "/x",
         W("Ошибка при получении ответа: [") + WinInetText("The request has timed out.", 12002) + "]"},
        {"body trickles past the deadline", trickle,
         [](CHttpsClientConfig& c) {
             c.TotalTimeout = 2000;
             c.LowSpeedLimit = 0;
         },
         "/x", W("Ошибка при получении ответа: [") + WinInetText("The request has timed out.", 12002) + "]"},
        {"body trickles below the least rate", trickle,
         [](CHttpsClientConfig& c) {
             c.LowSpeedLimit = 100;
             c.LowSpeedTime = 2000;
         },
         "/x", W("Ошибка при получении ответа: [") + WinInetText("The request has timed out.", 12002) + "]"},
        {"a port that is no number", [](LocalServer::Connection& c) { c.Send(Response("200 OK", "x")); }, nullptr,
         ":x/a", W("Ошибка при разборе URL [<url>]: [Port number was not a decimal number between 0 and 65535]")},
        {"body beyond the limit", [&](LocalServer::Connection& c) { c.Send(chunkedBody); },
         [](CHttpsClientConfig& c) { c.MaxResponseSize = 3000; }, "/x", tooLargeFor(3000)},
        {"announced beyond the default limit",
         [](LocalServer::Connection& c) {
             c.Send("HTTP/1.1 200 OK\r\nContent-Length: 300000000\r\n\r\nstart");
             c.WaitForClose();
         },
         nullptr, "/x", tooLargeFor(CHttpsClientConfig::kDefaultMaxResponseSize)},
        {"endless redirects", [](LocalServer::Connection& c) { c.Send(Response("302 Found", "", "Location: /x\r\n")); },
         nullptr, "/x",
         W("Ошибка при отправке запроса: [") +
             WinInetText("The redirection failed because either the scheme changed (for example, HTTP to FTP) or "
                         "all attempts made to redirect failed (default is five attempts).",
                         12156) +
             "]"},
        {"no answer at all", [](LocalServer::Connection&) {}, nullptr, "/x",
         W("Ошибка при отправке запроса: [") + WinInetText("The server response could not be parsed.", 12152) + "]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CHttpsClient fresh;
        fresh.Config->CheckStatus = true;
        fresh.Config->ReceiveTimeout = 5000;
        if (c.configure) c.configure(*fresh.Config);
        std::unique_ptr<LocalServer> server;
        int port = inettest::UnusedPort();
        if (c.handler) {
            server = std::make_unique<LocalServer>(c.handler);
            port = server->Port();
        }
        const std::string url = "http://127.0.0.1:" + std::to_string(port) + c.path;
        std::string expected = c.expected;
        if (const size_t at = expected.find("<url>"); at != std::string::npos) expected.replace(at, 5, url);
        try {
            fresh.Get(url);
            ADD_FAILURE() << "nothing raised";
        } catch (const CHttpStatusException& e) {
            ADD_FAILURE() << "status " << e.StatusCode();
        } catch (const Exception& e) {
            EXPECT_EQ(U(e.Message()), U(expected));
        }
    }
}

TEST_F(HttpsClient, EmptyUrl) { EXPECT_EQ(GetError(""), W("Передан пустой URL")); }

TEST_F(HttpsClient, FailureStaysTheThreadsLastError) {
    platform::win::SetLastError(0);
    EXPECT_FALSE(GetError("http://127.0.0.1:" + std::to_string(inettest::UnusedPort()) + "/x").empty());
    EXPECT_EQ(platform::win::GetLastError(), platform::inet::kErrorCannotConnect);
}

TEST_F(HttpsClient, SuccessLeavesTheThreadsLastError) {
    // Whether the body's length is announced or not, a body that arrives is no
    // failure: later messages must not carry an error text from the client.
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                                "3\r\nabc\r\n0\r\n\r\n";
    struct Case {
        const char* name;
        std::function<void(LocalServer::Connection&)> handler;
    };
    const std::vector<Case> cases = {
        {"with length", [](LocalServer::Connection& c) { c.Send(Response("200 OK", "abc")); }},
        {"without length", [&](LocalServer::Connection& c) { c.Send(chunked); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalServer server(c.handler);
        platform::win::SetLastError(0);
        EXPECT_EQ(client.Get(server.Url("/a.crl")), "abc");
        EXPECT_EQ(platform::win::GetLastError(), 0u);
    }
}

// ---- client certificates -------------------------------------------------------------------

class HttpsClientCertificate : public HttpsClient {
protected:
    void SetUp() override {
        HttpsClient::SetUp();
        options.tls = true;
        options.identity = inettest::MakeIdentity();
        options.requireClientCertificate = true;
    }
    TempFolder stores{"velt_inet"};
    ScopedEnv storesEnv{"VELT_CERT_STORES", stores.Path().c_str()};
    LocalServer::Options options;
    inettest::TlsIdentity personal = inettest::MakeIdentity({"personal", false, -3600, 86400});
};

TEST_F(HttpsClientCertificate, FromThePersonalStoreWhenTheServerAsks) {
    stores.MakeFile("MY/personal.crt", personal.certPem);
    stores.MakeFile("MY/personal.key", personal.keyPem);
    client.Config->ClientCertificate = personal.sha1Hex;
    LocalServer server([](LocalServer::Connection& c) { c.Send(Response("200 OK", "authenticated")); }, options);
    EXPECT_EQ(client.Get(server.Url("/private.crl")), "authenticated");
    EXPECT_EQ(server.ClientCertificatesSeen(), 1);

    // Lower-case digits name the same certificate.
    std::string lower = personal.sha1Hex;
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    client.Config->ClientCertificate = lower;
    EXPECT_EQ(client.Get(server.Url("/private.crl")), "authenticated");
}

TEST_F(HttpsClientCertificate, FailuresNameTheirStage) {
    stores.MakeFile("MY/personal.crt", personal.certPem);  // its key is nowhere
    const inettest::TlsIdentity absent = inettest::MakeIdentity({"absent", false, -3600, 86400});
    const std::string sending = W("Ошибка при отправке запроса: [");
    const std::string attaching = W("Ошибка установки сертификата: [");
    struct Case {
        const char* name;
        std::string thumbprint;
        std::string expected;
    };
    const Case cases[] = {
        {"none configured", "",
         sending + WinInetText("The server is requesting client authentication.", 12044) + "]"},
        {"not in the store", absent.sha1Hex,
         sending + attaching + W("Ошибка получения контекста сертификата") + "]]"},
        {"no private key", personal.sha1Hex,
         sending + attaching + WinInetText("Client authorization is not set up on this computer.", 12046) + "]]"},
    };
    LocalServer server([](LocalServer::Connection& c) { c.Send(Response("200 OK", "x")); }, options);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        client.Config->ClientCertificate = c.thumbprint;
        EXPECT_EQ(U(GetError(server.Url("/x"))), U(c.expected));
    }
    EXPECT_EQ(server.ClientCertificatesSeen(), 0);
}

}  // namespace
