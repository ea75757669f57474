// A print server of a test's own: cupsd with its own configuration, spool and
// socket, run in the foreground and stopped by its process id, with PDF queues
// whose every job's PDF lands unchanged in a file of the queue (a "file:"
// device with a PPD whose one filter passes PDF through). While it runs,
// CUPS_SERVER points this process and the programs it starts at its socket
// (see CupsSocketPath).
//
// Its folder is below /tmp, not the test's own folder: the filters run as the
// print system's user, who must reach the spool, and a socket path is short.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// One print server address for the whole test program: the print library reads
// CUPS_SERVER once and keeps that name for the life of the process, so every
// server a test starts answers at this path, and before the first one (or
// between two) the program sees a server that is not there, never the
// machine's own print system.
inline std::string CupsSocketPath() { return "/tmp/velt-cups-" + std::to_string(::getpid()) + ".sock"; }
inline const bool cupsServerNamed = ::setenv("CUPS_SERVER", CupsSocketPath().c_str(), 1) == 0;

class CupsServer {
public:
    CupsServer() {
        char pattern[] = "/tmp/velt-cups-XXXXXX";
        if (!::mkdtemp(pattern)) return;
        root_ = pattern;
        std::filesystem::permissions(root_, std::filesystem::perms(0755));
        for (const char* sub : {"spool", "cache", "state", "tmp", "log", "out", "ppd"})
            std::filesystem::create_directories(root_ + "/" + sub);
        std::filesystem::permissions(root_ + "/out", std::filesystem::perms(0777));
        std::filesystem::permissions(root_ + "/tmp", std::filesystem::perms(0777));
        socket_ = CupsSocketPath();
        ::unlink(socket_.c_str());
        Write("cupsd.conf", "Listen " + socket_ +
                                "\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                                "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
        Write("cups-files.conf", "ServerRoot " + root_ + "\nRequestRoot " + root_ + "/spool\nCacheDir " + root_ +
                                     "/cache\nStateDir " + root_ + "/state\nTempDir " + root_ +
                                     "/tmp\nAccessLog " + root_ + "/log/access_log\nErrorLog " + root_ +
                                     "/log/error_log\nPageLog " + root_ + "/log/page_log\nFileDevice Yes\n");
        // The PDF printer's description with one filter that hands PDF on as it is.
        std::ifstream in("/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd");
        std::ostringstream ppd;
        for (std::string line; std::getline(in, line);) {
            ppd << line << '\n';
            if (line.rfind("*NickName:", 0) == 0) ppd << "*cupsFilter: \"application/pdf 0 gziptoany\"\n";
        }
        Write("pass.ppd", ppd.str());

        const std::string conf = root_ + "/cupsd.conf", files = root_ + "/cups-files.conf";
        std::vector<const char*> argv{"/usr/sbin/cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
        if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, const_cast<char**>(argv.data()), environ) != 0) {
            pid_ = 0;
            return;
        }
        ready_ = WaitForSocket();
    }

    ~CupsServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (!socket_.empty()) ::unlink(socket_.c_str());
        std::error_code ec;
        if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    }
    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    // The daemon answers on its socket.
    bool Ready() const { return ready_; }
    // The server's log of errors, for a failure's message.
    std::string Log() const { return Read(root_ + "/log/error_log"); }

    // A PDF queue whose jobs land in Output(name); the default when asked.
    bool AddQueue(const std::string& name, bool makeDefault) {
        if (Run("/usr/sbin/lpadmin -p '" + name + "' -v 'file://" + Output(name) + "' -P '" + root_ + "/pass.ppd' -E") != 0)
            return false;
        return !makeDefault || Run("/usr/sbin/lpadmin -d '" + name + "'") == 0;
    }
    std::string Output(const std::string& name) const { return root_ + "/out/" + name + ".pdf"; }

    // Waits until no job of the server is pending or printing; false after a minute.
    bool WaitUntilIdle() const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < end) {
            if (Capture("lpstat -o 2>&1").empty()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // What the server keeps of a job (finished ones too), as the print
    // system's own IPP tool lists it: one "name (type) = value" line each.
    std::string JobAttributes(int job) const {
        std::string uri = "ipp://";
        for (char c : socket_) uri += c == '/' ? std::string("%2F") : std::string(1, c);
        return Capture("ipptool -tv '" + uri + "/jobs/" + std::to_string(job) + "' get-job-attributes.test 2>&1");
    }

    static std::string Capture(const std::string& command) {
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
        std::string out;
        if (!pipe) return out;
        char buffer[1024];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
        return out;
    }

private:
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(root_ + "/" + name, std::ios::binary) << text;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static int Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

    // The daemon listens once a connection to its socket succeeds; it gives up
    // when the daemon ends or after a minute.
    bool WaitForSocket() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (socket_.size() >= sizeof address.sun_path) return false;
        socket_.copy(address.sun_path, socket_.size());
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;  // ended: nothing left to stop
                return false;
            }
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            if (fd >= 0) ::close(fd);
            if (connected) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::string root_;
    std::string socket_;
    pid_t pid_ = 0;
    bool ready_ = false;
};
