// The keyboard map: which keys of a computer keyboard press which key of the face. Every face
// (the window, the terminal, the web page) reads this one table, so a key does the same wherever
// it is typed. Keyboard keys are named as X names their keysyms ("Return", "KP_Add", "percent"),
// with modifiers joined by '+' ("shift+f"), as `xdotool key` takes them.
#pragma once

#include <string>
#include <string_view>

// The keyboard keys of the face key at KEY_TABLE index `index`, comma separated ("r,F5"); empty
// for the lower half of ENTER and for indices outside the table.
std::string_view KeyboardKeysOf(int index);

// The KEY_TABLE index that a keyboard key presses, or -1. `key` is a keysym name as X reports it,
// with "shift+" before it when Shift is held; a letter typed with Shift may also be given as its
// capital ("F" is "shift+f"). With any other keysym Shift changes nothing, since the keysym
// already says it ("percent", "asterisk"). Ctrl, Alt and Super combinations are the faces' own
// commands: they press no face key.
int KeyIndexFromKeyboard(std::string_view key);

// One line per face key, in KEY_TABLE order: the batch token, a tab, then its keyboard keys.
std::string KeyboardMapListing();
