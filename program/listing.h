// Keystroke programs as text. A listing has one program line per text line: the line number
// (optional; when given, lines run 001, 002, ...), then the keys of the line in the order they
// are keyed, named as the display shows them ("001  RCL 1", "002  ×", "003  g x=0",
// "004  GTO 000"). "#" starts a comment to the end of its line; blank lines are skipped.
//
// Every keycode a line can hold has exactly one text, and that text reads back to the same
// keycode. Reading also takes the batch mode's key tokens and the characters printed on the
// face ("x<>y" or "x≷y", "g BSP" or "g ←", "STO -" or "STO −"). A keycode that no keystroke
// records (a label that does not go with its prefix, the lower half of ENTER) is written as
// "keycode N".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "program/program_memory.h"

// The text of one line's keycode, without its number; empty for a keycode no line can hold.
std::string ListingLineText(Keycode keycode);
// The keycode of one line's text (no line number, no comment); false with `error` saying what is
// wrong.
bool ReadListingLine(std::string_view text, Keycode& keycode, std::string& error);

struct ListingError {
    int line = 0;         // text line of the listing, from 1
    std::string message;  // what is wrong, for instance "unknown key 'FOO'"
};

// The lines of a whole listing. False, with `keycodes` left as it was, when a line does not
// read, a line number is out of order or there are more lines than program memory holds.
bool ReadListing(std::string_view text, std::vector<Keycode>& keycodes, ListingError& error);
// "001  RCL 1\n002  ×\n..."; the empty text for no lines.
std::string WriteListing(const std::vector<Keycode>& keycodes);

// Program memory and the listing; the caller holds the machine's guard.
std::vector<Keycode> ProgramKeycodes();  // lines 1 to programLength
std::string ProgramListing();
// Replaces the program with keycodes as ReadListing gives them and goes to line 000. False, with
// the program as it was, when a keycode is not one a line can hold or there are too many.
bool ReplaceProgram(const std::vector<Keycode>& keycodes);
