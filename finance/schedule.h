// The amortization schedule of the loan in the financial registers: every payment split into
// interest and principal with the balance after it, grouped with subtotals, as a table for the
// faces and as CSV. It reads a copy of the registers and changes nothing: each row is what one
// more 1 f AMORT would give, rounded by AMORT's own procedure at the display setting.
#pragma once

#include <string>
#include <vector>

#include "engine/calc_state.h"
#include "engine/display.h"

// What the schedule is made of, copied from the machine state (under the caller's lock).
struct ScheduleInputs {
    CalcNumber n, i, PV, PMT, FV;
    Flag endMode;
    DisplayFormat format;
};
ScheduleInputs ScheduleInputsOf(const CalcState& state);

constexpr int DEFAULT_SCHEDULE_GROUP = 12;
// The most payments a schedule lists (a daily schedule over 250 years).
constexpr long MAX_SCHEDULE_PAYMENTS = 100000;
constexpr long MAX_SCHEDULE_GROUP = MAX_SCHEDULE_PAYMENTS;

struct ScheduleRow {
    long payment;  // 1 to the count of payments
    CalcNumber interest, principal, balance;
};

// A group of payments and its subtotals; balance is the balance after its last payment.
struct ScheduleGroup {
    long first, last;  // payment numbers
    CalcNumber interest, principal, balance;
};

struct Schedule {
    std::string error;  // empty, or why there is no schedule (nothing else is then filled in)
    std::vector<ScheduleRow> rows;
    std::vector<ScheduleGroup> groups;
    CalcNumber interest = 0, principal = 0, balance = 0;  // totals and the final balance
    CalcNumber balloon = 0;                               // FV, paid with the last payment
    DisplayFormat format{};
};

// The payments are the whole part of n, from the balance PV; the first in BEGIN mode is paid
// at once, without interest, as AMORT pays it with n at 0. group payments make one subtotal.
Schedule MakeSchedule(const ScheduleInputs& in, long group = DEFAULT_SCHEDULE_GROUP);

// A value as the schedule shows it: the decimals of the display in FIX, ten digits in SCI or
// beyond what FIX shows; '.' is the point and there are no grouping marks.
std::string ScheduleNumber(const DisplayFormat& format, CalcNumber v);

// The schedule as CSV (one record a line, "\n" ends): a header, then one line per payment and
// one per group's subtotal, then the totals. Columns: kind (payment, subtotal, total), group,
// payment, interest, principal, balance.
std::string ScheduleCsv(const Schedule& schedule);
