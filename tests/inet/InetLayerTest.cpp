// The internet layer over libcurl, against a local server.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "LocalServer.h"
#include "TempFolder.h"
#include "platform/inet/Inet.h"
#include "platform/win/LastError.h"

namespace inet = platform::inet;
using inettest::LocalServer;
using inettest::Response;
using inettest::ScopedEnv;

namespace {

// A secure request opened with these flags ignores a wrong date and a wrong name in the server's
// certificate, but not an unknown authority. Tests that talk TLS to the local server therefore set
// kOptionSecurityFlags themselves as well, or the handshake ends in kErrorInvalidCa.
constexpr uint32_t kSecureFlags = inet::kFlagReload | inet::kFlagSecure | inet::kFlagKeepConnection |
                                  inet::kFlagIgnoreCertDateInvalid | inet::kFlagIgnoreCertCnInvalid;
constexpr uint32_t kPlainFlags = inet::kFlagReload | inet::kFlagKeepConnection;

// No proxy of the developer's environment may take part unless a test sets one.
class InetLayer : public ::testing::Test {
protected:
    // These members are built before a test body runs and destroyed after it, so a ScopedEnv
    // inside a test nests within them and its end brings back the cleared state. libcurl reads
    // http_proxy in lower case alone but takes both spellings of the others, hence the uneven
    // list.
    ScopedEnv httpProxy{"http_proxy", nullptr};
    ScopedEnv httpsProxy{"https_proxy", nullptr};
    ScopedEnv httpsProxyUpper{"HTTPS_PROXY", nullptr};
    ScopedEnv allProxy{"ALL_PROXY", nullptr};
    ScopedEnv allProxyLower{"all_proxy", nullptr};
    ScopedEnv noProxy{"no_proxy", nullptr};
    ScopedEnv noProxyUpper{"NO_PROXY", nullptr};
};

// A session, a connection and a request, closed in reverse order.
struct Chain {
    // Members are destroyed in reverse order of declaration, so the request goes first and the
    // session last. Reordering these three lines would close a parent before its child.
    inet::HandlePtr session;
    inet::HandlePtr connection;
    inet::HandlePtr request;

    // Building a chain sends nothing: connection trouble shows up in SendRequest. That is why
    // tests of options alone can pass port 1 with no server behind it. The checks are EXPECT
    // because ASSERT returns from the function, which a constructor does not allow, so a failed
    // step goes on with a null handle.
    Chain(int port, const std::string& object, uint32_t flags = kPlainFlags,
          inet::Access access = inet::Access::Direct, const std::string& proxy = "") {
        session.reset(inet::OpenSession("layer-test", access, proxy));
        EXPECT_NE(session, nullptr);
        connection.reset(inet::Connect(session.get(), "127.0.0.1", port));
        EXPECT_NE(connection, nullptr);
        request.reset(inet::OpenRequest(connection.get(), inet::kVerbGet, object, inet::kHttpVersion11, flags));
        EXPECT_NE(request, nullptr);
    }
    inet::Handle* Req() const { return request.get(); }
};

// Collects the body in reads of at most `piece` bytes, which must be above zero. On a failed read
// it sets ok to false and returns what had arrived so far, so callers can check the partial body
// and then read the thread's last error.
std::string ReadAll(inet::Handle* request, size_t piece, bool& ok) {
    std::string body;
    std::vector<char> buffer(piece);
    ok = true;
    for (;;) {
        size_t read = 0;
        if (!inet::ReadData(request, buffer.data(), buffer.size(), read)) {
            ok = false;
            return body;
        }
        // A successful read of zero bytes is the end of the body. A short read is not, so the loop
        // goes on after any count above zero.
        if (read == 0) return body;
        body.append(buffer.data(), read);
    }
}

// ---- error texts ----------------------------------------------------------------------

TEST(InetErrors, TableHoldsTheDocumentedCodes) {
    // Seven single codes plus the ranges of 31, 15 and 22 codes make 75. The size check below
    // guards this list itself: a single code that also fell into a range would be swallowed by the
    // set and lower the count.
    std::set<uint32_t> expected = {6, 18, 234, 259, 12033, 12052, 12053};
    for (uint32_t c = 12001; c <= 12031; ++c) expected.insert(c);
    for (uint32_t c = 12036; c <= 12050; ++c) expected.insert(c);
    for (uint32_t c = 12150; c <= 12171; ++c) expected.insert(c);
    ASSERT_EQ(expected.size(), 75u);

    std::set<std::string> texts;
    // The sweep covers every code below 13000, not just the expected ones, so an entry too many in
    // the table fails as surely as a missing one. A code without a text must give null.
    for (uint32_t code = 0; code < 13000; ++code) {
        const char* text = inet::ErrorDescription(code);
        SCOPED_TRACE(code);
        EXPECT_EQ(text != nullptr, expected.count(code) == 1);
        if (text != nullptr) {
            EXPECT_GT(std::strlen(text), 5u);
            texts.insert(text);
        }
    }
    EXPECT_EQ(texts.size(), 74u);  // 12038 and 12039 share one text
    EXPECT_STREQ(inet::ErrorDescription(12038), inet::ErrorDescription(12039));
}

TEST(InetErrors, TextsAsDocumented) {
    struct Case {
        uint32_t code;
        const char* text;
    };
    const Case cases[] = {
        {6, "The handle that was passed to the API has been either invalidated or closed."},
        {18, "No more files have been found."},
        {234, "More data is available."},
        {259, "No more items have been found."},
        {12002, "The request has timed out."},
        {12007, "The server name could not be resolved."},
        {12029, "The attempt to connect to the server failed."},
        {12038, "The application is moving from a non-SSL to an SSL connection because of a redirect."},
        {12039, "The application is moving from a non-SSL to an SSL connection because of a redirect."},
        {12044, "The server is requesting client authentication."},
        {12157, "The application experienced an internal error loading the SSL libraries."},
        {12171, "The function failed due to a security check."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_NE(inet::ErrorDescription(c.code), nullptr);
        EXPECT_STREQ(inet::ErrorDescription(c.code), c.text);
    }
}

TEST(InetErrors, RegisteredAsThreadErrorTexts) {
    // The session is opened before the lookups, so they run after the layer has been used in this
    // process, even when this test runs alone.
    inet::HandlePtr session(inet::OpenSession("t", inet::Access::Direct, ""));
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(platform::win::SystemErrorText(12002), "The request has timed out.");
    EXPECT_EQ(platform::win::SystemErrorText(12045),
              "The function is unfamiliar with the Certificate Authority that generated the server's certificate.");
    EXPECT_EQ(platform::win::SystemErrorText(inet::kErrorGeneric), "Error");
    // Small codes are this platform's errno values and keep their own texts.
    EXPECT_NE(platform::win::SystemErrorText(6), inet::ErrorDescription(6));
}

// ---- handles and options ---------------------------------------------------------------

TEST_F(InetLayer, RequestStartsWithTimeOutsAndTheFlagsItWasOpenedWith) {
    Chain secure(1, "x", kSecureFlags);
    uint32_t value = 0;
    ASSERT_TRUE(inet::QueryOption(secure.Req(), inet::kOptionConnectTimeout, value));
    EXPECT_EQ(value, inet::kDefaultConnectTimeoutMs);
    EXPECT_GT(value, 0u);
    ASSERT_TRUE(inet::QueryOption(secure.Req(), inet::kOptionReceiveTimeout, value));
    EXPECT_EQ(value, inet::kDefaultReceiveTimeoutMs);
    EXPECT_GT(value, 0u);
    ASSERT_TRUE(inet::QueryOption(secure.Req(), inet::kOptionSecurityFlags, value));
    // Of the five open flags just the secure one and the two certificate ones reappear as security
    // flags. Reload and keep-connection leave no trace here, which is also why the plain request
    // below reports 0.
    EXPECT_EQ(value, inet::kSecurityFlagSecure | inet::kSecurityFlagIgnoreCertDateInvalid |
                         inet::kSecurityFlagIgnoreCertCnInvalid);

    Chain plain(1, "x", kPlainFlags);
    ASSERT_TRUE(inet::QueryOption(plain.Req(), inet::kOptionSecurityFlags, value));
    EXPECT_EQ(value, 0u);
    ASSERT_TRUE(inet::SetOption(plain.Req(), inet::kOptionReceiveTimeout, 1234u));
    ASSERT_TRUE(inet::QueryOption(plain.Req(), inet::kOptionReceiveTimeout, value));
    EXPECT_EQ(value, 1234u);
}

TEST_F(InetLayer, RequestStartsWithDownloadLimits) {
    struct Case {
        uint32_t option;
        uint32_t initial;
    };
    // The initial values must be above zero because zero switches a limit off, as the
    // trickling-server test relies on. A default of zero would leave downloads unbounded in that
    // respect.
    const Case cases[] = {
        {.option = inet::kOptionTotalTimeout, .initial = inet::kDefaultTotalTimeoutMs},
        {.option = inet::kOptionLowSpeedLimit, .initial = inet::kDefaultLowSpeedLimit},
        {.option = inet::kOptionLowSpeedTime, .initial = inet::kDefaultLowSpeedTimeMs},
    };
    // One request serves all three cases. Each case reads its own option before writing it, so the
    // 4321 stored by an earlier case does not disturb the next initial value, and an option that
    // shared storage with another would be noticed.
    Chain chain(1, "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        uint32_t value = 0;
        ASSERT_TRUE(inet::QueryOption(chain.Req(), c.option, value));
        EXPECT_EQ(value, c.initial);
        EXPECT_GT(value, 0u);
        ASSERT_TRUE(inet::SetOption(chain.Req(), c.option, 4321u));
        ASSERT_TRUE(inet::QueryOption(chain.Req(), c.option, value));
        EXPECT_EQ(value, 4321u);
    }
}

TEST_F(InetLayer, MisuseFailsWithItsCode) {
    // This session is valid, so the cases with an empty host and with port 0 fail for their
    // arguments and not for the handle.
    inet::HandlePtr session(inet::OpenSession("t", inet::Access::Direct, ""));
    Chain chain(1, "x");
    size_t read = 0;
    char buffer[16];
    std::string text;
    uint64_t number = 0;
    uint32_t value = 0;
    struct Case {
        const char* name;
        std::function<bool()> call;
        uint32_t code;
    };
    // The table separates three kinds of handle trouble: null gives kErrorInvalidHandle, a handle
    // of the wrong kind gives kErrorIncorrectHandleType, and a proper request that has not been
    // sent gives kErrorIncorrectHandleState. The lambdas capture by reference, so the locals above
    // must outlive the loop, and the chain must stay unsent.
    const std::vector<Case> cases = {
        {"connect without session", [] { return inet::Connect(nullptr, "h", 80) != nullptr; }, inet::kErrorInvalidHandle},
        {"connect on a request", [&] { return inet::Connect(chain.Req(), "h", 80) != nullptr; },
         inet::kErrorIncorrectHandleType},
        {"connect to no host", [&] { return inet::Connect(session.get(), "", 80) != nullptr; }, inet::kErrorInvalidUrl},
        {"connect to port 0", [&] { return inet::Connect(session.get(), "h", 0) != nullptr; }, inet::kErrorInvalidUrl},
        {"request on a session",
         [&] { return inet::OpenRequest(session.get(), "GET", "/", "HTTP/1.1", 0) != nullptr; },
         inet::kErrorIncorrectHandleType},
        {"other verb",
         [&] { return inet::OpenRequest(chain.connection.get(), "POST", "/", "HTTP/1.1", 0) != nullptr; },
         inet::kErrorInvalidOption},
        {"read before send", [&] { return inet::ReadData(chain.Req(), buffer, sizeof buffer, read); },
         inet::kErrorIncorrectHandleState},
        {"status before send", [&] { return inet::QueryInfo(chain.Req(), inet::kQueryStatusText, text); },
         inet::kErrorIncorrectHandleState},
        {"unknown option", [&] { return inet::QueryOption(chain.Req(), 9999, value); }, inet::kErrorInvalidOption},
        {"proxy without address", [] { return inet::OpenSession("t", inet::Access::Proxy, "") != nullptr; },
         inet::kErrorInvalidOption},
        {"close nothing", [] { return inet::CloseHandle(nullptr); }, inet::kErrorInvalidHandle},
        {"number before send", [&] { return inet::QueryInfoNumber(chain.Req(), inet::kQueryStatusCode, number); },
         inet::kErrorIncorrectHandleState},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases in a row expect the same code. Clearing the last error first means that a
        // call which fails without setting one is caught instead of passing on the value of the
        // case before.
        platform::win::SetLastError(0);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(platform::win::GetLastError(), c.code);
    }
}

// ---- responses ------------------------------------------------------------------------

TEST_F(InetLayer, StatusLineHeadersAndBodyInPieces) {
    // The explicit length of 10 keeps the zero byte inside the string; without it the text would
    // end after DER. With 10000 more bytes the body is 10010 long, so reading it in pieces of 7
    // takes at least 1430 reads.
    const std::string body = std::string("DER\0bytes\xFF", 10) + std::string(10000, 'x');
    LocalServer server([&](LocalServer::Connection& c) {
        // The odd reason phrase shows that the status text comes from the response itself and not
        // from a table of standard phrases for the code.
        c.Send(Response("203 Partly Mine", body, "X-Test: 1\r\n"));
    });
    Chain chain(server.Port(), "dir/file.crl");
    ASSERT_TRUE(inet::SendRequest(chain.Req()));
    uint64_t code = 0;
    ASSERT_TRUE(inet::QueryInfoNumber(chain.Req(), inet::kQueryStatusCode, code));
    EXPECT_EQ(code, 203u);
    std::string text;
    ASSERT_TRUE(inet::QueryInfo(chain.Req(), inet::kQueryStatusText, text));
    EXPECT_EQ(text, "Partly Mine");
    uint64_t length = 0;
    ASSERT_TRUE(inet::QueryInfoNumber(chain.Req(), inet::kQueryContentLength, length));
    EXPECT_EQ(length, body.size());
    bool ok = false;
    EXPECT_EQ(ReadAll(chain.Req(), 7, ok), body);
    EXPECT_TRUE(ok);
    // The end stays the end.
    size_t read = 1;
    char byte;
    EXPECT_TRUE(inet::ReadData(chain.Req(), &byte, 1, read));
    EXPECT_EQ(read, 0u);

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    // The object was opened as dir/file.crl, without a leading slash; the layer has to add it.
    EXPECT_EQ(requests[0].target, "/dir/file.crl");
    EXPECT_EQ(requests[0].version, "HTTP/1.1");
    EXPECT_EQ(requests[0].headers["user-agent"], "layer-test");
    EXPECT_EQ(requests[0].headers["host"], "127.0.0.1:" + std::to_string(server.Port()));
}

TEST_F(InetLayer, StatusWithoutReasonAndBodyWithoutLength) {
    LocalServer server([](LocalServer::Connection& c) {
        // The response is written out by hand to have no reason phrase and no Content-Length. The
        // chunks are 3 bytes, abc, then 2 bytes, de, then the empty chunk that ends the body, so
        // the caller must see abcde without the chunk sizes.
        c.Send("HTTP/1.1 404\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
               "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n");
    });
    Chain chain(server.Port(), "/missing");
    ASSERT_TRUE(inet::SendRequest(chain.Req()));
    // The filler text shows that a missing reason phrase is stored as an empty string with
    // success, and does not leave the caller's variable as it was. A missing Content-Length, in
    // contrast, is a failure with its own code.
    std::string text = "unchanged";
    ASSERT_TRUE(inet::QueryInfo(chain.Req(), inet::kQueryStatusText, text));
    EXPECT_EQ(text, "");
    uint64_t length = 0;
    EXPECT_FALSE(inet::QueryInfoNumber(chain.Req(), inet::kQueryContentLength, length));
    EXPECT_EQ(platform::win::GetLastError(), inet::kErrorHeaderNotFound);
    bool ok = false;
    EXPECT_EQ(ReadAll(chain.Req(), 4096, ok), "abcde");
    EXPECT_TRUE(ok);
}

// The transfer pauses while the caller holds back, and nothing is lost or
// duplicated across the pauses.
TEST_F(InetLayer, LargeBodyArrivesWholeThroughPauses) {
    // 6 MiB is a multiple of the 4096-byte read size, so the extra 13 bytes force a last piece
    // that does not fill the buffer.
    std::string body(6 * 1024 * 1024 + 13, '\0');
    // Neighbouring bytes differ: index 0 gives 0, and index 1 gives 7919 >> 3 = 989, whose low
    // byte is 221. The pattern repeats every 2048 bytes, so a lost stretch shows either as shifted
    // content or, if it is a multiple of that, in the total size.
    for (size_t i = 0; i < body.size(); ++i) body[i] = char((i * 7919) >> 3);
    LocalServer server([&](LocalServer::Connection& c) { c.Send(Response("200 OK", body)); });
    Chain chain(server.Port(), "big");
    ASSERT_TRUE(inet::SendRequest(chain.Req()));
    bool ok = false;
    const std::string got = ReadAll(chain.Req(), 4096, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(got.size(), body.size());
    // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of binary data, which
    // EXPECT_EQ on the two strings would do.
    EXPECT_TRUE(got == body);
}

TEST_F(InetLayer, ObjectIsEscapedOnlyWhereItMustBe) {
    struct Case {
        const char* object;
        const char* target;
    };
    // The second case already holds an escape and a query: %41 must not become %2541, and the
    // question mark, equals sign and ampersand must stay. In the third, the space and the two
    // bytes above 0x7F are escaped byte by byte, with no change of character set. An empty object
    // asks for the root.
    const Case cases[] = {
        {"a/b.crt", "/a/b.crt"},
        {"/already/rooted?x=1&y=%41", "/already/rooted?x=1&y=%41"},
        {"with space/\xCF\xF0.crl", "/with%20space/%CF%F0.crl"},
        {"", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        // Each case gets a server of its own, so its list of requests holds that case's request
        // alone and index 0 is the right one.
        LocalServer server([](LocalServer::Connection& conn) { conn.Send(Response("200 OK", "")); });
        Chain chain(server.Port(), c.object);
        ASSERT_TRUE(inet::SendRequest(chain.Req()));
        auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].target, c.target);
    }
}

// ---- redirects ----------------------------------------------------------------------------

TEST_F(InetLayer, RedirectsAreFollowedToTheFinalResponse) {
    // The handler answers by target, so the chain runs /start, /middle, /final. The first redirect
    // carries a body of its own, which must not turn up in front of the final one when the caller
    // reads.
    LocalServer server([](LocalServer::Connection& c) {
        const std::string& target = c.Request().target;
        if (target == "/start")
            c.Send(Response("302 Found", "moved", "Location: /middle\r\n"));
        else if (target == "/middle")
            c.Send(Response("301 Moved Permanently", "", "Location: /final\r\n"));
        else
            c.Send(Response("200 OK", "final body"));
    });
    Chain chain(server.Port(), "start");
    ASSERT_TRUE(inet::SendRequest(chain.Req()));
    uint64_t code = 0;
    ASSERT_TRUE(inet::QueryInfoNumber(chain.Req(), inet::kQueryStatusCode, code));
    EXPECT_EQ(code, 200u);
    bool ok = false;
    EXPECT_EQ(ReadAll(chain.Req(), 4096, ok), "final body");
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].target, "/final");
}

TEST_F(InetLayer, EndlessRedirectsFail) {
    LocalServer server([](LocalServer::Connection& c) {
        // The redirect points back to the same target, so following it never reaches an answer and
        // only the layer's own limit can end the request.
        c.Send(Response("302 Found", "", "Location: /again\r\n"));
    });
    Chain chain(server.Port(), "again");
    EXPECT_FALSE(inet::SendRequest(chain.Req()));
    EXPECT_EQ(platform::win::GetLastError(), inet::kErrorRedirectFailed);
    EXPECT_EQ(server.Requests().size(), 6u);  // the request and five redirects
}

TEST_F(InetLayer, RedirectWithoutLocationIsTheAnswer) {
    // 304 belongs to the 3xx codes but names no new address. SendRequest must succeed and hand the
    // status to the caller, rather than report a failed redirect.
    LocalServer server([](LocalServer::Connection& c) { c.Send(Response("304 Not Modified", "")); });
    Chain chain(server.Port(), "x");
    ASSERT_TRUE(inet::SendRequest(chain.Req()));
    uint64_t code = 0;
    ASSERT_TRUE(inet::QueryInfoNumber(chain.Req(), inet::kQueryStatusCode, code));
    EXPECT_EQ(code, 304u);
}

// ---- proxies ------------------------------------------------------------------------------

// The "proxy" is a local server that answers whatever it is asked, and records it.
TEST_F(InetLayer, ProxySettingsDecideTheRoute) {
    // The two servers send different bodies, so the body a request receives tells which route it
    // took.
    LocalServer proxy([](LocalServer::Connection& c) { c.Send(Response("200 OK", "via proxy")); });
    LocalServer origin([](LocalServer::Connection& c) { c.Send(Response("200 OK", "direct")); });
    const std::string proxyAddress = "127.0.0.1:" + std::to_string(proxy.Port());
    const std::string proxyUrl = "http://" + proxyAddress;
    struct Case {
        const char* name;
        inet::Access access;
        const char* httpProxyEnv;
        const char* noProxyEnv;
        const char* expected;
    };
    const Case cases[] = {
        {"given proxy", inet::Access::Proxy, nullptr, nullptr, "via proxy"},
        {"given proxy over no_proxy", inet::Access::Proxy, nullptr, "127.0.0.1", "via proxy"},
        {"system settings", inet::Access::Preconfigured, proxyUrl.c_str(), nullptr, "via proxy"},
        {"system settings with exception", inet::Access::Preconfigured, proxyUrl.c_str(), "127.0.0.1", "direct"},
        {"system settings without proxy", inet::Access::Preconfigured, nullptr, nullptr, "direct"},
        {"direct despite the environment", inet::Access::Direct, proxyUrl.c_str(), nullptr, "direct"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A null value leaves the variable unset for that case. Both variables are set before the
        // chain is built and fall back to the fixture's cleared state at the end of each round, so
        // no case sees the settings of another.
        ScopedEnv env("http_proxy", c.httpProxyEnv);
        ScopedEnv noProxy("no_proxy", c.noProxyEnv);
        // The proxy address is passed in every case, even for direct and preconfigured access. The
        // cases that expect a direct answer thereby show that the access kind decides whether the
        // address counts.
        Chain chain(origin.Port(), "a.crt", kPlainFlags, c.access, proxyAddress);
        ASSERT_TRUE(inet::SendRequest(chain.Req()));
        bool ok = false;
        EXPECT_EQ(ReadAll(chain.Req(), 4096, ok), c.expected);
    }
    // Through a proxy the request names the whole address.
    auto requests = proxy.Requests();
    // Three cases go through the proxy and their requests pile up in its list; the first entry is
    // from the first case. ASSERT stops the test here, since indexing an empty list below would be
    // undefined.
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].target, "http://127.0.0.1:" + std::to_string(origin.Port()) + "/a.crt");
}

TEST_F(InetLayer, ProxyCredentialsAreSent) {
    LocalServer proxy([](LocalServer::Connection& c) { c.Send(Response("200 OK", "ok")); });
    // Port 80 of the origin is not contacted, because the proxy answers in its place. As the
    // default port for http it is also left out of the target checked below, unlike the random
    // port in the test above.
    Chain chain(80, "x.crl", kPlainFlags, inet::Access::Proxy, "127.0.0.1:" + std::to_string(proxy.Port()));
    ASSERT_TRUE(inet::SetOption(chain.Req(), inet::kOptionProxyUserName, std::string("user")));
    ASSERT_TRUE(inet::SetOption(chain.Req(), inet::kOptionProxyPassword, std::string("pass")));
    ASSERT_TRUE(inet::SendRequest(chain.Req()));
    auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "http://127.0.0.1/x.crl");
    // Basic authentication joins user name and password with a colon and encodes the pair in
    // Base64. The two options are set separately but must arrive as one header, already on the
    // first request, since this proxy does not ask for credentials.
    EXPECT_EQ(requests[0].headers["proxy-authorization"], "Basic dXNlcjpwYXNz");
}

// ---- failures of the connection ------------------------------------------------------------

TEST_F(InetLayer, RefusedConnection) {
    Chain chain(inettest::UnusedPort(), "x");
    EXPECT_FALSE(inet::SendRequest(chain.Req()));
    EXPECT_EQ(platform::win::GetLastError(), inet::kErrorCannotConnect);
    // Closing the handles keeps the failure readable.
    chain.request.reset();
    chain.connection.reset();
    chain.session.reset();
    EXPECT_EQ(platform::win::GetLastError(), inet::kErrorCannotConnect);
}

TEST_F(InetLayer, SilentServerTimesOutWhileSending) {
    // The server takes the connection but sends nothing. SendRequest waits for the response
    // headers, so the time-out of 200 ms strikes there and not in a later read.
    LocalServer server([](LocalServer::Connection& c) { c.WaitForClose(); });
    Chain chain(server.Port(), "x");
    ASSERT_TRUE(inet::SetOption(chain.Req(), inet::kOptionReceiveTimeout, 200u));
    EXPECT_FALSE(inet::SendRequest(chain.Req()));
    EXPECT_EQ(platform::win::GetLastError(), inet::kErrorTimeout);
}

TEST_F(InetLayer, StalledBodyTimesOutWhileReading) {
    LocalServer server([](LocalServer::Connection& c) {
        // The headers are complete, so SendRequest succeeds. Of the 100 bytes promised 11 arrive,
        // and the wait for the other 89 runs into the time-out. The bytes that came must still
        // reach the caller before the failure does.
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly a part");
        c.WaitForClose();
    });
    Chain chain(server.Port(), "x");
    ASSERT_TRUE(inet::SetOption(chain.Req(), inet::kOptionReceiveTimeout, 200u));
    ASSERT_TRUE(inet::SendRequest(chain.Req()));
    bool ok = true;
    EXPECT_EQ(ReadAll(chain.Req(), 4096, ok), "only a part");
    EXPECT_FALSE(ok);
    EXPECT_EQ(platform::win::GetLastError(), inet::kErrorTimeout);
}

// A server that keeps the connection alive with one byte every gapMs, in the
// headers or in the body, so that no wait for the next bytes ever runs out. It
// gives up after `bytes` of them by closing the connection.
void Trickle(LocalServer::Connection& c, bool inHeaders, int gapMs, int bytes) {
    // In header mode the blank line that ends the headers is left out, so every X lengthens an
    // unfinished header line. In body mode the promised 100000 bytes are far more than the callers
    // send, so the body cannot complete either.
    const std::string head = inHeaders ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
    if (!c.Send(head)) return;
    for (int i = 0; i < bytes; ++i) {
        // The wait doubles as the gap between bytes and ends the handler early once the client has
        // hung up, so a test does not sit out the whole trickle.
        if (c.ClosedWithin(gapMs) || !c.Send(inHeaders ? "X" : "b")) return;
    }
}

TEST_F(InetLayer, TricklingServerMeetsTheDeadlineOrTheLeastRate) {
    struct Case {
        const char* name;
        bool inHeaders;
        uint32_t totalTimeout;
        uint32_t lowSpeedLimit;
        uint32_t lowSpeedTime;
    };
    // Each case switches one guard on and sets the other to zero, so the guard under test is the
    // one that must stop the transfer. At one byte every 100 ms the rate is about 10 bytes a
    // second, well below the limit of 100, and the deadline of 1500 ms passes long before the
    // server gives up.
    const Case cases[] = {
        {.name = "body below the least rate", .inHeaders = false, .totalTimeout = 0, .lowSpeedLimit = 100,
         .lowSpeedTime = 1000},
        {.name = "headers below the least rate", .inHeaders = true, .totalTimeout = 0, .lowSpeedLimit = 100,
         .lowSpeedTime = 1000},
        {.name = "body past the deadline", .inHeaders = false, .totalTimeout = 1500, .lowSpeedLimit = 0,
         .lowSpeedTime = 0},
        {.name = "headers past the deadline", .inHeaders = true, .totalTimeout = 1500, .lowSpeedLimit = 0,
         .lowSpeedTime = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 10 bytes a second for up to 10 seconds, well inside the receive time-out.
        LocalServer server([&](LocalServer::Connection& conn) { Trickle(conn, c.inHeaders, 100, 100); });
        Chain chain(server.Port(), "x");
        ASSERT_TRUE(inet::SetOption(chain.Req(), inet::kOptionReceiveTimeout, 5000u));
        ASSERT_TRUE(inet::SetOption(chain.Req(), inet::kOptionTotalTimeout, c.totalTimeout));
        ASSERT_TRUE(inet::SetOption(chain.Req(), inet::kOptionLowSpeedLimit, c.lowSpeedLimit));
        ASSERT_TRUE(inet::SetOption(chain.Req(), inet::kOptionLowSpeedTime, c.lowSpeedTime));
        // Where the failure appears depends on where the bytes trickle: unfinished headers hold up
        // SendRequest itself, while a slow body lets it succeed and fails a later read.
        if (c.inHeaders) {
            EXPECT_FALSE(inet::SendRequest(chain.Req()));
        } else {
            ASSERT_TRUE(inet::SendRequest(chain.Req()));
            bool ok = true;
            const std::string body = ReadAll(chain.Req(), 4096, ok);
            EXPECT_FALSE(ok);
            // The server would send 100 bytes before closing. Fewer than that shows that the
            // client ended the transfer, not the server.
            EXPECT_LT(body.size(), 100u);
        }
        EXPECT_EQ(platform::win::GetLastError(), inet::kErrorTimeout);
    }
}

// A listening socket whose queue is full drops new connection attempts, so the
// connection never comes up.
TEST_F(InetLayer, ConnectTimeOut) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port stays zero from the initialiser, so bind lets the system choose a free one.
    // getsockname then writes the real port into the same structure, which both the fillers and
    // the chain use.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    socklen_t length = sizeof addr;
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length);
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        // Non-blocking sockets let connect return at once; a blocking one would hang the test as
        // soon as the queue is full. Nothing calls accept, so the queue does not drain, and the
        // sockets stay open until the request has failed.
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(fd);
    }
    Chain chain(ntohs(addr.sin_port), "x");
    ASSERT_TRUE(inet::SetOption(chain.Req(), inet::kOptionConnectTimeout, 300u));
    EXPECT_FALSE(inet::SendRequest(chain.Req()));
    // An attempt that gets no reply must report a time-out, as distinct from kErrorCannotConnect
    // for a port that refuses.
    EXPECT_EQ(platform::win::GetLastError(), inet::kErrorTimeout);
    for (int fd : fillers) close(fd);
    close(listener);
}

TEST_F(InetLayer, ServerClosingWithoutAnswer) {
    // The handler returns without sending a byte. The connection did come up, so the error must be
    // neither the refused one nor a time-out.
    LocalServer server([](LocalServer::Connection&) {});
    Chain chain(server.Port(), "x");
    EXPECT_FALSE(inet::SendRequest(chain.Req()));
    EXPECT_EQ(platform::win::GetLastError(), inet::kErrorInvalidServerResponse);
}

TEST_F(InetLayer, BodyCutShort) {
    LocalServer server([](LocalServer::Connection& c) {
        // Five of the 100 promised bytes arrive and then the connection closes. Unlike the stalled
        // body above, no wait runs out here, so the read must fail with kErrorConnectionAborted,
        // and the short body must not pass for a complete one.
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nshort");
    });
    Chain chain(server.Port(), "x");
    ASSERT_TRUE(inet::SendRequest(chain.Req()));
    bool ok = true;
    ReadAll(chain.Req(), 4096, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(platform::win::GetLastError(), inet::kErrorConnectionAborted);
}

// ---- TLS ------------------------------------------------------------------------------------

TEST_F(InetLayer, ServerCertificateChecksFollowTheFlags) {
    using inettest::IdentityOptions;
    const IdentityOptions good;
    IdentityOptions expired;
    // The times are offsets in seconds from now: valid from two hours ago until one hour ago.
    expired.notBeforeSeconds = -7200;
    expired.notAfterSeconds = -3600;
    IdentityOptions otherName;
    otherName.commonName = "other.example";
    otherName.loopbackSan = false;
    const uint32_t ignoreCa = inet::kSecurityFlagIgnoreUnknownCa;
    const uint32_t ignoreDate = inet::kSecurityFlagIgnoreCertDateInvalid;
    const uint32_t ignoreName = inet::kSecurityFlagIgnoreCertCnInvalid;
    struct Case {
        const char* name;
        IdentityOptions identity;
        uint32_t securityFlags;
        uint32_t error;  // 0: the request goes through
    };
    // Each flaw is tried without and with the flag that excuses it. All identities come from an
    // unknown authority, so every case but the first ignores that, or its error could hide the one
    // under test. The two flags in the other-name case show that ignoring authority and date does
    // not excuse the name.
    const Case cases[] = {
        {"unknown authority", good, inet::kSecurityFlagSecure, inet::kErrorInvalidCa},
        {"unknown authority ignored", good, ignoreCa, 0},
        {"expired", expired, ignoreCa, inet::kErrorSecCertDateInvalid},
        {"expired ignored", expired, ignoreCa | ignoreDate, 0},
        {"other name", otherName, ignoreCa | ignoreDate, inet::kErrorSecCertCnInvalid},
        {"other name ignored", otherName, ignoreCa | ignoreDate | ignoreName, 0},
        {"all ignored as the client sets them", expired, ignoreCa | ignoreDate | ignoreName, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalServer::Options options;
        options.tls = true;
        options.identity = inettest::MakeIdentity(c.identity);
        LocalServer server([](LocalServer::Connection& conn) { conn.Send(Response("200 OK", "secret")); }, options);
        Chain chain(server.Port(), "s", inet::kFlagReload | inet::kFlagSecure);
        // This replaces the security flags the request was opened with. Most cases leave
        // kSecurityFlagSecure out of the new value and still have to reach a TLS server, so the
        // choice of TLS must hold from OpenRequest on.
        ASSERT_TRUE(inet::SetOption(chain.Req(), inet::kOptionSecurityFlags, c.securityFlags));
        const bool sent = inet::SendRequest(chain.Req());
        if (c.error == 0) {
            ASSERT_TRUE(sent) << platform::win::GetLastError();
            bool ok = false;
            EXPECT_EQ(ReadAll(chain.Req(), 4096, ok), "secret");
        } else {
            EXPECT_FALSE(sent);
            EXPECT_EQ(platform::win::GetLastError(), c.error);
        }
    }
}

// Adds a server that demands a client certificate and an empty certificate store in a temporary
// folder, which VELT_CERT_STORES points to. Tests place key files under MY in that folder, and
// serverOptions is ready for use once SetUp has run.
class InetClientCertificate : public InetLayer {
protected:
    void SetUp() override {
        serverOptions.tls = true;
        serverOptions.identity = inettest::MakeIdentity();
        serverOptions.requireClientCertificate = true;
    }
    // The folder must be declared before the variable that takes its path. On the way out the
    // variable is restored first and the folder goes after it.
    TempFolder stores{"velt_inet"};
    ScopedEnv storesEnv{"VELT_CERT_STORES", stores.Path().c_str()};
    LocalServer::Options serverOptions;
    // The braces fill the identity options by position: name, no loopback entry, valid from an
    // hour ago to a day ahead. A change to the order of those fields would silently alter what is
    // built here.
    inettest::TlsIdentity client = inettest::MakeIdentity({"client", false, -3600, 86400});
};

TEST_F(InetClientCertificate, ServerAskingWithoutOneFails) {
    LocalServer server([](LocalServer::Connection& c) { c.Send(Response("200 OK", "x")); }, serverOptions);
    Chain chain(server.Port(), "x", kSecureFlags);
    // The server's own certificate has to be accepted first. With the unknown authority still
    // checked, the request would fail on that and not on the missing client certificate.
    ASSERT_TRUE(inet::SetOption(chain.Req(), inet::kOptionSecurityFlags,
                                inet::kSecurityFlagIgnoreUnknownCa | inet::kSecurityFlagIgnoreCertDateInvalid |
                                    inet::kSecurityFlagIgnoreCertCnInvalid));
    EXPECT_FALSE(inet::SendRequest(chain.Req()));
    EXPECT_EQ(platform::win::GetLastError(), inet::kErrorClientAuthCertNeeded);
    EXPECT_EQ(server.ClientCertificatesSeen(), 0);
}

TEST_F(InetClientCertificate, KeyFromThePersonalStoreIsUsed) {
    struct Case {
        const char* name;
        std::string file;
        std::string content;
    };
    const inettest::TlsIdentity stranger = inettest::MakeIdentity({"stranger", false, -3600, 86400});
    const Case cases[] = {
        {"key file", "MY/client.key", client.keyPem},
        {"key inside a pem file with its certificate", "MY/client.pem", client.certPem + client.keyPem},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder and variable for each case hide the fixture's store and keep the key file
        // of the first case from serving the second.
        TempFolder folder{"velt_inet"};
        ScopedEnv env("VELT_CERT_STORES", folder.Path().c_str());
        folder.MakeFile("MY/stranger.key", stranger.keyPem);  // another key first: it must not be taken
        folder.MakeFile(c.file, c.content);
        LocalServer server([](LocalServer::Connection& conn) { conn.Send(Response("200 OK", "for you")); },
                           serverOptions);
        Chain chain(server.Port(), "x", kSecureFlags);
        ASSERT_TRUE(inet::SetOption(chain.Req(), inet::kOptionSecurityFlags,
                                    inet::kSecurityFlagIgnoreUnknownCa | inet::kSecurityFlagIgnoreCertDateInvalid |
                                        inet::kSecurityFlagIgnoreCertCnInvalid));
        // The certificate is handed over without its key, so the layer must find the matching key
        // in the store, whether it stands alone or next to a certificate in one file. The call
        // comes before SendRequest because the handshake already needs both.
        ASSERT_TRUE(inet::SetClientCertificate(chain.Req(), client.certDer)) << platform::win::GetLastError();
        ASSERT_TRUE(inet::SendRequest(chain.Req())) << platform::win::GetLastError();
        bool ok = false;
        EXPECT_EQ(ReadAll(chain.Req(), 4096, ok), "for you");
        EXPECT_EQ(server.ClientCertificatesSeen(), 1);
    }
}

TEST_F(InetClientCertificate, CertificateWithoutItsKeyIsRefused) {
    const inettest::TlsIdentity stranger = inettest::MakeIdentity({"stranger", false, -3600, 86400});
    // The store is not empty but holds a key that belongs to another certificate, so merely
    // finding some key must not be enough.
    stores.MakeFile("MY/stranger.key", stranger.keyPem);
    Chain chain(1, "x", kSecureFlags);
    // The refusal comes from SetClientCertificate itself, before anything is sent, so port 1 needs
    // no server. Input that is no certificate at all ends in the same error code as a certificate
    // without its key.
    EXPECT_FALSE(inet::SetClientCertificate(chain.Req(), client.certDer));
    EXPECT_EQ(platform::win::GetLastError(), inet::kErrorClientAuthNotSetup);
    EXPECT_FALSE(inet::SetClientCertificate(chain.Req(), "not a certificate"));
    EXPECT_EQ(platform::win::GetLastError(), inet::kErrorClientAuthNotSetup);
}

}  // namespace
