// Switch lookup, string and hexadecimal helpers, variants, system texts, GUIDs and
// the Russian date texts.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "platform/win/LastError.h"
#include "platform/win/System.h"

namespace win = platform::win;

namespace {

// ---- GetSwitchValue -------------------------------------------------------------

class SwitchTest : public ::testing::Test {
protected:
    // The parameter list set by SetParams outlives a test body, so it goes back to a bare program
    // name here. Without this, a switch left by one row or test could be found by a later one.
    void TearDown() override { win::SetParams({"prog"}); }
};

// Each row installs a parameter list, runs one search and checks both the returned flag and the
// text handed back.
TEST_F(SwitchTest, Table) {
    struct Case {
        const char* name = "";
        // The loop puts the program name in front of these, so a row holds only what a user would
        // type.
        std::vector<std::string> params = {};  // after the program
        std::string switchName = "";
        // A parameter counts only if its first character is in this set. An empty set drops the
        // check but still skips that one character, as the "+s:1" row shows.
        std::string prefixes = "-/";
        bool ignoreCase = true;
        // What the search then says.
        bool found = false;
        // Stays empty for rows that find nothing, and the search has to produce that empty text
        // itself.
        std::string value = "";
    };
    // Rows name only the fields that differ from the defaults, in the order Case declares them, as
    // designated initialisers require. The colon belongs to the switch name: "/s:1" loses its
    // prefix, matches "s:" and leaves "1", while "/sx:1" fails at the "x". Thus "/po:x" is not
    // taken for "p:", and "/s" is too short to match.
    const Case cases[] = {
        {.name = "value after colon", .params = {"/s:1"}, .switchName = "s:", .found = true, .value = "1"},
        {.name = "nothing after colon", .params = {"/s:"}, .switchName = "s:", .found = true},
        {.name = "longer name does not match", .params = {"/sx:1"}, .switchName = "s:"},
        {.name = "po is not p", .params = {"/po:x"}, .switchName = "p:"},
        {.name = "po found among p", .params = {"/p:1", "/po:2"}, .switchName = "po:", .found = true, .value = "2"},
        {.name = "dash prefix", .params = {"-s:abc"}, .switchName = "s:", .found = true, .value = "abc"},
        {.name = "prefix outside the set", .params = {"+s:1"}, .switchName = "s:"},
        {.name = "empty prefix set takes any first char",
         .params = {"+s:1"},
         .switchName = "s:",
         .prefixes = "",
         .found = true,
         .value = "1"},
        {.name = "upper-case parameter, case ignored",
         .params = {"/S:1"},
         .switchName = "s:",
         .found = true,
         .value = "1"},
        {.name = "upper-case parameter, case kept", .params = {"/S:1"}, .switchName = "s:", .ignoreCase = false},
        {.name = "lower-case name matches upper-case parameter",
         .params = {"/PO:c:/x"},
         .switchName = "po:",
         .found = true,
         .value = "c:/x"},
        {.name = "cyrillic name without case",
         .params = {W("/ЛОГ:да")},
         .switchName = W("лог:"),
         .found = true,
         .value = W("да")},
        {.name = "first match wins", .params = {"/s:1", "/s:2"}, .switchName = "s:", .found = true, .value = "1"},
        {.name = "empty parameter skipped", .params = {"", "/s:2"}, .switchName = "s:", .found = true, .value = "2"},
        {.name = "too short parameter", .params = {"/s"}, .switchName = "s:"},
        {.name = "no parameters", .params = {}, .switchName = "s:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> params{"prog"};
        params.insert(params.end(), c.params.begin(), c.params.end());
        win::SetParams(params);
        // A leftover text shows whether the search writes its output in every case. If a miss left
        // the variable alone, "stale" would differ from the empty text expected.
        std::string value = "stale";
        EXPECT_EQ(GetSwitchValue(c.switchName, c.prefixes, value, c.ignoreCase), c.found);
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(SwitchTest, ProgramNameIsNotAParameter) {
    // The only entry looks like a matching switch but sits in the program's place, so the search
    // has to start at the entry after it.
    win::SetParams({"/s:0"});
    std::string value;
    EXPECT_FALSE(GetSwitchValue("s:", "-/", value, true));
}

// ---- Strings ----------------------------------------------------------------------

TEST(StringsTest, ReplaceAllTextIgnoresCase) {
    struct Case {
        const char* name;
        std::string text, pattern, replacement, expected;
    };
    // Matches are taken from left to right and do not overlap: in "aaa" the pattern "aa" uses up
    // two letters and the last "a" stays, giving "ba". Inserted text is not searched again,
    // otherwise replacing "a" with "aa" would never end. An empty pattern changes nothing. The
    // Cyrillic row needs case folding for 1251 letters, not just for ASCII.
    const Case cases[] = {
        {"latin, every case", "Hello hello HELLO!", "hello", "x", "x x x!"},
        {"cyrillic, every case", W("Привет, ПРИВЕТ, привет"), W("пРиВеТ"), "-", "-, -, -"},
        {"encoding declaration", "<?xml encoding=\"UTF-8\"?>", "encoding=\"utf-8\"",
         "encoding=\"windows-1251\"", "<?xml encoding=\"windows-1251\"?>"},
        {"no overlap", "aaa", "aa", "b", "ba"},
        {"replacement holding the pattern", "aXa", "a", "aa", "aaXaa"},
        {"empty pattern leaves text", "abc", "", "z", "abc"},
        {"absent pattern", "abc", "q", "z", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReplaceAllText(c.text, c.pattern, c.replacement), c.expected);
    }
}

TEST(StringsTest, PadStrModes) {
    struct Case {
        const char* name;
        std::string text;
        int width;
        int mode;
        std::string expected;
    };
    // With "abc" and width 6 there are three fill characters. Mode 1 puts 3 / 2 = 1 before the
    // text and the other two after it, giving "*abc**". Text that is too long keeps its first
    // characters in each of the three modes, so mode 0 does not keep the tail. A width of zero or
    // less gives an empty text, and mode 7 acts like mode 2.
    const Case cases[] = {
        {"mode 0 fills before", "abc", 6, 0, "***abc"},
        {"mode 1 odd fill goes after", "abc", 6, 1, "*abc**"},
        {"mode 1 even fill", "ab", 6, 1, "**ab**"},
        {"mode 2 fills after", "abc", 6, 2, "abc***"},
        {"longer text cut, mode 0", "abcdefgh", 6, 0, "abcdef"},
        {"longer text cut, mode 1", "abcdefgh", 6, 1, "abcdef"},
        {"longer text cut, mode 2", "abcdefgh", 6, 2, "abcdef"},
        {"exact width unchanged", "abcdef", 6, 0, "abcdef"},
        {"empty text all fill", "", 4, 1, "****"},
        {"zero width", "abc", 0, 0, ""},
        {"negative width", "abc", -3, 2, ""},
        {"unknown mode fills after", "abc", 5, 7, "abc**"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PadStr(c.text, c.width, '*', c.mode), c.expected);
        // The in-place form works on a copy, so the row stays intact, and must give the same
        // result as the returning form.
        std::string inPlace = c.text;
        PadStrInPlace(inPlace, c.width, '*', c.mode);
        EXPECT_EQ(inPlace, c.expected);
    }
}

TEST(StringsTest, HeadsTailsAndRanges) {
    const std::string s = "abcdef";
    struct Case {
        const char* name;
        // The calls run while the table is being built, before the loop sets its first trace. An
        // exception in one of them would therefore be reported without a row name.
        std::string actual, expected;
    };
    // Copy functions take a count to keep, Cut functions a count to drop, so a negative count
    // gives nothing for CopyHead but the whole text for CutHead and CutTail. CopyRange takes a
    // first and last position, counted from 1 and both included: 2 to 4 of "abcdef" is "bcd".
    // Positions outside the text are clipped, so 0 to 2 gives "ab" and 5 to 10 gives "ef", while a
    // reversed range is empty.
    const Case cases[] = {
        {"CopyHead 3", CopyHead(s, 3), "abc"},
        {"CopyHead beyond", CopyHead(s, 10), "abcdef"},
        {"CopyHead negative", CopyHead(s, -1), ""},
        {"CopyTail 2", CopyTail(s, 2), "ef"},
        {"CopyTail beyond", CopyTail(s, 10), "abcdef"},
        {"CopyTail 0", CopyTail(s, 0), ""},
        {"CutHead 2", CutHead(s, 2), "cdef"},
        {"CutHead negative", CutHead(s, -3), "abcdef"},
        {"CutHead beyond", CutHead(s, 10), ""},
        {"CutTail 2", CutTail(s, 2), "abcd"},
        {"CutTail negative", CutTail(s, -1), "abcdef"},
        {"CutTail all", CutTail(s, 6), ""},
        {"CutTail beyond", CutTail(s, 7), ""},
        {"CopyRange middle", CopyRange(s, 2, 4), "bcd"},
        {"CopyRange one", CopyRange(s, 1, 1), "a"},
        {"CopyRange reversed", CopyRange(s, 4, 2), ""},
        {"CopyRange past the end", CopyRange(s, 5, 10), "ef"},
        {"CopyRange from before the start", CopyRange(s, 0, 2), "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
}

// The Str form compares letters exactly and the Text form ignores case. A prefix longer than the
// text does not match in either.
TEST(StringsTest, PrefixesAndPositions) {
    EXPECT_TRUE(StartsWithStr(W("Приказ №1"), W("При")));
    EXPECT_FALSE(StartsWithStr(W("Приказ №1"), W("при")));
    EXPECT_TRUE(StartsWithText(W("Приказ №1"), W("пРИ")));
    EXPECT_FALSE(StartsWithText("ab", "abc"));
    EXPECT_FALSE(StartsWithStr("ab", "abc"));
    EXPECT_TRUE(StartsWithStr("abc", ""));

    // Positions count from 1, and 0 means not found. In 1251 each letter is one byte: six letters
    // and a space come before the match, hence 8. In UTF-8 the same place would be 14.
    EXPECT_EQ(PosText(W("ЛОГ"), W("журнал лог")), 8);
    EXPECT_EQ(PosText("utf-8", "encoding=\"UTF-8\""), 11);
    EXPECT_EQ(PosText("abc", "abc"), 1);
    EXPECT_EQ(PosText("x", "abc"), 0);
    // An empty search text is reported as not found, although an empty prefix is accepted by
    // StartsWithStr above.
    EXPECT_EQ(PosText("", "abc"), 0);
}

TEST(StringsTest, StrToOemKeepsAscii) { EXPECT_EQ(StrToOem("FATAL ERROR: 42"), "FATAL ERROR: 42"); }

TEST(StringsTest, VarIsEqualNeedsTheSameType) {
    struct Case {
        const char* name;
        Variant a, b;
        bool equal;
    };
    // Values of different types are unequal even where a conversion would make them match, such as
    // 1 and "1", or an empty variant and 0. This is stricter than the variant's own == operator,
    // which converts text to a number.
    const Case cases[] = {
        {"same integers", Variant(1), Variant(1), true},
        {"different integers", Variant(1), Variant(2), false},
        {"integer and its text", Variant(1), Variant("1"), false},
        {"boolean and number", Variant(true), Variant(-1), false},
        {"same strings", Variant("a"), Variant("a"), true},
        {"strings with case", Variant("a"), Variant("A"), false},
        {"same booleans", Variant(false), Variant(false), true},
        {"empty and empty", Variant(), Variant(), true},
        {"empty and zero", Variant(), Variant(0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VarIsEqual(c.a, c.b), c.equal);
        // Swapping the sides must not change the answer, so a check made on only one operand would
        // show up here.
        EXPECT_EQ(VarIsEqual(c.b, c.a), c.equal);
    }
}

// ---- Hexadecimal ------------------------------------------------------------------

TEST(HexTest, Texts) {
    // The explicit length makes the string independent of a terminating zero. The test two lines
    // below needs this, because its first byte is zero and would otherwise end the text at once.
    EXPECT_EQ(StrToHexWithPrefix(std::string("\x01\xAB", 2)), "0x01AB");
    // Empty input gives an empty text, not a lone "0x".
    EXPECT_EQ(StrToHexWithPrefix(""), "");
    EXPECT_EQ(StrToHex(std::string("\x00\xFF\x10", 3)), "00FF10");
    EXPECT_EQ(StrToHex(""), "");
}

TEST(HexTest, BinToHexBufWritesExactlyTwoDigitsPerByte) {
    const unsigned char bytes[] = {0x00, 0x9A, 0xFF};
    char target[8];
    // The filler shows how far the function writes. Three bytes become six digits, so the last two
    // "#" must survive, which also rules out a terminating zero after the digits.
    std::fill(std::begin(target), std::end(target), '#');
    BinToHexBuf(bytes, target, 3);
    EXPECT_EQ(std::string(target, 8), "009AFF##");
    // A count of zero must leave the earlier result untouched.
    BinToHexBuf(bytes, target, 0);
    EXPECT_EQ(std::string(target, 8), "009AFF##");
}

TEST(HexTest, HexToBinInPlace) {
    struct Case {
        const char* name;
        std::string digits;
        int written;
        std::string bytes;
    };
    // Two digits make one byte, so a last digit without a partner is dropped: "01AB7" gives two
    // bytes and "7" gives none.
    const Case cases[] = {
        {"upper case", "01AB", 2, std::string("\x01\xAB", 2)},
        {"lower case", "01ab", 2, std::string("\x01\xAB", 2)},
        {"mixed case", "fF", 1, "\xFF"},
        {"odd last digit ignored", "01AB7", 2, std::string("\x01\xAB", 2)},
        {"single digit", "7", 0, ""},
        {"empty", "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string buffer = c.digits;
        // The bytes replace the digits from the start of the same buffer, and the return value is
        // the number of bytes, not of digits used.
        const int written = HexToBinInPlace(buffer.data(), int32_t(buffer.size()));
        ASSERT_EQ(written, c.written);
        // Only the first written bytes are the result. The buffer keeps its old size, so what
        // follows them is not compared.
        EXPECT_EQ(buffer.substr(0, size_t(written)), c.bytes);
    }
}

TEST(HexTest, EveryByteRoundTrips) {
    std::string all;
    // Covers all 256 byte values, including zero and those that are negative where char is signed.
    // Sign extension in the conversion would break the upper half.
    for (int i = 0; i < 256; ++i) all += char(i);
    std::string hex = StrToHex(all);
    ASSERT_EQ(hex.size(), 512u);
    EXPECT_EQ(HexToBinInPlace(hex.data(), int32_t(hex.size())), 256);
    EXPECT_EQ(hex.substr(0, 256), all);
}

TEST(HexTest, DigitValues) {
    const std::pair<char, int> cases[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'F', 15}, {'a', 10}, {'f', 15}};
    for (const auto& [c, v] : cases) EXPECT_EQ(HexDigitValue(c), v) << c;
}

// ---- System texts -------------------------------------------------------------------

TEST(SystemTextTest, LastErrorText) {
    win::SetLastError(2);
    const std::string text = GetLastErrorText();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The prefix is 16 characters long, which is why the message is cut off at 16 below.
    EXPECT_EQ(text.rfind("0x00000002 (2): ", 0), 0u) << text;
    EXPECT_EQ(text.substr(16), win::SystemErrorText(2));
    EXPECT_FALSE(text.substr(16).empty());

    win::SetLastError(0x80091007u);
    // The code has its top bit set, so the decimal part must be printed as unsigned; a signed
    // conversion would show a negative number.
    EXPECT_EQ(GetLastErrorText().rfind("0x80091007 (2148077575): ", 0), 0u) << GetLastErrorText();
    // Clears the error code so that it does not carry over into later tests.
    win::SetLastError(0);
}

TEST(SystemTextTest, WindowsVersionFromTheVersionWord) {
    const uint32_t word = win::GetVersionWord();
    // The lowest byte is the major number, the next byte the minor number and the upper 16 bits
    // the build. For example, 0x23F00206 reads as 6.2.9200.
    const std::string expected = std::to_string(word % 256) + "." + std::to_string((word / 256) % 256) + "." +
                                 std::to_string(word / 65536);
    EXPECT_EQ(GetWindowsVersion(), expected);
}

TEST(SystemTextTest, TranslationToStr) {
    // Each half is written as exactly four upper-case digits. The rows with 0x0009 and 0x0000
    // would come out shorter if leading zeros were lost.
    EXPECT_EQ(TranslationToStr({0x0419, 0x04E3}), "041904E3");
    EXPECT_EQ(TranslationToStr({0x0009, 0x04B0}), "000904B0");
    EXPECT_EQ(TranslationToStr({0xABCD, 0x0000}), "ABCD0000");
}

// ---- GUIDs -----------------------------------------------------------------------

bool AllOf(const std::string& s, const char* allowed) {
    // An empty text passes too, so the callers check the length first.
    return s.find_first_not_of(allowed) == std::string::npos;
}

TEST(GuidTest, Texts) {
    const std::string braced = CreateGuidStr();
    // 32 digits, four dashes and two braces. The test stops here on a wrong length, because the
    // fixed positions below would otherwise be read out of range.
    ASSERT_EQ(braced.size(), 38u);
    EXPECT_EQ(braced.front(), '{');
    EXPECT_EQ(braced.back(), '}');
    for (size_t dash : {9u, 14u, 19u, 24u}) EXPECT_EQ(braced[dash], '-') << braced;
    std::string digits = braced.substr(1, 36);
    std::erase(digits, '-');
    EXPECT_EQ(digits.size(), 32u);
    EXPECT_TRUE(AllOf(digits, "0123456789ABCDEF")) << braced;
    // Position 15 comes after the brace, eight digits, a dash, four digits and another dash. A 4
    // there marks a randomly generated GUID.
    EXPECT_EQ(braced[15], '4') << "version digit leads the third group: " << braced;

    const std::string plain = CreateGuidStrNoBraces();
    ASSERT_EQ(plain.size(), 36u);
    for (size_t dash : {8u, 13u, 18u, 23u}) EXPECT_EQ(plain[dash], '-') << plain;
    EXPECT_TRUE(AllOf(plain, "0123456789ABCDEF-")) << plain;

    // This form has no dashes and uses lower-case digits, unlike the two above.
    const std::string hex = CreateGuidHex();
    ASSERT_EQ(hex.size(), 32u);
    EXPECT_TRUE(AllOf(hex, "0123456789abcdef")) << hex;
}

TEST(GuidTest, EveryGuidIsNew) {
    std::set<std::string> seen;
    // The insertion reports false when the text is already in the set, so a repeat fails at once.
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(seen.insert(CreateGuidHex()).second);
}

// ---- Date texts ------------------------------------------------------------------

win::LocalTime At(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    // The values fill the structure in member order, so the parameters must keep that order. The
    // last member is 2 whatever the date.
    return win::LocalTime{y, mo, d, h, mi, s, ms, 2};
}

TEST(DateTextTest, FormatTable) {
    // Every field has a different value, so a format that picks the wrong one cannot pass by
    // chance.
    const win::LocalTime t = At(2024, 3, 5, 7, 8, 9, 45);
    struct Case {
        std::string format;
        std::string expected;
    };
    // Letter case does not matter. "mm" is the month unless it follows an hour, when it means
    // minutes: "yyyyMMdd_hhmmss" gives 20240305_070809, with 03 for the first and 08 for the
    // second. "nn" gives minutes as well. Quoted text is copied without its quotes, and an
    // unclosed quote runs to the end. An empty format acts like "c". A missing month name leaves
    // nothing behind, hence the two spaces in "5  2024".
    const Case cases[] = {
        {"dd.mm.yyyy", "05.03.2024"},
        {"d.m.yy", "5.3.24"},
        {"hh:mm:ss", "07:08:09"},
        {"h:n:s", "7:8:9"},
        {"hh:nn", "07:08"},
        {"yyyy.MM.dd, hh:mm", "2024.03.05, 07:08"},
        {"yyyy.MM.dd, hh:mm:ss", "2024.03.05, 07:08:09"},
        {"yyyyMMdd_hhmmss", "20240305_070809"},
        {"yyyymmddhhmmss", "20240305070809"},
        {"yyyy-mm-dd", "2024-03-05"},
        {"yyyy/mm", "2024/03"},
        {"HH:MM", "07:08"},
        {"hh 'at' mm", "07 at 08"},
        {"'dd' dd", "dd 05"},
        {"\"hh\"hh", "hh07"},
        {"'open", "open"},
        {"hh:nn:ss.zzz", "07:08:09.045"},
        {"s.z", "9.45"},
        {"yyy", "2024"},
        {"ddddd", "05.03.2024"},
        {"t", "7:08"},
        {"tt", "07:08:09"},
        {"c", "05.03.2024 07:08:09"},
        {"", "05.03.2024 07:08:09"},
        {W("d MMMM yyyy г."), W("5  2024 г.")},  // the settings have no month names
        {"dddddd", W("5  2024 г.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatDateTime(c.format, t), c.expected);
    }
}

TEST(DateTextTest, YearsAndPadding) {
    // The four-digit year is padded with zeros, so 987 becomes 0987.
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy", At(987, 12, 31, 0, 0, 0)), "31.12.0987");
    EXPECT_EQ(FormatDateTime("yy", At(2009, 1, 1, 0, 0, 0)), "09");
    EXPECT_EQ(FormatDateTime("hh:mm", At(2009, 1, 1, 23, 59, 0)), "23:59");
}

TEST(DateTextTest, DefaultFormDropsMidnight) {
    struct Case {
        const char* name;
        win::LocalTime time;
        std::string expected;
    };
    // The time is left out only when hour, minute and second are all zero. Milliseconds do not
    // count, so half a second past midnight still prints the date alone, while one second past
    // prints the full form.
    const Case cases[] = {
        {"midnight, milliseconds ignored", At(2024, 1, 2, 0, 0, 0, 500), "02.01.2024"},
        {"one second past", At(2024, 1, 2, 0, 0, 1), "02.01.2024 00:00:01"},
        {"one minute past", At(2024, 1, 2, 0, 1, 0), "02.01.2024 00:01:00"},
        {"noon", At(2024, 1, 2, 12, 0, 0), "02.01.2024 12:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DateTimeToStr(c.time), c.expected);
        // The "c" format must follow the same midnight rule as DateTimeToStr.
        EXPECT_EQ(FormatDateTime("c", c.time), c.expected);
    }
}

TEST(DateTextTest, RussianSettings) {
    EXPECT_EQ(RussianFormat.decimalSeparator, ',');
    EXPECT_EQ(RussianFormat.dateSeparator, '.');
    EXPECT_EQ(RussianFormat.timeSeparator, ':');
    // These patterns match what the format table expects of "ddddd", "tt" and "dddddd", so a
    // change here should be checked against those rows too.
    EXPECT_EQ(std::string(RussianFormat.shortDateFormat), "dd.mm.yyyy");
    EXPECT_EQ(std::string(RussianFormat.longTimeFormat), "hh:mm:ss");
    EXPECT_EQ(std::string(RussianFormat.longDateFormat), W("d MMMM yyyy г."));
    EXPECT_EQ(std::string(RussianFormat.currencyString), W("р."));
}

}  // namespace
