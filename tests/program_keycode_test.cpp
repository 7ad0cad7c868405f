// Keycodes: every example line encodes to its stated code and decodes back to its key, prefix,
// label and dot; decoding a line sets registerDot and a GTO step's target.
#include <gtest/gtest.h>

#include "engine/calc_state.h"
#include "program/program_memory.h"

namespace {

struct KeycodeCase {
    const char* line;
    KeycodeFields fields;  // type, row, column, selector, dot, gotoLine
    Keycode keycode;
};

// clang-format off
const KeycodeCase KEYCODE_CASES[] = {
    // line         type          row col sel dot goto     keycode
    {"n",           {PrefixNone,   9,  0,  0,  0,  0},     900},
    {"f n",         {PrefixF,      9,  0,  1,  0,  0},     10901},
    {"g n",         {PrefixG,      9,  0,  2,  0,  0},     20902},
    {"RCL g n",     {PrefixRclG,   9,  0,  2,  0,  0},     20907},
    {"STO n",       {PrefixSto,    9,  0,  0,  0,  0},     904},
    {"5",           {PrefixNone,   2,  1,  0,  0,  0},     1200},
    {"STO . 5",     {PrefixSto,    2,  1,  0,  1,  0},     1254},
    {"STO + 5",     {PrefixStoAdd, 2,  1,  0,  0,  0},     1212},
    {"RCL ÷ . 5",   {PrefixRclDiv, 2,  1,  0,  1,  0},     1269},
    {"ENTER",       {PrefixNone,   4,  2,  0,  0,  0},     2400},
    {"g ENTER",     {PrefixG,      4,  2,  2,  0,  0},     22402},
    {"+",           {PrefixNone,   0,  3,  0,  0,  0},     3000},
    {"GTO 012",     {PrefixGto,    7,  2,  2,  0,  12},    30012},
    {"GTO 000",     {PrefixGto,    7,  2,  2,  0,  0},     30000},
    {"GTO 999",     {PrefixGto,    7,  2,  2,  0,  999},   30999},
};
// clang-format on

TEST(ProgramKeycode, ExamplesEncodeAndDecodeAsStated) {
    for (const KeycodeCase& c : KEYCODE_CASES) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(EncodeKeycode(c.fields), c.keycode);
        EXPECT_TRUE(IsValidKeycode(c.keycode));
        calc.registerDot = 1 - c.fields.dot;
        calc.gotoLine = -1;
        KeycodeFields f = DecodeKeycode(c.keycode);
        EXPECT_EQ(f.type, c.fields.type);
        EXPECT_EQ(f.row, c.fields.row);
        EXPECT_EQ(f.column, c.fields.column);
        EXPECT_EQ(f.selector, c.fields.selector);
        EXPECT_EQ(f.dot, c.fields.dot);
        EXPECT_EQ(calc.registerDot, c.fields.dot);
        // Only a GTO step sets the target.
        EXPECT_EQ(calc.gotoLine, c.fields.type == PrefixGto ? c.fields.gotoLine : -1);
    }
}

TEST(ProgramKeycode, CodesThatNameNoRecordableLineAreInvalid) {
    const Keycode invalid[] = {
        -1,     // negative
        4900,   // column 4
        9903,   // column 9
        905,    // RCL f is never recorded
        909,    // exponent entry
        910,    // GTO without the GTO form
        920,    // GTO .
        921,    // no such prefix
        40000,  // label selector 4
        31000,  // GTO past line 999
    };
    for (Keycode k : invalid) EXPECT_FALSE(IsValidKeycode(k)) << k;
}

}  // namespace
