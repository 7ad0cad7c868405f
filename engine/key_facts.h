// The facts of every key of the face, written once, one row per key in key index order (see
// engine/keys.h): its batch token, its labels as the display and program lines show them, its
// name in a listing where the face prints no label, its keyboard keys and, for a digit key, its
// digit. Every layer above reads its column here: the dispatch (the digit), program lines and
// listings (the labels and names), the key tokens of scripts, the keyboard map of the faces and
// the tape. The face keeps only the geometry and the pictures of the keys, the dispatch only
// their procedures (KEY_TABLE).
#pragma once

#include "engine/keys.h"

struct KeyFacts {
    const char* token;       // the batch token; null for the lower half of ENTER
    const char* labelToken;  // the token in the label's own characters, or null
    const char16_t* label;   // the main label; empty where the face prints none (←, SST, f, g)
    const char16_t* fLabel;  // the f function as the display shows it; empty where none
    const char16_t* gLabel;  // the g function; empty where none
    const char* unlabelled;  // where the label is empty, the key's name in a listing; else null
    const char* keyboard;    // its keyboard keys as X names them, comma separated ("r,F5")
    int digit;               // 0 to 9 for a digit key, else -1
};

extern const KeyFacts KEY_FACTS[KEY_COUNT];

// The label of a key under a selector: 0 the main label, 1 the f label, 2 the g label.
const char16_t* KeyLabelOf(int index, int selector);
