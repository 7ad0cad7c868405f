// Amortization splits each payment of a loan (i per period, PV the balance, PMT the payment)
// into interest, rounded to the decimals the display shows, and principal; the count of
// payments has no bound, so the loop runs as a background job that a touch stops. Simple
// interest is a closed form on the 360- and 365-day bases.
#include "finance/amortization.h"

#include <cmath>
#include <mutex>

#include "engine/arithmetic.h"
#include "engine/calc_state.h"
#include "engine/display.h"
#include "program/background.h"

namespace {

using StepLock = std::lock_guard<std::recursive_mutex>;

// Payments processed under one hold of CalcLock before the window gets its turn.
constexpr int PAYMENTS_PER_STEP = 1024;

// The doubles nearest to -1/36000 and -1/36500: the interest is a product with them.
constexpr double C360 = -1.0 / 36000.0;
constexpr double C365 = -1.0 / 36500.0;

// v rounded to the decimals the display shows for it, without the final 10-digit rounding of
// RND. The rounding formats through the display line, which keeps what the blink put there.
double DisplayRounded(double v) {
    DisplayLine kept = calc.display;
    double rounded = RoundToDisplay(v);
    calc.display = kept;
    return rounded;
}

// The AMORT job. Each payment's interest is rounded as shown; the totals and the balance are
// plain sums. A touch ends the loop after the payment in hand: n then advances by the payments
// processed, so that n, PV and the totals describe the same point of the schedule.
void AmortizationJob() {
    double count;
    double r;
    double sign;
    double paymentRounded;
    double balance;
    double principal;
    double interest;
    {
        StepLock step(CalcLock());
        count = calc.X;
        r = calc.i * 0.01;
        sign = calc.PMT >= 0 ? 1 : -1;
        double presentRounded = DisplayRounded(calc.PV);
        paymentRounded = DisplayRounded(calc.PMT);
        // In BEGIN mode at the start of the loan the first payment is made at once.
        double first = calc.endMode == 1 || calc.n != 0 ? DisplayRounded(presentRounded * r) : 0;
        principal = DisplayRounded(first + paymentRounded);
        balance = DisplayRounded(principal + presentRounded);
        interest = std::fabs(first) * sign;
    }
    double k = 2;
    while (calc.keyDown.load() == 0 && k <= count) {
        YieldToWindow();
        StepLock step(CalcLock());
        for (int payment = 0; payment < PAYMENTS_PER_STEP; payment++) {
            if (calc.keyDown.load() != 0 || !(k <= count)) break;
            double t = DisplayRounded(RoundTo10Digits(balance * r));
            double part = t + paymentRounded;
            balance = balance + part;
            interest = interest + (sign * std::fabs(t));
            principal = principal + part;
            k = k + 1;
        }
    }
    StepLock step(CalcLock());
    EndJobBlink();
    double processed = k - 1;
    calc.n = RoundTo10Digits(processed + calc.n);
    calc.PV = RoundTo10Digits(balance);
    LiftStack();
    calc.X = RoundTo10Digits(principal);
    LiftStack();
    calc.X = RoundTo10Digits(interest);
    ShowXAndFinish(LiftEnabled);
}

}  // namespace

void Amortize() {
    if (!(calc.i > -100 && IsInteger(calc.X) && calc.X > 0)) {
        ShowStatus(StatusError5, true);
        return;
    }
    if (calc.runActive) {
        AmortizationJob();
    } else {
        StartBackgroundJob(AmortizationJob);
    }
}

void SimpleInterest() {
    double base = (calc.PV * calc.i) * calc.n;
    calc.T = calc.X;
    calc.Z = RoundTo10Digits(base * C365);
    calc.Y = -calc.PV;
    calc.X = RoundTo10Digits(base * C360);
    ShowXAndFinish(LiftEnabled);
}
