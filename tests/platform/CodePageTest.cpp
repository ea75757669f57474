/*
 * Checks the conversions between code page 1251, UTF-8 and UTF-16, and the case, comparison and
 * escaping routines that work on 1251 bytes. Expected texts are written as readable UTF-8; W turns
 * them into 1251 bytes, and U turns a 1251 result back for comparing. Conversions are tried on
 * whole byte ranges as well as on picked cases, so a wrong table entry shows up even for a
 * character that no case names. The tests share no changing state and can run in any order.
 */
#include <gtest/gtest.h>

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "platform/text/CodePage.h"

using namespace platform::text;

namespace {

// 0x80..0xFF of code page 1251 as readable text; 0x98 travels as U+0098.
const char kHighHalfUtf8[] =
    "ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏ"
    "ђ‘’“”•–—\u0098™љ›њќћџ"
    "\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї"
    "°±Ііґµ¶·ё№є»јЅѕї"
    "АБВГДЕЖЗИЙКЛМНОП"
    "РСТУФХЦЧШЩЪЫЬЭЮЯ"
    "абвгдежзийклмноп"
    "рстуфхцчшщъыьэюя";

// Byte 0x80 + n stands at index n, in step with the table above. The counter is an int because an
// unsigned char could never exceed 0xFF and the loop would not end.
std::string HighHalfBytes() {
    std::string s;
    for (int c = 0x80; c <= 0xFF; ++c) s += char(c);
    return s;
}

// Reduces a comparison result to -1, 0 or 1, so the tests accept whatever magnitude the routines
// return: -7 gives 0 - 1 = -1.
int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

TEST(CodePage, HighHalfConvertsBothWays) {
    EXPECT_EQ(Cp1251ToUtf8(HighHalfBytes()), kHighHalfUtf8);
    EXPECT_EQ(Utf8ToCp1251(kHighHalfUtf8), HighHalfBytes());
}

TEST(CodePage, EveryByteSurvivesRoundTrips) {
    std::string all;
    // The string starts with a NUL byte, so a conversion that stopped at a terminator instead of
    // using the length would lose the other 255.
    for (int c = 0; c < 256; ++c) all += char(c);
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
    EXPECT_EQ(Utf16ToCp1251(Cp1251ToUtf16(all)), all);
    EXPECT_TRUE(IsValidUtf8(Cp1251ToUtf8(all)));
}

TEST(CodePage, Utf16HoldsTheSameCharacters) {
    EXPECT_EQ(Cp1251ToUtf16(W("Ёж №5")), u"Ёж №5");
    EXPECT_EQ(Utf16ToCp1251(u"Ёж №5"), W("Ёж №5"));
}

TEST(CodePage, WhatCannotBeHeldBecomesQuestionMark) {
    struct Case {
        const char* name;
        std::string utf8;
        std::string expected;
    };
    // A well-formed character that 1251 lacks costs one question mark however long it is, while
    // malformed input costs one per byte. The first row gives two marks from six bytes; E2 82
    // before z gives two as well, and the z is kept.
    const Case cases[] = {
        {"CJK characters", "日本", "??"},
        {"character outside the BMP", "a\U0001F600b", "a?b"},
        {"Latin with accents", "café", "caf?"},
        {"lone lead byte", "a\xC3", "a?"},
        {"stray continuation bytes", "\x80\xBF", "??"},
        {"overlong slash", "\xC0\xAF", "??"},
        {"encoded surrogate", "\xED\xA0\x80", "???"},
        {"truncated three-byte form before ASCII", "\xE2\x82z", "??z"},
        {"mapped characters around a lost one", "€日€", "\x88?\x88"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToCp1251(c.utf8), c.expected);
    }
    EXPECT_EQ(Utf16ToCp1251(u"x\U0001F600y\u4E00"), "x?y?");
}

TEST(CodePage, RecognisesValidUtf8) {
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8("plain"));
    EXPECT_TRUE(IsValidUtf8("Привет \U0001F600"));
    EXPECT_FALSE(IsValidUtf8(W("Привет")));  // 1251 bytes are not UTF-8
    // C0 AF is a two-byte spelling of 0x2F, which fits in one byte, and ED A0 80 would decode to
    // U+D800, a surrogate half. UTF-8 forbids both.
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // beyond U+10FFFF
}

TEST(CodePage, CaseMappingCoversEveryLetterPair) {
    // The strings run in parallel, letter n over letter n. No single offset joins the pairs: А and
    // а are 0xC0 and 0xE0, Ё and ё 0xA8 and 0xB8, Ў and ў 0xA1 and 0xA2.
    const char* upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯЂЃЉЊЌЋЏЎЈҐЄЇІЅ";
    const char* lower = "abcdefghijklmnopqrstuvwxyzабвгдеёжзийклмнопрстуфхцчшщъыьэюяђѓљњќћџўјґєїіѕ";
    EXPECT_EQ(U(AnsiUpperCase(W(lower))), upper);
    EXPECT_EQ(U(AnsiLowerCase(W(upper))), lower);
    EXPECT_EQ(AnsiUpperChar(W("ё")[0]), W("Ё")[0]);
    EXPECT_EQ(AnsiLowerChar(W("Ї")[0]), W("ї")[0]);
}

TEST(CodePage, CaseMappingLeavesOtherCharactersAlone) {
    // The tail is appended as raw bytes, outside W. In ASCII, @ and [ stand right before A and
    // right after Z, so a range check that is off by one would change them.
    const std::string others = W("0123456789 №«»µ§©®°±¶·‚„…†‡€‰‹›‘’“”•–—™¤¦¬") + "\x98\xA0\xAD!@#[]";
    EXPECT_EQ(AnsiUpperCase(others), others);
    EXPECT_EQ(AnsiLowerCase(others), others);
    // µ is a letter elsewhere, but has no capital inside 1251.
    EXPECT_EQ(AnsiUpperChar('\xB5'), '\xB5');
}

TEST(CodePage, AsciiUpperCaseAndCompareTextTouchLatinOnly) {
    EXPECT_EQ(AsciiUpperCase(W("abc где")), W("ABC где"));
    EXPECT_EQ(CompareText("abc", "ABC"), 0);
    EXPECT_NE(CompareText(W("где"), W("ГДЕ")), 0);
    EXPECT_LT(CompareStr("ABC", "abc"), 0);
    // The letter а is 0xE0, which as a signed char would be -32 and fall before z (0x7A), so the
    // bytes have to be compared as unsigned.
    EXPECT_GT(CompareStr(W("а"), "z"), 0);  // bytes: Cyrillic after Latin
    EXPECT_LT(CompareStr("ab", "abc"), 0);
}

TEST(CodePage, LocaleComparisonOrdersLikeARussianUser) {
    struct Case {
        const char* name;
        const char* a;
        const char* b;
        int str;   // sign of AnsiCompareStr
        int text;  // sign of AnsiCompareText
    };
    // Letters are compared first and case only breaks a tie, small before capital. In аб against
    // Аа the second letters decide, giving 1; ТеСт and тЕсТ tie on letters, so the capital Т at
    // the front puts the first one later.
    const Case cases[] = {
        {"digits before Latin", "9", "a", -1, -1},
        {"Latin before Cyrillic", "Zebra", "Ангел", -1, -1},
        {"Cyrillic by alphabet, not by byte", "Ёж", "Арбуз", 1, 1},
        {"Ё right after Е", "Ель", "Ёж", -1, -1},
        {"Ё before Ж", "Ёж", "Жук", -1, -1},
        {"small letter before capital", "а", "А", -1, 0},
        {"Ukrainian letter after its neighbour", "Ґанок", "Гусь", 1, 1},
        {"letters decide before case", "аб", "Аа", 1, 1},
        {"Latin case ignored by text", "abc", "ABD", -1, -1},
        {"prefix first", "аб", "абв", -1, -1},
        {"equal strings", "Тест", "Тест", 0, 0},
        {"case differences only", "ТеСт", "тЕсТ", 1, 0},
        {"signs before digits", "-1", "0", -1, -1},
        {"empty before anything", "", "а", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string a = W(c.a), b = W(c.b);
        EXPECT_EQ(Sign(AnsiCompareStr(a, b)), c.str);
        EXPECT_EQ(Sign(AnsiCompareStr(b, a)), -c.str);
        EXPECT_EQ(Sign(AnsiCompareText(a, b)), c.text);
        EXPECT_EQ(Sign(AnsiCompareText(b, a)), -c.text);
        EXPECT_EQ(AnsiSameText(a, b), c.text == 0);
    }
}

TEST(CodePage, SortingByLocaleComparison) {
    std::vector<std::string> words;
    for (const char* w : {"яблоко", "Ёж", "ель", "Жук", "apple", "Zebra", "10", "ёж", "ЕЛЬ"}) words.push_back(W(w));
    // No two of these words compare equal, so std::sort, which is not stable, still has only one
    // possible result.
    std::sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
        return AnsiCompareStr(a, b) < 0;
    });
    std::vector<std::string> expected;
    for (const char* w : {"10", "apple", "Zebra", "ель", "ЕЛЬ", "ёж", "Ёж", "Жук", "яблоко"}) expected.push_back(W(w));
    EXPECT_EQ(words, expected);
}

TEST(CodePage, OnlyIdenticalStringsCompareEqualWithCase) {
    std::vector<std::string> all;
    for (int c = 1; c < 256; ++c) all.push_back(std::string(1, char(c)));
    // Tries 255 * 254 / 2 = 32385 pairs. The message prints indexes, each one less than its byte:
    // "64 96" means A and a.
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) ASSERT_NE(AnsiCompareStr(all[i], all[j]), 0) << i << " " << j;
}

TEST(CodePage, ConsoleTextIsTheTerminalsUtf8) {
    locale_t loc = newlocale(LC_CTYPE_MASK, "", (locale_t)0);
    // Copied into a string before freelocale, because the text that nl_langinfo_l returns belongs
    // to the locale. If newlocale fails, the name stays empty and the test is skipped.
    std::string codeset = loc ? nl_langinfo_l(CODESET, loc) : "";
    if (loc) freelocale(loc);
    if (codeset != "UTF-8" && codeset != "ANSI_X3.4-1968") GTEST_SKIP() << "terminal codeset " << codeset;
    EXPECT_EQ(ToConsole(W("Проверка: №1 «ок»")), "Проверка: №1 «ок»");
}

TEST(CodePage, EscapeControlsMakesEveryControlByteVisible) {
    struct Case {
        const char* name;
        std::string in;
        std::string expected;
    };
    // CR and LF get two-character escapes, the other control bytes here a backslash, x and two hex
    // digits. The NUL row gives its length, as a string built from the bare literal would end
    // after the a.
    const Case cases[] = {
        {"plain text stays", W("Иванов И.И. <b>%4:s</b>"), W("Иванов И.И. <b>%4:s</b>")},
        {"TAB stays", "a\tb", "a\tb"},
        {"CR LF forging a protocol line", W("X\r\nКОДВОЗВРАТА: 101"), W("X\\r\\nКОДВОЗВРАТА: 101")},
        {"lone CR", "a\rb", "a\\rb"},
        {"ESC sequence", "\x1B[2J\x1B]0;t\x07", "\\x1B[2J\\x1B]0;t\\x07"},
        {"NUL", std::string("a\0b", 3), "a\\x00b"},
        {"DEL and the unassigned 0x98", "a\x7F\x98z", "a\\x7F\\x98z"},
        {"every 1251 letter and sign of 0x80-0x9F but 0x98 stays", "\x80\x97\x99\x9F\xC0\xFF", "\x80\x97\x99\x9F\xC0\xFF"},
        {"0x1F", "\x1F", "\\x1F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EscapeControls(c.in), c.expected);
        EXPECT_EQ(HasControls(c.in), c.in != c.expected);
    }
    // Every byte below 0x20 but TAB, 0x7F and 0x98 leaves no control byte behind.
    std::string all;
    for (int c = 0; c < 256; ++c) all += char(c);
    const std::string escaped = EscapeControls(all);
    for (char ch : escaped) {
        // Without the cast, a signed char would make the bytes from 0x80 up negative and fail the
        // check against 0x20.
        const auto c = static_cast<unsigned char>(ch);
        EXPECT_TRUE(c == '\t' || (c >= 0x20 && c != 0x7F && c != 0x98)) << int(c);
    }
}
