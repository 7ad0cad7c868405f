// Shared fixture of the engine tests: every test starts from the calculator's default state on
// the headless window and types keys through the same touch and release the window delivers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/annunciators.h"
#include "engine/calc_state.h"
#include "engine/text.h"
#include "tests/keys.h"

// The default settings, a cleared stack and cleared registers, and the working fields as they
// are at start, so that no test depends on what an earlier one left behind.
inline void ResetMachine() {
    std::lock_guard<std::recursive_mutex> guard(CalcLock());
    calc.prefix = PrefixNone;
    calc.decimalComma = 0;
    calc.rotated180 = 0;
    calc.entryState = Complete;
    calc.fixFormat = 1;
    calc.algMode = 0;
    calc.endMode = 1;
    calc.simpleOddPeriod = 1;
    calc.mdyDates = 1;
    calc.displayDigits = 2;
    calc.stackWindowOn = 0;
    calc.brightness = 1.0;
    calc.displayTextColor = Rgb(0, 0, 0);
    calc.annunciatorColor = Rgb(128, 128, 128);
    calc.infoTextColor = Rgb(128, 128, 128);
    ClearStack();
    ClearRegisters();
    calc.n = calc.i = calc.PV = calc.PMT = calc.FV = 0;
    calc.liftState = LiftEnabled;
    calc.overflowFlag = 0;
    calc.registerDot = 0;
    calc.lastKeyWasF = 0;
    calc.lastKeyWasFinancial = 0;
    calc.solverGuess = 0;
    ClearAlgOps();
    calc.display = DisplayLine{};
    calc.runActive = 0;
    calc.pauseActive = 0;
    calc.blinkShown = 0;
    calc.keyDown = 0;
    calc.singleStep = 0;
    calc.programMode = 0;
    calc.screen = FaceScreen;
    ShowX();
    FinishOperation(LiftEnabled);
}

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
