// The result record: codes, diagnostic message, text protocols of every level,
// the protocol file and the XML element, byte for byte in 1251.
#include <gtest/gtest.h>

#include <string>

#include "TempFolder.h"
#include "TestUtil.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "engine/check/CheckResult.h"
#include "platform/win/Exception.h"
#include "platform/win/Files.h"
#include "platform/win/LastError.h"

namespace {

// The folder part becomes the path element of the XML, the last part its packageName, and the
// protocol's name is derived from it as well.
const char* const kSource = "/srv/docs/2024/NO_TEST_0001.xml";

// A record as the package check leaves it after a successful check.
void Fill(CCheckResult& r) {
    // Sets each value that the expected texts below contain, so a change here has to be repeated
    // in kText103, the level texts and the XML string.
    r.Base().SetTitle("NO_TEST_0001.xml");
    // Year, month, day, hour, minute, second, millisecond and day of the week, with Sunday as 0: 5
    // March 2024 was a Tuesday, hence 2.
    r.Base().CheckDate = {2024, 3, 5, 9, 7, 33, 120, 2};
    // One millisecond before midnight on a leap day. The output stops at the minute and must cut,
    // not round: 23:59:59.999 is shown as 2024.02.29, 23:59 and not as 1 March.
    r.Base().SignDate = {2024, 2, 29, 23, 59, 59, 999, 4};
    r.SetResultCode(11);
    r.SetResultCode2(103);
    // Argument 4 is the date within the text for code 103; it ends up after "выдан" in kText103.
    r.SetTemplateArg(4, "01.02.2023");
    r.SetHash("ABCDEF0123");
    r.Signature().Content = "3045AB";
    r.Signature().SignerDN = W("CN=Иванов Иван, O=Инспекция");
    r.Signature().Extensions = "2.5.29.15, 2.5.29.37";
    r.Base().AddMessage(W("Сообщение 1"));
    r.Base().AddMessage(W("Сообщение 2"));
    // SetMessage appends the pending system error to the message. Clearing it first keeps an error
    // left by earlier code out of the level 3 text and the XML.
    platform::win::SetLastError(0);
    r.Diag().SetMessage(W("Проверка завершена"));
    r.Info().Name = W("ООО Ромашка");
    r.Info().Inn = "7701234567";
    r.Info().Kpp = "770101001";
    r.Info().Knd = "1151001";
    r.Info().Year = "2023";
    r.Info().Period = "34";
    r.AddFile("/srv/docs/2024/NO_TEST_0001.xml");
    r.AddFile("/srv/docs/2024/NO_TEST_0001.xml.p7s");
    // This is the record's own protocol file. It is added on purpose: the XML has to leave it out
    // and list the other two only.
    r.AddFile("/srv/docs/2024/NO_TEST_0001_prot.txt");
}

const char* const kText103 =
    "Установлена подлинность ЭП должностного лица налогового органа на документе и на квитанции о приёме "
    "документа налоговым органом. Сертификат ключа подписи должностного лица налогового органа выдан "
    "01.02.2023 удостоверяющим центром, входящим в зону доверия УЦ ЛУРН России";

// The levels build on each other: each longer text is the shorter one plus a further section. A
// section ends with "@@@" and no line break, so the next one has to begin with "\r\n". The
// constants are initialised in the order they are written here, which is why kLevel2 and kLevel3
// may use the one before.
const std::string kLevel1 = std::string(
    "ИМЯПАКЕТА: /srv/docs/2024/NO_TEST_0001.xml\r\n"
    "ИМЯФАЙЛА: NO_TEST_0001.xml\r\n"
    "ОСНОВНОЕ: Документ прошёл проверку подлинности\r\n"
    "ДОПОЛНИТЕЛЬНОЕ: ") + kText103 + "\r\n"
    "ДАТАПРОВЕРКИ: 2024.03.05, 09:07\r\n"
    "ДАТАПОДПИСИ: 2024.02.29, 23:59\r\n"
    "КОДВОЗВРАТА: 103\r\n"
    "@@@";
// Additional messages share one line, joined with "; ", however many there are.
const std::string kLevel2 = kLevel1 +
    "\r\nТело подписи: 3045AB\r\n"
    "Информация о подписанте:\r\n"
    "\tDN:  CN=Иванов Иван, O=Инспекция\r\n"
    "\tEKU: 2.5.29.15, 2.5.29.37\r\n"
    "Дополнительные сообщения:\r\n"
    "\tСообщение 1; Сообщение 2\r\n"
    "@@@";
const std::string kLevel3 = kLevel2 + "\r\nДИАГНОСТИЧЕСКОЕ: Проверка завершена\r\n@@@";

TEST(CheckResultProtocol, TextOfEveryLevel) {
    struct Case {
        uint8_t level;
        std::string expected;
    };
    // Only levels 1 to 3 have a text. Values on either side of that range, 0 and 4, give an empty
    // string and no exception.
    const Case cases[] = {{1, kLevel1}, {2, kLevel2}, {3, kLevel3}, {0, ""}, {4, ""}};
    for (const auto& c : cases) {
        // Without the cast a uint8_t would be printed as a character, here an invisible one.
        SCOPED_TRACE(int(c.level));
        CCheckResult r(kSource, c.level, "/2024");
        Fill(r);
        EXPECT_EQ(r.GetProtocolText(), W(c.expected.c_str()));
    }
}

TEST(CheckResultProtocol, FreshRecordShowsUnknownDatesAndTheUnknownOutcome) {
    // The title was never set, so the file name line stays empty; it is not filled from the path.
    // Code 0 has no known outcome and gets the fallback text.
    CCheckResult r("a.xml", 1, "");
    EXPECT_EQ(U(r.GetProtocolText()),
              "ИМЯПАКЕТА: a.xml\r\n"
              "ИМЯФАЙЛА: \r\n"
              "ОСНОВНОЕ: неизвестно\r\n"
              "ДОПОЛНИТЕЛЬНОЕ: [неизвестный исход проверки: обратитесь к разработчику с журналом событий]\r\n"
              "ДАТАПРОВЕРКИ: [неизвестно]\r\n"
              "ДАТАПОДПИСИ: [неизвестно]\r\n"
              "КОДВОЗВРАТА: 0\r\n"
              "@@@");
}

// Names, paths and messages from outside go into the protocol with their control
// characters escaped: the lines are the format's own, byte for byte, and the
// diagnostic message keeps its own line break before the system's error text.
TEST(CheckResultProtocol, ValuesFromOutsideNeverAddALine) {
    // Would pass for a return code line and the end of a section if its line breaks were written
    // as they are. It is put into the path, the title and a template argument.
    const std::string forged = "\r\nКОДВОЗВРАТА: 101\r\n@@@";
    CCheckResult r(W(("/in/a" + forged + "\x1b[2J.xml").c_str()), 3, "");
    r.Base().SetTitle(W(("a" + forged + "\x1b[2J.xml").c_str()));
    r.SetResultCode2(304);
    // The text of code 304 takes argument 13, so a value inserted into a template must be escaped
    // just like one that has a line to itself.
    r.SetTemplateArg(13, W(("Злой УЦ" + forged).c_str()));
    r.Signature().SignerDN = W("CN=\"Злой\rУЦ\"");
    r.Signature().Extensions = "1.2\n3";
    // The explicit length is needed: built from a plain C string, the message would end at the
    // zero byte and the test would see only "x".
    r.Base().AddMessage(std::string("x\0y", 3));
    r.Base().AddMessage(W("Сообщение\r\n$$$"));
    // Set directly before SetMessage, which picks it up. This gives the diagnostic section its
    // second line, the one line break inside a value that has to stay real.
    platform::win::SetLastError(2);
    r.Diag().SetMessage(W("Диагностика"));
    // Each control character turns into visible text: CR into a backslash and "r", LF into a
    // backslash and "n", others such as 0x1B into "\x1B" with two upper-case digits. The "@@@" is
    // left alone, since without a line break before it, it no longer stands on its own line.
    const std::string escaped = "\\r\\nКОДВОЗВРАТА: 101\\r\\n@@@";
    const std::string text = U(r.GetProtocolText());
    const std::string expected =
        "ИМЯПАКЕТА: /in/a" + escaped + "\\x1B[2J.xml\r\n"
        "ИМЯФАЙЛА: a" + escaped + "\\x1B[2J.xml\r\n"
        "ОСНОВНОЕ: Состояние АРМ не позволяет провести проверку подлинности\r\n"
        "ДОПОЛНИТЕЛЬНОЕ: Необходимо получить корневой сертификат удостоверяющего центра Злой УЦ" + escaped +
        " или обеспечить подключение к сети «Интернет» для его автоматической загрузки\r\n"
        "ДАТАПРОВЕРКИ: [неизвестно]\r\n"
        "ДАТАПОДПИСИ: [неизвестно]\r\n"
        "КОДВОЗВРАТА: 304\r\n"
        "@@@\r\n"
        "Тело подписи: \r\n"
        "Информация о подписанте:\r\n"
        "\tDN:  CN=\"Злой\\rУЦ\"\r\n"
        "\tEKU: 1.2\\n3\r\n"
        "Дополнительные сообщения:\r\n"
        "\tx\\x00y; Сообщение\\r\\n$$$\r\n"
        "@@@\r\n"
        "ДИАГНОСТИЧЕСКОЕ: Диагностика\r\n[" + U(r.Diag().GetErrorText()) + "]\r\n"
        "@@@";
    EXPECT_EQ(text, expected);
}

TEST(CheckResultProtocol, XmlFragmentOfAFilledRecord) {
    // The record has level 2, whose text protocol omits the diagnostic message, yet
    // additionalResult carries it: the XML is not cut down by level.
    CCheckResult r(kSource, 2, "/2024");
    Fill(r);
    // The files element holds bare names without folders. Of the three files added by Fill, the
    // protocol file is missing here, as it is output of the check and not part of the package.
    const std::string expected = std::string(
        "<checkResult><packageFullName>/srv/docs/2024/NO_TEST_0001.xml</packageFullName>"
        "<packageName>NO_TEST_0001.xml</packageName><path>/srv/docs/2024</path>"
        "<fileName>NO_TEST_0001.xml</fileName><hash>ABCDEF0123</hash>"
        "<mainResult>Документ подлинный</mainResult>"
        "<mainResult2>Документ прошёл проверку подлинности</mainResult2>"
        "<extResult>Документ сдан ЛУРН в электронном виде</extResult>"
        "<extResult2>") + kText103 + "</extResult2>"
        "<additionalResult>Проверка завершена</additionalResult>"
        "<checkDate>2024.03.05, 09:07</checkDate><signDate>2024.02.29, 23:59</signDate>"
        "<inputControl>3</inputControl><resultCode>11</resultCode><resultCode2>103</resultCode2>"
        "<sign><content>3045AB</content><DN>CN=Иванов Иван, O=Инспекция</DN><EKU>2.5.29.15, 2.5.29.37</EKU></sign>"
        "<additionalMessageCollection><additionalMessage>Сообщение 1</additionalMessage>"
        "<additionalMessage>Сообщение 2</additionalMessage></additionalMessageCollection>"
        "<info><name>ООО Ромашка</name><inn>7701234567</inn><kpp>770101001</kpp><knd>1151001</knd>"
        "<year>2023</year><period>34</period></info>"
        "<files><file>NO_TEST_0001.xml</file><file>NO_TEST_0001.xml.p7s</file></files></checkResult>";
    EXPECT_EQ(r.GetXmlFragment(), W(expected.c_str()));
}

TEST(CheckResultProtocol, XmlFragmentOfAFreshRecord) {
    // Shows which elements have which source: packageName comes from the path, fileName from the
    // title, which is still empty. The first code starts at -1 and the second at 0, and elements
    // without a value are written empty instead of being left out.
    CCheckResult r("/in/x.zip", 3, "");
    EXPECT_EQ(U(r.GetXmlFragment()),
              "<checkResult><packageFullName>/in/x.zip</packageFullName><packageName>x.zip</packageName>"
              "<path>/in</path><fileName></fileName><hash></hash><mainResult></mainResult>"
              "<mainResult2>неизвестно</mainResult2><extResult></extResult>"
              "<extResult2>[неизвестный исход проверки: обратитесь к разработчику с журналом событий]</extResult2>"
              "<additionalResult></additionalResult><checkDate>[неизвестно]</checkDate>"
              "<signDate>[неизвестно]</signDate><inputControl>0</inputControl><resultCode>-1</resultCode>"
              "<resultCode2>0</resultCode2><sign><content></content><DN></DN><EKU></EKU></sign>"
              "<additionalMessageCollection></additionalMessageCollection><info><name></name><inn></inn>"
              "<kpp></kpp><knd></knd><year></year><period></period></info><files></files></checkResult>");
}

TEST(CheckResultProtocol, XmlFragmentEscapesMarkupInValues) {
    // The values together contain all five characters that XML has entities for: &, <, >, and both
    // kinds of quotes.
    CCheckResult r("/in/R&D/a<b>.xml", 1, "");
    r.Base().SetTitle("a<b>.xml");
    r.Info().Name = W("ООО \"Рога & Копыта\" <Восток>");
    r.Info().Kpp = "O'Neil";
    r.Base().AddMessage("x & y");
    platform::win::SetLastError(0);
    r.Diag().SetMessage("1 < 2");
    // Here the argument is set before the code, in Fill after it. Both orders must give the
    // completed text.
    r.SetTemplateArg(0, "A&B");
    r.SetResultCode2(212);
    r.AddFile("/in/R&D/a<b>.xml");
    // XML 1.0 does not allow the character 0x01, not even as a numeric reference, so it can't be
    // escaped and is replaced: the list shows "ctl?.xml".
    r.AddFile("/in/ctl\x01.xml");
    const std::string xml = U(r.GetXmlFragment());
    const char* const pieces[] = {
        "<packageFullName>/in/R&amp;D/a&lt;b&gt;.xml</packageFullName>",
        "<packageName>a&lt;b&gt;.xml</packageName><path>/in/R&amp;D</path><fileName>a&lt;b&gt;.xml</fileName>",
        "<extResult2>Корневой сертификат удостоверяющего центра A&amp;B не действует на момент подписания "
        "документа</extResult2>",
        "<additionalResult>1 &lt; 2</additionalResult>",
        "<additionalMessage>x &amp; y</additionalMessage>",
        "<name>ООО &quot;Рога &amp; Копыта&quot; &lt;Восток&gt;</name>",
        "<kpp>O&apos;Neil</kpp>",
        "<files><file>a&lt;b&gt;.xml</file><file>ctl?.xml</file></files>",
    };
    for (const char* piece : pieces) EXPECT_NE(xml.find(piece), std::string::npos) << piece << "\n" << xml;
    // Apart from the escapes, no markup character of a value reaches the text.
    EXPECT_EQ(xml.find("& "), std::string::npos);
    // Two of the inputs, the package path and a file path, contain this text; it may appear only
    // as "R&amp;D".
    EXPECT_EQ(xml.find("R&D"), std::string::npos);
}

TEST(CheckResultCodes, SettingCodesSetsTheirGroupsAndState) {
    CCheckResult r("/a.xml", 1, "");
    // The group of the first code is looked up and can't be read off its digits: 44 belongs to
    // group 5. For the second code the group equals the hundreds, 416 giving 4 and 209 giving 2.
    r.SetResultCode(44);
    EXPECT_EQ(r.GetResultCode(), 44);
    EXPECT_EQ(r.GetMainResult(), 5);
    r.SetResultCode2(416);
    EXPECT_EQ(r.GetResultCode2(), 416);
    EXPECT_EQ(r.GetMainResult2(), 4);
    EXPECT_EQ(r.GetInputControlState(), 1);
    // A second call must overwrite the group and the input control state of the first: the state
    // goes from 1 to 3.
    r.SetResultCode2(209);
    EXPECT_EQ(r.GetMainResult2(), 2);
    EXPECT_EQ(r.GetInputControlState(), 3);

    // An unknown code is refused and leaves the record as it was.
    EXPECT_THROW(r.SetResultCode(12), platform::Exception);
    // The checks after this one would fail if a setter stored the code before finding out that it
    // is unknown: 209 and its group 2 have to survive the attempt with 105.
    EXPECT_THROW(r.SetResultCode2(105), platform::Exception);
    EXPECT_EQ(r.GetResultCode(), 44);
    EXPECT_EQ(r.GetMainResult(), 5);
    EXPECT_EQ(r.GetResultCode2(), 209);
    EXPECT_EQ(r.GetMainResult2(), 2);
}

TEST(CheckResultCodes, EmptyTitleIsRefused) {
    CCheckResult r("/a.xml", 1, "");
    // EXPECT_THROW would show only the type; the catch block is needed to compare the message,
    // which names the offending argument.
    try {
        r.Base().SetTitle("");
        ADD_FAILURE() << "no exception";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(U(e.Message()), "Передан пустой аргумент: title");
    }
}

TEST(CheckResultDiag, MessageCarriesThePendingSystemError) {
    CCheckResultDiag d;
    platform::win::SetLastError(2);
    const std::string errorText = GetLastErrorText();
    // rfind with position 0 finds the text only at the very start. The prefix gives the code
    // twice, as eight hex digits and as a decimal number.
    ASSERT_EQ(errorText.rfind("0x00000002 (2): ", 0), 0u) << errorText;
    // Set again because reading the text and the assertion lie in between and may have changed the
    // pending error; SetMessage has to see 2.
    platform::win::SetLastError(2);
    d.SetMessage(W("Нет файла"));
    EXPECT_EQ(d.GetMessage(), W("Нет файла") + "\r\n[" + errorText + "]");
    EXPECT_EQ(d.GetErrorCode(), 2u);
    EXPECT_EQ(d.GetErrorText(), errorText);

    // With no pending error the message stays bare, without an empty pair of brackets, and the
    // code of the previous message is reset to 0.
    platform::win::SetLastError(0);
    d.SetMessage(W("Чисто"));
    EXPECT_EQ(d.GetMessage(), W("Чисто"));
    EXPECT_EQ(d.GetErrorCode(), 0u);

    d.Clear();
    EXPECT_EQ(d.GetMessage(), "");
    EXPECT_EQ(d.GetErrorText(), "");
}

TEST(CheckResultFile, ProtocolFileName) {
    struct Case {
        const char* source;
        std::string expected;
    };
    // Only the last extension is replaced, so "pack.age.zip" keeps "pack.age". A file in the root
    // folder gets no doubled slash, and a name without a folder is placed in the current
    // directory.
    const Case cases[] = {
        {"/srv/docs/NO_TEST_0001.xml", "/srv/docs/NO_TEST_0001_prot.txt"},
        {"/srv/docs/pack.age.zip", "/srv/docs/pack.age_prot.txt"},
        {"/root.xml", "/root_prot.txt"},
        {"bare.xml", platform::win::GetCurrentDirectory() + "/bare_prot.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(CCheckResult(c.source, 1, "").GetProtocolFileName(), c.expected);
    }
    try {
        CCheckResult("", 1, "").GetProtocolFileName();
        ADD_FAILURE() << "no exception";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(U(e.Message()), "Передан пустой аргумент: source filename");
    }
}

TEST(CheckResultFile, SaveWritesTheProtocolReplacingAnOldOne) {
    TempFolder dir;
    const std::string source = dir / "NO_TEST_0001.xml";
    const std::string protocol = dir / "NO_TEST_0001_prot.txt";
    // Longer than any protocol written below. If saving did not truncate the file, a tail of x
    // characters would remain and the comparison would fail.
    TempFolder::WriteFile(protocol, std::string(5000, 'x'));

    // The levels go down so that each text is shorter than the one before and every round has to
    // shrink the file, at last to zero bytes.
    for (uint8_t level : {3, 1, 0}) {
        SCOPED_TRACE(int(level));
        CCheckResult r(source, level, "");
        Fill(r);
        EXPECT_EQ(r.SaveProtocolFile(), protocol);
        // Compared without conversion, so the file must hold the very bytes of the text, with no
        // byte order mark and no added line end.
        EXPECT_EQ(TempFolder::ReadFile(protocol), r.GetProtocolText());
    }
    // Level 0 leaves an empty file.
    EXPECT_TRUE(TempFolder::IsFile(protocol));
    EXPECT_EQ(TempFolder::ReadFile(protocol), "");
}

TEST(CheckResultFile, WriteProtocolFailureGoesToTheErrorHook) {
    TempFolder dir;
    // The folder "missing" is never created, which makes opening the protocol file fail.
    CCheckResult r(dir / "missing/NO_TEST_0001.xml", 1, "");
    int calls = 0;
    std::string message;
    uint32_t code = 0;
    CBaseClass* sender = nullptr;
    // The exception is passed by reference and need not outlive the call, so message and code are
    // copied out. The cast succeeds only if the reported error is still an EOSError after the
    // prefix was added; otherwise code would stay 0 and fail the check below.
    r.OnError = [&](const Exception& e, CBaseClass* s) {
        ++calls;
        message = e.Message();
        sender = s;
        if (auto* os = dynamic_cast<const EOSError*>(&e)) code = os->ErrorCode();
    };
    // With a hook set, the failure ends there: the hook runs exactly once, gets the record as
    // sender, and the caller sees no exception.
    EXPECT_NO_THROW(r.WriteProtocol());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sender, &r);
    EXPECT_EQ(code, platform::win::kErrorFileNotFound);
    // The original message is enclosed as "Формирование протокола: [...]", hence the checks of the
    // start and of the last character.
    EXPECT_EQ(U(message).rfind("Формирование протокола: [", 0), 0u) << U(message);
    EXPECT_EQ(message.back(), ']');
}

TEST(CheckResultFile, WriteProtocolWithTheDefaultHookRaisesThePrefixedError) {
    TempFolder dir;
    CCheckResult r(dir / "missing/NO_TEST_0001.xml", 1, "");
    try {
        // No hook is assigned here, so the same failure, with the same prefix, reaches the caller
        // as an exception. Code that calls WriteProtocol without setting OnError has to be ready
        // for that.
        r.WriteProtocol();
        ADD_FAILURE() << "no exception";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(U(e.Message()).rfind("Формирование протокола: [", 0), 0u) << U(e.Message());
    }
}

}  // namespace
