// What the error messages mean: one row per message the display can show, with a short meaning
// for a title or a status line and the causes the user's guide lists. Every face and every
// message of batch mode names an error from this table, and the guide's table of error messages
// holds the same words.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct ErrorMeaning {
    const char16_t* shown;  // the display's message, "Error 0"
    int code;               // its status code (the number of "Error N")
    bool failure;           // false for "Pr Error", which a reset asked for shows
    const char* meaning;    // a few words: "improper math"
    const char* causes;     // what shows it, as the guide lists it
};

constexpr size_t ERROR_MEANING_COUNT = 10;
extern const ErrorMeaning ERROR_MEANINGS[ERROR_MEANING_COUNT];

// The row of a display message ("Error 5"), or nullptr for a text that is no error message.
const ErrorMeaning* ErrorMeaningOf(std::u16string_view shown);
// "Error 0: improper math", for a title or a status line.
std::string ErrorNote(const ErrorMeaning& error);
// "Error 0: improper math (division by zero, ...)", for a message of its own.
std::string ErrorExplained(const ErrorMeaning& error);

// The error message the machine shows now, or nullptr when it shows none. The caller holds
// the machine's guard.
const ErrorMeaning* ShownError();
// ErrorNote of the error shown, or the empty text. The caller holds the machine's guard.
std::string ShownErrorNote();
