// HTTP(S) client operations shaped like the platform's internet API: a session,
// a connection to one server, a GET request on it, sending, reading the body in
// pieces, the status line and options. Strings are code page 1251 bytes.
// A failing call sets the thread's last error (platform::win) to one of the
// codes below; a successful one leaves it alone. The codes' texts are
// registered with platform::win the first time a session is opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform::inet {

// Error codes the layer sets.
enum : uint32_t {
    kErrorInvalidHandle = 6,
    kErrorGeneric = 12000,  // a failure with no closer code; its text is "Error"
    kErrorTimeout = 12002,
    kErrorInternalError = 12004,
    kErrorInvalidUrl = 12005,
    kErrorNameNotResolved = 12007,
    kErrorInvalidOption = 12009,
    kErrorIncorrectHandleType = 12018,
    kErrorIncorrectHandleState = 12019,
    kErrorCannotConnect = 12029,
    kErrorConnectionAborted = 12030,
    kErrorConnectionReset = 12031,
    kErrorSecCertDateInvalid = 12037,
    kErrorSecCertCnInvalid = 12038,
    kErrorClientAuthCertNeeded = 12044,
    kErrorInvalidCa = 12045,
    kErrorClientAuthNotSetup = 12046,
    kErrorHeaderNotFound = 12150,
    kErrorInvalidServerResponse = 12152,
    kErrorRedirectFailed = 12156,
    kErrorSecurityChannel = 12157,
    kErrorSecInvalidCert = 12169,
    kErrorSecCertRevoked = 12170,
};

// How a session reaches servers.
enum class Access : uint32_t {
    Preconfigured = 0,  // the system's settings: http_proxy, https_proxy, no_proxy of the environment
    Direct = 1,
    Proxy = 3,  // the proxy given to OpenSession as "host:port"
};

// Request flags.
enum : uint32_t {
    kFlagReload = 0x80000000,
    kFlagSecure = 0x00800000,
    kFlagKeepConnection = 0x00400000,
    kFlagIgnoreCertDateInvalid = 0x00002000,
    kFlagIgnoreCertCnInvalid = 0x00001000,
};

// Security flags of a request (option kOptionSecurityFlags).
enum : uint32_t {
    kSecurityFlagSecure = 0x00000001,
    kSecurityFlagIgnoreUnknownCa = 0x00000100,
    kSecurityFlagIgnoreCertCnInvalid = 0x00001000,
    kSecurityFlagIgnoreCertDateInvalid = 0x00002000,
};

// Options of a request.
enum : uint32_t {
    kOptionConnectTimeout = 2,   // milliseconds; connection and TLS handshake
    kOptionReceiveTimeout = 6,   // milliseconds; longest wait for the next bytes of the response (0: none)
    // The layer's own limits, so that a server trickling bytes cannot hold a caller:
    kOptionTotalTimeout = 0x10001,   // milliseconds; the whole request, sending to the end of the body (0: none)
    kOptionLowSpeedLimit = 0x10002,  // bytes per second the transfer must keep up (0: none)
    kOptionLowSpeedTime = 0x10003,   // milliseconds it may stay below that rate (0: none); whole seconds, rounded up
    kOptionSecurityFlags = 31,
    kOptionProxyUserName = 43,
    kOptionProxyPassword = 44,
};

// Time-outs a request starts with: a silent server must not hold a caller forever.
inline constexpr uint32_t kDefaultConnectTimeoutMs = 30000;
inline constexpr uint32_t kDefaultReceiveTimeoutMs = 60000;
// Limits a request starts with: 10 minutes for the whole download, and a
// transfer that stays below 1024 bytes/s for 60 seconds fails.
inline constexpr uint32_t kDefaultTotalTimeoutMs = 600000;
inline constexpr uint32_t kDefaultLowSpeedLimit = 1024;
inline constexpr uint32_t kDefaultLowSpeedTimeMs = 60000;

// Response queries.
enum : uint32_t {
    kQueryContentLength = 5,
    kQueryStatusCode = 19,
    kQueryStatusText = 20,  // the reason phrase of the status line
};

// Request verb and version accepted.
inline constexpr const char* kVerbGet = "GET";
inline constexpr const char* kHttpVersion11 = "HTTP/1.1";

struct Handle;

// An absolute http or https address as libcurl's URL parser takes it apart.
struct UrlParts {
    bool secure = false;  // the scheme is https (in any case)
    std::string host;     // an IPv6 literal without its brackets
    int32_t port = 0;     // 0 when the address names none
    std::string object;   // what follows the host's "/": the path and "?" with the query; no fragment
};
// False for an address the parser refuses or whose scheme is neither http nor
// https, with the parser's reason (English) in error. A user name and password
// in the address are dropped: nothing of them reaches the parts.
bool SplitUrl(const std::string& url, UrlParts& parts, std::string& error);

// Opens a session. proxy is used with Access::Proxy only.
Handle* OpenSession(const std::string& agent, Access access, const std::string& proxy);
// A connection to host:port (nothing goes over the network yet).
Handle* Connect(Handle* session, const std::string& host, int32_t port);
// A request for an object (path and query) of the connection's server.
Handle* OpenRequest(Handle* connection, const std::string& verb, const std::string& object,
                    const std::string& version, uint32_t flags);

bool QueryOption(Handle* request, uint32_t option, uint32_t& value);
bool SetOption(Handle* request, uint32_t option, uint32_t value);
bool SetOption(Handle* request, uint32_t option, const std::string& value);

// The certificate (DER or PEM) presented when the server asks for a client
// certificate. Its private key is looked up in the current user's personal
// ("MY") certificate store folder (the folder platform::crypt reads:
// $VELT_CERT_STORES/MY/, else $XDG_CONFIG_HOME/velt/certs/MY/): a ".key" file
// (PEM or DER) or a private-key block of a ".pem" file whose key matches the
// certificate. No matching key fails with kErrorClientAuthNotSetup.
bool SetClientCertificate(Handle* request, const std::string& certificate);

// Connects, sends the request and waits for the final response's status line
// and headers (redirects are followed).
bool SendRequest(Handle* request);
// Up to size bytes of the body; read == 0 at the end of the body.
bool ReadData(Handle* request, void* buffer, size_t size, size_t& read);
bool QueryInfo(Handle* request, uint32_t query, std::string& text);
bool QueryInfoNumber(Handle* request, uint32_t query, uint64_t& value);

// Closes any handle; a request still transferring is abandoned.
bool CloseHandle(Handle* handle);

struct HandleCloser {
    void operator()(Handle* handle) const noexcept { CloseHandle(handle); }
};
using HandlePtr = std::unique_ptr<Handle, HandleCloser>;

// The documented text of a code of the internet API (74 texts of 75 codes);
// nullptr for any other code.
const char* ErrorDescription(uint32_t code);

}  // namespace platform::inet
