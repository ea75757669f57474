// The tax readers on documents written after the formats they read, each in
// code page 1251 and in UTF-8.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "engine/xml/XMLDekl.h"
#include "engine/xml/XMLIu.h"
#include "engine/xml/XMLKV.h"
#include "platform/win/Exception.h"

namespace {

// The parameter of the TaxReaders fixture: a TEST_P body runs once with its documents in code page
// 1251 and once with them in UTF-8, against the same expectations. A third value would need its
// own branch in Document and its own name in INSTANTIATE_TEST_SUITE_P, since both treat whatever
// is not Cp1251 as UTF-8.
enum class Encoding { Cp1251, Utf8 };

// Puts a CR before each LF without looking at what precedes it, so the text has to come in with
// bare LF ends. A text that already had CR LF would get a second CR.
std::string CrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The document with its declaration, as a program of the workstation writes it:
// CR LF line ends, in 1251 declared "windows-1251", or in UTF-8 declared "utf-8".
std::string Document(const std::string& bodyUtf8, Encoding encoding) {
    // Just the body goes through CrLf; the declaration lines below already end in CR LF and would
    // otherwise get a doubled CR.
    std::string body = CrLf(bodyUtf8);
    // The declaration is joined on before W converts the text, so the bytes and the encoding they
    // announce change together.
    if (encoding == Encoding::Cp1251)
        return W(("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n" + body).c_str());
    // The body is used as it stands. It has no byte order mark, so the declaration is what
    // announces the encoding.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n" + body;
}

// Replaces each occurrence and goes on searching behind the inserted text, so a replacement that
// contains the pattern, as "<СвКвитанция " nearly does for "<СвКвит ", is not searched again. The
// pattern must not be empty, or the loop would not end. When the pattern does not occur, the text
// comes back unchanged and without a sign of it.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Runs the call and gives the message of the platform::Exception it throws, converted by U so that
// it compares with the UTF-8 literals here. An exception of another type is not caught and fails
// the test that made the call. The marker "<no error>" differs from an empty message, so a call
// that should throw and does not shows up as a mismatch.
template <class F>
std::string ErrorOf(F call) {
    try {
        call();
    } catch (const platform::Exception& e) {
        return U(e.Message());
    }
    return "<no error>";
}

// Writes date and time in a fixed form, so one string comparison covers six fields: 25 April 2024
// at 14:35:07 gives "2024-04-25 14:35:07", and a time without a date gives "0000-00-00 14:35:07".
// The weekday in LocalTime is left out, which is why AnswerDates checks it by itself.
std::string DateText(const platform::win::LocalTime& t) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buffer;
}

// ---- Declarations and reports ----------------------------------------------------

const char* const kVatDeclaration = R"(<Файл ИдФайл="NO_NDS_7701_7701_7701234567770101001_20240425_8D2E1A" ВерсПрог="ЛУРН-Отчёт 3.1" ВерсФорм="5.08">
  <Документ КНД="1151001" ДатаДок="25.04.2024" Период="21" ОтчетГод="2024" КодНО="7701" НомКорр="0" ПоМесту="214">
    <СвНП ОКВЭД2="46.90" Тлф="84951234567">
      <НПЮЛ НаимОрг="ООО &quot;Ромашка&quot;" ИННЮЛ="7701234567" КПП="770101001"/>
    </СвНП>
    <Подписант ПрПодп="1">
      <ФИО Фамилия="Петров" Имя="Сергей" Отчество="Иванович"/>
    </Подписант>
    <НДС>
      <СумУплНП ОКТМО="45382000" КБК="18210301000011000110" СумПУ_173.1="48000"/>
      <!-- сведения из книги покупок -->
      <КнигаПокуп НаимКнПок="NO_NDS.8_7701_7701_7701234567770101001_20240425_8D2E1A">
        <КнПокСтр НомерПор="1" НомСчФПрод="0001" ДатаСчФПрод="10.01.2024" СтоимПокупВ="120000.00"/>
      </КнигаПокуп>
      <КнигаПрод НаимКнПрод="NO_NDS.9_7701_7701_7701234567770101001_20240425_8D2E1A">
        <КнПродСтр НомерПор="1" НомСчФПрод="0101" ДатаСчФПрод="15.02.2024" СтоимПродСФ="240000.00"/>
      </КнигаПрод>
      <КнигаПокупДЛ НаимКнПокДЛ="NO_NDS.81_7701_7701_7701234567770101001_20240425_8D2E1A"/>
      <КнигаПродДЛ НаимКнПродДЛ="NO_NDS.91_7701_7701_7701234567770101001_20240425_8D2E1A"/>
      <ЖУчВыстСчФ НаимЖУчВыстСчФ="NO_NDS.10_7701_7701_7701234567770101001_20240425_8D2E1A"/>
      <ЖУчПолучСчФ НаимЖУчПолучСчФ="NO_NDS.11_7701_7701_7701234567770101001_20240425_8D2E1A"/>
      <ВыстСчФ_173.5 НаимВыстСчФ_173.5="NO_NDS.12_7701_7701_7701234567770101001_20240425_8D2E1A"/>
    </НДС>
  </Документ>
</Файл>
)";

// The signer element holds no name, and Declarations expects the taxpayer's name in its place. The
// correction number is not handed on as it is: for НомКорр="3" the expected correction kind is
// "2".
const char* const kPropertyDeclarationOfPerson = R"(<Файл ИдФайл="NO_IMFL_5001_5001_500100732259_20240320_3C4D" ВерсПрог="ЛУРН-Отчёт 3.1" ВерсФорм="5.03">
  <Документ КНД="1152026" ДатаДок="20.03.2024" Период="34" ОтчетГод="2023" КодНО="5001" НомКорр="3">
    <СвНП>
      <НПФЛ ИННФЛ="500100732259">
        <ФИО Фамилия="Кузнецов" Имя="Алексей" Отчество="Петрович"/>
      </НПФЛ>
    </СвНП>
    <Подписант ПрПодп="1"/>
    <ИмущФЛ КадНомер="50:21:0010101:123" ДоляПрав="1/1"/>
  </Документ>
</Файл>
)";

// The INN is a child element placed after the name instead of an attribute, and must still be
// found. The signer has a separate name, which wins over the taxpayer's. There is no НомКорр at
// all, for which the expected correction kind is "0", unlike the "1" of a document with
// НомКорр="0".
const char* const kPersonWithInnElement = R"(<Файл ИдФайл="NO_IMFL_5001_5001_500100732259_20240321_3C4E" ВерсПрог="ЛУРН-Отчёт 3.1" ВерсФорм="5.03">
  <Документ КНД="1152026" ДатаДок="21.03.2024" Период="34" ОтчетГод="2023" КодНО="5001">
    <СвНП>
      <НПФЛ>
        <ФИО Фамилия="Кузнецов" Имя="Алексей" Отчество="Петрович"/>
        <ИННФЛ>500100732259</ИННФЛ>
      </НПФЛ>
    </СвНП>
    <Подписант ПрПодп="2">
      <ФИО Фамилия="Морозова" Имя="Елена" Отчество="Игоревна"/>
      <СвПред НаимДок="Доверенность № 15 от 01.03.2024"/>
    </Подписант>
  </Документ>
</Файл>
)";

// An entrepreneur is identified by a twelve-digit ИННФЛ inside НПИП. The expected fields give the
// same name as taxpayer and as person and leave the KPP empty. The version 4 counterpart below
// keeps the number in ИННИП and the name in ФИОИП.
const char* const kEntrepreneurDeclaration = R"(<Файл ИдФайл="NO_USN_7712_7712_771234567890_20240425_7F80" ВерсПрог="ЛУРН-Отчёт 3.1" ВерсФорм="5.07">
  <Документ КНД="1152017" ДатаДок="25.04.2024" Период="34" ОтчетГод="2023" КодНО="7712" НомКорр="0">
    <СвНП ОКВЭД2="62.01">
      <НПИП ИННФЛ="771234567890" ОГРНИП="304770000123456">
        <ФИО Фамилия="Смирнова" Имя="Ольга" Отчество="Николаевна"/>
      </НПИП>
    </СвНП>
    <Подписант ПрПодп="1">
      <ФИО Фамилия="Смирнова" Имя="Ольга" Отчество="Николаевна"/>
    </Подписант>
    <УСН><СумНалПУ_НП ОКТМО="45380000" НалПУУменПер="0"/></УСН>
  </Документ>
</Файл>
)";

// {VERSION} stands for the form version.
const char* const kIncomeDeclarationOfPerson = R"(<Файл ИдФайл="NO_NDFL3_7702_7702_771501234567_20240301_5E6F" ВерсПрог="Декларация 2023" ВерсФорм="{VERSION}">
  <Документ КНД="1151020" ДатаДок="01.03.2024" Период="34" ОтчетГод="2023" КодНО="7702" НомКорр="0">
    <СвНП>
      <НПФЛ3 ПрНП="760" Тлф="+7 916 123-45-67">
        <ФИОФЛ Фамилия="Сидорова" Имя="Анна" Отчество="Викторовна"/>
        <АдрМЖ>
          <СвАдрРФ Индекс="119049" КодРегион="77" Город="Москва г" Улица="Ленинский пр-кт" Дом="10" Корпус="2" Кварт="45"/>
        </АдрМЖ>
        <СведФЛ1 ИННФЛ="771501234567" ДатаРожд="12.05.1980" МестоРожд="г. Москва" Пол="2" Гражд="643">
          <УдЛичн КодВидДок="21" СерНомДок="45 10 123456" ДатаДок="15.06.2010" ВыдДок="ОВД &quot;Хамовники&quot; г. Москвы"/>
        </СведФЛ1>
      </НПФЛ3>
    </СвНП>
    <Подписант ПрПодп="1"/>
    <НДФЛ3><СумНалПу СумНалВоз="26000"/></НДФЛ3>
  </Документ>
</Файл>
)";

// Документ carries no КНД here, yet the expected form code is "1151078", so the reader has to
// settle it from something else in the document. The taxpayer is the one in СвРекв, with the year
// and the correction number beside it; the INN in ПолучДох is another person's and must not be
// taken. The expected document date is empty although Документ has a ДатаДок.
const char* const kIncomeCertificateOfOrganisation = R"(<Файл ИдФайл="NO_NDFL2_7705_7705_7705123456770501001_20240215_9A0B" ВерсПрог="ЛУРН-Зарплата 2.4" ВерсФорм="5.05" КолДок="1">
  <СвРекв ОКТМО="45380000" ОтчетГод="2023" ПризнакФ="1" НомКорр="2" КодНО="7705">
    <СвЮЛ ИННЮЛ="7705123456" КПП="770501001"/>
  </СвРекв>
  <Документ ДатаДок="15.02.2024" НомСпр="17">
    <ПолучДох ИННФЛ="770512345678" Статус="1" ДатаРожд="01.02.1985" Гражд="643">
      <ФИО Фамилия="Орлов" Имя="Денис" Отчество="Андреевич"/>
    </ПолучДох>
    <Подписант ПрПодп="1">
      <ФИО Фамилия="Волкова" Имя="Ирина" Отчество="Сергеевна"/>
    </Подписант>
  </Документ>
</Файл>
)";

// The taxpayer in СвРекв is a person, so the name comes from the ФИО in СвФЛ, and as there is no
// Подписант the same name is expected as the signer's. The INN in ПолучДох differs from the one in
// СвФЛ, so taking the wrong one would show.
const char* const kIncomeCertificateOfPerson = R"(<Файл ИдФайл="NO_NDFL2_5001_5001_500100732259_20240216_9A0C" ВерсПрог="ЛУРН-Зарплата 2.4" ВерсФорм="5.05" КолДок="1">
  <СвРекв ОКТМО="46704000" ОтчетГод="2023" ПризнакФ="1" НомКорр="0" КодНО="5001">
    <СвФЛ ИННФЛ="500100732259">
      <ФИО Фамилия="Кузнецов" Имя="Алексей" Отчество="Петрович"/>
    </СвФЛ>
  </СвРекв>
  <Документ ДатаДок="16.02.2024" НомСпр="3">
    <ПолучДох ИННФЛ="500198765432" Статус="1"/>
  </Документ>
</Файл>
)";

// The attachment names follow the signer and the balance. Declarations reads this text under three
// form codes by replacing 0710099: with 0710098 the attachments stay, with 0710001 none are
// expected. The replaced string occurs once, so the ОКУД value of the balance is not touched. The
// ИННАудОрг of the audit report must not displace the taxpayer's INN.
const char* const kAccountingStatements = R"(<Файл ИдФайл="NO_BOUPR_7801_7801_7801234567780101001_20240328_1A2B" ВерсПрог="ЛУРН-Бухгалтерия 1.0" ВерсФорм="5.06">
  <Документ КНД="0710099" ДатаДок="28.03.2024" Период="34" ОтчетГод="2023" ОКЕИ="384" НомКорр="0">
    <СвНП>
      <НПЮЛ НаимОрг="АО &quot;Северный завод&quot;" ИННЮЛ="7801234567" КПП="780101001"/>
    </СвНП>
    <Подписант ПрПодп="1">
      <ФИО Фамилия="Лебедев" Имя="Павел" Отчество="Олегович"/>
    </Подписант>
    <Баланс ОКУД="0710001">
      <Актив><ВнеОбА СумОтч="1500" СумПрдщ="1400" СумПрдшв="1300"/></Актив>
    </Баланс>
    <ПояснЗап НаимФайлПЗ="PZ_7801234567_2023.pdf"/>
    <АудитЗакл НаимФайлАЗ="AZ_7801234567_2023.pdf" ИННАудОрг="7707083893"/>
  </Документ>
</Файл>
)";

// The signer has no name, and the first attachment follows at once.
const char* const kSimplifiedAccountingStatements = R"(<Файл ИдФайл="NO_BOUPR_3601_3601_3601234567360101001_20240330_2B3C" ВерсПрог="ЛУРН-Бухгалтерия 1.0" ВерсФорм="5.06">
  <Документ КНД="0710096" ДатаДок="30.03.2024" Период="34" ОтчетГод="2023">
    <СвНП>
      <НПЮЛ НаимОрг="СХПК &quot;Нива&quot;" ИННЮЛ="3601234567" КПП="360101001"/>
    </СвНП>
    <Подписант ПрПодп="1"/>
    <ЗаявСХПр НаимФайлЗСХП="ZSHP_3601234567_2023.pdf"/>
    <Пояснения НаимФайлПЗ="PZ_3601234567_2023.pdf"/>
  </Документ>
</Файл>
)";

// In version 4 the form code, the kind and the date sit in ОписПерСвед, not on Документ, and
// ТипИнф on the file element gives the info type. There is no year attribute: the expected "2024"
// comes from ДатаСредСпЧисл="01.01.2024". The name in Руководитель lands in the person name, while
// the taxpayer name stays that of the organisation.
const char* const kHeadcountOfOrganisation = R"(<Файл ИдФайл="NO_SRCHIS_7701_7701_7701234567770101001_20240115_4C5D" ТипИнф="СВСРЧИСЛ" ВерсПрог="ЛУРН-Кадры 1.2" ВерсФорм="4.01">
  <СлЧаст КодНО="7701"/>
  <Документ>
    <СвНП>
      <НПЮЛ НаимОрг="ООО &quot;Ромашка&quot;" ИННЮЛ="7701234567" КПП="770101001">
        <Руководитель Фамилия="Петров" Имя="Сергей" Отчество="Иванович" Должн="Генеральный директор"/>
      </НПЮЛ>
    </СвНП>
    <ОписПерСвед КНД="1110018" ВидДок="1" ДатаДок="15.01.2024"/>
    <СвСрЧисл ДатаСредСпЧисл="01.01.2024" КолЧел="15"/>
  </Документ>
</Файл>
)";

// The year is an attribute of ОписПерСвед while the period hangs on a Период element below it, so
// the two are found in different places. The name element is ФИОФЛ, not ФИО. ВидДок="0" gives the
// expected correction kind "1", as НомКорр="0" does in version 5.
const char* const kReportOfPersonVersion4 = R"(<Файл ИдФайл="NO_ZEML_5001_5001_500100732259_20240120_6E7F" ТипИнф="ЗЕМЛНАЛ" ВерсПрог="ЛУРН-Отчёт 2.0" ВерсФорм="4.02">
  <Документ>
    <СвНП>
      <НПФЛ>
        <ФИОФЛ Фамилия="Кузнецов" Имя="Алексей" Отчество="Петрович"/>
        <ИННФЛ>500100732259</ИННФЛ>
      </НПФЛ>
    </СвНП>
    <ОписПерСвед КНД="1110021" ВидДок="0" ГодПериодОтч="2023" ДатаДок="20.01.2024">
      <СвПериод>
        <Период ПериодОтч="34" ДатаНач="01.01.2023"/>
      </СвПериод>
    </ОписПерСвед>
  </Документ>
</Файл>
)";

// Here the period stands beside the year on ОписПерСвед, so the reader has to accept both places.
// ВидДок is absent, for which the expected correction kind is "0".
const char* const kReportOfEntrepreneurVersion4 = R"(<Файл ИдФайл="NO_ENVD_7712_7712_771234567890_20240419_8A9B" ТипИнф="ЕНВД" ВерсПрог="ЛУРН-Отчёт 2.0" ВерсФорм="4.00">
  <Документ>
    <СвНП>
      <НПИП ИННИП="771234567890" ОГРНИП="304770000123456">
        <ФИОИП Фамилия="Смирнова" Имя="Ольга" Отчество="Николаевна"/>
      </НПИП>
    </СвНП>
    <ОписПерСвед КНД="1152016" ГодПериодОтч="2024" ПериодОтч="21" ДатаДок="19.04.2024"/>
  </Документ>
</Файл>
)";

// КНД and ДатаДок are present but expected as empty, so a reader that went on into Документ for
// this version would be noticed. ReadingAgainForgetsTheFormerDocument uses the text as its second
// document because it fills so few fields.
const char* const kOldVersion = R"(<Файл ИдФайл="NO_OLD_7701_7701_7701234567770101001_20090101_0001" ТипИнф="НДС" ВерсФорм="3.00">
  <Документ КНД="1151001" ДатаДок="01.01.2009"/>
</Файл>
)";

// The expected answers of CXMLDekl in UTF-8. Fields default to empty, and ExpectFields compares
// them whether or not a case names them, so leaving one out asserts that the reader gives nothing
// for it. The cases use designated initializers, which must follow the order of declaration here;
// moving a field can break the cases that name it.
struct DeklFields {
    std::string fileId = {};
    std::string infoType = {};
    std::string formCode = {};
    std::string formVersion = {};
    // Not the correction number itself but a class of it: "0" when the document gives none, "1"
    // for number 0, "2" for a higher one. The cases have the numbers 2 and 3 from НомКорр, and 1
    // from ВидДок, for the last.
    std::string correctionKind = {};
    std::string year = {};
    std::string period = {};
    std::string documentDate = {};
    std::string taxpayerName = {};
    std::string inn = {};
    std::string kpp = {};
    std::string personName = {};
    // File names in document order, joined with "|" and without one at the end, as in
    // "PZ_7801234567_2023.pdf|AZ_7801234567_2023.pdf".
    std::string attachments = {};
    std::string signerName = {};
    std::string phone = {};
    // Ten parts separated by commas. A part the document does not have stays empty between its
    // commas, so the later ones keep their places: "77,,Москва г,,Ленинский пр-кт" has two such
    // gaps.
    std::string address = {};
    std::string idCode = {};
    std::string idNumber = {};
    std::string idDate = {};
    std::string idIssuer = {};
};

// Uses EXPECT, so one run reports the differing fields of a case together. A field added to
// DeklFields needs a line here too, or its expected value is never compared.
void ExpectFields(const CXMLDekl& d, const DeklFields& e) {
    EXPECT_EQ(U(d.FileId()), e.fileId);
    EXPECT_EQ(U(d.InfoType()), e.infoType);
    EXPECT_EQ(U(d.FormCode()), e.formCode);
    EXPECT_EQ(U(d.FormVersion()), e.formVersion);
    EXPECT_EQ(U(d.CorrectionKind()), e.correctionKind);
    EXPECT_EQ(U(d.Year()), e.year);
    EXPECT_EQ(U(d.Period()), e.period);
    EXPECT_EQ(U(d.DocumentDate()), e.documentDate);
    EXPECT_EQ(U(d.TaxpayerName()), e.taxpayerName);
    EXPECT_EQ(U(d.INN()), e.inn);
    EXPECT_EQ(U(d.KPP()), e.kpp);
    EXPECT_EQ(U(d.PersonName()), e.personName);
    EXPECT_EQ(U(d.Attachments()), e.attachments);
    EXPECT_EQ(U(d.SignerName()), e.signerName);
    EXPECT_EQ(U(d.Phone()), e.phone);
    EXPECT_EQ(U(d.Address()), e.address);
    EXPECT_EQ(U(d.IdDocumentCode()), e.idCode);
    EXPECT_EQ(U(d.IdDocumentNumber()), e.idNumber);
    EXPECT_EQ(U(d.IdDocumentDate()), e.idDate);
    EXPECT_EQ(U(d.IdDocumentIssuer()), e.idIssuer);
}

// The tests hand over UTF-8 bodies without an XML declaration and leave the encoding to Read. A
// document given to a reader by another way would be the same in both runs.
class TaxReaders : public ::testing::TestWithParam<Encoding> {
protected:
    // Loads the document in the encoding of the current run and then has the reader take its
    // fields, in that order, since there is nothing to read before the load. A template because it
    // serves three reader classes. Exceptions from either call are let through, which Errors
    // relies on.
    template <class R>
    void Read(R& reader, const std::string& bodyUtf8) {
        reader.LoadFromText(Document(bodyUtf8, GetParam()));
        reader.Read();
    }
};

TEST_P(TaxReaders, Declarations) {
    // The body is a std::string and not a pointer, because some cases build theirs with Replace
    // and the result must live as long as the table.
    struct Case {
        const char* name;
        std::string body;
        DeklFields expected;
    };
    // Where entries share a document, the difference in what they expect is the rule to keep: the
    // same income declaration has an address at form version 5.04 and none at 5.12, while phone
    // and identity document stay. The VAT declaration also has a Тлф, but no phone is expected for
    // it. A missing signer name is filled from a person, not from an organisation: the simplified
    // statements expect it empty.
    const std::vector<Case> cases = {
        {"version 5, organisation, VAT with its books", kVatDeclaration,
         {.fileId = "NO_NDS_7701_7701_7701234567770101001_20240425_8D2E1A", .formCode = "1151001",
          .formVersion = "5.08", .correctionKind = "1", .year = "2024", .period = "21", .documentDate = "25.04.2024",
          .taxpayerName = "ООО \"Ромашка\"", .inn = "7701234567", .kpp = "770101001",
          .attachments = "NO_NDS.8_7701_7701_7701234567770101001_20240425_8D2E1A|"
                         "NO_NDS.9_7701_7701_7701234567770101001_20240425_8D2E1A|"
                         "NO_NDS.81_7701_7701_7701234567770101001_20240425_8D2E1A|"
                         "NO_NDS.91_7701_7701_7701234567770101001_20240425_8D2E1A|"
                         "NO_NDS.10_7701_7701_7701234567770101001_20240425_8D2E1A|"
                         "NO_NDS.11_7701_7701_7701234567770101001_20240425_8D2E1A|"
                         "NO_NDS.12_7701_7701_7701234567770101001_20240425_8D2E1A",
          .signerName = "Петров Сергей Иванович"}},
        {"version 5, person without a signer's name signs himself", kPropertyDeclarationOfPerson,
         {.fileId = "NO_IMFL_5001_5001_500100732259_20240320_3C4D", .formCode = "1152026", .formVersion = "5.03",
          .correctionKind = "2", .year = "2023", .period = "34", .documentDate = "20.03.2024",
          .taxpayerName = "Кузнецов Алексей Петрович", .inn = "500100732259",
          .personName = "Кузнецов Алексей Петрович", .signerName = "Кузнецов Алексей Петрович"}},
        {"version 5, person with the INN as an element, signed by a representative", kPersonWithInnElement,
         {.fileId = "NO_IMFL_5001_5001_500100732259_20240321_3C4E", .formCode = "1152026", .formVersion = "5.03",
          .correctionKind = "0", .year = "2023", .period = "34", .documentDate = "21.03.2024",
          .taxpayerName = "Кузнецов Алексей Петрович", .inn = "500100732259",
          .personName = "Кузнецов Алексей Петрович", .signerName = "Морозова Елена Игоревна"}},
        {"version 5, entrepreneur with the person's INN", kEntrepreneurDeclaration,
         {.fileId = "NO_USN_7712_7712_771234567890_20240425_7F80", .formCode = "1152017", .formVersion = "5.07",
          .correctionKind = "1", .year = "2023", .period = "34", .documentDate = "25.04.2024",
          .taxpayerName = "Смирнова Ольга Николаевна", .inn = "771234567890",
          .personName = "Смирнова Ольга Николаевна", .signerName = "Смирнова Ольга Николаевна"}},
        {"version 5.04, person's income declaration with address and identity document",
         Replace(kIncomeDeclarationOfPerson, "{VERSION}", "5.04"),
         {.fileId = "NO_NDFL3_7702_7702_771501234567_20240301_5E6F", .formCode = "1151020", .formVersion = "5.04",
          .correctionKind = "1", .year = "2023", .period = "34", .documentDate = "01.03.2024",
          .taxpayerName = "Сидорова Анна Викторовна", .inn = "771501234567",
          .personName = "Сидорова Анна Викторовна", .signerName = "Сидорова Анна Викторовна",
          .phone = "+7 916 123-45-67", .address = "643,119049,77,,Москва г,,Ленинский пр-кт,10,2,45",
          .idCode = "21", .idNumber = "45 10 123456", .idDate = "15.06.2010",
          .idIssuer = "ОВД \"Хамовники\" г. Москвы"}},
        {"version 5.12, the address is no longer read", Replace(kIncomeDeclarationOfPerson, "{VERSION}", "5.12"),
         {.fileId = "NO_NDFL3_7702_7702_771501234567_20240301_5E6F", .formCode = "1151020", .formVersion = "5.12",
          .correctionKind = "1", .year = "2023", .period = "34", .documentDate = "01.03.2024",
          .taxpayerName = "Сидорова Анна Викторовна", .inn = "771501234567",
          .personName = "Сидорова Анна Викторовна", .signerName = "Сидорова Анна Викторовна",
          .phone = "+7 916 123-45-67", .idCode = "21", .idNumber = "45 10 123456", .idDate = "15.06.2010",
          .idIssuer = "ОВД \"Хамовники\" г. Москвы"}},
        {"version 5.05 income certificate of an organisation: form code without reading it",
         kIncomeCertificateOfOrganisation,
         {.fileId = "NO_NDFL2_7705_7705_7705123456770501001_20240215_9A0B", .formCode = "1151078",
          .formVersion = "5.05", .correctionKind = "2", .year = "2023", .inn = "7705123456", .kpp = "770501001",
          .signerName = "Волкова Ирина Сергеевна"}},
        {"version 5.05 income certificate of a person, no signer at all", kIncomeCertificateOfPerson,
         {.fileId = "NO_NDFL2_5001_5001_500100732259_20240216_9A0C", .formCode = "1151078", .formVersion = "5.05",
          .correctionKind = "1", .year = "2023", .taxpayerName = "Кузнецов Алексей Петрович",
          .inn = "500100732259", .personName = "Кузнецов Алексей Петрович",
          .signerName = "Кузнецов Алексей Петрович"}},
        {"accounting statements with explanations and audit report", kAccountingStatements,
         {.fileId = "NO_BOUPR_7801_7801_7801234567780101001_20240328_1A2B", .formCode = "0710099",
          .formVersion = "5.06", .correctionKind = "1", .year = "2023", .period = "34", .documentDate = "28.03.2024",
          .taxpayerName = "АО \"Северный завод\"", .inn = "7801234567", .kpp = "780101001",
          .attachments = "PZ_7801234567_2023.pdf|AZ_7801234567_2023.pdf", .signerName = "Лебедев Павел Олегович"}},
        {"statements of a non-profit organisation", Replace(kAccountingStatements, "0710099", "0710098"),
         {.fileId = "NO_BOUPR_7801_7801_7801234567780101001_20240328_1A2B", .formCode = "0710098",
          .formVersion = "5.06", .correctionKind = "1", .year = "2023", .period = "34", .documentDate = "28.03.2024",
          .taxpayerName = "АО \"Северный завод\"", .inn = "7801234567", .kpp = "780101001",
          .attachments = "PZ_7801234567_2023.pdf|AZ_7801234567_2023.pdf", .signerName = "Лебедев Павел Олегович"}},
        {"statements of another form have no attachments", Replace(kAccountingStatements, "0710099", "0710001"),
         {.fileId = "NO_BOUPR_7801_7801_7801234567780101001_20240328_1A2B", .formCode = "0710001",
          .formVersion = "5.06", .correctionKind = "1", .year = "2023", .period = "34", .documentDate = "28.03.2024",
          .taxpayerName = "АО \"Северный завод\"", .inn = "7801234567", .kpp = "780101001",
          .signerName = "Лебедев Павел Олегович"}},
        {"simplified statements: the attachment right after the signer counts", kSimplifiedAccountingStatements,
         {.fileId = "NO_BOUPR_3601_3601_3601234567360101001_20240330_2B3C", .formCode = "0710096",
          .formVersion = "5.06", .correctionKind = "0", .year = "2023", .period = "34", .documentDate = "30.03.2024",
          .taxpayerName = "СХПК \"Нива\"", .inn = "3601234567", .kpp = "360101001",
          .attachments = "ZSHP_3601234567_2023.pdf|PZ_3601234567_2023.pdf"}},
        {"version 4, organisation, headcount: year from the headcount date", kHeadcountOfOrganisation,
         {.fileId = "NO_SRCHIS_7701_7701_7701234567770101001_20240115_4C5D", .infoType = "СВСРЧИСЛ",
          .formCode = "1110018", .formVersion = "4.01", .correctionKind = "2", .year = "2024",
          .documentDate = "15.01.2024", .taxpayerName = "ООО \"Ромашка\"", .inn = "7701234567", .kpp = "770101001",
          .personName = "Петров Сергей Иванович"}},
        {"version 4, person: INN as an element, period two levels down", kReportOfPersonVersion4,
         {.fileId = "NO_ZEML_5001_5001_500100732259_20240120_6E7F", .infoType = "ЗЕМЛНАЛ", .formCode = "1110021",
          .formVersion = "4.02", .correctionKind = "1", .year = "2023", .period = "34", .documentDate = "20.01.2024",
          .taxpayerName = "Кузнецов Алексей Петрович", .inn = "500100732259",
          .personName = "Кузнецов Алексей Петрович"}},
        {"version 4, entrepreneur", kReportOfEntrepreneurVersion4,
         {.fileId = "NO_ENVD_7712_7712_771234567890_20240419_8A9B", .infoType = "ЕНВД", .formCode = "1152016",
          .formVersion = "4.00", .correctionKind = "0", .year = "2024", .period = "21", .documentDate = "19.04.2024",
          .taxpayerName = "Смирнова Ольга Николаевна", .inn = "771234567890",
          .personName = "Смирнова Ольга Николаевна"}},
        {"another version: the file element only", kOldVersion,
         {.fileId = "NO_OLD_7701_7701_7701234567770101001_20090101_0001", .infoType = "НДС", .formVersion = "3.00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh reader for each case keeps the fields of one document out of the next; reusing a
        // reader has a test of its own below.
        CXMLDekl dekl;
        // An exception is not caught here: it fails the test, and the cases after it are not run.
        Read(dekl, c.body);
        ExpectFields(dekl, c.expected);
    }
}

// Reads two documents with one reader. The second gives little more than the data of its file
// element, so a field that the reader did not clear would keep the value from the first, such as
// the INN 771501234567.
TEST_P(TaxReaders, ReadingAgainForgetsTheFormerDocument) {
    CXMLDekl dekl;
    Read(dekl, Replace(kIncomeDeclarationOfPerson, "{VERSION}", "5.04"));
    // Without an address from the first document, the empty address expected below would prove
    // nothing, so the test stops here.
    ASSERT_FALSE(dekl.Address().empty());
    Read(dekl, kOldVersion);
    EXPECT_EQ(dekl.INN(), "");
    EXPECT_EQ(dekl.Address(), "");
    // The second document does have a КНД, 1151001. The empty answer shows both that the former
    // 1151020 is gone and that the new code is not read for version 3.00.
    EXPECT_EQ(dekl.FormCode(), "");
}

// ---- Receipts --------------------------------------------------------------------

const char* const kReceipt = R"(<Файл ИдФайл="KV_NO_NDS_7701_7701_7701234567770101001_20240426_0C1D" ВерсПрог="ЛУРН-Приём 4.0" ВерсФорм="5.01">
  <Документ КНД="1166002" ДатаДок="26.04.2024">
    <СвКвит ИдФайл="NO_NDS_7701_7701_7701234567770101001_20240425_8D2E1A" ИмяОбрабФайла="NO_NDS_7701_7701_7701234567770101001_20240425_8D2E1A" ДатаПредст="25.04.2024" ВремПредст="14.35.07" ДатаПост="25.04.2024" ДатаПрин="26.04.2024"/>
    <НОтпр КодНО="7701" НаимНО="Инспекция ЛУРН № 1 по г. Москве"/>
    <НПЮЛ НаимОрг="ООО &quot;Ромашка&quot;" ИННЮЛ="7701234567" КПП="770101001"/>
  </Документ>
</Файл>
)";

// The processed files are child elements in place of the attribute, and there are two, so their
// order counts. The submission is the last second of 2023 while the other dates are in January
// 2024, so mixing up the three would show. There is no taxpayer element, and the reader must not
// ask for one.
const char* const kReceiptWithFileElements = R"(<Файл ИдФайл="KV_NO_NDS_7701_7701_7701234567770101001_20240426_0C1E" ВерсПрог="ЛУРН-Приём 4.0" ВерсФорм="5.01">
  <Документ КНД="1166002" ДатаДок="26.04.2024">
    <СвКвит ИдФайл="NO_NDS_7701_7701_7701234567770101001_20240425_8D2E1A" ДатаПредст="31.12.2023" ВремПредст="23.59.59" ДатаПост="09.01.2024" ДатаПрин="10.01.2024">
      <ИмяОбрабФайла>NO_NDS_7701_7701_7701234567770101001_20240425_8D2E1A</ИмяОбрабФайла>
      <ИмяОбрабФайла>NO_NDS.8_7701_7701_7701234567770101001_20240425_8D2E1A</ИмяОбрабФайла>
    </СвКвит>
    <НОтпр КодНО="7701" НаимНО="Инспекция ЛУРН № 1 по г. Москве"/>
  </Документ>
</Файл>
)";

TEST_P(TaxReaders, Receipts) {
    struct Case {
        const char* name;
        const char* body;
        // ДатаПредст and ВремПредст put together: "25.04.2024" with "14.35.07" gives "2024-04-25
        // 14:35:07". The two dates below come without a time and therefore stand at midnight.
        const char* submission;
        const char* received;
        const char* accepted;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"processed file as an attribute", kReceipt, "2024-04-25 14:35:07", "2024-04-25 00:00:00",
         "2024-04-26 00:00:00", {"NO_NDS_7701_7701_7701234567770101001_20240425_8D2E1A"}},
        {"two processed files as child elements", kReceiptWithFileElements, "2023-12-31 23:59:59",
         "2024-01-09 00:00:00", "2024-01-10 00:00:00",
         {"NO_NDS_7701_7701_7701234567770101001_20240425_8D2E1A",
          "NO_NDS.8_7701_7701_7701234567770101001_20240425_8D2E1A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CXMLKV kv;
        Read(kv, c.body);
        // Form code, file ID and file names are plain ASCII in these documents, the same bytes in
        // both encodings, so they are compared without U.
        EXPECT_EQ(kv.FormCode(), "1166002");
        // The ID in СвКвит, which names the file the receipt is about. The ИдФайл on the receipt's
        // file element starts with "KV_" and must not be the one returned.
        EXPECT_EQ(kv.FileId(), "NO_NDS_7701_7701_7701234567770101001_20240425_8D2E1A");
        EXPECT_EQ(DateText(kv.Submission()), c.submission);
        EXPECT_EQ(DateText(kv.Received()), c.received);
        EXPECT_EQ(DateText(kv.Accepted()), c.accepted);
        // Gathered into a vector so that one comparison checks the number, the order and the text
        // of the names.
        std::vector<std::string> files;
        for (int32_t i = 0; i < kv.ProcessedFiles().Count(); ++i) files.push_back(kv.ProcessedFiles().GetString(i));
        EXPECT_EQ(files, c.files);
    }
}

// ---- Answers and notices ---------------------------------------------------------

const char* const kCertificateOfObligations = R"(<Файл ИдФайл="IU_SPROBYAZ_7701_7701_7701234567770101001_20240410_5D6E" ВерсПрог="ЛУРН-Справки 2.0" ВерсФорм="5.02">
  <Документ КНД="1120101" ДатаДок="10.04.2024" НомДок="12345">
    <СвНО КодНО="7701" НаимНО="Инспекция ЛУРН № 1 по г. Москве"/>
    <СвНП>
      <НПЮЛ НаимОрг="ООО &quot;Ромашка&quot;" ИННЮЛ="7701234567" КПП="770101001"/>
    </СвНП>
    <СпрИспОбяз ДатаСостСв="09.04.2024" ПрИспОбяз="1"/>
  </Документ>
</Файл>
)";

// INN and name come from НПФЛ, and the expected KPP stays empty. The СвНО element that precedes
// the taxpayer in the organisation's certificate is absent, so the reader cannot count on it.
const char* const kCertificateOfObligationsOfPerson = R"(<Файл ИдФайл="IU_SPROBYAZ_5001_5001_500100732259_20240411_5D6F" ВерсПрог="ЛУРН-Справки 2.0" ВерсФорм="5.02">
  <Документ КНД="1120101" ДатаДок="11.04.2024" НомДок="12346">
    <СвНП>
      <НПФЛ ИННФЛ="500100732259">
        <ФИО Фамилия="Кузнецов" Имя="Алексей" Отчество="Петрович"/>
      </НПФЛ>
    </СвНП>
    <СпрИспОбяз ДатаСостСв="10.04.2024" ПрИспОбяз="2"/>
  </Документ>
</Файл>
)";

// СвРасч stands before the taxpayer and has a child of its own, whereas the certificate has its
// dated element after the taxpayer. The state date is the ДатаСостСв of СпрИспОбяз for form
// 1120101, and of СвРасч for forms 1160080 and 1160081.
const char* const kStateOfSettlements = R"(<Файл ИдФайл="IU_SPRSOSTRASCH_7701_7701_7701234567770101001_20240412_6E7F" ВерсПрог="ЛУРН-Справки 2.0" ВерсФорм="5.04">
  <Документ КНД="1160080" ДатаДок="12.04.2024" НомДок="777">
    <СвРасч ДатаСостСв="01.04.2024">
      <Расчет КБК="18210102010011000110" Сальдо="0.00"/>
    </СвРасч>
    <СвНП>
      <НПЮЛ НаимОрг="ООО &quot;Ромашка&quot;" ИННЮЛ="7701234567" КПП="770101001"/>
    </СвНП>
  </Документ>
</Файл>
)";

// СвРасч has nothing but its date and the document has no НомДок; the reader must accept both. The
// form code is 1160081 here, against 1160080 for the organisation, so both codes have to lead to
// СвРасч.
const char* const kStateOfSettlementsOfPerson = R"(<Файл ИдФайл="IU_SPRSOSTRASCH_5001_5001_500100732259_20240413_6E80" ВерсПрог="ЛУРН-Справки 2.0" ВерсФорм="5.04">
  <Документ КНД="1160081" ДатаДок="13.04.2024">
    <СвРасч ДатаСостСв="02.04.2024"/>
    <СвНП>
      <НПФЛ ИННФЛ="500100732259">
        <ФИО Фамилия="Кузнецов" Имя="Алексей" Отчество="Петрович"/>
      </НПФЛ>
    </СвНП>
  </Документ>
</Файл>
)";

// Has a taxpayer and a dated СвРасч, yet neither is expected from the reader. What it looks for
// therefore depends on the form code, here 1184002, and not on which elements happen to be there.
const char* const kNotice = R"(<Файл ИдФайл="IU_UVEDOMLENIE_7701_7701_7701234567770101001_20240414_7F80" ВерсПрог="ЛУРН-Справки 2.0" ВерсФорм="5.01">
  <Документ КНД="1184002" ДатаДок="14.04.2024">
    <СвНП>
      <НПЮЛ НаимОрг="ООО &quot;Ромашка&quot;" ИННЮЛ="7701234567" КПП="770101001"/>
    </СвНП>
    <СвРасч ДатаСостСв="01.04.2024"/>
  </Документ>
</Файл>
)";

TEST_P(TaxReaders, AnswersAndNotices) {
    struct Case {
        // The strings default to "" and not to null because they are compared with std::string,
        // where a null pointer would be undefined behaviour.
        const char* name = "";
        const char* body = "";
        // What the reader then says ("" for a field the document does not have).
        const char* fileId = "";
        const char* formCode = "";
        const char* formVersion = "";
        // The date as the document writes it, such as "10.04.2024"; AnswerDates checks the parsed
        // value.
        const char* documentDate = "";
        const char* taxpayerName = "";
        const char* inn = "";
        const char* kpp = "";
        const char* stateDate = "";
    };
    const Case cases[] = {
        {.name = "certificate of obligations, organisation",
         .body = kCertificateOfObligations,
         .fileId = "IU_SPROBYAZ_7701_7701_7701234567770101001_20240410_5D6E",
         .formCode = "1120101",
         .formVersion = "5.02",
         .documentDate = "10.04.2024",
         .taxpayerName = "ООО \"Ромашка\"",
         .inn = "7701234567",
         .kpp = "770101001",
         .stateDate = "09.04.2024"},
        {.name = "certificate of obligations, person",
         .body = kCertificateOfObligationsOfPerson,
         .fileId = "IU_SPROBYAZ_5001_5001_500100732259_20240411_5D6F",
         .formCode = "1120101",
         .formVersion = "5.02",
         .documentDate = "11.04.2024",
         .taxpayerName = "Кузнецов Алексей Петрович",
         .inn = "500100732259",
         .stateDate = "10.04.2024"},
        {.name = "state of settlements, organisation",
         .body = kStateOfSettlements,
         .fileId = "IU_SPRSOSTRASCH_7701_7701_7701234567770101001_20240412_6E7F",
         .formCode = "1160080",
         .formVersion = "5.04",
         .documentDate = "12.04.2024",
         .taxpayerName = "ООО \"Ромашка\"",
         .inn = "7701234567",
         .kpp = "770101001",
         .stateDate = "01.04.2024"},
        {.name = "state of settlements, person",
         .body = kStateOfSettlementsOfPerson,
         .fileId = "IU_SPRSOSTRASCH_5001_5001_500100732259_20240413_6E80",
         .formCode = "1160081",
         .formVersion = "5.04",
         .documentDate = "13.04.2024",
         .taxpayerName = "Кузнецов Алексей Петрович",
         .inn = "500100732259",
         .stateDate = "02.04.2024"},
        {.name = "another notice: no taxpayer, no state date",
         .body = kNotice,
         .fileId = "IU_UVEDOMLENIE_7701_7701_7701234567770101001_20240414_7F80",
         .formCode = "1184002",
         .formVersion = "5.01",
         .documentDate = "14.04.2024"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CXMLIu iu;
        Read(iu, c.body);
        EXPECT_EQ(U(iu.FileId()), c.fileId);
        EXPECT_EQ(U(iu.FormCode()), c.formCode);
        EXPECT_EQ(U(iu.FormVersion()), c.formVersion);
        EXPECT_EQ(U(iu.DocumentDateText()), c.documentDate);
        EXPECT_EQ(U(iu.TaxpayerName()), c.taxpayerName);
        EXPECT_EQ(U(iu.INN()), c.inn);
        EXPECT_EQ(U(iu.KPP()), c.kpp);
        EXPECT_EQ(U(iu.StateDateText()), c.stateDate);
    }
}

// Checks as date values what AnswersAndNotices checks as texts. "12.04.2024" must become 12 April;
// with day and month swapped it would still be a valid date, 4 December, so the comparison is what
// catches it.
TEST_P(TaxReaders, AnswerDates) {
    CXMLIu iu;
    Read(iu, kStateOfSettlements);
    EXPECT_EQ(DateText(iu.DocumentDate()), "2024-04-12 00:00:00");
    EXPECT_EQ(DateText(iu.StateDate()), "2024-04-01 00:00:00");
    // DateText omits the weekday and the document does not state it, so it has to be worked out
    // from 01.04.2024. Monday is 1 where the count starts with Sunday as 0.
    EXPECT_EQ(iu.StateDate().dayOfWeek, 1);  // a Monday
}

// ---- Errors ----------------------------------------------------------------------

TEST_P(TaxReaders, Errors) {
    struct Case {
        const char* name;
        // Deferred, so that the exception is raised inside ErrorOf and not while the table is
        // being built.
        std::function<void()> read;
        const char* message;
    };
    // Gives a closure that reads the body with a reader of its own when called. The body is
    // captured by value because the parameter is gone once this lambda returns. The fixture
    // outlives the table, so capturing this is enough to reach Read and, through it, the encoding
    // of the current run.
    auto dekl = [this](std::string body) {
        return [this, body] {
            CXMLDekl reader;
            Read(reader, body);
        };
    };
    auto kv = [this](std::string body) {
        return [this, body] {
            CXMLKV reader;
            Read(reader, body);
        };
    };
    // As in dekl and kv, the reader is created inside the closure, so a read that fails halfway
    // leaves nothing behind for the next case.
    auto iu = [this](std::string body) {
        return [this, body] {
            CXMLIu reader;
            Read(reader, body);
        };
    };
    // Each entry damages a good document in one place. Element names are changed in the opening
    // and closing tag alike or in a self-closing tag, so the XML stays well formed and the error
    // is the reader's. If an edit above makes a pattern no longer match, Replace changes nothing
    // and the entry fails with "<no error>". A missing attribute is reported as an empty value, as
    // in "КНД = ," and "[]", while a missing element is reported by its name.
    const std::vector<Case> cases = {
        {"receipt of another form", kv(Replace(kReceipt, "КНД=\"1166002\"", "КНД=\"1166007\"")),
         "Неверный формат квитанции о приеме (КНД = 1166007, должен быть 1166002)"},
        {"receipt without a form code", kv(Replace(kReceipt, "КНД=\"1166002\" ", "")),
         "Неверный формат квитанции о приеме (КНД = , должен быть 1166002)"},
        {"receipt without its receipt data", kv(Replace(kReceipt, "<СвКвит ", "<СвКвитанция ")),
         "Элемент [СвКвит] не найден"},
        {"receipt with an impossible date", kv(Replace(kReceipt, "ДатаПрин=\"26.04.2024\"", "ДатаПрин=\"31.02.2024\"")),
         "Неверный формат даты [31.02.2024]"},
        {"receipt with a date of another shape", kv(Replace(kReceipt, "ДатаПост=\"25.04.2024\"", "ДатаПост=\"2024-04-25\"")),
         "Неверный формат даты [2024-04-25]"},
        {"receipt without a submission date", kv(Replace(kReceipt, "ДатаПредст=\"25.04.2024\" ", "")),
         "Неверный формат даты []"},
        {"receipt with a time of another shape", kv(Replace(kReceipt, "14.35.07", "14:35:07")),
         "Неверный формат времени [14:35:07]"},
        {"receipt with an impossible time", kv(Replace(kReceipt, "14.35.07", "24.00.00")),
         "Неверный формат времени [24.00.00]"},
        {"declaration without a form code", dekl(Replace(kVatDeclaration, "КНД=\"1151001\" ", "")),
         "Не удалось определить КНД"},
        {"declaration without taxpayer data", dekl(Replace(kVatDeclaration, "СвНП", "СвНалогоплательщик")),
         "Элемент [СвНП] не найден"},
        {"declaration of a person without the name element",
         dekl(Replace(kPropertyDeclarationOfPerson, "<ФИО ", "<ФИОФЛ ")),
         "Не найден ожидаемый узел [ФИО] (вместо найденного <ФИОФЛ Фамилия=\"Кузнецов\" Имя=\"Алексей\" "
         "Отчество=\"Петрович\"/>)"},
        {"declaration without the file element", dekl(Replace(kVatDeclaration, "Файл", "Пакет")),
         "Элемент [Файл] не найден"},
        {"answer without a form code", iu(Replace(kCertificateOfObligations, "КНД=\"1120101\" ", "")),
         "Не удалось определить КНД"},
        {"answer without its certificate data", iu(Replace(kCertificateOfObligations, "СпрИспОбяз", "Справка")),
         "Элемент [СпрИспОбяз] не найден"},
        {"settlements without their data", iu(Replace(kStateOfSettlements, "СвРасч", "Расчеты")),
         "Элемент [СвРасч] не найден"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the whole message with the offending value in it, such as 1166007 or
        // 31.02.2024, so rewording an error text in a reader breaks these cases.
        EXPECT_EQ(ErrorOf(c.read), c.message);
    }
}

// Calls Write through the base class and without a document loaded; the three readers must refuse
// with the same message. The encoding plays no part here, so both runs do the same.
TEST_P(TaxReaders, ReadersDoNotWrite) {
    CXMLDekl dekl;
    CXMLKV kv;
    CXMLIu iu;
    // The list type is spelled out because the three pointers have different types, from which the
    // loop could not deduce a common one.
    for (CXMLClass* reader : std::initializer_list<CXMLClass*>{&dekl, &kv, &iu})
        EXPECT_EQ(ErrorOf([&] { reader->Write(reader->Writer()); }), "Класс не предназначен для записи");
}

// Creates the runs of the TEST_P bodies above. The last argument names them, giving for instance
// Encodings/TaxReaders.Receipts/Cp1251.
INSTANTIATE_TEST_SUITE_P(Encodings, TaxReaders, ::testing::Values(Encoding::Cp1251, Encoding::Utf8),
                         [](const ::testing::TestParamInfo<Encoding>& info) {
                             // GoogleTest wants these names unique and made of letters, digits or
                             // underscores, hence "Cp1251" and not "windows-1251".
                             return info.param == Encoding::Cp1251 ? std::string("Cp1251") : std::string("Utf8");
                         });

// ---- Date, time and version texts -------------------------------------------------

TEST(TaxReaderTexts, ParseTime) {
    struct Case {
        const char* text;
        const char* expected;  // or the error
    };
    // At least three parts separated by dots are needed, so "14.35" and "" are errors, while
    // single digits pass. A value out of range, such as 60 minutes, is an error, but "xx" passes
    // as hour 0. The date half of the result stays zero.
    const Case cases[] = {
        {"14.35.07", "0000-00-00 14:35:07"},
        {"0.0.0", "0000-00-00 00:00:00"},
        {"23.59.59.999", "0000-00-00 23:59:59"},  // parts after the third are not read
        {"xx.30.00", "0000-00-00 00:30:00"},      // a part that is no number counts 0
        {"14.35", "Неверный формат времени [14.35]"},
        {"", "Неверный формат времени []"},
        {"12.60.00", "Неверный формат времени [12.60.00]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string got;
        // The text is assigned when the parse returns and stays empty when it throws. The next
        // line then compares the message instead, so one column of the table serves both outcomes.
        std::string error = ErrorOf([&] { got = DateText(CXMLClass::ParseTime(c.text)); });
        EXPECT_EQ(error == "<no error>" ? got : error, c.expected);
    }
}

TEST(TaxReaderTexts, ParseDate) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Dates are checked against the calendar: 29 February passes in 2024, a leap year, and fails
    // in 2023, as month 13 does. A date of zeros or of three empty parts is accepted as no date,
    // but an empty text is an error. Parsing is stricter than for times: "aa.04.2024" fails,
    // whereas ParseTime takes "xx.30.00".
    const Case cases[] = {
        {"25.04.2024", "2024-04-25 00:00:00"},
        {"29.02.2024", "2024-02-29 00:00:00"},
        {"00.00.0000", "0000-00-00 00:00:00"},  // no date
        {"..", "0000-00-00 00:00:00"},
        {"29.02.2023", "Неверный формат даты [29.02.2023]"},
        {"1.13.2024", "Неверный формат даты [1.13.2024]"},
        {"25.04", "Неверный формат даты [25.04]"},
        {"", "Неверный формат даты []"},
        {"aa.04.2024", "Неверный формат даты [aa.04.2024]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Receipts and answers have to agree on dates, so the table is run through the ParseDate
        // of both classes. The list holds plain function pointers, which requires the two to be
        // static and of the same signature.
        for (auto parse : {&CXMLKV::ParseDate, &CXMLIu::ParseDate}) {
            std::string got;
            std::string error = ErrorOf([&] { got = DateText(parse(c.text)); });
            EXPECT_EQ(error == "<no error>" ? got : error, c.expected);
        }
    }
}

TEST(TaxReaderTexts, ParseVersion) {
    struct Case {
        const char* text;
        int32_t major, minor;
    };
    // Both halves are numbers, so "5.05" is 5 and 5, and 12 in "5.12" counts as higher than 4 in
    // "5.04". Nothing is an error: a missing or unreadable half becomes 0. What follows the first
    // dot counts as a whole, so "5.01.2" gives minor 0 and not 1.
    const Case cases[] = {
        {"5.05", 5, 5}, {"5.12", 5, 12}, {"4", 4, 0}, {"", 0, 0}, {"5.x", 5, 0}, {"v.3", 0, 3}, {"5.01.2", 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // No case expects -1, so a parser that left one of the two unset, for instance the minor
        // number of "4", would fail the comparison.
        int32_t major = -1, minor = -1;
        CXMLDekl::ParseVersion(c.text, major, minor);
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
    }
}

}  // namespace
