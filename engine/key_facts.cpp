// The facts of every key, one row per key in key index order.
#include "engine/key_facts.h"

#include <iterator>

// clang-format off
constexpr KeyFacts KEY_FACTS[KEY_COUNT] = {
    // token  as token label      f label   g label     listing  keyboard keys            digit  tone       print        printed   printed f  printed g     spoken              spoken f             spoken g                index
    {"/",     true,    u"÷",      u"",      u"z",       nullptr, "slash,KP_Divide",       -1,    ToneLight, PrintSign,   u"÷",     u"",       u"z",         "divide",           "",                  "z"},                   // 0
    {"*",     true,    u"×",      u"",      u"x²",      nullptr, "asterisk,KP_Multiply",  -1,    ToneLight, PrintSign,   u"×",     u"",       u"x²",        "multiply",         "",                  "x squared"},           // 1
    {"-",     true,    u"−",      u"",      u"",        nullptr, "minus,KP_Subtract",     -1,    ToneLight, PrintSign,   u"−",     u"",       u"",          "subtract",         "",                  ""},                    // 2
    {"+",     false,   u"+",      u"",      u"LST x",   nullptr, "plus,KP_Add",           -1,    ToneLight, PrintSign,   u"+",     u"",       u"LSTx",      "add",              "",                  "last x"},              // 3
    {"9",     false,   u"9",      u"9",     u"N(z)",    nullptr, "9,KP_9",                9,     ToneLight, PrintSign,   u"9",     u"",       u"N(z)",      "9",                "",                  "N of z"},              // 4
    {"6",     false,   u"6",      u"6",     u"xw",      nullptr, "6,KP_6",                6,     ToneLight, PrintSign,   u"6",     u"",       u"x\u0304w",  "6",                "",                  "weighted mean"},       // 5
    {"3",     false,   u"3",      u"3",     u"n!",      nullptr, "3,KP_3",                3,     ToneLight, PrintSign,   u"3",     u"",       u"n!",        "3",                "",                  "n factorial"},         // 6
    {"S+",    true,    u"Σ+",     u"",      u"Σ-",      nullptr, "shift+s,Insert",        -1,    ToneDark,  PrintWord,   u"Σ+",    u"",       u"Σ−",        "sigma plus",       "",                  "sigma minus"},         // 7
    {"8",     false,   u"8",      u"8",     u"END",     nullptr, "8,KP_8",                8,     ToneLight, PrintSign,   u"8",     u"",       u"END",       "8",                "",                  "END"},                 // 8
    {"5",     false,   u"5",      u"5",     u"M.DY",    nullptr, "5,KP_5",                5,     ToneLight, PrintSign,   u"5",     u"",       u"M.DY",      "5",                "",                  "M.DY"},                // 9
    {"2",     false,   u"2",      u"2",     u"y-hat,r", nullptr, "2,KP_2",                2,     ToneLight, PrintSign,   u"2",     u"",       u"ŷ,r",       "2",                "",                  "y estimate, r"},       // 10
    {".",     true,    u".",      u".",     u"s",       nullptr, "period,KP_Decimal",     -1,    ToneDark,  PrintSign,   u"•",     u"",       u"s",         "decimal point",    "",                  "standard deviation"},  // 11
    {"7",     false,   u"7",      u"7",     u"BEG",     nullptr, "7,KP_7",                7,     ToneLight, PrintSign,   u"7",     u"",       u"BEG",       "7",                "",                  "BEG"},                 // 12
    {"4",     false,   u"4",      u"4",     u"D.MY",    nullptr, "4,KP_4",                4,     ToneLight, PrintSign,   u"4",     u"",       u"D.MY",      "4",                "",                  "D.MY"},                // 13
    {"1",     false,   u"1",      u"1",     u"x-hat,r", nullptr, "1,KP_1",                1,     ToneLight, PrintSign,   u"1",     u"",       u"x\u0302,r", "1",                "",                  "x estimate, r"},       // 14
    {"0",     false,   u"0",      u"0",     u"x-bar",   nullptr, "0,KP_0",                0,     ToneLight, PrintSign,   u"0",     u"",       u"x\u0304",   "0",                "",                  "mean"},                // 15
    {"CHS",   false,   u"CHS",    u"RPN",   u"DATE",    nullptr, "c,underscore",          -1,    ToneDark,  PrintWord,   u"CHS",   u"RPN",    u"DATE",      "CHS",              "RPN",               "DATE"},                // 16
    {"EEX",   false,   u"EEX",    u"ALG",   u"Δ DYS",   nullptr, "e",                     -1,    ToneDark,  PrintWord,   u"EEX",   u"ALG",    u"ΔDYS",      "EEX",              "ALG",               "delta days"},          // 17
    {"ENTER", false,   u"ENTER",  u"",      u"=",       nullptr, "Return,KP_Enter,equal", -1,    ToneDark,  PrintTall,   u"ENTER", u"PREFIX", u"=",         "ENTER",            "PREFIX",            "equals"},              // 18
    {nullptr, false,   u"ENTER",  u"",      u"=",       nullptr, "",                      -1,    ToneDark,  PrintTall,   u"",      u"",       u"",          "",                 "",                  ""},                    // 19, repeats ENTER
    {"FV",    false,   u"FV",     u"IRR",   u"Nj",      nullptr, "shift+f",               -1,    ToneDark,  PrintWord,   u"FV",    u"IRR",    u"Nⱼ",        "FV",               "IRR",               "N j"},                 // 20
    {"%",     false,   u"%",      u"DB",    u"INTG",    nullptr, "percent",               -1,    ToneDark,  PrintWord,   u"%",     u"DB",     u"INTG",      "percent",          "depreciation DB",   "INTG"},                // 21
    {"BSP",   true,    u"",       u"",      u"x=0",     "←",     "BackSpace",             -1,    ToneDark,  PrintWord,   u"←",     u"REG",    u"x=0",       "backspace",        "clear REG",         "x equals 0"},          // 22
    {"RCL",   false,   u"RCL",    u"",      u"",        nullptr, "l",                     -1,    ToneDark,  PrintWord,   u"RCL",   u"",       u"SHOW",      "RCL",              "",                  "SHOW"},                // 23
    {"PMT",   false,   u"PMT",    u"RND",   u"CFj",     nullptr, "p",                     -1,    ToneDark,  PrintWord,   u"PMT",   u"RND",    u"CFⱼ",       "PMT",              "RND",               "CF j"},                // 24
    {"D%",    true,    u"Δ%",     u"SOYD",  u"FRAC",    nullptr, "d",                     -1,    ToneDark,  PrintWord,   u"Δ%",    u"SOYD",   u"FRAC",      "delta percent",    "depreciation SOYD", "FRAC"},                // 25
    {"x<>y",  true,    u"x<>y",   u"FIN",   u"x≤y",     nullptr, "x",                     -1,    ToneDark,  PrintWord,   u"x≷y",   u"FIN",    u"x≤y",       "x exchange y",     "clear FIN",         "x less or equal y"},   // 26
    {"STO",   false,   u"STO",    u"",      u"",        nullptr, "s",                     -1,    ToneDark,  PrintWord,   u"STO",   u"",       u"",          "STO",              "",                  ""},                    // 27
    {"PV",    false,   u"PV",     u"NPV",   u"CFo",     nullptr, "v",                     -1,    ToneDark,  PrintWord,   u"PV",    u"NPV",    u"CF₀",       "PV",               "NPV",               "CF 0"},                // 28
    {"%T",    false,   u"%T",     u"SL",    u"LN",      nullptr, "t",                     -1,    ToneDark,  PrintWord,   u"%T",    u"SL",     u"LN",        "percent of total", "depreciation SL",   "LN"},                  // 29
    {"RDN",   true,    u"R-DOWN", u"",      u"GTO",     nullptr, "Down",                  -1,    ToneDark,  PrintWord,   u"R↓",    u"PRGM",   u"GTO",       "roll down",        "clear PRGM",        "GTO"},                 // 30
    {"g",     false,   u"",       u"",      u"",        "g",     "g",                     -1,    ToneG,     PrintPrefix, u"g",     u"",       u"",          "g",                "",                  ""},                    // 31
    {"i",     false,   u"i",      u"INT",   u"12÷",     nullptr, "i",                     -1,    ToneDark,  PrintLetter, u"i",     u"INT",    u"12÷",       "i",                "INT",               "12 divide"},           // 32
    {"1/x",   false,   u"1/x",    u"YTM",   u"e^x",     nullptr, "backslash",             -1,    ToneDark,  PrintWord,   u"1/x",   u"YTM",    u"eˣ",        "1/x",              "bond YTM",          "e to the x"},          // 33
    {"SST",   false,   u"",       u"Σ",     u"",        "SST",   "Right",                 -1,    ToneDark,  PrintWord,   u"SST",   u"Σ",      u"BST",       "SST",              "clear sigma",       "BST"},                 // 34
    {"f",     false,   u"",       u"",      u"",        "f",     "f",                     -1,    ToneF,     PrintPrefix, u"f",     u"",       u"",          "f",                "",                  ""},                    // 35
    {"n",     false,   u"n",      u"AMORT", u"12×",     nullptr, "n",                     -1,    ToneDark,  PrintLetter, u"n",     u"AMORT",  u"12×",       "n",                "AMORT",             "12×"},                 // 36
    {"y^x",   false,   u"y^x",    u"PRICE", u"√x",      nullptr, "y,asciicircum",         -1,    ToneDark,  PrintWord,   u"yˣ",    u"PRICE",  u"√x",        "y to the x",       "bond PRICE",        "square root of x"},    // 37
    {"R/S",   false,   u"R/S",    u"",      u"PSE",     nullptr, "r,F5",                  -1,    ToneDark,  PrintWord,   u"R/S",   u"P/R",    u"PSE",       "R/S",              "P/R",               "PSE"},                 // 38
    {"CLx",   false,   u"CL x",   u"",      u"",        nullptr, "Escape,Delete",         -1,    ToneDark,  PrintWord,   u"CLx",   u"OFF",    u"",          "CLx",              "OFF",               ""},                    // 39
};

// Both keys are indices into KEY_FACTS, and the keys between them follow from stepping by
// KEY_COLUMNS, so renumbering the key rows means changing these numbers too. DEPRECIATION runs 29,
// 25, 21, the keys printed SL, SOYD and DB in gold position f.
constexpr KeyBracket KEY_BRACKETS[KEY_BRACKET_COUNT] = {
    // text              first key  last key   index
    {u"BOND",            37,        33},       // 0  PRICE, YTM
    {u"DEPRECIATION",    29,        21},       // 1  SL, SOYD, DB
    {u"CLEAR",           34,        22},       // 2  Σ, PRGM, FIN, REG
};
// clang-format on
static_assert(std::size(KEY_FACTS) == KEY_COUNT);

namespace {

// Reads the first character without a null test, so it is only for columns that write a missing
// text as "". The token and unlabelled columns use nullptr instead and are tested as pointers
// below.
constexpr bool Empty(const char16_t* text) { return text[0] == 0; }
constexpr bool Empty(const char* text) { return text[0] == 0; }
// One character outside ASCII is enough: "Σ+" passes for its Σ although the + is plain, and the
// "−" of row 2 passes because it is the minus sign and not the hyphen of the token. An empty text
// gives false.
constexpr bool BeyondAscii(const char16_t* text) {
    for (; *text; ++text)
        if (*text >= 0x80) return true;
    return false;
}

// Every digit key's token is its digit, and only the digit keys have one; a key with no label
// has a name for listings; every key prints a main label, and every label printed is spoken.
// (That a printed token names one key alone, the key names' tests show.)
constexpr bool RowsAgree() {
    // Evaluated by the compiler through the static_assert below, so a row that breaks a rule stops
    // the build and nothing is checked at run time. The result does not tell which row or rule
    // failed.
    for (int index = 0; index < KEY_COUNT; ++index) {
        const KeyFacts& key = KEY_FACTS[index];
        // The null test has to come first, because row 19 has no token. The test of the second
        // character keeps out longer tokens that begin with a digit: "1/x" in row 33 starts with 1
        // but is not a digit key.
        const bool digitToken =
            key.token && key.token[0] >= '0' && key.token[0] <= '9' && key.token[1] == 0;
        // Works in both directions: a digit token whose digit column is -1 fails, and so does a
        // digit value beside a token such as ".".
        if (digitToken != (key.digit >= 0)) return false;
        // Catches a value swapped between two digit rows. For row 12, '7' - '0' is 7 and must
        // equal the digit column.
        if (digitToken && key.digit != key.token[0] - '0') return false;
        // Exactly one of the two must be given. Rows 22, 31, 34 and 35 have an empty label and so
        // carry a listing name, such as "SST"; a row with both or with neither fails.
        if (index != ENTER_LOWER_INDEX && (key.label[0] == 0) != (key.unlabelled != nullptr))
            return false;
        // The lower half of ENTER has empty printed and spoken texts, which the next test would
        // reject. The digit rules above still hold for it: no token, and -1 as its digit.
        if (index == ENTER_LOWER_INDEX) continue;
        // Only the main label is required on each remaining key. The f and g texts may be empty,
        // as long as the printed and the spoken one are empty together.
        if (Empty(key.printed) || Empty(key.spoken)) return false;
        // A printed label that is a token is the label in its own characters, not ASCII.
        if (key.printedToken && !BeyondAscii(key.printed)) return false;
        // Compares the printed f text with the spoken one and leaves the f label column out, since
        // that may differ: row 18 has an empty f label but prints and speaks PREFIX.
        if (Empty(key.printedF) != Empty(key.spokenF)) return false;
        if (Empty(key.printedG) != Empty(key.spokenG)) return false;
    }
    return true;
}
// A constant expression is needed here, so KEY_FACTS must stay constexpr and the helpers above
// must stay usable at compile time.
static_assert(RowsAgree());

// A bracket spans keys of one grid column, each with an f label, from a higher row to a lower.
constexpr bool BracketsAgree() {
    for (const KeyBracket& bracket : KEY_BRACKETS) {
        // Indices with the same remainder lie in one column. It also makes the distance a multiple
        // of KEY_COLUMNS, so the walk below lands on lastKey itself instead of stepping past it.
        if (bracket.firstKey % KEY_COLUMNS != bracket.lastKey % KEY_COLUMNS) return false;
        // The first key must have the larger index. With the two reversed, the loop below would
        // not run at all and no label would be tested; equal keys are refused too, so a bracket
        // spans at least two.
        if (bracket.firstKey <= bracket.lastKey) return false;
        // Walks down the column with both ends included: CLEAR visits 34, 30, 26 and 22. The
        // printed f text is tested because the f label is empty for rows 30 and 22, whose PRGM and
        // REG appear only in the printed column. The index is signed, so a bracket ending in the
        // lowest row can step below zero and end the loop.
        for (int key = bracket.firstKey; key >= bracket.lastKey; key -= KEY_COLUMNS)
            if (Empty(KEY_FACTS[key].printedF)) return false;
    }
    return true;
}
// Kept apart from the assertion on the rows, so a failed build shows whether the keys or the
// brackets disagree.
static_assert(BracketsAgree());

}  // namespace

// Returns the listing label, not the printed one: key 26 gives "x<>y" where the printed column has
// "x≷y". The text is a literal of the table, so the caller must not free it, and in the rows above
// it is not null.
const char16_t* KeyLabelOf(int index, int selector) {
    // An index outside the table gives the same empty text as a key without that label, so a
    // caller cannot tell the two apart by the result.
    if (index < 0 || index >= KEY_COUNT) return u"";
    const KeyFacts& key = KEY_FACTS[index];
    // Selector 1 picks the f label and 2 the g label; every other value, negative ones included,
    // falls through to the main label. Key 16 gives "RPN" for 1, "DATE" for 2 and "CHS" for 0.
    return selector == 1 ? key.fLabel : selector == 2 ? key.gLabel : key.label;
}
