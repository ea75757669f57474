// Appending to the log on a full disk: an error to report, never a bus error.
// Each case runs in a child process, which makes its own full disk: a 256 KB
// tmpfs mounted in a private mount namespace and filled, or a file-size limit
// at the log's current size (SIGXFSZ ignored) where mounting is not allowed.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "TestUtil.h"
#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/Log.h"
#include "Velt.Sys.Rtl/MapedFile.h"
#include "platform/win/LastError.h"
#include "platform/win/System.h"
#include "TempFolder.h"

namespace win = platform::win;

namespace {

enum class Disk { kSmallTmpfs, kFileSizeLimit };

// One page of log: any append needs a block the full disk does not have.
const std::string kOldLog = "\r\n" + std::string(4094, 'o');

// What a call raised: "os <code>", "error <message>", or "" for nothing.
template <class F>
std::string Outcome(F&& call) {
    try {
        call();
    } catch (const EOSError& e) {
        return "os " + std::to_string(e.ErrorCode());
    } catch (const Exception& e) {
        return "error " + e.Message();
    } catch (const std::exception& e) {
        return std::string("other ") + e.what();
    }
    return std::string();
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// In the child: makes `folder` a full disk holding the log file. "" when done,
// "skip <reason>" when this kind of full disk cannot be made here.
std::string MakeFullDisk(Disk disk, const std::string& folder, const std::string& log) {
    if (disk == Disk::kSmallTmpfs) {
        if (::unshare(CLONE_NEWNS) != 0) return std::string("skip unshare: ") + std::strerror(errno);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("skip private mounts: ") + std::strerror(errno);
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") != 0)
            return std::string("skip mount tmpfs: ") + std::strerror(errno);
    }
    { std::ofstream(log, std::ios::binary) << kOldLog; }
    if (disk == Disk::kFileSizeLimit) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = kOldLog.size();
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit: ") + std::strerror(errno);
        return std::string();
    }
    // Fill the rest of the disk.
    const std::string block(4096, 'f');
    std::FILE* filler = std::fopen((folder + "/filler").c_str(), "wb");
    if (!filler) return std::string("filler: ") + std::strerror(errno);
    std::setvbuf(filler, nullptr, _IONBF, 0);
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    const int error = errno;
    std::fclose(filler);
    if (error != ENOSPC) return std::string("filling: ") + std::strerror(error);
    return std::string();
}

void FreeDisk(Disk disk, const std::string& folder) {
    if (disk == Disk::kSmallTmpfs) {
        std::filesystem::remove(folder + "/filler");
        return;
    }
    struct rlimit limit;
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// The child's observations, one "key\tvalue" per line.
std::map<std::string, std::string> RunOnFullDisk(Disk disk, const std::string& folder, const std::string& result,
                                                 int& status) {
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return {};
    }
    if (child == 0) {
        std::map<std::string, std::string> seen;
        const std::string log = folder + "/day.log";
        auto report = [&] {
            std::ofstream out(result, std::ios::binary);
            for (const auto& [key, value] : seen) out << key << '\t' << value << '\n';
        };
        seen["setup"] = MakeFullDisk(disk, folder, log);
        if (!seen["setup"].empty()) {
            report();
            ::_exit(0);
        }
        win::SetClockForTests([] { return win::LocalTime{2024, 3, 5, 10, 0, 0, 0, 2}; });
        // Written ahead so that a child killed on the way still tells how far it got.
        seen["step"] = "append";
        report();
        const std::string entry(4096, 'n');
        seen["append"] = Outcome([&] { AppendToFile(log, entry.data(), uint32_t(entry.size())); });
        seen["append.file"] = ReadAll(log) == kOldLog ? "unchanged" : "changed";

        seen["step"] = "mapped";
        report();
        seen["mapped"] = Outcome([&] {
            CMapedFile mapped(log);
            mapped.Open(uint32_t(entry.size()));
            mapped.Seek(uint32_t(kOldLog.size()));
            mapped.Write(entry.data(), uint32_t(entry.size()));
            mapped.Close(true);
        });
        seen["mapped.file"] = ReadAll(log) == kOldLog ? "unchanged" : "changed";

        seen["step"] = "log";
        report();
        CLog dayLog(log);
        seen["log"] = Outcome([&] { dayLog.Write("lost"); });
        seen["log.file"] = ReadAll(log) == kOldLog ? "unchanged" : "changed";

        FreeDisk(disk, folder);
        seen["after"] = Outcome([&] { dayLog.Write("after"); });
        seen["after.file"] = ReadAll(log) == kOldLog + "\r\n05.03.2024 10:00:00: after" ? "appended" : "wrong";
        seen["step"] = "done";
        report();
        ::_exit(0);
    }
    ::waitpid(child, &status, 0);
    std::map<std::string, std::string> seen;
    std::istringstream lines(ReadAll(result));
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) seen[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return seen;
}

// Appends to a one-page log on a full disk of the given kind, whose writes fail with code.
void CheckAppendsOnFullDisk(Disk disk, uint32_t code) {
    TempFolder tmp;
    const std::string folder = tmp / "disk";
    std::filesystem::create_directory(folder);
    int status = 0;
    auto seen = RunOnFullDisk(disk, folder, tmp / "result.txt", status);
    ASSERT_TRUE(WIFEXITED(status)) << "the child was killed by signal " << WTERMSIG(status) << " ("
                                   << strsignal(WTERMSIG(status)) << ") in step " << seen["step"];
    if (seen["setup"].rfind("skip", 0) == 0) GTEST_SKIP() << seen["setup"];
    ASSERT_EQ(seen["setup"], "");
    ASSERT_EQ(seen["step"], "done");

    const std::string log = folder + "/day.log";
    EXPECT_EQ(U(seen["append"]),
              U(W("error Не удалось записать в файл [") + log + "]: [" + win::SystemErrorText(code) + "]"));
    EXPECT_EQ(seen["append.file"], "unchanged");
    // The mapped view takes the disk space before anything is stored in it.
    EXPECT_EQ(seen["mapped"], "os " + std::to_string(code));
    EXPECT_EQ(seen["mapped.file"], "unchanged");
    // The log never raises; the entry is lost and the file keeps its old end.
    EXPECT_EQ(seen["log"], "");
    EXPECT_EQ(seen["log.file"], "unchanged");
    // Once there is space again, entries are written as before.
    EXPECT_EQ(seen["after"], "");
    EXPECT_EQ(seen["after.file"], "appended");
}

TEST(FullDiskTest, FilledSmallTmpfs) { CheckAppendsOnFullDisk(Disk::kSmallTmpfs, ENOSPC); }

TEST(FullDiskTest, FileSizeLimitReached) { CheckAppendsOnFullDisk(Disk::kFileSizeLimit, EFBIG); }

}  // namespace
