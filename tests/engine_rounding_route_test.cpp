// The number model's quick route against the route it replaced. RoundTo10Digits and the value
// an entry gives X were once computed with a division, std::floor and std::pow, and the keyed
// number with a point read back from its text; the faster forms must give every value and every
// clamp flag bit for bit as before. The old routes are kept here, as they were, and both are
// asked at random over every exponent, at and beside the decimal ties of the tenth digit, at the
// powers of ten and at the limits of the range.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/entry.h"
#include "tests/engine_fixture.h"

namespace {

// --- The old route, as it was ---

constexpr int OLD_POWER_LOW = -105, OLD_POWER_HIGH = 109;
constexpr int OLD_POWER_COUNT = OLD_POWER_HIGH - OLD_POWER_LOW + 1;
struct OldPowersOfTen {
    double value[OLD_POWER_COUNT];
    double bandAbove[OLD_POWER_COUNT];
    double bandBelow[OLD_POWER_COUNT];
    int floorLog10[OLD_POWER_COUNT];
    OldPowersOfTen() {
        for (int k = 0; k < OLD_POWER_COUNT; ++k) {
            value[k] = std::pow(10.0, k + OLD_POWER_LOW);
            bandAbove[k] = value[k] * (1 + 1e-11);
            bandBelow[k] = value[k] * (1 - 1e-11);
            floorLog10[k] = static_cast<int>(std::floor(std::log10(value[k])));
        }
    }
};

const OldPowersOfTen& OldPowers() {
    static const OldPowersOfTen powers;
    return powers;
}

double OldPowerOfTen(int p) {
    if (p < OLD_POWER_LOW || p > OLD_POWER_HIGH) return std::pow(10.0, p);
    return OldPowers().value[p - OLD_POWER_LOW];
}

int OldFloorLog10(double a) {
    int binary = static_cast<int>((std::bit_cast<uint64_t>(a) >> 52) & 0x7FF) - 1023;
    if (binary < -340 || binary > 340) return static_cast<int>(std::floor(std::log10(a)));
    int e = (binary * 78913) >> 18;
    const OldPowersOfTen& powers = OldPowers();
    if (a >= powers.value[e + 1 - OLD_POWER_LOW])
        ++e;
    else if (a < powers.value[e - OLD_POWER_LOW])
        --e;
    const int k = e - OLD_POWER_LOW;
    if (a == powers.value[k]) return powers.floorLog10[k];
    if (a < powers.bandAbove[k] || a > powers.bandBelow[k + 1])
        return static_cast<int>(std::floor(std::log10(a)));
    return e;
}

CalcNumber OldRoundTo10Digits(double v, Flag& overflow) {
    overflow = 0;
    if (std::isnan(v) || v == INFINITY) {
        overflow = 1;
        return CALC_MAX;
    }
    if (v == -INFINITY) {
        overflow = 1;
        return -CALC_MAX;
    }
    double a = std::fabs(v);
    if (a < CALC_MIN) return 0.0;
    if (v > CALC_MAX) {
        overflow = 1;
        return CALC_MAX;
    }
    if (v < -CALC_MAX) {
        overflow = 1;
        return -CALC_MAX;
    }
    int e = OldFloorLog10(a);
    int p = 9 - e;
    double scale = OldPowerOfTen(p);
    double r = std::floor(a * scale + 0.5);
    double s = v < 0 ? -1.0 : 1.0;
    return (s / scale) * r;
}

// The entry buffer's old reading: up to 15 digits alone from the digits, anything else (a
// point among them) read back from its text.
double OldBufferValue(const std::string& buffer) {
    double whole = 0;
    for (size_t k = 0; k < buffer.size(); ++k) {
        const char c = buffer[k];
        if (c < '0' || c > '9' || k == 15) return ReadNumber(buffer.c_str());
        whole = whole * 10 + (c - '0');
    }
    return whole;
}

CalcNumber OldEntryValue(const std::string& buffer, const std::string& exponent, bool negative,
                         Flag& overflow) {
    double m = OldBufferValue(buffer);
    int e = exponent.empty() ? 0 : static_cast<int>(std::strtol(exponent.c_str(), nullptr, 10));
    double s = negative ? -1.0 : 1.0;
    return OldRoundTo10Digits(m / (e == 0 ? 1.0 : std::pow(10.0, -e)) * s, overflow);
}

// --- The comparison ---

std::string Show(double v) {
    std::ostringstream out;
    out << std::setprecision(17) << v << " (0x" << std::hex << std::bit_cast<uint64_t>(v) << ")";
    return out.str();
}

// Compares the two routes on each input and keeps the first few disagreements, so that millions
// of inputs cost no assertion each.
struct Comparison {
    long checked = 0;
    long failures = 0;
    std::vector<std::string> first;

    void Check(double v) {
        ++checked;
        Flag oldFlag = 7;
        const double expected = OldRoundTo10Digits(v, oldFlag);
        calc.overflowFlag = 7;  // neither 0 nor 1: the new route must write it
        const double actual = RoundTo10Digits(v);
        if (std::bit_cast<uint64_t>(actual) == std::bit_cast<uint64_t>(expected) &&
            calc.overflowFlag == oldFlag)
            return;
        if (++failures <= 10)
            first.push_back(Show(v) + " gives " + Show(actual) + " flag " +
                            std::to_string(calc.overflowFlag) + ", before " + Show(expected) +
                            " flag " + std::to_string(oldFlag));
    }
    // v and -v, and their neighbours up to steps units of the last place either side.
    void CheckAround(double v, int steps) {
        for (double s : {v, -v}) {
            Check(s);
            double below = s, above = s;
            for (int k = 0; k < steps; ++k) {
                below = std::nextafter(below, -INFINITY);
                above = std::nextafter(above, INFINITY);
                Check(below);
                Check(above);
            }
        }
    }
    void Expect() const {
        EXPECT_EQ(failures, 0) << "of " << checked << " inputs; the first:\n"
                               << [this] {
                                      std::string all;
                                      for (const std::string& line : first)
                                          all += "  " + line + "\n";
                                      return all;
                                  }();
    }
};

double Parse(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

class RoundingRoute : public ::testing::Test {
protected:
    void SetUp() override { ResetMachine(); }
    void TearDown() override { ResetMachine(); }
};

// Any bit pattern at all (NaNs, infinities, subnormals, every binary exponent), then the
// finite doubles of the calculator's range and a little beyond, with each binary exponent
// equally likely.
TEST_F(RoundingRoute, AgreesAtRandomOverEveryExponent) {
    std::mt19937_64 random(20270102);
    Comparison comparison;
    for (int k = 0; k < 500000; ++k) comparison.Check(std::bit_cast<double>(random()));
    std::uniform_int_distribution<uint64_t> exponent(1023 - 340, 1023 + 340);
    for (int k = 0; k < 2000000; ++k) {
        const uint64_t bits = random();
        comparison.Check(
            std::bit_cast<double>((bits & 0x800FFFFFFFFFFFFFull) | (exponent(random) << 52)));
    }
    comparison.Expect();
}

// x.xxxxxxxxx5 times 10^e, the halfway points of the tenth digit (the nearest double to each,
// which lies on either side of the decimal), and two units of the last place either side, in
// every decade the calculator holds, with the carries into the next decade and the smallest
// mantissa among them.
TEST_F(RoundingRoute, AgreesAtAndBesideTheTiesOfTheTenthDigit) {
    std::mt19937_64 random(5);
    std::uniform_int_distribution<long long> mantissa(1000000000LL, 9999999999LL);
    Comparison comparison;
    char text[48];
    for (int e = -100; e <= 99; ++e) {
        for (int k = 0; k < 150; ++k) {
            long long m = k == 0 ? 9999999999LL : k == 1 ? 1000000000LL : mantissa(random);
            std::snprintf(text, sizeof text, "%lld5e%d", m, e - 10);
            comparison.CheckAround(Parse(text), 2);
        }
    }
    comparison.Expect();
}

// Powers of ten, as the nearest double and as std::pow gives them, the ten-digit values just
// below each and the tie that carries into it, with their neighbours.
TEST_F(RoundingRoute, AgreesAtThePowersOfTen) {
    Comparison comparison;
    char text[48];
    for (int e = -110; e <= 110; ++e) {
        std::snprintf(text, sizeof text, "1e%d", e);
        comparison.CheckAround(Parse(text), 4);
        comparison.CheckAround(std::pow(10.0, e), 4);
        std::snprintf(text, sizeof text, "9.999999999e%d", e);
        comparison.CheckAround(Parse(text), 2);
        std::snprintf(text, sizeof text, "9.9999999995e%d", e);
        comparison.CheckAround(Parse(text), 2);
        std::snprintf(text, sizeof text, "1.000000001e%d", e);
        comparison.CheckAround(Parse(text), 2);
    }
    comparison.Expect();
}

TEST_F(RoundingRoute, AgreesAtTheLimits) {
    using limits = std::numeric_limits<double>;
    Comparison comparison;
    for (double v : {CALC_MAX, 9.9999999995e99, 9.9999999994e99, 1e100, 1e99, CALC_MIN,
                     9.999999995e-100, 9.999999985e-100, 5e-100, 1e-99, 1e-100, limits::min(),
                     limits::denorm_min(), limits::min() / 3, limits::max(), 0.5, 1.0, 2.0 / 3})
        comparison.CheckAround(v, 4);
    for (double v : {0.0, -0.0, limits::infinity(), -limits::infinity(), limits::quiet_NaN(),
                     -limits::quiet_NaN(), limits::signaling_NaN(),
                     std::bit_cast<double>(0x7FF0000000000001ull),
                     std::bit_cast<double>(0xFFF8000000001234ull)})
        comparison.Check(v);
    comparison.Expect();
    EXPECT_FALSE(std::signbit(RoundTo10Digits(-0.0)));
    EXPECT_FALSE(std::signbit(RoundTo10Digits(-1e-100)));
}

// The clamp's flag goes to the computation's own flag while one is in force, as before.
TEST_F(RoundingRoute, ClampFlagGoesToTheComputationInForce) {
    calc.overflowFlag = 0;
    {
        OffLockComputation computation;
        EXPECT_EQ(RoundTo10Digits(1e100), CALC_MAX);
    }
    EXPECT_EQ(calc.overflowFlag, 0);
    EXPECT_EQ(RoundTo10Digits(-1e100), -CALC_MAX);
    EXPECT_EQ(calc.overflowFlag, 1);
}

// The entry's value from its buffer, exponent field and sign, as the old reading gave it:
// buffers of digits with a point anywhere (or none, or two, or a bare point), up to the
// buffer's size, leading and trailing zeros among them, with every exponent and both signs.
TEST_F(RoundingRoute, EntryValueAgreesWithTheTextReading) {
    std::mt19937_64 random(99);
    long checked = 0, failures = 0;
    std::string firstFailure;
    auto check = [&](const std::string& buffer, const std::string& exponent, bool negative) {
        ++checked;
        CopyAscii(calc.display.entryBuffer, ENTRY_SIZE, buffer.c_str());
        CopyAscii(calc.display.exponentText, EXPONENT_SIZE, exponent.c_str());
        calc.display.entryNegative = negative;
        Flag oldFlag = 7;
        const double expected = OldEntryValue(buffer, exponent, negative, oldFlag);
        calc.overflowFlag = 7;
        const double actual = EntryValue();
        if (std::bit_cast<uint64_t>(actual) == std::bit_cast<uint64_t>(expected) &&
            calc.overflowFlag == oldFlag)
            return;
        if (++failures == 1)
            firstFailure = "\"" + buffer + "\" e \"" + exponent + "\"" + (negative ? " -" : "") +
                           " gives " + Show(actual) + ", before " + Show(expected);
    };
    for (const char* buffer :
         {"", ".", "0", "0.", ".0", "5.", ".5", "0.1", "1.5", "..", "1.2.3", "999999999999999",
          "9999999999999999", "99999999999999.9", "999999999999999.9", "0.00000000000001",
          "0.000000000000001", "12345678901234567890", "1234567890.123456789"})
        for (const char* exponent : {"", "00", "-00", "05", "-05", "99", "-99", "-98"})
            for (bool negative : {false, true}) check(buffer, exponent, negative);
    std::uniform_int_distribution<int> length(1, ENTRY_SIZE - 3), digit(0, 9),
        exponentValue(-99, 99);
    for (int k = 0; k < 100000; ++k) {
        std::string buffer;
        const int n = length(random);
        const bool longDigits = k % 4 == 0;
        for (int d = 0; d < (longDigits ? n : std::min(n, 11)); ++d)
            buffer += static_cast<char>('0' + (k % 3 == 0 && d < 4 ? 0 : digit(random)));
        const int points = k % 50 == 0 ? 2 : k % 7 == 0 ? 0 : 1;
        for (int p = 0; p < points; ++p)
            buffer.insert(buffer.begin() + static_cast<long>(random() % (buffer.size() + 1)), '.');
        std::string exponent;
        if (k % 3 != 0) {
            char text[8];
            const int e = exponentValue(random);
            std::snprintf(text, sizeof text, "%.2d", e);
            exponent = text;
        }
        check(buffer, exponent, random() & 1);
    }
    EXPECT_EQ(failures, 0) << "of " << checked << "; the first: " << firstFailure;
}

}  // namespace
