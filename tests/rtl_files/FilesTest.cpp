// Whole-file input and output and appending through a mapped view.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "FileSizeLimit.h"
#include "LockWaiter.h"
#include "TestUtil.h"
#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/MapedFile.h"
#include "platform/win/Files.h"
#include "platform/win/LastError.h"
#include "TempFolder.h"

namespace win = platform::win;

namespace {

constexpr uint64_t k4GB = uint64_t(1) << 32;

// The message of the system's own error a call raises ("" when none is raised).
template <class F>
std::string MessageOf(F&& call) {
    try {
        call();
    } catch (const EOSError& e) {
        ADD_FAILURE() << "operating-system error instead: " << e.Message();
    } catch (const Exception& e) {
        return e.Message();
    }
    return std::string();
}

// The code of the operating-system error a call raises (0 when none is raised).
template <class F>
uint32_t OsCodeOf(F&& call) {
    try {
        call();
    } catch (const EOSError& e) {
        return e.ErrorCode();
    }
    return 0;
}

// ---- AppendToFile ------------------------------------------------------------------

TEST(AppendToFileTest, AppendsAtTheOldEnd) {
    TempFolder tmp;
    tmp.MakeFile("f.bin", "0123456789");
    AppendToFile(tmp.Child("f.bin"), "abcde", 5);
    EXPECT_EQ(std::filesystem::file_size(tmp.Disk("f.bin")), 15u);
    EXPECT_EQ(tmp.Read("f.bin"), "0123456789abcde");
}

TEST(AppendToFileTest, EmptyFileAndBinaryBytes) {
    TempFolder tmp;
    tmp.MakeFile("f.bin", "");
    const std::string bytes("\0\xFF\r\n", 4);
    AppendToFile(tmp.Child("f.bin"), bytes.data(), 4);
    EXPECT_EQ(tmp.Read("f.bin"), bytes);
}

TEST(AppendToFileTest, MissingFileRaisesTheOsError) {
    TempFolder tmp;
    EXPECT_EQ(OsCodeOf([&] { AppendToFile(tmp.Child("missing.log"), "x", 1); }), win::kErrorFileNotFound);
    EXPECT_FALSE(tmp.Exists("missing.log"));
}

TEST(AppendToFileTest, NothingToMap) {
    TempFolder tmp;
    tmp.MakeFile("empty", "");
    EXPECT_EQ(MessageOf([&] { AppendToFile(tmp.Child("empty"), "", 0); }), "Attempt to mapping the file of size=0");
    EXPECT_EQ(std::filesystem::file_size(tmp.Disk("empty")), 0u);
}

// Another program holding the file (its own append, a reader) makes the
// procedures wait; they go on, whole, once it lets go.
TEST(SharedFileTest, ProceduresWaitForTheHolderAndThenDoTheirWork) {
    struct Case {
        const char* name;
        uint32_t holderShare;  // the lock the other program holds
        std::function<std::string(const std::string&)> call;  // returns what it read
        const char* expected;  // the file afterwards, or what was read
    };
    const Case cases[] = {
        {.name = "append after an exclusive holder",
         .holderShare = win::File::kShareNone,
         .call = [](const std::string& f) { AppendToFile(f, "new", 3); return std::string(); },
         .expected = "old+heldnew"},
        {.name = "save after a reader",
         .holderShare = win::File::kShareRead,
         .call = [](const std::string& f) { SaveStringToFile(f, "other"); return std::string(); },
         .expected = "other"},
        {.name = "read after an exclusive holder",
         .holderShare = win::File::kShareNone,
         .call = [](const std::string& f) { return ReadFileToString(f); },
         .expected = "old+held"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        tmp.MakeFile("f.log", "old");
        win::File holder;
        ASSERT_TRUE(holder.Open(tmp.Child("f.log"), win::File::kReadWrite, c.holderShare, win::File::kOpenExisting));
        std::string result, error;
        std::thread other([&] {
            try {
                result = c.call(tmp.Child("f.log"));
            } catch (const std::exception& e) {
                error = e.what();
            }
        });
        const bool waited = lock_test::WaitForLockWaiter(tmp.Disk("f.log"));
        // The holder's own write lands before the waiting call's.
        if (c.holderShare == win::File::kShareNone) {
            EXPECT_TRUE(holder.Seek(3) && holder.Write("+held", 5));
        }
        holder.Close();
        other.join();
        EXPECT_TRUE(waited);
        EXPECT_EQ(error, "");
        EXPECT_EQ(result.empty() ? tmp.Read("f.log") : result, c.expected);
    }
}

// A holder stopped while it holds the file's lock is waited for only up to the
// bound: then the procedure raises the lock timeout with the file's name and
// leaves the file as the holder has it; once the holder is gone, the same call
// does its work.
TEST(SharedFileTest, AStoppedHolderIsWaitedForOnlyUpToTheBound) {
    struct Case {
        const char* name;
        int holderLock;  // the lock the stopped program holds
        std::function<std::string(const std::string&)> call;  // returns what it read
        const char* expected;  // the file afterwards, or what was read
    };
    const Case cases[] = {
        {.name = "append after an exclusive holder",
         .holderLock = LOCK_EX,
         .call = [](const std::string& f) { AppendToFile(f, "new", 3); return std::string(); },
         .expected = "oldnew"},
        {.name = "save after a reader",
         .holderLock = LOCK_SH,
         .call = [](const std::string& f) { SaveStringToFile(f, "other"); return std::string(); },
         .expected = "other"},
        {.name = "read after an exclusive holder",
         .holderLock = LOCK_EX,
         .call = [](const std::string& f) { return ReadFileToString(f); },
         .expected = "old"},
    };
    win::SetLockWaitBound(std::chrono::milliseconds(200));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        tmp.MakeFile("f.log", "old");
        const std::string file = tmp.Child("f.log");
        lock_test::StoppedHolder holder(tmp.Disk("f.log"), c.holderLock);
        ASSERT_TRUE(holder.Holds());
        try {
            c.call(file);
            ADD_FAILURE() << "no error past the bound";
        } catch (const EOSError& e) {
            EXPECT_EQ(e.ErrorCode(), win::kErrorLockTimeout);
            EXPECT_EQ(U(e.Message()), "Файл [" + U(file) + "] занят другой программой: блокировка не снята за 200 мс");
        }
        EXPECT_EQ(tmp.Read("f.log"), "old");
        holder.Kill();
        const std::string result = c.call(file);
        EXPECT_EQ(result.empty() ? tmp.Read("f.log") : result, c.expected);
    }
    win::SetLockWaitBound(std::chrono::milliseconds(-1));
}

// The bound: a process-wide setting first, else the environment, else 30 seconds.
TEST(SharedFileTest, TheBoundComesFromTheSettingTheEnvironmentOrTheDefault) {
    using std::chrono::milliseconds;
    ::unsetenv("VELT_LOCK_WAIT_MS");
    EXPECT_EQ(win::LockWaitBound(), milliseconds(30000));
    ::setenv("VELT_LOCK_WAIT_MS", "1500", 1);
    EXPECT_EQ(win::LockWaitBound(), milliseconds(1500));
    ::setenv("VELT_LOCK_WAIT_MS", "soon", 1);
    EXPECT_EQ(win::LockWaitBound(), milliseconds(30000));
    ::setenv("VELT_LOCK_WAIT_MS", "1500", 1);
    win::SetLockWaitBound(milliseconds(40));
    EXPECT_EQ(win::LockWaitBound(), milliseconds(40));
    win::SetLockWaitBound(milliseconds(-1));
    EXPECT_EQ(win::LockWaitBound(), milliseconds(1500));
    ::unsetenv("VELT_LOCK_WAIT_MS");
}

TEST(AppendToFileTest, TooLargeFilesAreRefusedAndKeepTheirSize) {
    TempFolder tmp;
    tmp.MakeFile("huge", "");
    tmp.MakeFile("nearly", "");
    // Sparse files: no disk space is used.
    std::filesystem::resize_file(tmp.Disk("huge"), k4GB);
    std::filesystem::resize_file(tmp.Disk("nearly"), k4GB - 2);
    const std::string tooLarge = W("Файл слишком велик!");
    EXPECT_EQ(MessageOf([&] { AppendToFile(tmp.Child("huge"), "x", 1); }), tooLarge);
    // The old size plus the appended bytes would pass 4 GB.
    EXPECT_EQ(MessageOf([&] { AppendToFile(tmp.Child("nearly"), "abcde", 5); }), tooLarge);
    EXPECT_EQ(std::filesystem::file_size(tmp.Disk("huge")), k4GB);
    EXPECT_EQ(std::filesystem::file_size(tmp.Disk("nearly")), k4GB - 2);
    EXPECT_EQ(MessageOf([&] { ReadFileToString(tmp.Child("huge")); }), tooLarge);
}

// ---- CMapedFile ----------------------------------------------------------------------

TEST(MapedFileTest, WriteBeyondTheViewIsRefused) {
    TempFolder tmp;
    tmp.MakeFile("f.bin", "0123456789");
    const std::string name = tmp.Child("f.bin");
    {
        CMapedFile file(name);
        file.Open(2);
        EXPECT_EQ(file.EndPosition(), 12);
        file.Seek(11);
        const std::string message = MessageOf([&] { file.Write("ab", 2); });
        EXPECT_EQ(message.rfind(W("Не удалось записать в файл [") + name + "]: [", 0), 0u) << U(message);
        EXPECT_EQ(message.back(), ']');
        EXPECT_EQ(file.Position(), 11u);
        file.Write("Z", 1);
        EXPECT_EQ(file.Position(), 12u);
        file.Close(true);
    }
    EXPECT_EQ(tmp.Read("f.bin"), std::string("0123456789\0Z", 12));
}

TEST(MapedFileTest, SeekPastTheEndSetsTheEndOnClose) {
    TempFolder tmp;
    tmp.MakeFile("f.bin", "0123456789");
    {
        CMapedFile file(tmp.Child("f.bin"));
        file.Open(0);
        file.Seek(20);
        EXPECT_EQ(file.EndPosition(), 20);
        file.Seek(2);
        file.Write("ab", 2);
        file.Close(true);
    }
    EXPECT_EQ(tmp.Read("f.bin"), std::string("01ab456789") + std::string(10, '\0'));
}

TEST(MapedFileTest, CloseWithoutFixingKeepsTheMappedSize) {
    TempFolder tmp;
    tmp.MakeFile("f.bin", "0123");
    {
        CMapedFile file(tmp.Child("f.bin"));
        file.Open(3);
        file.Seek(0);
        file.Write("X", 1);
    }  // destroyed without fixing the end
    EXPECT_EQ(tmp.Read("f.bin"), std::string("X123\0\0\0", 7));
}

TEST(MapedFileTest, OpenFailures) {
    TempFolder tmp;
    CMapedFile missing(tmp.Child("missing"));
    EXPECT_EQ(OsCodeOf([&] { missing.Open(10); }), win::kErrorFileNotFound);

    tmp.MakeFile("empty", "");
    CMapedFile empty(tmp.Child("empty"));
    EXPECT_EQ(MessageOf([&] { empty.Open(0); }), "Attempt to mapping the file of size=0");
    // The file was closed again: another opener gets it.
    win::File other;
    EXPECT_TRUE(other.Open(tmp.Child("empty"), win::File::kReadWrite, win::File::kShareNone,
                           win::File::kOpenExisting));
}

// ---- Whole files ----------------------------------------------------------------------

TEST(WholeFileTest, SaveAndLoad) {
    TempFolder tmp;
    const std::string name = tmp.Child("Протокол.txt");
    const std::string text = W("Строка 1\r\nСтрока 2") + std::string("\0end", 4);
    SaveStringToFile(name, text);
    EXPECT_EQ(tmp.Read("Протокол.txt"), text);
    EXPECT_EQ(LoadFileToString(name), text);
    EXPECT_EQ(ReadFileToString(name), text);

    SaveStringToFile(name, "short");  // overwrites, no tail of the old text left
    EXPECT_EQ(LoadFileToString(name), "short");
}

TEST(WholeFileTest, EmptyTextGivesAnEmptyFile) {
    TempFolder tmp;
    tmp.MakeFile("old.txt", "previous content");
    SaveStringToFile(tmp.Child("old.txt"), "");
    EXPECT_TRUE(tmp.Exists("old.txt"));
    EXPECT_EQ(std::filesystem::file_size(tmp.Disk("old.txt")), 0u);
    SaveStringToFile(tmp.Child("new.txt"), "");
    EXPECT_TRUE(tmp.Exists("new.txt"));
    EXPECT_EQ(LoadFileToString(tmp.Child("new.txt")), "");
}

TEST(WholeFileTest, Failures) {
    TempFolder tmp;
    EXPECT_EQ(MessageOf([] { SaveStringToFile("", "x"); }), W("Передано пустое имя файла"));
    EXPECT_EQ(OsCodeOf([&] { SaveStringToFile(tmp.Child("no/such/folder.txt"), "x"); }), win::kErrorFileNotFound);

    const std::string missing = tmp.Child("нет.txt");
    EXPECT_EQ(MessageOf([&] { LoadFileToString(missing); }), W("Файл не найден: [") + missing + "]");
    EXPECT_EQ(OsCodeOf([&] { ReadFileToString(missing); }), win::kErrorFileNotFound);
    // A folder is not a file to load.
    EXPECT_EQ(MessageOf([&] { LoadFileToString(tmp.Path()); }), W("Файл не найден: [") + tmp.Path() + "]");
}

// Loading a file just found opens it first; whatever is there, it gives what
// the load that looks first gives: the content, or the same error.
TEST(WholeFileTest, LoadingAFoundFileGivesWhatTheLoadThatLooksFirstGives) {
    TempFolder tmp;
    tmp.MakeFile("f.txt", "data");
    tmp.MakeFile("empty.txt", "");
    struct Case {
        const char* name;
        std::string path;
        std::string content;  // when it loads
        std::string message;  // when it does not
    };
    const std::string missing = tmp.Child("нет.txt");
    const std::string inMissingFolder = tmp.Child("нет/f.txt");
    const Case cases[] = {
        {.name = "a file", .path = tmp.Child("f.txt"), .content = "data", .message = ""},
        {.name = "an empty file", .path = tmp.Child("empty.txt"), .content = "", .message = ""},
        {.name = "missing", .path = missing, .content = "", .message = W("Файл не найден: [") + missing + "]"},
        {.name = "in a missing folder", .path = inMissingFolder, .content = "",
         .message = W("Файл не найден: [") + inMissingFolder + "]"},
        {.name = "a folder", .path = tmp.Path(), .content = "", .message = W("Файл не найден: [") + tmp.Path() + "]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string looked, found;
        EXPECT_EQ(MessageOf([&] { looked = LoadFileToString(c.path); }), c.message);
        EXPECT_EQ(MessageOf([&] { found = LoadFoundFileToString(c.path); }), c.message);
        EXPECT_EQ(looked, c.content);
        EXPECT_EQ(found, c.content);
    }
}

// A bounded load refuses a longer file before reading it; a file of exactly
// the bound loads whole.
TEST(WholeFileTest, BoundedLoadRefusesALongerFile) {
    TempFolder tmp;
    tmp.MakeFile("ten.txt", "0123456789");
    tmp.MakeFile("huge", "");
    std::filesystem::resize_file(tmp.Disk("huge"), k4GB);  // sparse
    const std::string missing = tmp.Child("нет.txt");
    struct Case {
        const char* name;
        std::string path;
        uint64_t bound;
        std::string content;  // when it loads
        std::string message;  // when it does not
    };
    const Case cases[] = {
        {.name = "at the bound", .path = tmp.Child("ten.txt"), .bound = 10, .content = "0123456789", .message = ""},
        {.name = "one byte over", .path = tmp.Child("ten.txt"), .bound = 9, .content = "",
         .message = W("Файл слишком велик!")},
        {.name = "no bound below 4 GB", .path = tmp.Child("huge"), .bound = UINT64_MAX, .content = "",
         .message = W("Файл слишком велик!")},
        {.name = "missing", .path = missing, .bound = 10, .content = "", .message = W("Файл не найден: [") + missing + "]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string content;
        EXPECT_EQ(MessageOf([&] { content = LoadFileToString(c.path, c.bound); }), c.message);
        EXPECT_EQ(content, c.content);
    }
}

TEST(WholeFileTest, ReadersShareTheFile) {
    TempFolder tmp;
    tmp.MakeFile("f.txt", "data");
    win::File reader;
    ASSERT_TRUE(reader.Open(tmp.Child("f.txt"), win::File::kRead, win::File::kShareRead, win::File::kOpenExisting));
    EXPECT_EQ(ReadFileToString(tmp.Child("f.txt")), "data");
}

// A save that the disk cannot take leaves no file: an empty or cut protocol
// would pass for a whole one.
TEST(WholeFileTest, ASaveThatCannotBeWrittenLeavesNoFile) {
    struct Case {
        const char* name;
        const char* before;  // nullptr: no file before
    };
    const Case cases[] = {{.name = "new file", .before = nullptr}, {.name = "file overwritten", .before = "old"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        if (c.before) tmp.MakeFile("f_prot.txt", c.before);
        uint32_t code = 0;
        {
            FileSizeLimit limit(1024);
            code = OsCodeOf([&] { SaveStringToFile(tmp.Child("f_prot.txt"), std::string(4096, 'p')); });
        }
        EXPECT_EQ(code, uint32_t(EFBIG));
        EXPECT_FALSE(tmp.Exists("f_prot.txt"));
    }
}

TEST(WholeFileTest, SaveToNewFileLeavesATakenNameAlone) {
    TempFolder tmp;
    EXPECT_TRUE(SaveStringToNewFile(tmp.Child("new.txt"), "first"));
    EXPECT_FALSE(SaveStringToNewFile(tmp.Child("new.txt"), "second"));
    EXPECT_EQ(tmp.Read("new.txt"), "first");
    EXPECT_TRUE(SaveStringToNewFile(tmp.Child("empty.txt"), ""));
    EXPECT_EQ(tmp.Read("empty.txt"), "");
    // A folder in the way is no name taken by a file: the error says why.
    tmp.MakeDir("dir.txt");
    EXPECT_NE(OsCodeOf([&] { SaveStringToNewFile(tmp.Child("dir.txt"), "x"); }), 0u);
}

}  // namespace
