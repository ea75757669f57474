/*
 * Cuts XML text into tokens while holding only a window of the input in memory. Next skips blanks,
 * then hands over to a markup or a text scan, and both call Refill when the token runs past the
 * window. Refill slides the current token to the buffer's start, so positions must be rebuilt from
 * the token's start and views of the buffer go stale. The stream is borrowed and must outlive the
 * tokenizer, whose destructor still seeks it.
 */
#include "engine/xml/XMLTokenizer.h"

#include <algorithm>
#include <cstring>

size_t CXMLStringStream::Read(char* buffer, size_t count) {
    if (position_ >= data_.size()) return 0;
    size_t n = std::min<uint64_t>(count, data_.size() - position_);
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    return n;
}

void CXMLStringStream::Seek(uint64_t position) { position_ = std::min<uint64_t>(position, data_.size()); }

void CXMLStringStream::Clear() {
    data_ = std::string_view();
    position_ = 0;
}

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != prefix[i]) return false;  // prefixes are given in upper case
    }
    return true;
}

std::string RemovePairs(std::string_view text, char first, char second) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == first && i + 1 < text.size() && text[i + 1] == second) {
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

}  // namespace

TXMLTokenizer::TXMLTokenizer(CXMLStringStream& stream)
    // A document shorter than the window gets a window of its own size (plus the
    // terminating zero): most documents are small, and a full window would be
    // cleared for nothing on every read.
    : stream_(stream),
      buffer_(static_cast<size_t>(std::min<uint64_t>(kBufferSize, stream.Size() - stream.Position() + 1))) {
    buffer_[0] = 0;
}

TXMLTokenizer::~TXMLTokenizer() { stream_.Seek(consumed_ + tokenStart_); }

// The view points into the buffer and holds only until the following Next, which may move or
// reallocate the bytes.
std::string_view TXMLTokenizer::RawText() const {
    return std::string_view(buffer_.data() + tokenStart_, tokenEnd_ - tokenStart_);
}

// Built on first request and kept until Next clears textValid_. Pairs go before blanks are
// collapsed, so blanks on both sides of a line break meet: "a \r\n b" becomes "a  b", then "a b",
// while "a\r\nb" becomes "ab".
const std::string& TXMLTokenizer::Text() const {
    if (!textValid_) {
        std::string_view raw = RawText();
        if (kind_ == tkCData) {
            text_.assign(raw);
        } else {
            std::string s = RemovePairs(RemovePairs(raw, '\r', '\n'), '\n', '\r');
            text_.clear();
            text_.reserve(s.size());
            for (char c : s)
                if (!(c == ' ' && !text_.empty() && text_.back() == ' ')) text_ += c;
        }
        textValid_ = true;
    }
    return text_;
}

bool TXMLTokenizer::Refill() {
    size_t scanned = windowEnd_;
    if (cut_ != std::string::npos) {
        // The real byte must be back before the move below, or the terminating zero would end up
        // inside the text.
        buffer_[cut_] = savedByte_;
        cut_ = std::string::npos;
    }
    if (tokenStart_ > 0) {
        size_t keep = fillEnd_ - tokenStart_;
        std::memmove(buffer_.data(), buffer_.data() + tokenStart_, keep);
        // consumed_ grows by what tokenStart_ loses, so TokenOffset stays the same. tokenEnd_ is
        // left alone because the scans set it afterwards.
        consumed_ += tokenStart_;
        pos_ -= tokenStart_;
        scanned -= tokenStart_;
        tokenStart_ = 0;
        fillEnd_ = keep;
    }
    if (fillEnd_ == buffer_.size() - 1 && scanned >= fillEnd_ && !stream_.AtEnd()) {
        // One token fills the whole window: widen it while that token lasts.
        buffer_.resize(buffer_.size() * 2);
    } else if (buffer_.size() > kBufferSize && fillEnd_ < kBufferSize / 2) {
        buffer_.resize(kBufferSize);
        buffer_.shrink_to_fit();
    }
    size_t limit = buffer_.size() - 1;
    if (fillEnd_ < limit) fillEnd_ += stream_.Read(buffer_.data() + fillEnd_, limit - fillEnd_);
    windowEnd_ = fillEnd_;
    if (fillEnd_ == limit && !stream_.AtEnd() && fillEnd_ > scanned) {
        // Cut the window at the start of its last line, so that no line is split
        // between two windows.
        const void* lf = memrchr(buffer_.data() + scanned, '\n', fillEnd_ - scanned);
        if (lf) {
            size_t at = size_t(static_cast<const char*>(lf) - buffer_.data()) + 1;
            if (at > scanned && at < fillEnd_) {
                // Bytes from the cut on stay in the buffer until the next Refill releases them:
                // after a last line feed at 1000 the cut is at 1001, and byte 1001 waits in
                // savedByte_.
                cut_ = at;
                savedByte_ = buffer_[at];
                windowEnd_ = at;
            }
        }
    }
    buffer_[windowEnd_] = 0;
    return windowEnd_ > scanned;
}

uint8_t TXMLTokenizer::Next() {
    textValid_ = false;
    for (;;) {
        if (pos_ >= windowEnd_) {
            tokenStart_ = pos_;
            if (!Refill()) {
                kind_ = tkEnd;
                tokenStart_ = tokenEnd_ = pos_;
                return kind_;
            }
            continue;
        }
        unsigned char c = static_cast<unsigned char>(buffer_[pos_]);
        // Compared unsigned, since 1251 letters lie above 127 and would be negative as a signed
        // char.
        if (c > 32) break;
        if (c == '\n') ++line_;
        ++pos_;
    }
    tokenStart_ = pos_;
    if (buffer_[pos_] == '<')
        ScanMarkup();
    else
        ScanText();
    return kind_;
}

void TXMLTokenizer::ScanMarkup() {
    size_t scan = tokenStart_ + 1;
    for (;;) {
        const void* gt = std::memchr(buffer_.data() + scan, '>', windowEnd_ - scan);
        if (gt) {
            tokenEnd_ = size_t(static_cast<const char*>(gt) - buffer_.data()) + 1;
            std::string_view token = RawText();
            // A CDATA section, and a comment, may hold ">" of their own: they run
            // to their proper end.
            bool open = (StartsWithNoCase(token, "<![CDATA[") &&
                         !(token.size() >= 12 && token.ends_with("]]>"))) ||
                        (StartsWithNoCase(token, "<!--") && !(token.size() >= 7 && token.ends_with("-->")));
            if (!open) break;
            // The minimum sizes keep opening and closing marks from sharing characters: "<!-->"
            // has 5 bytes, under 4 + 3, so its ">" is passed over and the search goes on.
            scan = tokenEnd_;
            continue;
        }
        // Kept relative to the token, because Refill moves it; bytes already searched are not
        // searched again.
        size_t offset = windowEnd_ - tokenStart_;
        if (!Refill()) {
            tokenEnd_ = windowEnd_;  // unterminated markup runs to the end of input
            break;
        }
        scan = tokenStart_ + offset;
    }
    line_ += uint32_t(std::count(buffer_.data() + tokenStart_, buffer_.data() + tokenEnd_, '\n'));
    pos_ = tokenEnd_;
    Classify();
}

void TXMLTokenizer::ScanText() {
    size_t scan = tokenStart_;
    size_t last = tokenStart_;  // after the last byte above 32
    for (;;) {
        while (scan < windowEnd_ && buffer_[scan] != '<') {
            if (static_cast<unsigned char>(buffer_[scan]) > 32) last = scan + 1;
            ++scan;
        }
        if (scan < windowEnd_) break;
        size_t scanOffset = scan - tokenStart_;
        size_t lastOffset = last - tokenStart_;
        bool more = Refill();  // moves the token to the buffer's start either way
        scan = tokenStart_ + scanOffset;
        last = tokenStart_ + lastOffset;
        if (!more) break;
    }
    // Trailing blanks stay out of the token but are consumed: for "abc \r\n<b>" the token is "abc"
    // and pos_ lands on "<". Their line feeds are counted here, as Next will not meet them.
    tokenEnd_ = last;
    line_ += uint32_t(std::count(buffer_.data() + tokenStart_, buffer_.data() + scan, '\n'));
    pos_ = scan;
    kind_ = tkText;
}

// The order matters: a comment or CDATA section cut off by the end of input may end in "/>" and
// must still be known by its opening. What matches no test counts as a start tag.
void TXMLTokenizer::Classify() {
    std::string_view token = RawText();
    if (StartsWithNoCase(token, "<?XML"))
        kind_ = tkDeclaration;
    else if (StartsWithNoCase(token, "<!--"))
        kind_ = tkComment;
    else if (StartsWithNoCase(token, "<![CDATA["))
        kind_ = tkCData;
    else if (token.ends_with("/>"))
        kind_ = tkEmptyTag;
    else if (token.starts_with("</"))
        kind_ = tkEndTag;
    else
        kind_ = tkStartTag;
}
