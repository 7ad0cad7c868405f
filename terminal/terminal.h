// The calculator in a terminal: the face drawn as text with ncurses over the same key dispatch,
// keyboard map, state file and timers as the window.
#pragma once

#include <functional>

// Runs the calculator in the terminal of standard input and output until it is closed (Ctrl+Q,
// f CLx, a closing signal, the terminal hanging up), then saves the state as the window does and
// puts the terminal back as it was. The state file must be chosen first. afterLoad runs once the
// state is loaded and written back, without the machine's guard held, before the terminal is
// taken (the program of --load-program); when it answers false the calculator does not start.
// With no afterLoad the state is written back once the first screen is shown, so that the first
// screen does not wait for the disk. Answers the process's exit
// code: 0; 1 with a message on standard error when standard input or output is no terminal, ncurses
// cannot start on it or the state could not be saved; 2 when afterLoad failed.
int RunTerminal(const std::function<bool()>& afterLoad);
