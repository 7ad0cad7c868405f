// What every fuzz target checks of the machine after each input or key: the state the
// calculator could itself have reached. A violation is printed and aborts, which libFuzzer
// reports as a crash with the input that caused it.
#pragma once

// Every number finite and within +-9.999999999e99; every setting in its range; the program
// programLength valid lines after an empty line 000 and nothing after them, programLine one of
// its lines; the display texts ended within their buffers. The caller holds the machine's guard or
// runs alone.
void CheckMachineInvariants(const char* where);

// Aborts with a message (printf-style) naming what is wrong.
[[noreturn]] void FuzzFailure(const char* format, ...);
