// The command and the window program: the command (velloran) has no desktop parts and hands
// each run that needs a window or a picture to the window program (velloran-window).
#pragma once

#include "app/options.h"

// Whether the run needs the desktop parts: the window (no --batch, --terminal or --list), or a
// batch run that writes a screenshot.
bool NeedsWindowProgram(const CommandLine& line);
// Replaces this process by the window program with the same arguments, as the command's own
// run would go on; answers only when it cannot be started (exit code 1, with the reason said).
int StartWindowProgram(char** argv);
