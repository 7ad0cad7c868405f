// Bond price and yield. The coupon period that holds the settlement date is found from the
// maturity's day and month (coupons fall on that day, six months apart). PRICE is a closed
// form; YTM inverts it with the solver in the background, or with the closed form of the last
// coupon period when only the maturity coupon is left.
#include "finance/bonds.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/calc_state.h"
#include "finance/double_double.h"
#include "finance/refine.h"
#include "finance/solver.h"
#include "run/runner.h"

namespace {

// The accrued interest is subtracted the same way by both formulas.
double AccruedPart(const BondPeriods& s, double coupon) {
    return (((1 / s.E) * coupon) * s.A) * 0.5;
}

// Price with only the maturity coupon left: simple interest over the days to maturity.
double OneCouponPrice(const BondPeriods& s, double yield, double coupon) {
    return ((s.RV * 2 + coupon) * 50) / ((((1 / s.E) * yield) * s.DSM) * 0.5 + 100) -
           AccruedPart(s, coupon);
}

// Price with accrued interest: the redemption value and N half coupons, each discounted to the
// settlement date over its half-years at the half-year rate. exponent is the half-years to the
// redemption, which PRICE and YTM form differently.
double DirtyPrice(const BondPeriods& s, double yield, double coupon, double exponent) {
    double b = yield * 0.005 + 1;
    if (yield == 0) return ((coupon * s.N) * 0.5 + s.RV) / std::pow(b, exponent);
    return (((b * s.RV - s.RV) + (std::pow(b, s.N) * coupon) * 0.5) - coupon * 0.5) /
           ((std::pow(b, exponent) * yield) * 0.005);
}

// PRICE with accrued interest from the decimals of the yield and the coupon, in double-double:
// the half-year rate h is the decimal's own, and the discounting over the whole half-years comes
// from the growth less one, G = (1 + h)^(N-1) - 1, so that a tiny yield keeps its digits. With
// two or more coupons left it is v^phi (RV / (1 + G) + C/2 (1 + G / ((1 + G) h))), v^phi being
// the part-period's discount. False when a count or a power leaves the doubles.
bool ExactDirtyPrice(const BondPeriods& s, double yield, double coupon, Dd& dirty) {
    const Dd y = DecimalValue(yield), halfCoupon = Multiply(DecimalValue(coupon), 0.5);
    if (s.DSM <= s.DSC) {
        const Dd days = Add(Divide(Multiply(y, s.DSM), s.E * 200), 1);
        dirty = Divide(Add(halfCoupon, s.RV), days);
        return IsFinite(dirty);
    }
    if (!(s.N >= 1 && s.N <= 1e4)) return false;
    const Dd h = Divide(y, 200);
    if (h.hi == 0) {
        dirty = Add(Multiply(halfCoupon, s.N), s.RV);
        return true;
    }
    const Dd G = GrowthLessOne(h, static_cast<uint64_t>(s.N - 1));
    const Dd grown = Add(G, 1);
    const Dd coupons = Multiply(Add(Divide(G, Multiply(grown, h)), 1), halfCoupon);
    const Dd remaining = Add(Divide(Dd{s.RV, 0}, grown), coupons);
    dirty = Multiply(FractionalPower(Value(h), -(s.DSC / s.E)), remaining);
    return IsFinite(dirty);
}

// Decodes both dates and checks them as a pair; StatusError8 when they are no bond.
int DecodeBondDates(CalendarDate& settlement, CalendarDate& maturity) {
    if (ParseDate(calc.Y, settlement) != StatusOk) return StatusError8;
    if (ParseDate(calc.X, maturity) != StatusOk) return StatusError8;
    if (!BondDatesValid(settlement, maturity)) return StatusError8;
    return StatusOk;
}

// YTM's function: the price PV less the price at the yield x (the accrued interest added back),
// for the coupon PMT.
double PriceGap(const BondPeriods& s, double PV, double PMT, double x) {
    double exponent = s.DSC / s.E + (s.N - 1);
    return (PV - DirtyPrice(s, x, PMT, exponent)) + ((0.5 / s.E) * s.A) * PMT;
}

bool YieldAccepted(double x) { return x >= -100 && x <= 2000; }

// The YTM job: its checks, then the yield. Nothing is stored after an error; a touch during
// the first solve stores the yield reached so far, without a message.
class YieldJob : public BackgroundJob {
public:
    // The checks and the closed form of the last coupon period, from the machine state.
    YieldJob() : price_(calc.PV), coupon_(calc.PMT), guess_(calc.solverGuess) {
        CalendarDate settlement;
        CalendarDate maturity;
        if (calc.PMT < 0) {
            status_ = StatusError5;
        } else {
            status_ = DecodeBondDates(settlement, maturity);
        }
        if (status_ != StatusOk) return;
        periods_ = BondSchedule(settlement, maturity);
        // With only the maturity coupon left (the test PRICE makes) the price equation is
        // linear in the yield. With two or more coupons left it is not: the closed form would
        // give a yield whose PRICE is not the price keyed.
        const BondPeriods& s = periods_;
        if (s.DSM <= s.DSC) {
            double coupon = calc.PMT;
            closed_ =
                ((((coupon * 50 + s.RV * 100) / ((((s.A / s.E) * coupon) * 0.5) + calc.PV)) - 100) /
                 s.DSM) *
                s.E * 2;
            status_ = Converged;
        } else {
            solve_ = true;
        }
    }

    void Compute() override {
        if (status_ != StatusOk && status_ != Converged) return;
        const BondPeriods& s = periods_;
        const double price = price_;
        const double coupon = coupon_;
        if (!solve_) {
            yield_ = RoundTo10Digits(RefineYield({s, price, coupon}, closed_, JobStopRequested));
            return;
        }
        result_ = SolveWithRetries(
            [&s, price, coupon](double x) { return PriceGap(s, price, coupon, x); }, YieldAccepted,
            1e-7, guess_);
        status_ = Interrupted;
        if (!result_.firstInterrupted)
            status_ = YieldAccepted(result_.x) ? result_.status : StatusError3;
        // The accepted root, polished to its last digits, is what Commit stores.
        if (status_ == Converged)
            result_.x = RefineYield({s, price, coupon}, result_.x, JobStopRequested);
        yield_ = RoundTo10Digits(result_.x);
    }

    void Commit() override {
        if (solve_ && !result_.firstInterrupted) calc.solverGuess = 0;
        if (status_ != Converged && status_ != Interrupted) {
            ShowStatus(status_, true);
            return;
        }
        LiftStack();
        calc.X = yield_;
        calc.i = yield_;
        ShowXAndFinish(LiftEnabled);
    }

private:
    int status_ = StatusOk;
    double closed_ = 0;  // the yield of the last coupon period, before its refinement
    double yield_ = 0;
    bool solve_ = false;
    BondPeriods periods_{};
    double price_;
    double coupon_;
    double guess_;
    SolverResult result_{};
};

}  // namespace

bool BondDatesValid(const CalendarDate& settlement, const CalendarDate& maturity) {
    double DSM = ActualDayNumber(maturity.day, maturity.month, maturity.year) -
                 ActualDayNumber(settlement.day, settlement.month, settlement.year);
    if (!(DSM > 0 && DSM <= 73000)) return false;
    int m = maturity.month;
    if (maturity.day == 31 && (m == 3 || m == 5 || m == 8 || m == 10 || m == 12)) return false;
    if (maturity.day == 30 && m == 8) return false;
    if (maturity.day == 29 && m == 8 && !IsLeapYear(maturity.year)) return false;
    return true;
}

BondPeriods BondSchedule(const CalendarDate& settlement, const CalendarDate& maturity) {
    int d2 = maturity.day;
    int m2 = maturity.month;
    int y1 = settlement.year;
    int h = m2 > 6 ? m2 : m2 + 6;
    double c1 = ActualDayNumber(d2, h - 6, y1);
    double c2 = ActualDayNumber(d2, h, y1);
    double s = ActualDayNumber(settlement.day, settlement.month, y1);
    double delta = maturity.year - y1;
    BondPeriods p;
    if (c2 <= s) {
        p.prev = c2;
        p.next = ActualDayNumber(d2, h - 6, y1 + 1);
        p.N = m2 > 6 ? 2 * delta : 2 * (delta - 1) + 1;
    } else if (c1 <= s) {
        p.prev = c1;
        p.next = c2;
        p.N = m2 > 6 ? 2 * delta + 1 : 2 * delta;
    } else {
        p.prev = ActualDayNumber(d2, h, y1 - 1);
        p.next = c1;
        p.N = m2 > 6 ? 2 * (delta + 1) : 2 * delta + 1;
    }
    p.E = p.next - p.prev;
    p.A = s - p.prev;
    p.DSC = p.E - p.A;
    p.DSM = ActualDayNumber(maturity.day, maturity.month, maturity.year) - s;
    p.RV = 100;
    return p;
}

void BondPrice() {
    CalendarDate settlement;
    CalendarDate maturity;
    if (DecodeBondDates(settlement, maturity) != StatusOk) {
        ShowStatus(StatusError8, true);
        return;
    }
    if (calc.PMT < 0) {
        ShowStatus(StatusError5, true);
        return;
    }
    BondPeriods s = BondSchedule(settlement, maturity);
    double price;
    Dd dirty;
    if (ExactDirtyPrice(s, calc.i, calc.PMT, dirty)) {
        const Dd accrued = Divide(Multiply(DecimalValue(calc.PMT), s.A), s.E * 2);
        price = Value(Subtract(dirty, accrued));
    } else if (s.DSM <= s.DSC) {
        price = OneCouponPrice(s, calc.i, calc.PMT);
    } else {
        double exponent = (1 / s.E) * s.DSC + (s.N - 1);
        price = DirtyPrice(s, calc.i, calc.PMT, exponent) - AccruedPart(s, calc.PMT);
    }
    price = RoundTo10Digits(price);
    double accrued = RoundTo10Digits(((calc.PMT / s.E) * s.A) * 0.5);
    LiftStack();
    calc.X = accrued;
    LiftStack();
    calc.X = price;
    calc.PV = price;
    ShowXAndFinish(LiftEnabled);
}

void BondYield() { RunBackgroundJob(std::make_unique<YieldJob>()); }
