/*
 * Checks the conversion between calendar dates and day counts in both directions. A table of known
 * dates pins absolute values, and a sweep through consecutive days checks that each date follows
 * from the one before. The sweep works out month lengths itself, so it doesn't depend on the code
 * under test for them.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/win/CivilDate.h"

using platform::win::CivilFromDays;
using platform::win::DaysFromCivil;

namespace {

// Day counts from 1970-01-01, taken from an independent calendar.
struct Case {
    const char* name;
    int year, month, day;
    // Signed, as dates before the epoch have negative counts.
    int64_t days;
};
// Neighbouring rows show the leap rule: 28 February to 1 March is one day in 1900 (-25509 to
// -25508) but two in 2000 (11015 to 11017).
const Case kCases[] = {
    {.name = "epoch", .year = 1970, .month = 1, .day = 1, .days = 0},
    {.name = "day before the epoch", .year = 1969, .month = 12, .day = 31, .days = -1},
    {.name = "serial date zero", .year = 1899, .month = 12, .day = 30, .days = -25569},
    {.name = "1900 is no leap year: 28 Feb", .year = 1900, .month = 2, .day = 28, .days = -25509},
    {.name = "1900 is no leap year: 1 Mar follows", .year = 1900, .month = 3, .day = 1, .days = -25508},
    {.name = "2000 is a leap year: 28 Feb", .year = 2000, .month = 2, .day = 28, .days = 11015},
    {.name = "2000 is a leap year: 29 Feb", .year = 2000, .month = 2, .day = 29, .days = 11016},
    {.name = "2000 is a leap year: 1 Mar", .year = 2000, .month = 3, .day = 1, .days = 11017},
    {.name = "end of 2023", .year = 2023, .month = 12, .day = 31, .days = 19722},
    {.name = "2024 leap day", .year = 2024, .month = 2, .day = 29, .days = 19782},
    {.name = "after the 2024 leap day", .year = 2024, .month = 3, .day = 1, .days = 19783},
    {.name = "2100 is no leap year: 28 Feb", .year = 2100, .month = 2, .day = 28, .days = 47540},
    {.name = "2100 is no leap year: 1 Mar follows", .year = 2100, .month = 3, .day = 1, .days = 47541},
    {.name = "file-time origin", .year = 1601, .month = 1, .day = 1, .days = -134774},
    {.name = "first day of year 1", .year = 1, .month = 1, .day = 1, .days = -719162},
    {.name = "last day of year 9999", .year = 9999, .month = 12, .day = 31, .days = 2932896},
};

}  // namespace

TEST(CivilDate, DaysFromDateAndBack) {
    for (const Case& c : kCases) {
        // Names the table row in any failure below.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DaysFromCivil(c.year, c.month, c.day), c.days);
        int year = 0, month = 0, day = 0;
        CivilFromDays(c.days, year, month, day);
        EXPECT_EQ(year, c.year);
        EXPECT_EQ(month, c.month);
        EXPECT_EQ(day, c.day);
    }
}

// Every day of four centuries around the epoch follows the one before: the day
// count grows by one and the date moves to the next day of its month, or to the
// first day of the next month or year.
TEST(CivilDate, ConsecutiveDaysAroundTheEpoch) {
    // The range holds the century years 1800, 1900, 2100 and 2200, which are not leap years, and
    // 2000, which is.
    const int64_t first = DaysFromCivil(1800, 1, 1), last = DaysFromCivil(2200, 12, 31);
    int year = 0, month = 0, day = 0;
    CivilFromDays(first, year, month, day);
    // The loop compares only neighbouring days, so its starting date has to be right.
    ASSERT_EQ(year, 1800);
    ASSERT_EQ(month, 1);
    ASSERT_EQ(day, 1);
    int errors = 0;
    // Stops after five failures, so that a systematic error doesn't flood the output.
    for (int64_t n = first + 1; n <= last && errors < 5; ++n) {
        int y = 0, m = 0, d = 0;
        CivilFromDays(n, y, m, d);
        // Judged for the previous day's year and month, since that month's length decides what
        // comes next. 1900 divides by 100 but not by 400, so its February has 28 days.
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        const int monthLength = month == 2 ? (leap ? 29 : 28)
                                : (month == 4 || month == 6 || month == 9 || month == 11) ? 30
                                                                                           : 31;
        const bool nextDay = y == year && m == month && d == day + 1 && d <= monthLength;
        // For example, 1900-02-28 must lead to 03-01, while 2000-02-28 has to pass through the
        // 29th by the rule above.
        const bool nextMonth = y == year && m == month + 1 && d == 1 && day == monthLength;
        const bool nextYear = y == year + 1 && m == 1 && d == 1 && month == 12 && day == 31;
        if (!(nextDay || nextMonth || nextYear) || DaysFromCivil(y, m, d) != n) {
            ADD_FAILURE() << "day " << n << ": " << y << "-" << m << "-" << d << " after " << year << "-" << month << "-" << day;
            ++errors;
        }
        // Goes on from the date just returned, even a wrong one, so a single bad date can be
        // reported twice: on entering it and on leaving it.
        year = y, month = m, day = d;
    }
}
