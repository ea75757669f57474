// Day counts of dates in the Gregorian calendar (carried back before its
// introduction), for the conversions between calendar dates and serial values.
#pragma once

#include <cstdint>

namespace platform::win {

// Days from 1970-01-01 to the date (negative before it). Month 1..12, day 1..31.
int64_t DaysFromCivil(int64_t year, int month, int day);

// The date that lies the given number of days after 1970-01-01.
void CivilFromDays(int64_t days, int& year, int& month, int& day);

}  // namespace platform::win
