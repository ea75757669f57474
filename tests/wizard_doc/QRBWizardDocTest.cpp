// The wizard's document: a run over a selection of files, folders and ".zip"
// packages, the result list, the run's failures, and the four reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "TestUtil.h"
#include "WizardDocTestUtil.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "wizard/QRBWizardDoc.h"

namespace fs = std::filesystem;

namespace {

class WizardDoc : public BatchTest {
public:
    // Opened once with mode 0, the verifier's store loaded from the cache.
    DocPtr<CQRBWizardDoc> MakeWizard() {
        DocPtr<CQRBWizardDoc> wizard(new CQRBWizardDoc(config.get()));
        EXPECT_TRUE(wizard->OpenDocument(0));
        EXPECT_TRUE(wizard->IsDocumentOpened());
        wizard->BatchCheck()->Verifier()->LoadStore();
        return wizard;
    }
    // Adds a selection entry as the pages do: looked up first, never twice.
    CQRBDocument* Select(CQRBWizardDoc& wizard, const std::string& path, bool folder) {
        int32_t index = -1;
        EXPECT_FALSE(wizard.Selection().Find(path, index)) << path;
        auto entry = std::make_unique<CQRBDocument>(config.get());
        entry->SetFileName(path);
        entry->SetIsFolder(folder);
        CQRBDocument* raw = entry.get();
        wizard.Selection().AddObject(path, static_cast<TObject*>(entry.release()));
        return raw;
    }
    // Full path -> entry of the result list.
    static std::map<std::string, CQRBDocument*> ResultsOf(const CQRBWizardDoc& wizard) {
        std::map<std::string, CQRBDocument*> m;
        for (int32_t i = 0; i < wizard.Results().Count(); ++i) {
            CQRBDocument* entry = CQRBWizardDoc::Entry(wizard.Results(), i);
            EXPECT_EQ(wizard.Results().GetString(i), entry->FullPath());
            m[entry->FullPath()] = entry;
        }
        return m;
    }
    static std::string Html(const std::string& path) { return FileBytes(path); }
};

TEST_F(WizardDoc, RunOverFilesFoldersAndZip) {
    auto wizard = MakeWizard();
    // A folder of two packages, a loose declaration, a ".zip" package and a file
    // that does not pass the input control.
    CopyPackage("decl_good", "folder/good");
    CopyPackage("decl_no_receipt", "folder/no_receipt");
    const std::string loose = CopyPackage("decl_other_signer", "loose") + "/" + kOtherSignerId + ".xml";
    const std::string zip = CopyPackage("zip/decl_good.zip", "decl_good.zip");
    WriteBytes(In("notes.txt"), "not a package");

    Select(*wizard, In("folder"), true);
    CQRBDocument* looseEntry = Select(*wizard, loose, false);
    looseEntry->EnsureLoaded();  // as the browser does when it shows the entry
    Select(*wizard, zip, false);
    Select(*wizard, In("notes.txt"), false);

    std::vector<std::string> progress;
    wizard->BatchCheck()->OnProgress = [&](int32_t, int32_t, const std::string& name, CCheckResult*) {
        progress.push_back(name);
    };
    wizard->ErrorText = "left from before";
    wizard->Run();
    EXPECT_EQ(wizard->ErrorText, "");

    // Every candidate was checked; the one that failed the input control is not a result.
    CMainQRBActorDoc* batch = wizard->BatchCheck();
    EXPECT_EQ(int32_t(progress.size()), batch->ResultCount());
    std::map<std::string, CCheckResult*> records;
    int32_t passed = 0;
    for (int32_t i = 0; i < batch->ResultCount(); ++i) {
        records[batch->GetResult(i)->GetSourcePath()] = batch->GetResult(i);
        if (batch->GetResult(i)->GetInputControlState() != 1) ++passed;
    }
    ASSERT_EQ(records.count(In("notes.txt")), 1u);
    EXPECT_EQ(records[In("notes.txt")]->GetInputControlState(), 1);
    const std::string folderGood = In("folder/good/") + kGoodId + ".xml";
    for (const std::string& path : {folderGood, loose, zip}) ASSERT_EQ(records.count(path), 1u) << path;

    auto results = ResultsOf(*wizard);
    EXPECT_EQ(wizard->Results().Count(), passed);
    EXPECT_EQ(results.count(In("notes.txt")), 0u);
    for (const auto& [path, entry] : results) {
        SCOPED_TRACE(path);
        ASSERT_EQ(records.count(path), 1u);
        EXPECT_EQ(entry->CheckResult(), records[path]);
        EXPECT_EQ(entry->GetStatusKind(), CQRBDocument::skChecked);
        EXPECT_FALSE(entry->IsFolder());
    }
    // The selected file's entry is copied with what it had read; a document
    // found in a folder gets an entry of its own, not read yet.
    ASSERT_EQ(results.count(loose), 1u);
    EXPECT_NE(results[loose], looseEntry);
    EXPECT_EQ(results[loose]->INN(), "7701234567");
    EXPECT_TRUE(results[loose]->Loaded());
    ASSERT_EQ(results.count(folderGood), 1u);
    EXPECT_EQ(results[folderGood]->FileName(), std::string(kGoodId) + ".xml");
    EXPECT_EQ(results[folderGood]->Folder(), In("folder/good/"));
    EXPECT_FALSE(results[folderGood]->LoadAttempted());
    EXPECT_EQ(records[folderGood]->GetMainResult2(), 1);
    ASSERT_EQ(results.count(zip), 1u);
    EXPECT_EQ(records[zip]->GetMainResult2(), 1);

    // A second run over the same selection checks each document once again,
    // not twice, and the result list holds only the new run.
    const int32_t count = batch->ResultCount();
    progress.clear();
    wizard->Run();
    EXPECT_EQ(batch->ResultCount(), count);
    EXPECT_EQ(int32_t(progress.size()), count);
    EXPECT_EQ(wizard->Results().Count(), passed);
    for (const auto& [path, entry] : ResultsOf(*wizard)) {
        bool found = false;
        for (int32_t i = 0; i < batch->ResultCount() && !found; ++i) found = entry->CheckResult() == batch->GetResult(i);
        EXPECT_TRUE(found) << path;
    }
}

// The selection over the project's signed test packages: what each entry shows
// before a run (status kind, identifying data, form and period names, load
// error) and what the run makes of it. Selection entries keep their kinds; the
// result list holds a checked copy of each selected document that passed the
// input control, with the data its selection entry had read.
TEST_F(WizardDoc, TestPackagesBeforeAndAfterARun) {
    const std::string vat = "Налоговая декларация по налогу на добавленную стоимость";
    const std::string answerForm =
        "Справка об исполнении налогоплательщиком (плательщиком сбора, налоговым агентом) обязанности по уплате "
        "налогов, сборов, пеней, штрафов, процентов";
    const std::string declarationParts = "ЭЦП налогоплательщика под декларацией\r\nквитанция о приеме налоговой "
                                         "декларации\r\nЭЦП налогового органа под квитанцией";
    MakeZip(In("answer.zip"), PackageItems("answer_good"));
    const std::string cut = FileBytes(CopyPackage("zip/decl_good.zip", "cut.zip"));
    WriteBytes(In("cut.zip"), cut.substr(0, cut.size() / 3));
    CopyPackage("decl_good", "folder/good");

    struct Case {
        const char* name;
        std::string path;
        bool folder = false;
        CQRBDocument::StatusKind kind;  // before the run, and of the selection entry after it
        std::string error = "";         // load error
        std::string inn = "";
        std::string form = "";
        std::string year = "";
        std::string period = "";
        int32_t mainResult2 = 0;        // of the result entry; 0 when the run gives none for this path
    };
    const Case cases[] = {
        {.name = "declaration",
         .path = CopyPackage("decl_good", "good") + "/" + kGoodId + ".xml",
         .kind = CQRBDocument::skLoaded, .inn = "7701234567", .form = vat, .year = "2024", .period = "1 квартал",
         .mainResult2 = 1},
        {.name = "declaration changed after signing",
         .path = CopyPackage("decl_changed", "changed") + "/" + kChangedId + ".xml",
         .kind = CQRBDocument::skLoaded, .inn = "7701234567", .form = vat, .year = "2024", .period = "1 квартал",
         .mainResult2 = 2},
        {.name = "declaration in a .zip package",
         .path = CopyPackage("zip/decl_good.zip", "decl_good.zip"),
         .kind = CQRBDocument::skLoaded, .inn = "7701234567", .form = vat, .year = "2024", .period = "1 квартал",
         .mainResult2 = 1},
        {.name = "answer in a .zip package",
         .path = In("answer.zip"),
         .kind = CQRBDocument::skLoaded, .inn = "7701234567", .form = answerForm, .mainResult2 = 1},
        // Chosen as a plain file, an answer is read as a declaration; the batch check knows it.
        {.name = "answer as a plain file",
         .path = CopyPackage("answer_good", "answer") + "/" + kAnswerId + ".xml",
         .kind = CQRBDocument::skNotLoaded, .error = "В пакете отсутствуют:\r\n" + declarationParts,
         .inn = "7701234567", .form = answerForm, .mainResult2 = 1},
        {.name = "declaration without receipt",
         .path = CopyPackage("decl_no_receipt", "no_receipt") + "/" + kNoReceiptId + ".xml",
         .kind = CQRBDocument::skNotLoaded,
         .error = "В пакете отсутствуют:\r\nквитанция о приеме налоговой декларации\r\nЭЦП налогового органа под "
                  "квитанцией",
         .inn = "7701234567", .form = vat, .year = "2024", .period = "1 квартал"},
        {.name = "not an archive", .path = CopyPackage("zip/not_zip.zip", "not_zip.zip"),
         .kind = CQRBDocument::skNotLoaded, .error = "Файл не является zip-архивом"},
        {.name = "archive cut short", .path = In("cut.zip"),
         .kind = CQRBDocument::skNotLoaded, .error = "Файл не является zip-архивом"},
        {.name = "folder", .path = In("folder"), .folder = true, .kind = CQRBDocument::skFolder},
    };

    auto wizard = MakeWizard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CQRBDocument* entry = Select(*wizard, c.path, c.folder);
        EXPECT_EQ(entry->GetStatusKind(), c.folder ? CQRBDocument::skFolder : CQRBDocument::skNotLoaded);
        entry->EnsureLoaded();
        EXPECT_EQ(entry->GetStatusKind(), c.kind);
    }
    auto check = [&](const Case& c, const CQRBDocument& entry) {
        EXPECT_EQ(U(entry.LoadError()), c.error);
        EXPECT_EQ(entry.INN(), c.inn);
        EXPECT_EQ(entry.KPP(), c.inn.empty() ? "" : "770101001");
        EXPECT_EQ(U(entry.Taxpayer()), c.inn.empty() ? "" : "ООО \"Тест\"");
        EXPECT_EQ(U(entry.GetFormName()), c.form);
        EXPECT_EQ(entry.Year(), c.year);
        EXPECT_EQ(U(entry.GetPeriodName()), c.period);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t index = -1;
        ASSERT_TRUE(wizard->Selection().Find(c.path, index));
        check(c, *CQRBWizardDoc::Entry(wizard->Selection(), index));
    }

    wizard->Run();
    auto results = ResultsOf(*wizard);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t index = -1;
        ASSERT_TRUE(wizard->Selection().Find(c.path, index));
        const CQRBDocument* selected = CQRBWizardDoc::Entry(wizard->Selection(), index);
        EXPECT_EQ(selected->GetStatusKind(), c.kind);
        EXPECT_EQ(selected->CheckResult(), nullptr);
        if (c.mainResult2 == 0) {
            EXPECT_EQ(results.count(c.path), 0u);
            continue;
        }
        ASSERT_EQ(results.count(c.path), 1u);
        const CQRBDocument& result = *results[c.path];
        EXPECT_EQ(result.GetStatusKind(), CQRBDocument::skChecked);
        ASSERT_NE(result.CheckResult(), nullptr);
        EXPECT_EQ(result.CheckResult()->GetSourcePath(), c.path);
        EXPECT_EQ(result.CheckResult()->GetMainResult2(), c.mainResult2);
        check(c, result);
    }
    // The declaration found in the selected folder is checked too, under an entry of its own.
    const std::string found = In("folder/good/") + kGoodId + ".xml";
    ASSERT_EQ(results.count(found), 1u);
    EXPECT_EQ(results[found]->GetStatusKind(), CQRBDocument::skChecked);
    EXPECT_EQ(results[found]->CheckResult()->GetMainResult2(), 1);
    EXPECT_EQ(wizard->Results().Count(), 6);
}

// Paths are keys of the lists, and paths that differ in letter case name
// different files: each result entry comes from its own selection entry.
TEST_F(WizardDoc, PathsDifferingInCase) {
    auto wizard = MakeWizard();
    const std::string lower = platform::text::AnsiLowerCase(kGoodId);
    CopyPackage("decl_good", "pkg");
    CopyPackage("decl_good", "lower");
    for (const char* suffix : {".xml", ".xml.p7s", ".xml.LURN.p7s", ".xml.KV.xml", ".xml.KV.p7s"})
        fs::rename(In("lower/") + kGoodId + suffix, In("pkg/") + lower + suffix);
    const std::string upperPath = In("pkg/") + kGoodId + ".xml";
    const std::string lowerPath = In("pkg/") + lower + ".xml";
    Select(*wizard, upperPath, false)->EnsureLoaded();
    Select(*wizard, lowerPath, false);
    ASSERT_EQ(wizard->Selection().Count(), 2);

    wizard->Run();
    auto results = ResultsOf(*wizard);
    ASSERT_EQ(results.size(), 2u);
    ASSERT_EQ(results.count(upperPath), 1u);
    ASSERT_EQ(results.count(lowerPath), 1u);
    EXPECT_TRUE(results[upperPath]->Loaded());
    EXPECT_FALSE(results[lowerPath]->LoadAttempted());
    EXPECT_EQ(results[upperPath]->CheckResult()->GetSourcePath(), upperPath);
    EXPECT_EQ(results[lowerPath]->CheckResult()->GetSourcePath(), lowerPath);
}

TEST_F(WizardDoc, RunFailures) {
    struct Case {
        const char* name;
        std::function<void(CQRBWizardDoc&)> select;
        std::string error;
    };
    const Case cases[] = {
        {.name = "a selected folder that no longer exists",
         .select = [this](CQRBWizardDoc& w) { Select(w, In("gone"), true); },
         .error = "Ошибка при обработке: [Ошибка при формировании списка обрабатываемых пакетов: "
                  "Каталог не существует: [" + In("gone") + "]]"},
        {.name = "a selected file that no longer exists",
         .select = [this](CQRBWizardDoc& w) { Select(w, In("gone.xml"), false); },
         .error = "Ошибка при обработке: [Ошибка при формировании списка обрабатываемых пакетов: "
                  "Файл не существует: [" + In("gone.xml") + "]]"},
        {.name = "nothing to check",
         .select = [this](CQRBWizardDoc& w) {
             fs::create_directories(In("empty"));
             Select(w, In("empty"), true);
         },
         .error = "Ошибка при обработке: [Ни одного подходящего пакета либо документа для обработки не найдено]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto wizard = MakeWizard();
        // A run that worked first, so that a failed one must empty the result list.
        Select(*wizard, CopyPackage("decl_good", "ok") + "/" + kGoodId + ".xml", false);
        wizard->Run();
        ASSERT_EQ(wizard->Results().Count(), 1);
        wizard->Selection().Clear();
        c.select(*wizard);
        EXPECT_EQ(ErrorOf([&] { wizard->Run(); }), c.error);
        EXPECT_EQ(wizard->Results().Count(), 0);
        EXPECT_EQ(wizard->XmlProtocol(), "");
        const std::string reportError =
            ErrorOf([&] { wizard->MakeReport(CQRBWizardDoc::rkShort, In("after_failure.html")); });
        EXPECT_NE(reportError, "<no error>");
        EXPECT_FALSE(IsFile(In("after_failure.html")));
    }

    // A handler that does not raise keeps the run quiet; the message reaches it.
    auto wizard = MakeWizard();
    Select(*wizard, In("gone"), true);
    std::string handled;
    wizard->OnError = [&](const Exception& e, CBaseClass*) { handled = U(e.Message()); };
    wizard->Run();
    EXPECT_EQ(handled.rfind("Ошибка при обработке: [Ошибка при формировании списка обрабатываемых пакетов: ", 0), 0u)
        << handled;
}

TEST_F(WizardDoc, Reports) {
    auto wizard = MakeWizard();
    const std::string file = CopyPackage("decl_good", "pkg") + "/" + kGoodId + ".xml";
    Select(*wizard, file, false);
    wizard->Run();
    ASSERT_EQ(wizard->Results().Count(), 1);
    ASSERT_NE(wizard->XmlProtocol(), "");
    EXPECT_EQ(wizard->XmlProtocol(), wizard->BatchCheck()->XmlProtocolText());

    struct Case {
        int32_t kind;
        const char* file;
    };
    const Case cases[] = {
        {.kind = CQRBWizardDoc::rkShort, .file = "short.html"},
        {.kind = CQRBWizardDoc::rkStandard, .file = "standard.html"},
        {.kind = CQRBWizardDoc::rkFull, .file = "full.html"},
        {.kind = CQRBWizardDoc::rkInputControl, .file = "input.html"},
    };
    std::vector<std::string> pages;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        wizard->MakeReport(c.kind, In(c.file));
        const std::string html = Html(In(c.file));
        ASSERT_FALSE(html.empty());
        EXPECT_NE(html.find("charset=windows-1251"), std::string::npos);
        EXPECT_EQ(html.find("UTF-16"), std::string::npos);
        EXPECT_NE(html.find("7701234567"), std::string::npos);  // the taxpayer's INN
        EXPECT_NE(html.find("770101001"), std::string::npos);   // and KPP
        EXPECT_NE(U(html).find("Тест"), std::string::npos);     // and name, in 1251
        for (const auto& other : pages) EXPECT_NE(html, other);  // each kind its own page
        pages.push_back(html);
    }

    // A kind that has no report writes nothing and says so.
    for (int32_t kind : {0, 5}) {
        SCOPED_TRACE(kind);
        EXPECT_NE(ErrorOf([&] { wizard->MakeReport(kind, In("none.html")); }), "<no error>");
        EXPECT_FALSE(IsFile(In("none.html")));
    }
}

TEST_F(WizardDoc, ReportsOfARunWithoutProtocolFolder) {
    auto wizard = MakeWizard();
    const std::string first = CopyPackage("decl_good", "first") + "/" + kGoodId + ".xml";
    Select(*wizard, first, false);
    wizard->Run();
    ASSERT_NE(wizard->XmlProtocol().find(first), std::string::npos);

    // Without a work folder and with no folder selected the batch check writes
    // no protocol; the reports must still show this run, not the one before.
    // (The log then goes below the current folder: keep it in the sandbox.)
    struct CurrentFolder {
        fs::path saved = fs::current_path();
        ~CurrentFolder() { fs::current_path(saved); }
    } restore;
    fs::current_path(tmp.Path());
    config->WorkDir.clear();
    wizard->Selection().Clear();
    const std::string second = CopyPackage("decl_other_signer", "second") + "/" + kOtherSignerId + ".xml";
    Select(*wizard, second, false);
    wizard->Run();
    ASSERT_EQ(wizard->Results().Count(), 1);
    EXPECT_NE(wizard->XmlProtocol().find(second), std::string::npos);
    EXPECT_EQ(wizard->XmlProtocol().find(first), std::string::npos);
    wizard->MakeReport(CQRBWizardDoc::rkInputControl, In("input.html"));
    const std::string html = Html(In("input.html"));
    EXPECT_NE(html.find(kOtherSignerId), std::string::npos);
    EXPECT_EQ(html.find(kGoodId), std::string::npos);
}

}  // namespace
