// Pull reader of the tax XML documents: knows elements by their start tags and
// reads attributes by searching the tag's text. No tree is ever built.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Velt.Sys.Rtl/BaseClass.h"
#include "engine/xml/XMLTokenizer.h"

class CXMLTextReader : public CBaseClass {
public:
    CXMLTextReader();
    ~CXMLTextReader() override;

    // Keeps the text and starts reading it at its first tag. A text whose first
    // line declares encoding="utf-8" (lower case, double quotes) is converted
    // from UTF-8 to 1251 first.
    void LoadText(std::string text);
    // Drops the input: the reader stands at the end.
    void Reset();
    // Goes to the next start or empty tag of the element, the current tag
    // included; "Элемент [%s] не найден" at the end of input.
    void FindElement(const std::string& name);
    // Checks that the current tag is the element (when a name is given) and goes
    // on to the next start or empty tag.
    void EnterElement(const std::string& name = std::string());
    // The decoded value of the current tag's attribute; "" when absent.
    std::string GetAttribute(const std::string& name);
    // The text of the current element, which holds text only; the reader then
    // stands at the next tag.
    std::string ReadElementText(const std::string& name);
    // The name of the current tag.
    std::string GetElementName();
    // Goes to the next start tag, empty tag or end of input (the current one
    // when it is one).
    void SkipToTag();
    // One token further, then SkipToTag; false at the end of input.
    bool Next();

    // The current token's kind and text (for callers that look closer).
    uint8_t TokenKind() const;
    std::string TagText() const;
    // The text being read (1251).
    const std::string& Text() const { return text_; }
    size_t WindowSize() const;

private:
    bool IsElement(const std::string& name) const;
    void StartReading();
    // The tokenizer, made anew on the kept text when a failed load left none.
    TXMLTokenizer& Tokenizer();

    std::string text_;
    std::unique_ptr<CXMLStringStream> stream_;
    std::unique_ptr<TXMLTokenizer> tokenizer_;
};
