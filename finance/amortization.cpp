// Amortization splits each payment of a loan (i per period, PV the balance, PMT the payment)
// into interest, rounded to the decimals the display shows, and principal; the count of
// payments has no bound, so the loop runs as a background job that a touch stops. Simple
// interest is a closed form on the 360- and 365-day bases.
#include "finance/amortization.h"

#include <cmath>
#include <memory>

#include "engine/arithmetic.h"
#include "engine/calc_state.h"
#include "engine/display.h"
#include "run/runner.h"

namespace {

// Payments between two looks at the stop request.
constexpr int PAYMENTS_PER_STEP = 1024;

// The doubles nearest to -1/36000 and -1/36500: the interest is a product with them.
constexpr double C360 = -1.0 / 36000.0;
constexpr double C365 = -1.0 / 36500.0;

// The AMORT job. Each payment's interest is rounded to the decimals the display shows; the
// totals and the balance are plain sums. A touch ends the loop after the payment in hand: n
// then advances by the payments processed, so that n, PV and the totals describe the same
// point of the schedule.
class AmortizationJob : public BackgroundJob {
public:
    AmortizationJob()
        : format_(CurrentDisplayFormat()),
          count_(calc.X),
          r_(calc.i * 0.01),
          sign_(calc.PMT >= 0 ? 1 : -1),
          presentValue_(calc.PV),
          payment_(calc.PMT),
          firstPaidAtOnce_(calc.endMode == 1 || calc.n != 0) {}

    void Compute() override {
        double paymentRounded = Shown(payment_);
        AmortizedPayment first =
            AmortizeFirstPayment(format_, presentValue_, payment_, r_, firstPaidAtOnce_);
        principal_ = first.principal;
        balance_ = first.balance;
        interest_ = first.interest;
        double k = 2;
        while (!JobStopRequested() && k <= count_) {
            for (int payment = 0; payment < PAYMENTS_PER_STEP; payment++) {
                if (JobStopRequested() || !(k <= count_)) break;
                double t = Shown(RoundTo10Digits(balance_ * r_));
                double part = t + paymentRounded;
                balance_ = balance_ + part;
                interest_ = interest_ + (sign_ * std::fabs(t));
                principal_ = principal_ + part;
                k = k + 1;
            }
        }
        processed_ = k - 1;
    }

    void Commit() override {
        calc.n = RoundTo10Digits(processed_ + calc.n);
        calc.PV = RoundTo10Digits(balance_);
        LiftStack();
        calc.X = RoundTo10Digits(principal_);
        LiftStack();
        calc.X = RoundTo10Digits(interest_);
        ShowXAndFinish(LiftEnabled);
    }

private:
    // v rounded to the decimals the display shows for it, without the final 10-digit rounding
    // of RND.
    double Shown(double v) const { return RoundToDisplay(format_, v); }

    DisplayFormat format_;
    double count_, r_, sign_, presentValue_, payment_;
    bool firstPaidAtOnce_;
    double principal_ = 0, balance_ = 0, interest_ = 0, processed_ = 0;
};

}  // namespace

AmortizedPayment AmortizeFirstPayment(const DisplayFormat& format, double pv, double pmt, double r,
                                      bool interestDue) {
    double presentRounded = RoundToDisplay(format, pv);
    double paymentRounded = RoundToDisplay(format, pmt);
    double sign = pmt >= 0 ? 1 : -1;
    // In BEGIN mode at the start of the loan the first payment is made at once.
    double first = interestDue ? RoundToDisplay(format, presentRounded * r) : 0;
    AmortizedPayment payment;
    payment.principal = RoundToDisplay(format, first + paymentRounded);
    payment.balance = RoundToDisplay(format, payment.principal + presentRounded);
    payment.interest = std::fabs(first) * sign;
    return payment;
}

void Amortize() {
    if (!(calc.i > -100 && IsInteger(calc.X) && calc.X > 0)) {
        ShowStatus(StatusError5, true);
        return;
    }
    RunBackgroundJob(std::make_unique<AmortizationJob>());
}

void SimpleInterest() {
    double base = (calc.PV * calc.i) * calc.n;
    calc.T = calc.X;
    calc.Z = RoundTo10Digits(base * C365);
    calc.Y = -calc.PV;
    calc.X = RoundTo10Digits(base * C360);
    ShowXAndFinish(LiftEnabled);
}
