/*
 * Parses a report with libxml2 and answers XPath queries on it for the tests. Queries run through
 * Select(), whose result frees its own XPath objects but only points at nodes owned by the
 * document, so those nodes are valid only while the HtmlDoc lives. Text is copied into std::string
 * before it is returned.
 */
#include "HtmlDoc.h"

#include <gtest/gtest.h>

#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

#include <memory>

namespace {

struct XPathResult {
    xmlXPathContextPtr context = nullptr;
    xmlXPathObjectPtr object = nullptr;
    ~XPathResult() {
        xmlXPathFreeObject(object);
        xmlXPathFreeContext(context);
    }
    // Zero also covers a failed expression and one without a node set, so loops need no check of
    // their own; Node() needs an index below this.
    int Size() const { return object && object->nodesetval ? object->nodesetval->nodeNr : 0; }
    xmlNodePtr Node(int i) const { return object->nodesetval->nodeTab[i]; }
};

std::unique_ptr<XPathResult> Select(void* doc, const std::string& xpath) {
    auto result = std::make_unique<XPathResult>();
    // An unparsed document selects nothing and does not fail the test here.
    if (!doc) return result;
    result->context = xmlXPathNewContext(static_cast<xmlDocPtr>(doc));
    result->object = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), result->context);
    EXPECT_NE(result->object, nullptr) << "bad XPath " << xpath;
    return result;
}

std::string Content(xmlNodePtr node) {
    xmlChar* text = xmlNodeGetContent(node);
    std::string out = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return out;
}

// Needs at least one line in the vector, since text is added to the last: "a<br><b>b</b>c" gives
// "a" and "bc".
void CollectLines(xmlNodePtr node, std::vector<std::string>& lines) {
    for (xmlNodePtr child = node->children; child; child = child->next) {
        if (child->type == XML_TEXT_NODE) {
            lines.back() += reinterpret_cast<const char*>(child->content);
        } else if (child->type == XML_ELEMENT_NODE) {
            if (xmlStrcasecmp(child->name, reinterpret_cast<const xmlChar*>("br")) == 0)
                lines.emplace_back();
            else
                CollectLines(child, lines);
        }
    }
}

}  // namespace

HtmlDoc::HtmlDoc(const std::string& html1251) {
    doc_ = htmlReadMemory(html1251.data(), int(html1251.size()), nullptr, "windows-1251",
                          HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
}

HtmlDoc::~HtmlDoc() { xmlFreeDoc(static_cast<xmlDocPtr>(doc_)); }

int HtmlDoc::Count(const std::string& xpath) const { return Select(doc_, xpath)->Size(); }

std::vector<std::string> HtmlDoc::Texts(const std::string& xpath) const {
    auto result = Select(doc_, xpath);
    std::vector<std::string> out;
    for (int i = 0; i < result->Size(); ++i) out.push_back(Content(result->Node(i)));
    return out;
}

std::string HtmlDoc::Text(const std::string& xpath) const {
    const std::vector<std::string> texts = Texts(xpath);
    // EXPECT does not stop the test, so a wrong count still returns an empty string.
    EXPECT_EQ(texts.size(), 1u) << xpath;
    return texts.size() == 1 ? texts[0] : std::string();
}

std::vector<std::string> HtmlDoc::Lines(const std::string& xpath) const {
    auto result = Select(doc_, xpath);
    EXPECT_EQ(result->Size(), 1) << xpath;
    std::vector<std::string> lines(1);
    if (result->Size() == 1) CollectLines(result->Node(0), lines);
    return lines;
}
