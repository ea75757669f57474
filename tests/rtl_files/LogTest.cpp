// The log: entry bytes, entries waiting for another writer, two writing threads.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "LockWaiter.h"
#include "TestUtil.h"
#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/Log.h"
#include "platform/win/Exception.h"
#include "platform/win/Files.h"
#include "platform/win/System.h"
#include "TempFolder.h"

namespace win = platform::win;

namespace {

// Runs CLog on files in a temporary folder and compares the bytes that end up on disk. Where a
// test checks time stamps, the fixture first replaces the clock, so the expected text can be
// written out in full. The tests about a busy file take it through a second open, a forked child
// or a stopped process, start the write in a thread where it may wait, and let the file go once
// the wait has been looked for. The clock and the lock wait bound are set outside the log object,
// so both are set again when a test has finished with them.
win::LocalTime At(int h, int mi, int s) { return win::LocalTime{2024, 3, 5, h, mi, s, 123, 2}; }

// The clock function refers back to this object, so it may be called only while the fixture lives.
// The logs are locals of the test bodies and are gone before TearDown runs.
class LogTest : public ::testing::Test {
protected:
    // Each call of the clock gives the next of the given times (the last one repeats).
    void SetClock(std::vector<win::LocalTime> times) {
        // The list must hold at least one time: for an empty one, size() - 1 would wrap round and
        // the index would miss the vector.
        times_ = std::move(times);
        next_ = 0;
        // fetch_add gives every call its own index, even when two threads write at once. With two
        // times, calls 0, 1 and 2 give times 0, 1 and 1.
        win::SetClockForTests([this] {
            const size_t i = next_.fetch_add(1);
            return times_[std::min(i, times_.size() - 1)];
        });
    }
    // Takes the function away while times_ and next_ still exist, since it reads both through
    // this.
    void TearDown() override { win::SetClockForTests(nullptr); }

    TempFolder tmp_;
    std::vector<win::LocalTime> times_;
    // Atomic because the clock is read from writer threads; times_ needs no lock, as it is not
    // changed while they run.
    std::atomic<size_t> next_{0};
};

TEST_F(LogTest, EntriesAreByteExact) {
    SetClock({At(7, 8, 9), At(23, 59, 58)});
    CLog log(tmp_.Child("2024-03-05.log"));
    // Constructing the log does not touch the disk; the first entry creates the file.
    ASSERT_FALSE(tmp_.Exists("2024-03-05.log"));
    log.Write("first");
    log.Write(W("Сообщение с кириллицей"));
    // An entry starts with its line break and does not end with one, so the file begins with CR LF
    // and its last entry stays open.
    const std::string expected = "\r\n05.03.2024 07:08:09: first"
                                 "\r\n05.03.2024 23:59:58: " +
                                 W("Сообщение с кириллицей");
    EXPECT_EQ(tmp_.Read("2024-03-05.log"), expected);
    // 1251 on disk: "С" is the single byte 0xD1.
    EXPECT_EQ(tmp_.Read("2024-03-05.log")[expected.size() - W("Сообщение с кириллицей").size()], '\xD1');
}

TEST_F(LogTest, DateAloneAtMidnight) {
    // With hour, minute and second all zero the time is left out. The 123 that At puts after the
    // seconds does not count, and one second later the time is back.
    SetClock({At(0, 0, 0), At(0, 0, 1)});
    CLog log(tmp_.Child("day.log"));
    log.Write("a");
    log.Write("b");
    EXPECT_EQ(tmp_.Read("day.log"), "\r\n05.03.2024: a\r\n05.03.2024 00:00:01: b");
}

TEST_F(LogTest, AppendsToAnExistingFile) {
    SetClock({At(10, 0, 0)});
    // The old text has no line break at its end; the one that starts the new entry separates the
    // two.
    tmp_.MakeFile("day.log", "\r\nold entry");
    CLog log(tmp_.Child("day.log"));
    log.Write("new");
    EXPECT_EQ(tmp_.Read("day.log"), "\r\nold entry\r\n05.03.2024 10:00:00: new");
}

TEST_F(LogTest, WriteFmtAndAppendText) {
    SetClock({At(1, 2, 3)});
    CLog log(tmp_.Child("day.log"));
    log.WriteFmt(W("Версия ОС: %s (%d)"), {"6.1.0", 42});
    // Raw text goes straight behind the last entry, with no stamp and no line break, and an empty
    // text leaves the file as it is.
    log.AppendText(" raw");
    log.AppendText("");
    EXPECT_EQ(tmp_.Read("day.log"), "\r\n05.03.2024 01:02:03: " + W("Версия ОС: 6.1.0 (42)") + " raw");
    // The text does not fit %d, and the exception comes before anything is appended: the file
    // still reads as it did.
    EXPECT_THROW(log.WriteFmt("%d", {"text"}), platform::EConvertError);
    EXPECT_EQ(tmp_.Read("day.log"), "\r\n05.03.2024 01:02:03: " + W("Версия ОС: 6.1.0 (42)") + " raw");
}

TEST_F(LogTest, AnEntryIsOneLineWhateverItsMessageHolds) {
    SetClock({At(10, 0, 0)});
    CLog log(tmp_.Child("day.log"));
    struct Case {
        const char* name;
        std::string message;
        std::string written;
    };
    // CR and LF become \r and \n, other control bytes \x with two upper-case hex digits. Tab and
    // the bytes from 0x80 up pass unchanged. The NUL case needs the explicit length 3, or the
    // string would end after "a".
    const Case cases[] = {
        {"a line break followed by a forged entry", "name\r\n05.03.2024 09:00:00: forged",
         "name\\r\\n05.03.2024 09:00:00: forged"},
        {"a lone CR and a lone LF", "a\rb\nc", "a\\rb\\nc"},
        {"terminal escapes", "\x1b[2J\x1b]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},
        {"NUL", std::string("a\0b", 3), "a\\x00b"},
        {"a tab stays", "a\tb", "a\tb"},
        {"1251 letters and punctuation stay", W("Ёлка") + "\x97\x85", W("Ёлка") + "\x97\x85"},
    };
    std::string expected;
    for (const Case& c : cases) {
        log.Write(c.message);
        expected += "\r\n05.03.2024 10:00:00: " + c.written;
    }
    // Formatted messages too: the value's line break does not end the entry.
    log.WriteFmt(W("Скачивание: [%s]"), {"http://a/\r\n05.03.2024 09:00:00: b"});
    expected += "\r\n05.03.2024 10:00:00: " + W("Скачивание: [http://a/\\r\\n05.03.2024 09:00:00: b]");
    EXPECT_EQ(tmp_.Read("day.log"), expected);
}

TEST_F(LogTest, EnsureFileCreatesOnlyWhenMissing) {
    CLog log(tmp_.Child("day.log"));
    EXPECT_TRUE(log.EnsureFile());
    EXPECT_TRUE(tmp_.Exists("day.log"));
    EXPECT_EQ(tmp_.Read("day.log"), "");
    // Content put in here shows that a second call neither empties nor rewrites a file that is
    // there.
    tmp_.MakeFile("day.log", "kept");
    EXPECT_TRUE(log.EnsureFile());
    EXPECT_EQ(tmp_.Read("day.log"), "kept");
    // A file that cannot be made still answers true; the append then fails quietly.
    CLog nowhere(tmp_.Child("no/folder/day.log"));
    EXPECT_TRUE(nowhere.EnsureFile());
    EXPECT_NO_THROW(nowhere.Write("lost"));
    // The missing parent folders are not created on the way either.
    EXPECT_FALSE(tmp_.Exists("no"));
}

TEST_F(LogTest, FileNameCanBeRepointed) {
    SetClock({At(9, 0, 0)});
    CLog log(tmp_.Child("a.log"));
    log.Write("1");
    // The new name holds from the next entry on; what was written before stays in the first file.
    log.SetFileName(tmp_.Child("b.log"));
    EXPECT_EQ(log.GetFileName(), tmp_.Child("b.log"));
    log.Write("2");
    EXPECT_EQ(tmp_.Read("a.log"), "\r\n05.03.2024 09:00:00: 1");
    EXPECT_EQ(tmp_.Read("b.log"), "\r\n05.03.2024 09:00:00: 2");
}

// Another program of the family appending to the day's file makes an entry
// wait, never drops it: in this process (another open of the file) and from
// another process.
TEST_F(LogTest, EntryWaitsWhileAnotherHolderHasTheFile) {
    SetClock({At(12, 0, 0)});
    tmp_.MakeFile("day.log", "\r\nbefore");
    CLog log(tmp_.Child("day.log"));
    // Opened with no sharing, so the log cannot get the file until this object closes it.
    win::File holder;
    ASSERT_TRUE(holder.Open(tmp_.Child("day.log"), win::File::kReadWrite, win::File::kShareNone,
                            win::File::kOpenExisting));
    std::thread writer([&] { log.Write("waited"); });
    // Kept in a variable and checked after the join: leaving the test while the thread is still
    // joinable would end the whole program.
    const bool waited = lock_test::WaitForLockWaiter(tmp_.Disk("day.log"));
    // "\r\nbefore" is 8 bytes, so this lands at the end and the file grows to 14. The waiting
    // entry must look for the end after its wait; an end taken earlier, at 8, would overwrite
    // "held".
    EXPECT_TRUE(holder.Seek(8) && holder.Write("\r\nheld", 6));
    holder.Close();
    writer.join();
    EXPECT_TRUE(waited);
    EXPECT_EQ(tmp_.Read("day.log"), "\r\nbefore\r\nheld\r\n05.03.2024 12:00:00: waited");
}

TEST_F(LogTest, EntryWaitsWhileAnotherProcessHasTheFile) {
    SetClock({At(12, 0, 0)});
    tmp_.MakeFile("day.log", "\r\nbefore");
    const std::string name = tmp_.Child("day.log");
    // The first pipe carries the child's answer that it has the file, the second one the parent's
    // word to let it go.
    int held[2], release[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        win::File holder;
        // A failed expectation in the child would not reach the parent's test result, so the
        // outcome travels as one byte.
        const char ok = holder.Open(name, win::File::kReadWrite, win::File::kShareNone, win::File::kOpenExisting)
                            ? '1' : '0';
        (void)!::write(held[1], &ok, 1);
        char c;
        (void)!::read(release[0], &c, 1);
        (void)!(holder.Seek(8) && holder.Write("\r\nheld", 6));
        holder.Close();
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(held[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    CLog log(name);
    std::thread writer([&] { log.Write("waited"); });
    const bool waited = lock_test::WaitForLockWaiter(tmp_.Disk("day.log"));
    ASSERT_EQ(::write(release[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    writer.join();
    for (int fd : {held[0], held[1], release[0], release[1]}) ::close(fd);
    EXPECT_TRUE(waited);
    EXPECT_EQ(tmp_.Read("day.log"), "\r\nbefore\r\nheld\r\n05.03.2024 12:00:00: waited");
}

// A program stopped while it holds the day's log: an entry waits only up to the
// bound and is dropped; the next entries are dropped without waiting again, and
// once the file is free entries are written as before. Nothing is left half.
TEST_F(LogTest, AStoppedHolderCostsOneBoundAndDropsEntriesUntilItIsGone) {
    SetClock({At(12, 0, 0)});
    tmp_.MakeFile("day.log", "\r\nbefore");
    CLog log(tmp_.Child("day.log"));
    lock_test::StoppedHolder holder(tmp_.Disk("day.log"));
    ASSERT_TRUE(holder.Holds());
    // Short, because this first entry really waits the whole bound before it is given up.
    win::SetLockWaitBound(std::chrono::milliseconds(200));
    log.Write("dropped after the bound");
    EXPECT_EQ(tmp_.Read("day.log"), "\r\nbefore");

    // With a bound no test would outlast, a second entry that waited would show
    // up as a waiter of the file's lock.
    win::SetLockWaitBound(std::chrono::hours(1));
    // Waiters are looked up by the inode number of the locked file.
    struct stat st;
    ASSERT_EQ(::stat(tmp_.Disk("day.log").c_str(), &st), 0);
    std::atomic<bool> done{false};
    std::thread second([&] {
        log.Write("dropped at once");
        done = true;
    });
    bool waited = false;
    // Needs no time limit of its own: an entry that is dropped sets done, and one that waits shows
    // up as a waiter.
    while (!done && !waited) {
        waited = lock_test::SomeoneWaitsFor(st.st_ino);
        sched_yield();
    }
    if (waited) holder.Kill();  // lets the waiting entry go
    second.join();
    EXPECT_FALSE(waited) << "the second entry waited for the stopped holder";
    EXPECT_EQ(tmp_.Read("day.log"), "\r\nbefore");

    holder.Kill();
    // Nothing on the log is reset in between: it finds by itself that the file is free again.
    log.Write("written");
    EXPECT_EQ(tmp_.Read("day.log"), "\r\nbefore\r\n05.03.2024 12:00:00: written");
    // Keeps the one-hour bound from reaching the tests that run after this one.
    win::SetLockWaitBound(std::chrono::milliseconds(-1));
}

TEST_F(LogTest, TwoThreadsLoseNothingAndNeverInterleave) {
    SetClock({At(14, 30, 0)});
    const std::string name = tmp_.Child("day.log");
    CLog log(name);
    constexpr int kEntries = 1000;
    auto writer = [&](char who) {
        for (int i = 0; i < kEntries; ++i) {
            // As the configuration does before every use.
            log.SetFileName(name);
            log.Write(std::string("thread ") + who + " entry " + std::to_string(i));
        }
    };
    std::thread a(writer, 'A');
    std::thread b(writer, 'B');
    a.join();
    b.join();

    const std::string content = tmp_.Read("day.log");
    ASSERT_EQ(content.rfind("\r\n", 0), 0u);
    const std::regex entry("05\\.03\\.2024 14:30:00: thread ([AB]) entry (\\d+)");
    std::map<char, int> next{{'A', 0}, {'B', 0}};
    // Skips the line break that opens the first entry. Each round then ends at the next CR LF or
    // at the end of the file; after the last entry, from is size + 2 and the loop stops.
    size_t from = 2;
    int total = 0;
    while (from <= content.size()) {
        size_t end = content.find("\r\n", from);
        if (end == std::string::npos) end = content.size();
        const std::string line = content.substr(from, end - from);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, entry)) << "mixed entry: " << line;
        const char who = m[1].str()[0];
        // Within one thread the numbers must rise by one, while the two threads may mix in any
        // order. Going on from the number just read makes a gap count once, not for all later
        // entries.
        EXPECT_EQ(std::stoi(m[2].str()), next[who]) << "entries of " << who << " out of order or lost";
        next[who] = std::stoi(m[2].str()) + 1;
        ++total;
        from = end + 2;
    }
    EXPECT_EQ(total, 2 * kEntries);
    EXPECT_EQ(next['A'], kEntries);
    EXPECT_EQ(next['B'], kEntries);
}

}  // namespace
