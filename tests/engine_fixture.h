// Shared fixture of the engine tests: every test starts from the calculator's default state on
// the headless window and types keys through the same touch and release the window delivers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/calc_state.h"
#include "engine/text.h"
#include "finance/tvm.h"
#include "machine/machine.h"
#include "presentation/annunciators.h"
#include "store/state_file.h"
#include "tests/keys.h"

// The default settings, a cleared stack and cleared registers, and the working fields as they
// are at start, so that no test depends on what an earlier one left behind.
inline void ResetMachine() { MachineAccess().ResetToDefaults(); }

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMachine();
        FreshCalculator();
    }
};

inline std::string Exponent() { return Utf16ToUtf8(calc.display.exponentText); }
inline std::string Mantissa() { return Utf16ToUtf8(calc.display.mantissaText); }

inline std::vector<std::string> Annunciators() {
    std::vector<std::string> texts;
    for (const std::u16string& text : AnnunciatorTexts()) texts.push_back(Utf16ToUtf8(text));
    return texts;
}

// A fresh calculator, then the keys.
inline void Keys(const std::string& keys) {
    ResetMachine();
    FreshCalculator();
    PressKeys(keys);
}
