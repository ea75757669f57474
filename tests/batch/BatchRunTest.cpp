// The batch check: selection, candidate collection, the run loop with its
// progress and missing-certificates question, and the result range.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "BatchTestUtil.h"
#include "TestUtil.h"
#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "engine/check/CheckResultEnum.h"
#include "engine/crypt/CryptObjects.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "platform/win/Exception.h"

namespace fs = std::filesystem;

namespace {

class BatchRun : public BatchTest {
protected:
    template <class F>
    static std::string ErrorOf(F call) {
        try {
            call();
        } catch (const platform::Exception& e) {
            return U(e.Message());
        }
        return "<no error>";
    }
    // Source path -> record of every result.
    static std::map<std::string, CCheckResult*> BySource(CMainQRBActorDoc& doc) {
        std::map<std::string, CCheckResult*> m;
        for (int32_t i = 0; i < doc.ResultCount(); ++i) m[doc.GetResult(i)->GetSourcePath()] = doc.GetResult(i);
        return m;
    }
};

TEST_F(BatchRun, SelectionErrors) {
    auto doc = MakeDoc();
    const std::string file = CopyPackage("decl_good", "sel") + "/" + kGoodId + ".xml";
    EXPECT_EQ(ErrorOf([&] { doc->AddFile(""); }), "Передан пустой аргумент: filename");
    EXPECT_EQ(ErrorOf([&] { doc->AddFile(In("sel")); }), "Файл не существует: [" + In("sel") + "]");
    EXPECT_EQ(ErrorOf([&] { doc->AddFile(In("missing.xml")); }), "Файл не существует: [" + In("missing.xml") + "]");
    EXPECT_EQ(ErrorOf([&] { doc->AddFolder(""); }), "Передан пустой аргумент: directory");
    EXPECT_EQ(ErrorOf([&] { doc->AddFolder(file); }), "Каталог не существует: [" + file + "]");
    EXPECT_EQ(doc->SelectedFiles().Count(), 0);
    EXPECT_EQ(doc->SelectedFolders().Count(), 0);

    // An empty folder gives no candidate.
    fs::create_directories(In("empty"));
    doc->AddFolder(In("empty"));
    EXPECT_EQ(ErrorOf([&] { doc->Run(); }), "Ни одного подходящего пакета либо документа для обработки не найдено");
}

TEST_F(BatchRun, ResultRange) {
    auto doc = MakeDoc();
    fs::create_directories(In(""));
    WriteBytes(In("a.txt"), "x");
    doc->AddFile(In("a.txt"));
    doc->Run();
    ASSERT_EQ(doc->ResultCount(), 1);
    EXPECT_EQ(doc->GetResult(0)->GetResultCode2(), 416);
    EXPECT_EQ(ErrorOf([&] { doc->GetResult(1); }),
              "Значение параметра ResultIndex (1) должно находиться в интервале от 0 до 0");
    EXPECT_EQ(ErrorOf([&] { doc->GetResult(-1); }),
              "Значение параметра ResultIndex (-1) должно находиться в интервале от 0 до 0");
    doc->Clear();
    EXPECT_EQ(doc->ResultCount(), 0);
    EXPECT_EQ(doc->SelectedFiles().Count(), 0);
}

// A main document with its four package files, its text protocol and an
// ".xml" without a document-type prefix: two candidates.
TEST_F(BatchRun, FolderOfSevenFilesGivesTwoCandidates) {
    auto doc = MakeDoc();
    doc->script = [](uint8_t, CCheckResult*) { return 15; };
    const std::string folder = CopyPackage("decl_good", "seven");
    WriteBytes(folder + "/" + kGoodId + "_prot.txt", "old protocol");
    WriteBytes(folder + "/other.xml", "<a/>");
    doc->AddFolder(folder);
    doc->Run();
    const auto records = BySource(*doc);
    ASSERT_EQ(records.size(), 2u);
    ASSERT_TRUE(records.count(folder + "/" + kGoodId + ".xml"));
    ASSERT_TRUE(records.count(folder + "/other.xml"));
    EXPECT_EQ(records.at(folder + "/" + kGoodId + ".xml")->GetResultCode2(), 101);
    EXPECT_EQ(records.at(folder + "/other.xml")->GetPackageFolder(), "");
}

// Main documents whose names also hold "_prot.txt" are still main documents,
// wherever the listing puts them; real text protocols are dropped.
TEST_F(BatchRun, MainDocumentsNamedLikeProtocolsStay) {
    auto doc = MakeDoc();
    for (const char* name : {"NO_NDS_B_prot.txt.xml", "NO_NDS_C_prot.txt.xml", "NO_NDS_B_prot.txt", "NO_NDS_B_prot.txt.xml.p7s"})
        WriteBytes(In(std::string("odd/") + name), "x");
    doc->AddFolder(In("odd"));
    doc->Run();
    const auto records = BySource(*doc);
    EXPECT_EQ(records.size(), 2u);
    EXPECT_TRUE(records.count(In("odd/NO_NDS_B_prot.txt.xml")));
    EXPECT_TRUE(records.count(In("odd/NO_NDS_C_prot.txt.xml")));
}

TEST_F(BatchRun, FolderOfSignaturesOnly) {
    auto doc = MakeDoc();
    for (const char* name : {"a.p7s", "b.xml.p7s", "c.LURN.p7s"}) WriteBytes(In(std::string("sigs/") + name), "x");
    doc->AddFolder(In("sigs"));
    doc->Run();
    ASSERT_EQ(doc->ResultCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        CCheckResult* r = doc->GetResult(i);
        SCOPED_TRACE(r->GetSourcePath());
        EXPECT_EQ(r->GetResultCode2(), 416);
        EXPECT_EQ(r->GetResultCode(), 44);
        EXPECT_EQ(r->GetInputControlState(), 1);
        EXPECT_EQ(U(r->Diag().GetMessage()).rfind("Неверный формат файла", 0), 0u);
    }
}

TEST_F(BatchRun, NestedFoldersAndSelectedFiles) {
    auto doc = MakeDoc();
    doc->script = [](uint8_t, CCheckResult*) { return 16; };
    WriteBytes(In("sel/top.txt"), "x");
    CopyPackage("decl_good", "sel/a");
    CopyPackage("answer_good", "sel/b/c");
    CopyPackage("zip/decl_good.zip", "loose/decl_good.zip");
    doc->AddFolder(In("sel/"));
    doc->AddFile(In("loose/decl_good.zip"));
    doc->Run();
    const auto records = BySource(*doc);
    ASSERT_EQ(records.size(), 4u);
    const struct {
        std::string source, packageFolder;
        int16_t code2;
    } expected[] = {
        {In("sel/top.txt"), "", 416},
        {In("sel/a/") + kGoodId + ".xml", "/a", 103},
        {In("sel/b/c/") + kAnswerId + ".xml", "/b/c", 103},
        {In("loose/decl_good.zip"), "", 103},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.source);
        ASSERT_TRUE(records.count(e.source));
        EXPECT_EQ(records.at(e.source)->GetPackageFolder(), e.packageFolder);
        EXPECT_EQ(records.at(e.source)->GetResultCode2(), e.code2);
    }
    // Selected files come first.
    EXPECT_EQ(doc->GetResult(0)->GetSourcePath(), In("loose/decl_good.zip"));
}

// A selected folder with a link to its parent, a link out of the tree and a FIFO
// named like a package: the package is checked once, nothing outside the tree is
// checked or written, and the FIFO is no candidate (opening it would block the run).
TEST_F(BatchRun, FolderWalkTakesEachPackageOnceAndStaysInTheTree) {
    auto doc = MakeDoc();
    doc->script = [](uint8_t, CCheckResult*) { return 16; };
    CopyPackage("decl_good", "walk/p");
    WriteBytes(In("outside/stray.txt"), "x");
    fs::create_directory_symlink("..", In("walk/p/up"));
    fs::create_directory_symlink(In("outside"), In("walk/out"));
    ASSERT_EQ(::mkfifo(In("walk/pkg.zip").c_str(), 0600), 0);
    const std::vector<std::string> outsideBefore = Tree(In("outside"));
    doc->AddFolder(In("walk"));
    doc->Run();
    const auto records = BySource(*doc);
    ASSERT_EQ(records.size(), 1u);
    const std::string main = In("walk/p/") + kGoodId + ".xml";
    ASSERT_TRUE(records.count(main));
    EXPECT_EQ(records.at(main)->GetPackageFolder(), "/p");
    EXPECT_EQ(records.at(main)->GetResultCode2(), 103);
    EXPECT_EQ(Tree(In("outside")), outsideBefore);
}

// Five packages whose checks end without the authority's root certificate (35).
class BatchQuestion : public BatchRun {
protected:
    void SetUp() override {
        BatchRun::SetUp();
        for (int i = 1; i <= 5; ++i) CopyPackage("decl_good", "five/p" + std::to_string(i));
    }
    struct Run {
        std::vector<int32_t> progress;  // indices reported
        int32_t count = 0;              // the count reported
        int asked = 0;
        int32_t results = 0;
    };
    Run Start(bool standAlone, std::vector<uint8_t> answers, std::function<bool(int call)> missing) {
        config->StandAloneOperation = standAlone;
        auto doc = MakeDoc();
        Run run;
        int calls = 0;
        doc->script = [&](uint8_t kind, CCheckResult* r) {
            if (kind != 1) return 15;
            if (!missing(calls++)) return 15;
            r->SetResultCode(35);
            return 6;
        };
        doc->OnProgress = [&](int32_t index, int32_t count, const std::string& name, CCheckResult* record) {
            run.progress.push_back(index);
            run.count = count;
            EXPECT_EQ(name, std::string(kGoodId) + ".xml");
            EXPECT_EQ(record, doc->GetResult(index));
        };
        doc->OnMissingCertificates = [&]() -> uint8_t {
            const uint8_t answer = size_t(run.asked) < answers.size() ? answers[size_t(run.asked)] : 2;
            ++run.asked;
            return answer;
        };
        doc->AddFolder(In("five"));
        doc->Run();
        run.results = doc->ResultCount();
        for (int32_t i = 0; i < doc->ResultCount(); ++i) last.push_back(doc->GetResult(i)->GetResultCode2());
        return run;
    }
    std::vector<int16_t> last;
};

TEST_F(BatchQuestion, StopAfterTheThirdLeavesThreeRecords) {
    const Run run = Start(false, {2, 2, 0}, [](int) { return true; });
    EXPECT_EQ(run.asked, 3);
    EXPECT_EQ(run.results, 3);
    EXPECT_EQ(run.progress, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(run.count, 5);
}

TEST_F(BatchQuestion, RetryChecksTheSameRecordAgainWithOneProgress) {
    // Only the very first check misses the certificate; the retry passes.
    const Run run = Start(false, {1}, [](int call) { return call == 0; });
    EXPECT_EQ(run.asked, 1);
    EXPECT_EQ(run.results, 5);
    EXPECT_EQ(run.progress, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(last, (std::vector<int16_t>{101, 101, 101, 101, 101}));
}

TEST_F(BatchQuestion, Answers) {
    struct Case {
        const char* name;
        bool standAlone;
        std::vector<uint8_t> answers;
        int asked;
    };
    const Case cases[] = {
        {"go on asks for every record", false, {2, 2, 2, 2, 2}, 5},
        {"go on without asking again", false, {3}, 1},
        {"an unknown answer goes on", false, {7, 7, 7, 7, 7}, 5},
        {"stand-alone operation never asks", true, {0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        last.clear();
        const Run run = Start(c.standAlone, c.answers, [](int) { return true; });
        EXPECT_EQ(run.asked, c.asked);
        EXPECT_EQ(run.results, 5);
        EXPECT_EQ(run.progress, (std::vector<int32_t>{0, 1, 2, 3, 4}));
        EXPECT_EQ(last, (std::vector<int16_t>{304, 304, 304, 304, 304}));
    }
}

TEST_F(BatchRun, ProtocolsOfARun) {
    auto doc = MakeDoc();
    doc->script = [](uint8_t, CCheckResult*) { return 15; };
    CopyPackage("decl_good", "one");
    doc->AddFolder(In("one"));
    doc->Run();
    ASSERT_EQ(doc->ResultCount(), 1);
    EXPECT_NE(doc->XmlProtocolText().find("<resultCode2>101</resultCode2>"), std::string::npos);
    EXPECT_EQ(doc->SummaryProtocolText(), "");  // one record: no summary

    CopyPackage("decl_good", "one/second");
    doc->Run();
    ASSERT_EQ(doc->ResultCount(), 2);
    EXPECT_NE(doc->SummaryProtocolText(), "");
}

// A protocol file that cannot be written marks every record with 302 and the
// failed write; a later failure of the same run overwrites an earlier one.
TEST_F(BatchRun, AFailedProtocolWriteMarksEveryRecord) {
    struct Case {
        const char* name;
        int packages;
        bool blockProtocolFolder;
        bool blockJoined;
        const char* what;
    };
    const Case cases[] = {
        {"XML protocol", 1, true, false, "xml-протокол"},
        {"summary after the XML protocol", 2, true, false, "текстовый протокол"},
        {"joined protocols", 2, false, true, "общий текстовый протокол"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(In("pf"));
        fs::remove_all(config->WorkDir + "PROTOCOL");
        for (int i = 0; i < c.packages; ++i) CopyPackage("decl_good", "pf/p" + std::to_string(i));
        if (c.blockProtocolFolder) WriteBytes(config->WorkDir + "PROTOCOL", "a file where the folder goes");
        fs::create_directories(In("joined"));
        config->JoinedProtocolPath = c.blockJoined ? In("joined") : std::string();
        auto doc = MakeDoc();
        doc->script = [](uint8_t, CCheckResult*) { return 15; };
        doc->AddFolder(In("pf"));
        doc->Run();
        ASSERT_EQ(doc->ResultCount(), c.packages);
        for (int32_t i = 0; i < doc->ResultCount(); ++i) {
            const CCheckResult* r = doc->GetResult(i);
            EXPECT_EQ(r->GetResultCode2(), 302);
            const std::string text = U(CCheckResultEnumTool2::GetExtText(r->GetResultCode2(), &r->TemplateArgs()));
            EXPECT_NE(text.find(std::string("«При сохранении ") + c.what + " ["), std::string::npos) << text;
            EXPECT_EQ(text.find("код ошибки: -1"), std::string::npos) << text;
            EXPECT_EQ(text.find("код ошибки: 0 "), std::string::npos) << text;
        }
    }
}

// An exception that no step catches is recorded in the record and the run goes on.
TEST_F(BatchRun, UncaughtErrorIsRecorded) {
    auto doc = MakeDoc();
    CopyPackage("decl_good", "err/a");
    CopyPackage("decl_good", "err/b");
    int progress = 0;
    doc->OnProgress = [&](int32_t, int32_t, const std::string&, CCheckResult* r) {
        ++progress;
        EXPECT_NE(r->GetResultCode(), 33);  // reported before the error is recorded
    };
    doc->script = [](uint8_t, CCheckResult*) -> int32_t { RaiseError("boom"); };
    doc->AddFolder(In("err"));
    doc->Run();
    ASSERT_EQ(doc->ResultCount(), 2);
    EXPECT_EQ(progress, 2);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(doc->GetResult(i)->GetResultCode(), 33);
        EXPECT_EQ(U(doc->GetResult(i)->Diag().GetMessage()).rfind("boom", 0), 0u);
    }
}

}  // namespace

namespace {

// The authority's roots present in the store, in the order of the [CertLurn]
// entries; serial number and common name must both match (the name with case).
TEST_F(BatchRun, RootCertificates) {
    config->LurnRoots.Clear();
    config->LurnRoots.AddValue("01", Variant(std::string("Test Root A")));
    config->LurnRoots.AddValue("FF", Variant(std::string("Test CA 1")));
    config->LurnRoots.AddValue("0100", Variant(std::string("Test CA 1")));
    auto doc = MakeDoc();
    std::vector<CCryptCertificate*> roots;
    doc->GetRootCertificates(roots);
    std::vector<std::string> names;
    for (CCryptCertificate* c : roots) names.push_back(c->SubjectNameInfo()->CommonName());
    EXPECT_EQ(names, (std::vector<std::string>{"Test Root A", "Test CA 1"}));

    // The common name differs only in case: no match.
    config->LurnRoots.Clear();
    config->LurnRoots.AddValue("0100", Variant(std::string("TEST CA 1")));
    roots.clear();
    doc->GetRootCertificates(roots);
    EXPECT_TRUE(roots.empty());
}

}  // namespace

namespace {

// A run on a store that no one loaded (no background loader was started, as on
// the wizard's start with a document) loads it before the first check: the
// verdicts are those of the cache, and the store-loaded callback hears of it.
TEST_F(BatchRun, AStoreNoOneLoadedIsLoadedBeforeTheFirstCheck) {
    DocPtr<ScriptedDoc> doc(new ScriptedDoc(config.get()));
    ASSERT_TRUE(doc->OpenDocument(0));
    ASSERT_FALSE(doc->Verifier()->IsLoaded());
    int loads = 0;
    int certificatesAtCallback = -1;
    doc->Verifier()->OnStoreLoaded = [&](CQRBCryptManager3Doc* sender) {
        ++loads;
        certificatesAtCallback = sender->Certificates()->Count();
    };
    CopyPackage("decl_good", "unloaded/good");
    CopyPackage("decl_revoked_authority", "unloaded/revoked");
    doc->AddFolder(In("unloaded"));
    doc->Run();

    EXPECT_TRUE(doc->Verifier()->IsLoaded());
    EXPECT_EQ(loads, 1);
    EXPECT_GT(certificatesAtCallback, 0);
    // An empty store would give 304 ("root must be installed") to both.
    const auto records = BySource(*doc);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records.at(In("unloaded/good/") + kGoodId + ".xml")->GetResultCode2(), 101);
    EXPECT_EQ(records.at(In("unloaded/revoked/") + kRevokedId + ".xml")->GetResultCode2(), 201);

    // A loaded store is not loaded again by the next run.
    doc->Run();
    EXPECT_EQ(loads, 1);
}

// A store that cannot be loaded ends the run with the load's error: no document
// is checked against an empty store and no protocol is written.
TEST_F(BatchRun, AStoreThatCannotBeLoadedEndsTheRunBeforeAnyCheck) {
    DocPtr<ScriptedDoc> doc(new ScriptedDoc(config.get()));
    ASSERT_TRUE(doc->OpenDocument(0));
    int loads = 0;
    doc->Verifier()->OnStoreLoaded = [&](CQRBCryptManager3Doc*) { ++loads; };
    // The memory store without its handle: the load raises at its first step.
    doc->Verifier()->MemoryStore()->Detach();
    int checks = 0;
    doc->script = [&](uint8_t, CCheckResult*) {
        ++checks;
        return 15;
    };
    const std::string folder = CopyPackage("decl_good", "broken");
    doc->AddFolder(folder);
    EXPECT_THROW(doc->Run(), std::exception);
    EXPECT_EQ(checks, 0);
    EXPECT_EQ(loads, 0);
    EXPECT_FALSE(doc->Verifier()->IsLoaded());
    EXPECT_FALSE(IsFile(folder + "/" + kGoodId + "_prot.txt"));
    EXPECT_FALSE(fs::exists(config->WorkDir + "PROTOCOL") && !fs::is_empty(config->WorkDir + "PROTOCOL"));
}

}  // namespace
