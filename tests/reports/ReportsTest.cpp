/*
 * Checks the four HTML report kinds made from a batch of check records. The fixture fills six
 * records and turns them into one XML protocol; Render passes it to RenderReport and parses the
 * result, so tests can query cells by XPath or search the raw bytes kept in html. Records are
 * addressed by position, which ties the expectations to the filling order in SetUp. Some tests
 * build a protocol from a separate SampleRun instead, for odd characters, form and period names or
 * an empty run. The last tests cover saving to disk: what is written, refused or raised.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "HtmlDoc.h"
#include "Records.h"
#include "TestUtil.h"
#include "config/ConfigTestUtil.h"
#include "engine/check/ProtocolFiles.h"
#include "engine/xml/XslTransformer.h"
#include "platform/win/Exception.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// Written without the closing period, which the tests append where a report adds one. The
// ampersand is plain because the comparison is with parsed text.
const char* const kAuthentic101 =
    "Установлена подлинность ЭП должностного лица налогового органа на документе и на квитанции о приёме "
    "документа налоговым органом. Сертификат ключа подписи должностного лица налогового органа выдан "
    "АО «Ц&Т» УЦ ЛУРН России";
// The input-control protocol is expected to put a lead-in before this text and the code in
// brackets after it.
const char* const kText416 =
    "Не читаются документ (включая ЭП) и квитанция о приёме документа налоговым органом (включая ЭП) из "
    "файла-архива (неизвестный формат файла-архива)";

// The run of every report: two authentic packages, one not authentic, one that
// cannot be checked, and two files stopped at the input control.
class ReportsTest : public ::testing::Test {
protected:
    // The order of adding fixes the XPath positions used below. Records that passed the input
    // control are numbered 1 to 4 as NO_BOUH_1.zip, NO_2.xml, NO_3.xml, NO_4.xml; those that
    // failed are 1 bad.p7s and 2 x.zip. A record inserted in between shifts these numbers and the
    // counts.
    void SetUp() override {
        AddTwoRecords(run);  // authentic "Рога & Копыта", and bad.p7s stopped at the input control

        CCheckResult& c = run.Add("/in/pkg/NO_2.xml", 21, 203);
        c.Base().SetTitle("NO_2.xml");
        // Arguments 7, 8 and 9 fill the text of code 203: the name of the differing field, its
        // value in the document and its value in the signature. They come out as "(ИНН) ... 7702
        // (документ) / 7703 (ЭП)".
        for (auto [n, v] : {std::pair{7, "ИНН"}, {8, "7702"}, {9, "7703"}}) c.SetTemplateArg(n, W(v));
        c.Info().Name = W("ИП Петров");
        c.Info().Inn = "7702";
        c.Info().Knd = "1151001";  // no name of its own
        c.Info().Year = "2024";
        // A period code without a name, so the reports fall back to "период 5 2024 г.". The KPP is
        // left unset on purpose of the same kind: its cell part stays empty.
        c.Info().Period = "5";
        c.SetHash("FFEE");

        CCheckResult& d = run.Add("/in/pkg/NO_3.xml", 33, 302);
        d.Base().SetTitle("NO_3.xml");
        d.SetTemplateArg(10, "-1");
        d.SetTemplateArg(11, W("Неизвестная ошибка"));
        d.Info().Name = W("ЗАО Восток");
        // Form and period both have names here: 0409806 gives the published balance sheet and 21
        // with 2024 gives "1 квартал 2024 г.".
        d.Info().Knd = "0409806";
        d.Info().Period = "21";
        d.Info().Year = "2024";

        // The second authentic record. It has a name but no form code, period or INN, which covers
        // the cells that stay empty.
        CCheckResult& e = run.Add("/in/pkg/NO_4.xml", 11, 101);
        e.Base().SetTitle("NO_4.xml");
        e.SetTemplateArg(4, "X");
        e.Info().Name = W("ООО Север");

        // Shares the first code 33 with NO_3.xml, yet this one is expected among the failed and
        // that one among the passed, so the first code alone does not decide the split.
        CCheckResult& f = run.Add("/in/x.zip", 33, 406);
        f.Base().SetTitle("x.zip");
        f.AddFile("/unpacked/a.KV.xml");
        f.AddFile("/unpacked/b.txt");

        // Comes last, because the protocol is text and would not pick up later changes to the
        // records.
        xml = BuildXmlProtocol(run.results, ProtocolNow());
    }

    // Leaves the raw bytes in html for tests that look at encoding or escaping; the next call
    // replaces them.
    HtmlDoc Render(int kind) {
        html = RenderReport(kind, xml);
        return HtmlDoc(html);
    }

    SampleRun run;
    std::string xml;
    std::string html;
};

// What every report shows above and below its records.
void ExpectFrame(const HtmlDoc& doc, const char* title, const char* subject, const char* suffix) {
    EXPECT_EQ(doc.Text("/html/head/title"), title);
    // Paragraphs are looked up by full text, so leading blanks and tabs count, while their order
    // on the page and repeats are not checked.
    const Lines paragraphs = doc.Texts("//p");
    auto has = [&](const std::string& text) {
        // EXPECT and not ASSERT, so one run names all the missing paragraphs.
        EXPECT_NE(std::find(paragraphs.begin(), paragraphs.end(), text), paragraphs.end()) << text;
    };
    has("ПРОТОКОЛ");
    has("№ ______ от _________________ г.");
    has(subject);
    has("1.  Объект проверки:");
    has("Сокращенное фирменное наименование кредитной организации (ее филиала), регистрационный номер "
        "(порядковый номер филиала)");
    has("2.\tОснование для проведения проверки:");
    has(" Плановая, в соответствии со Сводным планом комплексных и тематических проверок на 20___ г.");
    has(" Внеплановая, в соответствии с");
    has("3.\tДата и номер поручения на проведение проверки кредитной организации (ее филиала):");
    has("РЕЗУЛЬТАТЫ ПРОВЕРКИ");
    has("Фамилии, подписи лиц, производивших проверку:");
    // The suffix goes after both signature lines: the input-control protocol has "
    // /________________/" there, the other three kinds have nothing.
    has(std::string("Ответственный исполнитель ___________________") + suffix);
    has(std::string("Руководитель ______________________") + suffix);
    EXPECT_EQ(doc.Count("//input[@type='checkbox']"), 2);
}

// The three counts add up to 4, not 6. NO_BOUH_1.zip and NO_4.xml are authentic, NO_2.xml is not,
// and NO_3.xml cannot be established; bad.p7s and x.zip stopped at the input control and are in
// none of them.
void ExpectCounts(const HtmlDoc& doc) {
    EXPECT_EQ(doc.Texts("//p[@class='count']"),
              (Lines{"Количество подлинных документов: 2.", "Количество документов, не признанных подлинными: 1.",
                     "Количество документов, подлинность которых не может быть установлена: 1."}));
}

TEST_F(ReportsTest, ShortReport) {
    HtmlDoc doc = Render(kReportShort);
    ASSERT_TRUE(doc.Parsed());
    ExpectFrame(doc, "Краткий отчёт", "ПРОВЕРКИ ЭЛЕКТРОННОЙ ЦИФРОВОЙ ПОДПИСИ", "");
    EXPECT_EQ(doc.Texts("//table[@id='records']/tr[1]/th"),
              (Lines{"Налогоплательщик", "Наименование документа", "ИНН / КПП", "Период отчётности", "Файл",
                     "Статус"}));
    // Only the records past the input control, in record order.
    ASSERT_EQ(doc.Count("//table[@id='records']/tr[@class='record']"), 4);
    // The file cell shows the package, NO_BOUH_1.zip, and not the document inside it. The status
    // joins the main result and the detailed text with a period after each. Period code 34 with
    // 2023 reads "год 2023 г.".
    EXPECT_EQ(doc.Texts("//table[@id='records']/tr[@class='record'][1]/td"),
              (Lines{"ООО \"Рога & Копыта\"", "Бухгалтерская отчетность", "7701234567 / 770101001", "год 2023 г.",
                     "NO_BOUH_1.zip", std::string("Документ прошёл проверку подлинности. ") + kAuthentic101 + "."}));
    // Covers the fallbacks: a form without a name shows its code, the missing KPP leaves "7702 / "
    // with the trailing blank, and the unnamed period shows its number.
    EXPECT_EQ(doc.Texts("//table[@id='records']/tr[@class='record'][2]/td"),
              (Lines{"ИП Петров", "КНД: 1151001", "7702 / ", "период 5 2024 г.", "NO_2.xml",
                     "Документ не прошёл проверку подлинности. Установлено несоответствие данных о "
                     "налогоплательщике (ИНН) в ЭП и документе: 7702 (документ) / 7703 (ЭП)."}));
    // Row 3 is NO_3.xml, the fourth record of the run, because bad.p7s was added second and takes
    // no row here.
    EXPECT_EQ(doc.Text("//table[@id='records']/tr[@class='record'][3]/td[2]"),
              "Бухгалтерский баланс кредитной организации (публикуемая форма)");
    EXPECT_EQ(doc.Text("//table[@id='records']/tr[@class='record'][3]/td[4]"), "1 квартал 2024 г.");
    EXPECT_EQ(doc.Text("//table[@id='records']/tr[@class='record'][4]/td[1]"), "ООО Север");
    // Compares the full text of a cell, so this finds a file cell that holds nothing but one of
    // the two names.
    EXPECT_EQ(doc.Count("//td[.='bad.p7s' or .='x.zip']"), 0);
    ExpectCounts(doc);
}

TEST_F(ReportsTest, StandardReport) {
    HtmlDoc doc = Render(kReportStandard);
    ASSERT_TRUE(doc.Parsed());
    ExpectFrame(doc, "Стандартный отчёт", "ПРОВЕРКИ ЭЛЕКТРОННОЙ ЦИФРОВОЙ ПОДПИСИ", "");
    ASSERT_EQ(doc.Count("//table[contains(@class,'record')]"), 4);
    // A position after "//" counts among the children of one parent, so [1], [2] and so on address
    // the record blocks as long as they are siblings.
    const std::string first = "//table[contains(@class,'record')][1]";
    EXPECT_EQ(doc.Texts(first + "/tr[1]/td"), (Lines{"ООО \"Рога & Копыта\"", "Бухгалтерская отчетность"}));
    // The star takes th and td cells alike in their order, so labels and values are compared
    // together. No OGRN was set, hence the empty value after its label.
    EXPECT_EQ(doc.Texts(first + "/tr[2]/*"), (Lines{"ИНН / КПП", "7701234567 / 770101001", "ОГРН", "", "год 2023 г."}));
    EXPECT_EQ(doc.Texts(first + "/tr[3]/*"), (Lines{"Файл", "NO_BOUH_1.zip", "Хеш документа", "0A1B2C"}));
    EXPECT_EQ(doc.Texts(first + "/tr[4]/*"),
              (Lines{"ДАТА ПОДПИСИ", "2024.02.29, 23:59", "ВРЕМЯ ПРОВЕРКИ", "2024.03.05, 10:00"}));
    EXPECT_EQ(doc.Text(first + "/tr[5]/td"),
              std::string("Документ прошёл проверку подлинности. ") + kAuthentic101 + ".");
    // Five rows, with the status in the last one. The full report has a sixth, because it puts the
    // signature body in front of the status.
    EXPECT_EQ(doc.Count(first + "/tr"), 5);
    EXPECT_EQ(doc.Count("//th[.='Тело подписи']"), 0);
    // Row 3 alternates label and value, so its second td is the hash and the first is the file.
    EXPECT_EQ(doc.Text("//table[contains(@class,'record')][2]/tr[3]/td[2]"), "FFEE");
    ExpectCounts(doc);
}

TEST_F(ReportsTest, FullReport) {
    HtmlDoc doc = Render(kReportFull);
    ASSERT_TRUE(doc.Parsed());
    ExpectFrame(doc, "Полный отчёт", "ПРОВЕРКИ ЭЛЕКТРОННОЙ ЦИФРОВОЙ ПОДПИСИ", "");
    ASSERT_EQ(doc.Count("//table[contains(@class,'record')]"), 4);
    const std::string first = "//table[contains(@class,'record')][1]";
    // INN and KPP have cells of their own here, where the standard report joins them in one cell
    // and adds the OGRN.
    EXPECT_EQ(doc.Texts(first + "/tr[2]/*"), (Lines{"ИНН", "7701234567", "КПП", "770101001", "год 2023 г."}));
    EXPECT_EQ(doc.Count("//th[.='ОГРН']"), 0);
    // The signature body takes row 5 and moves the status to row 6; the XPaths in the wrapping
    // test below rely on the same row numbers.
    EXPECT_EQ(doc.Texts(first + "/tr[5]/*"), (Lines{"Тело подписи", "3082FF"}));
    EXPECT_EQ(doc.Text(first + "/tr[6]/td"),
              std::string("Документ прошёл проверку подлинности. ") + kAuthentic101 + ".");
    ExpectCounts(doc);
}

TEST_F(ReportsTest, InputControlProtocol) {
    HtmlDoc doc = Render(kReportInputControl);
    ASSERT_TRUE(doc.Parsed());
    ExpectFrame(doc, "Протокол входного контроля", "ВХОДНОГО КОНТРОЛЯ", " /________________/");
    // ExpectFrame only proves that the input-control subject is there; this proves that the
    // subject of the other three kinds is gone.
    EXPECT_EQ(doc.Count("//p[.='ПРОВЕРКИ ЭЛЕКТРОННОЙ ЦИФРОВОЙ ПОДПИСИ']"), 0);

    EXPECT_EQ(doc.Text("//table[@id='passed']/caption"), "Прошли входной контроль");
    EXPECT_EQ(doc.Texts("//table[@id='passed']/tr[1]/th"),
              (Lines{"№ п/п", "Имя пакета / файла", "Путь", "Данные налогоплательщика", "Данные отчётности"}));
    ASSERT_EQ(doc.Count("//table[@id='passed']/tr[@class='record']"), 4);
    const std::string p1 = "//table[@id='passed']/tr[@class='record'][1]";
    EXPECT_EQ(doc.Text(p1 + "/td[1]"), "1");
    // Lines splits a cell at its line breaks: first the package, then the document in it.
    EXPECT_EQ(doc.Lines(p1 + "/td[2]"), (Lines{"NO_BOUH_1.zip", "NO_BOUH_1.xml"}));
    EXPECT_EQ(doc.Text(p1 + "/td[3]"), "/in/Рога&Копыта");
    EXPECT_EQ(doc.Lines(p1 + "/td[4]"), (Lines{"ООО \"Рога & Копыта\"", "ИНН: 7701234567", "КПП: 770101001"}));
    EXPECT_EQ(doc.Lines(p1 + "/td[5]"), (Lines{"Бухгалтерская отчетность", "год 2023 г."}));
    const std::string p2 = "//table[@id='passed']/tr[@class='record'][2]";
    EXPECT_EQ(doc.Text(p2 + "/td[1]"), "2");
    // One line, since the document's title equals the name of its package and is not repeated.
    EXPECT_EQ(doc.Lines(p2 + "/td[2]"), (Lines{"NO_2.xml"}));
    EXPECT_EQ(doc.Lines(p2 + "/td[4]"), (Lines{"ИП Петров", "ИНН: 7702"}));  // no KPP line
    const std::string p4 = "//table[@id='passed']/tr[@class='record'][4]";
    EXPECT_EQ(doc.Lines(p4 + "/td[5]"), (Lines{""}));  // no form code: no reporting data

    EXPECT_EQ(doc.Text("//table[@id='failed']/caption"), "Не прошли входной контроль");
    EXPECT_EQ(doc.Texts("//table[@id='failed']/tr[1]/th"), (Lines{"№ п/п", "Имя файла", "Путь", "Ошибка"}));
    ASSERT_EQ(doc.Count("//table[@id='failed']/tr[@class='record']"), 2);
    const std::string f1 = "//table[@id='failed']/tr[@class='record'][1]";
    // Numbering starts again at 1 in this table, although bad.p7s is the second record of the run.
    EXPECT_EQ(doc.Text(f1 + "/td[1]"), "1");
    // The files of the package follow the "в составе:" line with their own numbers. A lone file
    // lists itself, because it was added as its own content.
    EXPECT_EQ(doc.Lines(f1 + "/td[2]"), (Lines{"bad.p7s", "в составе:", "1. bad.p7s"}));
    EXPECT_EQ(doc.Text(f1 + "/td[3]"), "/in");
    // The cell joins the main result, a colon, the detailed text and the second result code in
    // brackets, with no closing period.
    EXPECT_EQ(doc.Text(f1 + "/td[4]"),
              std::string("Установление подлинности документа невозможно: ") + kText416 + " [416]");
    const std::string f2 = "//table[@id='failed']/tr[@class='record'][2]";
    EXPECT_EQ(doc.Text(f2 + "/td[1]"), "2");
    EXPECT_EQ(doc.Lines(f2 + "/td[2]"), (Lines{"x.zip", "в составе:", "1. a.KV.xml", "2. b.txt"}));
    EXPECT_EQ(doc.Text(f2 + "/td[4]"),
              "Установление подлинности документа невозможно: Отсутствует документ (не найден файл документа с "
              "соответствующим именем) [406]");

    // Here the total does include the stopped records: 6 = 4 passed + 2 failed.
    EXPECT_EQ(doc.Texts("//p[@class='count']"),
              (Lines{"Всего: 6", "Прошли входной контроль: 4", "Не прошли входной контроль: 2"}));
}

TEST_F(ReportsTest, TheReportIsCodePage1251Html) {
    // A browser takes the code page from the head's meta element, which it must meet
    // within the first 1024 bytes and before any text outside ASCII.
    for (int kind : {1, 2, 3, 4}) {
        SCOPED_TRACE(kind);
        Render(kind);
        const size_t charset = html.find("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">");
        // ASSERT, because the position is used in the comparisons that follow.
        ASSERT_NE(charset, std::string::npos);
        EXPECT_LT(charset, 1024u);
        EXPECT_LT(charset, html.find("<title>"));
        // Starts one byte past the element already found, so a hit would be a second meta element.
        EXPECT_EQ(html.find("<meta", charset + 1), std::string::npos);  // no second, contradicting one
    }
    Render(kReportShort);
    // W gives the 1251 bytes of a literal, so these searches run on the raw output. In the text
    // the ampersand is escaped while the quotes stay as they are.
    EXPECT_NE(html.find(W("Краткий отчёт")), std::string::npos);
    EXPECT_NE(html.find(W("ООО \"Рога &amp; Копыта\"")), std::string::npos);
    EXPECT_EQ(html.find("UTF-16"), std::string::npos);
    // D0 9F is the UTF-8 form of this letter, so a hit would mean text that was written without
    // conversion to 1251.
    EXPECT_EQ(html.find("\xD0\x9F"), std::string::npos);  // no UTF-8 "П"
}

// Markup characters, control characters and the byte 1251 leaves undefined in a
// document's data reach the report as text instead of breaking it.
TEST_F(ReportsTest, ValuesThatCouldBreakTheProtocolStillRender) {
    // A run of its own, so this single record is the first in every table.
    SampleRun odd;
    // The source splits at the last slash into the path "/in/R&D" and the package name, which
    // looks like a tag.
    CCheckResult& r = odd.Add("/in/R&D/<a>.xml", 11, 101);
    r.SetTemplateArg(4, "X");
    // The two extra bytes are appended after the conversion by W, because they are meant as raw
    // bytes: 0x98 has no character in 1251 and 0x01 is not allowed in XML 1.0.
    r.Info().Name = W("ООО \"Рога & Копыта\" <Восток> 'Юг'") + "\x98\x01";
    // Ends a CDATA section and may not stand unescaped in XML character data.
    r.Info().Inn = "]]>";
    const std::string protocol = BuildXmlProtocol(odd.results, ProtocolNow());
    // Markup characters come back unchanged after parsing, and the two bytes that cannot be shown
    // become one question mark apiece.
    const std::string name = "ООО \"Рога & Копыта\" <Восток> 'Юг'??";
    for (int kind : {1, 2, 3}) {
        SCOPED_TRACE(kind);
        const Lines texts = HtmlDoc(RenderReport(kind, protocol)).Texts("//td");
        EXPECT_NE(std::find(texts.begin(), texts.end(), name), texts.end());
    }
    // Checked apart from the loop, since this report puts the name and the INN in one cell and the
    // name is then not the cell's full text.
    HtmlDoc input(RenderReport(kReportInputControl, protocol));
    EXPECT_EQ(input.Lines("//table[@id='passed']/tr[@class='record'][1]/td[2]"), (Lines{"<a>.xml"}));
    EXPECT_EQ(input.Text("//table[@id='passed']/tr[@class='record'][1]/td[3]"), "/in/R&D");
    EXPECT_EQ(input.Lines("//table[@id='passed']/tr[@class='record'][1]/td[4]"), (Lines{name, "ИНН: ]]>"}));
}

// File names, paths and hashes have no blanks: their cells may break anywhere, or a long
// name pushes the table past the page and squeezes the status and error texts into a
// column a few letters wide.
TEST_F(ReportsTest, CellsOfLongNamesMayBreakSoTheTablesKeepToThePage) {
    struct Case {
        int kind;
        const char* cells;
    };
    // The positions follow the layouts checked above: column 5 of the short report is the file,
    // row 3 of a block holds file and hash, and row 5 of a full block is the signature body. A
    // column or row added in front of them has to be reflected here.
    const Case cases[] = {
        {kReportShort, "//table[@id='records']/tr[@class='record']/td[5]"},
        {kReportStandard, "//table[contains(@class,'record')]/tr[3]/td"},
        {kReportFull, "//table[contains(@class,'record')]/tr[3]/td | //table[contains(@class,'record')]/tr[5]/td"},
        {kReportInputControl, "//table[@id='passed']/tr[@class='record']/td[2]"},
        {kReportInputControl, "//table[@id='passed']/tr[@class='record']/td[3]"},
        {kReportInputControl, "//table[@id='failed']/tr[@class='record']/td[2]"},
        {kReportInputControl, "//table[@id='failed']/tr[@class='record']/td[3]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.cells);
        HtmlDoc doc = Render(c.kind);
        // Without this an XPath that matches nothing would pass the next check, which expects a
        // count of zero.
        EXPECT_GT(doc.Count(c.cells), 0);
        // Counts the cells that lack the class. Padding the attribute with blanks compares whole
        // words: "nowrap" does not match ' wrap ', "num wrap" does. The parentheses apply the
        // condition to the whole union; without them it would bind to the second path of the full
        // report alone.
        EXPECT_EQ(doc.Count("(" + std::string(c.cells) + ")[not(contains(concat(' ', @class, ' '), ' wrap '))]"), 0);
        const std::string style = doc.Text("/html/head/style");
        // Compares the exact text of the rule, so reformatting the style sheet also has to be done
        // here.
        EXPECT_NE(style.find("td.wrap { word-break: break-all; overflow-wrap: anywhere; }"), std::string::npos);
    }
    // The numbers of the input-control tables keep to one line, heading included.
    HtmlDoc input = Render(kReportInputControl);
    // Looks at the first cell of every table row in the report, so a row that starts with anything
    // but a num cell fails, whichever table it is in.
    EXPECT_EQ(input.Count("//tr/*[1][not(@class='num')]"), 0);
    // One heading for the passed table and one for the failed table.
    EXPECT_EQ(input.Count("//th[@class='num']"), 2);
}

// The blocks of the standard and full reports line up: every block has the same six
// column widths, which fill the page.
TEST_F(ReportsTest, RecordBlocksShareTheirColumns) {
    for (int kind : {kReportStandard, kReportFull}) {
        SCOPED_TRACE(kind);
        HtmlDoc doc = Render(kind);
        const int blocks = doc.Count("//table[contains(@class,'record')]");
        ASSERT_EQ(blocks, 4);
        const Lines first = doc.Texts("//table[contains(@class,'record')][1]/colgroup/col/@width");
        // ASSERT on the number of columns before adding them up.
        ASSERT_EQ(first.size(), 6u);
        int total = 0;
        // stoi reads the leading digits and ignores what follows, such as a percent sign.
        for (const std::string& width : first) total += std::stoi(width);
        EXPECT_EQ(total, 100);
        // XPath positions start at 1 and block 1 is the reference, so the loop begins at 2 and
        // includes the last block.
        for (int i = 2; i <= blocks; ++i)
            EXPECT_EQ(doc.Texts("//table[contains(@class,'record')][" + std::to_string(i) + "]/colgroup/col/@width"),
                      first);
    }
}

// Kinds and resource ids do not run in parallel: short is 102 and standard is 101.
TEST_F(ReportsTest, ResourcesOfTheKinds) {
    EXPECT_EQ(GetReportResourceId(kReportShort), 102);
    EXPECT_EQ(GetReportResourceId(kReportStandard), 101);
    EXPECT_EQ(GetReportResourceId(kReportFull), 103);
    EXPECT_EQ(GetReportResourceId(kReportInputControl), 104);
    // 101 is a resource id and not a kind, so it is refused like the values on either side of the
    // valid kinds.
    for (int kind : {-1, 0, 5, 101}) EXPECT_EQ(GetReportResourceId(kind), 0) << kind;
    for (int id : {101, 102, 103, 104}) {
        SCOPED_TRACE(id);
        const std::string_view text = GetReportStylesheet(id);
        // The text has to begin with the XML declaration, with nothing before it, and end with the
        // closing tag and one newline; a wrongly joined template would show at either end.
        EXPECT_TRUE(text.starts_with("<?xml"));
        EXPECT_TRUE(text.ends_with("</xsl:stylesheet>\n"));
        // The shared templates were joined in where the stylesheet asks for them.
        EXPECT_NE(text.find("<xsl:template name=\"periodName\">"), std::string_view::npos);
        // No directive may be left over, since the stylesheet is used as it is returned.
        EXPECT_EQ(text.find("#include"), std::string_view::npos);
    }
    // 100 and 105 lie just outside the range of ids, and an unknown id gives an empty text.
    EXPECT_TRUE(GetReportStylesheet(100).empty());
    EXPECT_TRUE(GetReportStylesheet(105).empty());
}

// Form and period names go through the same templates in all four stylesheets.
TEST_F(ReportsTest, FormAndPeriodNamesInEveryReport) {
    struct Case {
        const char* knd;
        const char* period;
        const char* year;
        const char* form;
        const char* periodText;
    };
    // The row index decides the record number: entry i becomes record i + 1. Periods are compared
    // as text, so "01" is January while a bare "1" falls back to "период 1". Code 99 without a
    // year gives "иное" with no year ending, and code 90 is expected with three blanks before the
    // year.
    const Case cases[] = {
        {"0409806", "01", "2023", "Бухгалтерский баланс кредитной организации (публикуемая форма)", "январь 2023 г."},
        {"0409807", "12", "2023", "Отчет о прибылях и убытках кредитной организации (публикуемая форма)", "декабрь 2023 г."},
        {"0409814", "20", "2023", "Отчет о движении денежных средств кредитной организации (публикуемая форма)", "квартал 2023 г."},
        {"0710001", "24", "2023", "Бухгалтерский баланс (форма 1)", "4 квартал 2023 г."},
        {"0710002", "31", "2023", "Отчет о прибылях и убытках (форма 2)", "полугодие 2023 г."},
        {"0710003", "33", "2023", "Отчет об изменении капитала (форма 3)", "девять месяцев 2023 г."},
        {"0710004", "35", "2023", "Отчет о движении денежных средств (форма 4)", "один месяц 2023 г."},
        {"0710005", "45", "2023", "Приложение к бухгалтерскому балансу (форма 5)", "одиннадцать месяцев 2023 г."},
        {"0710099", "46", "2023", "Бухгалтерская отчетность", "год 2023 г."},
        {"0710099", "50", "2023", "Бухгалтерская отчетность",
         "последний налоговый период при реорганизации (ликвидации) организации 2023 г."},
        {"0710099", "56", "2023", "Бухгалтерская отчетность", "4 квартал при реорганизации (ликвидации) организации 2023 г."},
        {"0710099", "71", "2023", "Бухгалтерская отчетность", "за январь при реорганизации (ликвидации) организации 2023 г."},
        {"0710099", "82", "2023", "Бухгалтерская отчетность", "за декабрь при реорганизации (ликвидации) организации 2023 г."},
        {"0710099", "90", "2023", "Бухгалтерская отчетность", "год при реорганизации (ликвидации) организации   2023 г."},
        {"0710099", "91", "2023", "Бухгалтерская отчетность",
         "I квартал при реорганизации (ликвидации) организации (промежуточная отчетность) 2023 г."},
        {"0710099", "94", "2023", "Бухгалтерская отчетность",
         "год при реорганизации (ликвидации) организации (промежуточная отчетность) 2023 г."},
        {"0710099", "99", "", "Бухгалтерская отчетность", "иное"},
        {"0710006", "1", "2023", "КНД: 0710006", "период 1 2023 г."},
    };
    SampleRun names;
    // The records share one source name. The list is not sorted, so it keeps the repeats and their
    // order, on which the positions below depend.
    for (const Case& c : cases) {
        CCheckResult& r = names.Add("/in/n.xml", 11, 101);
        // The text of code 101 needs argument 4; its value plays no part in the cells compared
        // here.
        r.SetTemplateArg(4, "X");
        r.Info().Knd = c.knd;
        r.Info().Period = c.period;
        r.Info().Year = c.year;
    }
    const std::string protocol = BuildXmlProtocol(names.results, ProtocolNow());
    struct Place {
        int kind;
        std::string form;    // XPath of record i's form cell, "%" for the record number
        std::string period;
    };
    // The input-control report is missing from this table because it has form and period in a
    // single cell; it gets its own loop below.
    const Place places[] = {
        {kReportShort, "//table[@id='records']/tr[@class='record'][%]/td[2]",
         "//table[@id='records']/tr[@class='record'][%]/td[4]"},
        {kReportStandard, "//table[contains(@class,'record')][%]/tr[1]/td[2]",
         "//table[contains(@class,'record')][%]/tr[2]/td[3]"},
        {kReportFull, "//table[contains(@class,'record')][%]/tr[1]/td[2]",
         "//table[contains(@class,'record')][%]/tr[2]/td[3]"},
    };
    // Works on a copy of the path, so the pattern can be used again for the next record. The path
    // must contain a "%", or replace throws out_of_range.
    auto at = [](std::string xpath, int i) { return xpath.replace(xpath.find('%'), 1, std::to_string(i)); };
    for (const Place& place : places) {
        // Rendered once per kind, then queried for the records one after another.
        HtmlDoc doc(RenderReport(place.kind, protocol));
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(std::to_string(place.kind) + " " + cases[i].knd + "/" + cases[i].period);
            EXPECT_EQ(doc.Text(at(place.form, int(i) + 1)), cases[i].form);
            EXPECT_EQ(doc.Text(at(place.period, int(i) + 1)), cases[i].periodText);
        }
    }
    HtmlDoc doc(RenderReport(kReportInputControl, protocol));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string("4 ") + cases[i].knd + "/" + cases[i].period);
        // Form on the first line and period on the second, so the cell has two lines even for
        // "иное".
        EXPECT_EQ(doc.Lines("//table[@id='passed']/tr[@class='record'][" + std::to_string(i + 1) + "]/td[5]"),
                  (Lines{cases[i].form, cases[i].periodText}));
    }
}

TEST_F(ReportsTest, SaveReportWritesTheRenderedReport) {
    TempFolder tmp;
    for (int kind : {1, 2, 3, 4}) {
        SCOPED_TRACE(kind);
        const std::string target = tmp.Path() + "/report" + std::to_string(kind) + ".htm";
        EXPECT_TRUE(SaveReport(kind, target, xml));
        // The file must hold the same bytes that RenderReport returns, with nothing added or
        // converted on the way.
        EXPECT_EQ(TempFolder::ReadFile(target), RenderReport(kind, xml));
        // Guards against two empty strings comparing equal. The union covers both layouts: table
        // rows in the short and input-control reports, separate tables in the standard and full
        // ones.
        EXPECT_GT(HtmlDoc(TempFolder::ReadFile(target))
                      .Count("//tr[@class='record'] | //table[contains(@class,'record')]"),
                  0);
    }
}

TEST_F(ReportsTest, UnknownKindsWriteNothing) {
    TempFolder tmp;
    // The values just below and just above the valid kinds 1 to 4.
    for (int kind : {0, 5}) {
        SCOPED_TRACE(kind);
        const std::string target = tmp.Path() + "/report" + std::to_string(kind) + ".htm";
        // An unknown kind is reported by the return value, whereas a bad protocol or target
        // raises, as the next two tests show.
        EXPECT_FALSE(SaveReport(kind, target, xml));
        EXPECT_FALSE(fs::exists(target));
        EXPECT_TRUE(RenderReport(kind, xml).empty());
    }
}

TEST_F(ReportsTest, ABrokenProtocolRaisesAndWritesNothing) {
    TempFolder tmp;
    const std::string target = tmp.Path() + "/report.htm";
    EXPECT_THROW(SaveReport(kReportShort, target, "<protocol><checkResult>"), platform::Exception);
    // The target must not appear at all, which requires the transformation to succeed before the
    // file is created.
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(ReportsTest, AnUnwritableTargetRaises) {
    TempFolder tmp;
    // The folder "missing" does not exist, so the file cannot be created; the protocol itself is
    // good.
    EXPECT_THROW(SaveReport(kReportShort, tmp.Path() + "/missing/report.htm", xml), platform::Exception);
}

TEST_F(ReportsTest, AnEmptyRunGivesEmptyTablesAndZeroCounts) {
    // A run without records, whose protocol must still be complete enough for the stylesheets.
    SampleRun none;
    const std::string protocol = BuildXmlProtocol(none.results, ProtocolNow());
    HtmlDoc shortReport(RenderReport(kReportShort, protocol));
    EXPECT_EQ(shortReport.Count("//tr[@class='record']"), 0);
    // The count lines stay and show 0 instead of disappearing or being left blank.
    EXPECT_EQ(shortReport.Text("//p[@class='count'][1]"), "Количество подлинных документов: 0.");
    HtmlDoc input(RenderReport(kReportInputControl, protocol));
    EXPECT_EQ(input.Texts("//p[@class='count']"),
              (Lines{"Всего: 0", "Прошли входной контроль: 0", "Не прошли входной контроль: 0"}));
}

}  // namespace
