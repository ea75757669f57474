// Byte tokenizer of XML text: one pass through a fixed window on the input, so
// that a document of any size is read with bounded memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The input of the tokenizer: a read-only view on a text held by its owner
// (nothing is copied), read in chunks.
class CXMLStringStream {
public:
    CXMLStringStream() = default;
    explicit CXMLStringStream(std::string_view data) : data_(data) {}

    // Copies up to count bytes from the position; returns how many.
    size_t Read(char* buffer, size_t count);
    void Seek(uint64_t position);
    uint64_t Position() const { return position_; }
    uint64_t Size() const { return data_.size(); }
    bool AtEnd() const { return position_ >= data_.size(); }
    // Leaves the stream without content.
    void Clear();

private:
    std::string_view data_;
    uint64_t position_ = 0;
};

class TXMLTokenizer {
public:
    // Token kinds.
    enum : uint8_t {
        tkEnd = 0,          // end of input
        tkComment = 6,      // "<!--" ... "-->"
        tkDeclaration = 8,  // "<?xml" ... ">"
        tkText = 9,         // character data between markup
        tkStartTag = 10,
        tkEndTag = 11,      // "</" ... ">"
        tkEmptyTag = 12,    // ... "/>"
        tkCData = 13,       // "<![CDATA[" ... "]]>"
    };

    static constexpr size_t kBufferSize = 0x100000;

    explicit TXMLTokenizer(CXMLStringStream& stream);
    // Seeks the stream back to the start of the current token.
    virtual ~TXMLTokenizer();
    TXMLTokenizer(const TXMLTokenizer&) = delete;
    TXMLTokenizer& operator=(const TXMLTokenizer&) = delete;

    // Reads the next token and gives its kind.
    uint8_t Next();
    uint8_t Kind() const { return kind_; }
    // The token's bytes as they stand in the input.
    std::string_view RawText() const;
    // The token's text: outside CDATA, every "\r\n" and "\n\r" removed and runs
    // of blanks collapsed to one.
    const std::string& Text() const;
    // 1-based line of the input where the scan stands.
    uint32_t Line() const { return line_; }
    // Offset of the current token's start in the input.
    uint64_t TokenOffset() const { return consumed_ + tokenStart_; }
    // Bytes the window holds now: the rest of a shorter input, else kBufferSize
    // unless a single token is longer than that.
    size_t WindowSize() const { return buffer_.size(); }

private:
    // Moves the unread rest (from the token's start) to the buffer's start and
    // reads on; false when nothing more can be scanned.
    bool Refill();
    void ScanMarkup();
    void ScanText();
    void Classify();

    CXMLStringStream& stream_;
    std::vector<char> buffer_;
    size_t fillEnd_ = 0;                    // end of the valid bytes
    size_t windowEnd_ = 0;                  // where scanning stops: the cut or the fill end
    size_t cut_ = std::string::npos;        // where the window was cut at a line start
    char savedByte_ = 0;                    // the byte the cut's terminating zero replaced
    size_t pos_ = 0;                        // where the next token starts
    size_t tokenStart_ = 0;
    size_t tokenEnd_ = 0;
    uint32_t line_ = 1;
    uint64_t consumed_ = 0;                 // bytes dropped before the buffer's start
    uint8_t kind_ = tkEnd;
    mutable bool textValid_ = false;
    mutable std::string text_;
};
