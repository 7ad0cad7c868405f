// A snapshot is the bytes of the machine's fields in the order of SNAPSHOT_FIELDS, each as it
// lies in memory (the fields have no padding, so equal states give equal bytes), then the
// program's keycodes. It lives only in this process: the state file keeps its own layout.
#include "store/snapshot.h"

#include <cstring>
#include <type_traits>

#include "engine/calc_state.h"
#include "program/program_memory.h"

namespace {

// clang-format off
// Every field of the machine that a key can change, but the program lines (after these) and
// what belongs to a face or to a run going on; one group of fields a line.
#define SNAPSHOT_FIELDS(FIELD)                                                                    \
    /* saved settings */  FIELD(prefix) FIELD(decimalComma) FIELD(rotated180) FIELD(entryState) \
                          FIELD(fixFormat) FIELD(algMode) FIELD(endMode) FIELD(simpleOddPeriod)  \
                          FIELD(mdyDates) FIELD(displayDigits) FIELD(programLine)                \
                          FIELD(programLength) FIELD(stackWindowOn) FIELD(brightness)            \
                          FIELD(displayTextColor) FIELD(annunciatorColor) FIELD(infoTextColor)   \
    /* stack */           FIELD(T) FIELD(Z) FIELD(Y) FIELD(X) FIELD(LSTx)                        \
    /* registers */       FIELD(n) FIELD(i) FIELD(PV) FIELD(PMT) FIELD(FV) FIELD(Nj)             \
                          FIELD(registers)                                                       \
    /* entry and lift */  FIELD(liftState) FIELD(overflowFlag) FIELD(startNewEntry)              \
                          FIELD(entryDigitCount) FIELD(entryPointPos) FIELD(registerDot)         \
                          FIELD(lastKeyWasF) FIELD(lastKeyWasFinancial) FIELD(algPendingOp)      \
                          FIELD(algKeyedOp) FIELD(solverGuess) FIELD(display)                    \
    /* program */         FIELD(programMode) FIELD(gotoLine) FIELD(jumpLine) FIELD(sstSaveArea)  \
                          FIELD(sstSaved)                                                        \
    /* screen shown */    FIELD(screen)

// The fields a face draws itself from: when they change, it makes its pictures anew.
#define FACE_LOOK_FIELDS(FIELD)                                                                   \
    FIELD(rotated180) FIELD(brightness) FIELD(displayTextColor) FIELD(annunciatorColor)           \
    FIELD(infoTextColor)
// clang-format on

bool IsLookField(const char* name) {
#define IS_LOOK(look) || std::strcmp(name, #look) == 0
    return false FACE_LOOK_FIELDS(IS_LOOK);
}

#define CHECK_FIELD(name)                                                                   \
    static_assert(                                                                          \
        std::has_unique_object_representations_v<decltype(CalcState::name)> ||              \
            std::is_floating_point_v<std::remove_all_extents_t<decltype(CalcState::name)>>, \
        "a snapshot field must have no padding");
SNAPSHOT_FIELDS(CHECK_FIELD)

#define FIELD_SIZE(name) +sizeof(CalcState::name)
constexpr size_t FIXED_SIZE = 0 SNAPSHOT_FIELDS(FIELD_SIZE);

void Append(MachineSnapshot& bytes, const void* field, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(field);
    bytes.insert(bytes.end(), p, p + size);
}

}  // namespace

MachineSnapshot TakeSnapshot() {
    MachineSnapshot bytes;
    bytes.reserve(FIXED_SIZE + 4 * static_cast<size_t>(calc.programLength));
#define APPEND_FIELD(name) Append(bytes, &calc.name, sizeof calc.name);
    SNAPSHOT_FIELDS(APPEND_FIELD)
    // The keycodes of lines 1 to programLength as they lie (resized, not inserted: GCC 12 at -O3
    // warns of an overflow that an empty insert cannot make).
    const size_t programBytes = sizeof(Keycode) * static_cast<size_t>(calc.programLength);
    const size_t at = bytes.size();
    bytes.resize(at + programBytes);
    if (programBytes) std::memcpy(bytes.data() + at, calc.programSteps + 1, programBytes);
    return bytes;
}

bool RestoreSnapshot(const MachineSnapshot& bytes, bool& faceLookChanged) {
    faceLookChanged = false;
    if (bytes.size() < FIXED_SIZE || (bytes.size() - FIXED_SIZE) % sizeof(Keycode) != 0)
        return false;
    const size_t lines = (bytes.size() - FIXED_SIZE) / sizeof(Keycode);
    if (lines > static_cast<size_t>(MAX_PROGRAM_LINES)) return false;
    // The lines go back as they were kept; the lines after them hold nothing.
    ClearProgram();
    if (lines)
        std::memcpy(calc.programSteps + 1, bytes.data() + FIXED_SIZE, lines * sizeof(Keycode));

    size_t at = 0;
#define READ_FIELD(name)                                                                    \
    if (IsLookField(#name) && std::memcmp(&calc.name, bytes.data() + at, sizeof calc.name)) \
        faceLookChanged = true;                                                             \
    std::memcpy(&calc.name, bytes.data() + at, sizeof calc.name);                           \
    at += sizeof calc.name;
    SNAPSHOT_FIELDS(READ_FIELD)
    calc.programLength = static_cast<int32_t>(lines);  // what the kept lines say
    GoToLine(calc.programLine);
    return true;
}
