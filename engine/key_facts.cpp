// The facts of every key, one row per key in key index order.
#include "engine/key_facts.h"

#include <iterator>

// clang-format off
constexpr KeyFacts KEY_FACTS[KEY_COUNT] = {
    // token  label's  label      f label   g label     listing  keyboard keys             digit  index
    {"/",     "÷",     u"÷",      u"",      u"z",       nullptr, "slash,KP_Divide",       -1},  // 0
    {"*",     "×",     u"×",      u"",      u"x²",      nullptr, "asterisk,KP_Multiply",  -1},  // 1
    {"-",     "−",     u"−",      u"",      u"",        nullptr, "minus,KP_Subtract",     -1},  // 2
    {"+",     nullptr, u"+",      u"",      u"LST x",   nullptr, "plus,KP_Add",           -1},  // 3
    {"9",     nullptr, u"9",      u"9",     u"N(z)",    nullptr, "9,KP_9",                9},   // 4
    {"6",     nullptr, u"6",      u"6",     u"xw",      nullptr, "6,KP_6",                6},   // 5
    {"3",     nullptr, u"3",      u"3",     u"n!",      nullptr, "3,KP_3",                3},   // 6
    {"S+",    "Σ+",    u"Σ+",     u"",      u"Σ-",      nullptr, "shift+s,Insert",        -1},  // 7
    {"8",     nullptr, u"8",      u"8",     u"END",     nullptr, "8,KP_8",                8},   // 8
    {"5",     nullptr, u"5",      u"5",     u"M.DY",    nullptr, "5,KP_5",                5},   // 9
    {"2",     nullptr, u"2",      u"2",     u"y-hat,r", nullptr, "2,KP_2",                2},   // 10
    {".",     "•",     u".",      u".",     u"s",       nullptr, "period,KP_Decimal",     -1},  // 11
    {"7",     nullptr, u"7",      u"7",     u"BEG",     nullptr, "7,KP_7",                7},   // 12
    {"4",     nullptr, u"4",      u"4",     u"D.MY",    nullptr, "4,KP_4",                4},   // 13
    {"1",     nullptr, u"1",      u"1",     u"x-hat,r", nullptr, "1,KP_1",                1},   // 14
    {"0",     nullptr, u"0",      u"0",     u"x-bar",   nullptr, "0,KP_0",                0},   // 15
    {"CHS",   nullptr, u"CHS",    u"RPN",   u"DATE",    nullptr, "c,underscore",          -1},  // 16
    {"EEX",   nullptr, u"EEX",    u"ALG",   u"Δ DYS",   nullptr, "e",                     -1},  // 17
    {"ENTER", nullptr, u"ENTER",  u"",      u"=",       nullptr, "Return,KP_Enter,equal", -1},  // 18
    {nullptr, nullptr, u"ENTER",  u"",      u"=",       nullptr, "",                      -1},  // 19, repeats ENTER
    {"FV",    nullptr, u"FV",     u"IRR",   u"Nj",      nullptr, "shift+f",               -1},  // 20
    {"%",     nullptr, u"%",      u"DB",    u"INTG",    nullptr, "percent",               -1},  // 21
    {"BSP",   "←",     u"",       u"",      u"x=0",     "←",     "BackSpace",             -1},  // 22
    {"RCL",   nullptr, u"RCL",    u"",      u"",        nullptr, "l",                     -1},  // 23
    {"PMT",   nullptr, u"PMT",    u"RND",   u"CFj",     nullptr, "p",                     -1},  // 24
    {"D%",    "Δ%",    u"Δ%",     u"SOYD",  u"FRAC",    nullptr, "d",                     -1},  // 25
    {"x<>y",  "x≷y",   u"x<>y",   u"FIN",   u"x≤y",     nullptr, "x",                     -1},  // 26
    {"STO",   nullptr, u"STO",    u"",      u"",        nullptr, "s",                     -1},  // 27
    {"PV",    nullptr, u"PV",     u"NPV",   u"CFo",     nullptr, "v",                     -1},  // 28
    {"%T",    nullptr, u"%T",     u"SL",    u"LN",      nullptr, "t",                     -1},  // 29
    {"RDN",   "R↓",    u"R-DOWN", u"",      u"GTO",     nullptr, "Down",                  -1},  // 30
    {"g",     nullptr, u"",       u"",      u"",        "g",     "g",                     -1},  // 31
    {"i",     nullptr, u"i",      u"INT",   u"12÷",     nullptr, "i",                     -1},  // 32
    {"1/x",   nullptr, u"1/x",    u"YTM",   u"e^x",     nullptr, "backslash",             -1},  // 33
    {"SST",   nullptr, u"",       u"Σ",     u"",        "SST",   "Right",                 -1},  // 34
    {"f",     nullptr, u"",       u"",      u"",        "f",     "f",                     -1},  // 35
    {"n",     nullptr, u"n",      u"AMORT", u"12×",     nullptr, "n",                     -1},  // 36
    {"y^x",   nullptr, u"y^x",    u"PRICE", u"√x",      nullptr, "y,asciicircum",         -1},  // 37
    {"R/S",   nullptr, u"R/S",    u"",      u"PSE",     nullptr, "r,F5",                  -1},  // 38
    {"CLx",   nullptr, u"CL x",   u"",      u"",        nullptr, "Escape,Delete",         -1},  // 39
};
// clang-format on
static_assert(std::size(KEY_FACTS) == KEY_COUNT);

namespace {

// Every digit key's token is its digit, and only the digit keys have one; a key with no label
// has a name for listings.
constexpr bool RowsAgree() {
    for (int index = 0; index < KEY_COUNT; ++index) {
        const KeyFacts& key = KEY_FACTS[index];
        const bool digitToken =
            key.token && key.token[0] >= '0' && key.token[0] <= '9' && key.token[1] == 0;
        if (digitToken != (key.digit >= 0)) return false;
        if (digitToken && key.digit != key.token[0] - '0') return false;
        if (index != ENTER_LOWER_INDEX && (key.label[0] == 0) != (key.unlabelled != nullptr))
            return false;
    }
    return true;
}
static_assert(RowsAgree());

}  // namespace

const char16_t* KeyLabelOf(int index, int selector) {
    if (index < 0 || index >= KEY_COUNT) return u"";
    const KeyFacts& key = KEY_FACTS[index];
    return selector == 1 ? key.fLabel : selector == 2 ? key.gLabel : key.label;
}
