/*
 * Runs one GET from address to body in fixed stages: check and parse the address, open session,
 * connection and request, set the options, send, read. Get owns the three handles and lends them
 * to the stage methods, which read Config as they run, so settings must be in place before the
 * call. From opening the session onward, a stage catches its own failure and raises it again with
 * the stage's text around the inner message; a status failure alone keeps its type. Get rewrites
 * url_, so one object must not run two calls at once.
 */
#include "engine/crypt/HttpsClient.h"

#include "Velt.Sys.Rtl/Utils.h"
#include "platform/crypt/Objects.h"
#include "platform/crypt/Store.h"
#include "platform/inet/Inet.h"
#include "platform/text/CodePage.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/text/Format.h"
#include "platform/win/LastError.h"

namespace inet = platform::inet;

namespace {

using namespace platform::text::literals;

// The address and the bound: a caller that logs only the message still says both.
constexpr auto kTooLarge = "Размер ответа с адреса [%s] превышает допустимый (%d байт)"_cp;

// Lets unique_ptr close the store on every way out, including a raised error. unique_ptr does not
// call its deleter for a null pointer, so a failed open needs no guard here.
struct StoreCloser {
    void operator()(platform::crypt::StoreContext* store) const noexcept { platform::crypt::StoreClose(store); }
};

struct RequestFlags {
    static constexpr uint32_t kSecure = inet::kFlagReload | inet::kFlagSecure | inet::kFlagKeepConnection |
                                        inet::kFlagIgnoreCertDateInvalid | inet::kFlagIgnoreCertCnInvalid;
    static constexpr uint32_t kPlain = inet::kFlagReload | inet::kFlagKeepConnection;
};
static_assert(RequestFlags::kSecure == 0x80C03000u && RequestFlags::kPlain == 0x80400000u);

// The server may ask again after a certificate is attached; it is not asked forever.
constexpr int kMaxClientCertificateAttempts = 3;
constexpr size_t kReadPiece = 4096;
constexpr size_t kStatusTextBuffer = 1024;

}  // namespace

// ---- configuration and the status exception ------------------------------------------

CHttpsClientConfig::CHttpsClientConfig() : Proxy(std::make_unique<CHttpsClientProxyConfig>()) {}

CHttpStatusException::CHttpStatusException(int32_t statusCode, const std::string& statusText)
    : Exception(statusText), statusCode_(statusCode) {}

// Copies as the concrete type, so a copy held through a base pointer still carries the status
// code.
std::unique_ptr<Exception> CHttpStatusException::Clone() const {
    return std::make_unique<CHttpStatusException>(*this);
}

// A throw expression uses the static type of its operand. Without this override, rethrowing
// through a base reference would lose the derived type, and handlers for CHttpStatusException
// would no longer match.
void CHttpStatusException::Throw() const { throw *this; }

// ---- the client ---------------------------------------------------------------------------

const char* const CHttpsClient::kDefaultUserAgent =
    "Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/70.0.3538.67 Safari/537.36";

CHttpsClient::CHttpsClient() : Config(std::make_unique<CHttpsClientConfig>()) {}

CHttpsClient::~CHttpsClient() = default;

std::string CHttpsClient::Get(const std::string& url) {
    CheckUrl(url);
    const RUrlStruct parsed = ParseUrl(url);
    // Stored only once the address has passed both checks; ReadResponse names it in the message
    // about an oversized body.
    url_ = url;
    // Declared in this order so that they close request, connection, session.
    inet::HandlePtr session(OpenSession());
    inet::HandlePtr connection(Connect(session.get(), parsed));
    inet::HandlePtr request(OpenRequest(connection.get(), parsed));
    SetOptions(request.get(), parsed);
    Send(request.get());
    return ReadResponse(request.get());
}

void CHttpsClient::CheckUrl(const std::string& url) {
    if (url.empty()) RaiseError("Передан пустой URL"_cp);
}

RUrlStruct CHttpsClient::ParseUrl(const std::string& url) {
    // libcurl's own parser: the host connected to is the one the address names
    // (a user name before "@" is not a host, an IPv6 literal is one).
    inet::UrlParts parts;
    std::string error;
    // Control characters are escaped in both texts, so a line break inside the address cannot
    // split the message.
    if (!inet::SplitUrl(url, parts, error))
        RaiseErrorFmt("Ошибка при разборе URL [%s]: [%s]"_cp,
                      {platform::text::EscapeControls(url), platform::text::EscapeControls(error)});
    RUrlStruct result;
    result.Host = parts.host;
    result.Path = parts.object;
    result.Port = parts.port;
    result.Secure = parts.secure;
    return result;
}

CHttpsClient::HINTERNET CHttpsClient::OpenSession() {
    try {
        const std::string agent = Config->UserAgent.empty() ? std::string(kDefaultUserAgent) : Config->UserAgent;
        HINTERNET session = nullptr;
        // Three cases: UseProxy off connects directly, on without a host takes the preconfigured
        // settings, and on with a host joins the two texts, so "proxy" and "3128" become
        // "proxy:3128".
        if (!Config->UseProxy)
            session = inet::OpenSession(agent, inet::Access::Direct, std::string());
        else if (Config->Proxy->Host.empty())
            session = inet::OpenSession(agent, inet::Access::Preconfigured, std::string());
        else
            session = inet::OpenSession(agent, inet::Access::Proxy,
                                        platform::text::Format("%s:%s", {Config->Proxy->Host, Config->Proxy->Port}));
        // Raised inside the try so that the catch below wraps it: the caller reads the stage first
        // and the cause in brackets. Connect and OpenRequest follow the same pattern.
        if (session == nullptr) RaiseWinInetError(platform::win::GetLastError());
        return session;
    } catch (const std::exception& e) {
        RaiseErrorFmt("Ошибка при открытии соединения: [%s]"_cp, {ExceptionMessage(e)});
    }
}

CHttpsClient::HINTERNET CHttpsClient::Connect(HINTERNET session, const RUrlStruct& url) {
    try {
        // A port in the address wins over the scheme's default: a secure address without one goes
        // to 443, a plain one to 80, and a secure one naming 8443 to 8443.
        const int32_t port = url.Port > 0 ? url.Port : (url.Secure ? 443 : 80);
        HINTERNET connection = inet::Connect(session, url.Host, port);
        if (connection == nullptr) RaiseWinInetError(platform::win::GetLastError());
        return connection;
    } catch (const std::exception& e) {
        RaiseErrorFmt("Ошибка при установке соединения: [%s]"_cp, {ExceptionMessage(e)});
    }
}

CHttpsClient::HINTERNET CHttpsClient::OpenRequest(HINTERNET connection, const RUrlStruct& url) {
    try {
        const uint32_t flags = url.Secure ? RequestFlags::kSecure : RequestFlags::kPlain;
        HINTERNET request = inet::OpenRequest(connection, inet::kVerbGet, url.Path, inet::kHttpVersion11, flags);
        if (request == nullptr) RaiseWinInetError(platform::win::GetLastError());
        return request;
    } catch (const std::exception& e) {
        RaiseErrorFmt("Ошибка при открытии запроса: [%s]"_cp, {ExceptionMessage(e)});
    }
}

// Must run between OpenRequest and Send, since the options are set on the request handle. Numeric
// settings of 0 or below are not passed on, so the cast to unsigned in SetIntOption never receives
// a negative value from here.
void CHttpsClient::SetOptions(HINTERNET request, const RUrlStruct& url) {
    try {
        if (url.Secure) IgnoreUnknownCa(request);
        // The user name decides: when it is empty, a configured password is not set either.
        if (Config->UseProxy && !Config->Proxy->UserName.empty()) SetProxyCredentials(request);
        if (Config->ConnectTimeout > 0) SetIntOption(request, inet::kOptionConnectTimeout, Config->ConnectTimeout);
        if (Config->ReceiveTimeout > 0) SetIntOption(request, inet::kOptionReceiveTimeout, Config->ReceiveTimeout);
        if (Config->TotalTimeout > 0) SetIntOption(request, inet::kOptionTotalTimeout, Config->TotalTimeout);
        if (Config->LowSpeedLimit > 0) SetIntOption(request, inet::kOptionLowSpeedLimit, Config->LowSpeedLimit);
        if (Config->LowSpeedTime > 0) SetIntOption(request, inet::kOptionLowSpeedTime, Config->LowSpeedTime);
    } catch (const std::exception& e) {
        RaiseErrorFmt("Ошибка при установки параметров соединения: [%s]"_cp, {ExceptionMessage(e)});
    }
}

void CHttpsClient::IgnoreUnknownCa(HINTERNET request) {
    uint32_t flags = 0;
    if (!inet::QueryOption(request, inet::kOptionSecurityFlags, flags))
        RaiseWinInetError(platform::win::GetLastError());
    flags |= inet::kSecurityFlagIgnoreUnknownCa;
    if (!inet::SetOption(request, inet::kOptionSecurityFlags, flags)) RaiseWinInetError(platform::win::GetLastError());
}

void CHttpsClient::SetProxyCredentials(HINTERNET request) {
    // The second option is tried only if the first succeeded, so the error read below belongs to
    // the one that failed.
    if (!inet::SetOption(request, inet::kOptionProxyUserName, Config->Proxy->UserName) ||
        !inet::SetOption(request, inet::kOptionProxyPassword, Config->Proxy->Password))
        RaiseWinInetError(platform::win::GetLastError());
}

void CHttpsClient::SetIntOption(HINTERNET request, uint32_t option, int32_t value) {
    if (!inet::SetOption(request, option, uint32_t(value))) RaiseWinInetError(platform::win::GetLastError());
}

void CHttpsClient::Send(HINTERNET request) {
    try {
        int attached = 0;
        while (!inet::SendRequest(request)) {
            // Saved at once, because attaching a certificate makes further calls that may
            // overwrite the thread's last error.
            const uint32_t code = platform::win::GetLastError();
            // Only a request for a client certificate is retried, and only when one is configured.
            // With a bound of 3, the request is sent at most four times: the first try and one
            // after each attachment. Any other error, or a fourth refusal, ends the loop.
            if (code == inet::kErrorClientAuthCertNeeded && !Config->ClientCertificate.empty() &&
                attached < kMaxClientCertificateAttempts) {
                AttachClientCertificate(request);
                ++attached;
                continue;
            }
            RaiseWinInetError(code);
        }
    } catch (const std::exception& e) {
        RaiseErrorFmt("Ошибка при отправке запроса: [%s]"_cp, {ExceptionMessage(e)});
    }
}

// Called from within Send's try, so a failure here arrives wrapped twice: the certificate text
// inside the sending text.
void CHttpsClient::AttachClientCertificate(HINTERNET request) {
    try {
        std::string thumbprint = Config->ClientCertificate;
        // The digits are decoded over themselves and the string is then shrunk to the byte count
        // returned: 40 hexadecimal digits become the 20 bytes of a SHA-1 value. The copy above
        // keeps the configured text intact for a repeated attachment.
        thumbprint.resize(size_t(HexToBinInPlace(thumbprint.data(), int32_t(thumbprint.size()))));
        std::unique_ptr<platform::crypt::StoreContext, StoreCloser> store(
            platform::crypt::StoreOpenSystem("MY", false));
        if (!store) platform::RaiseLastOSError();
        // Declared after the store, so the certificate reference is released before the store is
        // closed.
        platform::crypt::CertRef certificate(platform::crypt::StoreFindBySha1(store.get(), thumbprint));
        if (!certificate) RaiseError("Ошибка получения контекста сертификата"_cp);
        if (!inet::SetClientCertificate(request, platform::crypt::CertEncoded(certificate.get())))
            RaiseWinInetError(platform::win::GetLastError());
    } catch (const std::exception& e) {
        RaiseErrorFmt("Ошибка установки сертификата: [%s]"_cp, {ExceptionMessage(e)});
    }
}

std::string CHttpsClient::ReadResponse(HINTERNET request) {
    try {
        // Checked before any of the body is read. With the check off, the body of an error answer,
        // such as a 404 page, is returned like any other.
        if (Config->CheckStatus) CheckStatus(request);
        // A setting of 0 or below becomes 0, which switches off both size checks below.
        const uint64_t limit = Config->MaxResponseSize > 0 ? uint64_t(Config->MaxResponseSize) : 0;
        auto tooLarge = [&] {
            RaiseErrorFmt(kTooLarge, {platform::text::EscapeControls(url_), static_cast<long long>(limit)});
        };
        // A body announced beyond the limit is refused before any of it is read.
        // A body without an announced length is no failure: the query's "not
        // found" must not stay behind as the thread's last error.
        uint64_t announced = 0;
        const uint32_t lastError = platform::win::GetLastError();
        if (limit > 0 && !inet::QueryInfoNumber(request, inet::kQueryContentLength, announced))
            platform::win::SetLastError(lastError);
        else if (limit > 0 && announced > limit)
            tooLarge();
        std::string body;
        char piece[kReadPiece];
        for (;;) {
            size_t read = 0;
            if (!inet::ReadData(request, piece, sizeof piece, read)) RaiseWinInetError(platform::win::GetLastError());
            // A successful read of zero bytes marks the end of the body.
            if (read == 0) break;
            // Tested before appending, so the body never grows past the limit even when no length
            // was announced. With a limit of 10000 and 8192 bytes held, a further 4096 would make
            // 12288 and is refused; a body of exactly 10000 passes.
            if (limit > 0 && body.size() + read > limit) tooLarge();
            body.append(piece, read);
        }
        return body;
    } catch (const CHttpStatusException&) {
        // Must come before the general handler, which would turn the exception into a plain text
        // error and lose the status code for the caller.
        throw;
    } catch (const std::exception& e) {
        RaiseErrorFmt("Ошибка при получении ответа: [%s]"_cp, {ExceptionMessage(e)});
    }
}

void CHttpsClient::CheckStatus(HINTERNET request) {
    uint64_t code = 0;
    if (!inet::QueryInfoNumber(request, inet::kQueryStatusCode, code)) RaiseWinInetError(platform::win::GetLastError());
    // Only 200 passes; other success codes such as 204 raise as well.
    if (code == 200) return;
    std::string text;
    // A status text that cannot be read becomes empty instead of raising, so the caller still gets
    // the code.
    if (!inet::QueryInfo(request, inet::kQueryStatusText, text)) text.clear();
    // A text of 1024 bytes or more is cut to 1023.
    if (text.size() >= kStatusTextBuffer) text.resize(kStatusTextBuffer - 1);
    throw CHttpStatusException(int32_t(code), text);
}

// Callers pass the code in, read right after the failing call. A code without a description is
// shown as "Error", and the number still identifies it.
void CHttpsClient::RaiseWinInetError(uint32_t code) {
    const char* text = inet::ErrorDescription(code);
    RaiseErrorFmt("Не удалось соединиться с сервером: %s (код %d)"_cp,
                  {text != nullptr ? text : "Error", static_cast<long long>(code)});
}
