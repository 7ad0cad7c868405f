// Shared start of the face tests: the calculator's default state on a freshly opened headless
// window, whatever an earlier test left behind.
#pragma once

#include "tests/engine_fixture.h"
#include "tests/keys.h"

inline void FreshFace() {
    ResetMachine();
    FreshCalculator();
}
