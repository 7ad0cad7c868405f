// The clipboard's number reader on any text: its result is a number the calculator can hold,
// and a paste leaves either an entry that the keys could have typed or a complete X; the
// entry, once ended, is a number in range.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>

#include "dispatch/service_commands.h"
#include "engine/calc_state.h"
#include "engine/entry.h"
#include "engine/text.h"
#include "face/face.h"
#include "face/face_commands.h"
#include "face/scripted_input.h"
#include "fuzz/invariants.h"
#include "machine/machine.h"
#include "platform/platform.h"

namespace {

// The first byte chooses how the rest is read: as UTF-8, or as UTF-16 code units.
std::u16string TextOf(const uint8_t* data, size_t size) {
    if (size == 0) return u"";
    if (data[0] & 1)
        return Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    std::u16string text;
    for (size_t k = 1; k + 1 < size; k += 2)
        text.push_back(static_cast<char16_t>(data[k] | (data[k + 1] << 8)));
    return text;
}

void CheckParsed(const ParsedNumber& p) {
    if (!std::isfinite(p.mantissa)) FuzzFailure("mantissa %.17g", p.mantissa);
    if (!p.found && (p.mantissa != 0 || p.exponent != 0))
        FuzzFailure("nothing found, yet mantissa %.17g exponent %d", p.mantissa, p.exponent);
    if (p.digitCount < 0 || p.decimals < 0 || p.decimals > p.digitCount)
        FuzzFailure("%d digits with %d decimals", p.digitCount, p.decimals);
}

// An entry left open is one the keys could have typed: at most ten digits, an exponent of at
// most two digits, a value within range.
void CheckEntry() {
    if (calc.entryState != Entering) return;
    if (calc.entryDigitCount < 0 || calc.entryDigitCount > 10)
        FuzzFailure("an entry of %d digits", calc.entryDigitCount);
    const std::string exponent = Utf16ToUtf8(calc.display.exponentText);
    size_t digits = exponent.find_first_not_of('-') == std::string::npos
                        ? 0
                        : exponent.size() - exponent.find_first_not_of('-');
    if (digits > 2) FuzzFailure("an entry with the exponent \"%s\"", exponent.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!ScriptOpen()) FuzzFailure("no headless window");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string text = TextOf(data, size);
    CheckParsed(ParseNumberText(text));

    MachineAccess access;
    access.ResetToDefaults();
    calc.X = 11;
    if (!ClipboardSetText(text)) return 0;
    PasteX();
    CheckMachineInvariants("paste");
    CheckEntry();
    TerminateEntry(false);
    FinishOperation(LiftEnabled);
    CheckMachineInvariants("entry ended");
    return 0;
}
