// Depreciation through the keys: year-by-year schedules of the three methods with the display
// setting as part of the input, the stack the results leave, and the "Error 5" cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display.h"
#include "keys.h"
#include "platform/system.h"

namespace {

struct Year {
    int year;
    double dep;
    double rdv;
};

// Keys the registers and the display setting, then each year in turn followed by the method's
// keys, and checks the depreciation in X, the remaining depreciable value in Y, the year in Z.
void RunSchedule(const char* setup, const char* method, const std::vector<Year>& years) {
    FreshCalculator();
    PressKeys(setup);
    for (const Year& row : years) {
        SCOPED_TRACE(std::string(setup) + " | " + std::to_string(row.year) + " " + method);
        PressKeys(std::to_string(row.year) + " " + method);
        EXPECT_DOUBLE_EQ(calc.X, row.dep);
        EXPECT_DOUBLE_EQ(calc.Y, row.rdv);
        EXPECT_DOUBLE_EQ(calc.Z, row.year);
    }
}

constexpr const char* FIVE_YEARS = "50000 PV 8000 FV 5 n";  // FIX 2, the default

// clang-format off
TEST(DepreciationKeys, StraightLine) {
    RunSchedule(FIVE_YEARS, "f %T", {
        // year  dep        rdv
        {1,      8400,      33600},
        {2,      8400,      25200},
        {3,      8400,      16800},
        {4,      8400,      8400},
        {5,      8400,      0},
        {6,      0,         0},
    });
}

TEST(DepreciationKeys, StraightLineBalancesAnAmountShownRoundedUp) {
    // 666.666... shows as 666.67: one year in between takes a unit less.
    RunSchedule("2000 PV 0 FV 3 n", "f %T", {
        // year  dep        rdv
        {1,      666.67,    1333.33},
        {2,      666.66,    666.67},
        {3,      666.67,    0},
        {4,      0,         0},
    });
    RunSchedule("2000 PV 0 FV 3 n f 4", "f %T", {
        {1,      666.6667,  1333.3333},
        {2,      666.6666,  666.6667},
        {3,      666.6667,  0},
    });
}

TEST(DepreciationKeys, StraightLineBalancesAnAmountShownRoundedDown) {
    // 333.333... shows as 333.33: one year in between takes a unit more, so that the life
    // adds up to the whole amount.
    RunSchedule("1000 PV 0 FV 3 n", "f %T", {
        // year  dep        rdv
        {1,      333.33,    666.67},
        {2,      333.34,    333.33},
        {3,      333.33,    0},
        {4,      0,         0},
    });
    RunSchedule("1000 PV 0 FV 3 n f 0", "f %T", {
        {1,      333,       667},
        {2,      334,       333},
        {3,      333,       0},
    });
}

TEST(DepreciationKeys, StraightLineOverAFractionalLife) {
    // The partial last year takes only what is left.
    RunSchedule("1000 PV 0 FV 2.5 n", "f %T", {
        // year  dep        rdv
        {1,      400,       600},
        {2,      400,       200},
        {3,      200,       0},
        {4,      0,         0},
    });
}
// clang-format on

TEST(DepreciationKeys, StraightLineWholeLivesAddUp) {
    // Over a whole life the shown amounts must add up to the depreciable amount, whichever way
    // the display rounds the yearly amount.
    struct Life {
        const char* setup;
        int years;
    };
    // clang-format off
    const Life lives[] = {
        // registers and display         years
        {"1000 PV 0 FV 3 n",             3},
        {"2000 PV 0 FV 3 n",             3},
        {"100 PV 0 FV 7 n",              7},
        {"1000 PV 1 FV 6 n",             6},
        {"10 PV 0 FV 9 n f 1",           9},
        {"500 PV 0 FV 11 n f 3",         11},
    };
    // clang-format on
    for (const Life& life : lives) {
        SCOPED_TRACE(life.setup);
        FreshCalculator();
        PressKeys(life.setup);
        PressKeys(std::to_string(life.years) + " f %T");
        EXPECT_DOUBLE_EQ(calc.Y, 0);
        double total = 0;
        for (int year = 1; year <= life.years; ++year) {
            PressKeys(std::to_string(year) + " f %T");
            std::lock_guard<std::recursive_mutex> guard(CalcLock());
            EXPECT_DOUBLE_EQ(calc.X, RoundToDisplay(calc.X)) << "year " << year;  // as shown
            total += calc.X;
        }
        EXPECT_NEAR(total, calc.PV - calc.FV, 1e-9);
    }
}

// clang-format off
TEST(DepreciationKeys, SumOfTheYearsDigits) {
    RunSchedule(FIVE_YEARS, "f D%", {
        // year  dep        rdv
        {1,      14000,     28000},
        {2,      11200,     16800},
        {3,      8400,      8400},
        {4,      5600,      2800},
        {5,      2800,      0},
        {6,      0,         0},
    });
    // 1000 × 3/6, 2/6 and 1/6, shown with two decimals.
    RunSchedule("1000 PV 0 FV 3 n", "f D%", {
        {1,      500,       500},
        {2,      333.33,    166.67},
        {3,      166.67,    0},
    });
}

TEST(DepreciationKeys, SumOfTheYearsDigitsOverAFractionalLife) {
    // The digits 3.5, 2.5, 1.5 and 0.5 add up to 8.
    RunSchedule("1000 PV 0 FV 3.5 n", "f D%", {
        // year  dep        rdv
        {1,      437.5,     562.5},
        {2,      312.5,     250},
        {3,      187.5,     62.5},
        {4,      62.5,      0},
        {5,      0,         0},
    });
}

TEST(DepreciationKeys, DecliningBalance) {
    // The balance falls below salvage in year 4: rdv and the last year turn negative.
    RunSchedule("50000 PV 8000 FV 5 n 200 i", "f %", {
        // year  dep        rdv
        {1,      20000,     22000},
        {2,      12000,     10000},
        {3,      7200,      2800},
        {4,      4320,      -1520},
        {5,      -1520,     0},
        {6,      0,         0},
    });
    // 150 % over 4 years: book value 1000 × 0.625^j, shown with two decimals.
    RunSchedule("1000 PV 100 FV 4 n 150 i", "f %", {
        {1,      375,       525},
        {2,      234.38,    290.63},
        {3,      146.48,    144.14},
        {4,      144.14,    0},
    });
}

TEST(DepreciationKeys, DecliningBalanceOverAFractionalLife) {
    // The partial year takes the book value above salvage.
    RunSchedule("1000 PV 0 FV 2.5 n 200 i", "f %", {
        // year  dep        rdv
        {1,      800,       200},
        {2,      160,       40},
        {3,      40,        0},
        {4,      0,         0},
    });
}
// clang-format on

TEST(DepreciationKeys, ResultsReplaceTheStackButNotLastX) {
    for (const char* method : {"f %T", "f D%", "f %"}) {
        SCOPED_TRACE(method);
        FreshCalculator();
        PressKeys("50000 PV 8000 FV 5 n 200 i 4 g 3 11 ENTER 22 ENTER 33 ENTER 2");
        CalcNumber lastX = calc.LSTx;
        ASSERT_DOUBLE_EQ(lastX, 4);  // left by n!
        PressKeys(method);
        EXPECT_DOUBLE_EQ(calc.T, 33);
        EXPECT_DOUBLE_EQ(calc.Z, 2);
        EXPECT_DOUBLE_EQ(calc.LSTx, lastX);
        EXPECT_DOUBLE_EQ(calc.n, 5);
        EXPECT_DOUBLE_EQ(calc.i, 200);
        EXPECT_DOUBLE_EQ(calc.PV, 50000);
        EXPECT_DOUBLE_EQ(calc.FV, 8000);
    }
}

TEST(DepreciationKeys, ResultsAreShownInTheCurrentFormat) {
    FreshCalculator();
    PressKeys("2000 PV 0 FV 3 n 2 f %T");
    EXPECT_EQ(Display(), "666.66");
}

TEST(DepreciationKeys, InvalidLifeOrYearShowsError5AndChangesNothing) {
    struct ErrorCase {
        const char* setup;
        const char* year;
    };
    // clang-format off
    const ErrorCase cases[] = {
        // registers                          year
        {"50000 PV 8000 FV 5 n 200 i",        "2.5"},    // not a whole year
        {"50000 PV 8000 FV 5 n 200 i",        "0"},
        {"50000 PV 8000 FV 5 n 200 i",        "1 CHS"},
        {"50000 PV 8000 FV 0 n 200 i",        "1"},      // no life
        {"50000 PV 8000 FV 5 CHS n 200 i",    "1"},
        {"50000 PV 8000 FV 1 EEX 11 n 200 i", "1"},      // life above 10000000000
    };
    // clang-format on
    for (const char* method : {"f %T", "f D%", "f %"}) {
        for (const ErrorCase& row : cases) {
            SCOPED_TRACE(std::string(row.setup) + " | " + row.year + " " + method);
            FreshCalculator();
            PressKeys(std::string(row.setup) + " 7 ENTER " + row.year + " ENTER");
            CalcNumber before[] = {calc.X,    calc.Y, calc.Z,  calc.T,
                                   calc.LSTx, calc.n, calc.PV, calc.FV};
            PressKeys(method);
            EXPECT_EQ(Display(), "Error 5");
            CalcNumber after[] = {calc.X,    calc.Y, calc.Z,  calc.T,
                                  calc.LSTx, calc.n, calc.PV, calc.FV};
            for (int k = 0; k < 8; ++k) EXPECT_EQ(after[k], before[k]) << k;
        }
    }
}

TEST(DepreciationKeys, LongestLifeIsAccepted) {
    FreshCalculator();
    PressKeys("1 EEX 10 n 1 EEX 10 PV 0 FV 1 f D%");
    EXPECT_NE(Display(), "Error 5");
    EXPECT_DOUBLE_EQ(calc.X, 2);  // 1e10 × 1e10 / (1e10 × (1e10 + 1) / 2)
}

}  // namespace
