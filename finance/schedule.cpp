// The amortization schedule: one AMORT payment after the other from a copy of the registers,
// each stored as AMORT stores it, so that row k is what the k-th 1 f AMORT leaves in X, Y and PV
// after PV has been set to the loan and n to 0.
#include "finance/schedule.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/arithmetic.h"
#include "finance/amortization.h"

ScheduleInputs ScheduleInputsOf(const CalcState& state) {
    ScheduleInputs in;
    in.n = state.n;
    in.i = state.i;
    in.PV = state.PV;
    in.PMT = state.PMT;
    in.FV = state.FV;
    in.endMode = state.endMode;
    in.format = DisplayFormatOf(state);
    return in;
}

Schedule MakeSchedule(const ScheduleInputs& in, long group) {
    // The roundings below touch nothing of the machine state, not even its overflow flag.
    OffLockComputation offLock;
    Schedule schedule;
    schedule.format = in.format;
    if (!(in.i > -100)) {
        schedule.error = "the rate i must be above -100 %";
        return schedule;
    }
    const double count = std::trunc(in.n);
    if (!(count >= 1)) {
        schedule.error = "n must count at least one payment";
        return schedule;
    }
    if (count > MAX_SCHEDULE_PAYMENTS) {
        schedule.error = "n counts more than " + std::to_string(MAX_SCHEDULE_PAYMENTS) +
                         " payments, the most a schedule lists";
        return schedule;
    }
    if (group < 1 || group > MAX_SCHEDULE_GROUP) {
        schedule.error =
            "a group must count from 1 to " + std::to_string(MAX_SCHEDULE_GROUP) + " payments";
        return schedule;
    }
    const long payments = static_cast<long>(count);
    const double r = in.i * 0.01;
    schedule.rows.reserve(static_cast<size_t>(payments));
    CalcNumber balance = in.PV;
    ScheduleGroup current{};
    for (long k = 1; k <= payments; ++k) {
        // The counter n stands at k - 1 before the payment: only the very first payment in
        // BEGIN mode carries no interest.
        AmortizedPayment paid =
            AmortizeFirstPayment(in.format, balance, in.PMT, r, in.endMode == 1 || k > 1);
        ScheduleRow row;
        row.payment = k;
        row.interest = RoundTo10Digits(paid.interest);
        row.principal = RoundTo10Digits(paid.principal);
        row.balance = RoundTo10Digits(paid.balance);
        balance = row.balance;
        schedule.rows.push_back(row);

        if ((k - 1) % group == 0) current = ScheduleGroup{k, k, 0, 0, 0};
        current.last = k;
        current.interest = AddRounded(current.interest, row.interest);
        current.principal = AddRounded(current.principal, row.principal);
        current.balance = row.balance;
        if (k % group == 0 || k == payments) schedule.groups.push_back(current);

        schedule.interest = AddRounded(schedule.interest, row.interest);
        schedule.principal = AddRounded(schedule.principal, row.principal);
    }
    schedule.balance = balance;
    schedule.balloon = in.FV;
    return schedule;
}

std::string ScheduleNumber(const DisplayFormat& format, CalcNumber v) {
    char text[64];
    if (format.fixFormat && std::fabs(v) < 1e10) {
        std::snprintf(text, sizeof text, "%.*f", static_cast<int>(format.displayDigits), v);
        // No "-0.00": a value that rounds to zero is shown unsigned.
        std::string shown = text;
        if (shown[0] == '-' && shown.find_first_not_of("-0.") == std::string::npos)
            shown.erase(0, 1);
        return shown;
    }
    if (v == 0) return "0";
#if defined(__cpp_lib_to_chars)
    auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 10);
    return std::string(text, result.ptr);
#else
    // The web build's C++ library has no floating-point charconv; its C library knows only the
    // "C" locale, where printf's "%.10g" is the same text.
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
#endif
}

std::string ScheduleCsv(const Schedule& schedule) {
    std::string out = "kind,group,payment,interest,principal,balance\n";
    const DisplayFormat& format = schedule.format;
    auto values = [&](CalcNumber interest, CalcNumber principal, CalcNumber balance) {
        return ScheduleNumber(format, interest) + "," + ScheduleNumber(format, principal) + "," +
               ScheduleNumber(format, balance) + "\n";
    };
    size_t row = 0;
    for (size_t g = 0; g < schedule.groups.size(); ++g) {
        const ScheduleGroup& group = schedule.groups[g];
        const std::string number = std::to_string(g + 1);
        for (; row < schedule.rows.size() && schedule.rows[row].payment <= group.last; ++row) {
            const ScheduleRow& r = schedule.rows[row];
            out += "payment," + number + "," + std::to_string(r.payment) + "," +
                   values(r.interest, r.principal, r.balance);
        }
        out += "subtotal," + number + "," + std::to_string(group.first) + "-" +
               std::to_string(group.last) + "," +
               values(group.interest, group.principal, group.balance);
    }
    out += "total,,1-" + std::to_string(schedule.rows.size()) + "," +
           values(schedule.interest, schedule.principal, schedule.balance);
    return out;
}
