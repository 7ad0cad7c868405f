// Calendar: decoding dates in both formats, day numbers and their inverse over the whole valid
// range, the day of the week, the two day counts, and the DATE and day-difference keys.
#include "finance/calendar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/calc_state.h"
#include "tests/engine_fixture.h"

namespace {

// The expected number goes up by one per accepted date, so a gap, a repeat or a wrong month length
// makes the next comparison fail. The checks are ASSERTs because one slip would make the dates
// after it fail too.
TEST(CalendarDates, EveryValidDateRoundTripsWithItsIsoWeekday) {
    namespace chr = std::chrono;
    int expected = DayNumber(1, 1, 1901);
    EXPECT_EQ(expected, 693961);
    for (int y = 1901; y <= 2099; y++) {
        for (int m = 1; m <= 12; m++) {
            // IsValidDate alone ends each month: the first day it refuses stops the loop.
            for (int d = 1; IsValidDate(d, m, y); d++) {
                ASSERT_EQ(DayNumber(d, m, y), expected) << d << "." << m << "." << y;
                CalendarDate back = DateFromDayNumber(expected);
                ASSERT_EQ(back.day, d);
                ASSERT_EQ(back.month, m);
                ASSERT_EQ(back.year, y);
                chr::year_month_day ymd{chr::year(y), chr::month(m), chr::day(d)};
                // ISO weekdays run from Monday as 1 to Sunday as 7, so a Sunday must give 7, not
                // 0.
                ASSERT_EQ(DayOfWeek(d, m, y),
                          static_cast<int>(chr::weekday(chr::sys_days(ymd)).iso_encoding()));
                // Both day counts give the same differences.
                ASSERT_EQ(ActualDayNumber(d, m, y) - ActualDayNumber(1, 1, 1901),
                          expected - 693961.0);
                expected++;
            }
        }
    }
    // The loop leaves the count one past the last date: 199 years of 365 days plus 49 leap days
    // make 72,684 dates, and 693961 + 72684 - 1 = 766644.
    EXPECT_EQ(expected - 1, 766644);  // 31 December 2099
}

TEST(CalendarDates, LeapYears) {
    EXPECT_TRUE(IsLeapYear(2000));
    // The century years 1900 and 2100 lie just outside the range walked above, so the rule that
    // they are not leap years is checked only here.
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(2100));
    EXPECT_TRUE(IsLeapYear(2004));
    EXPECT_FALSE(IsLeapYear(2003));
}

struct ParseCase {
    int mdy;
    // The same digits depend on mdy: 6.152003 is month 6, day 15 with 1, while 15.062003 is day
    // 15, month 6 with 0.
    double keyed;
    bool valid;
    int day, month, year;
};

TEST(CalendarDates, ParseDateInBothFormats) {
    // clang-format off
    const ParseCase cases[] = {
        // mdy  keyed       valid  day  mon  year
        {1,     6.152003,   true,  15,  6,   2003},
        {0,     15.062003,  true,  15,  6,   2003},
        {1,     2.292003,   false, 0,   0,   0},
        {1,     2.292004,   true,  29,  2,   2004},
        {1,     1.011901,   true,  1,   1,   1901},
        {1,     12.312099,  true,  31,  12,  2099},
        {1,     12.312100,  false, 0,   0,   0},
        {1,     6.152,      true,  15,  6,   2000},  // the missing digits read as zeros
        {1,     6.1519,     false, 0,   0,   0},     // year 1900
        {1,     1.01,       false, 0,   0,   0},     // outside the pre-check
        {1,     12.32,      false, 0,   0,   0},
        {1,     13.012003,  false, 0,   0,   0},
        {0,     31.122099,  true,  31,  12,  2099},
        {0,     31.13,      false, 0,   0,   0},
        {0,     0.012003,   false, 0,   0,   0},     // day 0
        {0,     31.042003,  false, 0,   0,   0},     // 31 April
    };
    // clang-format on
    for (const ParseCase& c : cases) {
        calc.mdyDates = c.mdy;
        CalendarDate date{};
        int status = ParseDate(c.keyed, date);
        EXPECT_EQ(status == StatusOk, c.valid) << c.keyed;
        // The fields are compared only after a successful parse; a valid date that was refused has
        // already failed the status check.
        if (c.valid && status == StatusOk) {
            EXPECT_EQ(date.day, c.day) << c.keyed;
            EXPECT_EQ(date.month, c.month) << c.keyed;
            EXPECT_EQ(date.year, c.year) << c.keyed;
        }
    }
    // The setting is global and this test has no fixture to reset it, so the 0 from the last row
    // would carry over into later tests in the same process.
    calc.mdyDates = 1;
}

TEST(CalendarDates, Days360RulesLookAtTheKeyedDays) {
    EXPECT_EQ(Days360({31, 3, 2003}, {31, 1, 2003}), 60);
    // The later date comes first. A 31 at the end counts as 30 only when the start day is 30 or
    // 31; from the 29th it stays 31, giving 2 * 30 + (31 - 29) = 62.
    EXPECT_EQ(Days360({31, 3, 2003}, {29, 1, 2003}), 62);
    EXPECT_EQ(Days360({31, 3, 2003}, {30, 1, 2003}), 60);
    EXPECT_EQ(Days360({1, 1, 2004}, {1, 1, 2003}), 360);
}

class CalendarKeys : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMachine();
        FreshCalculator();
    }
};

TEST_F(CalendarKeys, DateAddsDaysAndShowsTheWeekday) {
    PressKeys("6.152003 ENTER 30 g CHS");
    // X is compared exactly, so the literal must go through the same ten-digit rounding as the
    // calculator's numbers.
    EXPECT_EQ(calc.X, RoundTo10Digits(7.152003));
    // The last digit is the weekday: 15 July 2003 is a Tuesday, 2.
    EXPECT_EQ(Display(), "07,15,2003 2");
    PressKeys("g 4 15.062003 ENTER 30 g CHS");
    EXPECT_EQ(calc.X, RoundTo10Digits(15.072003));
    EXPECT_EQ(Display(), "15,07,2003 2");
}

TEST_F(CalendarKeys, DateTruncatesTheDaysTowardZero) {
    PressKeys("6.152003 ENTER 1.9 g CHS");
    EXPECT_EQ(calc.X, RoundTo10Digits(6.162003));
    // Rounding down would turn -1.9 into -2 and give 13 June; cutting the fraction gives 14 June.
    PressKeys("6.152003 ENTER 1.9 CHS g CHS");
    EXPECT_EQ(calc.X, RoundTo10Digits(6.142003));
}

TEST_F(CalendarKeys, DateDropsTheStackAndKeepsLastX) {
    PressKeys("7 ENTER 6.152003 ENTER 30 g CHS");
    EXPECT_EQ(calc.X, RoundTo10Digits(7.152003));
    // The 7 keyed first moves down from Z as the date and the day count are replaced by one
    // result.
    EXPECT_EQ(calc.Y, 7);
    EXPECT_EQ(calc.LSTx, 30);
}

TEST_F(CalendarKeys, DeltaDaysGivesActualAndThirty360) {
    struct Case {
        const char* keys;
        double actual, basis360;
    } cases[] = {
        {"1.312003 ENTER 3.312003 g EEX", 59, 60},
        {"1.292003 ENTER 3.312003 g EEX", 61, 62},
        {"1.302003 ENTER 3.312003 g EEX", 60, 60},
        {"3.312003 ENTER 1.312003 g EEX", -59, -60},
    };
    for (const Case& c : cases) {
        // The stack is not cleared between rows; each row keys both dates anew, the earlier
        // results merely lying above them in the stack.
        PressKeys(c.keys);
        EXPECT_EQ(calc.X, c.actual) << c.keys;
        EXPECT_EQ(calc.Y, c.basis360) << c.keys;
    }
}

TEST_F(CalendarKeys, FormatKeysChangeOnlyLaterDates) {
    PressKeys("6.152003 g 4");
    EXPECT_EQ(calc.mdyDates, 0);
    // The number is left as keyed, although 6.152003 read day first would mean month 15.
    EXPECT_EQ(calc.X, RoundTo10Digits(6.152003));
    PressKeys("g 5");
    EXPECT_EQ(calc.mdyDates, 1);
    EXPECT_EQ(calc.X, RoundTo10Digits(6.152003));
}

}  // namespace
