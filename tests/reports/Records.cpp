/*
 * Builds check records with fixed content and dates, so that protocols made from them can be
 * compared byte for byte. SampleRun switches its list to object ownership before anything goes in;
 * Add then allocates a record, hands it to the list and returns it for further filling.
 * AddTwoRecords uses Add for a record that passes and one that stops early. kTwoRecordsXml is the
 * text expected for that pair at ProtocolNow, so a change to the records, the dates or the clock
 * has to be matched in the literal.
 */
#include "Records.h"

#include "TestUtil.h"
#include "platform/win/LastError.h"

SampleRun::SampleRun() { results.OwnershipMode = CStrArray::owObject; }

CCheckResult& SampleRun::Add(const std::string& source, uint8_t resultCode, int16_t resultCode2, uint8_t level) {
    auto* record = new CCheckResult(source, level, std::string());
    // The list keeps an untyped address, so the pointer is converted to TObject* first; the same
    // conversion is needed when the object is read back.
    results.AddObject(source, static_cast<TObject*>(record));
    // Only hours and minutes reach the record's checkDate, so the 30 seconds do not show: it
    // prints as 2024.03.05, 10:00.
    record->Base().CheckDate = platform::win::LocalTime{2024, 3, 5, 10, 0, 30, 0, 2};
    if (resultCode) record->SetResultCode(resultCode);
    if (resultCode2) record->SetResultCode2(resultCode2);
    return *record;
}

// Differs from the 10:00:30 of the records, so a protocol that mixed up the two dates would be
// noticed.
platform::win::LocalTime ProtocolNow() { return {2024, 3, 5, 10, 11, 12, 0, 2}; }

void AddTwoRecords(SampleRun& run) {
    CCheckResult& a = run.Add(W("/in/Рога&Копыта/NO_BOUH_1.zip"), 11, 101);
    a.Base().SetTitle("NO_BOUH_1.xml");
    a.Base().SignDate = platform::win::LocalTime{2024, 2, 29, 23, 59, 0, 0, 4};
    // Argument 4 is the name that the text of code 101 puts before "УЦ ЛУРН России".
    a.SetTemplateArg(4, W("АО «Ц&Т»"));
    a.SetHash("0A1B2C");
    a.Signature().Content = "3082FF";
    a.Signature().SignerDN = W("CN=Иванов <ЛУРН>");
    a.Signature().Extensions = "1.3.6.1.5.5.7.3.2, 1.2.643.2.2.34.6";
    a.Info().Name = W("ООО \"Рога & Копыта\"");
    a.Info().Inn = "7701234567";
    a.Info().Kpp = "770101001";
    a.Info().Knd = "0710099";
    a.Info().Year = "2023";
    a.Info().Period = "34";
    a.Base().AddMessage(W("Подпись & квитанция"));
    a.Base().AddMessage(W("второе"));
    a.AddFile("/unpacked/NO_BOUH_1.xml");
    // The expected files element lists just NO_BOUH_1.xml, without its folder; this second file is
    // left out.
    a.AddFile("/unpacked/NO_BOUH_1_prot.txt");

    // No signing date is set here, which prints as "[неизвестно]". The level is the same default 3
    // as above, yet inputControl is expected to be 1.
    CCheckResult& b = run.Add("/in/bad.p7s", 44, 416);
    b.Base().SetTitle("bad.p7s");
    // Clears the last error so that nothing left by earlier calls can mix into the message set
    // next; additionalResult is expected to hold the bare text.
    platform::win::SetLastError(0);
    b.Diag().SetMessage(W("Неверный формат файла"));
    b.AddFile("/in/bad.p7s");
}

// The literal is UTF-8 although its declaration names windows-1251, so it has to be converted
// before a byte comparison. Missing values still produce empty elements.
const char* const kTwoRecordsXml =
    "<?xml version=\"1.0\" encoding=\"windows-1251\"?><protocol><checkDate>2024.03.05, 10:11:12</checkDate>"
    "<documentCount>2</documentCount><summaryResult><success>1</success><delay>0</delay><error>0</error>"
    "<unknown>0</unknown></summaryResult><checkResultCollection>"
    // the authentic package
    "<checkResult><packageFullName>/in/Рога&amp;Копыта/NO_BOUH_1.zip</packageFullName>"
    "<packageName>NO_BOUH_1.zip</packageName><path>/in/Рога&amp;Копыта</path><fileName>NO_BOUH_1.xml</fileName>"
    "<hash>0A1B2C</hash><mainResult>Документ подлинный</mainResult>"
    "<mainResult2>Документ прошёл проверку подлинности</mainResult2>"
    "<extResult>Документ сдан ЛУРН в электронном виде</extResult>"
    "<extResult2>Установлена подлинность ЭП должностного лица налогового органа на документе и на квитанции о "
    "приёме документа налоговым органом. Сертификат ключа подписи должностного лица налогового органа выдан "
    "АО «Ц&amp;Т» УЦ ЛУРН России</extResult2>"
    "<additionalResult></additionalResult><checkDate>2024.03.05, 10:00</checkDate>"
    "<signDate>2024.02.29, 23:59</signDate><inputControl>3</inputControl><resultCode>11</resultCode>"
    "<resultCode2>101</resultCode2><sign><content>3082FF</content><DN>CN=Иванов &lt;ЛУРН&gt;</DN>"
    "<EKU>1.3.6.1.5.5.7.3.2, 1.2.643.2.2.34.6</EKU></sign><additionalMessageCollection>"
    "<additionalMessage>Подпись &amp; квитанция</additionalMessage><additionalMessage>второе</additionalMessage>"
    "</additionalMessageCollection><info><name>ООО &quot;Рога &amp; Копыта&quot;</name><inn>7701234567</inn>"
    "<kpp>770101001</kpp><knd>0710099</knd><year>2023</year><period>34</period></info>"
    "<files><file>NO_BOUH_1.xml</file></files></checkResult>"
    // the signature file stopped at the input control
    "<checkResult><packageFullName>/in/bad.p7s</packageFullName><packageName>bad.p7s</packageName>"
    "<path>/in</path><fileName>bad.p7s</fileName><hash></hash><mainResult>Файл не обработан</mainResult>"
    "<mainResult2>Установление подлинности документа невозможно</mainResult2>"
    "<extResult>Неизвестный формат файла</extResult>"
    "<extResult2>Не читаются документ (включая ЭП) и квитанция о приёме документа налоговым органом (включая "
    "ЭП) из файла-архива (неизвестный формат файла-архива)</extResult2>"
    "<additionalResult>Неверный формат файла</additionalResult><checkDate>2024.03.05, 10:00</checkDate>"
    "<signDate>[неизвестно]</signDate><inputControl>1</inputControl><resultCode>44</resultCode>"
    "<resultCode2>416</resultCode2><sign><content></content><DN></DN><EKU></EKU></sign>"
    "<additionalMessageCollection></additionalMessageCollection><info><name></name><inn></inn><kpp></kpp>"
    "<knd></knd><year></year><period></period></info><files><file>bad.p7s</file></files></checkResult>"
    "</checkResultCollection></protocol>";
