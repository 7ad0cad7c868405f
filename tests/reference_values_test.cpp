// Results computed in closed form to their last digit: every row of the table of exact values
// (tools/solve_roots.py --values, mpmath on the decimals as keyed) is keyed and its X or Y held
// to one unit of its tenth digit, and away from a tie to the ten digits of the exact value. The
// table covers n, PV, PMT and FV at tiny, ordinary and huge rates and periods and where the terms
// cancel, NPV, N(z) and its upper tail from -37 to 37, the quantile z and bond prices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/calc_state.h"
#include "tests/digit_table.h"
#include "tests/engine_fixture.h"

namespace {

struct ValueCase {
    std::string kind;   // TVM n, TVM PV, ..., NPV, N(z), z, PRICE
    std::string keys;   // from a fresh calculator
    std::string reg;    // X or Y
    std::string exact;  // the exact value, 30 digits
    std::string ten;    // rounded to ten digits as %.9e, or "-" near a tie
    std::string note;
};

std::vector<ValueCase> ReadValueTable() {
    std::vector<ValueCase> cases;
    for (const std::vector<std::string>& row : ReadDigitTable("reference_values.tsv", 6))
        cases.push_back({row[0], row[1], row[2], row[3], row[4], row[5]});
    return cases;
}

TEST(ReferenceValues, EveryResultToItsTenthDigit) {
    const std::vector<ValueCase> cases = ReadValueTable();
    ASSERT_GT(cases.size(), 50u) << "no table of values";
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.kind + " " + c.note + ": " + c.keys + " -> " + c.reg);
        Keys(c.keys);
        ASSERT_NE(calc.entryState, ErrorShown) << Display();
        const double got = c.reg == "X" ? calc.X : calc.Y;
        const double exact = std::stod(c.exact);
        EXPECT_LE(std::fabs(got - exact), exact == 0 ? 0 : TenthDigitUnit(exact))
            << "got " << TenDigits(got) << ", exact " << c.exact;
        if (c.ten != "-") {
            EXPECT_EQ(TenDigits(got), c.ten) << "exact " << c.exact;
        }
    }
}

}  // namespace
