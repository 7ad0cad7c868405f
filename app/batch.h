// Batch mode: key presses from the arguments or standard input on a headless machine, the
// scripting face of the calculator.
#pragma once

// argv holds what follows --batch. Returns the exit code: 0, 2 for a usage error, 3 when a
// program run went on past the time limit and was stopped.
int RunBatch(int argc, char** argv);
