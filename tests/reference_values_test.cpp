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
    std::ifstream in(std::string(VELLORAN_TEST_DATA) + "/reference_values.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream row(line);
        std::string field;
        while (std::getline(row, field, '\t')) fields.push_back(field);
        if (fields.size() != 6) {
            ADD_FAILURE() << "malformed row: " << line;
            continue;
        }
        cases.push_back({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]});
    }
    return cases;
}

double TenthDigitUnit(double v) { return std::pow(10.0, std::floor(std::log10(std::fabs(v))) - 9); }

std::string TenDigits(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9e", v == 0 ? 0.0 : v);
    return text;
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
