/*
 * Runs CXslTransformer on small check protocols and compares what it returns, or the error it
 * raises, with fixed text. The literals are UTF-8; W turns them into windows-1251 before they go
 * in or are compared, and U turns error messages back. Protocol puts a declaration into the shared
 * sample, Transform hands the output back as a value, and ErrorOf turns a thrown
 * platform::Exception into text. Failure tests that pass their own result string also require it
 * to end up empty.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestUtil.h"
#include "engine/xml/XslTransformer.h"
#include "platform/win/Exception.h"

namespace {

// Declares windows-1251 although the literal is UTF-8, so it must go through W before use. Line
// breaks next to the template tags are whitespace-only text, which XSLT strips from a stylesheet.
// The count compares the whole status, so "Не подлинный & повреждён" does not match 'Подлинный'
// and the sample gives 1.
const char* const kStylesheet =
    "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
    "<xsl:output method=\"html\" encoding=\"windows-1251\" indent=\"no\"/>\n"
    "<xsl:template match=\"/\">\n"
    "<html><head><title>Протокол проверки</title></head><body>"
    "<h1>ПРОТОКОЛ</h1><p>от <xsl:value-of select=\"Протокол/@Дата\"/></p>"
    "<table><xsl:for-each select=\"Протокол/Документ\">"
    "<tr><td><xsl:value-of select=\"@Налогоплательщик\"/></td><td><xsl:value-of select=\"@ИНН\"/></td>"
    "<td><xsl:value-of select=\"Статус\"/></td></tr>"
    "</xsl:for-each></table>"
    "<p>Количество подлинных документов: <xsl:value-of select=\"count(Протокол/Документ[Статус='Подлинный'])\"/>.</p>"
    "</body></html>\n"
    "</xsl:template>\n"
    "</xsl:stylesheet>\n";

// {DECLARATION} stands for the XML declaration.
const char* const kProtocol =
    "{DECLARATION}"
    "<Протокол Дата=\"2024.04.26, 10:15:00\">\r\n"
    "  <Документ Налогоплательщик=\"ООО &quot;Ромашка&quot;\" ИНН=\"7701234567\"><Статус>Подлинный</Статус></Документ>\r\n"
    "  <Документ Налогоплательщик=\"Кузнецов Алексей Петрович\" ИНН=\"500100732259\">"
    "<Статус>Не подлинный &amp; повреждён</Статус></Документ>\r\n"
    "</Протокол>\r\n";

// The meta element is not in the stylesheet: the html output method adds it to head with the
// output encoding. In element text &quot; comes out as a plain quote, while &amp; stays escaped.
const char* const kExpectedHtml =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
    "<title>Протокол проверки</title></head><body>"
    "<h1>ПРОТОКОЛ</h1><p>от 2024.04.26, 10:15:00</p>"
    "<table>"
    "<tr><td>ООО \"Ромашка\"</td><td>7701234567</td><td>Подлинный</td></tr>"
    "<tr><td>Кузнецов Алексей Петрович</td><td>500100732259</td><td>Не подлинный &amp; повреждён</td></tr>"
    "</table>"
    "<p>Количество подлинных документов: 1.</p>"
    "</body></html>\n";

// An empty declaration just removes the placeholder, leaving a text that starts at the root
// element.
std::string Protocol(const std::string& declaration) {
    std::string text = kProtocol;
    // 13 is the length of "{DECLARATION}"; both must change together, or braces stay in the XML or
    // its first characters are lost.
    return text.replace(text.find("{DECLARATION}"), 13, declaration);
}

std::string Transform(const std::string& stylesheet, const std::string& xml) {
    // Starts non-empty so that a transformer which appended to the result, or left it alone, would
    // fail every comparison. Exceptions pass through to the caller.
    std::string result = "left over";
    CXslTransformer::Transform(stylesheet, xml, result);
    return result;
}

TEST(XslTransformer, Cp1251ProtocolGivesTheExpectedHtml) {
    std::string xml = W(Protocol("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n").c_str());
    EXPECT_EQ(Transform(W(kStylesheet), xml), W(kExpectedHtml));
}

// XML without a declaration counts as UTF-8 by the standard, and these windows-1251 bytes would
// not parse that way; the transformer has to supply the encoding itself.
TEST(XslTransformer, TextWithoutDeclarationIsTakenAs1251) {
    EXPECT_EQ(Transform(W(kStylesheet), W(Protocol("").c_str())), W(kExpectedHtml));
}

TEST(XslTransformer, Utf8DeclaredTextIsConvertedFirst) {
    struct Case {
        const char* name;
        const char* declaration;
    };
    const Case cases[] = {
        {"lower case", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"},
        {"upper case", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The protocol skips W here, so its bytes really are the UTF-8 it declares; the stylesheet
        // and the expected HTML stay in windows-1251.
        EXPECT_EQ(Transform(W(kStylesheet), Protocol(c.declaration)), W(kExpectedHtml));
    }
}

// The input is already in the form the serializer writes: the declaration on its own line, bare \n
// line ends, a short empty tag and a final newline. A \r\n would be normalized to \n by the parser
// and break the equality. The letters ё and Ё and the sign № lie outside the unbroken А to я range
// of windows-1251, so a conversion by simple offset would spoil them.
TEST(XslTransformer, Windows1251TextIsTransformedUnchanged) {
    const std::string identity = W(
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
        "<xsl:output method=\"xml\" encoding=\"windows-1251\"/>\n"
        "<xsl:template match=\"/\"><xsl:copy-of select=\".\"/></xsl:template>\n"
        "</xsl:stylesheet>\n");
    const std::string xml = W(
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
        "<Протокол Дата=\"2024.04.26, 10:15:00\">\n"
        "  <Документ Налогоплательщик=\"ООО &quot;Ромашка&quot;\" ИНН=\"7701234567\">"
        "<Статус>Не подлинный &amp; повреждён, ёЁ №</Статус></Документ>\n"
        "  <Пусто/>\n"
        "</Протокол>\n");
    EXPECT_EQ(Transform(identity, xml), xml);
}

// The stylesheet is passed as real UTF-8 and asks for UTF-8 output, yet both the bytes and the
// declaration of the result must be windows-1251.
TEST(XslTransformer, ResultIs1251WhateverEncodingTheStylesheetAsks) {
    const std::string stylesheet =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
        "<xsl:output method=\"xml\" encoding=\"UTF-8\"/>\n"
        "<xsl:template match=\"/\"><Итог><xsl:value-of select=\"count(//Документ)\"/> документа</Итог>"
        "</xsl:template>\n"
        "</xsl:stylesheet>\n";
    std::string xml = W(Protocol("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n").c_str());
    EXPECT_EQ(Transform(stylesheet, xml),
              W("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<Итог>2 документа</Итог>\n"));
}

// Runs the call and returns its message in UTF-8. The marker returned when nothing is thrown
// matches no expected text, so a missing error fails the check; other exception types go on to the
// test framework.
template <class F>
std::string ErrorOf(F call) {
    try {
        call();
    } catch (const platform::Exception& e) {
        return U(e.Message());
    }
    return "<no error>";
}

TEST(XslTransformer, FailuresRaiseClearErrorsAndLeaveNoResult) {
    const std::string stylesheet = W(kStylesheet);
    const std::string good = W(Protocol("").c_str());
    struct Case {
        const char* name;
        std::string stylesheet;
        std::string xml;
        const char* begins;
    };
    const Case cases[] = {
        {"text not well-formed", stylesheet, W("<Протокол>\n<Документ>\n</Протокол>\n"),
         "Ошибка разбора XML-документа (строка 3): "},
        {"empty text", stylesheet, "", "Ошибка разбора XML-документа (строка 1): "},
        {"stylesheet not well-formed", W("<xsl:stylesheet version=\"1.0\" "
                                         "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n<xsl:template>"),
         good, "Ошибка разбора таблицы стилей XSL (строка 2): "},
        {"well-formed but no stylesheet", W("<Таблица/>"), good, "Ошибка разбора таблицы стилей XSL: "},
        {"transformation stopped",
         W("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
           "<xsl:template match=\"/\"><xsl:message terminate=\"yes\">Стоп</xsl:message></xsl:template>"
           "</xsl:stylesheet>"),
         good, "Ошибка XSL-преобразования: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string result = "left over";
        std::string error = ErrorOf([&] { CXslTransformer::Transform(c.stylesheet, c.xml, result); });
        // rfind with position 0 can match only at the start, so this tests the prefix without
        // searching the whole message.
        EXPECT_EQ(error.rfind(c.begins, 0), 0u) << error;
        EXPECT_GT(error.size(), std::string(c.begins).size()) << "the library's own account follows";
        // The result must be cleared even though the call left by an exception.
        EXPECT_EQ(result, "");
    }
}

// The system's own protocol keeps every value whole, so a text node of more than
// 10 MB (the parser's bound for outside XML) is read when the protocol is
// transformed; outside XML keeps the bound.
TEST(XslTransformer, OwnProtocolIsReadWhateverTheLengthOfAValue) {
    const std::string stylesheet = W(kStylesheet);
    // One byte more than 10,000,000. The byte is Ж in windows-1251 already, so the run is joined
    // outside W.
    const std::string large(10000001, '\xC6');
    const std::string xml = W("<Протокол Дата=\"2024.04.26\"><Документ Налогоплательщик=\"x\" ИНН=\"1\"><Статус>") +
                            large + "&amp;" + W("</Статус></Документ></Протокол>");
    std::string result;
    CXslTransformer::TransformProtocol(stylesheet, xml, result);
    // The &amp; after the run shows that the text is read to its end and not cut at the bound.
    // Comparing positions also keeps 10 MB out of a failure report.
    EXPECT_NE(result.find(large + "&amp;</td>"), std::string::npos);
    // Reuses the result filled by TransformProtocol, so the last check proves that the refused
    // call wiped it.
    const std::string error = ErrorOf([&] { CXslTransformer::Transform(stylesheet, xml, result); });
    EXPECT_EQ(error.rfind("Ошибка разбора XML-документа", 0), 0u) << error.substr(0, 200);
    EXPECT_EQ(result, "");
}

TEST(XslTransformer, StoppedTransformationCarriesItsMessage) {
    const std::string stylesheet = W(
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"/\"><xsl:message terminate=\"yes\">Нет данных протокола</xsl:message>"
        "</xsl:template></xsl:stylesheet>");
    std::string error = ErrorOf([&] { Transform(stylesheet, W("<Протокол/>")); });
    // Looks for the text anywhere in the error, since the message begins with the transformer's
    // own prefix.
    EXPECT_NE(error.find("Нет данных протокола"), std::string::npos) << error;
}

}  // namespace
