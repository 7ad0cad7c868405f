// Batch mode: key presses from the arguments or standard input on a headless machine.
#pragma once

int RunBatch(int argc, char** argv);
