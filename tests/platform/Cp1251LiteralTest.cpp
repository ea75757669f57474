/*
 * Checks the _cp suffix, which turns a UTF-8 literal into 1251 text during compilation. Results
 * are held against hand-written bytes and against the run-time conversion, so the two ways of
 * converting cannot drift apart unnoticed. The later tests pin how such a text behaves in use: it
 * passes where a std::string reference is wanted, keeps one address per literal, and compares and
 * joins with strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "TestUtil.h"
#include "platform/text/CodePage.h"
#include "platform/text/Cp1251Literal.h"

using namespace platform::text;

namespace {

// 0x80..0xFF of code page 1251 as readable text, 0x98 left out (1251 has no
// character there, so a literal cannot name it).
#define HIGH_HALF_UTF8                    \
    "ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏ"                      \
    "ђ‘’“”•–—™љ›њќћџ"                      \
    "\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї"          \
    "°±Ііґµ¶·ё№є»јЅѕї"                      \
    "АБВГДЕЖЗИЙКЛМНОП"                      \
    "РСТУФХЦЧШЩЪЫЬЭЮЯ"                      \
    "абвгдежзийклмноп"                      \
    "рстуфхцчшщъыьэюя"

// The empty literal only carries the suffix: adjacent pieces are joined first and _cp then applies
// to the whole. The macro itself stays plain so that it can also serve as ordinary UTF-8 below.
constexpr auto kHighHalf = HIGH_HALF_UTF8 ""_cp;

std::string HighHalfBytes() {
    std::string s;
    for (int c = 0x80; c <= 0xFF; ++c)
        if (c != 0x98) s += char(c);
    return s;
}

// Takes the text the way most of the system's routines do.
std::string Passed(const std::string& text) { return text; }

}  // namespace

TEST(Cp1251Literal, EveryCharacterOfTheUpperHalfRoundTrips) {
    // 0x80 to 0xFF is 128 bytes, less the missing 0x98.
    static_assert(kHighHalf.Size() == 127);
    EXPECT_EQ(kHighHalf.View(), HighHalfBytes());
    EXPECT_EQ(kHighHalf.View(), Utf8ToCp1251(HIGH_HALF_UTF8));
    EXPECT_EQ(Cp1251ToUtf8(kHighHalf), HIGH_HALF_UTF8);
    // One by one, so a wrong table entry names its character.
    const std::string utf8 = HIGH_HALF_UTF8;
    const std::string bytes(kHighHalf.View());
    std::string_view rest = utf8;
    for (char b : bytes) {
        const std::string back = Cp1251ToUtf8(std::string(1, b));
        SCOPED_TRACE(back);
        // The front of rest is eaten character by character, two bytes for Ђ and three for ‚. A
        // mismatch ends the test, since removing a wrong length would put the characters after it
        // out of step.
        ASSERT_EQ(rest.substr(0, back.size()), back);
        EXPECT_EQ(Utf8ToCp1251(back), std::string(1, b));
        rest.remove_prefix(back.size());
    }
    EXPECT_TRUE(rest.empty());
}

TEST(Cp1251Literal, TextsMatchTheRunTimeConversion) {
    struct Case {
        const char* name;
        Cp1251Text text;
        const char* utf8;
        std::string_view bytes;
    };
    const Case cases[] = {
        {.name = "empty", .text = ""_cp, .utf8 = "", .bytes = ""},
        {.name = "Latin and signs only", .text = "zip: [%s] %d%%"_cp, .utf8 = "zip: [%s] %d%%",
         .bytes = "zip: [%s] %d%%"},
        {.name = "message with a format",
         .text = "Не удалось открыть zip-архив [%s]: %s"_cp,
         .utf8 = "Не удалось открыть zip-архив [%s]: %s",
         .bytes = "\xCD\xE5 \xF3\xE4\xE0\xEB\xEE\xF1\xFC \xEE\xF2\xEA\xF0\xFB\xF2\xFC zip-\xE0\xF0\xF5\xE8\xE2 [%s]: %s"},
        {.name = "Ё and ё", .text = "Ёлка, ёж"_cp, .utf8 = "Ёлка, ёж", .bytes = "\xA8\xEB\xEA\xE0, \xB8\xE6"},
        {.name = "number sign", .text = "№ 5"_cp, .utf8 = "№ 5", .bytes = "\xB9 5"},
        {.name = "quotes and dashes",
         .text = "«а» “б” – в — г"_cp,
         .utf8 = "«а» “б” – в — г",
         .bytes = "\xAB\xE0\xBB \x93\xE1\x94 \x96 \xE2 \x97 \xE3"},
        {.name = "control characters kept",
         .text = "\tСтрока\r\nвторая"_cp,
         .utf8 = "\tСтрока\r\nвторая",
         .bytes = "\t\xD1\xF2\xF0\xEE\xEA\xE0\r\n\xE2\xF2\xEE\xF0\xE0\xFF"},
        {.name = "joined literal pieces", .text = "Файл " "[%s]"_cp, .utf8 = "Файл [%s]",
         .bytes = "\xD4\xE0\xE9\xEB [%s]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text.View(), c.bytes);
        EXPECT_EQ(c.text.View(), Utf8ToCp1251(c.utf8));
        EXPECT_EQ(c.text.Str(), c.bytes);
        // Passed takes a const std::string&, so this also checks the implicit conversion at a
        // call.
        EXPECT_EQ(Passed(c.text), c.bytes);
    }
}

TEST(Cp1251Literal, OneStringPerLiteralWithStaticStorage) {
    const std::string* first = nullptr;
    for (int i = 0; i < 3; ++i) {
        // The address is kept from one pass to the next, which is meaningful only if the string
        // behind the literal has static storage. All three passes must give the same one.
        const std::string& s = "Документ"_cp;
        if (first == nullptr) first = &s;
        EXPECT_EQ(&s, first);
    }
    EXPECT_NE(&"Документ"_cp.Str(), &"Файл"_cp.Str());
    constexpr auto kFile = "Файл"_cp;
    EXPECT_EQ(kFile.View().data()[kFile.Size()], '\0');  // usable where a C string is wanted
    EXPECT_EQ(kFile.Str().c_str(), std::string(kFile.View()));
}

TEST(Cp1251Literal, ComparesAndJoinsWithStrings) {
    constexpr auto kPerson = "ФЛ"_cp;
    const std::string kind = W("ФЛ");
    EXPECT_TRUE(kind == kPerson);
    EXPECT_TRUE(kPerson == kind);
    EXPECT_FALSE(kind != kPerson);
    EXPECT_TRUE(W("ЮЛ") != kPerson);
    EXPECT_TRUE(kPerson == "ФЛ"_cp);
    EXPECT_FALSE(kPerson == "ФЛ "_cp);
    EXPECT_EQ(W("Список") + " от "_cp + "01.02.2020", W("Список от 01.02.2020"));
    EXPECT_EQ("ФЛ"_cp + "/" + "ЮЛ"_cp, W("ФЛ/ЮЛ"));
    // The arms hold three and four characters and must still meet in one type for the conditional
    // to compile; the result becomes a string afterwards.
    const std::string chosen = kind.empty() ? "нет"_cp : "есть"_cp;
    EXPECT_EQ(chosen, W("есть"));
}
