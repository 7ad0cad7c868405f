// Depreciation through the keys: year-by-year schedules of the three methods with the display
// setting as part of the input, the stack the results leave, and the "Error 5" cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "engine/display.h"
#include "machine/machine.h"
#include "tests/engine_fixture.h"

namespace {

// The inputs: life n, declining-balance factor i, cost PV, salvage FV, and the keys that set
// the display (empty for the default FIX 2).
struct Asset {
    double n, i, PV, FV;
    const char* display;
};

// The keys that type v: its digits, then EEX and the exponent for a large one, and CHS for a
// negative one.
std::string KeysFor(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", std::fabs(v));
    std::string digits = text;
    std::string keys = digits;
    if (size_t e = digits.find('e'); e != std::string::npos) {
        int exponent = std::atoi(digits.c_str() + e + 1);
        keys = digits.substr(0, e) + " EEX " + std::to_string(std::abs(exponent)) +
               (exponent < 0 ? " CHS" : "");
    }
    return keys + (v < 0 ? " CHS" : "");
}

// A calculator in its default state with the asset keyed into the financial registers, then
// the display setting.
void StartWith(const Asset& asset) {
    ResetMachine();
    FreshCalculator();
    PressKeys(KeysFor(asset.n) + " n " + KeysFor(asset.i) + " i " + KeysFor(asset.PV) + " PV " +
              KeysFor(asset.FV) + " FV " + asset.display);
}

std::string Describe(const Asset& asset) {
    return "n " + std::to_string(asset.n) + " i " + std::to_string(asset.i) + " PV " +
           std::to_string(asset.PV) + " FV " + std::to_string(asset.FV) + " " + asset.display;
}

struct Year {
    int year;
    double dep;
    double rdv;
};

// Keys each year in turn followed by the method's keys, and checks the depreciation in X, the
// remaining depreciable value in Y and the year in Z.
void RunSchedule(const Asset& asset, const char* method, const std::vector<Year>& years) {
    StartWith(asset);
    for (const Year& row : years) {
        SCOPED_TRACE(Describe(asset) + " | " + std::to_string(row.year) + " " + method);
        PressKeys(std::to_string(row.year) + " " + method);
        EXPECT_DOUBLE_EQ(calc.X, row.dep);
        EXPECT_DOUBLE_EQ(calc.Y, row.rdv);
        EXPECT_DOUBLE_EQ(calc.Z, row.year);
    }
}

constexpr Asset FIVE_YEARS = {5, 200, 50000, 8000, ""};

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
    RunSchedule({3, 0, 2000, 0, ""}, "f %T", {
        // year  dep        rdv
        {1,      666.67,    1333.33},
        {2,      666.66,    666.67},
        {3,      666.67,    0},
        {4,      0,         0},
    });
    RunSchedule({3, 0, 2000, 0, "f 4"}, "f %T", {
        {1,      666.6667,  1333.3333},
        {2,      666.6666,  666.6667},
        {3,      666.6667,  0},
    });
}

TEST(DepreciationKeys, StraightLineBalancesAnAmountShownRoundedDown) {
    // 333.333... shows as 333.33: one year in between takes a unit more, so that the life
    // adds up to the whole amount.
    RunSchedule({3, 0, 1000, 0, ""}, "f %T", {
        // year  dep        rdv
        {1,      333.33,    666.67},
        {2,      333.34,    333.33},
        {3,      333.33,    0},
        {4,      0,         0},
    });
    RunSchedule({3, 0, 1000, 0, "f 0"}, "f %T", {
        {1,      333,       667},
        {2,      334,       333},
        {3,      333,       0},
    });
}

TEST(DepreciationKeys, StraightLineOverAFractionalLife) {
    // The partial last year takes only what is left.
    RunSchedule({2.5, 0, 1000, 0, ""}, "f %T", {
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
    // clang-format off
    const Asset lives[] = {
        // n    i   PV      FV  display
        {3,     0,  1000,   0,  ""},
        {3,     0,  2000,   0,  ""},
        {7,     0,  100,    0,  ""},
        {6,     0,  1000,   1,  ""},
        {9,     0,  10,     0,  "f 1"},
        {11,    0,  500,    0,  "f 3"},
    };
    // clang-format on
    for (const Asset& life : lives) {
        SCOPED_TRACE(Describe(life));
        StartWith(life);
        int years = static_cast<int>(life.n);
        PressKeys(std::to_string(years) + " f %T");
        EXPECT_DOUBLE_EQ(calc.Y, 0);
        double total = 0;
        for (int year = 1; year <= years; ++year) {
            PressKeys(std::to_string(year) + " f %T");
            MachineAccess access;
            EXPECT_DOUBLE_EQ(calc.X, RoundToDisplay(calc.X)) << "year " << year;  // as shown
            total += calc.X;
        }
        EXPECT_NEAR(total, life.PV - life.FV, 1e-9);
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
    RunSchedule({3, 0, 1000, 0, ""}, "f D%", {
        {1,      500,       500},
        {2,      333.33,    166.67},
        {3,      166.67,    0},
    });
}

TEST(DepreciationKeys, SumOfTheYearsDigitsOverAFractionalLife) {
    // The digits 3.5, 2.5, 1.5 and 0.5 add up to 8.
    RunSchedule({3.5, 0, 1000, 0, ""}, "f D%", {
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
    RunSchedule(FIVE_YEARS, "f %", {
        // year  dep        rdv
        {1,      20000,     22000},
        {2,      12000,     10000},
        {3,      7200,      2800},
        {4,      4320,      -1520},
        {5,      -1520,     0},
        {6,      0,         0},
    });
    // 150 % over 4 years: book value 1000 × 0.625^j; the halves round up.
    RunSchedule({4, 150, 1000, 100, ""}, "f %", {
        {1,      375,       525},
        {2,      234.38,    290.63},
        {3,      146.48,    144.14},
        {4,      144.14,    0},
    });
}

TEST(DepreciationKeys, DecliningBalanceOverAFractionalLife) {
    // The partial year takes the book value above salvage.
    RunSchedule({2.5, 200, 1000, 0, ""}, "f %", {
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
        StartWith(FIVE_YEARS);
        PressKeys("4 g 3 11 ENTER 22 ENTER 33 ENTER 2");
        ASSERT_DOUBLE_EQ(calc.LSTx, 4);  // left by n!
        PressKeys(method);
        EXPECT_DOUBLE_EQ(calc.T, 33);
        EXPECT_DOUBLE_EQ(calc.Z, 2);
        EXPECT_DOUBLE_EQ(calc.LSTx, 4);
        EXPECT_DOUBLE_EQ(calc.n, 5);
        EXPECT_DOUBLE_EQ(calc.i, 200);
        EXPECT_DOUBLE_EQ(calc.PV, 50000);
        EXPECT_DOUBLE_EQ(calc.FV, 8000);
    }
}

TEST(DepreciationKeys, ResultsAreShownInTheCurrentFormat) {
    StartWith({3, 0, 2000, 0, ""});
    PressKeys("2 f %T");
    EXPECT_EQ(Display(), "666.66");
    StartWith({3, 0, 2000, 0, "f 4"});
    PressKeys("2 f %T");
    EXPECT_EQ(Display(), "666.6666");
}

TEST(DepreciationKeys, InvalidLifeOrYearShowsError5AndChangesNothing) {
    struct ErrorCase {
        Asset asset;
        const char* year;
    };
    // clang-format off
    const ErrorCase cases[] = {
        // n       i    PV     FV         year
        {{5,       200, 50000, 8000, ""}, "2.5"},    // not a whole year
        {{5,       200, 50000, 8000, ""}, "0"},
        {{5,       200, 50000, 8000, ""}, "1 CHS"},
        {{0,       200, 50000, 8000, ""}, "1"},      // no life
        {{-5,      200, 50000, 8000, ""}, "1"},
        {{1.1e10,  200, 50000, 8000, ""}, "1"},      // life above 10000000000
    };
    // clang-format on
    for (const char* method : {"f %T", "f D%", "f %"}) {
        for (const ErrorCase& row : cases) {
            SCOPED_TRACE(Describe(row.asset) + " | " + row.year + " " + method);
            StartWith(row.asset);
            PressKeys(std::string("7 ENTER ") + row.year + " ENTER");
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
    StartWith({1e10, 0, 1e10, 0, ""});
    PressKeys("1 f D%");
    EXPECT_NE(Display(), "Error 5");
    EXPECT_DOUBLE_EQ(calc.X, 2);  // 1e10 × 1e10 / (1e10 × (1e10 + 1) / 2), rounded
}

}  // namespace
