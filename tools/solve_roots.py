#!/usr/bin/env python3
"""Roots of the calculator's rate equations, computed independently to 30 digits with mpmath.

Writes tests/data/solve_roots.tsv: for every case the keys that solve it, the root of the
equation with the decimal inputs as keyed, and the root rounded to ten digits when the inputs
are taken as the doubles the calculator holds (or "-" when that root lies so near the middle of
two ten-digit values that the last digit may go either way). Run from the project root:

    python3 tools/solve_roots.py > tests/data/solve_roots.tsv

With --values it writes tests/data/reference_values.tsv instead: the results the calculator
computes in closed form (n, PV, PMT and FV at tiny, ordinary and huge rates and periods, NPV,
N(z) and its upper tail over -37...37, the quantile z, bond prices), each the exact value of the
decimals as keyed, to 30 digits and to ten:

    python3 tools/solve_roots.py --values > tests/data/reference_values.tsv

Both tables are committed; the tests read them and need no mpmath. To make them anew, mpmath
comes with Debian's python3-mpmath.
"""
import sys
import datetime

import mpmath
from mpmath import mpf

mpmath.mp.dps = 60


def inputs(values, binary):
    """The keyed decimals as exact numbers, or as the doubles nearest to them."""
    return [mpf(float(v)) if binary else mpf(v) for v in values]


def grid():
    """Trial rates in percent for the sign scan: dense near -100 and around 0."""
    points = set()
    for k in range(-12, 3):
        for m in (1, 2, 5):
            points.add(-100 + m * mpf(10) ** k)
    for k in range(-12, 4):
        for m in range(1, 10):
            points.add(m * mpf(10) ** k)
            points.add(-m * mpf(10) ** k)
    points.update(mpf(x) for x in range(-99, 2001, 4))
    return sorted(p for p in points if -100 < p < 2000)


def sign(f, x):
    """The sign of f at x, evaluated with 30 digits to find the sign changes quickly."""
    with mpmath.workdps(30):
        value = f(mpf(x))
    return (value > 0) - (value < 0)


def bisect(f, low, high):
    """The root between low and high, where f changes sign, by halving to 1e-50 relative."""
    f_low = f(low)
    for _ in range(400):
        middle = (low + high) / 2
        if middle in (low, high) or abs(high - low) <= abs(middle) * mpf(10) ** -50:
            break
        f_middle = f(middle)
        if f_middle == 0:
            return middle
        if (f_middle < 0) == (f_low < 0):
            low, f_low = middle, f_middle
        else:
            high = middle
    return (low + high) / 2


def roots(f):
    """Every root in (-100, 2000) where f changes sign between two points of the grid."""
    found = []
    previous = None
    for x in grid():
        s = sign(f, x)
        if s == 0:
            found.append(x)
        elif previous is not None and previous[1] != 0 and previous[1] != s:
            found.append(bisect(f, previous[0], x))
        previous = (x, s)
    return found


def pick(f, guess):
    found = roots(f)
    if not found:
        raise SystemExit("no root")
    return min(found, key=lambda x: abs(x - guess))


# Time value of money: PV*K*(1+r)^N + (1+r*S)*PMT*((1+r)^N - 1)/r + FV = 0.
def tvm_function(n, pv, pmt, fv, begin, simple):
    whole = mpmath.floor(n)
    frac = n - whole
    s = 1 if begin else 0

    def f(x):
        r = x / 100
        if r == 0:
            return pv + whole * pmt + fv
        k = 1 + r * frac if simple else (1 + r) ** frac
        g = (1 + r) ** whole
        return pv * k * g + (1 + r * s) * pmt * (g - 1) / r + fv
    return f


# NPV of groups of equal flows in consecutive periods, the first group starting at period 0.
def npv_function(groups):
    def f(x):
        v = 1 / (1 + x / 100)
        flows = [flow for flow, count in groups for _ in range(count)]
        total = mpf(0)
        for flow in reversed(flows):  # sum of flow * v^t over the periods t, by Horner's rule
            total = total * v + flow
        return total
    return f


def day(date):
    return mpf(date.toordinal())


def months_before(date, months):
    m = date.month - 1 - months
    return datetime.date(date.year + m // 12, m % 12 + 1, date.day)


# A bond with semiannual coupons on the maturity's day: the coupon period of the settlement,
# then PV + accrued interest = price with accrued interest.
def bond_function(settlement, maturity, price, coupon):
    dates = [maturity]
    while dates[-1] > settlement:
        dates.append(months_before(maturity, 6 * len(dates)))
    prev, next_ = dates[-1], dates[-2]
    coupons = len(dates) - 1
    E = day(next_) - day(prev)
    A = day(settlement) - day(prev)
    DSC = day(next_) - day(settlement)
    DSM = day(maturity) - day(settlement)
    rv = 100
    paid = price + coupon / 2 * A / E

    def f(x):
        if DSM <= DSC:
            return paid - (rv + coupon / 2) / (1 + x / 100 * DSM / (2 * E))
        b = 1 + x / 200
        phi = DSC / E
        dirty = rv * b ** -(phi + coupons - 1)
        for k in range(1, coupons + 1):
            dirty += coupon / 2 * b ** -(phi + k - 1)
        return paid - dirty
    return f


def date_keys(date, dmy):
    if dmy:
        return "%d.%02d%04d" % (date.day, date.month, date.year)
    return "%d.%02d%04d" % (date.month, date.day, date.year)


def number_keys(text):
    """A decimal as keys: digits, CHS for a negative one, then EEX for a power of ten (a CHS
    after EEX changes the sign of the exponent)."""
    mantissa, _, exponent = text.partition("e")
    keys = mantissa.lstrip("-") + (" CHS" if mantissa.startswith("-") else "")
    if exponent:
        keys += " EEX " + exponent.lstrip("-") + (" CHS" if exponent.startswith("-") else "")
    return keys


def tvm_case(n, pv, pmt, fv, begin=False, simple=True, note=""):
    mode = ("g 7 " if begin else "g 8 ") + ("" if simple else "STO EEX ")
    keys = "%s%s n %s PV %s PMT %s FV i" % (
        mode, number_keys(n), number_keys(pv), number_keys(pmt), number_keys(fv))

    def function(binary):
        return tvm_function(*inputs([n, pv, pmt, fv], binary), begin, simple)
    return ("i", keys, function, 0, note)


def irr_case(groups, guess=None, note=""):
    keys = number_keys(groups[0][0]) + " g PV"
    for flow, count in groups[1:]:
        keys += " " + number_keys(flow) + " g PMT"
        if count != 1:
            keys += " %d g FV" % count
    keys += " %s RCL g R/S" % number_keys(guess) if guess is not None else " f FV"

    def function(binary):
        flows = inputs([g[0] for g in groups], binary)
        return npv_function([(flow, g[1]) for flow, g in zip(flows, groups)])
    return ("IRR", keys, function, mpf(guess or 0), note)


def ytm_case(settlement, maturity, price, coupon, dmy=False, note=""):
    keys = "%s%s PV %s PMT %s ENTER %s f 1/x" % (
        "g 4 " if dmy else "", number_keys(price), number_keys(coupon),
        date_keys(settlement, dmy), date_keys(maturity, dmy))

    def function(binary):
        return bond_function(settlement, maturity, *inputs([price, coupon], binary))
    return ("YTM", keys, function, 0, note)


D = datetime.date
CASES = [
    # The four examples of the wrong last digits.
    tvm_case("48", "8000", "-200", "0", note="four-year loan"),
    irr_case([("-1000", 1), ("300", 4)], note="four equal returns"),
    irr_case([("-10000", 1), ("5000", 1)], note="half lost: exactly -50"),
    ytm_case(D(2034, 9, 12), D(2035, 6, 13), "107.874", "10.48", dmy=True,
             note="two coupons left, tiny yield"),
    # Time value of money.
    tvm_case("10", "-1000", "0", "2000", note="doubling in ten periods"),
    tvm_case("360", "100000", "-599.55", "0", note="thirty-year mortgage"),
    tvm_case("360", "100000", "-596.57", "0", begin=True, note="mortgage, BEGIN"),
    tvm_case("1200", "250000", "-1000", "0", note="a century of payments"),
    tvm_case("1000000", "-100", "0", "101", note="a million periods, tiny rate"),
    tvm_case("2", "1000", "-520", "0", note="two payments"),
    tvm_case("1", "-100", "0", "107.5", note="one period"),
    tvm_case("1", "-1", "0", "19", note="one period at 1800 %"),
    tvm_case("5", "-100", "0", "10000", note="large rate"),
    tvm_case("10", "-1000", "0", "500", note="negative rate"),
    tvm_case("2", "-1000", "0", "1", note="near -100 %"),
    tvm_case("10", "-1000", "0", "1000.01", note="tiny rate"),
    tvm_case("10", "-0.01", "0", "0.02", note="small amounts"),
    tvm_case("36", "-1000", "20", "500", note="payments and a balloon"),
    tvm_case("36.25", "10000", "-300", "0", note="odd period, simple"),
    tvm_case("36.25", "10000", "-300", "0", simple=False, note="odd period, compound"),
    tvm_case("10.5", "-5000", "120", "6000", begin=True, note="odd period, BEGIN"),
    tvm_case("24.75", "-5000", "-100", "8000", begin=True, simple=False,
             note="odd period, compound, BEGIN"),
    tvm_case("60", "1e8", "-2e6", "0", note="large amounts"),
    tvm_case("12", "-1500", "125.01", "0", note="rate near 0"),
    # Cash flows.
    irr_case([("-100", 1), ("230", 1), ("-132", 1)], guess="5", note="two rates, the lower"),
    irr_case([("-100", 1), ("230", 1), ("-132", 1)], guess="25", note="two rates, the higher"),
    irr_case([("-500", 1), ("100", 2), ("200", 3)], note="grouped flows"),
    irr_case([("-1000", 1), ("500", 3), ("-200", 1), ("800", 2)], note="three sign changes"),
    irr_case([("-2000", 1), ("700", 4), ("-500", 2), ("900", 5), ("-300", 1)],
             note="four sign changes in groups"),
    irr_case([("-1000", 1), ("0.01", 5)], note="near -100 %"),
    irr_case([("-1000", 1), ("1", 1), ("1", 1)], note="two small returns"),
    irr_case([("-100", 1), ("300", 1), ("200", 1)], note="above 100 %"),
    irr_case([("-1", 1), ("20", 1)], note="1900 %"),
    irr_case([("-1000", 1), ("1000.0625", 1)], note="tiny rate"),
    irr_case([("-250000", 1)] + [(str(100 + 3 * j), 99) for j in range(1, 31)],
             note="thirty groups of 99"),
    irr_case([("-100000", 1), ("8000", 99), ("8000", 99), ("-5000", 1)], note="long annuity"),
    # Bonds.
    ytm_case(D(2004, 4, 28), D(2018, 6, 4), "120.3795648", "6.75", note="many coupons"),
    ytm_case(D(2004, 6, 1), D(2004, 11, 15), "99.5", "5", note="one coupon left"),
    ytm_case(D(2004, 6, 1), D(2004, 11, 15), "102.265625", "5", note="one coupon, tiny yield"),
    ytm_case(D(2005, 8, 31), D(2006, 3, 1), "100.4902222", "6", note="two coupons, short"),
    ytm_case(D(2003, 1, 15), D(2033, 1, 15), "95", "4", note="thirty years, on a coupon date"),
    ytm_case(D(1901, 1, 10), D(2099, 1, 10), "80", "5", note="198 years"),
    ytm_case(D(2010, 3, 3), D(2020, 3, 1), "30", "5", note="large yield"),
    ytm_case(D(2010, 3, 3), D(2012, 3, 1), "1.5", "2", note="very large yield"),
    ytm_case(D(2010, 3, 3), D(2020, 3, 1), "99.99", "0", note="zero coupon, tiny yield"),
    ytm_case(D(2010, 3, 3), D(2015, 9, 1), "112", "0", note="negative yield"),
    ytm_case(D(2021, 5, 20), D(2051, 11, 15), "100.0001", "3", note="price near par"),
]


def ten_digits(x):
    """x rounded to ten significant digits, as the calculator prints it (%.9e), or "-" when x
    lies within a hundredth of a unit of the middle of two ten-digit values."""
    if x == 0:
        return "0.000000000e+00"
    e = int(mpmath.floor(mpmath.log10(abs(x))))
    scaled = abs(x) / mpf(10) ** (e - 9)
    fraction = scaled - mpmath.floor(scaled)
    if abs(fraction - mpf("0.5")) < mpf("0.01"):
        return "-"
    digits = int(mpmath.nint(scaled))
    if digits == 10 ** 10:
        digits //= 10
        e += 1
    text = "%d" % digits
    return "%s%s.%se%+03d" % ("-" if x < 0 else "", text[0], text[1:], e)


def main():
    print("# Rates solved by the calculator and their roots, computed by tools/solve_roots.py.")
    print("# kind\tkeys\troot of the keyed decimals\tten digits of the root in doubles\tcase")
    for kind, keys, function, guess, note in CASES:
        root = pick(function(False), guess)
        binary = pick(function(True), root)
        # The doubles of the inputs must not move the root by a unit of its tenth digit, or no
        # calculator holding doubles could show it.
        unit = mpf(10) ** (mpmath.floor(mpmath.log10(abs(root))) - 9) if root != 0 else mpf(0)
        if abs(binary - root) > unit / 2:
            raise SystemExit("%s: the root moves by %s in doubles" % (keys, binary - root))
        print("%s\t%s\t%s\t%s\t%s" % (kind, keys, mpmath.nstr(root, 30, min_fixed=-5, max_fixed=5),
                                      ten_digits(binary), note))


# ---------------------------------------------------------------- values in closed form
# The exact value of what a key computes from the decimals keyed: the TVM registers from the
# equation above, NPV as the sum of the discounted flows, N(z), its tail and its inverse, PRICE.

CALC_MIN = mpf("9.99999999e-100")  # smaller magnitudes are held as 0


def cancelled(total, *terms):
    """A sum of terms that is 0 for the decimals keyed but for the binary rounding of mpmath's
    60 digits (0.1 + 0.1 + 0.1 - 0.3) as 0."""
    return mpf(0) if abs(total) <= max(abs(t) for t in terms) * mpf(10) ** -50 else total


def tvm_solved(register, n, i, pv, pmt, fv, begin, simple):
    """The register solved from the other four: X, and for n also Y (the periods unrounded)."""
    n, i, pv, pmt, fv = (mpf(v or 0) for v in (n, i, pv, pmt, fv))
    r = i / 100
    whole = mpmath.floor(n)
    frac = n - whole
    w = 1 + r if begin else mpf(1)
    k = 1 + r * frac if simple else (1 + r) ** frac
    g = (1 + r) ** whole
    a = whole if r == 0 else (g - 1) / r  # the payments' growth over the whole periods
    if register == "FV":
        return [cancelled(-(pv * k * g + w * pmt * a), pv * k * g, w * pmt * a)]
    if register == "PV":
        return [cancelled(-(fv + w * pmt * a), fv, w * pmt * a) / (k * g)]
    if register == "PMT":
        return [cancelled(-(fv + pv * k * g), fv, pv * k * g) / (w * a)]
    if r == 0:
        periods = -(fv + pv) / pmt
    else:
        periods = mpmath.log((w * pmt - fv * r) / (w * pmt + pv * r)) / mpmath.log(1 + r)
    shown = mpmath.floor(periods) if periods >= 0 else mpmath.ceil(periods)
    if abs(periods - shown) >= mpf("0.005"):
        shown += 1
    return [shown, periods]


def tvm_value_case(register, n, i, pv, pmt, fv, begin=False, simple=True, note=""):
    given = {"n": n, "i": i, "PV": pv, "PMT": pmt, "FV": fv}
    mode = ("g 7 " if begin else "g 8 ") + ("" if simple else "STO EEX ")
    keys = mode + " ".join("%s %s" % (number_keys(given[name]), name)
                           for name in ("n", "i", "PV", "PMT", "FV") if name != register)
    keys += " " + register
    values = tvm_solved(register, n, i, pv, pmt, fv, begin, simple)
    return ("TVM " + register, keys, values, note)


def npv_value_case(i, groups, note=""):
    keys = number_keys(groups[0][0]) + " g PV"
    for flow, count in groups[1:]:
        keys += " " + number_keys(flow) + " g PMT"
        if count != 1:
            keys += " %d g FV" % count
    keys += " " + number_keys(i) + " i f PV"
    v = 1 / (1 + mpf(i) / 100)
    terms = []
    for flow, count in groups:
        for _ in range(count):
            terms.append(mpf(flow) * v ** len(terms))
    return ("NPV", keys, [cancelled(mpmath.fsum(terms), *terms)], note)


def normal_case(z, note=""):
    z = mpf(z)
    keys = number_keys(mpmath.nstr(z, 15)) + " g 9"
    return ("N(z)", keys, [mpmath.ncdf(z), mpmath.ncdf(-z)], note)


def quantile_case(p, note=""):
    target = mpf(p)
    # The root of ln N(z) = ln p, which keeps its digits in the far lower tail, and of
    # ln(1 - N(z)) = ln(1 - p) above the middle.
    if target <= mpf("0.5"):
        f = lambda z: mpmath.log(mpmath.ncdf(z)) - mpmath.log(target)
    else:
        f = lambda z: mpmath.log(mpmath.ncdf(-z)) - mpmath.log(1 - target)
    smaller = min(target, 1 - target)
    guess = mpmath.sqrt(-2 * mpmath.log(smaller)) if smaller < mpf("0.1") else 0
    guess = -guess if target < mpf("0.5") else guess
    z = mpmath.findroot(f, guess) if target != mpf("0.5") else mpf(0)
    return ("z", number_keys(p) + " g /", [z], note)


def price_case(settlement, maturity, yield_, coupon, dmy=False, note=""):
    keys = "%s%s i %s PMT %s ENTER %s f y^x" % (
        "g 4 " if dmy else "", number_keys(yield_), number_keys(coupon),
        date_keys(settlement, dmy), date_keys(maturity, dmy))
    dates = [maturity]
    while dates[-1] > settlement:
        dates.append(months_before(maturity, 6 * len(dates)))
    prev, next_ = dates[-1], dates[-2]
    coupons = len(dates) - 1
    E = day(next_) - day(prev)
    A = day(settlement) - day(prev)
    DSC = day(next_) - day(settlement)
    DSM = day(maturity) - day(settlement)
    c = mpf(coupon)
    y = mpf(yield_)
    accrued = c / 2 * A / E
    if DSM <= DSC:
        dirty = (100 + c / 2) / (1 + y / 100 * DSM / (2 * E))
    else:
        b = 1 + y / 200
        phi = DSC / E
        dirty = 100 * b ** -(phi + coupons - 1)
        for k in range(1, coupons + 1):
            dirty += c / 2 * b ** -(phi + k - 1)
    return ("PRICE", keys, [dirty - accrued, accrued], note)


VALUE_CASES = [
    # Tiny rates: the growth less one keeps its digits.
    tvm_value_case("PMT", "12", "1e-9", "1000", None, "0", note="1e-9 %, a year of payments"),
    tvm_value_case("PMT", "12", "1e-6", "1000", None, "0", note="1e-6 %"),
    tvm_value_case("FV", "12", "1e-9", "1000", "-100", None, note="1e-9 %, FV"),
    tvm_value_case("PV", "12", "1e-9", None, "-100", "0", note="1e-9 %, PV"),
    tvm_value_case("PV", "360", "1e-30", None, "-500", "1000", note="1e-30 %"),
    tvm_value_case("FV", "1000000000", "1e-12", "-1", "0", None, note="a billion periods"),
    # A steep negative rate: the growth shrinks to 1e-90, below what the growth less one holds.
    tvm_value_case("PMT", "360", "-43.76", "-9.6e44", None, "0", note="growth 1e-90, PMT"),
    tvm_value_case("FV", "360", "-43.76", "-9.6e44", "0", None, note="growth 1e-90, FV"),
    tvm_value_case("PMT", "1e12", "1e-14", "1e6", None, "0", note="10^12 periods, 1e-14 %"),
    tvm_value_case("n", None, "1e-9", "1000", "-83.33333334", "0", note="n at 1e-9 %"),
    tvm_value_case("n", None, "1e-7", "-100", "0", "100.0001", note="n, growth at a tiny rate"),
    # Ordinary rates and terms.
    tvm_value_case("PMT", "360", "0.5", "100000", None, "0", note="thirty-year mortgage"),
    tvm_value_case("PMT", "360", "0.5", "100000", None, "0", begin=True, note="mortgage, BEGIN"),
    tvm_value_case("PV", "48", "0.75", None, "-200", "0", note="four-year loan"),
    tvm_value_case("FV", "120", "0.4", "-1000", "-50", None, begin=True, note="savings, BEGIN"),
    tvm_value_case("n", None, "0.5", "100000", "-599.55", "0", note="n of a mortgage"),
    tvm_value_case("n", None, "1", "-1000", "0", "2000", note="n of a doubling"),
    tvm_value_case("PMT", "36.25", "1.2", "10000", None, "0", note="odd period, simple"),
    tvm_value_case("PMT", "36.25", "1.2", "10000", None, "0", simple=False,
                   note="odd period, compound"),
    tvm_value_case("FV", "24.75", "0.9", "-5000", "-100", None, begin=True, simple=False,
                   note="odd period, compound, BEGIN"),
    tvm_value_case("PV", "10.5", "2", None, "120", "6000", begin=True, note="odd period, BEGIN"),
    # Results that cancel: far smaller than their terms.
    tvm_value_case("FV", "84", "1.4351", "-465972.87", "9582.19", None,
                   note="FV a millionth of its terms"),
    tvm_value_case("PV", "84", "1.4351", None, "9582.19", "3.481087546e-1",
                   note="PV of a balloon that cancels"),
    tvm_value_case("FV", "3", "0", "1", "-3.333333333e-1", None, note="no interest, cancelling"),
    tvm_value_case("PV", "3", "0", None, "0.1", "-0.3", note="no interest: exactly 0"),
    tvm_value_case("PMT", "7", "0", "0.7", None, "0", note="no interest, PMT"),
    tvm_value_case("n", None, "0", "0.3", "-0.1", "0", note="no interest, n"),
    # Huge rates and periods.
    tvm_value_case("FV", "10", "1000", "-1", "0", None, note="1000 % for ten periods"),
    tvm_value_case("PMT", "100", "50", "1000", None, "0", note="50 % for a hundred periods"),
    tvm_value_case("PV", "5000", "10", None, "-1", "0", note="five thousand periods"),
    tvm_value_case("FV", "1000", "-5", "-1000", "0", None, note="a negative rate"),
    tvm_value_case("PMT", "1000", "-99.9", "1", None, "0", note="near -100 %"),
    # Cash flows.
    npv_value_case("1e-9", [("0", 1), ("1000", 12)], note="one group at 1e-9 %"),
    npv_value_case("1e-9", [("-1000", 1), ("83.33333334", 12)], note="tiny rate, cancelling"),
    npv_value_case("10", [("-1000", 1), ("300", 4)], note="four equal returns"),
    npv_value_case("7.713847295", [("-1000", 1), ("300", 4)], note="at the rate of return"),
    npv_value_case("0", [("-500", 1), ("100.1", 2), ("99.9", 3)], note="no interest"),
    npv_value_case("1.5", [("-250000", 1)] + [(str(100 + 3 * j), 99) for j in range(1, 31)],
                   note="thirty groups of 99"),
    npv_value_case("-30", [("100", 1), ("-50", 5), ("20", 3)], note="a negative rate"),
    npv_value_case("500", [("-1", 1), ("10", 10)], note="500 %"),
    # N(z) and its upper tail, from -37 to 37.
] + [normal_case(z, note="N(%s) and its tail" % z) for z in (
    "-37", "-21", "-15", "-8.5", "-6", "-5", "-3", "-1.96", "-1", "-0.25", "0", "1e-9",
    "0.5", "1.644853627", "3", "5", "7.071", "9", "12", "20", "37")] + [
    # The quantile z, in the middle and in both tails.
] + [quantile_case(p, note="z of %s" % p) for p in (
    "1e-99", "1e-20", "1e-10", "0.001", "0.025", "0.3", "5.000000001e-1", "0.6", "0.9", "0.975",
    "0.999", "0.9999999", "9.999999999e-1")] + [
    # Bond prices and their accrued interest.
    price_case(D(2004, 4, 28), D(2018, 6, 4), "4.75", "6.75", note="many coupons"),
    price_case(D(2004, 6, 1), D(2004, 11, 15), "5.5", "5", note="one coupon left"),
    price_case(D(2003, 1, 15), D(2033, 1, 15), "4.3", "4", note="thirty years, on a coupon day"),
    price_case(D(1901, 1, 10), D(2099, 1, 10), "6", "5", note="198 years"),
    price_case(D(2010, 3, 3), D(2020, 3, 1), "1e-6", "5", note="a tiny yield"),
    price_case(D(2010, 3, 3), D(2015, 9, 1), "-2", "0", note="zero coupon, negative yield"),
    price_case(D(2010, 3, 3), D(2012, 3, 1), "150", "2", note="a very large yield"),
    price_case(D(2034, 9, 12), D(2035, 6, 13), "0.0001", "10.48", dmy=True,
               note="two coupons left, tiny yield"),
]


def held(x):
    """x as the calculator can hold it: magnitudes below its smallest number are 0."""
    return mpf(0) if abs(x) < CALC_MIN else x


def values_main():
    print("# Results the calculator computes in closed form, exact for the decimals keyed,")
    print("# computed by tools/solve_roots.py --values.")
    print("# kind\tkeys\tregister\texact value\tten digits\tcase")
    for kind, keys, values, note in VALUE_CASES:
        for register, value in zip(("X", "Y"), values):
            value = held(value)
            print("%s\t%s\t%s\t%s\t%s\t%s" % (
                kind, keys, register, mpmath.nstr(value, 30, min_fixed=-5, max_fixed=5),
                ten_digits(value), note))


if __name__ == "__main__":
    values_main() if sys.argv[1:] == ["--values"] else main()
