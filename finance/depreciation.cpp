// Straight line, sum of the years' digits and declining balance. The yearly amounts are rounded
// to the decimals the display shows, so the FIX setting is part of the input; straight line
// carries the difference between the exact and the shown amounts from year to year so that the
// years of the whole life add up to the depreciable amount.
#include "finance/depreciation.h"

#include <cmath>
#include <memory>

#include "engine/arithmetic.h"
#include "engine/calc_state.h"
#include "engine/display.h"
#include "run/runner.h"

namespace {

constexpr double MAX_LIFE = 10000000000.0;
// Years of straight line between two looks at the stop request.
constexpr int YEARS_PER_STEP = 1024;

// One year's result: the depreciation of the year and the depreciable value left at its end.
struct YearResult {
    CalcNumber dep;
    CalcNumber rdv;
};

// A method computes year j (a whole number, 1 <= j < life + 1) from n, i, PV and FV.
using DepreciationMethod = YearResult (*)(double life, double j);

// What straight line reads: the depreciable amount from PV and FV, and the decimals shown.
struct StraightLineInputs {
    DisplayFormat format;
    CalcNumber PV, FV;
};

// Straight line. The exact yearly amount D is shown as o; when o and D differ, some years take
// the neighbouring amount z, chosen so that the difference between the exact and the shown
// amounts carried over the years stays below half a unit of the last decimal shown. The years
// are carried one by one, so a long life takes a while: false when a stop request ended it.
bool StraightLine(const StraightLineInputs& in, double life, double j, YearResult& result) {
    double unit = std::pow(10.0, -in.format.displayDigits);
    double half = 5 * std::pow(10.0, -in.format.displayDigits - 1);
    double amount = in.PV - in.FV;
    CalcNumber exact = RoundTo10Digits(amount / life);
    CalcNumber shown = RoundToDisplay(in.format, exact);
    // A shown amount rounded up is balanced by years one unit lower, one rounded down by years
    // one unit higher; either way the carried difference stays within half a unit.
    CalcNumber other = shown >= exact ? SubtractRounded(shown, unit) : AddRounded(shown, unit);
    CalcNumber shownDiff = RoundTo10Digits(SubtractRounded(exact, shown));
    CalcNumber otherDiff = RoundTo10Digits(SubtractRounded(exact, other));

    double total = 0;  // the amounts of years 1 to k, added without rounding
    CalcNumber diff = 0;
    CalcNumber yearAmount = 0;
    int untilLook = YEARS_PER_STEP;
    for (double k = 1; k <= j; ++k) {
        if (--untilLook == 0) {
            if (JobStopRequested()) return false;
            untilLook = YEARS_PER_STEP;
        }
        CalcNumber carried = AddRounded(diff, shownDiff);
        if (std::fabs(carried) < half) {
            yearAmount = shown;
            diff = carried;
        } else {
            yearAmount = other;
            diff = AddRounded(diff, otherDiff);
        }
        total = yearAmount + total;
    }
    result = {yearAmount, RoundTo10Digits(SubtractRounded(amount, total))};
    // The partial last year of a fractional life, or a rounding overshoot: the year takes only
    // what is left.
    if (result.rdv < 0) {
        result.dep = RoundTo10Digits(AddRounded(result.dep, result.rdv));
        result.rdv = 0;
    }
    return true;
}

// Sum of the years' digits: year j gets (L − j + 1) / S of the amount, where S adds the digits
// L, L − 1, ... down to the fraction of a fractional life.
YearResult SumOfYearsDigits(double life, double j) {
    double whole = IntegerPart(life);
    double fraction = SubtractRounded(life, whole);
    double amount = calc.PV - calc.FV;
    double sum = ((2 * fraction + whole) * (whole + 1)) * 0.5;
    double k = 1 / sum;
    if (j <= life) {
        return {
            RoundToDisplay(RoundTo10Digits(((life - j) + 1) * amount * k)),
            RoundToDisplay(RoundTo10Digits((((sum - life * j) + (j - 1) * j * 0.5) * amount) * k))};
    }
    // The partial last year takes all that is left.
    return {RoundToDisplay(RoundTo10Digits(
                ((sum - life * (j - 1)) + ((j - 1) - 1) * (j - 1) * 0.5) * (amount / sum))),
            0};
}

// Declining balance at the rate i / L percent of the book value. The salvage value limits no
// year: a balance that falls below FV early gives a negative rdv and a negative last year.
YearResult DecliningBalance(double life, double j) {
    double rate = calc.i / (life * 100);
    double keep = 1 - rate;
    if (j < life) {
        return {RoundToDisplay(RoundTo10Digits((std::pow(keep, j - 1) * calc.PV) * rate)),
                RoundToDisplay(RoundTo10Digits(std::pow(keep, j) * calc.PV - calc.FV))};
    }
    // The last year, whole or partial, takes the book value above salvage.
    return {RoundToDisplay(RoundTo10Digits(std::pow(keep, j - 1) * calc.PV - calc.FV)), 0};
}

// The checks shared by the three methods: n a life within MAX_LIFE, the year in X a whole
// number from 1.
bool YearValid(double life, double j) {
    return life > 0 && life <= MAX_LIFE && j > 0 && IsInteger(j);
}

// The end shared by the three methods: dep in X, rdv in Y, the year in Z and the old Y in T.
// LSTx is not changed.
void ShowYear(double j, const YearResult& result) {
    calc.T = calc.Y;
    calc.Z = j;
    calc.Y = result.rdv;
    calc.X = result.dep;
    ShowX();
    FinishOperation(LiftEnabled);
}

// The frame of SOYD and DB: tests n and the year in X and computes the year at once.
void Depreciate(DepreciationMethod method) {
    double life = calc.n;
    double j = calc.X;
    if (!YearValid(life, j)) {
        ShowStatus(StatusError5, true);
        return;
    }
    YearResult result{0, 0};  // every year after the life
    if (j < life + 1) result = method(life, j);
    ShowYear(j, result);
}

// Straight line as a background job: a touch stops it, and a stopped job leaves the machine as
// it was before the key, with X shown again and no result.
class StraightLineJob : public BackgroundJob {
public:
    StraightLineJob()
        : in_{CurrentDisplayFormat(), calc.PV, calc.FV}, life_(calc.n), year_(calc.X) {}

    void Compute() override {
        if (year_ < life_ + 1) done_ = StraightLine(in_, life_, year_, result_);
    }

    void Commit() override {
        if (done_) {
            ShowYear(year_, result_);
            return;
        }
        ShowX();
        FinishOperation(LiftKeep);
    }

private:
    StraightLineInputs in_;
    double life_, year_;
    YearResult result_{0, 0};  // every year after the life
    bool done_ = true;
};

}  // namespace

void DepreciateSL() {
    if (!YearValid(calc.n, calc.X)) {
        ShowStatus(StatusError5, true);
        return;
    }
    RunBackgroundJob(std::make_unique<StraightLineJob>());
}
void DepreciateSOYD() { Depreciate(SumOfYearsDigits); }
void DepreciateDB() { Depreciate(DecliningBalance); }
