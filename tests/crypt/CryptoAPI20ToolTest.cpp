// GOST R 34.11-94 hashing of content and the provider test.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestUtil.h"
#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "crypt/CryptTestUtil.h"
#include "engine/crypt/CryptoAPI20Tool.h"

TEST(CryptoAPI20Tool, HashHexIsUpperCaseGost94) {
    struct Case {
        std::string text;
        const char* hex;
    } cases[] = {
        {"message digest", "BC6041DD2AA401EBFA6E9886734174FEBDB4729AA972D60F549AC39B29721BA0"},
        {"The quick brown fox jumps over the lazy dog",
         "9004294A361A508C586FE53D1F1B02746765E71B765472786E4770D565830A76"},
        {"abc", "B285056DBF18D7392D7677369524DD14747459ED8143997E163B2986F92FD42C"},
    };
    // One tool hashes all three texts, so a digest must not depend on what was hashed before it.
    CCryptoAPI20Tool tool;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string hex;
        tool.HashHex(c.text, hex);
        EXPECT_EQ(hex, c.hex);
    }
}

TEST(CryptoAPI20Tool, SameBytesTwiceSameDigits) {
    const std::string content = testpki::Read("content.bin");
    CCryptoAPI20Tool tool;
    std::string first, second, other;
    tool.HashHex(content, first);
    tool.HashHex(content, second);
    tool.HashHex(content + " ", other);
    // A digest of 32 bytes at two digits a byte.
    EXPECT_EQ(first.size(), 64u);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    std::string byScript = testpki::Info("content.gost94");
    // HashHex writes upper case, so the reference digits are raised to match. The cast is needed
    // because toupper is undefined for negative char values other than EOF.
    for (char& ch : byScript) ch = char(toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(first, byScript);
}

TEST(CryptoAPI20Tool, EmptyTextGoesToTheErrorHandler) {
    CCryptoAPI20Tool tool;
    // Not empty at the start, so the check after the call shows that the failing call cleared it.
    std::string hex = "stale";
    // With no OnError hook set, the error reaches the caller as an exception.
    EXPECT_EQ(crypttest::RaisedMessage([&] { tool.HashHex("", hex); }), W("Передан пустой аргумент: HashedContent"));
    EXPECT_TRUE(hex.empty());

    // A hook that does not raise: the result is cleared all the same.
    std::string seen;
    tool.OnError = [&](const Exception& e, CBaseClass*) { seen = e.Message(); };
    hex = "stale";
    tool.HashHex("", hex);
    EXPECT_TRUE(hex.empty());
    EXPECT_EQ(seen, W("Передан пустой аргумент: HashedContent"));
}

TEST(CryptoAPI20Utils, ProviderInstalled) { EXPECT_TRUE(CCryptoAPI20Utils::IsGostProviderInstalled()); }

// A process without the provider: reported, and the tool cannot be created.
TEST(CryptoAPI20ToolDeathTest, WithoutTheProvider) {
    // In this style the child process starts the test program anew, so provider state set up by
    // earlier tests is not carried into it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The hexadecimal and the decimal are the same number. The system's own text follows the
    // colon, so the child compares a prefix and asks that something come after it.
    const std::string expected = W("Ошибка при инициализации криптопровайдера: 0x80090017 (2148073495): ");
    // The child reports through its exit status: 0 when both checks hold, 1 when the provider
    // still counts as installed, 2 when the message is wrong, which replaces a 1. It leaves by
    // _Exit, so no exit handlers or static destructors run.
    EXPECT_EXIT(
        {
            setenv("VELT_DISABLE_GOST", "1", 1);
            int failed = 0;
            if (CCryptoAPI20Utils::IsGostProviderInstalled()) failed = 1;
            std::string message = crypttest::RaisedMessage([] { CCryptoAPI20Tool tool; });
            if (message.rfind(expected, 0) != 0 || message.size() <= expected.size()) failed = 2;
            std::_Exit(failed);
        },
        ::testing::ExitedWithCode(0), "");
}
