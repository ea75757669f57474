// A server on the loopback interface that answers the requests of a run with
// the answers of the run's input, in turn (the last one for every further
// request), for the targets that feed the HTTP(S) client: it reads a request
// up to its blank line, writes the answer and closes the connection. The
// process's proxy settings point every address at it, so that whatever address
// a certificate or a setting names, no request leaves the machine.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fuzz {

class AnswerServer {
public:
    AnswerServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        port_ = ntohs(address.sin_port);
        const std::string proxy = "http://127.0.0.1:" + std::to_string(port_);
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            ::setenv(name, proxy.c_str(), 1);
        for (const char* name : {"no_proxy", "NO_PROXY"}) ::unsetenv(name);
        std::thread([this] { Serve(); }).detach();
    }

    // The answers of the requests from now on.
    void SetAnswers(const std::vector<std::string_view>& answers) {
        std::lock_guard guard(lock_);
        answers_.assign(answers.begin(), answers.end());
        next_ = 0;
    }

    int Port() const { return port_; }

private:
    void Serve() {
        for (;;) {
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            ReadRequest(connection);
            std::string answer;
            {
                std::lock_guard guard(lock_);
                if (!answers_.empty()) answer = answers_[std::min(next_++, answers_.size() - 1)];
            }
            for (size_t sent = 0; sent < answer.size();) {
                const ssize_t n = ::send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += size_t(n);
            }
            ::shutdown(connection, SHUT_RDWR);
            ::close(connection);
        }
    }

    // Up to the blank line that ends the request's headers (a GET has no body),
    // or until the client stops sending for a moment.
    static void ReadRequest(int connection) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            pollfd ready{connection, POLLIN, 0};
            if (::poll(&ready, 1, 200) <= 0) return;
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, size_t(n));
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::mutex lock_;
    std::vector<std::string> answers_;
    size_t next_ = 0;
};

}  // namespace fuzz
