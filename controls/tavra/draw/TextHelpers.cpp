/*
 * Edits and measures C strings and wraps a few small calculations for the drawing code. The
 * functions share no state and can be called in any order. Edits happen in the caller's memory, so
 * the caller provides the room, and the string functions accept a null text.
 */
#include "controls/tavra/draw/TextHelpers.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/text/CodePage.h"

void GroupDigits(char* text) {
    if (!text) return;
    size_t length = std::strlen(text);
    const char* dot = std::strchr(text, '.');
    size_t intEnd = dot ? static_cast<size_t>(dot - text) : length;
    size_t first = (text[0] == '-') ? 1 : 0;
    if (intEnd <= first + 3) return;
    size_t digits = intEnd - first;
    // The text grows in place by this many characters, so the buffer needs that room: "-1234567.5"
    // has 7 digits, gets 2 blanks and becomes "-1 234 567.5".
    size_t blanks = (digits - 1) / 3;
    // Move from the end towards the front, inserting a blank before every third digit.
    std::memmove(text + intEnd + blanks, text + intEnd, length - intEnd + 1);
    size_t to = intEnd + blanks;
    size_t count = 0;
    for (size_t from = intEnd; from > first; --from) {
        text[--to] = text[from - 1];
        if (++count % 3 == 0 && from - 1 > first) text[--to] = ' ';
    }
}

int CountChar(const char* text, char ch) {
    if (!text) return 0;
    int n = 0;
    for (; *text; ++text)
        if (*text == ch) ++n;
    return n;
}

void NormalizeRect(platform::gdi::Rect& rect) {
    if (rect.left > rect.right) std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
}

char* AssignInBlocks(CByteBuffer& buffer, const char* text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text) + 1;
    char* data = buffer.Get(static_cast<int>(n));
    if (!data) return nullptr;
    std::memcpy(data, text, n);
    return data;
}

void UnescapeNewlines(char* text, char ch) {
    if (!text) return;
    char* to = text;
    // The write position does not overtake the read position, so the result fits. Other backslash
    // sequences are copied unchanged.
    for (const char* from = text; *from;) {
        if (from[0] == '\\' && from[1] == 'n') {
            *to++ = ch;
            from += 2;
        } else {
            *to++ = *from++;
        }
    }
    *to = '\0';
}

const char* SkipFields(const char* text, int count, char ch) {
    if (!text) return nullptr;
    for (int i = 0; i < count; ++i) {
        text = std::strchr(text, ch);
        if (!text) return nullptr;
        // Two steps over ';' in "a;b;c" end at "c"; too few separators give nullptr.
        ++text;
    }
    return text;
}

int WideSizeNeeded(char16_t* buffer, int size, const char* text) {
    std::u16string wide = platform::text::Cp1251ToUtf16(text ? text : "");
    int needed = static_cast<int>(wide.size()) + 1;
    // The size counts the terminator, and nothing is written when it does not fit.
    if (!buffer || size < needed) return needed;
    std::memcpy(buffer, wide.c_str(), static_cast<size_t>(needed) * sizeof(char16_t));
    return 0;
}

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    // The product is formed in 64 bits, so it cannot overflow before the division.
    int64_t p = static_cast<int64_t>(a) * b;
    int64_t half = (c > 0 ? c : -c) / 2;
    int64_t q = ((p >= 0) == (c > 0)) ? (p + (p >= 0 ? half : -half)) / c : (p - (p >= 0 ? half : -half)) / c;
    return static_cast<int>(q);
}
