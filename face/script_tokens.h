// The scripts of batch mode: blank-separated tokens, '#' starting a comment to the end of its
// line, read as they come from the command line's arguments or from a file descriptor, and
// what each token does on the face.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Where the bytes of a script come from: the arguments (each one ends as a line does) or, when
// fd is not negative, the file descriptor read block by block, once.
struct ScriptSource {
    std::vector<std::string_view> arguments;
    int fd = -1;
    // Where the reading stands.
    size_t argument = 0;
    std::vector<char> block;
    size_t at = 0, end = 0;
    bool inComment = false;
    bool ended = false;
    // When set, a read of fd that waits for input looks at it now and then: once it answers
    // true the script ends there (a signal that asks the run to end, say).
    bool (*stopped)() = nullptr;
    bool failed = false;  // reading fd failed; the script ends there
    int readError = 0;    // and the errno of that failure
    size_t tokens = 0;    // tokens read so far: the number of the last one
};

// The next token; false at the end of the script. Memory stays that of the longest token.
bool NextScriptToken(ScriptSource& source, std::string& token);

// What a token does: a tap of a key (a key token, in any letter case: "ENTER", "enter", "÷"),
// a touch held down ("down:KEY"), the lift of the stylus ("up"), a tap at a point of the
// unturned surface ("tap:X,Y"), the digit keys of a number ("12.5", one tap per character) or
// any other number in ordinary notation ("-5", "1e5", "2.5E-3", "123456789012"), keyed as a
// paste of the same text keys it (NumberTokenKeys).
enum class ScriptAction { Tap, Touch, Lift, TapPoint, Number, NumberText };
struct ScriptStep {
    ScriptAction action = ScriptAction::Tap;
    int key = -1;      // KEY_TABLE index for Tap and Touch
    int x = 0, y = 0;  // TapPoint
};
// False when the token is none of these.
bool ReadScriptToken(std::string_view token, ScriptStep& step);

// The keys of a NumberText token as the paste of its text would key it: the digits, CHS, EEX
// and the exponent's digits ("-2.5e-3": 2 . 5 CHS EEX 3 CHS). False for a number the paste puts
// in X without keying it (more than ten digits, an exponent beyond 99, out of range, 0) - then
// the paste itself is the way - except in program mode, where the line gets the keys of the
// number the paste would give X.
bool NumberTokenKeys(std::string_view token, bool programMode, std::vector<int>& keys);

// The KEY_TABLE index of a key token in any letter case, or -1. No two key tokens differ in
// letter case alone, so "F" is f and "n", "N" are n.
int ScriptKeyIndex(std::string_view token);
// The KEY_TABLE index of a character of a number token: a digit or the point; -1 otherwise.
int NumberKeyIndex(char c);

// The key tokens nearest to an unknown one, as "PV" or "FV or PV"; empty when none is near.
std::string NearestKeyTokens(std::string_view token);
// The usage message for a token that is no token: "unknown key 'PVV' (token 7); did you mean
// PV?". The token is shown whole up to a length, with bytes that are not printable escaped.
std::string UnknownTokenMessage(std::string_view token, size_t number);
