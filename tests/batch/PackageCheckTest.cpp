// The check of one package, end to end over the test PKI's signed packages
// (real signatures), and with scripted signature outcomes where a case needs
// an outcome no real package gives.
#include <gtest/gtest.h>

#include <filesystem>

#include "BatchTestUtil.h"
#include "FileSizeLimit.h"
#include "TestUtil.h"
#include "crypt_platform/TestPki.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "engine/check/CheckResultEnum.h"

namespace fs = std::filesystem;

namespace {

// Each package is copied into a folder named after itself, so a test that uses the same package
// again removes that folder first; otherwise files from the earlier check, such as its protocol,
// would still lie there.
class PackageCheck : public BatchTest {
protected:
    std::string Copy(const std::string& package, const std::string& id) {
        return CopyPackage(package, package) + "/" + id + ".xml";
    }
    // Decodes the 1251 protocol for comparison with UTF-8 literals. A missing file reads as empty
    // text, so a search for the result code in it fails.
    static std::string Protocol(const CCheckResult& record) { return U(FileBytes(record.GetProtocolFileName())); }
    static std::string Date(const RecordDate& d) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d", d.year, d.month, d.day, d.hour, d.minute);
        return buffer;
    }
};

// Runs each package with its real signatures and compares both result codes and the order of the
// signature checks. In a declaration kind 0 is the taxpayer's signature, 1 the authority's on the
// document and 2 the one on the receipt; an answer gets kind 2 alone.
TEST_F(PackageCheck, RealPackages) {
    // The defaults let a case name only the fields that matter to it; an omitted clientSign stays
    // false.
    struct Case {
        const char* name = "";
        const char* package = "";     // test PKI package folder
        const char* id = "";          // its main document's name
        bool clientSign = false;      // CheckClientSign
        int16_t code2 = 0;            // expected result codes
        uint8_t code = 0;
        std::vector<uint8_t> kinds = {};  // signature checks in order
    };
    // A failed taxpayer check ends the package, while a failed check on the document does not keep
    // the receipt's from running. So decl_changed gives 206 after kind 0 alone when
    // CheckClientSign is on, but 204 after kinds 1 and 2 when it is off.
    const Case cases[] = {
        {.name = "authentic, taxpayer not checked",
         .package = "decl_good",
         .id = kGoodId,
         .code2 = 101,
         .code = 11,
         .kinds = {1, 2}},
        {.name = "authentic, taxpayer checked",
         .package = "decl_good",
         .id = kGoodId,
         .clientSign = true,
         .code2 = 102,
         .code = 11,
         .kinds = {0, 1, 2}},
        {.name = "answer", .package = "answer_good", .id = kAnswerId, .code2 = 101, .code = 11, .kinds = {2}},
        {.name = "answer, CheckClientSign on",
         .package = "answer_good",
         .id = kAnswerId,
         .clientSign = true,
         .code2 = 101,
         .code = 11,
         .kinds = {2}},
        {.name = "other signer named, names not compared",
         .package = "decl_other_signer",
         .id = kOtherSignerId,
         .code2 = 101,
         .code = 11,
         .kinds = {1, 2}},
        {.name = "other signer named",
         .package = "decl_other_signer",
         .id = kOtherSignerId,
         .clientSign = true,
         .code2 = 203,
         .code = 33,
         .kinds = {0}},
        {.name = "changed after signing (authority)",
         .package = "decl_changed",
         .id = kChangedId,
         .code2 = 204,
         .code = 22,
         .kinds = {1, 2}},
        {.name = "changed after signing (taxpayer)",
         .package = "decl_changed",
         .id = kChangedId,
         .clientSign = true,
         .code2 = 206,
         .code = 22,
         .kinds = {0}},
        {.name = "authority's signer revoked",
         .package = "decl_revoked_authority",
         .id = kRevokedId,
         .code2 = 201,
         .code = 21,
         .kinds = {1, 2}},
        {.name = "no receipt",
         .package = "decl_no_receipt",
         .id = kNoReceiptId,
         .code2 = 403,
         .code = 36,
         .kinds = {}},
    };
    auto doc = MakeDoc();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The document was made over this same configuration object, so the switch applies to the
        // next check without making a new document.
        config->CheckClientSign = c.clientSign;
        // The list grows over the document's whole life and would otherwise still hold the
        // previous case's calls.
        doc->kinds.clear();
        const std::string main = Copy(c.package, c.id);
        CCheckResult* record = CheckFile(*doc, main);
        EXPECT_EQ(record->GetResultCode2(), c.code2) << U(record->Diag().GetMessage());
        EXPECT_EQ(record->GetResultCode(), c.code);
        EXPECT_EQ(doc->kinds, c.kinds);
        // State 1 belongs to a package stopped before its first signature check, here the one
        // without a receipt; the packages that reach a signature end with 3, whether it passes or
        // not.
        EXPECT_EQ(record->GetInputControlState(), c.kinds.empty() ? 1 : 3);
        EXPECT_EQ(record->Base().GetTitle(), std::string(c.id) + ".xml");
        // The text protocol is written beside the document and carries the result.
        EXPECT_NE(Protocol(*record).find("КОДВОЗВРАТА: " + std::to_string(c.code2)), std::string::npos);
        // The five package files and the protocol.
        ASSERT_EQ(record->Files().Count(), 6);
        // The main document comes first, the receipt's signature is the last package file at index
        // 4, and the protocol follows at 5. The count asserted above keeps these indices in range.
        EXPECT_EQ(record->Files().GetString(0), main);
        EXPECT_EQ(record->Files().GetString(4), main + ".KV.p7s");
        EXPECT_EQ(record->Files().GetString(5), record->GetProtocolFileName());
        fs::remove_all(In(c.package));
    }
}

TEST_F(PackageCheck, AuthenticDeclarationRecord) {
    // With the taxpayer's signature checked too, success is 102 instead of 101.
    config->CheckClientSign = true;
    auto doc = MakeDoc();
    const std::string main = Copy("decl_good", kGoodId);
    CCheckResult* record = CheckFile(*doc, main);
    // Stops here on another code, because the fields below are expected only of a package that
    // passed.
    ASSERT_EQ(record->GetResultCode2(), 102);
    EXPECT_EQ(record->GetMainResult(), 1);
    EXPECT_EQ(record->GetMainResult2(), 1);
    EXPECT_EQ(U(record->Info().Name), "ООО \"Тест\"");
    EXPECT_EQ(record->Info().Inn, "7701234567");
    EXPECT_EQ(record->Info().Kpp, "770101001");
    EXPECT_EQ(record->Info().Knd, "1151001");
    EXPECT_EQ(record->Info().Year, "2024");
    EXPECT_EQ(record->Info().Period, "21");
    EXPECT_EQ(U(record->Info().SignerName), "Иванов Иван Иванович");
    EXPECT_EQ(U(record->Info().CertSignerName), "Иванов Иван Иванович");
    EXPECT_EQ(Date(record->Base().SignDate), "2024-05-10 10:15");
    EXPECT_EQ(Date(record->Base().AcceptDate), "2024-05-13 00:00");
    // 64 characters are 32 bytes in hexadecimal; the next check admits upper-case digits only.
    EXPECT_EQ(record->GetHash().size(), 64u);
    EXPECT_EQ(record->GetHash().find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_FALSE(record->Signature().Content.empty());
    EXPECT_NE(U(record->Signature().SignerDN).find("Test List Signer"), std::string::npos);

    // Another content gives another hash.
    CCheckResult* changed = CheckFile(*doc, Copy("decl_changed", kChangedId));
    // The length is checked as well, since an empty hash would also differ from the first one.
    EXPECT_EQ(changed->GetHash().size(), 64u);
    EXPECT_NE(changed->GetHash(), record->GetHash());
}

// A text protocol the input folder cannot take is reported with what failed
// and leaves no empty or cut file behind; the record's result stands.
TEST_F(PackageCheck, AProtocolThatCannotBeWrittenLeavesNoFile) {
    // The package is copied before the size limit is set up, so its own files arrive whole and
    // only what the check writes can hit the limit.
    auto doc = MakeDoc();
    std::string reported;
    const std::string main = Copy("decl_good", kGoodId);
    CCheckResult* record = nullptr;
    {
        FileSizeLimit limit(256);  // less than any protocol
        // The record is built by hand and not through CheckFile, because the error handler has to
        // be attached before CheckOne runs.
        records.push_back(std::make_unique<CCheckResult>(main, config->GetReportLevel(), std::string()));
        record = records.back().get();
        record->OnError = [&](const Exception& e, CBaseClass*) { reported = U(e.Message()); };
        doc->CheckOne(record);
    }
    // The signatures were judged before the protocol failed, so the code is still that of an
    // authentic package.
    EXPECT_EQ(record->GetResultCode2(), 101);
    EXPECT_FALSE(fs::exists(record->GetProtocolFileName())) << record->GetProtocolFileName();
    // If the handler were never called, the text would be empty and this check would fail.
    EXPECT_EQ(reported.rfind("Формирование протокола: [", 0), 0u) << reported;
    // This is the system's text for a write beyond the file size limit, so the message carries the
    // cause and not just the step that failed.
    EXPECT_NE(reported.find("File too large"), std::string::npos) << reported;
}

// Removes one or two files from a complete package and expects the check of its contents to stop
// before any signature is looked at, with a protocol still written.
TEST_F(PackageCheck, MissingFiles) {
    struct Case {
        const char* name;
        std::vector<std::string> removed;  // suffixes after "<id>.xml"
        uint8_t code;
        int16_t code2;
    };
    // Result code 37 stands for either missing authority signature, and only code 2 tells them
    // apart: 408 for the document's, 403 for the receipt's. When both are gone, the receipt's 403
    // is the one reported.
    const Case cases[] = {
        {"taxpayer's signature", {".p7s"}, 33, 409},
        {"authority's signature", {".LURN.p7s"}, 37, 408},
        {"receipt", {".KV.xml"}, 36, 401},
        {"receipt's signature", {".KV.p7s"}, 37, 403},
        {"authority's and receipt's signatures", {".LURN.p7s", ".KV.p7s"}, 37, 403},
    };
    auto doc = MakeDoc();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc->kinds.clear();
        const std::string main = Copy("decl_good", kGoodId);
        // The main path already ends in ".xml", so the suffix is simply appended, as in
        // "<id>.xml.KV.p7s".
        for (const auto& suffix : c.removed) fs::remove(main + suffix);
        CCheckResult* record = CheckFile(*doc, main);
        EXPECT_EQ(record->GetResultCode(), c.code);
        EXPECT_EQ(record->GetResultCode2(), c.code2);
        EXPECT_EQ(record->GetInputControlState(), 1);
        EXPECT_TRUE(doc->kinds.empty());
        EXPECT_EQ(U(record->Diag().GetMessage()).rfind("Ошибка проверки состава комплекта", 0), 0u);
        EXPECT_NE(Protocol(*record).find("КОДВОЗВРАТА: " + std::to_string(c.code2)), std::string::npos);
        // Still six although files were removed: the list names the package's expected files,
        // present or not, plus the protocol.
        EXPECT_EQ(record->Files().Count(), 6);
        fs::remove_all(In("decl_good"));
    }

    // An answer without the authority's signature ends with the same pair of codes as a
    // declaration, 37 and 408.
    const std::string answer = Copy("answer_good", kAnswerId);
    fs::remove(answer + ".LURN.p7s");
    CCheckResult* record = CheckFile(*doc, answer);
    EXPECT_EQ(record->GetResultCode(), 37);
    EXPECT_EQ(record->GetResultCode2(), 408);
}

// Documents that do not match their names or receipts stop before any signature.
TEST_F(PackageCheck, ContentMismatches) {
    struct Case {
        const char* name;
        // Returns a path because a case may rename the package, after which the original main name
        // no longer exists.
        std::function<std::string(const std::string& main)> prepare;  // returns the file to check
        int16_t code2;
        uint8_t code;
        std::string message;      // the first additional message, or its start
        std::string diagnostic;   // the diagnostic message, or its start
    };
    const std::string id = kGoodId;
    // Replaces the first match only, converting both texts to 1251 to match the bytes on disk.
    // When the text is absent the expectation fails here and the file keeps its content, so a
    // changed fixture shows up as such and not just as a wrong result code.
    auto replaceIn = [](const std::string& path, const std::string& from, const std::string& to) {
        std::string bytes = FileBytes(path);
        const size_t at = bytes.find(W(from.c_str()));
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) bytes.replace(at, W(from.c_str()).size(), W(to.c_str()));
        WriteBytes(path, bytes);
    };
    const Case cases[] = {
        {"receipt names another file",
         [&](const std::string& main) {
             // Cutting the last four characters turns an id ending in "A1B2" into one ending in
             // "A1B9", so the receipt differs from the file name in its last part alone.
             replaceIn(main + ".KV.xml", "ИмяОбрабФайла=\"" + id + "\"", "ИмяОбрабФайла=\"" + id.substr(0, id.size() - 4) + "A1B9\"");
             return main;
         },
         209, 0,
         "Имя файла из квитанции [" + id.substr(0, id.size() - 4) + "A1B9] не соответствует представленному файлу декларации [" +
             id + "]",
         "Имя файла из квитанции [" + id.substr(0, id.size() - 4) + "A1B9]"},
        {"receipt with a submission date of two parts",
         [&](const std::string& main) {
             // "10.05" has no year, so the date cannot be split into day, month and year, which
             // gives 402.
             replaceIn(main + ".KV.xml", "ДатаПредст=\"10.05.2024\"", "ДатаПредст=\"10.05\"");
             return main;
         },
         402, 0, "Ошибка при выделении даты из квитанции: ", "Ошибка при выделении даты из квитанции: "},
        {"unreadable declaration",
         [&](const std::string& main) {
             WriteBytes(main, "not a declaration");
             return main;
         },
         407, 33, "При проверке декларации: ", "Ошибка проверки содержимого декларации"},
        {"file identifier of another file",
         [&](const std::string& main) {
             const std::string other = In("decl_good/NO_NDS_OTHER.xml");
             // All five files move together. Were one left behind, the package would count as
             // incomplete and the check would end before comparing the name with the identifier
             // inside the declaration.
             for (const char* suffix : {"", ".p7s", ".LURN.p7s", ".KV.xml", ".KV.p7s"})
                 fs::rename(main + suffix, other + suffix);
             return other;
         },
         209, 33, "Несоответствие имени файла (NO_NDS_OTHER) и идентификатора файла из декларации (" + id + ")",
         "Ошибка проверки содержимого декларации"},
    };
    auto doc = MakeDoc();
    // Outcome 15 would let every signature pass, so a mismatch that went unnoticed could not be
    // hidden by a signature failure; the call itself would also show in kinds.
    doc->script = [](uint8_t, CCheckResult*) { return 15; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc->kinds.clear();
        const std::string file = c.prepare(Copy("decl_good", kGoodId));
        CCheckResult* record = CheckFile(*doc, file);
        EXPECT_EQ(record->GetResultCode2(), c.code2);
        // Mismatches found through the receipt leave this code at 0, while failures in the
        // declaration's own content set 33.
        EXPECT_EQ(record->GetResultCode(), c.code);
        EXPECT_TRUE(doc->kinds.empty());
        // Guards the access to message 0 below, which needs at least one entry.
        ASSERT_GE(record->Base().Messages().Count(), 1);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; the tail of some messages is left open.
        EXPECT_EQ(U(record->Base().Messages().GetString(0)).rfind(c.message, 0), 0u)
            << U(record->Base().Messages().GetString(0));
        EXPECT_EQ(U(record->Diag().GetMessage()).rfind(c.diagnostic, 0), 0u) << U(record->Diag().GetMessage());
        EXPECT_NE(Protocol(*record).find("КОДВОЗВРАТА: " + std::to_string(c.code2)), std::string::npos);
        fs::remove_all(In("decl_good"));
    }
}

// The script stands in for the verifier: it returns the outcome that is later folded into code 2,
// and may set the record's result code itself, as a real check would.
TEST_F(PackageCheck, ScriptedOutcomes) {
    struct Case {
        const char* name;
        bool clientSign;
        std::function<int32_t(uint8_t, CCheckResult*)> script;
        std::vector<uint8_t> kinds;
        int16_t code2;
        uint8_t code;
    };
    const Case cases[] = {
        {"taxpayer's certificate outside the trusted authorities", true,
         [](uint8_t kind, CCheckResult* r) {
             // Outcome 13 for the taxpayer's signature becomes 210 and ends the check, so the 15
             // for the other kinds is not reached.
             r->SetResultCode(33);
             return kind == 0 ? 13 : 15;
         },
         {0}, 210, 33},
        // The verifier ends the document's check with an internal error (33),
        // then the receipt's check passes and sets 11: not authentic.
        {"internal error on the document, receipt passes", false,
         [](uint8_t kind, CCheckResult* r) {
             // Kind 1 runs first and sets 33, then kind 2 sets 11. Outcome 0 on the document
             // changes nothing, so the 302 that CheckFile put there stays, and the final result
             // code must be 33 again.
             r->SetResultCode(kind == 1 ? 33 : 11);
             return kind == 1 ? 0 : 15;
         },
         {1, 2}, 302, 33},
        {"inspection list", false, [](uint8_t, CCheckResult*) { return 16; }, {1, 2}, 103, 11},
        {"inspection list, taxpayer trusted", true,
         [](uint8_t kind, CCheckResult* r) {
             // The scripted check has to supply the certificate's name, which here equals the
             // signer named in the declaration. With CheckClientSign on the two are compared, and
             // a difference gives 203, as for decl_other_signer.
             if (kind == 0) r->Info().CertSignerName = W("Иванов Иван Иванович");
             return kind == 0 ? 14 : 16;
         },
         {0, 1, 2}, 104, 11},
    };
    auto doc = MakeDoc();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        config->CheckClientSign = c.clientSign;
        doc->kinds.clear();
        doc->script = c.script;
        CCheckResult* record = CheckFile(*doc, Copy("decl_good", kGoodId));
        EXPECT_EQ(doc->kinds, c.kinds);
        EXPECT_EQ(record->GetResultCode2(), c.code2);
        EXPECT_EQ(record->GetResultCode(), c.code);
        EXPECT_NE(Protocol(*record).find("КОДВОЗВРАТА: " + std::to_string(c.code2)), std::string::npos);
        fs::remove_all(In("decl_good"));
    }
}

TEST_F(PackageCheck, ForgedAuthorityNeverPassesAndTheGenuineStillDoes) {
    // The authority's signatures made below a "Test CA 1" ([CertLurn] 0100) of
    // the sender's own, whose chain is two keys certifying each other, all in
    // the cache with their lists. Then the genuine package in the same work
    // folder, on a verifier that reloads that cache.
    const fs::path cache = fs::path(config->WorkDir) / "CACHE";
    // SetUp has already put the genuine certificates and lists in this folder, and these join them
    // under their bare file names. They must be there before MakeDoc, which loads the store from
    // the cache.
    for (const char* name : {"forged/evil_ca1.crt", "forged/cyc_root_a.crt", "forged/cyc_b.crt",
                             "forged/evil_ca1.crl", "forged/evil_root.crl", "forged/evil_b.crl"})
        fs::copy_file(testpki::Path(name), cache / fs::path(name).filename());
    const fs::path forged = In("decl_forged");
    fs::create_directories(forged);
    // Copied by hand because CopyPackage looks only below the test PKI's own "packages" folder,
    // and this package lies under "forged".
    fs::copy(testpki::Path("forged/packages/decl_forged"), forged, fs::copy_options::recursive);
    for (bool clientSign : {false, true}) {
        SCOPED_TRACE(clientSign ? "CheckClientSign on" : "CheckClientSign off");
        config->CheckClientSign = clientSign;
        auto doc = MakeDoc();
        // The forged main document bears the same name as the genuine one and lies in another
        // folder, so the name cannot tell the two apart.
        CCheckResult* record = CheckFile(*doc, (forged / (std::string(kGoodId) + ".xml")).string());
        EXPECT_NE(record->GetMainResult2(), 1) << U(record->Diag().GetMessage());
        EXPECT_NE(record->GetResultCode2(), 101);
        // With the taxpayer's signature checked first, the run may end on another message, so the
        // chain error is required only when that check is off.
        if (!clientSign) {
            EXPECT_EQ(U(record->Diag().GetMessage()).rfind("Не удалось построить цепочку для сертификата [", 0), 0u)
                << U(record->Diag().GetMessage());
        }

        // A second document loads the store afresh, with the forged certificates still in the
        // cache, so the genuine chain has to be found among them.
        auto again = MakeDoc();
        CCheckResult* genuine = CheckFile(*again, Copy("decl_good", kGoodId));
        EXPECT_EQ(genuine->GetResultCode2(), clientSign ? 102 : 101) << U(genuine->Diag().GetMessage());
        fs::remove_all(In("decl_good"));
    }
}

TEST_F(PackageCheck, OversizedSignaturesAndReceiptsAreRefusedUnread) {
    // A detached signature or a receipt is a few kilobytes. A file of 5 MB (sparse,
    // so nothing is really written) is refused by its size before it is read.
    struct Case {
        const char* name = "";
        const char* suffix = "";  // after "<id>.xml"
        bool clientSign = false;
        int16_t code2 = 0;
    };
    // Only the taxpayer's case turns CheckClientSign on, since that signature is not checked
    // without it. Each file has its own code 2, which shows that the right one was refused.
    const Case cases[] = {
        {.name = "authority's signature", .suffix = ".LURN.p7s", .code2 = r2AuthoritySignatureUnreadable},
        {.name = "signature on the receipt", .suffix = ".KV.p7s", .code2 = r2ReceiptSignatureUnreadable},
        {.name = "taxpayer's signature", .suffix = ".p7s", .clientSign = true, .code2 = r2PayerSignatureUnreadable},
        {.name = "receipt", .suffix = ".KV.xml", .code2 = r2ReceiptUnreadable},
    };
    auto doc = MakeDoc();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        config->CheckClientSign = c.clientSign;
        const std::string main = Copy("decl_good", kGoodId);
        const std::string big = main + c.suffix;
        // Emptying the file first drops its real content, so growing it leaves nothing but a hole
        // that reads as zeros.
        fs::resize_file(big, 0);
        // 5 << 20 is 5242880 bytes, the size quoted in the expected message and 1048576 above the
        // limit of 4194304.
        fs::resize_file(big, uint64_t(5) << 20);
        CCheckResult* record = CheckFile(*doc, main);
        EXPECT_EQ(record->GetResultCode2(), c.code2) << U(record->Diag().GetMessage());
        EXPECT_NE(U(record->Diag().GetMessage()).find("слишком велик: 5242880 байт, допустимо не более 4194304 байт"),
                  std::string::npos)
            << U(record->Diag().GetMessage());
        fs::remove_all(In("decl_good"));
    }
}

}  // namespace
