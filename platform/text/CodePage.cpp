// Code page 1251 by our own tables: the system's narrow text must not depend on
// which locales happen to be installed.
#include "platform/text/CodePage.h"
#include "platform/text/Utf16.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <utility>

namespace platform::text {

namespace {

// 0x80..0xFF. 0x98 has no character in 1251; it is carried as U+0098 so that
// any byte string survives a round trip through UTF-8 or UTF-16.
constexpr char16_t kHigh[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

char16_t ToUnicode(unsigned char b) { return b < 0x80 ? char16_t(b) : kHigh[b - 0x80]; }

// Reverse lookup: a character outside 1251 gives '?'.
char FromUnicode(char32_t cp) {
    if (cp < 0x80) return char(cp);
    if (cp >= 0x0410 && cp <= 0x044F) return char(cp - 0x0410 + 0xC0);
    for (int i = 0; i < 0x40; ++i)
        if (kHigh[i] == cp) return char(0x80 + i);
    return '?';
}

// Upper/lower pairs beyond Latin and А..я.
constexpr std::pair<unsigned char, unsigned char> kCasePairs[] = {
    {0x80, 0x90},  // Ђ ђ
    {0x81, 0x83},  // Ѓ ѓ
    {0x8A, 0x9A},  // Љ љ
    {0x8C, 0x9C},  // Њ њ
    {0x8D, 0x9D},  // Ќ ќ
    {0x8E, 0x9E},  // Ћ ћ
    {0x8F, 0x9F},  // Џ џ
    {0xA1, 0xA2},  // Ў ў
    {0xA3, 0xBC},  // Ј ј
    {0xA5, 0xB4},  // Ґ ґ
    {0xA8, 0xB8},  // Ё ё
    {0xAA, 0xBA},  // Є є
    {0xAF, 0xBF},  // Ї ї
    {0xB2, 0xB3},  // І і
    {0xBD, 0xBE},  // Ѕ ѕ
};

struct CaseTables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
    std::array<bool, 256> isUpper{};
    std::array<bool, 256> isLower{};
    CaseTables() {
        for (int i = 0; i < 256; ++i) upper[i] = lower[i] = (unsigned char)i;
        auto pair = [this](int u, int l) {
            upper[l] = (unsigned char)u;
            lower[u] = (unsigned char)l;
            isUpper[u] = true;
            isLower[l] = true;
        };
        for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
        for (int c = 0xC0; c <= 0xDF; ++c) pair(c, c + 32);
        for (auto [u, l] : kCasePairs) pair(u, l);
    }
};

const CaseTables& Cases() {
    static const CaseTables tables;
    return tables;
}

// Collation weights: every case pair shares one primary weight, every other byte
// has one of its own. Order: control characters, blanks and signs, digits, Latin,
// then Cyrillic in the Russian alphabet with the other 1251 letters placed after
// their nearest Russian letter (Ё right after Е).
struct Collation {
    std::array<uint16_t, 256> primary{};
    Collation() {
        uint16_t next = 1;
        std::array<bool, 256> done{};
        auto give = [&](unsigned char c) {
            if (done[c]) return;
            const auto& t = Cases();
            primary[c] = next;
            done[c] = true;
            if (t.isUpper[c]) primary[t.lower[c]] = next, done[t.lower[c]] = true;
            if (t.isLower[c]) primary[t.upper[c]] = next, done[t.upper[c]] = true;
            ++next;
        };
        const auto& t = Cases();
        for (int c = 0; c < 256; ++c) {
            bool letter = t.isUpper[c] || t.isLower[c];
            bool digit = c >= '0' && c <= '9';
            if (!letter && !digit) give((unsigned char)c);
        }
        for (int c = '0'; c <= '9'; ++c) give((unsigned char)c);
        for (int c = 'A'; c <= 'Z'; ++c) give((unsigned char)c);
        static const unsigned char cyrillic[] = {
            0xC0, 0xC1, 0xC2, 0xC3, 0xA5, 0x81, 0xC4, 0x80, 0xC5, 0xA8, 0xAA, 0xC6, 0xC7, 0xBD,
            0xC8, 0xB2, 0xAF, 0xC9, 0xA3, 0xCA, 0x8D, 0xCB, 0x8A, 0xCC, 0xCD, 0x8C, 0xCE, 0xCF,
            0xD0, 0xD1, 0xD2, 0x8E, 0xD3, 0xA1, 0xD4, 0xD5, 0xD6, 0xD7, 0x8F, 0xD8, 0xD9, 0xDA,
            0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
        };
        for (unsigned char c : cyrillic) give(c);
        for (int c = 0; c < 256; ++c) give((unsigned char)c);  // nothing left, kept as a guard
    }
};

const Collation& Weights() {
    static const Collation collation;
    return collation;
}

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int ComparePrimary(std::string_view a, std::string_view b) {
    const auto& w = Weights().primary;
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int d = int(w[(unsigned char)a[i]]) - int(w[(unsigned char)b[i]]);
        if (d != 0) return Sign(d);
    }
    return Sign(int(a.size() > b.size()) - int(a.size() < b.size()));
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at text[i]; returns its length, 0 when it is not a
// valid (shortest-form, non-surrogate) sequence.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& cp) {
    unsigned char b0 = (unsigned char)text[i];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) len = 2, cp = b0 & 0x1F, min = 0x80;
    else if ((b0 & 0xF0) == 0xE0) len = 3, cp = b0 & 0x0F, min = 0x800;
    else if ((b0 & 0xF8) == 0xF0) len = 4, cp = b0 & 0x07, min = 0x10000;
    else return 0;
    if (i + len > text.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        unsigned char b = (unsigned char)text[i + k];
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) AppendUtf8(out, ToUnicode((unsigned char)c));
    return out;
}

std::string Utf8ToCp1251(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp;
        size_t len = DecodeUtf8(text, i, cp);
        if (len == 0) {
            out += '?';  // each byte of a broken sequence stands for one lost character
            ++i;
            continue;
        }
        out += FromUnicode(cp);
        i += len;
    }
    return out;
}

std::u16string Cp1251ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char c : text) out += ToUnicode((unsigned char)c);
    return out;
}

std::string Utf16ToCp1251(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            ++i;  // a pair stands for one character outside 1251
            out += '?';
        } else {
            out += FromUnicode(u);
        }
    }
    return out;
}

namespace {

// One character of UTF-16 text at text[i] (a surrogate pair as one); a lone
// surrogate reads as U+FFFD. Returns the number of units taken.
size_t DecodeUtf16(std::u16string_view text, size_t i, char32_t& cp) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
        return 2;
    }
    cp = u >= 0xD800 && u <= 0xDFFF ? char32_t(0xFFFD) : char32_t(u);
    return 1;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size();) {
        char32_t cp;
        i += DecodeUtf16(text, i, cp);
        AppendUtf8(out, cp);
    }
    return out;
}

bool FindCharOutside1251(std::u16string_view text, char32_t& cp) {
    for (size_t i = 0; i < text.size();) {
        i += DecodeUtf16(text, i, cp);
        if (cp != U'?' && FromUnicode(cp) == '?') return true;
    }
    return false;
}

bool IsValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        char32_t cp;
        size_t len = DecodeUtf8(text, i, cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

char AnsiUpperChar(char c) { return char(Cases().upper[(unsigned char)c]); }
char AnsiLowerChar(char c) { return char(Cases().lower[(unsigned char)c]); }

std::string AnsiUpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = AnsiUpperChar(c);
    return out;
}

std::string AnsiLowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = AnsiLowerChar(c);
    return out;
}

std::string AsciiUpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return out;
}

int CompareStr(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int d = int((unsigned char)a[i]) - int((unsigned char)b[i]);
        if (d != 0) return d;
    }
    return int(a.size() > b.size()) - int(a.size() < b.size());
}

int CompareText(std::string_view a, std::string_view b) {
    auto up = [](char c) { return (c >= 'a' && c <= 'z') ? int((unsigned char)c) - 32 : int((unsigned char)c); };
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int d = up(a[i]) - up(b[i]);
        if (d != 0) return d;
    }
    return int(a.size() > b.size()) - int(a.size() < b.size());
}

int AnsiCompareStr(std::string_view a, std::string_view b) {
    int r = ComparePrimary(a, b);
    if (r != 0) return r;
    // Same letters: the first difference of case decides, small letters first.
    const auto& t = Cases();
    for (size_t i = 0; i < a.size(); ++i) {
        bool ua = t.isUpper[(unsigned char)a[i]], ub = t.isUpper[(unsigned char)b[i]];
        if (ua != ub) return ua ? 1 : -1;
    }
    return Sign(CompareStr(a, b));
}

int AnsiCompareText(std::string_view a, std::string_view b) { return ComparePrimary(a, b); }

bool AnsiSameText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) == 0; }

namespace {

// The terminal's codeset, or empty when it is UTF-8 (or the bare C locale,
// which on these systems still means a UTF-8 terminal).
const std::string& ConsoleCodeset() {
    static const std::string codeset = [] {
        std::string name;
        locale_t loc = newlocale(LC_CTYPE_MASK, "", (locale_t)0);
        if (loc != (locale_t)0) {
            name = nl_langinfo_l(CODESET, loc);
            freelocale(loc);
        }
        std::string upper = AsciiUpperCase(name);
        if (upper.empty() || upper == "UTF-8" || upper == "UTF8" || upper == "ANSI_X3.4-1968") return std::string();
        return name;
    }();
    return codeset;
}

}  // namespace

namespace {

bool IsControlByte(unsigned char c) {
    return (c < 0x20 && c != '\t') || c == 0x7F || c == 0x98;
}

}  // namespace

bool HasControls(std::string_view text) {
    for (char c : text)
        if (IsControlByte(static_cast<unsigned char>(c))) return true;
    return false;
}

std::string EscapeControls(std::string_view text) {
    if (!HasControls(text)) return std::string(text);
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + 8);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (!IsControlByte(c)) {
            out += ch;
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string ToConsole(std::string_view text) {
    const std::string& codeset = ConsoleCodeset();
    if (codeset.empty()) return Cp1251ToUtf8(text);
    if (AsciiUpperCase(codeset) == "CP1251") return std::string(text);
    std::string target = codeset + "//TRANSLIT";
    iconv_t opened = iconv_open(target.c_str(), "CP1251");
    if (opened == (iconv_t)-1) return Cp1251ToUtf8(text);
    // The conversion descriptor is closed on every way out.
    struct IconvCloser {
        void operator()(void* handle) const noexcept { iconv_close(static_cast<iconv_t>(handle)); }
    };
    const std::unique_ptr<void, IconvCloser> owner(opened);
    iconv_t cd = opened;
    std::string in(text), out;
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, size_t(outPtr - buffer));
        if (r == (size_t)-1 && errno != E2BIG) {
            out += '?';  // a character the terminal cannot show
            ++inPtr;
            --inLeft;
        }
    }
    return out;
}

}  // namespace platform::text
