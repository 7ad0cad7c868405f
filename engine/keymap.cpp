// The keyboard map, one row per face key in KEY_TABLE order. The choices follow the labels where
// their letters are free (n, i, v for PV, p for PMT, e for EEX, c for CHS, s for STO, l for RCL,
// d for Δ%, t for %T, x for x≷y, y for yˣ, r for R/S), the numeric keypad, and the keys desktop
// RPN calculators use (Return for ENTER, Escape for CLx, BackSpace for ←, Down for R↓).
#include "engine/keymap.h"

#include <cctype>
#include <iterator>

#include "engine/key_names.h"
#include "engine/keys.h"

namespace {

// clang-format off
// ORDER KEY_TABLE
const char* const KEYBOARD_KEYS[] = {
    // keyboard keys                    index  face key
    "slash,KP_Divide",                  // 0   ÷
    "asterisk,KP_Multiply",             // 1   ×
    "minus,KP_Subtract",                // 2   −
    "plus,KP_Add",                      // 3   +
    "9,KP_9",                           // 4   9
    "6,KP_6",                           // 5   6
    "3,KP_3",                           // 6   3
    "shift+s,Insert",                   // 7   Σ+
    "8,KP_8",                           // 8   8
    "5,KP_5",                           // 9   5
    "2,KP_2",                           // 10  2
    "period,KP_Decimal",                // 11  .
    "7,KP_7",                           // 12  7
    "4,KP_4",                           // 13  4
    "1,KP_1",                           // 14  1
    "0,KP_0",                           // 15  0
    "c,underscore",                     // 16  CHS
    "e",                                // 17  EEX
    "Return,KP_Enter,equal",            // 18  ENTER
    "",                                 // 19  the lower half of ENTER
    "shift+f",                          // 20  FV
    "percent",                          // 21  %
    "BackSpace",                        // 22  ←
    "l",                                // 23  RCL
    "p",                                // 24  PMT
    "d",                                // 25  Δ%
    "x",                                // 26  x≷y
    "s",                                // 27  STO
    "v",                                // 28  PV
    "t",                                // 29  %T
    "Down",                             // 30  R↓
    "g",                                // 31  g
    "i",                                // 32  i
    "backslash",                        // 33  1/x
    "Right",                            // 34  SST
    "f",                                // 35  f
    "n",                                // 36  n
    "y,asciicircum",                    // 37  yˣ
    "r,F5",                             // 38  R/S
    "Escape,Delete",                    // 39  CLx
};
// clang-format on
static_assert(std::size(KEYBOARD_KEYS) == KEY_COUNT);

// The key in the table's own spelling: "shift+" then a lowercase letter for a shifted letter,
// no "shift+" where the keysym is shifted by itself or on the keypad.
std::string Canonical(std::string_view key) {
    bool shift = false;
    while (key.substr(0, 6) == "shift+" || key.substr(0, 6) == "Shift+") {
        shift = true;
        key.remove_prefix(6);
    }
    std::string name(key);
    if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) {
        if (std::isupper(static_cast<unsigned char>(name[0]))) shift = true;
        name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
        return shift ? "shift+" + name : name;
    }
    return name;  // Shift with a non-letter keysym is already in the keysym
}

}  // namespace

std::string_view KeyboardKeysOf(int index) {
    if (index < 0 || index >= KEY_COUNT) return {};
    return KEYBOARD_KEYS[index];
}

int KeyIndexFromKeyboard(std::string_view key) {
    const std::string wanted = Canonical(key);
    if (wanted.empty()) return -1;
    for (int index = 0; index < KEY_COUNT; ++index) {
        std::string_view keys = KEYBOARD_KEYS[index];
        while (!keys.empty()) {
            const size_t comma = keys.find(',');
            const std::string_view one = keys.substr(0, comma);
            if (one == wanted) return index;
            keys = comma == std::string_view::npos ? std::string_view{} : keys.substr(comma + 1);
        }
    }
    return -1;
}

std::string KeyboardMapListing() {
    std::string listing;
    for (int index = 0; index < KEY_COUNT; ++index) {
        const std::string token = KeyToken(index);
        if (token.empty()) continue;
        listing += token;
        listing += '\t';
        listing += KEYBOARD_KEYS[index];
        listing += '\n';
    }
    return listing;
}
