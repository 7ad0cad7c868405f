// The amortization schedule against the calculator's own AMORT: for a table of loans, every
// row equals what one more 1 f AMORT leaves in X, Y and PV, and making the schedule changes
// nothing of the machine. Then the groups, the errors and the CSV that batch mode prints.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/arithmetic.h"
#include "finance/schedule.h"
#include "store/state_file.h"
#include "tests/engine_fixture.h"
#include "tests/run_command.h"

namespace {

struct Loan {
    const char* name;
    const char* keys;  // the loan, with n its count of payments
    long payments;
};

// clang-format off
const Loan LOANS[] = {
    // name                      keys                                                           payments
    {"EndFix2",                  "f 2 0.5 i 100000 PV 599.55 CHS PMT 120 n",                    120},
    {"BeginFix2",                "g 7 f 2 0.5 i 100000 PV 599.55 CHS PMT 120 n",                120},
    {"MortgageSolvedPayment",    "f 2 30 g n 6.5 g i 300000 PV 0 FV PMT",                       360},
    {"Fix0WholeUnits",           "f 0 1.25 i 25000 PV 36 n 0 FV PMT",                            36},
    {"Fix9",                     "f 9 0.75 i 5000 PV 24 n 0 FV PMT",                             24},
    {"Fix4Begin",                "g 7 f 4 0.9 i 12345.67 PV 48 n 0 FV PMT",                      48},
    {"ZeroRate",                 "f 2 0 i 1200 PV 100 CHS PMT 12 n",                             12},
    {"BalloonFV",                "f 2 0.6 i 200000 PV 50000 CHS FV 60 n PMT",                    60},
    {"OddPeriodCountsWholePart", "f 2 1 i 1000 PV 10.5 n PMT 0 FV",                              10},
    {"SavingsPositivePayment",   "f 2 0.4 i 0 PV 250 PMT 24 n",                                  24},
    {"Sci",                      "f . 0.5 i 100000 PV 599.55 CHS PMT 12 n",                      12},
};
// clang-format on

class ScheduleAgainstAmort : public ::testing::TestWithParam<Loan> {};

TEST_P(ScheduleAgainstAmort, RowsEqualRepeatedAmort) {
    const Loan& loan = GetParam();
    Keys(loan.keys);
    const std::vector<uint8_t> before = StateImage();
    const Schedule schedule = MakeSchedule(ScheduleInputsOf(calc));
    ASSERT_EQ(schedule.error, "");
    EXPECT_EQ(StateImage(), before) << "the schedule changed the machine";
    ASSERT_EQ(static_cast<long>(schedule.rows.size()), loan.payments);

    const CalcNumber loanPV = calc.PV;
    PressKeys("0 n");
    for (const ScheduleRow& row : schedule.rows) {
        PressKeys("1 f n");
        SCOPED_TRACE("payment " + std::to_string(row.payment));
        ASSERT_EQ(row.interest, calc.X);
        ASSERT_EQ(row.principal, calc.Y);
        ASSERT_EQ(row.balance, calc.PV);
        ASSERT_EQ(row.payment, calc.n);
    }
    // The subtotals and totals are the rows' sums; the groups end on the rows' balances.
    CalcNumber interest = 0;
    for (const ScheduleRow& row : schedule.rows) interest = AddRounded(interest, row.interest);
    EXPECT_EQ(schedule.interest, interest);
    EXPECT_EQ(schedule.balance, calc.PV);
    ASSERT_FALSE(schedule.groups.empty());
    EXPECT_EQ(schedule.groups.back().balance, calc.PV);
    EXPECT_EQ(schedule.groups.front().first, 1);
    EXPECT_NE(loanPV, calc.PV);
}

INSTANTIATE_TEST_SUITE_P(Loans, ScheduleAgainstAmort, ::testing::ValuesIn(LOANS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Schedule, BalloonLeavesTheFutureValueOwed) {
    Keys("f 2 0.6 i 200000 PV 50000 CHS FV 60 n PMT");
    const Schedule schedule = MakeSchedule(ScheduleInputsOf(calc));
    // What is left after the last payment is the balloon, to within the rounding of the
    // payments to cents.
    EXPECT_NEAR(schedule.balance, 50000, 1.0);
    EXPECT_EQ(schedule.balloon, calc.FV);
    EXPECT_EQ(schedule.balloon, RoundTo10Digits(-50000));
}

TEST(Schedule, FirstYearMatchesTwelveAmort) {
    Keys("f 2 0.5 i 100000 PV 599.55 CHS PMT 360 n");
    const Schedule schedule = MakeSchedule(ScheduleInputsOf(calc), 12);
    ASSERT_EQ(schedule.groups.size(), 30u);
    EXPECT_EQ(schedule.groups[0].interest, RoundTo10Digits(-5966.60));
    EXPECT_EQ(schedule.groups[0].principal, RoundTo10Digits(-1228.00));
    EXPECT_EQ(schedule.groups[0].balance, RoundTo10Digits(98772.00));
    EXPECT_EQ(schedule.groups[29].last, 360);
}

TEST(Schedule, GroupsOfAnyCountWithAShortLastOne) {
    Keys("f 2 1 i 1000 PV 10 n 0 FV PMT");
    const Schedule schedule = MakeSchedule(ScheduleInputsOf(calc), 4);
    ASSERT_EQ(schedule.groups.size(), 3u);
    EXPECT_EQ(schedule.groups[2].first, 9);
    EXPECT_EQ(schedule.groups[2].last, 10);
    EXPECT_EQ(schedule.groups[2].interest,
              AddRounded(schedule.rows[8].interest, schedule.rows[9].interest));
}

TEST(Schedule, RefusesWhatAmortRefusesAndTooLongALoan) {
    struct Case {
        const char* keys;
        long group;
        const char* error;
    };
    const Case cases[] = {
        {"100 CHS i 1000 PV 10 n", 12, "the rate i must be above -100 %"},
        {"1 i 1000 PV 0.5 n", 12, "n must count at least one payment"},
        {"1 i 1000 PV 5 CHS n", 12, "n must count at least one payment"},
        {"1 i 1000 PV 100001 n", 12, "n counts more than 100000 payments"},
        {"1 i 1000 PV 12 n", 0, "a group must count from 1 to 100000 payments"},
    };
    for (const Case& c : cases) {
        Keys(c.keys);
        const Schedule schedule = MakeSchedule(ScheduleInputsOf(calc), c.group);
        EXPECT_EQ(schedule.error.rfind(c.error, 0), 0u) << c.keys << ": " << schedule.error;
        EXPECT_TRUE(schedule.rows.empty());
    }
}

TEST(Schedule, NumbersAsTheDisplaySettingShowsThem) {
    const DisplayFormat fix2{1, 2, 0}, fix0{1, 0, 1}, sci{0, 9, 0};
    EXPECT_EQ(ScheduleNumber(fix2, -1896.2), "-1896.20");
    EXPECT_EQ(ScheduleNumber(fix2, -0.001), "0.00");
    EXPECT_EQ(ScheduleNumber(fix0, 1234.0), "1234");  // no comma even with the comma setting
    EXPECT_EQ(ScheduleNumber(fix2, 98765432100.0), "9.87654321e+10");  // beyond FIX
    EXPECT_EQ(ScheduleNumber(sci, 98772.0), "98772");
    EXPECT_EQ(ScheduleNumber(sci, 0), "0");
}

// Batch mode with the given arguments (test-controlled text): standard output, or both
// outputs, and the exit code.
CommandOutput Batch(const std::string& args, bool withErrors = false) {
    return RunShellCommand(std::string(VELLORAN_BINARY) + " " + args + " < /dev/null" +
                           (withErrors ? " 2>&1" : " 2>/dev/null"));
}

// The CSV as batch mode prints it, read back by Python's csv module: every record has the six
// fields, the numbers read as numbers and the payments' interest adds up to the total.
TEST(ScheduleCsv, BatchPrintsCsvThatPythonReads) {
    const std::string args = "--batch --schedule --group 12 f 2 30 g n 6.5 g i 300000 PV 0 FV PMT";
    CommandOutput batch = Batch(args);
    ASSERT_EQ(batch.status, 0);
    EXPECT_EQ(batch.out.rfind("kind,group,payment,interest,principal,balance\n", 0), 0u);
    EXPECT_NE(batch.out.find("payment,1,1,-1625.00,-271.20,299728.80\n"), std::string::npos)
        << batch.out.substr(0, 200);

    const std::string script =
        testing::TempDir() + "velloran_schedule_check_" + std::to_string(getpid()) + ".py";
    std::FILE* file = std::fopen(script.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(
        "import csv, sys\n"
        "rows = list(csv.DictReader(sys.stdin))\n"
        "assert all(len(r) == 6 and None not in r for r in rows), 'ragged'\n"
        "pay = [r for r in rows if r['kind'] == 'payment']\n"
        "sub = [r for r in rows if r['kind'] == 'subtotal']\n"
        "tot = [r for r in rows if r['kind'] == 'total']\n"
        "assert (len(pay), len(sub), len(tot)) == (360, 30, 1), (len(pay), len(sub), len(tot))\n"
        "cents = sum(round(float(r['interest']) * 100) for r in pay)\n"
        "assert cents == round(float(tot[0]['interest']) * 100), cents\n"
        "assert [int(r['payment']) for r in pay] == list(range(1, 361))\n"
        "assert sub[0]['payment'] == '1-12' and sub[0]['balance'] == pay[11]['balance']\n"
        "assert abs(float(pay[-1]['balance'])) < 5, pay[-1]\n"
        "print('ok')\n",
        file);
    std::fclose(file);
    CommandOutput check = RunShellCommand(std::string(VELLORAN_BINARY) + " " + args +
                                          " < /dev/null | python3 " + script + " 2>&1");
    std::remove(script.c_str());
    EXPECT_EQ(check.out, "ok\n");
}

TEST(ScheduleCsv, BatchRefusesWithoutALoanAndBadOptions) {
    CommandOutput none = Batch("--batch --schedule 1 i");
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    CommandOutput said = Batch("--batch --schedule 1 i", true);
    EXPECT_NE(said.out.find("no amortization schedule: n must count at least one payment"),
              std::string::npos)
        << said.out;
    EXPECT_EQ(Batch("--batch --group 12 1").status, 2);
    EXPECT_EQ(Batch("--batch --schedule --group 0 1").status, 2);
    EXPECT_EQ(Batch("--batch --schedule --json 1").status, 2);
    EXPECT_EQ(Batch("--schedule").status, 2);
}

}  // namespace
