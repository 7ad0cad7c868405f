// Batch mode: key presses from the arguments or standard input on a headless machine, the
// scripting face of the calculator.
#pragma once

#include <vector>

#include "app/options.h"
#include "program/program_memory.h"

// Runs the script of the command line's tokens, or of standard input when there are none.
// Returns the exit code: 0; 1 when a screenshot, the state or the schedule could not be written; 2
// for a usage error (an unknown token or an unreadable script: nothing of the run is kept); 3 when
// a program run went on past the time limit and was stopped; 4 when the display ended on an error
// message, or --strict stopped the script at one; 5 when OFF turned the calculator off before the
// last token.
int RunBatch(const CommandLine& line);
// The same with a program already read: it replaces the program memory before the first token.
int RunBatch(const CommandLine& line, const std::vector<Keycode>& program);
