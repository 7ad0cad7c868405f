// Bonds: the coupon schedule around the settlement date, the date rules, PRICE and YTM through
// the keys, and YTM's return to PRICE's yield with one and with several coupons left.
#include <gtest/gtest.h>

#include <string>

#include "engine/calc_state.h"
#include "finance/bonds.h"
#include "tests/engine_fixture.h"

namespace {

TEST(BondSchedules, PeriodAroundTheSettlement) {
    BondPeriods s = BondSchedule({28, 4, 2004}, {4, 6, 2018});
    EXPECT_EQ(s.E, 183);
    EXPECT_EQ(s.A, 146);
    EXPECT_EQ(s.DSC, 37);
    EXPECT_EQ(s.N, 29);
    // Settlement on a coupon date: no accrued days.
    s = BondSchedule({4, 12, 2004}, {4, 6, 2018});
    EXPECT_EQ(s.A, 0);
    EXPECT_EQ(s.N, 27);
    // Only the maturity coupon left.
    s = BondSchedule({1, 6, 2004}, {15, 11, 2004});
    EXPECT_LE(s.DSM, s.DSC);
    EXPECT_EQ(s.N, 1);
}

TEST(BondSchedules, DatesValid) {
    struct Case {
        CalendarDate settlement, maturity;
        bool valid;
    } cases[] = {
        {{1, 1, 2004}, {31, 3, 2010}, false},
        {{1, 1, 2004}, {30, 8, 2010}, false},
        {{1, 1, 2004}, {29, 8, 2005}, false},
        {{1, 1, 2004}, {29, 8, 2008}, true},
        {{1, 1, 2004}, {1, 1, 2004}, false},
        {{2, 1, 2004}, {1, 1, 2004}, false},
        {{1, 1, 1901}, {30, 12, 2099}, true},
        {{1, 1, 2004}, {31, 12, 2010}, false},  // no 31 June six months before
        {{1, 1, 2004}, {31, 1, 2010}, true},    // 31 July is there
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BondDatesValid(c.settlement, c.maturity), c.valid)
            << c.maturity.day << "." << c.maturity.month << "." << c.maturity.year;
    }
}

class BondKeys : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMachine();
        FreshCalculator();
    }
};

TEST_F(BondKeys, PriceAndYieldOfTheExample) {
    PressKeys("6.75 PMT 4.75 i 4.282004 ENTER 6.042018 f y^x");
    EXPECT_EQ(calc.X, RoundTo10Digits(120.3795648));
    EXPECT_EQ(calc.PV, RoundTo10Digits(120.3795648));
    EXPECT_EQ(calc.Y, RoundTo10Digits(2.692622951));
    EXPECT_EQ(calc.Z, RoundTo10Digits(6.042018));
    PressKeys("0 i 4.282004 ENTER 6.042018 f 1/x");
    EXPECT_EQ(Display(), "4.75");
    EXPECT_NEAR(calc.i, 4.75, 1e-6);
    EXPECT_EQ(calc.X, calc.i);
}

// YTM must invert PRICE whether one coupon or several are left. With two coupons left the
// days to maturity are fewer than a coupon period, yet the one-coupon closed form does not
// apply there.
TEST_F(BondKeys, YieldInvertsPrice) {
    const char* cases[][3] = {
        // settlement   maturity     coupon
        {"8.312005", "3.012006", "6"},     // two coupons left, fewer than E days
        {"6.012004", "11.152004", "5"},    // only the maturity coupon left
        {"4.282004", "6.042018", "6.75"},  // many coupons
        {"1.152003", "7.152003", "0"},     // zero coupon, settlement on a coupon date
    };
    for (const auto& c : cases) {
        ResetMachine();
        FreshCalculator();
        PressKeys(std::string(c[2]) + " PMT 5 i " + c[0] + " ENTER " + c[1] + " f y^x");
        double price = calc.PV;
        PressKeys(std::string("0 i ") + c[0] + " ENTER " + c[1] + " f 1/x");
        EXPECT_NEAR(calc.i, 5, 1e-6) << c[0] << " " << c[1] << " price " << price;
    }
}

TEST_F(BondKeys, PriceOfTheFaultExample) {
    PressKeys("6 PMT 5 i 8.312005 ENTER 3.012006 f y^x");
    EXPECT_EQ(calc.PV, RoundTo10Digits(100.4902222));
}

TEST_F(BondKeys, WidestDatesAreAccepted) {
    PressKeys("5 PMT 5 i 1.011901 ENTER 12.302099 f y^x");
    EXPECT_NE(Display().rfind("Error", 0), 0u) << Display();
}

}  // namespace
