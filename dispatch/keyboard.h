// The key table and the dispatch of every key: prefix keys, key functions by prefix, the
// service commands, and the touch and release of a key as the window hands them over.
#pragma once

#include <cstdint>

#include "engine/calc_state.h"
#include "engine/keys.h"

// What each key does; where it lies on the face is the face's (face/key_places.h), what it is
// called the key facts' (engine/key_facts.h).
// The function and the program handler get the index of the key they act for.
struct KeyDef {
    KeyFunction keyFunction;     // run at the release in run mode
    KeyProcedure touchAction;    // run at the touch outside program mode
    KeyFunction programHandler;  // run at the release in program mode
};

extern const KeyDef KEY_TABLE[KEY_COUNT];

// The two-entry handler tables, indexed by algMode.
using OperatorHandler = void (*)(int op);
extern const OperatorHandler OPERATOR_HANDLERS[2];
extern const KeyProcedure ENTER_HANDLERS[2];
extern const KeyProcedure PERCENT_HANDLERS[2];

// The machine entry's calls for the key of index `key` (0 to KEY_COUNT - 1; another index is
// no key). KeyTouch is the touch: the key is held down (keyDown) and its touch action runs
// outside program mode. KeyRelease is the release with its rules: an error shown is only
// cleared, program mode runs the program handler, a pause or a run is stopped, otherwise the
// key function runs.
void KeyTouch(int key);
void KeyRelease(int key);
// The key held down since its touch, NO_KEY when none is: the key its release is for, and the
// key a face draws pressed. Under the guard.
int HeldKey();

// The rule of n, i, PV, PMT and FV without a prefix: the first such key stores X, the next one
// solves for its register.
void StoreOrSolve(int reg);
// The function shared by the digit keys, by prefix: entry, FIX, STO, RCL, exponent, GTO.
void DigitKey(int key);
void EnterTouch();           // the touch of ENTER: after f it shows the full mantissa
void EndMantissaDisplay();   // the release that follows: one second later X is shown again
void ExchangeCommaPeriod();  // 12 RCL g .
void ResetCommand();         // 12 RCL g CLx
void TurnOff();              // f CLx
// Run at a key release while an error is shown, instead of the key's function.
void ClearError();
void ClearRegisterKey();  // f <-, CLEAR REG

// Program lines replay the key functions of the key table: lent to program memory at the start
// of the machine (MachineSetFace), since program/ lies below this folder.
void LendKeyFunctionsToPrograms();

// The service commands' calls of those follow-ups; each does nothing when none was lent.
void FaceFollowRotation();
void FaceFollowBrightness();
