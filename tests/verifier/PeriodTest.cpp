// Where a signing period lies against a validity interval, with the clock
// tolerance ExtraCountHours.
#include "verifier/VerifierTestUtil.h"

using verifiertest::Sandbox;

namespace {

// Both intervals are closed, so one shared point is enough: 10..20 against 5..10 overlaps at 10,
// while 5..9.9 misses. The rows cover containment in both directions, because a test that only
// asked whether an end of the period falls inside the interval would miss the period 5..25.
TEST(PeriodsOverlap, ClosedIntervals) {
    struct Case {
        const char* name;
        double low, high, start, end;
        bool overlap;
    } cases[] = {
        {"period inside", 10, 20, 12, 13, true},
        {"interval inside", 12, 13, 10, 20, true},
        {"touching at low", 10, 20, 5, 10, true},
        {"touching at high", 10, 20, 20, 25, true},
        {"before", 10, 20, 5, 9.9, false},
        {"after", 10, 20, 20.1, 25, false},
        {"single moment on low", 10, 10, 10, 10, true},
        {"period holds both ends", 10, 20, 5, 25, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CQRBCryptManager3Doc::PeriodsOverlap(c.low, c.high, c.start, c.end), c.overlap);
    }
}

class CheckPeriod : public Sandbox {};

// The tolerance widens the interval outwards. With 12 hours, a period ending at 999.5 still counts
// as near the start 1000, one ending at 999.25 is out, and one beginning at 1000.25 is plainly in
// although it lies within half a day of the boundary.
TEST_F(CheckPeriod, ToleranceTable) {
    const double from = 1000, to = 2000;
    // These are the literal codes CheckPeriod returns; the test of the open start below compares
    // with the bare numbers.
    enum { in = 0, out = 1, nearStart = 2, nearEnd = 3 };
    // 12 hours are half a day: every boundary below is exact in binary.
    struct Case {
        const char* name;
        int hours;  // ExtraCountHours
        double start, end;
        int position;
    } cases[] = {
        {"well inside", 12, 1500, 1501, in},
        {"single moment inside", 12, 1500, 1500, in},
        {"ends more than the tolerance before the start of validity", 12, 900, from - 0.75, out},
        {"ends exactly the tolerance before the start of validity", 12, 900, from - 0.5, nearStart},
        {"begins within the tolerance before the start of validity", 12, from - 0.25, from + 1, nearStart},
        {"holds the start of validity, tolerance 0", 0, from - 1, from + 1, nearStart},
        {"begins at the start of validity, tolerance 0", 0, from, from + 1, nearStart},
        {"begins just after the start of validity, tolerance 0", 0, from + 0.25, from + 1, in},
        {"begins just after the start of validity, with tolerance", 12, from + 0.25, from + 1, in},
        {"holds the end of validity, tolerance 0", 0, to - 1, to + 1, nearEnd},
        {"ends at the end of validity, tolerance 0", 0, to - 1, to, nearEnd},
        {"ends just before the end of validity, tolerance 0", 0, to - 1, to - 0.25, in},
        {"begins within the tolerance after the end of validity", 12, to + 0.25, to + 1, nearEnd},
        {"begins exactly the tolerance after the end of validity", 12, to + 0.5, to + 1, nearEnd},
        {"begins more than the tolerance after the end of validity", 12, to + 0.75, to + 1, out},
        {"covers the whole interval: the start decides first", 12, 0, 3000, nearStart},
        {"after the end, tolerance 0", 0, to + 0.25, to + 1, out},
        {"before the start, tolerance 0", 0, 900, from - 0.25, out},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One verifier serves all rows, so the tolerance is set again before each call and no row
        // inherits the previous one's.
        C()->ExtraCountHours = c.hours;
        EXPECT_EQ(V()->CheckPeriod(from, to, c.start, c.end), c.position);
    }
}

TEST_F(CheckPeriod, OpenStartAsRevocationListsUseIt) {
    // Lists and revocations compare with an interval that starts at 0.
    C()->ExtraCountHours = 11;
    // The start 0 lies far from every period here, so the near-start answer cannot come up. With
    // 11 hours, about 0.46 of a day, a period beginning one full day after 2000 is beyond the
    // tolerance and gives 1.
    const double published = 2000;
    EXPECT_EQ(V()->CheckPeriod(0, published, 1500, 1600), 0);             // period before the list
    EXPECT_EQ(V()->CheckPeriod(0, published, 1500, published), 3);        // reaches the list's date
    EXPECT_EQ(V()->CheckPeriod(0, published, published + 1, published + 2), 1);  // after it
}

}  // namespace
