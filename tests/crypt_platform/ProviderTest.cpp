// The GOST provider: engine loading, the switch that disables it, and hashing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>

#include "TempFolder.h"
#include "crypt_platform/TestPki.h"
#include "platform/crypt/Errors.h"
#include "platform/crypt/Message.h"
#include "platform/crypt/Provider.h"
#include "platform/win/LastError.h"

namespace pc = platform::crypt;
using testpki::Hex;

namespace {

// GOST R 34.11-94 with the CryptoPro parameters, as published for the algorithm.
struct Vector {
    const char* name;
    std::string input;
    // Upper-case hexadecimal, to match the text that Hex returns.
    const char* digest;
};
// The lengths cover different paths through the 32-byte blocks of the hash: shorter than one
// block, 43 bytes for one block and a rest, and 128 and 1000000 bytes for whole blocks only.
const Vector kVectors[] = {
    {"a", "a", "E74C52DD282183BF37AF0079C9F78055715A103F17E3133CEFF1AACF2F403011"},
    {"abc", "abc", "B285056DBF18D7392D7677369524DD14747459ED8143997E163B2986F92FD42C"},
    {"message digest", "message digest", "BC6041DD2AA401EBFA6E9886734174FEBDB4729AA972D60F549AC39B29721BA0"},
    {"quick brown fox", "The quick brown fox jumps over the lazy dog",
     "9004294A361A508C586FE53D1F1B02746765E71B765472786E4770D565830A76"},
    {"128 x U", std::string(128, 'U'), "1C4AC7614691BBF427FA2316216BE8F10D92EDFD37CD1027514C1008F649C4E8"},
    {"1000000 x a", std::string(1000000, 'a'), "8693287AA62F9478F7CB312EC0866B6C4E4A0F11160441E8F4FFCD2715DD554F"},
};

// What the openssl command with the GOST engine says about the bytes.
std::string OpensslGost94(const std::string& data) {
    TempFolder dir("velt_gost94");
    const std::string name = dir / "data.bin";
    TempFolder::WriteFile(name, data);
    // With -r the digest comes first, followed by a blank and the file name, which the cut at the
    // first blank below relies on. Messages on the error stream are dropped.
    std::string cmd = "openssl dgst -engine gost -md_gost94 -r " + name + " 2>/dev/null";
    std::string out;
    // If the command cannot run, the result stays empty. The caller's comparison with a real
    // digest then fails instead of passing unnoticed.
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    out = out.substr(0, out.find(' '));
    // toupper is undefined for negative values other than EOF, so the character goes through
    // unsigned char first.
    for (char& c : out) c = char(toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

TEST(GostProvider, LoadsAndOffersGostAlgorithms) {
    EXPECT_TRUE(pc::IsGostAvailable());
    // Cleared first, because success must also leave no error code behind.
    platform::win::SetLastError(0);
    EXPECT_TRUE(pc::AcquireGostProvider());
    EXPECT_EQ(platform::win::GetLastError(), 0u);
}

TEST(GostProvider, ErrorCodesHaveTextsOfTheirOwn) {
    pc::IsGostAvailable();  // the layer registers its texts on first use
    const uint32_t codes[] = {pc::kNteBadSignature, pc::kCryptEHashValue, pc::kCryptENotFound,
                              pc::kCryptEAsn1BadTag, pc::kCryptEAsn1Eod, pc::kCryptEUnknownAlgo,
                              pc::kCryptEBadEncode, pc::kCryptEUnexpectedMsgType, pc::kNteBadHash,
                              pc::kNteBadHashState};
    // A set drops duplicates, so its size equals the number of codes only if no two of them share
    // a text. A common fallback text would make it smaller.
    std::set<std::string> texts;
    for (uint32_t code : codes) {
        std::string text = platform::win::SystemErrorText(code);
        EXPECT_FALSE(text.empty()) << code;
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), std::size(codes));
}

TEST(GostHash, PublishedCryptoProVectors) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.name);
        std::string digest;
        ASSERT_TRUE(pc::HashGost94(v.input, digest));
        EXPECT_EQ(digest.size(), 32u);
        EXPECT_EQ(Hex(digest), v.digest);
    }
}

TEST(GostHash, AgreesWithTheOpensslCommand) {
    // Includes empty input and bytes above 0x7F, where signed characters could upset the hash's
    // arithmetic.
    const std::string inputs[] = {"", "abc", "The quick brown fox jumps over the lazy dog",
                                  testpki::Read("content.bin"), std::string(1000, '\xE9')};
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input.size());
        std::string digest;
        ASSERT_TRUE(pc::HashGost94(input, digest));
        EXPECT_EQ(Hex(digest), OpensslGost94(input));
    }
    std::string digest;
    ASSERT_TRUE(pc::HashGost94(testpki::Read("content.bin"), digest));
    // A second reference, stored with the test data, that does not depend on running the command
    // now. It is brought to upper case for the comparison.
    std::string fromScript = testpki::Info("content.gost94");
    for (char& c : fromScript) c = char(toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(Hex(digest), fromScript);
}

// The last letters 'd' (0x64) and 'e' (0x65) differ in a single bit, which must be enough to
// change the digest.
TEST(GostHash, SameBytesSameDigestDifferentBytesDifferentDigest) {
    std::string a, b, c;
    ASSERT_TRUE(pc::HashGost94("payload", a));
    ASSERT_TRUE(pc::HashGost94("payload", b));
    ASSERT_TRUE(pc::HashGost94("payloae", c));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

// The hash object in steps: data in pieces gives the digest of the whole; a step
// out of order fails with its own code and leaves the object usable as it was.
TEST(GostHash, StepsAndTheirFailures) {
    // Never created, so each step on it has to fail with kNteBadHash.
    pc::Gost94Hash fresh;
    // Both outputs start with something in them, so the checks after the loop prove that a failed
    // step clears them.
    std::string value = "stale";
    uint32_t size = 7;
    struct Case {
        const char* name;
        std::function<bool()> step;
        uint32_t code;
    } uncreated[] = {
        {"data", [&] { return fresh.HashData("abc"); }, pc::kNteBadHash},
        {"size", [&] { return fresh.GetSize(size); }, pc::kNteBadHash},
        {"value", [&] { return fresh.GetValue(value); }, pc::kNteBadHash},
    };
    for (const Case& c : uncreated) {
        SCOPED_TRACE(c.name);
        platform::win::SetLastError(0);
        EXPECT_FALSE(c.step());
        EXPECT_EQ(platform::win::GetLastError(), c.code);
    }
    EXPECT_TRUE(value.empty());
    EXPECT_EQ(size, 0u);

    pc::Gost94Hash hash;
    ASSERT_TRUE(hash.Create());
    ASSERT_TRUE(hash.HashData("a"));
    // An empty piece succeeds and changes nothing: "a", "" and "bc" give the digest of "abc".
    ASSERT_TRUE(hash.HashData(""));
    ASSERT_TRUE(hash.HashData("bc"));
    // Asking for the size does not finish the hash; the value can still be taken afterwards.
    ASSERT_TRUE(hash.GetSize(size));
    EXPECT_EQ(size, 32u);
    ASSERT_TRUE(hash.GetValue(value));
    EXPECT_EQ(Hex(value), "B285056DBF18D7392D7677369524DD14747459ED8143997E163B2986F92FD42C");
    platform::win::SetLastError(0);
    // Taking the value finished the hash, so more data is refused. The refusal does not disturb
    // the finished digest, which can be read again.
    EXPECT_FALSE(hash.HashData("more"));
    EXPECT_EQ(platform::win::GetLastError(), pc::kNteBadHashState);
    std::string again;
    ASSERT_TRUE(hash.GetValue(again));
    EXPECT_EQ(again, value);
    // Created anew: a new hash.
    ASSERT_TRUE(hash.Create());
    ASSERT_TRUE(hash.HashData("a"));
    ASSERT_TRUE(hash.GetValue(value));
    // The published digest of "a" alone, so nothing of the earlier "abc" remains after the second
    // Create.
    EXPECT_EQ(Hex(value), "E74C52DD282183BF37AF0079C9F78055715A103F17E3133CEFF1AACF2F403011");
}

TEST(Sha1, KnownVector) {
    EXPECT_EQ(Hex(pc::Sha1("abc")), "A9993E364706816ABA3E25717850C26C9CD0D89D");
}

// A fresh process with the switch set: no provider, and GOST signatures cannot be
// checked (never reported as valid).
TEST(GostProviderDeathTest, DisabledByEnvironment) {
    // In this style the child starts the test program again instead of only forking, so a provider
    // loaded by earlier tests is not inherited and the switch is set before first use.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string content = testpki::Read("content.bin");
    const std::string signature = testpki::Read("sig_good.p7s");
    // The chain stops at the first wrong answer and its number becomes the exit code, which names
    // the step in the test output. Each layer has its own code when disabled: acquiring gives
    // kNteProvTypeNotDef, hashing kNteBadAlgid and signature checking kCryptEUnknownAlgo. _Exit
    // ends the child without running destructors or exit handlers.
    EXPECT_EXIT(
        {
            setenv("VELT_DISABLE_GOST", "1", 1);
            int failed = 0;
            std::string digest;
            if (pc::IsGostAvailable()) failed = 1;
            else if (pc::AcquireGostProvider() || platform::win::GetLastError() != pc::kNteProvTypeNotDef)
                failed = 2;
            else if (pc::HashGost94("abc", digest) || platform::win::GetLastError() != pc::kNteBadAlgid)
                failed = 3;
            else if (pc::Gost94Hash hash; hash.Create() || platform::win::GetLastError() != pc::kNteBadAlgid)
                failed = 5;
            else if (pc::VerifyDetachedSignature(content, signature) ||
                     platform::win::GetLastError() != pc::kCryptEUnknownAlgo)
                failed = 4;
            std::_Exit(failed);
        },
        ::testing::ExitedWithCode(0), "");
}

// The value of the variable counts, not its mere presence: with "0" the provider stays available
// and the child exits with 0.
TEST(GostProviderDeathTest, ZeroDoesNotDisable) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("VELT_DISABLE_GOST", "0", 1);
            std::_Exit(pc::IsGostAvailable() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
