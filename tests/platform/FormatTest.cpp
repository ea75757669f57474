/*
 * Runs printf-like format strings through Format and FormatArgs and compares the text they return.
 * The table tests fill rows of Case and pass them one by one through Fmt, which hands the row's
 * vector on as pointer and count; the last test calls Format directly with brace lists. Rows that
 * must fail have their own table, where an EConvertError with an exact message is the expected
 * result. A single loop runs a whole table, so SCOPED_TRACE adds the row's name to a failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestUtil.h"
#include "platform/text/Format.h"
#include "platform/win/Exception.h"

using platform::text::Format;
using platform::text::FormatArg;
using platform::text::FormatArgs;

namespace {

struct Case {
    const char* name;
    const char* format;
    std::vector<FormatArg> args;
    std::string expected;
};

// An empty vector gives a count of 0 and possibly a null data pointer, as in the "no placeholders"
// row, so the count alone says how many arguments there are.
std::string Fmt(const char* format, const std::vector<FormatArg>& args) {
    return FormatArgs(format, args.data(), args.size());
}

}  // namespace

TEST(Format, IntegersAndStrings) {
    // The closing bar in some rows makes padding on the right visible. Precision works in two
    // ways: for numbers it is a minimum of digits, with zeros put after the sign (-7 with .3 gives
    // -007), for strings a maximum length. The literal -1 is a 32-bit int, so %u shows 2^32 - 1 =
    // 4294967295 and %x shows eight digits, not sixteen.
    const Case cases[] = {
        {"plain text", "no placeholders", {}, "no placeholders"},
        {"string", "[%s]", {"abc"}, "[abc]"},
        {"decimal", "%d", {42}, "42"},
        {"negative decimal", "%d", {-42}, "-42"},
        {"64-bit decimal", "%d", {-9000000000LL}, "-9000000000"},
        {"width pads on the left", "%5d|", {42}, "   42|"},
        {"minus pads on the right", "%-5d|", {42}, "42   |"},
        {"precision gives minimum digits", "%.3d", {7}, "007"},
        {"minimum digits after the sign", "%.3d", {-7}, "-007"},
        {"upper-case hexadecimal", "%x", {255}, "FF"},
        {"hexadecimal with minimum digits", "%.8x", {0xABCD}, "0000ABCD"},
        {"negative 32-bit value in hexadecimal", "%x", {-1}, "FFFFFFFF"},
        {"unsigned of a negative 32-bit value", "%u", {-1}, "4294967295"},
        {"string precision cuts", "%.2s|", {"abcdef"}, "ab|"},
        {"string width", "%-4s|%4s", {"ab", "cd"}, "ab  |  cd"},
        {"width smaller than text", "%2s", {"abcdef"}, "abcdef"},
        {"percent sign", "100%% %s", {"done"}, "100% done"},
        {"upper-case type letters", "%S %D", {"a", 1}, "a 1"},
        {"1251 text passes unchanged", "%s: %d", {W("Ошибка"), 5}, W("Ошибка: 5")},
        {"empty string argument", "<%s>", {""}, "<>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Fmt(c.format, c.args), c.expected);
    }
}

TEST(Format, IndexesAndStarArguments) {
    // An index also moves the position for the placeholders after it: in "%1:s %s" the first takes
    // argument 1 and the next goes on with 2, giving "b c". A star consumes an argument before the
    // value itself, so {5, 42} means width 5 and value 42.
    const Case cases[] = {
        {"index reuses arguments", "%0:s %1:s %0:s", {"a", "b"}, "a b a"},
        {"unindexed placeholders go on after an index", "%1:s %s", {"a", "b", "c"}, "b c"},
        {"index back to the start", "%s %s %0:s %s", {"a", "b"}, "a b a b"},
        {"index with width and justification", "%0:-4d|%0:4d", {7}, "7   |   7"},
        {"index with number type", "%1:d (%0:s)", {"txt", 5}, "5 (txt)"},
        {"width from the arguments", "%*d|", {5, 42}, "   42|"},
        {"precision from the arguments", "%.*f", {3, 3.14159}, "3.142"},
        {"negative star width justifies left", "%*d|", {-4, 1}, "1   |"},
        {"two-digit index", "%10:s", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Fmt(c.format, c.args), c.expected);
    }
}

TEST(Format, FloatingPoint) {
    // 0.25 and -2.5 are exact in binary and therefore true ties; rounding half to even would give
    // 0.2 and -2 instead. The precision of %e counts significant digits, not decimals: .3 gives
    // -1.23E-004.
    const Case cases[] = {
        {"two decimals by default", "%f", {3.14159}, "3.14"},
        {"given decimals", "%.3f", {2.0}, "2.000"},
        {"integer accepted", "%f", {1}, "1.00"},
        {"half rounds away from zero", "%.1f", {0.25}, "0.3"},
        {"negative half rounds away from zero", "%.0f", {-2.5}, "-3"},
        {"carry into a new digit", "%.2f", {9.999}, "10.00"},
        {"small negative rounds to plain zero", "%.2f", {-0.001}, "0.00"},
        {"width around a fixed number", "%8.2f|", {-3.14159}, "   -3.14|"},
        {"decimal point is a dot", "%.1f", {1234.5}, "1234.5"},
        {"number with thousands", "%n", {1234567.891}, "1,234,567.89"},
        {"number below a thousand", "%.0n", {999.0}, "999"},
        {"scientific", "%e", {1234.5}, "1.23450000000000E+003"},
        {"scientific with precision", "%.3e", {-0.00012345}, "-1.23E-004"},
        {"general fraction", "%g", {0.5}, "0.5"},
        {"general whole number", "%g", {1000.0}, "1000"},
        {"general large value", "%g", {1e20}, "1E+20"},
        {"general tiny value", "%g", {0.00001234}, "1.234E-05"},
        {"general zero", "%g", {0.0}, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Fmt(c.format, c.args), c.expected);
    }
}

TEST(Format, MisfitsRaiseTheConvertError) {
    // The expected text stays empty because this loop does not read it. Nothing is converted to
    // fit: 1.5 is not cut to 1, and the string "5" is not taken as a star width. With two
    // arguments the valid indexes are 0 and 1, so %2:s is out of range.
    const Case cases[] = {
        {"string for a number", "%d", {"abc"}, ""},
        {"number for a string", "%s", {1}, ""},
        {"float for an integer", "%d", {1.5}, ""},
        {"string for a float", "%f", {"x"}, ""},
        {"missing argument", "%s %s", {"a"}, ""},
        {"no arguments at all", "%d", {}, ""},
        {"index beyond the arguments", "%2:s", {"a", "b"}, ""},
        {"unknown type", "%z", {1}, ""},
        {"percent at the end", "abc%", {}, ""},
        {"width without a type", "%5", {1}, ""},
        {"star given a string", "%*d", {"5", 1}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Fmt(c.format, c.args);
            // Reached only if Fmt returns; the failure is recorded and the loop goes on with the
            // next row.
            ADD_FAILURE() << "no error raised";
        } catch (const platform::EConvertError& e) {
            // The message quotes the format string whole, not just the placeholder that failed, so
            // "%s %s" with one argument names both.
            EXPECT_EQ(e.Message(), std::string("Format '") + c.format + "' invalid or incompatible with argument");
        }
    }
}

TEST(Format, InitializerListForm) {
    EXPECT_EQ(Format("%0:s=%1:d", {std::string("key"), 10u}), "key=10");
    // Each literal has a different integer type, so this also checks that FormatArg can be built
    // from long and both wider unsigned types without a cast.
    EXPECT_EQ(Format("%d %d %d", {1L, 2UL, 3ULL}), "1 2 3");
    EXPECT_THROW(Format("%s", {}), platform::EConvertError);
}
