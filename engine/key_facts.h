// The facts of every key of the face, written once, one row per key in key index order (see
// engine/keys.h): its batch token, its labels as the display and program lines show them, its
// name in a listing where the face prints no label, its keyboard keys, for a digit key its
// digit, and how the face prints it: the colour of its cap, the kind of its main label, the
// labels printed on it, above it (f) and on its front (g), and how a screen reader says each.
// Every layer above reads its column here: the dispatch (the digit), program lines and
// listings (the labels and names), the key tokens of scripts, the keyboard map of the faces,
// the tape, and the faces' legends (the drawn face, the terminal's legend, the web page's
// buttons). The faces keep only the geometry and the pictures of the keys, the dispatch only
// their procedures (KEY_TABLE).
#pragma once

#include "engine/keys.h"

// The colour of a key's cap as the face prints it.
enum KeyTone : unsigned char { ToneLight, ToneDark, ToneF, ToneG };

// The kind of a key's main label, which sets its type.
enum KeyPrint : unsigned char {
    PrintWord,    // condensed capitals: CHS, PMT, R/S
    PrintSign,    // digits and the four operations, larger
    PrintLetter,  // the register letters n and i
    PrintPrefix,  // f and g
    PrintTall,    // ENTER, its letters one below the other
};

struct KeyFacts {
    const char* token;       // the batch token; null for the lower half of ENTER
    bool printedToken;       // its printed label is a token too ("÷", "R↓")
    const char16_t* label;   // the main label; empty where the face prints none (←, SST, f, g)
    const char16_t* fLabel;  // the f function as the display shows it; empty where none
    const char16_t* gLabel;  // the g function; empty where none
    const char* unlabelled;  // where the label is empty, the key's name in a listing; else null
    const char* keyboard;    // its keyboard keys as X names them, comma separated ("r,F5")
    int digit;               // 0 to 9 for a digit key, else -1
    // How the face prints the key. The printed labels are in the face's own characters (a
    // combining macron for x-bar, a subscript j, a superscript x); an empty one prints nothing
    // (the digits' f function, FIX, has no print). All are empty for the lower half of ENTER.
    KeyTone tone;
    KeyPrint print;
    const char16_t* printed;   // on the key
    const char16_t* printedF;  // above it
    const char16_t* printedG;  // on its front
    // How a screen reader names the main, f and g functions; empty where nothing is printed.
    // An f function under a bracket is said with the bracket's word ("clear FIN").
    const char* spoken;
    const char* spokenF;
    const char* spokenG;
};

extern const KeyFacts KEY_FACTS[KEY_COUNT];

// The brackets printed over groups of f labels: the word and the first and last key under it,
// seen from left to right. The keys under one bracket stand in one column of the key grid,
// from the first one's row down to the last one's.
struct KeyBracket {
    const char16_t* text;
    int firstKey, lastKey;
};
constexpr int KEY_BRACKET_COUNT = 3;
extern const KeyBracket KEY_BRACKETS[KEY_BRACKET_COUNT];

// The label of a key under a selector: 0 the main label, 1 the f label, 2 the g label.
const char16_t* KeyLabelOf(int index, int selector);
