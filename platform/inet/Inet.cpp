// The internet operations over libcurl. One request is one easy handle driven by
// its own multi handle, so that sending returns once the final response's
// headers are in and the body is then pulled in pieces: a transfer pauses while
// the caller has not taken what was received, which keeps memory bounded.
#include "platform/inet/Inet.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/inet/InetInternal.h"
#include "platform/win/LastError.h"

namespace platform::inet {

// Base of what callers hold as an opaque pointer. The kind tag is what As checks before casting
// down, and the virtual destructor lets CloseHandle delete any kind through this base.
struct Handle {
    enum class Kind { Session, Connection, Request };
    explicit Handle(Kind k) : kind(k) {}
    virtual ~Handle() = default;
    const Kind kind;
};

namespace {

using Clock = std::chrono::steady_clock;

// Body bytes kept for the caller before the transfer is paused.
constexpr size_t kHighWater = 64 * 1024;
// Redirects followed for one request; one more fails the request.
constexpr long kMaxRedirects = 5;
// Longest single wait inside the transfer loop.
constexpr int kPollSliceMs = 1000;

// Settings shared by a session and everything opened from it. Children hold the shared_ptr, not
// the Session, so closing the session handle first leaves its connections and requests usable.
struct SessionData {
    std::string agent;
    Access access = Access::Preconfigured;
    std::string proxy;
};

struct Session : Handle {
    Session() : Handle(Kind::Session) {}
    std::shared_ptr<const SessionData> data;
};

// Only remembers where to connect; no socket is opened until SendRequest runs a transfer.
struct Connection : Handle {
    Connection() : Handle(Kind::Connection) {}
    std::shared_ptr<const SessionData> session;
    std::string host;
    int32_t port = 0;
};

struct EasyDeleter {
    void operator()(CURL* easy) const noexcept { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const noexcept { curl_multi_cleanup(multi); }
};

// One transfer: the easy handle attached to its own multi handle.
class Transfer {
public:
    Transfer() : multi_(curl_multi_init()), easy_(curl_easy_init()) {}
    // The easy handle must leave the multi handle before either is cleaned up. attached_ is true
    // only after a successful Attach, so a Transfer whose setup failed part-way skips this step.
    ~Transfer() {
        if (attached_) curl_multi_remove_handle(multi_.get(), easy_.get());
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    bool Valid() const { return multi_ && easy_; }
    CURL* Easy() const { return easy_.get(); }
    CURLM* Multi() const { return multi_.get(); }
    bool Attach() {
        attached_ = curl_multi_add_handle(multi_.get(), easy_.get()) == CURLM_OK;
        return attached_;
    }

private:
    // Declared first so that it is cleaned up last.
    std::unique_ptr<CURLM, MultiDeleter> multi_;
    std::unique_ptr<CURL, EasyDeleter> easy_;
    bool attached_ = false;
};

// Holds the options, which survive repeated sends, and the state of the current transfer, which
// ResetResponse clears. libcurl and the TLS context keep raw pointers to this object, so it must
// stay at one address while a transfer exists.
struct Request : Handle {
    Request() : Handle(Kind::Request) {}
    // Members are destroyed in reverse order, so body and the status fields would go before the
    // transfer. Ending the transfer first means a callback made during its cleanup still finds
    // them alive.
    ~Request() override { transfer.reset(); }

    // What the request was opened with and its options.
    std::shared_ptr<const SessionData> session;
    std::string url;
    uint32_t flags = 0;
    uint32_t securityFlags = 0;
    uint32_t connectTimeout = kDefaultConnectTimeoutMs;
    uint32_t receiveTimeout = kDefaultReceiveTimeoutMs;
    uint32_t totalTimeout = kDefaultTotalTimeoutMs;
    uint32_t lowSpeedLimit = kDefaultLowSpeedLimit;
    uint32_t lowSpeedTime = kDefaultLowSpeedTimeMs;
    std::string proxyUser;
    std::string proxyPassword;
    std::string clientCertPem;
    std::string clientKeyPem;
    // Chosen when the request is opened; false means HTTP/1.1.
    bool http10 = false;

    // The current transfer and what it has received.
    std::unique_ptr<Transfer> transfer;
    // Set once SendRequest has succeeded. ReadData and the info queries refuse to work before
    // that.
    bool sent = false;
    // The transfer has ended, well or badly. The outcome is in result, unless timedOut or
    // internalFailure says that Drive ended it itself, in which case result is still CURLE_OK.
    bool done = false;
    CURLcode result = CURLE_OK;
    bool timedOut = false;
    bool internalFailure = false;
    // Set by OnConnected. Until then the connect time-out applies and the receive time-out does
    // not.
    bool connected = false;
    // OnBody has refused data and libcurl is holding it back; ReadData resumes the transfer once
    // the caller has emptied body.
    bool paused = false;
    Clock::time_point lastActivity;
    int statusCode = 0;
    std::string statusText;
    // Whether the current header block has a non-empty Location, which makes a 3xx response one
    // that libcurl will follow.
    bool locationSeen = false;
    // Empty when the response gave no usable length, which is different from a length of 0.
    std::optional<uint64_t> contentLength;
    // The headers of the response the caller will see are complete; this is the condition
    // SendRequest waits for.
    bool finalHeaders = false;
    std::string body;
    // Bytes of body already handed out. It never exceeds body.size(), so the subtraction in
    // Pending cannot wrap.
    size_t bodyPos = 0;
    bool clientCertRequested = false;
    // The first certificate error that was not waived. It is kept here because libcurl's own
    // result code does not tell an expired certificate from an unknown authority.
    int verifyError = X509_V_OK;

    // Clears what an earlier send left behind, so that an old status, error or piece of body
    // cannot be taken for the new response. Options and the client certificate stay as they are.
    void ResetResponse() {
        sent = done = timedOut = internalFailure = connected = paused = false;
        result = CURLE_OK;
        statusCode = 0;
        statusText.clear();
        locationSeen = false;
        contentLength.reset();
        finalHeaders = false;
        body.clear();
        bodyPos = 0;
        clientCertRequested = false;
        verifyError = X509_V_OK;
    }
    size_t Pending() const { return body.size() - bodyPos; }
    bool IgnoreUnknownCa() const { return (securityFlags & kSecurityFlagIgnoreUnknownCa) != 0; }
    bool IgnoreDate() const { return (securityFlags & kSecurityFlagIgnoreCertDateInvalid) != 0; }
    bool IgnoreName() const { return (securityFlags & kSecurityFlagIgnoreCertCnInvalid) != 0; }
};

// Success leaves the thread's last error as it was, as the platform's own
// internet functions do: a failure stays readable after the handles are closed.
bool Ok() { return true; }

// Sets the thread's last error and returns false, so that a failing operation can report and
// return in one statement.
bool Fail(uint32_t code) {
    platform::win::SetLastError(code);
    return false;
}

// The counterpart of Fail for operations that return a handle; nullptr_t converts to Handle*.
std::nullptr_t FailHandle(uint32_t code) {
    platform::win::SetLastError(code);
    return nullptr;
}

// Safe to call repeatedly: call_once runs the setup a single time, and threads arriving meanwhile
// wait until it has finished.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        RegisterErrorTexts();
    });
}

// The slot in an SSL_CTX where OnSslContext stores the Request. OpenSSL hands out such indexes for
// the whole process, so one is taken on first use and shared by all requests.
int SslCtxIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// Gives null both for a null handle and for one of another kind; callers look at the handle again
// to choose between the invalid-handle and wrong-type errors. The handle must still be open, since
// its kind is read through the pointer.
template <class T>
T* As(Handle* handle, Handle::Kind kind) {
    if (handle == nullptr || handle->kind != kind) return nullptr;
    return static_cast<T*>(handle);
}

// Folds ASCII letters only, independently of the locale, which is enough for header names.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// Also strips the CR and LF that libcurl leaves on each header line, so the blank line ending a
// header block becomes empty.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// Request targets go out as bytes a server accepts: blanks, controls and bytes
// above 0x7E are percent-escaped; what is escaped already stays as it is.
std::string EscapeObject(const std::string& object) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The target must begin with a slash because it is appended directly to the port: an empty
    // object becomes "/", and "a b" becomes "/a%20b".
    if (object.empty() || object.front() != '/') out += '/';
    for (unsigned char c : object) {
        // The two hex digits are the byte's high and low halves: 0x20 gives 2 and 0, so "%20", and
        // 0xE9 gives "%E9". A percent sign lies within the accepted range and passes unchanged.
        if (c <= 0x20 || c >= 0x7F) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

// ---- libcurl callbacks -----------------------------------------------------

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    // libcurl delivers one complete header line per call. Returning any number other than the
    // line's length would abort the transfer, so each path returns length.
    auto* r = static_cast<Request*>(user);
    const size_t length = size * count;
    std::string_view line(data, length);
    r->lastActivity = Clock::now();
    if (StartsWithNoCase(line, "HTTP/")) {
        // A new response (after a redirect or an interim one): start over.
        r->statusCode = 0;
        r->statusText.clear();
        r->locationSeen = false;
        r->contentLength.reset();
        // "HTTP/1.1 404 Not Found": the code, then the reason phrase as the server wrote it.
        const size_t blank = line.find(' ');
        // For "HTTP/1.1 404 Not Found", rest starts at "404"; the loop stops at i = 3, the blank
        // is skipped, and the trimmed remainder is "Not Found". A status line without a reason
        // phrase leaves statusText empty.
        const std::string_view rest = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
        size_t i = 0;
        while (i < rest.size() && i < 3 && rest[i] >= '0' && rest[i] <= '9')
            r->statusCode = r->statusCode * 10 + (rest[i++] - '0');
        if (i < rest.size() && rest[i] == ' ') ++i;
        r->statusText = std::string(Trim(rest.substr(i)));
        return length;
    }
    if (Trim(line).empty()) {
        // End of one header block: it is the final one unless interim or followed.
        const int code = r->statusCode;
        // A 100 is followed by the real response, and a 302 with a Location by that of the new
        // target, so neither ends the wait in SendRequest. A 304 without a Location is final.
        const bool interim = code >= 100 && code < 200;
        const bool followed = code >= 300 && code < 400 && r->locationSeen;
        if (!interim && !followed) r->finalHeaders = true;
        return length;
    }
    if (StartsWithNoCase(line, "Location:")) {
        // 9 is the length of "Location:". An empty value does not count, so such a 3xx response is
        // handed to the caller as the final one.
        if (!Trim(line.substr(9)).empty()) r->locationSeen = true;
    } else if (StartsWithNoCase(line, "Content-Length:")) {
        std::string_view value = Trim(line.substr(15));
        uint64_t n = 0;
        bool digits = !value.empty();
        for (char c : value) {
            // The limit is tested before multiplying: when n is at most (UINT64_MAX - 9) / 10, n *
            // 10 + 9 still fits. A value that is too large or not purely digits leaves
            // contentLength as it was.
            if (c < '0' || c > '9' || n > (UINT64_MAX - 9) / 10) {
                digits = false;
                break;
            }
            n = n * 10 + uint64_t(c - '0');
        }
        if (digits) r->contentLength = n;
    }
    return length;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Request*>(user);
    const size_t length = size * count;
    r->finalHeaders = true;  // body bytes only come for the final response
    // The test comes before the append, so the buffer may pass the mark by one chunk: with 65,000
    // bytes pending, a chunk of 16,000 is still taken and makes 81,000, and the next is refused.
    // libcurl keeps a refused chunk and delivers it again after the transfer is resumed, so
    // nothing is lost.
    if (r->Pending() >= kHighWater) {
        r->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Once everything has been read, the consumed bytes are dropped before new ones are added;
    // otherwise body would grow to the size of the whole download.
    if (r->bodyPos > 0 && r->bodyPos == r->body.size()) {
        r->body.clear();
        r->bodyPos = 0;
    }
    r->body.append(data, length);
    r->lastActivity = Clock::now();
    return length;
}

// libcurl calls this when the connection, including any TLS handshake, is ready and the request is
// about to be sent. From here the receive time-out in Drive begins to count.
int OnConnected(void* user, char*, char*, int, int) {
    auto* r = static_cast<Request*>(user);
    r->connected = true;
    r->lastActivity = Clock::now();
    return CURL_PREREQFUNC_OK;
}

// Separates the errors governed by the ignore-date flag from those governed by the
// unknown-authority flag; MapVerifyError uses the same division.
bool IsDateError(int error) {
    return error == X509_V_ERR_CERT_NOT_YET_VALID || error == X509_V_ERR_CERT_HAS_EXPIRED ||
           error == X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD || error == X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD;
}

// The server's chain: each class of error passes when its flag says to ignore it.
// Everything that is not a date error is a matter of trusting the authority.
int OnVerify(int ok, X509_STORE_CTX* store) {
    if (ok) return 1;
    // OpenSSL passes no user pointer here, so the Request is reached from the store to its SSL,
    // then to the SSL_CTX and the slot filled by OnSslContext. If any link is missing the
    // certificate is refused.
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* r = ssl ? static_cast<Request*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), SslCtxIndex())) : nullptr;
    if (r == nullptr) return 0;
    // OpenSSL may call this several times for one chain, once per problem. An expired, self-signed
    // certificate therefore needs both flags: waiving the date does not waive the authority. A
    // revoked certificate is refused whatever the flags say.
    const int error = X509_STORE_CTX_get_error(store);
    const bool waived = IsDateError(error) ? r->IgnoreDate()
                                           : error != X509_V_ERR_CERT_REVOKED && r->IgnoreUnknownCa();
    if (waived) {
        // Clearing the error makes the connection's final verification result read as success too,
        // not just this step.
        X509_STORE_CTX_set_error(store, X509_V_OK);
        return 1;
    }
    if (r->verifyError == X509_V_OK) r->verifyError = error;
    return 0;
}

// Called by the TLS library when the server asks for a certificate and none is set.
int OnClientCertRequested(SSL* ssl, X509**, EVP_PKEY**) {
    auto* r = static_cast<Request*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), SslCtxIndex()));
    if (r != nullptr) r->clientCertRequested = true;
    // Zero means that no certificate is supplied and the handshake goes on without one. Whether
    // that is fatal is up to the server, so the request is only noted here and MapFailure uses it
    // if the transfer then fails.
    return 0;
}

// libcurl calls this after its own TLS setup and before the handshake, so the verify mode set here
// replaces the one that follows from CURLOPT_SSL_VERIFYPEER being 0.
CURLcode OnSslContext(CURL*, void* sslContext, void* user) {
    auto* ctx = static_cast<SSL_CTX*>(sslContext);
    auto* r = static_cast<Request*>(user);
    SSL_CTX_set_ex_data(ctx, SslCtxIndex(), r);
    // The system's authorities are loaded only when they matter; with unknown authorities ignored,
    // OnVerify waives the resulting errors anyway.
    if (!r->IgnoreUnknownCa()) SSL_CTX_set_default_verify_paths(ctx);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, OnVerify);
    SSL_CTX_set_client_cert_cb(ctx, OnClientCertRequested);
    return CURLE_OK;
}

// ---- the transfer ------------------------------------------------------------

bool Configure(Request& r, CURL* easy) {
    const SessionData& s = *r.session;
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                                long(r.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1)) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    // Redirects are limited to the same two schemes; one that leads elsewhere ends with
    // CURLE_UNSUPPORTED_PROTOCOL, which MapFailure reports as a failed redirect.
    ok = ok && curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK;
    // Keeps libcurl from using signals for its time-outs, since they would affect the whole
    // process and its other threads.
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_USERAGENT, s.agent.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERDATA, &r) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEDATA, &r) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, OnConnected) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PREREQDATA, &r) == CURLE_OK;
    // Without this, a proxy's answer to CONNECT would reach OnHeader, and its 200 with a blank
    // line would pass for the final response's headers.
    ok = ok && curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK;
    switch (s.access) {
        case Access::Preconfigured:
            break;  // libcurl reads the proxy variables of the environment
        case Access::Direct:
            // An empty proxy string also overrides the proxy variables of the environment; leaving
            // the option unset would not.
            ok = ok && curl_easy_setopt(easy, CURLOPT_PROXY, "") == CURLE_OK;
            break;
        case Access::Proxy:
            ok = ok && curl_easy_setopt(easy, CURLOPT_PROXY, s.proxy.c_str()) == CURLE_OK;
            // Cancels a no_proxy variable in the environment, so that the given proxy is used for
            // every host.
            ok = ok && curl_easy_setopt(easy, CURLOPT_NOPROXY, "") == CURLE_OK;
            break;
    }
    // A password without a user name is not sent.
    if (!r.proxyUser.empty()) {
        ok = ok && curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, r.proxyUser.c_str()) == CURLE_OK;
        ok = ok && curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, r.proxyPassword.c_str()) == CURLE_OK;
    }
    // With 0 the option is left alone, so libcurl's default connect time-out applies rather than
    // none.
    if (r.connectTimeout > 0)
        ok = ok && curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(r.connectTimeout)) == CURLE_OK;
    // The deadline of the whole transfer and the least rate it must keep up
    // (the transfer fails once it has stayed below it for the low-speed time);
    // both end it with CURLE_OPERATION_TIMEDOUT.
    if (r.totalTimeout > 0)
        ok = ok && curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(r.totalTimeout)) == CURLE_OK;
    // The check needs both a rate and a time, so setting either to 0 turns it off.
    if (r.lowSpeedLimit > 0 && r.lowSpeedTime > 0) {
        // libcurl takes whole seconds here, so milliseconds are rounded up: 1500 becomes 2 and 1
        // becomes 1, never 0. The 64-bit sum keeps values near the top of uint32_t from wrapping.
        const long seconds = long((uint64_t(r.lowSpeedTime) + 999) / 1000);
        ok = ok && curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, long(r.lowSpeedLimit)) == CURLE_OK;
        ok = ok && curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, seconds) == CURLE_OK;
    }
    // The chain is checked in OnSslContext with the request's flags; libcurl's
    // own chain check stays off so that it neither loads nor needs a CA bundle.
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L) == CURLE_OK;
    // 2 requires the certificate to match the host name and 0 skips the check. This is separate
    // from OnVerify, which judges only the chain.
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, r.IgnoreName() ? 0L : 2L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, OnSslContext) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &r) == CURLE_OK;
    if (!r.clientCertPem.empty()) {
        // CURL_BLOB_COPY makes libcurl take its own copy, so these local structures may go out of
        // scope before the transfer runs.
        curl_blob cert{r.clientCertPem.data(), r.clientCertPem.size(), CURL_BLOB_COPY};
        curl_blob key{r.clientKeyPem.data(), r.clientKeyPem.size(), CURL_BLOB_COPY};
        ok = ok && curl_easy_setopt(easy, CURLOPT_SSLCERT_BLOB, &cert) == CURLE_OK;
        ok = ok && curl_easy_setopt(easy, CURLOPT_SSLCERTTYPE, "PEM") == CURLE_OK;
        ok = ok && curl_easy_setopt(easy, CURLOPT_SSLKEY_BLOB, &key) == CURLE_OK;
        ok = ok && curl_easy_setopt(easy, CURLOPT_SSLKEYTYPE, "PEM") == CURLE_OK;
    }
    return ok;
}

// Drains the multi handle's messages after a perform step. This is where libcurl reports that a
// transfer has ended and with what code; the code is copied because the message does not outlast
// later calls.
void CollectDone(Request& r) {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(r.transfer->Multi(), &left)) {
        if (msg->msg == CURLMSG_DONE) {
            r.done = true;
            r.result = msg->data.result;
        }
    }
}

// Runs the transfer until `ready` holds or the transfer ends. The receive
// time-out counts from the last bytes received or from the start of this wait,
// whichever is later, once the connection is up.
template <class Ready>
void Drive(Request& r, Ready ready) {
    // When ready already holds, for example because resuming delivered data at once, the loop is
    // never entered and no network work is done.
    const auto start = Clock::now();
    while (!ready() && !r.done) {
        int running = 0;
        if (curl_multi_perform(r.transfer->Multi(), &running) != CURLM_OK) {
            r.done = true;
            r.internalFailure = true;
            return;
        }
        CollectDone(r);
        // Checked again before waiting, because the callbacks run inside curl_multi_perform;
        // without it, data that had just arrived could sit through a needless poll.
        if (ready() || r.done) return;
        int wait = kPollSliceMs;
        // A paused transfer receives nothing by choice, so its silence must not count as a
        // time-out.
        if (r.receiveTimeout > 0 && r.connected && !r.paused) {
            // Counting from lastActivity alone would fail a caller that spent longer than the
            // time-out between two reads; start gives each wait its full allowance.
            const auto deadline = std::max(r.lastActivity, start) + std::chrono::milliseconds(r.receiveTimeout);
            const auto now = Clock::now();
            if (now >= deadline) {
                r.done = true;
                r.timedOut = true;
                return;
            }
            // The cast drops fractions, so 0.4 ms left would become 0 and make the loop spin;
            // adding 1 rounds it to a real wait. With 300 ms left the poll lasts at most 301 ms,
            // with 5 s left it is cut to the 1000 ms slice.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
            wait = int(std::min<long long>(wait, left));
        }
        if (curl_multi_poll(r.transfer->Multi(), nullptr, 0, wait, nullptr) != CURLM_OK) {
            r.done = true;
            r.internalFailure = true;
            return;
        }
    }
}

// Gives expiry, revocation, a wrong name and an untrusted issuer their own codes, so that a caller
// can tell which ignore flag would apply. Other errors share the general invalid-certificate code.
uint32_t MapVerifyError(int error) {
    if (IsDateError(error)) return kErrorSecCertDateInvalid;
    switch (error) {
        case X509_V_ERR_CERT_REVOKED:
            return kErrorSecCertRevoked;
        case X509_V_ERR_HOSTNAME_MISMATCH:
            return kErrorSecCertCnInvalid;
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_CERT_UNTRUSTED:
        case X509_V_ERR_CERT_CHAIN_TOO_LONG:
            return kErrorInvalidCa;
        default:
            return kErrorSecInvalidCert;
    }
}

// The ways a server's refusal of a missing client certificate can surface. It may break off the
// handshake or, as TLS 1.3 allows, drop the connection afterwards, which looks like a plain send
// or receive error.
bool IsTlsOrTransportFailure(CURLcode code) {
    switch (code) {
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CLIENTCERT:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PEER_FAILED_VERIFICATION:
            return true;
        default:
            return false;
    }
}

// The internet API's code for a failed transfer.
uint32_t MapFailure(const Request& r) {
    // The order matters. Failures found by Drive come first because result is still CURLE_OK for
    // them; then come the causes noted by the TLS callbacks, which say more than libcurl's code.
    // Only after those is the code itself translated.
    if (r.timedOut) return kErrorTimeout;
    if (r.internalFailure) return kErrorInternalError;
    if (r.verifyError != X509_V_OK) return MapVerifyError(r.verifyError);
    if (r.clientCertRequested && r.clientCertPem.empty() && IsTlsOrTransportFailure(r.result))
        return kErrorClientAuthCertNeeded;
    switch (r.result) {
        case CURLE_OPERATION_TIMEDOUT:
            return kErrorTimeout;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return kErrorNameNotResolved;
        case CURLE_COULDNT_CONNECT:
            return kErrorCannotConnect;
        case CURLE_URL_MALFORMAT:
            return kErrorInvalidUrl;
        case CURLE_UNSUPPORTED_PROTOCOL:  // only a redirect can lead elsewhere
        case CURLE_TOO_MANY_REDIRECTS:
            return kErrorRedirectFailed;
        // Reached only when no client certificate was asked for or one had been set; otherwise an
        // empty reply has already been reported as a missing certificate.
        case CURLE_GOT_NOTHING:
        case CURLE_WEIRD_SERVER_REPLY:
            return kErrorInvalidServerResponse;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR: {
            // Only the socket's error number tells a reset by the peer from another broken
            // connection. It is read from the easy handle, so the transfer must still exist when
            // this function runs.
            long osError = 0;
            curl_easy_getinfo(r.transfer->Easy(), CURLINFO_OS_ERRNO, &osError);
            return osError == ECONNRESET ? kErrorConnectionReset : kErrorConnectionAborted;
        }
        case CURLE_PARTIAL_FILE:
            return kErrorConnectionAborted;
        case CURLE_PEER_FAILED_VERIFICATION:
            return kErrorSecCertCnInvalid;  // the chain passed (or was waived): the name did not
        case CURLE_SSL_CLIENTCERT:
            return kErrorClientAuthCertNeeded;
        case CURLE_SSL_CERTPROBLEM:
            return kErrorClientAuthNotSetup;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return kErrorSecurityChannel;
        case CURLE_OUT_OF_MEMORY:
        case CURLE_FAILED_INIT:
            return kErrorInternalError;
        default:
            return kErrorGeneric;
    }
}

}  // namespace

// ---- the operations ------------------------------------------------------------

Handle* OpenSession(const std::string& agent, Access access, const std::string& proxy) {
    GlobalInit();
    // An enum class can still hold a value cast from an arbitrary integer, so the range is checked
    // before Configure's switch relies on it.
    if (access != Access::Preconfigured && access != Access::Direct && access != Access::Proxy)
        return FailHandle(kErrorInvalidOption);
    if (access == Access::Proxy && proxy.empty()) return FailHandle(kErrorInvalidOption);
    auto data = std::make_shared<SessionData>();
    data->agent = agent;
    data->access = access;
    data->proxy = proxy;
    auto* session = new Session();
    session->data = std::move(data);
    return session;
}

// Fails with the invalid-URL code for an empty host or a port outside 1 to 65535. A host that does
// not exist is noticed only when the request is sent.
Handle* Connect(Handle* handle, const std::string& host, int32_t port) {
    auto* session = As<Session>(handle, Handle::Kind::Session);
    if (session == nullptr) return FailHandle(handle ? kErrorIncorrectHandleType : kErrorInvalidHandle);
    if (host.empty() || port <= 0 || port > 65535) return FailHandle(kErrorInvalidUrl);
    auto* connection = new Connection();
    connection->session = session->data;
    connection->host = host;
    connection->port = port;
    return connection;
}

Handle* OpenRequest(Handle* handle, const std::string& verb, const std::string& object, const std::string& version,
                    uint32_t flags) {
    auto* connection = As<Connection>(handle, Handle::Kind::Connection);
    if (connection == nullptr) return FailHandle(handle ? kErrorIncorrectHandleType : kErrorInvalidHandle);
    // Only GET is supported, and an empty verb means GET.
    if (!verb.empty() && verb != kVerbGet) return FailHandle(kErrorInvalidOption);
    auto* request = new Request();
    request->session = connection->session;
    request->flags = flags;
    // Exactly "HTTP/1.0" selects the old version; any other text, including an empty one, means
    // 1.1.
    request->http10 = version == "HTTP/1.0";
    const bool secure = (flags & kFlagSecure) != 0;
    if (secure) request->securityFlags |= kSecurityFlagSecure;
    // Open flags are translated into security flags, the only form the transfer code looks at.
    // Ignoring an unknown authority has no open flag here and is switched on through SetOption.
    if (flags & kFlagIgnoreCertDateInvalid) request->securityFlags |= kSecurityFlagIgnoreCertDateInvalid;
    if (flags & kFlagIgnoreCertCnInvalid) request->securityFlags |= kSecurityFlagIgnoreCertCnInvalid;
    // A colon in the host marks an IPv6 address, which needs brackets so that its own colons are
    // not confused with the one before the port.
    const bool ipv6 = connection->host.find(':') != std::string::npos;
    request->url = std::string(secure ? "https://" : "http://") + (ipv6 ? "[" : "") + connection->host +
                   (ipv6 ? "]" : "") + ":" + std::to_string(connection->port) + EscapeObject(object);
    return request;
}

bool QueryOption(Handle* handle, uint32_t option, uint32_t& value) {
    auto* r = As<Request>(handle, Handle::Kind::Request);
    if (r == nullptr) return Fail(handle ? kErrorIncorrectHandleType : kErrorInvalidHandle);
    switch (option) {
        case kOptionConnectTimeout:
            value = r->connectTimeout;
            return Ok();
        case kOptionReceiveTimeout:
            value = r->receiveTimeout;
            return Ok();
        case kOptionTotalTimeout:
            value = r->totalTimeout;
            return Ok();
        case kOptionLowSpeedLimit:
            value = r->lowSpeedLimit;
            return Ok();
        case kOptionLowSpeedTime:
            value = r->lowSpeedTime;
            return Ok();
        case kOptionSecurityFlags:
            value = r->securityFlags;
            return Ok();
        default:
            return Fail(kErrorInvalidOption);
    }
}

// Most values are read by Configure and so take effect at the next SendRequest. The receive
// time-out is read during each wait and can still change between reads.
bool SetOption(Handle* handle, uint32_t option, uint32_t value) {
    auto* r = As<Request>(handle, Handle::Kind::Request);
    if (r == nullptr) return Fail(handle ? kErrorIncorrectHandleType : kErrorInvalidHandle);
    switch (option) {
        case kOptionConnectTimeout:
            r->connectTimeout = value;
            return Ok();
        case kOptionReceiveTimeout:
            r->receiveTimeout = value;
            return Ok();
        case kOptionTotalTimeout:
            r->totalTimeout = value;
            return Ok();
        case kOptionLowSpeedLimit:
            r->lowSpeedLimit = value;
            return Ok();
        case kOptionLowSpeedTime:
            r->lowSpeedTime = value;
            return Ok();
        case kOptionSecurityFlags:
            // Replaces all the bits, including those set from the open flags, so a caller adding
            // one should query the current value first. The scheme was fixed in the URL at
            // opening; changing the secure bit does not alter it.
            r->securityFlags = value;
            return Ok();
        default:
            return Fail(kErrorInvalidOption);
    }
}

bool SetOption(Handle* handle, uint32_t option, const std::string& value) {
    auto* r = As<Request>(handle, Handle::Kind::Request);
    if (r == nullptr) return Fail(handle ? kErrorIncorrectHandleType : kErrorInvalidHandle);
    switch (option) {
        case kOptionProxyUserName:
            r->proxyUser = value;
            return Ok();
        case kOptionProxyPassword:
            r->proxyPassword = value;
            return Ok();
        default:
            return Fail(kErrorInvalidOption);
    }
}

// Converts the certificate, then looks for its key in the personal store. Both results go into
// locals first, so a failure leaves an earlier certificate and key in place. The pair is used from
// the next SendRequest on.
bool SetClientCertificate(Handle* handle, const std::string& certificate) {
    auto* r = As<Request>(handle, Handle::Kind::Request);
    if (r == nullptr) return Fail(handle ? kErrorIncorrectHandleType : kErrorInvalidHandle);
    GlobalInit();
    std::string certPem, keyPem;
    if (!CertificateToPem(certificate, certPem) || !FindPersonalKeyPem(certPem, keyPem))
        return Fail(kErrorClientAuthNotSetup);
    r->clientCertPem = std::move(certPem);
    r->clientKeyPem = std::move(keyPem);
    return Ok();
}

// Returns once the final headers are in, usually with the body still to come. After a failure sent
// stays false and there is no transfer, but the options remain, so the caller can change them and
// send again.
bool SendRequest(Handle* handle) {
    auto* r = As<Request>(handle, Handle::Kind::Request);
    if (r == nullptr) return Fail(handle ? kErrorIncorrectHandleType : kErrorInvalidHandle);
    // A repeated send (after attaching a client certificate) starts a fresh transfer.
    r->transfer.reset();
    r->ResetResponse();
    // Kept in a local until it is attached, so a setup failure destroys it and leaves the request
    // without a half-prepared transfer.
    auto transfer = std::make_unique<Transfer>();
    if (!transfer->Valid() || !Configure(*r, transfer->Easy())) return Fail(kErrorInternalError);
    r->lastActivity = Clock::now();
    if (!transfer->Attach()) return Fail(kErrorInternalError);
    r->transfer = std::move(transfer);
    Drive(*r, [r] { return r->finalHeaders; });
    // If the headers arrived, the send counts as successful even when the transfer broke right
    // after them; ReadData then hands out what was received and reports the failure. A transfer
    // that ended well without completing a header block is accepted too.
    if (r->finalHeaders || (r->done && r->result == CURLE_OK && !r->timedOut && !r->internalFailure)) {
        r->finalHeaders = true;
        r->sent = true;
        return Ok();
    }
    // The code is worked out before the transfer is dropped, because MapFailure may query its easy
    // handle.
    const uint32_t code = MapFailure(*r);
    r->transfer.reset();
    return Fail(code);
}

// Success with read at 0 marks the end of the body, provided size is not 0. A call may return
// fewer bytes than asked for, so callers loop until then.
bool ReadData(Handle* handle, void* buffer, size_t size, size_t& read) {
    read = 0;
    auto* r = As<Request>(handle, Handle::Kind::Request);
    if (r == nullptr) return Fail(handle ? kErrorIncorrectHandleType : kErrorInvalidHandle);
    if (!r->sent || !r->transfer) return Fail(kErrorIncorrectHandleState);
    // The network is touched only when the buffer is empty, which is what keeps memory bounded: a
    // slow caller simply leaves the transfer waiting.
    if (r->Pending() == 0 && !r->done) {
        if (r->paused) {
            // Cleared before resuming, because curl_easy_pause may call OnBody before it returns.
            // Clearing it afterwards could wipe out a new pause, and the transfer would never be
            // resumed.
            r->paused = false;
            curl_easy_pause(r->transfer->Easy(), CURLPAUSE_CONT);
        }
        Drive(*r, [r] { return r->Pending() > 0; });
    }
    // Buffered bytes are delivered before any failure is looked at, so the caller gets everything
    // that arrived ahead of a broken connection.
    if (r->Pending() > 0) {
        read = std::min(size, r->Pending());
        std::memcpy(buffer, r->body.data() + r->bodyPos, read);
        r->bodyPos += read;
        return Ok();
    }
    if (r->done && r->result == CURLE_OK && !r->timedOut && !r->internalFailure) return Ok();
    // The transfer is kept after a failure, so further calls find done set, do no network work and
    // report the same error again.
    return Fail(MapFailure(*r));
}

// After redirects the answers describe the last response, since OnHeader starts over at each
// status line. On failure text is left unchanged.
bool QueryInfo(Handle* handle, uint32_t query, std::string& text) {
    auto* r = As<Request>(handle, Handle::Kind::Request);
    if (r == nullptr) return Fail(handle ? kErrorIncorrectHandleType : kErrorInvalidHandle);
    if (!r->sent) return Fail(kErrorIncorrectHandleState);
    switch (query) {
        case kQueryStatusCode:
            text = std::to_string(r->statusCode);
            return Ok();
        case kQueryStatusText:
            text = r->statusText;
            return Ok();
        case kQueryContentLength:
            // Responses sent in chunks usually carry no length, so callers must be ready for this
            // error on a successful request.
            if (!r->contentLength) return Fail(kErrorHeaderNotFound);
            text = std::to_string(*r->contentLength);
            return Ok();
        default:
            return Fail(kErrorInvalidOption);
    }
}

// Gives the same values as QueryInfo without the detour through text; the status text has no
// numeric form and is refused as an invalid option.
bool QueryInfoNumber(Handle* handle, uint32_t query, uint64_t& value) {
    auto* r = As<Request>(handle, Handle::Kind::Request);
    if (r == nullptr) return Fail(handle ? kErrorIncorrectHandleType : kErrorInvalidHandle);
    if (!r->sent) return Fail(kErrorIncorrectHandleState);
    switch (query) {
        case kQueryStatusCode:
            value = uint64_t(r->statusCode);
            return Ok();
        case kQueryContentLength:
            if (!r->contentLength) return Fail(kErrorHeaderNotFound);
            value = *r->contentLength;
            return Ok();
        default:
            return Fail(kErrorInvalidOption);
    }
}

// Deleting a request also ends its transfer, even in mid-body. Closing a session or connection
// does not close what was opened from it; each handle has to be closed once by its holder.
bool CloseHandle(Handle* handle) {
    if (handle == nullptr) return Fail(kErrorInvalidHandle);
    delete handle;
    return Ok();
}

}  // namespace platform::inet
