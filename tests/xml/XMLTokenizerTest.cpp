#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TestUtil.h"
#include "engine/xml/XMLTokenizer.h"

namespace {

using Token = std::pair<int, std::string>;  // kind, text

std::vector<Token> Tokens(const std::string& input) {
    CXMLStringStream stream(input);
    TXMLTokenizer tokenizer(stream);
    std::vector<Token> out;
    while (tokenizer.Next() != TXMLTokenizer::tkEnd) out.emplace_back(tokenizer.Kind(), tokenizer.Text());
    return out;
}

TEST(XMLTokenizer, KindsOfTokens) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<Token> expected;
    };
    const Case cases[] = {
        {"declaration", "<?xml version=\"1.0\"?>", {{8, "<?xml version=\"1.0\"?>"}}},
        {"declaration in upper case", "<?XML version=\"1.0\"?>", {{8, "<?XML version=\"1.0\"?>"}}},
        {"comment", "<!-- note -->", {{6, "<!-- note -->"}}},
        {"comment holding '>' runs to its end", "<!-- a > b --><a>", {{6, "<!-- a > b -->"}, {10, "<a>"}}},
        {"cdata holding '>' runs to its end", "<![CDATA[x > y]]>", {{13, "<![CDATA[x > y]]>"}}},
        {"cdata in lower case", "<![cdata[x]]>", {{13, "<![cdata[x]]>"}}},
        {"empty tag", "<a b=\"1\"/>", {{12, "<a b=\"1\"/>"}}},
        {"end tag", "</a>", {{11, "</a>"}}},
        {"start tag", "<a b=\"1\">", {{10, "<a b=\"1\">"}}},
        {"text trimmed at its end", "<a>  some text \r\n </a>", {{10, "<a>"}, {9, "some text"}, {11, "</a>"}}},
        {"text at the end of input", "<a>tail  ", {{10, "<a>"}, {9, "tail"}}},
        {"unterminated markup runs to the end", "<a b=\"1\"", {{10, "<a b=\"1\""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tokens(c.input), c.expected);
    }
}

TEST(XMLTokenizer, GreaterThanInsideAttributeValueCutsTheTag) {
    EXPECT_EQ(Tokens("<a v=\"x>y\" w=\"1\"/>"),
              (std::vector<Token>{{10, "<a v=\"x>"}, {9, "y\" w=\"1\"/>"}}));
}

TEST(XMLTokenizer, TokenTextDropsLineBreakPairsAndCollapsesBlanks) {
    // CR LF and LF CR vanish, runs of blanks become one; CDATA stays as written.
    EXPECT_EQ(Tokens("<a\r\n    b=\"1\"\n\r  c=\"2\">"), (std::vector<Token>{{10, "<a b=\"1\" c=\"2\">"}}));
    EXPECT_EQ(Tokens("<a>one\r\ntwo   three</a>")[1], Token(9, "onetwo three"));
    EXPECT_EQ(Tokens("<![CDATA[a\r\n   b]]>")[0], Token(13, "<![CDATA[a\r\n   b]]>"));
}

TEST(XMLTokenizer, CountsLinesOnLineFeeds) {
    std::string input = "<a>\r\n<b/>\n\n<c\n d=\"1\"/>text\nmore<e/>";
    CXMLStringStream stream(input);
    TXMLTokenizer tokenizer(stream);
    std::vector<uint32_t> lines;
    while (tokenizer.Next() != TXMLTokenizer::tkEnd) lines.push_back(tokenizer.Line());
    // The line after each token: <a> 1, <b/> 2, <c .../> 5, text 6, <e/> 6.
    EXPECT_EQ(lines, (std::vector<uint32_t>{1, 2, 5, 6, 6}));
}

// Many small elements, several windows long: every token arrives whole and in
// order, and the window never grows.
TEST(XMLTokenizer, InputLongerThanTheWindowIsReadWholeInOnePass) {
    struct Case {
        const char* name;
        const char* separator;
    };
    const Case cases[] = {{"lines", "\r\n"}, {"one single line", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string input = "<root>";
        int count = 0;
        while (input.size() < 3 * TXMLTokenizer::kBufferSize + 777) {
            input += c.separator;
            input += "<item n=\"" + std::to_string(count) + "\">text " + std::to_string(count) + "</item>";
            ++count;
        }
        input += "</root>";

        CXMLStringStream stream(input);
        TXMLTokenizer tokenizer(stream);
        ASSERT_EQ(tokenizer.Next(), TXMLTokenizer::tkStartTag);
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(tokenizer.Next(), TXMLTokenizer::tkStartTag);
            ASSERT_EQ(tokenizer.Text(), "<item n=\"" + std::to_string(i) + "\">");
            ASSERT_EQ(input.substr(tokenizer.TokenOffset(), tokenizer.RawText().size()), tokenizer.RawText());
            ASSERT_EQ(tokenizer.Next(), TXMLTokenizer::tkText);
            ASSERT_EQ(tokenizer.Text(), "text " + std::to_string(i));
            ASSERT_EQ(tokenizer.Next(), TXMLTokenizer::tkEndTag);
        }
        EXPECT_EQ(tokenizer.Next(), TXMLTokenizer::tkEndTag);
        EXPECT_EQ(tokenizer.Next(), TXMLTokenizer::tkEnd);
        EXPECT_EQ(tokenizer.WindowSize(), TXMLTokenizer::kBufferSize);
    }
}

// A token longer than the window is still read whole; the window returns to its
// size once that token is behind.
TEST(XMLTokenizer, TokenLongerThanTheWindowIsReadWhole) {
    std::string value(TXMLTokenizer::kBufferSize * 5 / 2, 'x');
    std::string input = "<a>\n<b v=\"" + value + "\"/>\n<c/>\n";
    for (int i = 0; i < 40000; ++i) input += "<d>" + std::to_string(i) + "</d>\n";
    input += "<e/>";
    CXMLStringStream stream(input);
    TXMLTokenizer tokenizer(stream);
    ASSERT_EQ(tokenizer.Next(), TXMLTokenizer::tkStartTag);
    ASSERT_EQ(tokenizer.Next(), TXMLTokenizer::tkEmptyTag);
    EXPECT_EQ(tokenizer.Text(), "<b v=\"" + value + "\"/>");
    EXPECT_GT(tokenizer.WindowSize(), TXMLTokenizer::kBufferSize);
    ASSERT_EQ(tokenizer.Next(), TXMLTokenizer::tkEmptyTag);
    EXPECT_EQ(tokenizer.Text(), "<c/>");
    std::string last;
    while (tokenizer.Next() != TXMLTokenizer::tkEnd) last = tokenizer.Text();
    EXPECT_EQ(last, "<e/>");
    EXPECT_EQ(tokenizer.WindowSize(), TXMLTokenizer::kBufferSize);
}

TEST(XMLTokenizer, DestroyingSeeksTheStreamBackToTheCurrentToken) {
    std::string input = "<a>\r\n  <b x=\"1\"/>\r\n  <c/>";
    CXMLStringStream stream(input);
    {
        TXMLTokenizer tokenizer(stream);
        tokenizer.Next();
        tokenizer.Next();
        ASSERT_EQ(tokenizer.Text(), "<b x=\"1\"/>");
        EXPECT_EQ(stream.Position(), input.size());  // the whole input went into the window
    }
    EXPECT_EQ(stream.Position(), input.find("<b"));
}

TEST(XMLTokenizer, Cp1251BytesAboveBlankArePartOfTokens) {
    // Cyrillic bytes are above 0x80: they are text, never blanks.
    std::string input = W("<Файл ИдФайл=\"Х\">Ёлка я</Файл>");
    EXPECT_EQ(Tokens(input), (std::vector<Token>{{10, W("<Файл ИдФайл=\"Х\">")}, {9, W("Ёлка я")}, {11, W("</Файл>")}}));
}

}  // namespace

namespace {

// An input of exactly n bytes: "<r>", x's, "</r>" (n >= 7).
std::string InputOfSize(size_t n) { return "<r>" + std::string(n - 7, 'x') + "</r>"; }

}  // namespace

// Inputs around the window's size: a shorter input gets a window of its own size
// and every size reads the same three tokens; the window never exceeds its size
// for an input without a long token.
TEST(XMLTokenizer, InputsAroundTheWindowSize) {
    const size_t k = TXMLTokenizer::kBufferSize;
    const size_t sizes[] = {7, 8, 4096, k - 2, k - 1, k, k + 1, 2 * k};
    for (size_t n : sizes) {
        SCOPED_TRACE(n);
        const std::string input = InputOfSize(n);
        CXMLStringStream stream(input);
        TXMLTokenizer tokenizer(stream);
        EXPECT_EQ(tokenizer.WindowSize(), std::min(n + 1, k));
        ASSERT_EQ(tokenizer.Next(), TXMLTokenizer::tkStartTag);
        if (n > 7) {
            ASSERT_EQ(tokenizer.Next(), TXMLTokenizer::tkText);
            EXPECT_EQ(tokenizer.RawText().size(), n - 7);
        }
        ASSERT_EQ(tokenizer.Next(), TXMLTokenizer::tkEndTag);
        EXPECT_EQ(tokenizer.TokenOffset(), n - 4);
        EXPECT_EQ(tokenizer.Next(), TXMLTokenizer::tkEnd);
    }
    // An empty input still has room for the terminating zero.
    CXMLStringStream empty{std::string_view()};
    TXMLTokenizer tokenizer(empty);
    EXPECT_EQ(tokenizer.Next(), TXMLTokenizer::tkEnd);
}
