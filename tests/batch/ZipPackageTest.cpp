// ".zip" packages: unpacked into a folder of their own below the temporary
// folder, checked, and cleaned away; unsafe archives unpack nothing.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "BatchTestUtil.h"
#include "FileSizeLimit.h"
#include "TestUtil.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "engine/check/CheckResultEnum.h"

namespace fs = std::filesystem;

namespace {

class ZipPackage : public BatchTest {};

TEST_F(ZipPackage, Outcomes) {
    struct Case {
        const char* zip;
        uint8_t code;
        int16_t code2;
        std::string diagnostic;
        std::vector<std::string> messages;  // additional messages (starts)
        bool protocol;
    };
    const Case cases[] = {
        {"decl_good.zip", 11, 101, "", {}, true},
        {"two_receipts.zip", 33, 302, "", {}, true},
        {"one_receipt.zip", 33, 406, "Главный файл набора не найден", {"Главный файл набора не найден"}, true},
        {"no_package.zip", 33, 415, "Главный файл набора, а также квитанция не найдены",
         {"Главный файл набора, а также квитанция не найдены"}, true},
        {"not_zip.zip", 33, 416, "Не удалось распаковать архив",
         {"При распаковке документа: Файл не является zip-архивом", "Не удалось распаковать архив"}, false},
        // An entry "../escaped.txt" would land beside the unpack folder.
        {"evil.zip", 33, 416, "Не удалось распаковать архив",
         {"При распаковке документа: ", "Не удалось распаковать архив"}, false},
    };
    auto doc = MakeDoc();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zip);
        const std::string zip = CopyPackage(std::string("zip/") + c.zip, c.zip);
        CCheckResult* record = CheckFile(*doc, zip);
        EXPECT_EQ(record->GetResultCode(), c.code);
        EXPECT_EQ(record->GetResultCode2(), c.code2) << U(record->Diag().GetMessage());
        EXPECT_EQ(U(record->Diag().GetMessage()).rfind(c.diagnostic, 0), 0u) << U(record->Diag().GetMessage());
        ASSERT_EQ(record->Base().Messages().Count(), int32_t(c.messages.size()));
        for (size_t i = 0; i < c.messages.size(); ++i)
            EXPECT_EQ(U(record->Base().Messages().GetString(int32_t(i))).rfind(c.messages[i], 0), 0u)
                << U(record->Base().Messages().GetString(int32_t(i)));
        EXPECT_EQ(IsFile(record->GetProtocolFileName()), c.protocol);
        if (c.protocol) {
            EXPECT_EQ(record->GetProtocolFileName(), In(std::string(c.zip).substr(0, std::strlen(c.zip) - 4) + "_prot.txt"));
        }
        // Nothing of the package stays in the temporary folder, and nothing got out of it.
        EXPECT_EQ(Tree(config->TempDir), std::vector<std::string>{});
        for (const auto& name : Tree(tmp.Path())) EXPECT_EQ(name.find("escaped"), std::string::npos) << name;
    }
}

// An archive whose files all lie in a subfolder holds no file at its top level,
// where the package is looked for: not a package at all.
TEST_F(ZipPackage, NoFileAtTheTopLevel) {
    const std::string zip = In("nested.zip");
    const std::string main = FileBytes(CopyPackage("decl_good", "nested") + "/" + kGoodId + ".xml");
    int code = 0;
    zip_t* archive = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr) << code;
    ASSERT_GE(zip_dir_add(archive, "sub", ZIP_FL_ENC_UTF_8), 0);
    zip_source_t* source = zip_source_buffer(archive, main.data(), main.size(), 0);
    ASSERT_NE(source, nullptr);
    ASSERT_GE(zip_file_add(archive, (std::string("sub/") + kGoodId + ".xml").c_str(), source, ZIP_FL_ENC_UTF_8), 0);
    ASSERT_EQ(zip_close(archive), 0);

    auto doc = MakeDoc();
    CCheckResult* record = CheckFile(*doc, zip);
    EXPECT_EQ(record->GetResultCode(), 33);
    EXPECT_EQ(record->GetResultCode2(), 416);
    EXPECT_EQ(U(record->Diag().GetMessage()), "Неверный формат файла");
    ASSERT_EQ(record->Base().Messages().Count(), 1);
    EXPECT_EQ(U(record->Base().Messages().GetString(0)), "Неверный формат файла");
    EXPECT_TRUE(IsFile(In("nested_prot.txt")));
    EXPECT_EQ(Tree(config->TempDir), std::vector<std::string>{});
}

// A temporary folder that cannot take the package (a full disk, here a file
// size limit) is the checker's failure with what failed, never an archive "of
// unknown format": neither when the package's copy fails nor when a file
// unpacked from it does.
TEST_F(ZipPackage, AFullTemporaryFolderIsTheCheckersFailure) {
    constexpr rlim_t kLimit = 64 * 1024;
    struct Case {
        const char* name;
        bool storedNoise;  // a large incompressible entry (the archive itself is large)
        const char* what;  // the start of the diagnostic message
    };
    const Case cases[] = {
        {.name = "copy of the package", .storedNoise = true, .what = "Не удалось скопировать архив во временную папку ["},
        {.name = "file unpacked from it", .storedNoise = false, .what = "Не удалось записать файл ["},
    };
    const std::string main = FileBytes(CopyPackage("decl_good", "padded") + "/" + kGoodId + ".xml");
    auto doc = MakeDoc();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string pad(4 * kLimit, '\0');
        if (c.storedNoise) {
            std::mt19937 random(7);
            for (char& ch : pad) ch = char(random());
        }
        const std::string zip = In(std::string(c.storedNoise ? "stored" : "deflated") + ".zip");
        int code = 0;
        zip_t* archive = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        ASSERT_NE(archive, nullptr) << code;
        zip_source_t* mainSource = zip_source_buffer(archive, main.data(), main.size(), 0);
        ASSERT_GE(zip_file_add(archive, (std::string(kGoodId) + ".xml").c_str(), mainSource, ZIP_FL_ENC_UTF_8), 0);
        zip_source_t* padSource = zip_source_buffer(archive, pad.data(), pad.size(), 0);
        const zip_int64_t padIndex = zip_file_add(archive, "pad.bin", padSource, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(padIndex, 0);
        if (c.storedNoise) {
            ASSERT_EQ(zip_set_file_compression(archive, zip_uint64_t(padIndex), ZIP_CM_STORE, 0), 0);
        }
        ASSERT_EQ(zip_close(archive), 0);
        ASSERT_EQ(std::filesystem::file_size(zip) > kLimit, c.storedNoise);

        CCheckResult* record = nullptr;
        {
            FileSizeLimit limit(kLimit);
            record = CheckFile(*doc, zip);
        }
        EXPECT_EQ(record->GetResultCode(), 33);
        EXPECT_EQ(record->GetResultCode2(), 302);
        const std::string diagnostic = U(record->Diag().GetMessage());
        EXPECT_EQ(diagnostic.rfind(c.what, 0), 0u) << diagnostic;
        EXPECT_NE(diagnostic.find("File too large"), std::string::npos) << diagnostic;
        ASSERT_GE(record->Base().Messages().Count(), 1);
        const std::string message = U(record->Base().Messages().GetString(0));
        EXPECT_EQ(message.rfind(std::string("При распаковке документа: ") + c.what, 0), 0u) << message;
        const std::string what = message.substr(message.find(": ") + 2);
        EXPECT_EQ(diagnostic.rfind(what, 0), 0u) << diagnostic;
        // The console's second line: the checker's failure with that text.
        const std::string shown = U(CCheckResultEnumTool2::GetExtText(record->GetResultCode2(), &record->TemplateArgs()));
        EXPECT_NE(shown.find("«" + what + "»"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("неизвестный формат"), std::string::npos) << shown;
        EXPECT_EQ(Tree(config->TempDir), std::vector<std::string>{});
    }
}

TEST_F(ZipPackage, AuthenticPackageRecord) {
    auto doc = MakeDoc();
    const std::string zip = CopyPackage("zip/decl_good.zip", "sub/decl_good.zip");
    CCheckResult* record = CheckFile(*doc, zip);
    ASSERT_EQ(record->GetResultCode2(), 101);
    EXPECT_EQ(record->Base().GetTitle(), std::string(kGoodId) + ".xml");
    EXPECT_EQ(record->GetSourcePath(), zip);
    // The package's own path stands for its files.
    ASSERT_EQ(record->Files().Count(), 2);
    EXPECT_EQ(record->Files().GetString(0), zip);
    EXPECT_EQ(record->Files().GetString(1), In("sub/decl_good_prot.txt"));
    EXPECT_NE(U(FileBytes(In("sub/decl_good_prot.txt"))).find("КОДВОЗВРАТА: 101"), std::string::npos);
    EXPECT_EQ(Tree(In("sub")), (std::vector<std::string>{"decl_good.zip", "decl_good_prot.txt"}));
}

}  // namespace
