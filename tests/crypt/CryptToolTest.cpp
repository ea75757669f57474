// Message verification through CCryptTool: real GOST signatures and their failures.
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "crypt/CryptTestUtil.h"
#include "platform/crypt/Errors.h"
#include "platform/win/LastError.h"

namespace pc = platform::crypt;
using testpki::Read;

// No certificate is passed in as a source: the signer comes out of the message and is handed back
// through the wrapper, where its thumbprint shows which one it was.
TEST(CryptToolVerifyDetached, GoodSignaturesYieldTheSigner) {
    struct Case {
        const char* signature;
        const char* signer;
    } cases[] = {
        {"sig_good.p7s", "signer"},
        {"sig_noattr.p7s", "signer"},
        {"sig_512.p7s", "signer_512"},
        {"sig_2001.p7s", "signer_2001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature);
        CCryptCertificate signer;
        CCryptTool::VerifyDetached(Read("content.bin"), Read(c.signature), &signer);
        ASSERT_TRUE(signer.HasContext());
        EXPECT_EQ(signer.Thumbprint(), testpki::Info(std::string(c.signer) + ".sha1"));
    }
    // The signer may be null when a caller wants just the check; success is then the absence of an
    // exception.
    EXPECT_NO_THROW(CCryptTool::VerifyDetached(Read("content.bin"), Read("sig_good.p7s"), nullptr));
}

// RaisedCode gives 0 when nothing is raised or the error is of another class. No case expects 0,
// so a call that wrongly succeeds cannot pass.
TEST(CryptToolVerifyDetached, EachFailureRaisesItsCode) {
    struct Case {
        const char* name;
        const char* signature;
        const char* data;
        uint32_t code;
    } cases[] = {
        {"bad signature", "sig_corrupt.p7s", "content.bin", pc::kNteBadSignature},
        {"hash mismatch", "sig_good.p7s", "other.bin", pc::kCryptEHashValue},
        {"over other content", "sig_other_content.p7s", "content.bin", pc::kCryptEHashValue},
        {"no signer certificate", "sig_nocerts.p7s", "content.bin", pc::kCryptENotFound},
        {"unexpected message type", "data_only.p7s", "content.bin", pc::kCryptEUnexpectedMsgType},
        {"end of data", "sig_truncated.p7s", "content.bin", pc::kCryptEAsn1Eod},
        {"bad tag (Base64)", "sig_base64.p7s", "content.bin", pc::kCryptEAsn1BadTag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new wrapper for each case, so that HasContext below speaks of this call alone.
        CCryptCertificate signer;
        uint32_t code = crypttest::RaisedCode(
            [&] { CCryptTool::VerifyDetached(Read(c.data), Read(c.signature), &signer); });
        EXPECT_EQ(code, c.code);
        // The thread's last error holds the same code as the exception.
        EXPECT_EQ(platform::win::GetLastError(), c.code);
        EXPECT_FALSE(signer.HasContext());
    }
}

TEST(CryptToolVerifyDetached, ErrorCarriesTheCodesText) {
    try {
        CCryptTool::VerifyDetached(Read("other.bin"), Read("sig_good.p7s"), nullptr);
        // Reached when the call returns normally; without this line the test would then pass with
        // nothing checked.
        FAIL() << "no error raised";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.Message(), platform::win::SystemErrorText(pc::kCryptEHashValue));
        // Rules out a match between two empty strings.
        EXPECT_FALSE(e.Message().empty());
    }
}

TEST(CryptToolVerifyMessage, ReturnsContentAndSigner) {
    CCryptCertificate signer;
    std::string content = CCryptTool::VerifyMessage(Read("list_good.p7s"), &signer);
    EXPECT_EQ(content, Read("list.txt"));
    EXPECT_EQ(signer.Thumbprint(), testpki::Info("list_signer.sha1"));
    // A wrapper already holding a certificate takes the new signer.
    CCryptTool::VerifyMessage(Read("list_wrong_signer.p7s"), &signer);
    // The message verifies although another certificate signed it: VerifyMessage reports the
    // signer, and judging whether it is the right one is left to the caller.
    EXPECT_EQ(signer.Thumbprint(), testpki::Info("signer.sha1"));
    EXPECT_EQ(CCryptTool::VerifyMessage(Read("list_good.p7s"), nullptr), Read("list.txt"));
}

TEST(CryptToolVerifyMessage, Failures) {
    std::string tampered = Read("list_good.p7s");
    // Changing one letter from T to t keeps the length, so the message still parses and it is the
    // hash that fails.
    tampered[tampered.find("Title")] = 't';
    EXPECT_EQ(crypttest::RaisedCode([&] { CCryptTool::VerifyMessage(tampered, nullptr); }), pc::kCryptEHashValue);
    // An empty message is reported as data that ended too early.
    EXPECT_EQ(crypttest::RaisedCode([&] { CCryptTool::VerifyMessage("", nullptr); }), pc::kCryptEAsn1Eod);
}
