/*
 * Builds the sandbox for the batch tests and drives single packages through it. SetUp prepares the
 * configuration and fills the cache folder, which has to happen before MakeDoc, since that loads
 * the store from this cache. CheckFile then takes such a document and one copied package and hands
 * back the finished record, while the file helpers let a test inspect or alter what lies on disk.
 */
#include "BatchTestUtil.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Velt.Sys/QRBAppConfig.h"
#include "crypt_platform/TestPki.h"
#include "engine/crypt/QRBCryptManager3Doc.h"

namespace fs = std::filesystem;

// Constants at namespace scope have internal linkage unless declared extern first, so these
// definitions rely on the header being included above.
const char* const kGoodId = "NO_NDS_7701_7701_7701234567770101001_20240510_A1B2";
const char* const kOtherSignerId = "NO_NDS_7701_7701_7701234567770101001_20240510_A1B3";
const char* const kChangedId = "NO_NDS_7701_7701_7701234567770101001_20240510_A1B4";
const char* const kRevokedId = "NO_NDS_7701_7701_7701234567770101001_20240510_A1B5";
const char* const kNoReceiptId = "NO_NDS_7701_7701_7701234567770101001_20240510_A1B6";
const char* const kAnswerId = "IU_SPKR_7701_7701_7701234567770101001_20240514_5E6F";

int32_t ScriptedDoc::CheckSignature(uint8_t kind, CCheckResult* record, const RecordDate& start,
                                    const RecordDate& end, const std::string& signatureFile,
                                    const std::string& signedFile) {
    // Recorded before the script runs, so a call whose script throws is still listed.
    kinds.push_back(kind);
    if (script) return script(kind, record);
    return CMainQRBActorDoc::CheckSignature(kind, record, start, end, signatureFile, signedFile);
}

void BatchTest::SetUp() {
    ConfigTest::SetUp();
    config = Make();
    config->WorkDir = tmp.Path() + "/work/";
    config->StandAloneOperation = true;
    config->ProcessUnzipped = true;
    config->CheckClientSign = false;
    config->ReportLevel = 3;
    config->LurnRoots.Clear();
    config->LurnRoots.AddValue("0100", Variant(std::string("Test CA 1")));
    config->KorvelRoots.Clear();
    config->KorvelRoots.AddValue("01", Variant(std::string("Test Root A")));
    config->LurnSpecRoots.Clear();
    const fs::path cache = fs::path(config->WorkDir) / "CACHE";
    fs::create_directories(cache);
    for (const char* name : {"root_a.crt", "ca1.crt", "root_a.crl", "ca1_current.crl"})
        fs::copy_file(testpki::Path(name), cache / name);
    fs::create_directories(In(""));
}

DocPtr<ScriptedDoc> BatchTest::MakeDoc() {
    DocPtr<ScriptedDoc> doc(new ScriptedDoc(config.get()));
    EXPECT_TRUE(doc->OpenDocument(0));
    doc->Verifier()->LoadStore();
    return doc;
}

std::string BatchTest::CopyPackage(const std::string& name, const std::string& target) {
    const fs::path from = testpki::Path("packages/" + name);
    const fs::path to = In(target);
    // Only the parent is created: a package that is a single file, such as a zip, then lands at
    // the target name itself and not inside a folder of that name.
    fs::create_directories(to.parent_path());
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return to.string();
}

CCheckResult* BatchTest::CheckFile(ScriptedDoc& doc, const std::string& path) {
    // The fixture owns the record through a unique_ptr, so the returned pointer stays valid while
    // later checks make the vector grow.
    records.push_back(std::make_unique<CCheckResult>(path, config->GetReportLevel(), std::string()));
    CCheckResult* record = records.back().get();
    record->SetTemplateArg(10, "-1");
    record->SetTemplateArg(11, W("Неизвестная ошибка"));
    // 302 is the code of a check still open; it remains when no later step sets another.
    record->SetResultCode2(302);
    doc.CheckOne(record);
    return record;
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsFile(const std::string& path) { return fs::is_regular_file(path); }

void WriteBytes(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> Tree(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code a missing folder gives an empty list instead of an exception, and a
    // failed step ends the walk with the names found so far.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        names.push_back(fs::relative(it->path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}
