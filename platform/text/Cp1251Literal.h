// Code page 1251 text written as a UTF-8 literal in the source: "Не удалось ..."_cp.
// The conversion runs at compile time; a character that 1251 cannot hold, or a
// malformed UTF-8 sequence, stops the build instead of turning into "?".
//
//   using namespace platform::text::literals;
//   RaiseErrorFmt("Файл [%s] не найден"_cp, {path});     // std::string_view parameter
//   reader.FindElement("Документ"_cp);                   // const std::string& parameter
//   constexpr auto kInn = "ИННЮЛ"_cp;                    // a text used in several places
//
// The value is a Cp1251Text: a view of bytes with static storage, also usable as a
// const std::string& (one string per literal, made on first use, so no static
// initialisation order matters). As a Format argument it goes as .Str().
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform::text {

// A string literal as a template argument.
template <std::size_t N>
struct FixedString {
    char chars[N]{};
    constexpr FixedString(const char (&text)[N]) {
        for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
    }
    constexpr std::string_view View() const { return {chars, N - 1}; }
};

// The 1251 bytes of one literal.
class Cp1251Text {
public:
    constexpr Cp1251Text(std::string_view bytes, const std::string& (*string)()) : bytes_(bytes), string_(string) {}

    constexpr std::string_view View() const { return bytes_; }
    const std::string& Str() const { return string_(); }
    constexpr std::size_t Size() const { return bytes_.size(); }

    constexpr operator std::string_view() const { return bytes_; }
    operator const std::string&() const { return string_(); }

    friend constexpr bool operator==(const Cp1251Text& a, const Cp1251Text& b) { return a.bytes_ == b.bytes_; }
    friend constexpr bool operator==(const Cp1251Text& a, std::string_view b) { return a.bytes_ == b; }

    friend std::string operator+(const Cp1251Text& a, std::string_view b) { return std::string(a.bytes_).append(b); }
    friend std::string operator+(std::string_view a, const Cp1251Text& b) { return std::string(a).append(b.bytes_); }
    friend std::string operator+(const Cp1251Text& a, const Cp1251Text& b) { return a + b.bytes_; }

private:
    std::string_view bytes_;
    const std::string& (*string_)();
};

namespace cp1251_detail {

// Reached only while the compiler evaluates a literal: a call to a function that is
// not constexpr makes that literal a compile error naming the reason.
void CharacterOutsideCodePage1251();
void MalformedUtf8InLiteral();

// Characters of 0x80..0xBF (0x98 has none: its 0 never matches, as the table is
// searched only above U+007F); 0xC0..0xFF are U+0410..U+044F.
inline constexpr char16_t kUpperHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

consteval char EncodeChar(char32_t cp) {
    if (cp < 0x80) return char(cp);
    if (cp >= 0x0410 && cp <= 0x044F) return char(cp - 0x0410 + 0xC0);
    for (int i = 0; i < 64; ++i)
        if (kUpperHalf[i] == cp) return char(0x80 + i);
    CharacterOutsideCodePage1251();
    return '?';
}

// Decodes the sequence at text[i] (shortest form, no surrogates) and moves i past it.
consteval char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
    const unsigned char b0 = (unsigned char)text[i++];
    if (b0 < 0x80) return b0;
    std::size_t more = 0;
    char32_t cp = 0, min = 0;
    if ((b0 & 0xE0) == 0xC0) more = 1, cp = b0 & 0x1F, min = 0x80;
    else if ((b0 & 0xF0) == 0xE0) more = 2, cp = b0 & 0x0F, min = 0x800;
    else if ((b0 & 0xF8) == 0xF0) more = 3, cp = b0 & 0x07, min = 0x10000;
    else MalformedUtf8InLiteral();
    if (i + more > text.size()) MalformedUtf8InLiteral();
    for (; more > 0; --more) {
        const unsigned char b = (unsigned char)text[i++];
        if ((b & 0xC0) != 0x80) MalformedUtf8InLiteral();
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) MalformedUtf8InLiteral();
    return cp;
}

consteval std::size_t EncodedSize(std::string_view utf8) {
    std::size_t size = 0;
    for (std::size_t i = 0; i < utf8.size(); ++size) EncodeChar(DecodeUtf8(utf8, i));
    return size;
}

template <std::size_t Size>
consteval std::array<char, Size + 1> Encode(std::string_view utf8) {
    std::array<char, Size + 1> bytes{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size();) bytes[n++] = EncodeChar(DecodeUtf8(utf8, i));
    return bytes;
}

template <FixedString S>
struct Storage {
    static constexpr std::size_t kSize = EncodedSize(S.View());
    static constexpr std::array<char, kSize + 1> kBytes = Encode<kSize>(S.View());  // NUL-terminated
    static const std::string& String() {
        static const std::string text(kBytes.data(), kSize);
        return text;
    }
};

}  // namespace cp1251_detail

inline namespace literals {

template <FixedString S>
consteval Cp1251Text operator""_cp() {
    using Stored = cp1251_detail::Storage<S>;
    return Cp1251Text(std::string_view(Stored::kBytes.data(), Stored::kSize), &Stored::String);
}

}  // namespace literals

}  // namespace platform::text
