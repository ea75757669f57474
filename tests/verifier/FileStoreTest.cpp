// The cache folders: names of folders and files, installing twice, roots, and
// the newest revocation list per authority.
#include <filesystem>
#include <fstream>

#include "TestUtil.h"
#include "engine/crypt/QRBCryptFileStore.h"
#include "verifier/VerifierTestUtil.h"

namespace fs = std::filesystem;
using testpki::Path;
using verifiertest::Sandbox;

namespace {

// Exercises the folders where certificates and revocation lists are kept, by installing test files
// and then comparing the file listing, the return value and the log. Certificates go below
// CACHE/crt in a folder made of the issuer's name and key identifier; lists go below CACHE/crl in
// a folder of the same form, named after their next update. Refusals such as a duplicate, a root
// or an older list come back as false, while empty content and saving errors raise an Exception.
// The name rules are tested separately, without a sandbox.
class FileStore : public Sandbox {
protected:
    // Asks the current verifier at each call. A pointer kept across NewVerifier would still refer
    // to the previous verifier's store.
    CQRBCryptFileStore* S() { return V()->FileStore(); }
    // The key identifier text of a certificate's own key (its subject key identifier).
    static std::string OwnKeyId(const char* name) {
        return crypttest::LoadCert(name)->Extensions()->SubjectKeyId()->KeyIdHex();
    }
};

// Names are held to 30 characters, and each character unfit for a file name becomes one
// underscore, so a quote followed by a colon gives two.
TEST(FileStoreNames, SanitizeName) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Test CA 1", "Test CA 1"},
        {"a\"b*c/d:e<f>g?h\\i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"", ""},
        {"123456789012345678901234567890", "123456789012345678901234567890"},
        {"123456789012345678901234567890X", "123456789012345678901234567890"},
        {"12345678901234567890123456789:::", "12345678901234567890123456789_"},  // cut first, then replaced
        {"УЦ ООО \"Тест\": главный", "УЦ ООО _Тест__ главный"},
        {"dots.and spaces stay", "dots.and spaces stay"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // W turns the UTF-8 literal into the program's encoding and U turns it back. The limit
        // does not count UTF-8 bytes: the Cyrillic case has 22 characters in 38 bytes and stays
        // whole.
        EXPECT_EQ(U(CQRBCryptFileStore::SanitizeName(W(c.in))), c.out);
    }
}

TEST_F(FileStore, CertificateGoesToItsIssuersFolder) {
    ASSERT_TRUE(S()->InstallCertificateFile(Path("signer.crt"), false));
    // This certificate names no authority key, so its folder ends in a bare underscore, apart from
    // the folder of the same issuer with a key.
    ASSERT_TRUE(S()->InstallCertificateFile(Path("no_keyid.crt"), false));
    ASSERT_TRUE(S()->InstallCertificateFile(Path("ca1.crt"), false));
    // The child's authority key identifier is the parent's own key identifier.
    const std::string ca1Key = OwnKeyId("ca1");
    const std::string rootKey = OwnKeyId("root_a");
    EXPECT_EQ(FilesBelow("CACHE/crt"),
              (std::vector<std::string>{"Test CA 1_/Test No Key Id_0A0206.crt",
                                        "Test CA 1_" + ca1Key + "/Иванов Иван Иванович_0A0201.crt",
                                        "Test Root A_" + rootKey + "/Test CA 1_0100.crt"}));
    // The file holds the DER bytes.
    EXPECT_EQ(testpki::Read("signer.crt"),
              [&] {
                  // The path on disk is spelled in UTF-8, unlike the log text, which is compared
                  // through W.
                  std::ifstream in(fs::path(WorkDir()) / "CACHE/crt" / ("Test CA 1_" + ca1Key) /
                                       "Иванов Иван Иванович_0A0201.crt",
                                   std::ios::binary);
                  return std::string(std::istreambuf_iterator<char>(in), {});
              }());
    EXPECT_NE(LogText().find(W("Сертификат [Иванов Иван Иванович] установлен")), std::string::npos);
}

TEST_F(FileStore, LongAndSpecialIssuerNames) {
    // A self-signed certificate is its own issuer: its folder carries its own name.
    ASSERT_TRUE(S()->InstallCertificateFile(Path("root_longname.crt"), true));
    const std::string key = OwnKeyId("root_longname");
    // The cut name is 30 characters long and ends in the space after "beyond"; the underscore that
    // follows it is the separator. The 30 before .crt stands where 0100 does in ca1's file name
    // and is not the length.
    EXPECT_EQ(FilesBelow("CACHE/crt"),
              (std::vector<std::string>{"Test_ CA _Long_ _name_ beyond _" + key + "/Test_ CA _Long_ _name_ beyond _30.crt"}));
}

TEST_F(FileStore, InstallingTwiceKeepsTheFirstAndSaysSo) {
    EXPECT_TRUE(S()->InstallCertificateFile(Path("ca1.crt"), false));
    // A duplicate is an ordinary refusal: false and a line in the log, with nothing raised and the
    // first file left in place.
    EXPECT_FALSE(S()->InstallCertificateFile(Path("ca1.crt"), false));
    EXPECT_NE(LogText().find(W("Сертификат [Test CA 1] не установлен. Такой сертификат уже существует")),
              std::string::npos);
    EXPECT_EQ(FilesBelow("CACHE/crt").size(), 1u);
}

TEST_F(FileStore, RootsOnlyWhenAllowed) {
    // The second argument allows roots. Without it a self-signed certificate is turned away before
    // anything appears below CACHE/crt.
    EXPECT_FALSE(S()->InstallCertificateFile(Path("root_a.crt"), false));
    EXPECT_NE(LogText().find(W("Корневой сертификат [Test Root A] не установлен. Корневые сертификаты необходимо "
                               "установить вручную")),
              std::string::npos);
    EXPECT_TRUE(FilesBelow("CACHE/crt").empty());
    EXPECT_TRUE(S()->InstallCertificateFile(Path("root_a.crt"), true));
    EXPECT_EQ(FilesBelow("CACHE/crt").size(), 1u);
}

TEST_F(FileStore, OnlyTheNewestListOfAnAuthorityStays) {
    const std::string folder = "Test CA 1_" + OwnKeyId("ca1");
    struct Step {
        const char* file;
        bool installed;
        const char* stays;  // the one file of the folder afterwards
    } steps[] = {
        {"ca1_stale.crl", true, "20220201000000.crl"},
        {"ca1_current.crl", true, "20350601000000.crl"},    // published later, numbered higher: replaces
        {"ca1_current.crl", false, "20350601000000.crl"},   // the same list
        {"ca1_samedate.crl", false, "20350601000000.crl"},  // published the same moment
        {"ca1_stale.crl", false, "20350601000000.crl"},
    };
    // The steps share one store, so each meets what the earlier ones left. The stale list gets in
    // at the start because the folder is empty; offered again at the end, it meets the current
    // list and is refused.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.file);
        EXPECT_EQ(S()->InstallCrlFile(Path(s.file)), s.installed);
        EXPECT_EQ(FilesBelow("CACHE/crl"), (std::vector<std::string>{folder + "/" + s.stays}));
    }
    const std::string log = LogText();
    EXPECT_NE(log.find(W("Список отзывов сертификатов для [Test CA 1] установлен")), std::string::npos);
    EXPECT_NE(log.find(W("Список отзывов сертификатов для [Test CA 1] не установлен")), std::string::npos);
}

// A cached list gives way only to one published later and, where both carry a
// number, numbered higher: an authority's old list, replayed with its distant
// next update, never takes the place of the newer one.
TEST_F(FileStore, AListReplacesTheCachedOneOnlyWhenPublishedLaterAndNumberedHigher) {
    using verifiertest::MakeCrl;
    using testpki::Utc;
    const std::string current = testpki::Read("ca1_current.crl");  // 01.06.2024, next 01.06.2035, number 2
    struct Case {
        const char* name;
        std::string cached;
        std::string offered;
        bool installed;
        const char* stays;  // the one file of the authority's folder afterwards
    };
    // The last argument of MakeCrl is the list's number, -1 for none. The refused lists dated 2036
    // show that a later next update wins nothing, and the accepted one dated 2030 that an earlier
    // one does not hurt. The last two cases need a numeric comparison: 255 is FF and 256 is 0100
    // in hexadecimal, and compared as text FF would come out higher.
    const Case cases[] = {
        {"published earlier, next update later, no number", current,
         MakeCrl("ca1", Utc(2024, 3, 1), Utc(2036, 1, 1), -1), false, "20350601000000.crl"},
        {"published earlier, numbered lower", current, MakeCrl("ca1", Utc(2024, 3, 1), Utc(2036, 1, 1), 1), false,
         "20350601000000.crl"},
        {"published at the same moment", current, MakeCrl("ca1", Utc(2024, 6, 1), Utc(2036, 1, 1), 9), false,
         "20350601000000.crl"},
        {"published later, the same number", current, MakeCrl("ca1", Utc(2024, 7, 1), Utc(2035, 7, 1), 2), false,
         "20350601000000.crl"},
        {"published later, numbered lower", current, MakeCrl("ca1", Utc(2024, 7, 1), Utc(2035, 7, 1), 1), false,
         "20350601000000.crl"},
        {"published later, numbered higher, next update earlier", current,
         MakeCrl("ca1", Utc(2024, 7, 1), Utc(2030, 1, 1), 3), true, "20300101000000.crl"},
        {"published later, no number", current, MakeCrl("ca1", Utc(2024, 7, 1), Utc(2035, 7, 1), -1), true,
         "20350701000000.crl"},
        {"published later, a number one byte longer", MakeCrl("ca1", Utc(2024, 7, 1), Utc(2035, 7, 1), 255),
         MakeCrl("ca1", Utc(2024, 8, 1), Utc(2035, 8, 1), 256), true, "20350801000000.crl"},
        {"published later, a number one byte shorter", MakeCrl("ca1", Utc(2024, 7, 1), Utc(2035, 7, 1), 256),
         MakeCrl("ca1", Utc(2024, 8, 1), Utc(2035, 8, 1), 255), false, "20350701000000.crl"},
    };
    const std::string folder = "Test CA 1_" + OwnKeyId("ca1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a cache holding just its own list and a log without the refusals of
        // earlier cases, since the last check also expects the message to be absent.
        NewVerifier();
        ASSERT_TRUE(S()->InstallCertificateFile(Path("ca1.crt"), false));
        ASSERT_TRUE(S()->InstallCrlText(c.cached));
        EXPECT_EQ(S()->InstallCrlText(c.offered), c.installed);
        EXPECT_EQ(FilesBelow("CACHE/crl"), (std::vector<std::string>{folder + "/" + c.stays}));
        // Ties the log to the result: the refusal is logged when the list is not installed and is
        // missing when it is.
        EXPECT_EQ(LogText().find(W("Список отзывов сертификатов для [Test CA 1] не установлен")) != std::string::npos,
                  !c.installed);
    }
}

// A list copied into the cache by hand is a list the checker loads: an older
// one of its authority is not saved beside it, whatever the file names say.
TEST_F(FileStore, AListPlacedByHandKeepsOlderOnesOut) {
    // The name carries neither an authority nor a date, and the file lies outside an authority's
    // folder, so the store can learn its dates only from the content.
    const std::string hand = "CACHE/crl/from the authority.crl";
    TempFolder::WriteFile(fs::path(WorkDir()) / hand, testpki::Read("ca1_current.crl"));
    ASSERT_TRUE(S()->InstallCertificateFile(Path("ca1.crt"), false));
    // Published in March 2024 against June 2024 for the list placed by hand; the later next update
    // in 2036 does not help it.
    const std::string old = verifiertest::MakeCrl("ca1", testpki::Utc(2024, 3, 1), testpki::Utc(2036, 1, 1), -1);
    EXPECT_FALSE(S()->InstallCrlText(old));
    EXPECT_EQ(FilesBelow("CACHE/crl"), (std::vector<std::string>{"from the authority.crl"}));
    // Through the wizard's import as well.
    const std::string file = (fs::path(WorkDir()) / "old.crl").string();
    // Written beside CACHE and not into it, so the source file does not appear in the listing.
    TempFolder::WriteFile(file, old);
    V()->LoadStore();
    V()->ImportCrlFile(file);
    EXPECT_EQ(FilesBelow("CACHE/crl"), (std::vector<std::string>{"from the authority.crl"}));
}

TEST_F(FileStore, EmptyAndBrokenContent) {
    const std::string empty = tmp.Path() + "/empty.crl";
    std::ofstream(empty, std::ios::binary).flush();
    // An empty file is refused quietly with false, while empty text passed directly raises, as the
    // next two blocks show.
    EXPECT_FALSE(S()->InstallCrlFile(empty));
    try {
        S()->InstallCertificateText("", false);
        // Reached only when the call returns normally; without it a missing exception would let
        // the test pass.
        ADD_FAILURE() << "nothing raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), W("Certificate: передано пустое содержимое"));
    }
    try {
        S()->InstallCrlText("");
        ADD_FAILURE() << "nothing raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), W("CRL: передано пустое содержимое"));
    }
    try {
        S()->InstallCertificateFile(tmp.Path() + "/none.crt", false);
        ADD_FAILURE() << "nothing raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), W("Файл не найден: [") + tmp.Path() + "/none.crt]");
    }
}

TEST_F(FileStore, SavingErrorsAreLoggedAndRaisedWithTheirText) {
    // A file where the certificate folder should be: no folder can be made.
    fs::create_directories(WorkDir() + "CACHE");
    // An output stream does not create folders, so CACHE was made first. The plain files now
    // occupy the names that the store needs for its folders.
    std::ofstream(WorkDir() + "CACHE/crt", std::ios::binary) << "x";
    std::ofstream(WorkDir() + "CACHE/crl", std::ios::binary) << "x";
    const std::string certPrefix = W("Ошибка при импорте сертификата [Test CA 1]: [");
    const std::string crlPrefix = W("Ошибка при импорте CRL [Test CA 1]: [");
    try {
        S()->InstallCertificateFile(Path("ca1.crt"), false);
        ADD_FAILURE() << "nothing raised";
    } catch (const Exception& e) {
        // Only the beginning is compared, since the text inside the brackets describes the
        // underlying failure.
        EXPECT_EQ(e.Message().rfind(certPrefix, 0), 0u) << U(e.Message());
    }
    try {
        S()->InstallCrlFile(Path("ca1_current.crl"));
        ADD_FAILURE() << "nothing raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message().rfind(crlPrefix, 0), 0u) << U(e.Message());
    }
    const std::string log = LogText();
    // The same prefixes must be in the log as well: a saving error is both written down and passed
    // on to the caller.
    EXPECT_NE(log.find(certPrefix), std::string::npos);
    EXPECT_NE(log.find(crlPrefix), std::string::npos);
}

}  // namespace
