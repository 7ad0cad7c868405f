// The machine's invariants as the fuzz targets check them.
#include "fuzz/invariants.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "engine/calc_state.h"
#include "finance/tvm.h"
#include "program/program_memory.h"
#include "store/state_file.h"

namespace {

// The finite test must stand beside the range test: a NaN compares false with CALC_MAX and would
// pass the second alone. The index only serves the message.
void CheckNumber(const char* where, const char* name, int index, double v) {
    if (!std::isfinite(v) || std::fabs(v) > CALC_MAX)
        FuzzFailure("%s: %s[%d] = %.17g is out of the calculator's range", where, name, index, v);
}

void CheckFlag(const char* where, const char* name, int32_t v) {
    if (v != 0 && v != 1) FuzzFailure("%s: flag %s = %d", where, name, v);
}

// Passes as soon as a zero unit turns up within size, so an empty text is fine and whatever
// follows the zero is ignored. The size counts char16_t units, not bytes: a buffer of 4 holds at
// most 3 and the end.
void CheckText(const char* where, const char* name, const char16_t* text, int size) {
    for (int k = 0; k < size; ++k)
        if (text[k] == 0) return;
    FuzzFailure("%s: the text %s fills its %d characters without an end", where, name, size);
}

void CheckLine(const char* where, const char* name, const DisplayLine& line) {
    CheckText(where, name, line.mantissaText, MANTISSA_SIZE);
    CheckText(where, name, line.exponentText, EXPONENT_SIZE);
    CheckText(where, name, line.entryBuffer, ENTRY_SIZE);
}

}  // namespace

// The message goes out before std::abort, which raises SIGABRT without running destructors or exit
// handlers. Since it never returns, a caller needs no path for going on after a failed check.
void FuzzFailure(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::fputs("invariant broken: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    std::abort();
}

// The first broken rule ends the process, so one message appears per failure and later checks may
// rely on earlier ones.
void CheckMachineInvariants(const char* where) {
    const double stack[] = {calc.T, calc.Z, calc.Y,  calc.X,   calc.LSTx,
                            calc.n, calc.i, calc.PV, calc.PMT, calc.FV};
    // The name lists the whole array in order and the index picks from it: "[3]" in a message is
    // X, "[9]" is FV. A value added to the array needs the list and the count of 10 changed too.
    for (int k = 0; k < 10; ++k) CheckNumber(where, "T Z Y X LSTx n i PV PMT FV", k, stack[k]);
    for (int k = 0; k < REGISTER_COUNT; ++k) {
        CheckNumber(where, "Nj", k, calc.Nj[k]);
        CheckNumber(where, "R", k, calc.registers[k]);
    }

    if (calc.prefix < 0 || calc.prefix >= PREFIX_COUNT)
        FuzzFailure("%s: prefix %d", where, calc.prefix);
    if (calc.entryState < Entering || calc.entryState > ErrorShown)
        FuzzFailure("%s: entry state %d", where, calc.entryState);
    if (calc.displayDigits < 0 || calc.displayDigits > 9)
        FuzzFailure("%s: %d decimals", where, calc.displayDigits);
    CheckFlag(where, "decimalComma", calc.decimalComma);
    CheckFlag(where, "rotated180", calc.rotated180);
    CheckFlag(where, "fixFormat", calc.fixFormat);
    CheckFlag(where, "algMode", calc.algMode);
    CheckFlag(where, "endMode", calc.endMode);
    CheckFlag(where, "simpleOddPeriod", calc.simpleOddPeriod);
    CheckFlag(where, "mdyDates", calc.mdyDates);
    CheckFlag(where, "stackWindowOn", calc.stackWindowOn);
    CheckFlag(where, "programMode", calc.programMode);
    // Zero is refused as well as negative values, and no upper limit is set.
    if (!std::isfinite(calc.brightness) || calc.brightness <= 0)
        FuzzFailure("%s: brightness %.17g", where, calc.brightness);
    if (calc.screen < FaceScreen || calc.screen > HintsScreen)
        FuzzFailure("%s: screen %d", where, calc.screen);

    // The program: line 000 holds nothing, lines 1 to programLength valid keycodes, the lines
    // after them nothing, and the current line one of the program's.
    if (calc.programLength < 0 || calc.programLength > MAX_PROGRAM_LINES)
        FuzzFailure("%s: program length %d", where, calc.programLength);
    if (calc.programLine < 0 || calc.programLine > calc.programLength)
        FuzzFailure("%s: line %d of %d", where, calc.programLine, calc.programLength);
    if (calc.programSteps[0] != 0)
        FuzzFailure("%s: line 000 holds keycode %d", where, calc.programSteps[0]);
    for (int line = 1; line <= MAX_PROGRAM_LINES; ++line) {
        const Keycode keycode = calc.programSteps[line];
        if (line <= calc.programLength && !IsValidKeycode(keycode))
            FuzzFailure("%s: line %d holds keycode %d", where, line, keycode);
        if (line > calc.programLength && keycode != 0)
            FuzzFailure("%s: line %d after the last (%d) holds keycode %d", where, line,
                        calc.programLength, keycode);
    }

    CheckLine(where, "display", calc.display);
    CheckLine(where, "SST copy", calc.sstSaveArea);
}
