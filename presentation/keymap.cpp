// The keyboard map: the keyboard keys of each face key, in the key facts. The choices follow the
// labels where their letters are free (n, i, v for PV, p for PMT, e for EEX, c for CHS, s for STO,
// l for RCL, d for Δ%, t for %T, x for x≷y, y for yˣ, r for R/S), the numeric keypad, and the keys
// desktop RPN calculators use (Return for ENTER, Escape for CLx, BackSpace for ←, Down for R↓).
#include "presentation/keymap.h"

#include <cctype>

#include "engine/key_facts.h"
#include "engine/key_names.h"
#include "engine/keys.h"

namespace {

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
    return KEY_FACTS[index].keyboard;
}

int KeyIndexFromKeyboard(std::string_view key) {
    const std::string wanted = Canonical(key);
    if (wanted.empty()) return -1;
    for (int index = 0; index < KEY_COUNT; ++index) {
        std::string_view keys = KEY_FACTS[index].keyboard;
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
        listing += KEY_FACTS[index].keyboard;
        listing += '\n';
    }
    return listing;
}
