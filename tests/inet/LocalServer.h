// A small HTTP(S) server on 127.0.0.1 or [::1] (ephemeral port) for the client tests:
// each connection is read up to the end of the request's headers, recorded and
// handed to the test's handler on a thread of its own.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace inettest {

// A key and a certificate in PEM, made in memory.
struct TlsIdentity {
    std::string certPem;
    std::string keyPem;
    std::string certDer;
    std::string sha1Hex;  // thumbprint, upper-case hexadecimal
};

struct IdentityOptions {
    std::string commonName = "127.0.0.1";
    bool loopbackSan = true;        // subjectAltName IP:127.0.0.1
    long notBeforeSeconds = -3600;  // relative to now
    long notAfterSeconds = 86400;
};
// A self-signed EC P-256 certificate with its key.
TlsIdentity MakeIdentity(const IdentityOptions& options = {});

struct ReceivedRequest {
    std::string method;
    std::string target;
    std::string version;
    std::map<std::string, std::string> headers;  // names in lower case
};

class LocalServer {
public:
    class Connection {
    public:
        virtual ~Connection() = default;
        virtual const ReceivedRequest& Request() const = 0;
        // Writes all bytes; false when the client is gone.
        virtual bool Send(std::string_view bytes) = 0;
        // Returns when the client closes the connection or the server stops; at
        // the latest after kSafetyMs, so that a client that never gives up fails
        // its test instead of hanging it.
        virtual void WaitForClose() = 0;
        // Waits up to ms for the client to close the connection (or the server
        // to stop): true when it did, false when the connection is still open.
        virtual bool ClosedWithin(int ms) = 0;
        static constexpr int kSafetyMs = 20000;
    };
    using Handler = std::function<void(Connection&)>;

    struct Options {
        bool tls = false;
        TlsIdentity identity;
        bool requireClientCertificate = false;
        bool readRequest = true;  // false: hand the connection over without reading
        int backlog = 16;
        bool ipv6 = false;  // listen on [::1] instead (the constructor throws where it cannot)
    };

    explicit LocalServer(Handler handler);
    LocalServer(Handler handler, Options options);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>" + path (or "https://...", "http://[::1]:<port>").
    std::string Url(const std::string& path) const;
    std::vector<ReceivedRequest> Requests() const;
    int Accepted() const { return accepted_.load(); }
    // Client certificates presented on completed TLS handshakes.
    int ClientCertificatesSeen() const { return clientCertificates_.load(); }

private:
    struct Impl;
    void Listen();
    void Serve(int fd);

    Handler handler_;
    Options options_;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
    std::atomic<int> accepted_{0};
    std::atomic<int> clientCertificates_{0};
    mutable std::mutex lock_;
    std::vector<ReceivedRequest> requests_;
    std::vector<std::thread> workers_;
    std::thread listener_;
};

// A port on 127.0.0.1 where nothing listens (bound once, then released).
int UnusedPort();

// "HTTP/1.1 <status>\r\nContent-Length: n\r\nConnection: close\r\n<extra>\r\n<body>".
std::string Response(const std::string& status, const std::string& body, const std::string& extraHeaders = "");

// Sets or unsets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

}  // namespace inettest
