/*
 * Checks the per-thread last-error code, the texts that go with codes, and the exceptions built
 * from both. A code is set directly or from errno, SystemErrorText turns it into one line of 1251
 * text, and the Raise functions carry code and text to the handler. The locale test changes the
 * process environment, so it saves the variables first and puts them back at the end.
 */
#include <gtest/gtest.h>

#include <barrier>
#include <clocale>
#include <cstdlib>
#include <optional>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TestUtil.h"
#include "platform/win/Exception.h"
#include "platform/win/LastError.h"
#include "platform/win/System.h"

using namespace platform::win;

TEST(LastError, EachThreadKeepsItsOwnCode) {
    // Counts the two workers only. The main thread sets its own code before they start and reads
    // it after both joins, so it needs no place at the barrier.
    std::barrier bothSet(2);
    uint32_t seenA = 0, seenB = 0;
    auto worker = [&](uint32_t code, uint32_t& seen) {
        SetLastError(code);
        bothSet.arrive_and_wait();  // both codes are set before either is read
        seen = GetLastError();
    };
    SetLastError(kErrorInvalidParameter);
    std::thread a(worker, kErrorFileNotFound, std::ref(seenA));
    std::thread b(worker, kErrorAccessDenied, std::ref(seenB));
    a.join();
    b.join();
    EXPECT_EQ(seenA, kErrorFileNotFound);
    EXPECT_EQ(seenB, kErrorAccessDenied);
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

TEST(LastError, TakenFromErrno) {
    errno = ENOENT;
    EXPECT_EQ(SetLastErrorFromErrno(), kErrorFileNotFound);
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);
    SetLastError(0);
    EXPECT_EQ(GetLastError(), 0u);
}

TEST(LastError, Texts) {
    // Done before the table runs, because the third row looks this code up. The last row shows the
    // fallback for a code without a text: the number itself in hex.
    RegisterErrorText(0x80091007, W("Значение хеша неверно.").c_str());
    struct Case {
        const char* name;
        uint32_t code;
        std::string expected;
    };
    const Case cases[] = {
        {"file not found", kErrorFileNotFound, "No such file or directory"},
        {"access denied", kErrorAccessDenied, "Permission denied"},
        {"registered code of another layer", 0x80091007, W("Значение хеша неверно.")},
        {"unknown code", 0x12345678, "Unknown error 0x12345678"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SystemErrorText(c.code), c.expected);
    }
    const std::string text = SystemErrorText(5);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
}

// The program takes its messages locale from the environment at its start:
// with a Russian locale the system's texts are Russian (in 1251), whatever the
// character-type locale is.
TEST(LastError, TextsComeInTheLanguageOfTheEnvironmentsMessagesLocale) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> environment;
        std::string expected;
    };
    const Case cases[] = {
        {"Russian LC_ALL", {{"LC_ALL", "ru_RU.UTF-8"}}, W("Нет такого файла или каталога")},
        {"Russian LANGUAGE and LC_ALL", {{"LANGUAGE", "ru"}, {"LC_ALL", "ru_RU.UTF-8"}},
         W("Нет такого файла или каталога")},
        {"Russian messages only", {{"LC_MESSAGES", "ru_RU.UTF-8"}}, W("Нет такого файла или каталога")},
        {"C locale", {{"LC_ALL", "C"}}, "No such file or directory"},
        {"no locale at all", {}, "No such file or directory"},
    };
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> saved;
    // Copied, because later setenv calls may invalidate what getenv returned. An empty optional
    // records a variable that was not set, so that it is unset again rather than left empty.
    for (const char* n : names) saved.push_back(std::getenv(n) ? std::optional<std::string>(std::getenv(n)) : std::nullopt);
    const char* argv[] = {"program"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All four are cleared first, or a value from the previous row or from the tester's shell
        // would take part; LC_ALL, for one, outranks LC_MESSAGES.
        for (const char* n : names) ::unsetenv(n);
        for (const auto& [name, value] : c.environment) ::setenv(name, value, 1);
        // Stands for the start of the program, so it has to come after the environment changes and
        // before the text is asked for.
        SetCommandLine(1, argv);
        EXPECT_EQ(SystemErrorText(kErrorFileNotFound), c.expected);
    }
    // The checks in the loop above are EXPECT, not ASSERT, so a row that fails still reaches this
    // restoring step. Entry i of saved belongs to names[i].
    for (size_t i = 0; i < saved.size(); ++i) {
        if (saved[i]) ::setenv(names[i], saved[i]->c_str(), 1);
        else ::unsetenv(names[i]);
    }
    ::setlocale(LC_MESSAGES, "C");
}

TEST(Exceptions, RaiseOSErrorCarriesCodeAndText) {
    try {
        platform::RaiseOSError(kErrorAccessDenied);
        // FAIL leaves the test, so a call that raises nothing is reported here. An exception of
        // another type gets past the handler and fails the test as well.
        FAIL() << "nothing raised";
    } catch (const platform::EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), kErrorAccessDenied);
        EXPECT_EQ(e.Message(), SystemErrorText(kErrorAccessDenied));
    }
}

TEST(Exceptions, RaiseLastOSErrorUsesTheThreadsCode) {
    SetLastError(kErrorFileNotFound);
    try {
        platform::RaiseLastOSError();
        FAIL() << "nothing raised";
    } catch (const platform::EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), kErrorFileNotFound);
        EXPECT_EQ(e.Message(), "No such file or directory");
    }
    // Code 0 has no system error to quote, so a general sentence is expected while the exception
    // still reports the 0.
    SetLastError(0);
    try {
        platform::RaiseLastOSError();
        FAIL() << "nothing raised";
    } catch (const platform::EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), 0u);
        EXPECT_EQ(e.Message(), "A call to an OS function failed");
    }
}

TEST(Exceptions, AssertionFailedNamesTheUnit) {
    try {
        platform::AssertionFailed("The index parameter raised StrArray's bounds", "StrArray");
        FAIL() << "nothing raised";
    } catch (const platform::EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "The index parameter raised StrArray's bounds (StrArray)");
    }
    // A null unit name must still end in the same exception. Only the type is checked here, as
    // there is no unit to look for in the message.
    EXPECT_THROW(platform::AssertionFailed("x", nullptr), platform::EAssertionFailed);
}
