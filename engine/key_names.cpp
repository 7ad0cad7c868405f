// Key tokens of scripts, one row per key in table order: the ASCII name, then the spelling with
// the label's own characters where it has one.
#include "engine/key_names.h"

#include <iterator>

#include "engine/keys.h"

namespace {

// Translates between the key tokens of scripts and key indices through one table, in which a row's
// position is the index. KeyIndexFromToken accepts either spelling of a row, while KeyToken gives
// back the ASCII one, so "÷" becomes 0 and 0 becomes "/". The size assertion catches a missing or
// extra row but not two swapped ones, so a change of order in KEY_TABLE has to be repeated here.
struct KeyName {
    // Null in row 19, which therefore can be neither found nor named.
    const char* token;
    const char* labelToken;  // the label's own characters, or nullptr
};

// clang-format off
// ORDER KEY_TABLE
const KeyName KEY_NAMES[] = {
    // token    label's characters       index
    {"/",      "÷"},                     // 0
    {"*",      "×"},                     // 1
    {"-",      "−"},                     // 2
    {"+",      nullptr},                 // 3
    {"9",      nullptr},                 // 4
    {"6",      nullptr},                 // 5
    {"3",      nullptr},                 // 6
    {"S+",     "Σ+"},                    // 7
    {"8",      nullptr},                 // 8
    {"5",      nullptr},                 // 9
    {"2",      nullptr},                 // 10
    {".",      "•"},                     // 11
    {"7",      nullptr},                 // 12
    {"4",      nullptr},                 // 13
    {"1",      nullptr},                 // 14
    {"0",      nullptr},                 // 15
    {"CHS",    nullptr},                 // 16
    {"EEX",    nullptr},                 // 17
    {"ENTER",  nullptr},                 // 18
    {nullptr,  nullptr},                 // 19, the lower half of ENTER
    {"FV",     nullptr},                 // 20
    {"%",      nullptr},                 // 21
    {"BSP",    "←"},                     // 22
    {"RCL",    nullptr},                 // 23
    {"PMT",    nullptr},                 // 24
    {"D%",     "Δ%"},                    // 25
    {"x<>y",   "x≷y"},                   // 26
    {"STO",    nullptr},                 // 27
    {"PV",     nullptr},                 // 28
    {"%T",     nullptr},                 // 29
    {"RDN",    "R↓"},                    // 30
    {"g",      nullptr},                 // 31
    {"i",      nullptr},                 // 32
    {"1/x",    nullptr},                 // 33
    {"SST",    nullptr},                 // 34
    {"f",      nullptr},                 // 35
    {"n",      nullptr},                 // 36
    {"y^x",    nullptr},                 // 37
    {"R/S",    nullptr},                 // 38
    {"CLx",    nullptr},                 // 39
};
// clang-format on
static_assert(std::size(KEY_NAMES) == KEY_COUNT);

}  // namespace

// Scans the rows for an exact, case-sensitive match: "S+" and "Σ+" both give 7, "pv" gives -1.
// Label spellings compare byte by byte, so a script must use the encoding of these literals.
int KeyIndexFromToken(const std::string& token) {
    for (int index = 0; index < static_cast<int>(std::size(KEY_NAMES)); ++index) {
        const KeyName& name = KEY_NAMES[index];
        // The null tests must come first, since comparing a std::string with a null pointer is
        // undefined and most rows have no label spelling.
        if ((name.token && token == name.token) || (name.labelToken && token == name.labelToken))
            return index;
    }
    // An empty token ends here too, as no row holds an empty text.
    return -1;
}

std::string KeyToken(int index) {
    // The range tests run before the table is read. The empty result for row 19 is what makes
    // KeyboardMapListing skip that row.
    if (index < 0 || index >= static_cast<int>(std::size(KEY_NAMES)) || !KEY_NAMES[index].token)
        return {};
    return KEY_NAMES[index].token;
}
