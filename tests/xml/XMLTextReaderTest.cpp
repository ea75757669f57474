/*
 * Checks how a reader over in-memory XML finds tags, attributes and element text, and what it
 * reports when it fails. The fixture gives each test its own reader: a test loads a text, moves
 * the reader with FindElement, EnterElement, ReadElementText or Next, then looks at the tag it
 * stands on. Russian literals go through W because the reader's text is compared in converted
 * bytes, not in the source's UTF-8. Failures are compared by message, caught by ErrorOf or
 * collected through OnError.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "engine/xml/XMLTextReader.h"
#include "platform/win/Exception.h"

namespace {

// The message of the error the call raises; "<no error>" when it raises none.
template <class F>
std::string ErrorOf(F call) {
    // Only platform::Exception is caught; any other exception leaves ErrorOf and fails the test.
    try {
        call();
    } catch (const platform::Exception& e) {
        return e.Message();
    }
    return "<no error>";
}

class ReaderTest : public ::testing::Test {
protected:
    // Converts the literal before loading. Tests about the encoding declaration call
    // reader.LoadText themselves, since they must control the exact bytes.
    void Load(const char* utf8Text) { reader.LoadText(W(utf8Text)); }
    CXMLTextReader reader;
};

TEST_F(ReaderTest, StartsAtTheFirstTagPastDeclarationAndComments) {
    Load("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<!-- выгрузка -->\r\n<Файл ИдФайл=\"A\">");
    // Nothing moves the reader after Load, so loading alone is enough to have a current tag.
    EXPECT_EQ(reader.GetElementName(), W("Файл"));
    EXPECT_EQ(reader.TagText(), W("<Файл ИдФайл=\"A\">"));
}

TEST_F(ReaderTest, GreaterThanInsideAttributeValueCutsTheTag) {
    Load("<Документ Прим=\"a>b\" КНД=\"1151001\"><СвНП/>");
    EXPECT_EQ(reader.TagText(), W("<Документ Прим=\"a>"));
    EXPECT_EQ(reader.GetAttribute(W("КНД")), "");   // it lies beyond the cut
    EXPECT_EQ(reader.GetAttribute(W("Прим")), "");  // its closing quote is beyond the cut too
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(reader.GetElementName(), W("СвНП"));  // the rest of the tag was text
}

TEST_F(ReaderTest, AttributeValues) {
    Load("<Файл ИдФайл='NO_NDS_1' ВерсФорм=\"5.08\" Пусто=\"\" Одинарные='в' "
         "НаимОрг=\"ООО &quot;Рога &amp; Копыта&quot; &lt;1&gt;\">");
    struct Case {
        const char* name;
        const char* attribute;
        const char* value;
    };
    const Case cases[] = {
        {"double quotes", "ВерсФорм", "5.08"},
        {"single quotes", "ИдФайл", "NO_NDS_1"},
        {"empty value falls back to single quotes and stays empty", "Пусто", ""},
        {"absent", "Нет", ""},
        {"a name that ends another name does not match", "Форм", ""},
        {"&quot; &lt; &gt; decoded, &amp; kept", "НаимОрг", "ООО \"Рога &amp; Копыта\" <1>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An absent attribute and an empty one both give "", so a caller can't tell them apart by
        // the value.
        EXPECT_EQ(reader.GetAttribute(W(c.attribute)), W(c.value));
    }
}

TEST_F(ReaderTest, AttributeOnContinuationLineIsFound) {
    Load("<Документ\r\n    КНД=\"1151001\"\r\n    ДатаДок=\"25.04.2024\">");
    // A CR LF pair is dropped from the tag's text and the indent after it shrinks to one blank.
    // That blank is what still separates the tag name from КНД, and КНД from ДатаДок.
    EXPECT_EQ(reader.GetAttribute(W("КНД")), "1151001");
    EXPECT_EQ(reader.GetAttribute(W("ДатаДок")), "25.04.2024");
}

TEST_F(ReaderTest, NameThatIsPrefixOfAnotherElementDoesNotMatch) {
    Load("<Файл><СвНПЮЛ Н=\"1\"/><СвНП2 Н=\"2\"/><СвНП Н=\"3\"/></Файл>");
    // A bare prefix comparison would stop at СвНПЮЛ and give "1"; the name has to end where the
    // searched one ends, which passes СвНП2 as well and gives "3".
    reader.FindElement(W("СвНП"));
    EXPECT_EQ(reader.GetAttribute(W("Н")), "3");
}

TEST_F(ReaderTest, FindElementMatchesEveryDelimiterAfterTheName) {
    struct Case {
        const char* name;
        std::string text;
        bool found;
    };
    const Case cases[] = {
        {"blank", W("<СвНП А=\"1\">"), true},
        {"slash", W("<СвНП/>"), true},
        {"greater-than", W("<СвНП>"), true},
        {"tab", W("<СвНП\tА=\"1\">"), true},
        {"line feed", W("<СвНП\nА=\"1\">"), true},
        {"another letter", W("<СвНПФЛ>"), false},
        {"end tag only", W("</СвНП>"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reader.LoadText(c.text);
        // FindElement is judged here only by whether it raises: no error means the tag was found.
        bool found = ErrorOf([&] { reader.FindElement(W("СвНП")); }) == "<no error>";
        EXPECT_EQ(found, c.found);
    }
}

TEST_F(ReaderTest, FindElementKeepsTheCurrentTagWhenItMatches) {
    Load("<НПФЛ3><ФИОФЛ Фамилия=\"Сидорова\"/><ФИОФЛ Фамилия=\"Другая\"/>");
    // EnterElement already leaves the reader on the first ФИОФЛ. FindElement has to test that tag
    // before moving; if it advanced first, it would give "Другая".
    reader.EnterElement(W("НПФЛ3"));
    reader.FindElement(W("ФИОФЛ"));
    EXPECT_EQ(reader.GetAttribute(W("Фамилия")), W("Сидорова"));
}

TEST_F(ReaderTest, UpperCaseUtf8DeclarationIsNotConverted) {
    // The test is with case: "UTF-8" is not "utf-8", so the bytes stay UTF-8.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Файл ИдФайл=\"Ёж\">";
    reader.LoadText(text);
    EXPECT_EQ(reader.GetAttribute("ИдФайл"), "Ёж");  // both in UTF-8 bytes, as in the source
    EXPECT_EQ(reader.GetAttribute(W("ИдФайл")), "");
    // The tag name stayed in UTF-8 bytes while W gives the searched name in converted ones, so the
    // same letters don't match.
    EXPECT_EQ(ErrorOf([&] { reader.FindElement(W("Файл")); }), W("Элемент [Файл] не найден"));
}

TEST_F(ReaderTest, LowerCaseUtf8DeclarationOnTheFirstLineIsConverted) {
    reader.LoadText("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Файл ИдФайл=\"Ёж\">");
    EXPECT_EQ(reader.GetAttribute(W("ИдФайл")), W("Ёж"));
    // Only the bytes are converted: the declaration in the returned text still says utf-8 and no
    // longer describes them.
    EXPECT_EQ(reader.Text(), W("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Файл ИдФайл=\"Ёж\">"));
}

TEST_F(ReaderTest, Utf8DeclarationAfterTheFirstLineIsNotLookedAt) {
    // The text is already converted by W, and its second line holds encoding="utf-8" as a decoy.
    // Acting on it would convert the text a second time and spoil "Ёж".
    std::string text = W("<Файл ИдФайл=\"Ёж\">\r\n<Прим Текст='encoding=\"utf-8\"'/>");
    reader.LoadText(text);
    EXPECT_EQ(reader.Text(), text);
    EXPECT_EQ(reader.GetAttribute(W("ИдФайл")), W("Ёж"));
}

TEST_F(ReaderTest, EnterElementMovesToTheNextStartOrEmptyTag) {
    Load("<Файл>\r\n  <!-- c -->\r\n  <Документ КНД=\"1\">\r\n  </Документ>\r\n  <Подписант/>\r\n</Файл>");
    reader.EnterElement(W("Файл"));
    EXPECT_EQ(reader.GetElementName(), W("Документ"));
    // The move isn't limited to children: from Документ it passes the end tag </Документ> and
    // stops at the sibling Подписант.
    reader.EnterElement();  // no name: no check
    EXPECT_EQ(reader.GetElementName(), W("Подписант"));
    // Only </Файл> follows, and an end tag is no place to stop, so the reader runs to the end,
    // where the kind is 0 and Next gives false.
    reader.EnterElement(W("Подписант"));
    EXPECT_EQ(reader.TokenKind(), 0);
    EXPECT_FALSE(reader.Next());
}

TEST_F(ReaderTest, ReadElementText) {
    Load("<Д>\r\n"
         "  <ИННФЛ>500100732259</ИННФЛ>\r\n"
         "  <Имя>Сидорова  Анна &quot;А&quot; &amp; к&lt;о&gt;</Имя>\r\n"
         "  <Пусто/>\r\n"
         "  <Закрыт></Закрыт>\r\n"
         "  <!-- после пустого -->\r\n"
         "  <Пробелы>   </Пробелы>\r\n"
         "  <Конец/>\r\n"
         "</Д>");
    // Each ReadElementText below also moves the reader to the next start or empty tag, so the
    // calls must follow the order of the elements.
    reader.EnterElement(W("Д"));
    EXPECT_EQ(reader.ReadElementText(W("ИННФЛ")), "500100732259");
    // Two blanks in the source come back as one, and &amp; stays undecoded, as in attribute
    // values.
    EXPECT_EQ(reader.ReadElementText(W("Имя")), W("Сидорова Анна \"А\" &amp; к<о>"));
    EXPECT_EQ(reader.ReadElementText(W("Пусто")), "");
    EXPECT_EQ(reader.ReadElementText(W("Закрыт")), "");
    EXPECT_EQ(reader.GetElementName(), W("Пробелы"));  // the comment is passed
    EXPECT_EQ(reader.ReadElementText(W("Пробелы")), "");
    EXPECT_EQ(reader.GetElementName(), W("Конец"));
}

TEST_F(ReaderTest, ErrorTexts) {
    struct Case {
        const char* name;
        const char* text;
        // A callable rather than a name, because one case needs two calls in a row to reach its
        // error.
        std::function<void(CXMLTextReader&)> call;
        const char* message;
    };
    const Case cases[] = {
        {"element not found", "<Файл><Документ/></Файл>",
         [](CXMLTextReader& r) { r.FindElement(W("СвНП")); }, "Элемент [СвНП] не найден"},
        {"element not found in an empty text", "", [](CXMLTextReader& r) { r.FindElement(W("Файл")); },
         "Элемент [Файл] не найден"},
        {"unexpected node", "<Документ КНД=\"1\"><СвНП/>",
         [](CXMLTextReader& r) { r.EnterElement(W("СвНП")); },
         "Не найден ожидаемый узел [СвНП] (вместо найденного <Документ КНД=\"1\">)"},
        {"unexpected node at the end of input", "<Документ/>",
         [](CXMLTextReader& r) {
             r.EnterElement(W("Документ"));
             // The first call used up the only tag, so there is no current tag to quote and the
             // message ends with an empty place after "найденного".
             r.EnterElement(W("СвНП"));
         },
         "Не найден ожидаемый узел [СвНП] (вместо найденного )"},
        {"no element of that name", "<ИННЮЛ>7701234567</ИННЮЛ>",
         [](CXMLTextReader& r) { r.ReadElementText(W("ИННФЛ")); }, "Нет элемента с именем [ИННФЛ]"},
        {"child element inside", "<ФИО><Фамилия>Иванов</Фамилия></ФИО>",
         [](CXMLTextReader& r) { r.ReadElementText(W("ФИО")); }, "В элементе [ФИО] содержится не только текст"},
        {"text then a child element", "<ФИО>Иванов<Имя/></ФИО>",
         [](CXMLTextReader& r) { r.ReadElementText(W("ФИО")); }, "В элементе [ФИО] содержится не только текст"},
        {"cdata inside", "<Прим><![CDATA[x]]></Прим>",
         [](CXMLTextReader& r) { r.ReadElementText(W("Прим")); }, "В элементе [Прим] содержится не только текст"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.text);
        EXPECT_EQ(ErrorOf([&] { c.call(reader); }), W(c.message));
    }
}

TEST_F(ReaderTest, ErrorsGoThroughTheReadersHandler) {
    std::vector<std::string> seen;
    reader.OnError = [&](const Exception& e, CBaseClass* sender) {
        // The sender is the reader itself, so a handler can tell which object failed.
        EXPECT_EQ(sender, &reader);
        seen.push_back(e.Message());
    };
    Load("<Файл/>");
    reader.FindElement(W("СвНП"));  // the handler keeps it: nothing is raised
    // Файл is in the text, yet it is reported missing: the failed FindElement has already run past
    // it to the end. With a handler set, the call returns "" instead of raising.
    EXPECT_EQ(reader.ReadElementText(W("Файл")), "");
    EXPECT_EQ(seen, (std::vector<std::string>{W("Элемент [СвНП] не найден"), W("Нет элемента с именем [Файл]")}));
}

TEST_F(ReaderTest, ResetLeavesNothingToRead) {
    Load("<Файл ИдФайл=\"1\"/>");
    reader.Reset();
    EXPECT_EQ(reader.TokenKind(), 0);
    EXPECT_EQ(reader.GetAttribute(W("ИдФайл")), "");
    // After Reset a search fails with the same message as on an empty text.
    EXPECT_EQ(ErrorOf([&] { reader.FindElement(W("Файл")); }), W("Элемент [Файл] не найден"));
}

TEST_F(ReaderTest, SkipToTagStaysOnATagAndNextWalksTagsOnly) {
    Load("<a>text<!--c--><b/>more</b><![CDATA[z]]><c>");
    // The reader is already on <a>, so SkipToTag doesn't move it.
    reader.SkipToTag();
    EXPECT_EQ(reader.GetElementName(), "a");
    std::vector<std::string> names;
    while (reader.Next()) names.push_back(reader.GetElementName());
    // The text, the comment, the end tag </b> and the CDATA are all passed over; only start and
    // empty tags count as stops.
    EXPECT_EQ(names, (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(reader.GetElementName(), "");
}

}  // namespace
