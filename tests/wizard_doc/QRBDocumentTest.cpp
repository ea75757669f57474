// One entry of the wizard's lists: names of forms and periods, status kinds, and
// reading the identifying data of declarations and answers from plain files and
// ".zip" packages, with the load error of every failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "TestUtil.h"
#include "WizardDocTestUtil.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "crypt_platform/TestPki.h"
#include "wizard/QRBDocument.h"

namespace fs = std::filesystem;

namespace {

// These four names are declared in the order in which a load error lists the absent parts, so an
// expected text with several of them has to be joined in the same order.
const std::string kTaxpayerSignature = "ЭЦП налогоплательщика под декларацией";
const std::string kAuthoritySignature = "ЭЦП налогового органа под декларацией";
const std::string kReceipt = "квитанция о приеме налоговой декларации";
const std::string kReceiptSignature = "ЭЦП налогового органа под квитанцией";
// The heading depends on how many parts are absent, one or several, and carries its own line
// break. Part names after it are joined with "\r\n" and the last has no break behind it: with only
// the receipt gone, the whole error is kMissingOne + kReceipt.
const std::string kMissingOne = "В пакете отсутствует:\r\n";
const std::string kMissingMany = "В пакете отсутствуют:\r\n";

// Shares one fixture among the tests that need a configuration or files on disk. The name tables
// are tested outside it, because FormName and PeriodName are called on the class and need neither.
class WizardEntry : public BatchTest {
protected:
    // Returns the entry whether or not the load succeeded, so the caller has to look at Loaded()
    // and LoadError(). The name must be set before EnsureLoaded(), which makes its one attempt on
    // the path known at that moment. The entry is given a plain pointer to the fixture's
    // configuration, which stays with the fixture.
    std::unique_ptr<CQRBDocument> Load(const std::string& path) {
        auto entry = std::make_unique<CQRBDocument>(config.get());
        entry->SetFileName(path);
        entry->EnsureLoaded();
        return entry;
    }
    // The main document of a copied package folder.
    std::string Main(const std::string& folder, const char* id) { return In(folder) + "/" + id + ".xml"; }
};

// Every listed code with its text, code 0, and codes that are not listed.
TEST(WizardEntryNames, FormNames) {
    struct Case {
        int32_t code;
        std::string name;
    };
    // Besides the 26 listed codes the table holds 0, which gives an empty text, and three codes
    // that fall back to "КНД: " and the number. 1151002 lies right after a listed code, and -5
    // shows that the sign is kept.
    const Case cases[] = {
        {.code = 0, .name = ""},
        {.code = 409806, .name = "Бухгалтерский баланс кредитной организации (публикуемая форма)"},
        {.code = 409807, .name = "Отчет о прибылях и убытках кредитной организации (публикуемая форма)"},
        {.code = 409814, .name = "Отчет о движении денежных средств кредитной организации (публикуемая форма)"},
        {.code = 710001, .name = "Бухгалтерский баланс (форма 1)"},
        {.code = 710002, .name = "Отчет о прибылях и убытках (форма 2)"},
        {.code = 710003, .name = "Отчет об изменении капитала (форма 3)"},
        {.code = 710004, .name = "Отчет о движении денежных средств (форма 4)"},
        {.code = 710005, .name = "Приложение к бухгалтерскому балансу (форма 5)"},
        {.code = 710006, .name = "Отчет о целевом использовании полученных средств"},
        {.code = 710096, .name = "Упрощенная бухгалтерская (финансовая) отчетность"},
        {.code = 710097, .name = "Бухгалтерская (финансовая) отчетность социально ориентированных некоммерческих организаций"},
        {.code = 710098, .name = "Бухгалтерская отчетность субъектов малого предпринимательства"},
        {.code = 710099, .name = "Бухгалтерская отчетность"},
        {.code = 1120101, .name = "Справка об исполнении налогоплательщиком (плательщиком сбора, налоговым агентом) обязанности по уплате налогов, сборов, пеней, штрафов, процентов"},
        {.code = 1151001, .name = "Налоговая декларация по налогу на добавленную стоимость"},
        {.code = 1151006, .name = "Налоговая декларация по налогу на прибыль организаций"},
        {.code = 1151020, .name = "Налоговая декларация по налогу на доходы физических лиц (форма 3-НДФЛ)"},
        {.code = 1151059, .name = "Налоговая декларация по единому сельскохозяйственному налогу"},
        {.code = 1151099, .name = "Расчет сумм налога на доходы физических лиц, исчисленных и удержанных налоговым агентом (форма 6-НДФЛ)"},
        {.code = 1151100, .name = "Расчет сумм налога на доходы физических лиц, исчисленных и удержанных налоговым агентом"},
        {.code = 1152016, .name = "Налоговая декларация по единому налогу на вмененный доход для отдельных видов деятельности"},
        {.code = 1152017, .name = "Налоговая декларация по налогу, уплачиваемому в связи с применением упрощенной системы налогообложения"},
        {.code = 1152026, .name = "Налоговая декларация по налогу на имущество организаций"},
        {.code = 1152028, .name = "Налоговый расчет по авансовому платежу по налогу на имущество организаций"},
        {.code = 1160080, .name = "Справка о состоянии расчетов по налогам, сборам, пеням, штрафам, процентам организаций и индивидуальных предпринимателей"},
        {.code = 1160081, .name = "Справка о состоянии расчетов по налогам, сборам, пеням и штрафам, процентам физических лиц, не являющихся индивидуальными предпринимателями"},
        {.code = 1234567, .name = "КНД: 1234567"},
        {.code = 1151002, .name = "КНД: 1151002"},
        {.code = -5, .name = "КНД: -5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(U(CQRBDocument::FormName(c.code)), c.name);
    }
    // No code beyond the table has a text of its own.
    int32_t listed = 0;
    // A text that does not begin with the fallback prefix counts as listed. The range takes in the
    // lowest listed code, 409806, and the highest, 1160081. A new form needs a row above and a
    // higher count below, and a code outside the range needs wider limits too.
    for (int32_t code = 400000; code < 1200000; ++code)
        if (U(CQRBDocument::FormName(code)).rfind("КНД: ", 0) != 0) ++listed;
    // The rows add up as 3 codes from 409806 to 409814, 10 from 710001 to 710099, 1120101 alone, 6
    // from 1151001 to 1151100, 4 from 1152016 to 1152028, and 2 from 1160080: 26 in all.
    EXPECT_EQ(listed, 26);
}

// Every listed code with its text, code 0, and codes that are not listed.
TEST(WizardEntryNames, PeriodNames) {
    // Both endings start with a space, so they can be put straight after the period's own words.
    // The second contains the first: code 51 ends with the short one and code 91 with the long
    // one.
    const std::string reorganisation = " при реорганизации (ликвидации) организации";
    const std::string interim = reorganisation + " (промежуточная отчетность)";
    struct Case {
        int32_t code;
        std::string name;
    };
    // Texts are compared to the letter, and similar ones differ on purpose: code 51 has "1
    // квартал" but 91 has "I квартал", 33 spells out "девять месяцев" but 53 has "9 месяцев", and
    // 90 ends in two spaces. Unlisted codes are taken from the gaps next to listed ones, such as
    // 13, 32, 57 and 70.
    const Case cases[] = {
        {.code = 0, .name = ""},
        {.code = 1, .name = "январь"},
        {.code = 2, .name = "февраль"},
        {.code = 3, .name = "март"},
        {.code = 4, .name = "апрель"},
        {.code = 5, .name = "май"},
        {.code = 6, .name = "июнь"},
        {.code = 7, .name = "июль"},
        {.code = 8, .name = "август"},
        {.code = 9, .name = "сентябрь"},
        {.code = 10, .name = "октябрь"},
        {.code = 11, .name = "ноябрь"},
        {.code = 12, .name = "декабрь"},
        {.code = 20, .name = "квартал"},
        {.code = 21, .name = "1 квартал"},
        {.code = 22, .name = "2 квартал"},
        {.code = 23, .name = "3 квартал"},
        {.code = 24, .name = "4 квартал"},
        {.code = 31, .name = "полугодие"},
        {.code = 33, .name = "девять месяцев"},
        {.code = 34, .name = "год"},
        {.code = 35, .name = "один месяц"},
        {.code = 36, .name = "два месяца"},
        {.code = 37, .name = "три месяца"},
        {.code = 38, .name = "четыре месяца"},
        {.code = 39, .name = "пять месяцев"},
        {.code = 40, .name = "шесть месяцев"},
        {.code = 41, .name = "семь месяцев"},
        {.code = 42, .name = "восемь месяцев"},
        {.code = 43, .name = "девять месяцев"},
        {.code = 44, .name = "десять месяцев"},
        {.code = 45, .name = "одиннадцать месяцев"},
        {.code = 46, .name = "год"},
        {.code = 50, .name = "последний налоговый период" + reorganisation},
        {.code = 51, .name = "1 квартал" + reorganisation},
        {.code = 52, .name = "полугодие" + reorganisation},
        {.code = 53, .name = "9 месяцев" + reorganisation},
        {.code = 54, .name = "2 квартал" + reorganisation},
        {.code = 55, .name = "3 квартал" + reorganisation},
        {.code = 56, .name = "4 квартал" + reorganisation},
        {.code = 71, .name = "за январь" + reorganisation},
        {.code = 72, .name = "за февраль" + reorganisation},
        {.code = 73, .name = "за март" + reorganisation},
        {.code = 74, .name = "за апрель" + reorganisation},
        {.code = 75, .name = "за май" + reorganisation},
        {.code = 76, .name = "за июнь" + reorganisation},
        {.code = 77, .name = "за июль" + reorganisation},
        {.code = 78, .name = "за август" + reorganisation},
        {.code = 79, .name = "за сентябрь" + reorganisation},
        {.code = 80, .name = "за октябрь" + reorganisation},
        {.code = 81, .name = "за ноябрь" + reorganisation},
        {.code = 82, .name = "за декабрь" + reorganisation},
        {.code = 90, .name = "год" + reorganisation + "  "},
        {.code = 91, .name = "I квартал" + interim},
        {.code = 92, .name = "полугодие" + interim},
        {.code = 93, .name = "9 месяцев" + interim},
        {.code = 94, .name = "год" + interim},
        {.code = 99, .name = "иное"},
        {.code = 47, .name = "Период: 47"},
        {.code = 13, .name = "Период: 13"},
        {.code = 32, .name = "Период: 32"},
        {.code = 57, .name = "Период: 57"},
        {.code = 70, .name = "Период: 70"},
        {.code = 83, .name = "Период: 83"},
        {.code = 95, .name = "Период: 95"},
        {.code = 100, .name = "Период: 100"},
        {.code = -1, .name = "Период: -1"},
    };
    int32_t named = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(U(CQRBDocument::PeriodName(c.code)), c.name);
        // Code 0 is left out because its empty text lacks the fallback prefix and would otherwise
        // be counted as a name.
        if (c.code != 0 && c.name.rfind("Период: ", 0) != 0) ++named;
    }
    // Codes are counted, not different texts: 33 and 43 share one text, as do 34 and 46, and each
    // still counts. The sum is 12 months, 5 codes from 20 to 24, 3 from 31 to 34, 12 from 35 to
    // 46, 7 from 50, 12 from 71, 5 from 90, and 99.
    EXPECT_EQ(named, 57);  // the table above holds every listed code
    // No code beyond the table has a text of its own.
    int32_t listed = 0;
    // Starts at 1 for the same reason that code 0 is skipped above; from 0 the result would be 58.
    // Equal counts here and in the table mean that a code added to the class without a row here
    // fails the test.
    for (int32_t code = 1; code < 1000; ++code)
        if (U(CQRBDocument::PeriodName(code)).rfind("Период: ", 0) != 0) ++listed;
    EXPECT_EQ(listed, 57);
}

// The path is split as text alone, and the test creates neither file. Folder() keeps its trailing
// slash, so Folder() + FileName() gives the full path again, also for a bare name, where the
// folder is empty. The second SetFileName() on the same entry has to replace every part left from
// the first.
TEST_F(WizardEntry, FileNameParts) {
    CQRBDocument entry(config.get());
    entry.SetFileName("/data/in/NO_X.xml");
    EXPECT_EQ(entry.FullPath(), "/data/in/NO_X.xml");
    EXPECT_EQ(entry.FileName(), "NO_X.xml");
    EXPECT_EQ(entry.Folder(), "/data/in/");
    entry.SetFileName("bare.zip");
    EXPECT_EQ(entry.FileName(), "bare.zip");
    EXPECT_EQ(entry.Folder(), "");
}

// Covers the order in which the kinds win: the folder mark comes before a check record, and a
// check record before the loaded state. The record's path matches neither entry, so its presence
// alone decides the kind.
TEST_F(WizardEntry, StatusKinds) {
    CCheckResult record("/x/a.xml", 3, "");
    auto folder = std::make_unique<CQRBDocument>(config.get());
    folder->SetFileName(In("pkg"));
    folder->SetIsFolder(true);
    // The directory really exists, so the absence of a load attempt below comes from the folder
    // mark and not from a missing path.
    fs::create_directories(In("pkg"));
    EXPECT_EQ(folder->GetStatusKind(), CQRBDocument::skFolder);
    folder->EnsureLoaded();  // a folder is never read
    EXPECT_FALSE(folder->LoadAttempted());
    // The same local record is handed to two entries, which therefore must not delete it. It is
    // declared before them and so outlives both.
    folder->SetCheckResult(&record);
    EXPECT_EQ(folder->GetStatusKind(), CQRBDocument::skFolder);

    CopyPackage("decl_good", "good");
    auto fresh = std::make_unique<CQRBDocument>(config.get());
    fresh->SetFileName(Main("good", kGoodId));
    // Setting a name reads nothing; the kind changes only once EnsureLoaded() has run.
    EXPECT_EQ(fresh->GetStatusKind(), CQRBDocument::skNotLoaded);
    fresh->EnsureLoaded();
    EXPECT_EQ(fresh->GetStatusKind(), CQRBDocument::skLoaded);
    fresh->SetCheckResult(&record);
    EXPECT_EQ(fresh->GetStatusKind(), CQRBDocument::skChecked);

    auto failed = Load(In("missing.xml"));
    // A failed load has no kind of its own and looks like an entry that was never loaded. The
    // error text is what tells the two apart.
    EXPECT_EQ(failed->GetStatusKind(), CQRBDocument::skNotLoaded);
    EXPECT_EQ(U(failed->LoadError()), "Файл не найден: [" + In("missing.xml") + "]");
}

TEST_F(WizardEntry, DeclarationData) {
    CopyPackage("decl_good", "good");
    auto entry = Load(Main("good", kGoodId));
    EXPECT_TRUE(entry->LoadAttempted());
    // Stops the test here on failure, with the load error in the output, since the field checks
    // below would only repeat the same failure many times.
    ASSERT_TRUE(entry->Loaded()) << U(entry->LoadError());
    EXPECT_EQ(entry->LoadError(), "");
    EXPECT_EQ(U(entry->Taxpayer()), "ООО \"Тест\"");
    EXPECT_EQ(entry->INN(), "7701234567");
    EXPECT_EQ(entry->KPP(), "770101001");
    EXPECT_EQ(entry->FormCode(), 1151001);
    EXPECT_EQ(entry->Year(), "2024");
    EXPECT_EQ(entry->PeriodCode(), 21);
    // The entry keeps codes and turns them into text on request, so these two lines join the
    // loaded data to the name tables: 1151001 and 21 give the same texts as the rows for those
    // codes.
    EXPECT_EQ(U(entry->GetFormName()), "Налоговая декларация по налогу на добавленную стоимость");
    EXPECT_EQ(U(entry->GetPeriodName()), "1 квартал");

    // The copy carries every field and the same record.
    CCheckResult record(entry->FullPath(), 3, "");
    entry->SetCheckResult(&record);
    // The copy is taken after the load and after the record is attached, so both have to carry
    // over. It already reports an attempted and successful load without EnsureLoaded() being
    // called on it. The record and the configuration are compared by address: they are shared, not
    // duplicated.
    const auto copy = entry->Clone();
    EXPECT_EQ(copy->FullPath(), entry->FullPath());
    EXPECT_EQ(copy->FileName(), entry->FileName());
    EXPECT_EQ(copy->Folder(), entry->Folder());
    EXPECT_EQ(copy->Taxpayer(), entry->Taxpayer());
    EXPECT_EQ(copy->INN(), entry->INN());
    EXPECT_EQ(copy->KPP(), entry->KPP());
    EXPECT_EQ(copy->FormCode(), 1151001);
    EXPECT_EQ(copy->Year(), "2024");
    EXPECT_EQ(copy->PeriodCode(), 21);
    EXPECT_TRUE(copy->LoadAttempted());
    EXPECT_TRUE(copy->Loaded());
    EXPECT_EQ(copy->CheckResult(), &record);
    EXPECT_EQ(copy->Config(), config.get());
}

// Part files of a plain declaration, renamed or removed beside the main file.
TEST_F(WizardEntry, PlainDeclarationParts) {
    const std::string id = kGoodId;
    struct Case {
        const char* name;
        // Each suffix is appended to the bare identifier and so includes the ".xml" of the main
        // file's name. For example, {".xml.KV.xml", ".KV.xml"} turns "<id>.xml.KV.xml" into
        // "<id>.KV.xml". Both spellings have to be accepted.
        std::vector<std::pair<std::string, std::string>> renames;  // {suffix now, suffix after ("" removes)}
        std::string error;
    };
    // The main file is left alone in every case, so a failure can only concern the four parts
    // beside it. The cases with one, two and four parts absent cover both headings and the order
    // of the list.
    const Case cases[] = {
        {.name = "all five", .renames = {}, .error = ""},
        {.name = "signatures named without .xml",
         .renames = {{".xml.p7s", ".p7s"}, {".xml.LURN.p7s", ".LURN.p7s"}, {".xml.KV.xml", ".KV.xml"},
                     {".xml.KV.p7s", ".KV.p7s"}},
         .error = ""},
        {.name = "receipt missing", .renames = {{".xml.KV.xml", ""}}, .error = kMissingOne + kReceipt},
        {.name = "receipt and its signature missing",
         .renames = {{".xml.KV.xml", ""}, {".xml.KV.p7s", ""}},
         .error = kMissingMany + kReceipt + "\r\n" + kReceiptSignature},
        {.name = "every part missing",
         .renames = {{".xml.p7s", ""}, {".xml.LURN.p7s", ""}, {".xml.KV.xml", ""}, {".xml.KV.p7s", ""}},
         .error = kMissingMany + kTaxpayerSignature + "\r\n" + kAuthoritySignature + "\r\n" + kReceipt + "\r\n" +
                  kReceiptSignature},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a fresh copy in a folder of its own, so files removed for one case are
        // not missing in the next.
        const std::string folder = "case" + std::to_string(n++);
        CopyPackage("decl_good", folder);
        for (const auto& [from, to] : c.renames) {
            const std::string base = In(folder) + "/" + id;
            if (to.empty())
                fs::remove(base + from);
            else
                fs::rename(base + from, base + to);
        }
        auto entry = Load(Main(folder, kGoodId));
        EXPECT_EQ(U(entry->LoadError()), c.error);
        // Loaded state and error text have to agree: an absent part alone is enough to refuse the
        // declaration, even though its main file is intact.
        EXPECT_EQ(entry->Loaded(), c.error.empty());
        EXPECT_TRUE(entry->LoadAttempted());
    }
}

TEST_F(WizardEntry, DeclarationNameAndContent) {
    // The file identifier may differ from the file name in letter case only.
    const std::string lower = platform::text::AnsiLowerCase(kGoodId);
    CopyPackage("decl_good", "case");
    for (const char* suffix : {".xml", ".xml.p7s", ".xml.LURN.p7s", ".xml.KV.xml", ".xml.KV.p7s"})
        fs::rename(In("case/") + kGoodId + suffix, In("case/") + lower + suffix);
    auto differentCase = Load(In("case/") + lower + ".xml");
    EXPECT_TRUE(differentCase->Loaded()) << U(differentCase->LoadError());
    EXPECT_EQ(differentCase->INN(), "7701234567");

    // Another name is refused.
    CopyPackage("decl_good", "other");
    // Only the main file is renamed and the parts keep the old identifier. The error expected is
    // still the one about the name, so a mismatch is reported ahead of absent parts.
    fs::rename(Main("other", kGoodId), In("other/NO_NDS_renamed.xml"));
    auto renamed = Load(In("other/NO_NDS_renamed.xml"));
    EXPECT_FALSE(renamed->Loaded());
    EXPECT_EQ(U(renamed->LoadError()), "Ошибка проверки соответствия имени декларации");

    // A damaged file; a failed load is not retried even when the file is mended.
    CopyPackage("decl_good", "damaged");
    // The good bytes are kept before the file is overwritten, to mend it later in the test.
    const std::string good = FileBytes(Main("damaged", kGoodId));
    // Another document in place of the declaration.
    WriteBytes(Main("damaged", kGoodId), W("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<Справка Номер=\"1\"/>"));
    auto damaged = Load(Main("damaged", kGoodId));
    EXPECT_FALSE(damaged->Loaded());
    // The error is fixed text followed by details in square brackets. Only the fixed part and the
    // closing bracket are compared, so the wording of the details may change freely.
    EXPECT_EQ(U(damaged->LoadError()).rfind("Ошибка разбора декларации (возможно неверный формат) [", 0), 0u)
        << U(damaged->LoadError());
    EXPECT_EQ(damaged->LoadError().substr(damaged->LoadError().size() - 1), "]");
    const std::string error = damaged->LoadError();
    WriteBytes(Main("damaged", kGoodId), good);
    // The file is valid again by now, yet the call must change nothing: one attempt, even a failed
    // one, is final for the entry. The error stays the same and the fields stay empty. Reading a
    // mended file takes a new entry.
    damaged->EnsureLoaded();
    EXPECT_FALSE(damaged->Loaded());
    EXPECT_EQ(damaged->LoadError(), error);
    EXPECT_EQ(damaged->INN(), "");
}

TEST_F(WizardEntry, PlainAnswerIsReadAsDeclaration) {
    // Chosen in a folder, an answer file goes through the declaration's steps:
    // the parts of a declaration are looked for beside it.
    CopyPackage("answer_good", "answer");
    auto entry = Load(In("answer/") + kAnswerId + ".xml");
    EXPECT_FALSE(entry->Loaded());
    // Three of the four parts are reported and the authority's signature is not among them. The
    // same package in an archive is recognised as an answer and loads, as the "answer" case of
    // ZipPackages shows.
    EXPECT_EQ(U(entry->LoadError()), kMissingMany + kTaxpayerSignature + "\r\n" + kReceipt + "\r\n" + kReceiptSignature);
}

TEST_F(WizardEntry, ZipPackages) {
    struct Case {
        const char* name;
        ZipItems items;
        std::string error;
        // An empty value here also means that the identifying fields are not checked for the case,
        // so the rows that expect an error leave these members at their defaults.
        std::string inn = "";
        int32_t form = 0;
        std::string year = "";
        int32_t period = 0;
    };
    const std::string answerXml = std::string(kAnswerId) + ".xml";
    // The main file is picked by its name. A receipt does not qualify, though it ends in ".xml"
    // and begins with the declaration's identifier, and neither does "report.xml". An answer loads
    // with an empty year and period 0, so those defaults are real expectations in its row.
    const Case cases[] = {
        {.name = "declaration", .items = PackageItems("decl_good"), .error = "", .inn = "7701234567",
         .form = 1151001, .year = "2024", .period = 21},
        {.name = "declaration after its receipt and an unrelated file",
         .items = [] {
             // Reversing the items and putting an unrelated ".xml" first keeps the declaration
             // from being found merely because it is the first entry or the first XML file.
             ZipItems items = PackageItems("decl_good");
             std::reverse(items.begin(), items.end());
             items.insert(items.begin(), {"readme.xml", "<a/>"});
             return items;
         }(),
         .error = "", .inn = "7701234567", .form = 1151001, .year = "2024", .period = 21},
        {.name = "declaration without receipt signature",
         .items = PackageItems("decl_good",
                               [](const std::string& n) {
                                   // The suffix is 7 characters long, and the length test comes
                                   // first so that the subtraction cannot wrap on a shorter name.
                                   // An empty result leaves the item out of the archive.
                                   return n.size() > 7 && n.substr(n.size() - 7) == ".KV.p7s" ? std::string() : n;
                               }),
         .error = kMissingOne + kReceiptSignature},
        {.name = "signatures named without .xml",
         .items = PackageItems("decl_good",
                               [](const std::string& n) {
                                   const size_t at = n.find(".xml.");
                                   // Cuts the 4 characters of ".xml" but keeps the dot after them:
                                   // "<id>.xml.KV.p7s" becomes "<id>.KV.p7s". The main file has
                                   // nothing after its ".xml", so the search with the second dot
                                   // misses it and its name stays as it is.
                                   return at == std::string::npos ? n : n.substr(0, at) + n.substr(at + 4);
                               }),
         .error = "", .inn = "7701234567", .form = 1151001, .year = "2024", .period = 21},
        {.name = "answer", .items = PackageItems("answer_good"), .error = "", .inn = "7701234567", .form = 1120101},
        {.name = "answer without signature",
         .items = {{answerXml, FileBytes(testpki::Path("packages/answer_good/" + answerXml))}},
         .error = kMissingOne + "ЭЦП налогового органа под справкой"},
        {.name = "answer not in XML",
         .items = {{std::string(kAnswerId) + ".txt", FileBytes(testpki::Path("packages/answer_good/" + answerXml))}},
         .error = "Обработываются только ответы в формате XML"},
        {.name = "damaged answer",
         .items = {{answerXml, "<?xml version=\"1.0\"?><Файл"}},
         .error = "Ошибка разбора ответа (возможно неверный формат) ["},
        {.name = "answer named otherwise",
         .items = {{"IU_SPKR_other.xml", FileBytes(testpki::Path("packages/answer_good/" + answerXml))}},
         .error = "Ошибка проверки соответствия имени ответа"},
        {.name = "no document-type prefix", .items = {{"report.xml", "<a/>"}, {"x.p7s", "x"}},
         .error = "Главный файл набора не найден"},
        {.name = "only the receipt", .items = {{std::string(kGoodId) + ".xml.KV.xml", "<a/>"}},
         .error = "Главный файл набора не найден"},
        // The batch check would refuse to unpack it, so no part counts under such a name.
        {.name = "a part under a name that leaves the folder",
         .items = PackageItems("decl_good",
                               [](const std::string& n) {
                                   // Only the receipt's signature gets the "../" prefix. The main
                                   // file is intact, yet the whole archive is refused, and the
                                   // error quotes the entry's name as stored.
                                   return n.size() > 7 && n.substr(n.size() - 7) == ".KV.p7s" ? "../" + n : n;
                               }),
         .error = "Недопустимое имя файла в zip-архиве: [../" + std::string(kGoodId) + ".xml.KV.p7s]"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string zip = In("zip" + std::to_string(n++) + ".zip");
        MakeZip(zip, c.items);
        auto entry = Load(zip);
        if (c.error.empty()) {
            EXPECT_TRUE(entry->Loaded()) << U(entry->LoadError());
            EXPECT_EQ(entry->LoadError(), "");
        } else {
            EXPECT_FALSE(entry->Loaded());
            // The expected text is compared as a beginning, because the row for the damaged answer
            // stops at "[" and the parser's details follow it.
            EXPECT_EQ(U(entry->LoadError()).substr(0, c.error.size()), c.error);
        }
        if (!c.inn.empty()) {
            EXPECT_EQ(U(entry->Taxpayer()), "ООО \"Тест\"");
            EXPECT_EQ(entry->INN(), c.inn);
            EXPECT_EQ(entry->KPP(), "770101001");
            EXPECT_EQ(entry->FormCode(), c.form);
            EXPECT_EQ(entry->Year(), c.year);
            EXPECT_EQ(entry->PeriodCode(), c.period);
        }
        // Nothing of the archive stays in the temporary folder.
        EXPECT_EQ(Tree(config->TempDir), std::vector<std::string>{});
    }
}

// Only the main file is unpacked, into memory, within the bound the batch check
// puts on a whole package; an archive whose main file claims more is refused
// before a byte of it is read, and nothing is written to disk.
TEST_F(WizardEntry, ZipMainFileSizeBound) {
    const std::string mainName = std::string(kGoodId) + ".xml";
    struct Case {
        const char* name;
        // Zero means that the archive is left as MakeZip wrote it. Any other value replaces the
        // size stated for the entry, while the stored data stays small, so a refusal can come only
        // from the stated size.
        uint64_t declared;
        bool loads;
    };
    const Case cases[] = {
        {.name = "as stored", .declared = 0, .loads = true},
        {.name = "one byte over the bound", .declared = CQRBDocument::kMaxMainFileSize + 1, .loads = false},
        {.name = "near 4 GiB", .declared = 0xFFFFFFF0u, .loads = false},  // 0xFFFFFFFF would mean ZIP64
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZipItems items = PackageItems("decl_good");
        // The size is changed for the archive's first entry only, so the main file has to be moved
        // to the front. The other items keep their order.
        std::stable_partition(items.begin(), items.end(), [&](const auto& item) { return item.first == mainName; });
        // Without this stop, a wrong first entry would have its size changed instead, and the case
        // would test something else.
        ASSERT_EQ(items.front().first, mainName);
        const std::string zip = In("bound" + std::to_string(n++) + ".zip");
        MakeZip(zip, items);
        // The size is passed as 32 bits. The bound plus one has to fit in that, or the cast would
        // wrap to a small number and the case would no longer exceed the bound.
        if (c.declared) SetFirstEntryDeclaredSize(zip, uint32_t(c.declared));
        auto entry = Load(zip);
        EXPECT_EQ(entry->Loaded(), c.loads) << U(entry->LoadError());
        if (c.loads) {
            EXPECT_EQ(entry->INN(), "7701234567");
        } else {
            // The bound is printed from the constant, so changing its value does not require
            // editing the expected text.
            EXPECT_EQ(U(entry->LoadError()), "Размер файла [" + mainName + "] zip-архива превышает допустимый (" +
                                                 std::to_string(CQRBDocument::kMaxMainFileSize) + " байт)");
            EXPECT_EQ(entry->INN(), "");
        }
        EXPECT_EQ(Tree(config->TempDir), std::vector<std::string>{});
    }
}

// A plain ".xml" document is read whole into memory too: within the same
// bound as a package's main file, whatever its other parts.
TEST_F(WizardEntry, PlainMainFileSizeBound) {
    CopyPackage("decl_good", "huge");
    const std::string main = Main("huge", kGoodId);
    // Growing the file adds zero bytes after the valid document. Name and parts are still right,
    // and the expected error is about size, not parsing, so the length has to be checked before
    // the content is parsed.
    fs::resize_file(main, CQRBDocument::kMaxMainFileSize + 1);  // sparse: no disk space is used
    auto entry = Load(main);
    EXPECT_TRUE(entry->LoadAttempted());
    EXPECT_FALSE(entry->Loaded());
    EXPECT_EQ(U(entry->LoadError()), "Файл слишком велик!");
    EXPECT_EQ(entry->INN(), "");
}

TEST_F(WizardEntry, DamagedArchives) {
    struct Case {
        const char* name;
        std::string path;
        std::string error;
    };
    // The first two rows fail to open as archives, while the third opens but holds no main file,
    // hence the different error. The ".p7s" row shows that a file with that extension is treated
    // as an archive and not as a plain document. Its file is written while the table is being
    // built, before any load.
    const Case cases[] = {
        {.name = "not an archive", .path = CopyPackage("zip/not_zip.zip", "not_zip.zip"),
         .error = "Файл не является zip-архивом"},
        {.name = "a text file under another extension",
         .path = [&] {
             WriteBytes(In("notes.p7s"), "plain text");
             return In("notes.p7s");
         }(),
         .error = "Файл не является zip-архивом"},
        {.name = "an unrelated file only", .path = CopyPackage("zip/no_package.zip", "no_package.zip"),
         .error = "Главный файл набора не найден"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto entry = Load(c.path);
        EXPECT_FALSE(entry->Loaded());
        EXPECT_TRUE(entry->LoadAttempted());
        EXPECT_EQ(U(entry->LoadError()), c.error);
    }
    // An archive with an entry that climbs out of its folder is refused whole:
    // nothing lands beside the temporary folder.
    auto evil = Load(CopyPackage("zip/evil.zip", "evil.zip"));
    EXPECT_FALSE(evil->Loaded());
    // Any error text will do here; what matters is the refusal and the absence of files.
    EXPECT_NE(evil->LoadError(), "");
    EXPECT_EQ(Tree(config->TempDir), std::vector<std::string>{});
    // Searches the whole test folder and not just the temporary one, since a climbing entry would
    // land outside the latter. The check relies on "escaped" being part of that entry's name, so
    // the sample archive and this word have to change together.
    for (const auto& name : Tree(tmp.Path())) EXPECT_EQ(name.find("escaped"), std::string::npos) << name;
}

}  // namespace
