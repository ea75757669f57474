/*
 * A forward-only reader over a text held in memory. The text feeds a stream and the stream a
 * tokenizer, so they are built in that order and released in reverse. Between calls the reader
 * rests on a start tag, an empty tag or the end; end tags, text and comments are passed over.
 * Names and attributes are taken from the current tag without moving, while FindElement,
 * EnterElement, ReadElementText and Next move forward.
 */
#include "engine/xml/XMLTextReader.h"

#include <string_view>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "platform/text/CodePage.h"
#include "platform/text/Cp1251Literal.h"

namespace {

using namespace platform::text::literals;

constexpr auto kNotOnlyText = "В элементе [%s] содержится не только текст"_cp;

std::string ReplaceAll(const std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    // One pass: what was put in is not searched again. from must not be empty, or the search would
    // never advance.
    for (size_t at; (at = text.find(from, start)) != std::string::npos; start = at + from.size()) {
        out.append(text, start, at - start);
        out.append(to);
    }
    out.append(text, start, std::string::npos);
    return out;
}

// Only these three entities are decoded; "&amp;" and the others stay as written.
std::string Decode(std::string text) {
    if (text.find('&') == std::string::npos) return text;
    // No replacement produces a "&", so the order of the three does not matter. "&lt;5&gt;"
    // becomes "<5>", and "&amp;lt;" stays as it is.
    return ReplaceAll(ReplaceAll(ReplaceAll(text, "&quot;", "\""), "&lt;", "<"), "&gt;", ">");
}

bool IsTagKind(uint8_t kind) {
    // The end counts as a tag so that SkipToTag stops there.
    return kind == TXMLTokenizer::tkStartTag || kind == TXMLTokenizer::tkEmptyTag || kind == TXMLTokenizer::tkEnd;
}

}  // namespace

CXMLTextReader::CXMLTextReader() { Reset(); }

CXMLTextReader::~CXMLTextReader() {
    tokenizer_.reset();  // seeks the stream, which must still exist
    stream_.reset();
}

void CXMLTextReader::StartReading() {
    tokenizer_.reset();
    stream_ = std::make_unique<CXMLStringStream>(text_);
    tokenizer_ = std::make_unique<TXMLTokenizer>(*stream_);
    // The tokenizer must be in place before SkipToTag, which would otherwise start reading again
    // through Tokenizer().
    tokenizer_->Next();
    SkipToTag();
}

void CXMLTextReader::LoadText(std::string text) {
    try {
        tokenizer_.reset();
        stream_.reset();
        text_ = std::move(text);
        std::string_view firstLine(text_);
        // Without a "\r\n" the whole text counts as the first line. The declaration must match
        // exactly; any other text is taken as 1251 already.
        firstLine = firstLine.substr(0, firstLine.find("\r\n"));
        if (firstLine.find("encoding=\"utf-8\"") != std::string_view::npos) {
            // The original is let go as soon as it is converted: the text is held once.
            std::string converted = platform::text::Utf8ToCp1251(text_);
            text_ = std::move(converted);
        }
        StartReading();
    } catch (const std::exception& e) {
        // Whatever was not loaded is not read: the reader stands at the end.
        tokenizer_.reset();
        stream_.reset();
        text_.clear();
        HandleException(e, std::string());
    }
}

TXMLTokenizer& CXMLTextReader::Tokenizer() {
    // After a failed load the text is empty, so this starts on an empty document.
    if (!tokenizer_) StartReading();
    return *tokenizer_;
}

void CXMLTextReader::Reset() {
    try {
        tokenizer_.reset();
        stream_.reset();
        text_.clear();
        // clear() alone would normally keep the buffer of a large document allocated.
        text_.shrink_to_fit();
        StartReading();
    } catch (const std::exception& e) {
        HandleException(e, std::string());
    }
}

bool CXMLTextReader::IsElement(const std::string& name) const {
    if (!tokenizer_) return false;
    const std::string& tag = tokenizer_->Text();
    // The character after the name must end it, so "Документ" does not match "<ДокументА". An end
    // tag does not match either, as "/" follows its "<".
    const std::string open = "<" + name;
    for (size_t at = tag.find(open); at != std::string::npos; at = tag.find(open, at + 1)) {
        size_t after = at + open.size();
        if (after < tag.size()) {
            char c = tag[after];
            if (c == ' ' || c == '/' || c == '>' || c == '\t' || c == '\n') return true;
        }
    }
    return false;
}

void CXMLTextReader::FindElement(const std::string& name) {
    try {
        for (;;) {
            // The current tag is tested before moving, so a search for the element the reader
            // stands on stays there. A search that fails has used up the document.
            SkipToTag();
            if (Tokenizer().Kind() == TXMLTokenizer::tkEnd) RaiseErrorFmt("Элемент [%s] не найден"_cp, {name});
            if (IsElement(name)) return;
            Tokenizer().Next();
        }
    } catch (const std::exception& e) {
        HandleException(e, std::string());
    }
}

void CXMLTextReader::EnterElement(const std::string& name) {
    try {
        if (!name.empty() && !IsElement(name))
            RaiseErrorFmt("Не найден ожидаемый узел [%s] (вместо найденного %s)"_cp, {name, TagText()});
        // Moves to the next tag in document order: a child if there is one, otherwise whatever
        // follows. An empty name skips the check above.
        Next();
    } catch (const std::exception& e) {
        HandleException(e, std::string());
    }
}

std::string CXMLTextReader::GetAttribute(const std::string& name) {
    try {
        const std::string& tag = Tokenizer().Text();
        auto valueIn = [&](char quote) -> std::string {
            // The leading space keeps a name from matching the tail of a longer one. In <Документ
            // КНД="1151001"> the key is found at 9 and is 6 long, so the value runs from 15 to the
            // quote at 22.
            const std::string key = " " + name + "=" + quote;
            size_t at = tag.find(key);
            if (at == std::string::npos) return std::string();
            size_t start = at + key.size();
            size_t end = tag.find(quote, start);
            if (end == std::string::npos) return std::string();
            return tag.substr(start, end - start);
        };
        std::string value = valueIn('"');
        // A missing attribute and an empty one both give an empty string, so callers cannot tell
        // them apart.
        if (value.empty()) value = valueIn('\'');
        return Decode(std::move(value));
    } catch (const std::exception& e) {
        HandleException(e, std::string());
    }
    return std::string();
}

std::string CXMLTextReader::ReadElementText(const std::string& name) {
    try {
        if (!IsElement(name)) RaiseErrorFmt("Нет элемента с именем [%s]"_cp, {name});
        if (Tokenizer().Kind() == TXMLTokenizer::tkEmptyTag) {
            Next();
            return std::string();
        }
        // Steps the tokenizer directly, because Next() would pass over the text wanted here.
        uint8_t kind = Tokenizer().Next();
        if (kind == TXMLTokenizer::tkEndTag) {
            // Closed at once; comments after it are passed like any other non-tag.
            Next();
            return std::string();
        }
        if (kind != TXMLTokenizer::tkText) RaiseErrorFmt(kNotOnlyText, {name});
        // Copied before the tokenizer moves to the end tag.
        std::string text = Tokenizer().Text();
        if (Tokenizer().Next() != TXMLTokenizer::tkEndTag) RaiseErrorFmt(kNotOnlyText, {name});
        // Leaves the reader on the tag after the element, so a caller's loop must not advance
        // again.
        Next();
        return Decode(std::move(text));
    } catch (const std::exception& e) {
        HandleException(e, std::string());
    }
    return std::string();
}

std::string CXMLTextReader::GetElementName() {
    try {
        const std::string& tag = Tokenizer().Text();
        if (tag.empty() || tag[0] != '<') return std::string();
        size_t end = tag.find_first_of(" />\t\r\n", 1);
        // The name starts at 1, so its length is end - 1: in "<Файл ИдФайл=" the blank is at 5 and
        // the name has 4 characters.
        return tag.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    } catch (const std::exception& e) {
        HandleException(e, std::string());
    }
    return std::string();
}

void CXMLTextReader::SkipToTag() {
    try {
        while (!IsTagKind(Tokenizer().Kind())) Tokenizer().Next();
    } catch (const std::exception& e) {
        HandleException(e, std::string());
    }
}

bool CXMLTextReader::Next() {
    try {
        Tokenizer().Next();
        SkipToTag();
        // False means the end was reached, not that the current element has no more children.
        return Tokenizer().Kind() != TXMLTokenizer::tkEnd;
    } catch (const std::exception& e) {
        HandleException(e, std::string());
    }
    return false;
}

// Reports the end when nothing is loaded, so loops that wait for tkEnd stop after a failed load.
uint8_t CXMLTextReader::TokenKind() const { return tokenizer_ ? tokenizer_->Kind() : uint8_t(TXMLTokenizer::tkEnd); }

std::string CXMLTextReader::TagText() const { return tokenizer_ ? tokenizer_->Text() : std::string(); }

size_t CXMLTextReader::WindowSize() const { return tokenizer_ ? tokenizer_->WindowSize() : 0; }
