/*
 * Serves real sockets to HTTP client tests, with throwaway certificates for TLS. One listener
 * thread accepts connections and starts a worker thread for each; the worker does the TLS
 * handshake if enabled, parses the request headers, records the request and then runs the test's
 * handler on the connection. Shutdown relies on a wake pipe watched by the polling code and on a
 * set of open descriptors, both shared by the threads. The remaining helpers find a free port,
 * build a response text and change an environment variable for a scope.
 */
#include "LocalServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

namespace inettest {

namespace {

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct SslFree {
    void operator()(SSL* s) const { SSL_free(s); }
};
struct SslCtxFree {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};

// Copies the bytes out, because BIO_get_mem_data only points into the BIO's own buffer, which goes
// away with the BIO.
std::string BioString(BIO* bio) {
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    return std::string(data, size_t(n));
}

// Changes ASCII letters only, so the result doesn't depend on the locale.
std::string ToLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Expects a head that contains its blank line, which ReadRequest ensures. The request line is cut
// at its first and last space: in "GET /a HTTP/1.1" these are at 3 and 6, giving "GET", "/a" and
// "HTTP/1.1". A line with fewer than two spaces is refused.
bool ParseRequest(const std::string& head, ReceivedRequest& out) {
    size_t lineEnd = head.find("\r\n");
    std::string line = head.substr(0, lineEnd);
    size_t s1 = line.find(' ');
    size_t s2 = line.rfind(' ');
    if (s1 == std::string::npos || s2 == s1) return false;
    out.method = line.substr(0, s1);
    out.target = line.substr(s1 + 1, s2 - s1 - 1);
    out.version = line.substr(s2 + 1);
    size_t pos = lineEnd + 2;
    while (pos < head.size()) {
        size_t end = head.find("\r\n", pos);
        // An empty line, where the next CRLF is right at pos, ends the headers.
        if (end == std::string::npos || end == pos) break;
        std::string h = head.substr(pos, end - pos);
        size_t colon = h.find(':');
        if (colon != std::string::npos) {
            std::string value = h.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            // A repeated header overwrites the earlier value, so the last one is kept. A line
            // without a colon is skipped.
            out.headers[ToLower(h.substr(0, colon))] = value;
        }
        pos = end + 2;
    }
    return true;
}

}  // namespace

TlsIdentity MakeIdentity(const IdentityOptions& options) {
    // Atomic, so that certificates made on different threads still get different serial numbers.
    static std::atomic<long> serial{1};
    std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_EC_gen("P-256"));
    std::unique_ptr<X509, X509Free> cert(X509_new());
    if (!key || !cert) throw std::runtime_error("key generation failed");
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), options.notBeforeSeconds);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), options.notAfterSeconds);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(options.commonName.c_str()), -1, -1, 0);
    // The issuer equals the subject, which makes the certificate self-signed together with the
    // signature by its own key.
    X509_set_issuer_name(cert.get(), name);
    X509_set_pubkey(cert.get(), key.get());
    if (options.loopbackSan) {
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
        // X509_add_ext stores a copy, so the extension is still ours to free.
        X509_add_ext(cert.get(), ext, -1);
        X509_EXTENSION_free(ext);
    }
    // The signature covers the fields set above, so signing has to come after all of them.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) throw std::runtime_error("signing failed");

    TlsIdentity id;
    std::unique_ptr<BIO, BioFree> certBio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(certBio.get(), cert.get());
    id.certPem = BioString(certBio.get());
    std::unique_ptr<BIO, BioFree> keyBio(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    id.keyPem = BioString(keyBio.get());
    unsigned char* der = nullptr;
    // With a null der, i2d_X509 allocates the buffer itself, and it must be released with
    // OPENSSL_free.
    int derLength = i2d_X509(cert.get(), &der);
    id.certDer.assign(reinterpret_cast<char*>(der), size_t(derLength));
    OPENSSL_free(der);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLength = 0;
    X509_digest(cert.get(), EVP_sha1(), md, &mdLength);
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned int i = 0; i < mdLength; ++i) {
        // High half first: the byte 0xAF gives 10 and 15, so "AF".
        id.sha1Hex += kHex[md[i] >> 4];
        id.sha1Hex += kHex[md[i] & 15];
    }
    return id;
}

// ---- the server ------------------------------------------------------------------

struct LocalServer::Impl {
    int listenFd = -1;
    // Pipe whose read end is polled next to the sockets. The destructor writes one byte and nobody
    // reads it, so the read end stays readable and wakes every thread that polls it, now or later.
    int wake[2] = {-1, -1};
    std::unique_ptr<SSL_CTX, SslCtxFree> ctx;
    // Guards open and orders new connections against stopping; the server's own lock_ guards the
    // recorded requests instead.
    std::mutex lock;
    // Descriptors of connections being served, so that the destructor can shut them down.
    std::set<int> open;
    std::atomic<bool> stopping{false};
};

namespace {

// One connection as the handler sees it. It borrows the descriptor and the SSL object, which Serve
// owns and releases after the handler returns; a null ssl means plain TCP.
class ConnectionImpl : public LocalServer::Connection {
public:
    ConnectionImpl(int fd, SSL* ssl, int wakeFd) : fd_(fd), ssl_(ssl), wakeFd_(wakeFd) {}
    const ReceivedRequest& Request() const override { return request_; }
    // Loops because a send may take only part of the bytes. An empty input succeeds without
    // touching the socket.
    bool Send(std::string_view bytes) override {
        size_t done = 0;
        while (done < bytes.size()) {
            long n = ssl_ ? SSL_write(ssl_, bytes.data() + done, int(bytes.size() - done))
                          : ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += size_t(n);
        }
        return true;
    }
    // Reads what is available; 0 on close or error, -1 when stopped or waited too long.
    long ReadSome(char* buffer, size_t size) {
        // Bytes that OpenSSL has already decrypted no longer show on the socket, so poll could
        // wait although data is there. Poll only when nothing is pending.
        if (!ssl_ || SSL_pending(ssl_) == 0) {
            pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
            const int ready = poll(fds, 2, kSafetyMs);
            if (ready < 0) return 0;
            if (ready == 0 || fds[1].revents != 0) return -1;
        }
        long n = ssl_ ? SSL_read(ssl_, buffer, int(size)) : ::recv(fd_, buffer, size, 0);
        return n > 0 ? n : 0;
    }
    void WaitForClose() override {
        char buffer[4096];
        while (ReadSome(buffer, sizeof buffer) > 0) {
        }
    }
    bool ClosedWithin(int ms) override {
        // A fixed deadline: data arriving meanwhile is read and dropped but doesn't extend the
        // wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        char buffer[4096];
        for (;;) {
            if (!ssl_ || SSL_pending(ssl_) == 0) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      deadline - std::chrono::steady_clock::now())
                                      .count();
                if (left <= 0) return false;
                pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
                const int ready = poll(fds, 2, int(left));
                if (ready < 0 || fds[1].revents != 0) return true;
                if (ready == 0) return false;
            }
            long n = ssl_ ? SSL_read(ssl_, buffer, int(sizeof buffer)) : ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return true;
        }
    }
    // Collects input until the blank line. The whole head is searched each time, as the four-byte
    // terminator may be split between two reads. Bytes received after the blank line are not kept
    // for the handler.
    bool ReadRequest() {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            long n = ReadSome(buffer, sizeof buffer);
            if (n <= 0) return false;
            head.append(buffer, size_t(n));
        }
        return ParseRequest(head, request_);
    }

private:
    int fd_;
    SSL* ssl_;
    int wakeFd_;
    ReceivedRequest request_;
};

}  // namespace

LocalServer::LocalServer(Handler handler) : LocalServer(std::move(handler), Options{}) {}

LocalServer::LocalServer(Handler handler, Options options)
    : handler_(std::move(handler)), options_(std::move(options)), impl_(std::make_unique<Impl>()) {
    // SSL_write has no counterpart to MSG_NOSIGNAL, so a client that has gone would otherwise end
    // the process. This applies to the whole process and is not undone.
    std::signal(SIGPIPE, SIG_IGN);
    if (pipe(impl_->wake) != 0) throw std::runtime_error("pipe failed");
    if (options_.ipv6) {
        impl_->listenFd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in6 addr{};
        addr.sin6_family = AF_INET6;
        addr.sin6_addr = in6addr_loopback;
        // Keeps the socket to IPv6. The port stays zero from the initialisation, which lets the
        // system choose one.
        const int only = 1;
        if (impl_->listenFd < 0 || setsockopt(impl_->listenFd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only) != 0 ||
            bind(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            listen(impl_->listenFd, options_.backlog) != 0) {
            // The destructor doesn't run when a constructor throws, so the descriptors are closed
            // here.
            if (impl_->listenFd >= 0) close(impl_->listenFd);
            close(impl_->wake[0]);
            close(impl_->wake[1]);
            throw std::runtime_error("listen on [::1] failed");
        }
        socklen_t length = sizeof addr;
        // Reads back the port the system chose, in network byte order.
        getsockname(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), &length);
        port_ = ntohs(addr.sin6_port);
    } else {
        impl_->listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (impl_->listenFd < 0 || bind(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            listen(impl_->listenFd, options_.backlog) != 0)
            throw std::runtime_error("listen failed");
        socklen_t length = sizeof addr;
        getsockname(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), &length);
        port_ = ntohs(addr.sin_port);
    }
    if (options_.tls) {
        impl_->ctx.reset(SSL_CTX_new(TLS_server_method()));
        // The BIOs read straight from the strings in options_ without copying; -1 takes the length
        // up to the terminating null.
        std::unique_ptr<BIO, BioFree> certBio(BIO_new_mem_buf(options_.identity.certPem.data(), -1));
        std::unique_ptr<BIO, BioFree> keyBio(BIO_new_mem_buf(options_.identity.keyPem.data(), -1));
        std::unique_ptr<X509, X509Free> cert(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
        std::unique_ptr<EVP_PKEY, PkeyFree> key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
        // The certificate goes first, so that setting the key also checks that the two match. The
        // context takes its own references, so the local pointers may be freed.
        if (!cert || !key || SSL_CTX_use_certificate(impl_->ctx.get(), cert.get()) != 1 ||
            SSL_CTX_use_PrivateKey(impl_->ctx.get(), key.get()) != 1)
            throw std::runtime_error("server identity rejected");
        if (options_.requireClientCertificate)
            SSL_CTX_set_verify(impl_->ctx.get(), SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT,
                               [](int, X509_STORE_CTX*) { return 1; });
    }
    // Started last, because the thread uses the listening socket and the TLS context at once.
    listener_ = std::thread([this] { Listen(); });
}

LocalServer::~LocalServer() {
    // Set before the lock is taken: a connection accepted at this moment is either already in open
    // and shut down below, or Listen sees the flag and closes it.
    impl_->stopping = true;
    char byte = 1;
    (void)!write(impl_->wake[1], &byte, 1);
    {
        std::lock_guard guard(impl_->lock);
        // Releases workers blocked in a read, a write or a handshake, which don't watch the pipe.
        for (int fd : impl_->open) shutdown(fd, SHUT_RDWR);
    }
    // The listener is joined first, since it adds to workers_; after that the list can't change.
    // The descriptors are closed once no thread uses them.
    if (listener_.joinable()) listener_.join();
    for (auto& worker : workers_) worker.join();
    close(impl_->listenFd);
    close(impl_->wake[0]);
    close(impl_->wake[1]);
}

std::string LocalServer::Url(const std::string& path) const {
    return std::string(options_.tls ? "https" : "http") + (options_.ipv6 ? "://[::1]:" : "://127.0.0.1:") +
           std::to_string(port_) + path;
}

std::vector<ReceivedRequest> LocalServer::Requests() const {
    std::lock_guard guard(lock_);
    return requests_;
}

void LocalServer::Listen() {
    for (;;) {
        pollfd fds[2] = {{impl_->listenFd, POLLIN, 0}, {impl_->wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 || fds[1].revents != 0) return;
        int fd = accept4(impl_->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Counts accepted TCP connections, even those whose handshake or request fails later.
        ++accepted_;
        std::lock_guard guard(impl_->lock);
        if (impl_->stopping) {
            close(fd);
            return;
        }
        impl_->open.insert(fd);
        workers_.emplace_back([this, fd] { Serve(fd); });
    }
}

// Runs on the worker thread and owns the descriptor from here on. The handler is skipped when the
// handshake fails or no complete request arrives.
void LocalServer::Serve(int fd) {
    std::unique_ptr<SSL, SslFree> ssl;
    bool ready = true;
    if (options_.tls) {
        ssl.reset(SSL_new(impl_->ctx.get()));
        SSL_set_fd(ssl.get(), fd);
        ready = SSL_accept(ssl.get()) == 1;
        if (ready && SSL_get0_peer_certificate(ssl.get()) != nullptr) ++clientCertificates_;
        // Drops errors a failed handshake left in this thread's OpenSSL queue.
        ERR_clear_error();
    }
    if (ready) {
        ConnectionImpl connection(fd, ssl.get(), impl_->wake[0]);
        if (!options_.readRequest || connection.ReadRequest()) {
            if (options_.readRequest) {
                std::lock_guard guard(lock_);
                // Recorded before the handler answers, so a test that has its response also finds
                // the request in Requests(). The lock is released before the handler runs.
                requests_.push_back(connection.Request());
            }
            handler_(connection);
        }
        if (ssl) SSL_shutdown(ssl.get());
    }
    ssl.reset();
    {
        std::lock_guard guard(impl_->lock);
        // Removed before close: afterwards the system may give the same number to a new
        // connection, which must not lose its entry.
        impl_->open.erase(fd);
    }
    close(fd);
}

// Binds to port zero to get a number from the system but never listens on it. The number isn't
// reserved after the return.
int UnusedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    close(fd);
    return ntohs(addr.sin_port);
}

// Each extra header must bring its own CRLF, as the blank line follows directly. A body "hi" gives
// Content-Length: 2.
std::string Response(const std::string& status, const std::string& body, const std::string& extraHeaders) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

// A null value unsets the variable. The old value is copied before the change, because the pointer
// from getenv may not survive it; had_ tells an empty variable from an unset one.
ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        had_ = true;
        old_ = old;
    }
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

}  // namespace inettest
