// Test helpers: a fresh machine and key sequences typed as a script types them.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/calc_state.h"
#include "engine/key_names.h"
#include "face/scripted_input.h"

// Starts every test from the default machine state on the headless window.
inline void FreshCalculator() { ASSERT_TRUE(ScriptOpen()); }

// Types a sequence of key tokens: key names ("PV", "ENTER", "g") and numbers ("100000", "0.5"),
// which are keyed digit by digit. Each key is touched, lifted and waited for.
inline void PressKeys(const std::string& sequence) {
    std::istringstream in(sequence);
    std::string token;
    while (in >> token) {
        bool number =
            token.find_first_not_of("0123456789.") == std::string::npos && token.size() > 1;
        std::string keys = number ? token : std::string();
        if (!number) {
            int index = KeyIndexFromToken(token);
            ASSERT_GE(index, 0) << "unknown key " << token;
            ScriptTouch(index);
            ScriptLift();
            ScriptWaitIdle(30000);
            continue;
        }
        for (char c : keys) {
            ScriptTouch(KeyIndexFromToken(std::string(1, c)));
            ScriptLift();
            ScriptWaitIdle(30000);
        }
    }
}

inline std::string Display() { return ScriptDisplayText(); }
