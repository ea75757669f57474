// Signed messages: real GOST verification and the distinct code of each failure.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "crypt_platform/TestPki.h"
#include "platform/crypt/Errors.h"
#include "platform/crypt/Message.h"
#include "platform/crypt/Objects.h"
#include "platform/win/LastError.h"

namespace pc = platform::crypt;
using testpki::Hex;
using testpki::Read;

namespace {

// sig_good with its digest algorithm (GOST R 34.11-2012 256, 1.2.643.7.1.1.2.2)
// turned into an identifier nobody knows (1.2.643.7.1.1.2.9), everywhere.
std::string WithUnknownDigest() {
    std::string sig = Read("sig_good.p7s");
    const std::string known("\x06\x08\x2A\x85\x03\x07\x01\x01\x02\x02", 10);
    std::string unknown = known;
    // The replacement has the same length, so the lengths recorded around it in the DER stay right
    // and the message still parses up to the algorithm lookup.
    unknown.back() = '\x09';
    size_t replaced = 0;
    // The search may go on from the next byte, since the replaced text no longer matches.
    for (size_t pos = sig.find(known); pos != std::string::npos; pos = sig.find(known, pos + 1), ++replaced)
        sig.replace(pos, known.size(), unknown);
    // A signed message names its digest algorithm in the message's own list and again in the
    // signer's entry. Fewer than two replacements would leave a known identifier behind and test
    // something else.
    EXPECT_GE(replaced, 2u);
    return sig;
}

}  // namespace

// Covers the signature alone: a revoked, expired or untrusted signer still verifies here, so a
// caller has to check the certificate separately.
TEST(DetachedSignature, Outcomes) {
    const std::string content = Read("content.bin");
    const std::string other = Read("other.bin");
    // Signed attributes decide which code altered data gives. With them, the content's hash is
    // compared with the one recorded in the message, so sig_good over other data gives
    // kCryptEHashValue. Without them the signature covers the content directly, so sig_noattr over
    // the same data gives kNteBadSignature.
    struct Case {
        const char* name;
        std::string signature;
        std::string data;
        uint32_t code;       // 0: verifies
        const char* signer;  // expected signer on success
    } cases[] = {
        {"good", Read("sig_good.p7s"), content, 0, "signer"},
        {"no signed attributes", Read("sig_noattr.p7s"), content, 0, "signer"},
        {"GOST R 34.10-2012 512", Read("sig_512.p7s"), content, 0, "signer_512"},
        {"GOST R 34.10-2001 with GOST R 34.11-94", Read("sig_2001.p7s"), content, 0, "signer_2001"},
        {"revoked signer (not this layer's business)", Read("sig_revoked.p7s"), content, 0, "signer_revoked"},
        {"expired signer", Read("sig_expired.p7s"), content, 0, "signer_expired"},
        {"untrusted root", Read("sig_untrusted.p7s"), content, 0, "signer_untrusted"},
        {"attached message checked as detached", Read("list_good.p7s"), Read("list.txt"), 0, "list_signer"},
        {"good over other data", Read("sig_good.p7s"), other, pc::kCryptEHashValue, nullptr},
        {"signature made over other content", Read("sig_other_content.p7s"), content, pc::kCryptEHashValue, nullptr},
        {"good over no data", Read("sig_good.p7s"), "", pc::kCryptEHashValue, nullptr},
        {"no signed attributes, other data", Read("sig_noattr.p7s"), other, pc::kNteBadSignature, nullptr},
        {"corrupted signature byte", Read("sig_corrupt.p7s"), content, pc::kNteBadSignature, nullptr},
        {"truncated", Read("sig_truncated.p7s"), content, pc::kCryptEAsn1Eod, nullptr},
        {"empty", "", content, pc::kCryptEAsn1Eod, nullptr},
        {"Base64 instead of DER", Read("sig_base64.p7s"), content, pc::kCryptEAsn1BadTag, nullptr},
        {"a certificate instead of a message", Read("signer.crt"), content, pc::kCryptEAsn1BadTag, nullptr},
        {"malformed type identifier", std::string("\x30\x03\x06\x01\x80", 5), content, pc::kCryptEBadEncode,
         nullptr},
        {"no certificates", Read("sig_nocerts.p7s"), content, pc::kCryptENotFound, nullptr},
        {"not signed data", Read("data_only.p7s"), content, pc::kCryptEUnexpectedMsgType, nullptr},
        {"no signer", Read("certs_only.p7s"), content, pc::kCryptENoSigner, nullptr},
        {"unknown digest algorithm", WithUnknownDigest(), content, pc::kCryptEUnknownAlgo, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so a code left by the case before cannot be taken for this one's,
        // and a success must leave it at 0.
        platform::win::SetLastError(0);
        // A marker that is neither null nor a real context and is not dereferenced. The null
        // expected after a failure therefore shows that the call wrote the output.
        pc::CertContext* signer = reinterpret_cast<pc::CertContext*>(1);
        bool ok = pc::VerifyDetachedSignature(c.data, c.signature, &signer);
        // The caller owns the context it receives, and this releases it even if an assertion below
        // leaves the test. On failure it is given null, so the marker can never be released as a
        // context.
        pc::CertRef owned(ok ? signer : nullptr);
        EXPECT_EQ(ok, c.code == 0);
        EXPECT_EQ(platform::win::GetLastError(), c.code);
        if (c.code == 0) {
            ASSERT_NE(signer, nullptr);
            EXPECT_EQ(Hex(pc::CertSha1(signer)), testpki::Info(std::string(c.signer) + ".sha1"));
        } else {
            EXPECT_EQ(signer, nullptr);
        }
    }
}

// The third argument is left out altogether, so no context is handed back to release.
TEST(DetachedSignature, SignerIsOptional) {
    EXPECT_TRUE(pc::VerifyDetachedSignature(Read("content.bin"), Read("sig_good.p7s")));
}

TEST(AttachedSignature, GivesContentAndSigner) {
    struct Case {
        const char* file;
        const char* signer;
    } cases[] = {{"list_good.p7s", "list_signer"}, {"list_wrong_signer.p7s", "signer"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Starts with other text, so the comparison below also shows that the content is replaced
        // and not appended to.
        std::string content = "stale";
        pc::CertContext* signer = nullptr;
        ASSERT_TRUE(pc::VerifyAttachedSignature(Read(c.file), content, &signer));
        // Takes over the context at once, before the checks that follow.
        pc::CertRef owned(signer);
        EXPECT_EQ(content, Read("list.txt"));
        EXPECT_EQ(Hex(pc::CertSha1(signer)), testpki::Info(std::string(c.signer) + ".sha1"));
    }
}

// After each failure the outputs must be empty as well: content that did not verify is not handed
// to the caller.
TEST(AttachedSignature, Failures) {
    std::string tampered = Read("list_good.p7s");
    size_t pos = tampered.find("Title");
    // Stops the test here if the word is missing, since the next line writes at that position.
    ASSERT_NE(pos, std::string::npos);
    tampered[pos] = 't';
    struct Case {
        const char* name;
        std::string message;
        uint32_t code;
    } cases[] = {
        {"content changed", tampered, pc::kCryptEHashValue},
        {"detached message: nothing signed inside", Read("sig_good.p7s"), pc::kCryptEHashValue},
        {"truncated", Read("list_good.p7s").substr(0, 100), pc::kCryptEAsn1Eod},
        {"not signed data", Read("data_only.p7s"), pc::kCryptEUnexpectedMsgType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand, so that the empty string expected below is the work of the failing
        // call.
        std::string content = "stale";
        pc::CertContext* signer = nullptr;
        platform::win::SetLastError(0);
        EXPECT_FALSE(pc::VerifyAttachedSignature(c.message, content, &signer));
        EXPECT_EQ(platform::win::GetLastError(), c.code);
        EXPECT_EQ(signer, nullptr);
        EXPECT_TRUE(content.empty());
    }
}

// Each thread gets its own results and codes while others verify at the same time.
TEST(DetachedSignature, ConcurrentVerifications) {
    const std::string content = Read("content.bin"), other = Read("other.bin");
    const std::string good = Read("sig_good.p7s"), good512 = Read("sig_512.p7s");
    std::atomic<int> wrong{0};
    // Each round makes one call that succeeds and one that fails, so a result or code that leaked
    // between threads would show up as a mismatch. With 20 rounds and three threads there are 120
    // verifications in all.
    auto work = [&](const std::string& sig, const std::string& signerKey) {
        const std::string expected = testpki::Info(signerKey + ".sha1");
        for (int i = 0; i < 20; ++i) {
            pc::CertContext* signer = nullptr;
            if (!pc::VerifyDetachedSignature(content, sig, &signer)) ++wrong;
            pc::CertRef owned(signer);
            if (Hex(pc::CertSha1(signer)) != expected) ++wrong;
            // The right-hand side runs after the call has returned false, on the same thread and
            // with no other call between, so the code read belongs to this failure.
            if (pc::VerifyDetachedSignature(other, sig) ||
                platform::win::GetLastError() != pc::kCryptEHashValue)
                ++wrong;
        }
    };
    // Two threads verify the same signature while the third works on the 512-bit one, so both
    // equal and different algorithms overlap. Each thread keeps its own copy of the signature
    // text.
    std::thread a(work, good, "signer"), b(work, good512, "signer_512"), c(work, good, "signer");
    // The count is final once all three threads have ended, and content and other must outlive
    // them because the work uses both by reference.
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(wrong.load(), 0);
}
