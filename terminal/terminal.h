// The calculator in a terminal: the face drawn as text with ncurses over the same key dispatch,
// keyboard map, state file and timers as the window.
#pragma once

// Runs the calculator in the terminal of standard input and output until it is closed (Ctrl+Q,
// f CLx, a closing signal, the terminal hanging up), then saves the state as the window does and
// puts the terminal back as it was. The state file must be chosen first. Answers the process's
// exit code: 0, or 1 with a message on standard error when standard input or output is no
// terminal or ncurses cannot start on it.
int RunTerminal();
