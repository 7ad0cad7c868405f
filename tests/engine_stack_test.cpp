// The stack, arithmetic, one-number and percentage functions, STO and RCL with register
// arithmetic, and the errors that leave everything as it was.
#include <cmath>

#include "tests/engine_fixture.h"

namespace {

// The stored form of a ten-digit decimal: any result that rounds to it is exactly this double.
double D(double v) { return RoundTo10Digits(v); }

struct StackCase {
    const char* keys;
    double x, y;
    const char* display;
};

TEST_F(EngineTest, ArithmeticAndFunctions) {
    // clang-format off
    const StackCase cases[] = {
        // keys                          X             Y    display
        {"1.000000001 ENTER 1 -",        1e-9,         0,   "0.000000001"},
        {"0.1 ENTER 0.2 +",              0.3,          0,   "0.30"},
        {"1 EEX 10 ENTER 1 +",           1e10,         0,   "1.000000000 10"},
        {"5 ENTER 3 -",                  2,            0,   "2.00"},
        {"7 ENTER 2 /",                  3.5,          0,   "3.50"},
        {"10 ENTER 3 /",                 3.333333333,  0,   "3.33"},
        {"6 ENTER 7 *",                  42,           0,   "42.00"},
        {"2 CHS ENTER 3 y^x",            -8,           0,   "-8.00"},
        {"0 ENTER 2 y^x",                0,            0,   "0.00"},
        {"2 ENTER 10 y^x",               1024,         0,   "1,024.00"},
        {"1 EEX 99 ENTER 10 *",          CALC_MAX,     0,   "9.999999999 99"},
        {"1 EEX 99 CHS ENTER 1 EEX 9 /", 0,            0,   "0.00"},            // underflow gives 0
        {"200 ENTER 15 %",               30,           200, "30.00"},
        {"200 ENTER 50 %T",              25,           200, "25.00"},
        {"200 ENTER 250 D%",             25,           200, "25.00"},
        {"200 ENTER 150 D%",             -25,          200, "-25.00"},
        {"4 ENTER 2 + g +",              2,            6,   "2.00"},
        {"3 g *",                        9,            0,   "9.00"},
        {"9 g y^x",                      3,            0,   "3.00"},
        {"0 g y^x",                      0,            0,   "0.00"},            // the root of 0 is 0
        {"4 1/x",                        0.25,         0,   "0.25"},
        {"1 g 1/x",                      2.718281828,  0,   "2.72"},
        {"2 g %T",                       0.6931471806, 0,   "0.69"},
        {"12.75 g %",                    12,           0,   "12.00"},
        {"12.75 g D%",                   0.75,         0,   "0.75"},
        {"12.75 CHS g %",                -12,          0,   "-12.00"},
        {"12.75 CHS g D%",               -0.75,        0,   "-0.75"},
        {"1 ENTER 2 x<>y",               1,            2,   "1.00"},
        {"5 CHS",                        -5,           0,   "-5"},
        {"5 ENTER CHS",                  -5,           5,   "-5.00"},
    };
    // clang-format on
    for (const StackCase& c : cases) {
        SCOPED_TRACE(c.keys);
        Keys(c.keys);
        EXPECT_EQ(Display(), c.display);
        if (calc.entryState != Entering) {
            EXPECT_EQ(calc.X, D(c.x));
            EXPECT_EQ(calc.Y, D(c.y));
        }
    }
}

TEST_F(EngineTest, RollDownAndLastX) {
    Keys("1 ENTER 2 ENTER 3 ENTER 4 RDN");
    EXPECT_EQ(calc.X, 3);
    EXPECT_EQ(calc.Y, 2);
    EXPECT_EQ(calc.Z, 1);
    EXPECT_EQ(calc.T, 4);

    Keys("1 ENTER 2 ENTER 3 ENTER 4 +");  // T is copied down by the drop
    EXPECT_EQ(calc.X, 7);
    EXPECT_EQ(calc.Y, 2);
    EXPECT_EQ(calc.Z, 1);
    EXPECT_EQ(calc.T, 1);
    EXPECT_EQ(calc.LSTx, 4);

    Keys("9 g y^x 1/x");  // one-number functions save the X they replace
    EXPECT_EQ(calc.LSTx, 3);
    Keys("200 ENTER 15 %");
    EXPECT_EQ(calc.LSTx, 15);
    Keys("5 ENTER 2 x<>y RDN");  // moves leave last x alone
    EXPECT_EQ(calc.LSTx, 0);
}

TEST_F(EngineTest, ClearXDisablesTheLift) {
    Keys("5 ENTER 3 CLx");
    EXPECT_EQ(calc.X, 0);
    EXPECT_EQ(calc.Y, 5);
    EXPECT_EQ(Display(), "0.00");
    PressKeys("4 +");
    EXPECT_EQ(calc.X, 9);

    Keys("5 ENTER 3 + 7 CLx");  // the number being keyed is dropped, not completed
    EXPECT_EQ(calc.X, 0);
    EXPECT_EQ(calc.Y, 8);
}

struct ErrorCase {
    const char* keys;
    const char* message;
    double x, y, lastX;  // all unchanged by the failing key
};

// A failing function shows its message and changes neither the stack nor last x; the next key
// release only clears the message and shows X again.
TEST_F(EngineTest, ErrorsLeaveTheStackAlone) {
    // clang-format off
    const ErrorCase cases[] = {
        // keys                     message    X    Y   LSTx
        {"9 ENTER 1 + 5 ENTER 0 /", "Error 0", 0,   5,  1},
        {"2 CHS ENTER 0.5 y^x",     "Error 0", 0.5, -2, 0},
        {"0 ENTER 0 y^x",           "Error 0", 0,   0,  0},
        {"0 ENTER 1 CHS y^x",       "Error 0", -1,  0,  0},
        {"7 ENTER 0 1/x",           "Error 0", 0,   7,  0},
        {"0 g %T",                  "Error 0", 0,   0,  0},
        {"4 CHS g %T",              "Error 0", -4,  0,  0},
        {"4 CHS g y^x",             "Error 0", -4,  0,  0},
        {"0 ENTER 50 %T",           "Error 0", 50,  0,  0},
        {"0 ENTER 50 D%",           "Error 0", 50,  0,  0},
        {"4 ENTER 0 RCL / 2",       "Error 0", 0,   4,  0},
    };
    // clang-format on
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.keys);
        Keys(c.keys);
        EXPECT_EQ(Display(), c.message);
        EXPECT_EQ(calc.entryState, ErrorShown);
        EXPECT_EQ(calc.X, c.x);
        EXPECT_EQ(calc.Y, c.y);
        EXPECT_EQ(calc.LSTx, c.lastX);
        PressKeys("7");  // only clears the message
        EXPECT_EQ(calc.entryState, Complete);
        EXPECT_EQ(calc.X, c.x);
        EXPECT_EQ(calc.Y, c.y);
        EXPECT_EQ(calc.liftState, LiftEnabled);
    }
    Keys("5 ENTER 0 / 7");
    EXPECT_EQ(Display(), "0.00");
    PressKeys("3");  // the lift is enabled again: 3 pushes the 0 up
    EXPECT_EQ(calc.Y, 0);
    EXPECT_EQ(calc.Z, 5);
}

TEST_F(EngineTest, StoreAndRecallRegisters) {
    Keys("7 STO 4 CLx 1 ENTER 2 RCL 4");  // RCL lifts
    EXPECT_EQ(calc.X, 7);
    EXPECT_EQ(calc.Y, 2);
    EXPECT_EQ(calc.Z, 1);

    Keys("5 STO 1 3");  // STO leaves X and enables the lift
    EXPECT_EQ(calc.registers[1], 5);
    EXPECT_EQ(calc.Y, 5);

    Keys("4 STO . 5");  // R.5 is register 15
    EXPECT_EQ(calc.registers[15], 4);
    EXPECT_EQ(calc.registers[5], 0);
    EXPECT_EQ(calc.registerDot, 0);
    Keys("3 STO . 0 10 RCL + . 0");
    EXPECT_EQ(calc.X, 13);
    EXPECT_EQ(calc.Y, 3);  // the arithmetic forms replace X without a lift

    Keys("10 STO 2 3 RCL - 2");  // register minus X
    EXPECT_EQ(calc.X, 7);
    Keys("10 STO 2 3 RCL / 2");
    EXPECT_EQ(calc.X, D(3.333333333));
    Keys("10 STO 2 3 RCL * 2");
    EXPECT_EQ(calc.X, 30);

    Keys("10 STO 1 5 STO + 1");
    EXPECT_EQ(calc.registers[1], 15);
    PressKeys("STO - 1");
    EXPECT_EQ(calc.registers[1], 10);
    PressKeys("STO * 1");
    EXPECT_EQ(calc.registers[1], 50);
    PressKeys("STO / 1");
    EXPECT_EQ(calc.registers[1], 10);
    EXPECT_EQ(calc.X, 5);
    PressKeys("0.1 STO + 1 0.2 STO + 1");  // register sums are rounded like the others
    EXPECT_EQ(calc.registers[1], D(10.3));
}

TEST_F(EngineTest, StoreArithmeticErrors) {
    Keys("5 EEX 99 STO 1 10 STO * 1");
    EXPECT_EQ(Display(), "Error 1");
    EXPECT_EQ(calc.registers[1], 5e99);
    Keys("5 EEX 99 STO 1 CHS STO - 1");
    EXPECT_EQ(Display(), "Error 1");
    EXPECT_EQ(calc.registers[1], 5e99);
    Keys("5 STO 3 0 STO / 3");
    EXPECT_EQ(Display(), "Error 0");
    EXPECT_EQ(calc.registers[3], 5);
    Keys("5 EEX 99 STO 1 10 RCL * 1");  // recall arithmetic clamps without an error
    EXPECT_EQ(calc.X, CALC_MAX);
    EXPECT_EQ(calc.entryState, Complete);
}

TEST_F(EngineTest, ClearingKeys) {
    Keys("1 ENTER 2 ENTER 3 + f CHS");  // RPN mode: the stack and last x are cleared
    EXPECT_EQ(calc.X, 0);
    EXPECT_EQ(calc.Y, 0);
    EXPECT_EQ(calc.Z, 0);
    EXPECT_EQ(calc.LSTx, 0);
    EXPECT_EQ(calc.algMode, 0);

    Keys("4 STO 1 STO . 9 1 ENTER 2 + f BSP");  // CLEAR REG
    EXPECT_EQ(calc.registers[1], 0);
    EXPECT_EQ(calc.registers[19], 0);
    EXPECT_EQ(calc.X, 0);
    EXPECT_EQ(calc.Y, 0);
    EXPECT_EQ(calc.LSTx, 0);
    for (CalcNumber count : calc.Nj) EXPECT_EQ(count, 1);
    EXPECT_EQ(Display(), "0.00");
}

TEST(SharedOperations, ClearRegistersKeepsTheFinancialRegisters) {
    calc.n = 360;
    calc.PV = 100000;
    calc.LSTx = 3;
    calc.registers[30] = 2;
    calc.Nj[7] = 4;
    ClearRegisters();
    EXPECT_EQ(calc.n, 360);
    EXPECT_EQ(calc.PV, 100000);
    EXPECT_EQ(calc.LSTx, 0);
    EXPECT_EQ(calc.registers[30], 0);
    EXPECT_EQ(calc.Nj[7], 1);
    calc.n = calc.PV = 0;
}

}  // namespace
