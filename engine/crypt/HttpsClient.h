// Fetches one resource by HTTP or HTTPS GET and returns its body as bytes:
// certificates, revocation lists and certificate bundles of the authorities.
// Every failure is raised with a text naming the stage that failed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/Object.h"

namespace platform::inet {
struct Handle;
}

class CHttpsClientProxyConfig : public TObject {
public:
    std::string Host;
    std::string Port;
    std::string UserName;
    std::string Password;
};

class CHttpsClientConfig : public TObject {
public:
    // Revocation lists of large authorities run to tens of megabytes; anything
    // beyond this is not a list we can use and must not exhaust memory.
    static constexpr int64_t kDefaultMaxResponseSize = int64_t(256) * 1024 * 1024;

    CHttpsClientConfig();

    const std::unique_ptr<CHttpsClientProxyConfig> Proxy;
    std::string ClientCertificate;  // SHA-1 thumbprint, hexadecimal digits
    bool UseProxy = true;           // the proxy when its host is set, else the system's settings
    std::string UserAgent;          // empty: the default text
    bool CheckStatus = false;       // raise CHttpStatusException for a status other than 200
    int32_t ConnectTimeout = 0;     // milliseconds; set on the request when above 0
    int32_t ReceiveTimeout = 0;     // milliseconds; set on the request when above 0
    // Limits of the whole download, set on the request when above 0; else the
    // request's own: 10 minutes in all, and failing after 60 s below 1024 bytes/s.
    int32_t TotalTimeout = 0;   // milliseconds from sending to the end of the body
    int32_t LowSpeedLimit = 0;  // bytes per second
    int32_t LowSpeedTime = 0;   // milliseconds below that rate before the download fails
    // Largest body accepted, in bytes; a longer one fails the receiving stage.
    int64_t MaxResponseSize = kDefaultMaxResponseSize;
};

// A status other than 200: the message is the server's status text.
class CHttpStatusException : public Exception {
public:
    CHttpStatusException(int32_t statusCode, const std::string& statusText);
    int32_t StatusCode() const noexcept { return statusCode_; }
    std::unique_ptr<Exception> Clone() const override;
    [[noreturn]] void Throw() const override;

private:
    int32_t statusCode_;
};

// The parsed address.
struct RUrlStruct {
    std::string Host;
    std::string Path;  // what follows the "/" after the host
    int32_t Port = 0;  // 0 when none
    bool Secure = false;
};

class CHttpsClient : public TObject {
public:
    // The user agent sent when none is configured.
    static const char* const kDefaultUserAgent;

    CHttpsClient();
    ~CHttpsClient() override;
    CHttpsClient(const CHttpsClient&) = delete;
    CHttpsClient& operator=(const CHttpsClient&) = delete;

    // The body of the resource as bytes.
    std::string Get(const std::string& url);

    const std::unique_ptr<CHttpsClientConfig> Config;

protected:
    using HINTERNET = platform::inet::Handle*;

    void CheckUrl(const std::string& url);
    RUrlStruct ParseUrl(const std::string& url);
    HINTERNET OpenSession();
    HINTERNET Connect(HINTERNET session, const RUrlStruct& url);
    HINTERNET OpenRequest(HINTERNET connection, const RUrlStruct& url);
    void SetOptions(HINTERNET request, const RUrlStruct& url);
    void Send(HINTERNET request);
    std::string ReadResponse(HINTERNET request);
    void CheckStatus(HINTERNET request);
    void AttachClientCertificate(HINTERNET request);
    void IgnoreUnknownCa(HINTERNET request);
    void SetProxyCredentials(HINTERNET request);
    void SetIntOption(HINTERNET request, uint32_t option, int32_t value);
    // Raises "Не удалось соединиться с сервером: %s (код %d)".
    [[noreturn]] static void RaiseWinInetError(uint32_t code);

private:
    std::string url_;  // the address of the current Get, for the messages that name it
};
